/*
 * Turns one PDF into a plain record of its pages and turns that record into display texts.
 * analyze_pdf is the step that reads the file through the library; page_report and box_rows work
 * from the stored record alone, so a view can be redrawn after the file has been closed. The
 * record stays in points and is converted to the preferred unit only when a text is made. Sizes
 * and rotations are looked up by page number, boxes by page number minus one.
 */
#include "modules/info/pdf_info/pdf_info_report.h"

#include "shared/module1.h"
#include "shared/page_geometry.h"

#include <QFileInfo>
#include <cmath>

namespace {

// A length in points shown in the preferred unit with three decimals.
QString length3(double points) {
  // The number travels as text with its unit, so 612 goes in as "612.000000pt". Fixed notation
  // keeps an exponent out of that text.
  return Module1::convert_unitsd(QString::number(points, 'f', 6) + QStringLiteral("pt"), 3);
}

QString rotation_text(double r) { return QString::number(static_cast<qint64>(r)); }

// Asks for the box's presence first, so that an absent box stays nullopt and box_rows can leave
// its row out.
std::optional<PdfRect> box_of(PdfLib& pdf, int page, int box) {
  if (!pdf.HasInBBox(page, box)) return std::nullopt;
  return pdf.GetInBBox(page, box);
}

}  // namespace

bool analyze_pdf(PdfLib& pdf, const QString& path, PdfAnalysis& out, QString* error) {
  // The reset comes before the open, so a failure leaves an empty record. It also restores the
  // placeholder at position 0, which makes the first append land at position 1.
  out = PdfAnalysis{};
  pdf.CreateNewPDF();
  const int handle = pdf.OpenImportFile(path, 0, QString());
  const int count = handle < 0 ? 0 : pdf.GetInPageCount();
  if (handle < 0 || count < 1) {
    // The library's message is taken before the clean-up calls below, while it still describes the
    // failed open.
    if (error) *error = handle < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    if (handle >= 0) pdf.CloseImportFileEx(handle);
    pdf.FreePDF();
    return false;
  }
  out.pc = count;
  double ref_w = 0, ref_h = 0, ref_r = 0;
  for (int p = 1; p <= count; ++p) {
    out.mediabox << box_of(pdf, p, PdfLib::kMediaBox);
    out.cropbox << box_of(pdf, p, PdfLib::kCropBox);
    out.artbox << box_of(pdf, p, PdfLib::kArtBox);
    out.trimbox << box_of(pdf, p, PdfLib::kTrimBox);
    out.bleedbox << box_of(pdf, p, PdfLib::kBleedBox);
    const int r = pdf.GetInOrientation(p);
    // Sized from the boxes just read (an absent one reads as zeros, as the rule expects).
    auto as_box = [](const std::optional<PdfRect>& b) {
      return b ? PageBox{b->Left, b->Bottom, b->Right, b->Top} : PageBox{};
    };
    // back() is this page's box because both lists were appended to earlier in the same pass.
    const PageSize s = page_size(as_box(out.mediabox.back()), as_box(out.cropbox.back()), r);
    out.pg_w << s.w;
    out.pg_h << s.h;
    out.pg_r << r;
    // Page 1 is the reference for both flags and the seed of the extremes. Without the seed, the
    // initial zeros would remain as the minimum.
    if (p == 1) {
      ref_w = s.w;
      ref_h = s.h;
      ref_r = r;
      out.min_wd = out.max_wd = s.w;
      out.min_ht = out.max_ht = s.h;
      continue;
    }
    if (s.w != ref_w || s.h != ref_h) out.diff_size = true;
    if (r != ref_r) out.diff_rot = true;
    // Width and height are tracked apart, so the extremes may match no single page: 100 x 300 and
    // 200 x 150 give a maximum of 200 x 300 and a minimum of 100 x 150.
    out.max_wd = std::max(out.max_wd, s.w);
    out.max_ht = std::max(out.max_ht, s.h);
    out.min_wd = std::min(out.min_wd, s.w);
    out.min_ht = std::min(out.min_ht, s.h);
  }
  // Only counting: the import file is let go at once, so the window holds nothing open.
  pdf.CloseImportFileEx(handle);
  pdf.FreePDF();
  return true;
}

