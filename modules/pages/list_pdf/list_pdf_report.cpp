/*
 * Turns list rows into a paged PDF report and does the arithmetic for its page figures.
 * write_list_report fixes its distances first, then walks down the rows, beginning a page whenever
 * the position falls too low, and closes with the total. Text is placed by its measured width, so
 * the font must be set before each measurement. The caller has to pass at least one row, since
 * pages are begun only inside the row loop.
 */
#include "modules/pages/list_pdf/list_pdf_report.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <cmath>

namespace {

double mm(double v) { return Module1::leading_number(Module1::mm(v)); }

}  // namespace

QString list_report_name(const QString& date, const QString& last_serial) {
  return QStringLiteral("SET OF ") + date + QStringLiteral("  (") + last_serial + QStringLiteral(" PDFs).pdf");
}

QString pages_text(double sides, double per_side) { return Module1::format_plain(sides * per_side); }

// Fractions are dropped at each step, not at the end: 7.5 and 7.5 give 7, then trunc(14.5) = 14,
// not 15.
qint64 pages_total(const QList<double>& pages) {
  double total = 0;
  for (double p : pages) total = std::trunc(total + p);
  return static_cast<qint64>(total);
}

bool write_list_report(PdfLib& pdf, const QString& path, const QString& title, const QList<list_row>& rows,
                       const QString& total_pages, const QString& font,
                       const std::function<void(int page)>& progress, QString* error) {
  const double page_w = mm(148.5), page_h = mm(210);
  const double x0 = mm(10);
  const double title_centre = mm(74.25);
  const double title_y = mm(195), heading_y = mm(185), first_row_y = mm(175);
  const double pitch = mm(5);
  const double serial_right = x0 + mm(6);
  const double name_left = x0 + mm(15);
  const double right = x0 + mm(130);
  const double gap = mm(2);
  const double widest = mm(100);
  const double lowest = 45;

  pdf.CreateNewPDF(path);
  // Zero lies below `lowest`, so the first row begins page 1.
  double y = 0;
  int page = 0;
  auto bold = [&] { pdf.SetFont(font, PdfLib::kStyleBold, 10, true, 0x27); };
  auto normal = [&](double size) { pdf.SetFont(font, PdfLib::kStyleNormal, size, true, 0x27); };
  auto rule = [&](double at) {
    pdf.MoveTo(x0, at);
    pdf.LineTo(right, at);
    pdf.StrokePath();
  };
  auto begin_page = [&] {
    ++page;
    if (progress) progress(page);
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetFillColor(0.0, 0.0, 0.0, 1.0);
    pdf.SetPageWidth(page_w);
    pdf.SetPageHeight(page_h);
    bold();
    pdf.WriteText(title_centre - pdf.GetTextWidth(title) / 2, title_y, title);
    const QString label = QStringLiteral("Page : ") + QString::number(page);
    pdf.WriteText(right - pdf.GetTextWidth(label), title_y, label);
    rule(heading_y + pdf.GetAscent() + gap);
    pdf.WriteText(x0, heading_y, QStringLiteral("SL."));
    pdf.WriteText(name_left, heading_y, QStringLiteral("FILE NAME"));
    pdf.WriteText(right - pdf.GetTextWidth(QStringLiteral("PAGES")), heading_y, QStringLiteral("PAGES"));
    rule(heading_y - gap);
    y = first_row_y;
    normal(10);
  };

  for (const list_row& r : rows) {
    // Rows start near 496 points and step down by about 14.17: the 32nd stands near 56.8 and fits,
    // the 33rd would stand near 42.6 and begins a page.
    if (y < lowest) begin_page();
    pdf.WriteText(serial_right - pdf.GetTextWidth(r.serial), y, r.serial);
    const double w = pdf.GetTextWidth(r.name);
    // A name 400 points wide at size 10 is set at about 7.09 to fit 283.46.
    if (w > widest) normal(widest / w * 10);
    pdf.WriteText(name_left, y, r.name);
    normal(10);
    pdf.WriteText(right - pdf.GetTextWidth(r.pages), y, r.pages);
    y -= pitch;
  }
  // y is already one pitch below the last row, so this leaves a blank line. After a full page the
  // total still lands near 28 points, on the same page.
  y -= pitch;
  rule(y + pdf.GetAscent() + gap);
  bold();
  pdf.WriteText(name_left, y, QStringLiteral("TOTAL PAGES"));
  pdf.WriteText(right - pdf.GetTextWidth(total_pages), y, total_pages);

  const bool ok = pdf.CloseFile();
  if (!ok && error) *error = pdf.last_error();
  pdf.FreePDF();
  return ok;
}
