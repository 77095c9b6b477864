// The two writers of the rotation window. Turning copies the whole input and changes nothing but the
// /Rotate of the chosen pages; mirroring redraws every page as it shows, the chosen ones mirrored.
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/rotate/rotate_plan.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>

#include <cmath>

namespace {

QString name_of(const QString& path) { return QFileInfo(path).fileName(); }

// Page i is chosen when All Pages is on or the expanded list holds it.
bool chosen(bool all, const QString& list, int i) {
  // The commas on both sides keep page 1 from matching inside ",11,". The expanded list must
  // therefore begin and end with a comma, as in ",1,11,".
  return all || list.contains(u',' + QString::number(i) + u',');
}

// A selection that holds no page would give the input back unchanged as a success: refused before
// any output.
bool selects_pages(bool all, const QString& selection, int n) {
  if (all || page_list::selects_any(selection, n)) return true;
  // The input that open_input left open is let go here. Both writers ask this before CreateNewPDF,
  // so no output has been started yet.
  Module1::pdf_object().FreePDF();
  Module1::msgbox(page_list::nothing_selected(selection));
  return false;
}

} // namespace

// On true the input stays open in the shared PDF object, ready for the writers to import from, and
// pages is not zero. On false the user has already seen the message, so callers just return.
bool rotate::open_input(int& pages) {
  PdfLib& pdf = Module1::pdf_object();
  pdf.FreePDF();
  if (pdf.OpenImportFile(pdf_in) < 0) {
    Module1::msgbox(QStringLiteral("Unable to open ") + name_of(pdf_in) + QStringLiteral("\r") + pdf.last_error());
    return false;
  }
  pages = pdf.GetInPageCount();
  if (pages == 0) {
    Module1::msgbox(QStringLiteral("Unable to open ") + name_of(pdf_in) + QStringLiteral("\rit has no pages"));
    pdf.FreePDF();
    return false;
  }
  return true;
}

bool rotate::close_output() { return ::close_output(Module1::pdf_object(), pdf_out); }

bool rotate::write_pdf() {
  pdf_out = output_path(pdf_in, QStringLiteral("_rotated.pdf"));
  if (!output_name_fits(pdf_out)) return false;
  int n = 0;
  if (!open_input(n)) return false;
  // This has to follow the open, because the page count n decides whether the selection holds a
  // page at all.
  if (!selects_pages(sides_[2]->isChecked(), ex_pages->text(), n)) return false;
  PdfLib& pdf = Module1::pdf_object();
  pdf.CreateNewPDF(pdf_out);
  const QString list = ex_pages->pages(n);
  show_progress(0, n);
  show_phase(QStringLiteral("Rotating PDF pages"));
  if (pdf.ImportPDFFile(1) < 0) {
    Module1::msgbox(QStringLiteral("Unable to open ") + name_of(pdf_in) + QStringLiteral("\r") + pdf.last_error());
    pdf.FreePDF();
    return false;
  }
  const double angle_read = Module1::leading_number(rot->currentText());
  // The fraction is dropped toward zero, so 90.7 gives 90. A value that is not finite becomes 0
  // first, because casting it to int is undefined.
  const int angle = std::isfinite(angle_read) ? static_cast<int>(std::trunc(angle_read)) : 0;
  const bool all = sides_[2]->isChecked();
  for (int i = 1; i <= n; ++i) {
    show_progress(i);
    // The whole input was imported above, so a page passed over here stays in the output as it
    // came.
    if (!chosen(all, list, i)) continue;
    pdf.EditPage(i);
    bool turn = true;
    // For these two choices the page's own size and rotation decide whether it turns; with another
    // choice every chosen page does.
    if (sindex == 4 || sindex == 5)
      turn = rotate_plan::turns_page(sindex == 4, pdf.GetPageWidth(), pdf.GetPageHeight(), pdf.GetOrientation());
    // The page's present rotation goes into the result along with the angle, so pages that start
    // out turned differently are handled one by one.
    if (turn) pdf.SetOrientation(rotate_plan::rotation_after(pdf.GetOrientation(), angle));
    pdf.EndPage();
  }
  show_phase(QStringLiteral("Writing rotated PDF"));
  return close_output();
}

bool rotate::write_pdf_flip() {
  pdf_out = output_path(pdf_in, QStringLiteral("_flipped.pdf"));
  if (!output_name_fits(pdf_out)) return false;
  int n = 0;
  if (!open_input(n)) return false;
  if (!selects_pages(sides_[2]->isChecked(), ex_pages->text(), n)) return false;
  PdfLib& pdf = Module1::pdf_object();
  PdfMatrix m;
  pdf.CreateNewPDF(pdf_out);
  const QString list = ex_pages->pages(n);
  show_progress(0, n);
  show_phase(QStringLiteral("Rotating PDF pages"));
  const bool all = sides_[2]->isChecked();
  for (int i = 1; i <= n; ++i) {
    show_progress(i);
    // The page as a viewer shows it: its visible box, turned by its normalised rotation.
    PageSize size;
    QString refusal = page_size_refusal(pdf, i, name_of(pdf_in), &size);
    // A refused page is not imported. The -1 sends it into the same failure branch as a failed
    // import, and an empty refusal there tells that the import failed and the library's error text
    // is needed.
    const int t = refusal.isEmpty() ? pdf.ImportPageAsShown(i) : -1;
    if (t < 0) {
      if (refusal.isEmpty())
        refusal = QStringLiteral("Unable to open ") + name_of(pdf_in) + QStringLiteral("\r") + pdf.last_error();
      Module1::msgbox(refusal);
      pdf.FreePDF();
      return false;
    }
    const double w = size.w, h = size.h;
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    if (chosen(all, list, i)) {
      // Mirroring negates one axis, which alone would put the page outside its box, so the last
      // two values shift it back by the width or height. On a page 600 wide, x = 100 lands at -100
      // + 600 = 500.
      if (hor_ver_[0]->isChecked()) m.SetValues(-1, 0, 0, 1, w, 0);
      else m.SetValues(1, 0, 0, -1, 0, h);
      // Saving and restoring the state confines the mirror matrix to this one placement.
      pdf.SaveGraphicState();
      pdf.SetMatrix(m);
      pdf.PlaceTemplateEx(t, 0, 0, w, h);
      pdf.RestoreGraphicState();
    } else {
      pdf.PlaceTemplateEx(t, 0, 0, w, h);
    }
  }
  show_phase(QStringLiteral("Writing Flipped PDF"));
  return close_output();
}
