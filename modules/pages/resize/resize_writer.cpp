// The three resize writers: margins (write_pdf), mirrored bleed (write_pdf_bleed) and one size on
// an anchor (write_pdf_set). Each imports every page once, as a viewer shows it, and takes its size
// by the page geometry rule, so margins, bleed and anchors fall on the edges the user sees.
#include "modules/pages/resize/resize.h"
#include "modules/pages/resize/resize_layout.h"

#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <cmath>

namespace {

int draw_whole(int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); }

// One writer run: the output document on the program's PDF object, the input opened, and the
// ways a run ends. Every stop after the document started frees it and leaves no file of the
// output's name.
class run {
public:
  run(const QString& input, const QString& output)
      : pdf(Module1::pdf_object()), in_name(QFileInfo(input).fileName()), out_name(QFileInfo(output).fileName()),
        input_(input), output_(output) {}

  PdfLib& pdf;
  const QString in_name, out_name;
  int pages = 0;

  // Starts the document and opens the input; false after the message. A selection that holds no
  // page of the input (unless all pages are chosen) would copy the file unchanged: refused.
  bool start(bool all, const QString& selection) {
    pdf.CreateNewPDF(output_);
    if (pdf.OpenImportFile(input_, 0, QString()) < 0)
      return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
    pages = pdf.GetInPageCount();
    if (pages < 1)
      return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\rThe file has no pages."));
    if (!all && !page_list::selects_any(selection, pages)) return stop(page_list::nothing_selected(selection));
    return true;
  }

  // Imports page i as shown and gives its size by the page geometry rule; false after the message.
  bool import(int i, int& templ, double& w, double& h) {
    PageSize s;
    const QString refusal = page_size_refusal(pdf, i, in_name, &s);
    if (!refusal.isEmpty()) return stop(refusal);
    templ = pdf.ImportPageAsShown(i);
    w = s.w;
    h = s.h;
    if (templ < 0)
      return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
    return true;
  }

  // A new output page of w x h in device CMYK; false (after the message) for a size of 0 or less.
  bool new_page(int i, double w, double h) {
    if (!(w > 0) || !(h > 0))
      return stop(QStringLiteral("Unable to process ") + in_name + QStringLiteral("\rPage ") + QString::number(i) +
                  QStringLiteral(" would have no width or height."));
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    return true;
  }

  // A page outside the selection, copied at its own size.
  void copy_page(int templ, double w, double h) {
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    pdf.PlaceTemplateEx(templ, 0, 0, w, h);
  }

  bool finish() {
    if (!pdf.CloseFile()) {
      const QString reason = pdf.last_error();
      return stop(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
    }
    pdf.FreePDF();
    return true;
  }

  bool stop(const QString& message) {
    Module1::msgbox(message);
    pdf.FreePDF();
    remove_output(output_);
    return false;
  }

private:
  QString input_, output_;
};

void fill_rects(PdfLib& pdf, const std::array<double, 4>& c, const QList<ResizeRect>& rects) {
  if (rects.isEmpty()) return;
  pdf.SetFillColor(c[0], c[1], c[2], c[3]);
  for (const ResizeRect& r : rects) pdf.Rectangle(r.x, r.y, r.w, r.h, PdfLib::kFill);
}

} // namespace

bool resize::write_pdf() {
  pdf_out = output_path(pdf_in, QStringLiteral("_resized.pdf"));
  if (!delete_existing_output(pdf_out)) return false;
  run r(pdf_in, pdf_out);
  if (!r.start(sides(2)->isChecked(), pg_no->text())) return false;
  PdfLib& pdf = r.pdf;

  ResizeMargins typed;
  typed.top = length_points(topm);
  typed.bottom = length_points(bottomm);
  typed.right = length_points(rightm);
  typed.left = length_points(leftm);
  const double cut = std::fabs(length_points(cut_mark_length));
  const double offset = Module1::leading_number(Module1::mm(1));
  const QString list = pg_no->pages(r.pages);

  for (int i = 1; i <= r.pages; ++i) {
    int templ = -1;
    double w = 0, h = 0;
    if (!r.import(i, templ, w, h)) return false;
    if (!resize_page_selected(sides(2)->isChecked(), list, i)) {
      r.copy_page(templ, w, h);
      continue;
    }
    const QString fill_text = fill_col->text();
    const ResizeMargins m = resize_page_margins(typed, pg_no->text(), i);
    const ResizeMarginPage p = resize_margin_page(w, h, m, cut, offset);
    if (!r.new_page(i, p.w, p.h)) return false;
    if (const auto colour = resize_fill(fill_text, draw_whole)) fill_rects(pdf, *colour, p.fills);
    pdf.PlaceTemplateEx(templ, p.x, p.y, w, h);

    if (!p.cut_marks.isEmpty()) {
      // Registration colour, so the marks show on every separation; a hairline that trims cleanly.
      pdf.SetStrokeColor(1, 1, 1, 1);
      pdf.SetLineWidth(0.25);
      for (const ResizeLine& l : p.cut_marks) {
        pdf.MoveTo(l.x1, l.y1);
        pdf.LineTo(l.x2, l.y2);
      }
      pdf.StrokePath();
    }

    if (!desc->text().isEmpty()) {
      const double size = Module1::leading_number(font_size->text());
      if (pdf.SetFont(Module1::default_font, PdfLib::kStyleNormal, size, true, 0x27)) {
        pdf.SetFillColor(0, 0, 0, 1);
        const QString caption =
            resize_caption(desc->text(), QFileInfo(pdf_in).fileName(), Module1::current_date_string(), i);
        // The descent is negative: the baseline stands that far above the offset, so descenders
        // end one millimetre above the foot of the page.
        pdf.WriteText((p.w - pdf.GetTextWidth(caption)) / 2, offset - pdf.GetDescent(), caption);
      }
    }
  }
  return r.finish();
}