QString page_report(const PdfAnalysis& a, const QString& unit, bool* table) {
  if (table) *table = false;
  if (a.pc < 1) return QString();
  const QString cr = QStringLiteral("\r");
  // With neither flag set, the maximum is every page's size and the rotation of page 1 holds for
  // all.
  if (!a.diff_size && !a.diff_rot) {
    return QStringLiteral("Page Size : ") + length3(a.max_wd) + QStringLiteral(" x ") + length3(a.max_ht) +
           QStringLiteral(" ") + unit + QStringLiteral("     Rotation : ") + rotation_text(a.pg_r.value(1)) + cr + cr +
           QStringLiteral("Page Count : ") + QString::number(a.pc);
  }
  if (table) *table = true;
  QString s = QStringLiteral("Page Size - Min : ") + length3(a.min_wd) + QStringLiteral(" x ") + length3(a.min_ht) +
              QStringLiteral(" ") + unit + QStringLiteral("     Max : ") + length3(a.max_wd) + QStringLiteral(" x ") +
              length3(a.max_ht) + QStringLiteral(" ") + unit + cr;
  s += QStringLiteral("Page Count : ") + QString::number(a.pc);
  if (a.diff_rot) s += QStringLiteral("     Different Page Orientation");
  s += cr + cr;
  s += QStringLiteral("Page\tSize (") + unit + QStringLiteral(")");
  if (a.diff_rot) s += QStringLiteral(" & Orientation");
  s += cr;
  for (int p = 1; p <= a.pc; ++p) {
    s += QString::number(p) + QStringLiteral("\t\t") + length3(a.pg_w.value(p)) + QStringLiteral(" x ") +
         length3(a.pg_h.value(p));
    if (a.diff_rot) s += QStringLiteral("\t") + rotation_text(a.pg_r.value(p));
    s += cr;
  }
  return s;
}

QList<QStringList> box_rows(const PdfAnalysis& a, const QString& page_no_text) {
  QList<QStringList> rows;
  int first = 1, last = a.pc;
  if (!page_no_text.isEmpty()) {
    const double n = Module1::leading_number(page_no_text);
    // Truncated toward zero; a page the file does not have lists nothing.
    const double whole = std::trunc(n);
    // The range is checked before the cast to int, and the negated form turns away a NaN as well.
    // A value of 2.9 lists page 2; 0.5 truncates to 0 and lists nothing.
    if (!(whole >= 1 && whole <= a.pc)) return rows;
    first = last = static_cast<int>(whole);
  }
  struct Named {
    const char* label;
    const QList<std::optional<PdfRect>>* list;
  };
  const Named boxes[] = {{"Media Box", &a.mediabox}, {"Crop Box", &a.cropbox}, {"Art Box", &a.artbox},
                         {"Trim Box", &a.trimbox},   {"Bleed Box", &a.bleedbox}};
  for (int p = first; p <= last; ++p) {
    for (const Named& b : boxes) {
      const std::optional<PdfRect> r = b.list->value(p - 1);
      if (!r) continue;
      // The order of the six texts must match the columns of the window's list. Width and height
      // are differences: Left 10 and Right 210 give a width of 200.
      rows << QStringList{QString::fromLatin1(b.label), QString::number(p), Module1::pref_units_string(r->Left),
                          Module1::pref_units_string(r->Bottom), Module1::pref_units_string(r->Right - r->Left),
                          Module1::pref_units_string(r->Top - r->Bottom)};
    }
    rows << QStringList{QString(), QString(), QString(), QString(), QString(), QString()};
  }
  return rows;
}
