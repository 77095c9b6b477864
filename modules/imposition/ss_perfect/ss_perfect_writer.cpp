// The spread splitter: every book page of an imposed file cut out of its spread onto a page of its
// own, in reading order. Side-by-side and stacked spreads differ only in the output page size, the
// offset of the second half and the turn of the first spread's upper half.
#include "modules/imposition/ss_perfect/ss_perfect.h"
#include "modules/imposition/ss_perfect/ss_perfect_plan.h"

#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <stdexcept>

bool ss_perfect::split_objects_hor() { return split_objects(true); }

bool ss_perfect::split_objects_ver() { return split_objects(false); }

bool ss_perfect::split_objects(bool horizontal) {
  pdf_out = output_path(pdf_in, QStringLiteral("_perfect.pdf"));
  const QString name = QFileInfo(pdf_in).fileName();
  if (!delete_existing_output(pdf_out)) return false;

  PdfLib& pdf = Module1::pdf_object();
  pdf.FreePDF();
  const int a = pdf.OpenImportFile(pdf_in, 0, QString()) < 0 ? -1 : pdf.GetInPageCount();
  if (a < 1) {
    const QString reason = a < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to open ") + name + QStringLiteral("\r") + reason);
    return false;
  }

  p_w = {0};
  p_h = {0};
  p_r = {0};
  show_phase(QStringLiteral("Reading page sizes."));
  for (int k = 1; k <= a; ++k) {
    PageSize s;
    const QString refusal = page_size_refusal(pdf, k, name, &s);
    if (!refusal.isEmpty()) {
      pdf.FreePDF();
      Module1::msgbox(refusal);
      return false;
    }
    // Exact, against page 1: the halves are cut at fixed places.
    if (k > 1 && (s.w != p_w[1] || s.h != p_h[1])) {
      pdf.FreePDF();
      Module1::msgbox(QStringLiteral(
          "Cannot impose files with different page sizes. Use Resize module to make all pages the same size."));
      return false;
    }
    p_w << s.w;
    p_h << s.h;
    p_r << pdf.GetInOrientation(k);
  }

  const ss_perfect_plan::plan plan =
      ss_perfect_plan::pair_list(ss_or_perfect_[0]->isChecked(), ex_pages->text(), hor_ver_[0]->isChecked(), a);
  if (!plan.refusal.isEmpty()) {
    pdf.FreePDF();
    Module1::msgbox(name + QStringLiteral("\r") + plan.refusal);
    return false;
  }
  ipage = plan.ipage;
  const QList<ss_perfect_plan::source> sources = ss_perfect_plan::page_sources(ipage);

  const double W = p_w.last();
  const double H = p_h.last();
  const double out_w = horizontal ? W / 2 : W;
  const double out_h = horizontal ? H : H / 2;
  const bool turn_last = !horizontal && last_rotate->isChecked();

  show_phase(QStringLiteral("Ordering pages."));
  show_progress(0, a);
  pdf.CreateNewPDF(pdf_out);
  QHash<int, int> templates;  // spread -> its template, turned as a viewer shows the spread
  const int n = int(ipage.size());
  for (int i = 1; i <= n; ++i) {
    show_progress(i + 1);
    const ss_perfect_plan::source src = sources[i - 1];
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(out_w);
    pdf.SetPageHeight(out_h);
    // A book page no spread carries (the unused half of an odd section) stays blank.
    if (src.spread < 1 || src.spread > a) continue;
    int t = templates.value(src.spread, -1);
    if (t < 0) {
      t = pdf.ImportPageAsShown(src.spread);
      if (t < 0) throw std::runtime_error(pdf.last_error().toStdString());
      templates.insert(src.spread, t);
    }
    pdf.SaveGraphicState();
    pdf.Rectangle(0, 0, W, H, PdfLib::kNoFill);
    pdf.ClipPath(1, PdfLib::kNoFill);
    if (!src.second_half) {
      pdf.PlaceTemplateEx(t, 0, 0, W, H);
    } else if (horizontal) {
      pdf.PlaceTemplateEx(t, -W / 2, 0, W, H);
    } else {
      if (turn_last && src.spread == 1) Module1::page_rotate(180, W, H / 2);
      pdf.PlaceTemplateEx(t, 0, -H / 2, W, H);
    }
    pdf.RestoreGraphicState();
  }

  show_phase(QStringLiteral("Writing imposed PDF"));
  const bool closed = close_output(pdf, pdf_out);
  hide_progress();
  return closed;
}