bool resize::write_pdf_bleed() {
  pdf_out = output_path(pdf_in, QStringLiteral("_bleed.pdf"));
  if (!delete_existing_output(pdf_out)) return false;
  run r(pdf_in, pdf_out);
  if (!r.start(sides(2)->isChecked(), pg_no->text())) return false;
  PdfLib& pdf = r.pdf;

  const double t = length_points(topm);
  const double rt = length_points(rightm);
  const double b = length_points(bottomm);
  const double l = length_points(leftm);
  const QString list = pg_no->pages(r.pages);
  PdfMatrix matrix;

  for (int i = 1; i <= r.pages; ++i) {
    int templ = -1;
    double w = 0, h = 0;
    if (!r.import(i, templ, w, h)) return false;
    if (!resize_page_selected(sides(2)->isChecked(), list, i)) {
      r.copy_page(templ, w, h);
      continue;
    }
    if (!r.new_page(i, l + w + rt, b + h + t)) return false;
    pdf.PlaceTemplateEx(templ, l, b, w, h);
    for (const ResizeMatrix& m : resize_bleed_matrices(w, h, l, b)) {
      pdf.SaveGraphicState();
      matrix.SetValues(m[0], m[1], m[2], m[3], m[4], m[5]);
      pdf.SetMatrix(matrix);
      pdf.PlaceTemplateEx(templ, 0, 0, w, h);
      pdf.RestoreGraphicState();
    }
  }
  show_phase(QStringLiteral("Writing PDF with Bleed"));
  return r.finish();
}

bool resize::write_pdf_set() {
  pdf_out = output_path(pdf_in, QStringLiteral("_resized.pdf"));
  if (!delete_existing_output(pdf_out)) return false;
  show_phase(QStringLiteral("Reading PDF"));
  run r(pdf_in, pdf_out);
  if (!r.start(sides(2)->isChecked(), pg_no->text())) return false;
  PdfLib& pdf = r.pdf;

  double tw = 0, th = 0;
  if (max->isChecked() || min->isChecked()) {
    // Every page counts, also those outside the selection; the four extremes are independent.
    for (int p = 1; p <= r.pages; ++p) {
      PageSize s;
      const QString refusal = page_size_refusal(pdf, p, r.in_name, &s);
      if (!refusal.isEmpty()) return r.stop(refusal);
      if (p == 1) {
        min_wd = max_wd = s.w;
        min_ht = max_ht = s.h;
      } else {
        max_wd = qMax(max_wd, s.w);
        max_ht = qMax(max_ht, s.h);
        min_wd = qMin(min_wd, s.w);
        min_ht = qMin(min_ht, s.h);
      }
    }
    tw = max->isChecked() ? max_wd : min_wd;
    th = max->isChecked() ? max_ht : min_ht;
    // The fields show the size rounded; the target stays the exact points measured.
    leftm->setText(QString::number(Module1::pref_units(tw), 'f', 3));
    rightm->setText(QString::number(Module1::pref_units(th), 'f', 3));
    leftm->repaint();
    rightm->repaint();
  } else {
    tw = length_points(leftm);
    th = length_points(rightm);
  }
  const QString list = pg_no->pages(r.pages);
  show_phase(QStringLiteral("Resizing PDF pages"));

  for (int i = 1; i <= r.pages; ++i) {
    int templ = -1;
    double w = 0, h = 0;
    if (!r.import(i, templ, w, h)) return false;
    if (!resize_page_selected(sides(2)->isChecked(), list, i)) {
      r.copy_page(templ, w, h);
      continue;
    }
    const QString fill_text = fill_col->text();
    const ResizeSetPage p = resize_set_page(tw, th, w, h, anchor_index);
    if (!r.new_page(i, tw, th)) return false;
    pdf.SetUseTransparency(true);
    if (const auto colour = resize_fill(fill_text, draw_whole)) fill_rects(pdf, *colour, p.strips);
    pdf.PlaceTemplateEx(templ, p.x, p.y, w, h);
  }
  show_phase(QStringLiteral("Writing resized PDF"));
  return r.finish();
}
