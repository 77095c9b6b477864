/*
 * Builds one-page PDFs as bytes, places the pages of a PDF file on new sheets, and turns
 * Ghostscript's raster output into pixels that a test can probe. The fixtures return bytes while
 * the other functions take file paths, so a fixture has to be written to disk before it is placed
 * or rendered. Ghostscript runs as a child process and hands its raster back on standard output. A
 * failed run gives an empty result, not a test failure, so check the size before probing pixels.
 */
#include "support/placed_pages.h"

#include "shared/pdf/pdflib.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cctype>

// State left over from content drawn earlier shows here: a red fill still in force would turn the
// square and the word red, since the page counts on the default black. The unclosed q leaves a
// saved state behind for whatever follows.
QByteArray stateless_page() {
  return raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      stream("q\n0 0 100 100 re f\n110 20 m 190 90 l S\nBT /F1 40 Tf 110 140 Td (HI) Tj ET\n"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// The spot is painted first so that both blends have it as backdrop. Its full tint is M 0.3, Y 1
// in the alternate space; blended in DeviceCMYK, half of M 1 over that gives 0.5 * 1 + 0.5 * 0.3 =
// 0.65.
QByteArray grouped_page(const std::string& space) {
  return raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Group << /S /Transparency /CS " +
          space +
          " >> /Resources << /ColorSpace << /CS0 [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1]"
          " /C0 [0 0 0 0] /C1 [0 0.3 1 0] /N 1 >>] >> /ExtGState << /GS1 << /ca 0.5 >> /GS2 << /BM /Multiply >> >> >> >>",
      stream("/CS0 cs 1 scn 0 0 200 200 re f\nq /GS1 gs 0 1 1 0 k 20 20 60 60 re f Q\n"
             "q /GS2 gs 0.8 0 0 0 k 120 120 60 60 re f Q\n"),
  });
}

QByteArray opaque_grouped_page(const std::string& space, const std::string& gstate, const std::string& form_resources,
                               const std::vector<std::string>& more) {
  PdfBytes pdf;
  pdf.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.packed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.packed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 5 0 R" +
                    (space.empty() ? std::string() : " /Group << /S /Transparency /I true /CS " + space + " >>") + " >>");
  // A form starts with the state of its caller, so GS0, set before Do, governs the form's drawing
  // as well as this square.
  const std::string page = "q /GS0 gs 0 0 0 1 k 110 20 70 70 re f /Fm0 Do Q\n";
  pdf.obj(4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "endstream");
  pdf.packed(5, "<< /ExtGState << /GS0 6 0 R >> /XObject << /Fm0 7 0 R >> /ProcSet [/PDF] >>");
  pdf.packed(6, "<< /Type /ExtGState " + gstate + " >>");
  // The marks keep clear of each other (bar y 150 to 170, rule at y 130, squares below y 90 and 20
  // points apart), so none is the backdrop of another.
  const std::string form = "0 0 0 1 k 20 150 160 20 re f 0 0 0 1 K 3 w 20 130 m 180 130 l S 1 0 0 0 k 20 20 70 70 re f\n";
  pdf.obj(7, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ProcSet [/PDF] " + form_resources +
                 " >> /Length " + std::to_string(form.size()) + " >>\nstream\n" + form + "endstream");
  // more[0] becomes object 8, so gstate or form_resources refers to it as 8 0 R.
  for (size_t i = 0; i < more.size(); ++i) pdf.obj(8 + int(i), more[i]);
  pdf.end_section(true);
  return pdf.bytes();
}

// With y flipped, the square given at y 10 to 60 lands at y 140 to 190 from the bottom, where a
// probe in page points has to look. Each mark has its own q/Q, so its ExtGState ends with it.
QByteArray cairo_page(const std::string& space) {
  const bool gray = space == "/DeviceGray";
  auto colour = [&](const char* rgb, const char* g) { return std::string(gray ? g : rgb); };
  PdfBytes pdf;
  pdf.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.packed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.packed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 5 0 R"
                " /Group << /Type /Group /S /Transparency /I true /CS " + space + " >> >>");
  // Drawn top down, as cairo draws (its y axis flipped by the page's first cm).
  const std::string page = "1 0 0 -1 0 200 cm\n"
                           "q " + colour("0.9 0.6 0.1 rg", "0.3 g") + " 10 10 50 50 re f Q\n"
                           "q /a0 gs " + colour("0 0 0 rg", "0 g") + " 75 10 50 50 re f Q\n"
                           "q /a1 gs " + colour("1 0 1 rg", "0.2 g") + " 140 10 50 50 re f Q\n"
                           "q /a2 gs " + colour("0.1 0.6 0.9 rg", "0.4 g") +
                           " 75 140 m 75 156.6 61.6 170 45 170 c 28.4 170 15 156.6 15 140 c 15 123.4 28.4 110 45 110 c"
                           " 61.6 110 75 123.4 75 140 c h f Q\n"
                           "q /a3 gs " + colour("0.2 0.3 0.8 rg", "0.6 g") + " 90 110 40 40 re f Q\n"
                           "q /s4 gs " + colour("0 0 1 rg", "0 g") + " 140 110 50 50 re f Q\n";
  pdf.obj(4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "endstream");
  pdf.packed(5, "<< /ExtGState << /a0 << /CA 0.5 /ca 0.5 >> /a1 << /CA 0.4 /ca 0.4 >> /a2 << /BM /Multiply /ca 0.6 >>"
                " /a3 << /BM /Screen >> /s4 6 0 R >> >>");
  pdf.packed(6, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 7 0 R >> /ca 1 /CA 1 >>");
  // A flat grey of 0.5 has luminosity 0.5 all over the box, so the soft mask lets the /s4 square
  // through at half strength although its /ca is 1.
  const std::string mask = "0.5 g 0 0 200 200 re f\n";
  pdf.obj(7, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /Type /Group /S /Transparency"
             " /I true /CS /DeviceGray >> /Resources << >> /Length " + std::to_string(mask.size()) +
             " >>\nstream\n" + mask + "endstream");
  pdf.end_section(true);
  return pdf.bytes();
}

// The checks are EXPECT ones: a failure is recorded, the remaining steps still run, and out is
// returned either way. So a returned path does not prove that a file was written.
QString placed_on_sheets(const QString& in, const QString& out, double x, double y, double w, double h) {
  PdfLib pdf;
  EXPECT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
  EXPECT_TRUE(pdf.CreateNewPDF(out));
  for (int p = 1; p <= pdf.GetInPageCount(); ++p) {
    EXPECT_TRUE(pdf.Append());
    EXPECT_TRUE(pdf.SetPageWidth(w));
    EXPECT_TRUE(pdf.SetPageHeight(h));
    const int t = pdf.ImportPage(p);
    EXPECT_GE(t, 0) << pdf.last_error().toStdString();
    EXPECT_TRUE(pdf.PlaceTemplateEx(t, x, y, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
    EXPECT_TRUE(pdf.EndPage());
  }
  EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  return out;
}

std::array<int, 4> CmykPlates::px(int x, int y) const {
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  std::array<int, 4> v{};
  // Four bytes a pixel, row by row: at w 200, pixel (3, 2) starts at (2 * 200 + 3) * 4 = 1612. The
  // cast keeps full ink at 255 where a signed char would give -1.
  for (int i = 0; i < 4; ++i) v[size_t(i)] = uchar(data[(qsizetype(y) * w + x) * 4 + i]);
  return v;
}

// Turns the page's upward y into a row from the top: with h 200 at 72 dpi, y 190 is row 10, and y
// 0 gives row 200, which px clamps to 199.
std::array<int, 4> CmykPlates::at(double x_pt, double y_pt) const {
  return px(int(x_pt * dpi / 72), int(h - y_pt * dpi / 72));
}

namespace {

// Ghostscript's CMYK pages of the file (every page where page is 0), as its PAM device writes them
// one after another; empty where it fails.
std::vector<CmykPlates> pam_plates(const QString& pdf, int page, double dpi) {
  QStringList args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pamcmyk32", QStringLiteral("-r%1").arg(dpi)};
  if (page > 0) args << QStringLiteral("-dFirstPage=%1").arg(page) << QStringLiteral("-dLastPage=%1").arg(page);
  QProcess gs;
  gs.start(QStringLiteral("gs"), args << "-sOutputFile=-" << pdf);
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return {};
  const QByteArray all = gs.readAllStandardOutput();
  std::vector<CmykPlates> out;
  qsizetype at = 0;
  while (at < all.size()) {
    const qsizetype end = all.indexOf("ENDHDR\n", at);
    // One malformed page discards those already read, so the caller does not get a partial list.
    if (!all.mid(at, 2).startsWith("P7") || end < 0) return {};
    CmykPlates p;
    for (const QByteArray& line : all.mid(at, end - at).split('\n')) {
      if (line.startsWith("WIDTH ")) p.w = line.mid(6).toInt();
      if (line.startsWith("HEIGHT ")) p.h = line.mid(7).toInt();
    }
    const qsizetype data = end + 7, size = qsizetype(p.w) * p.h * 4;
    if (p.w <= 0 || p.h <= 0 || data + size > all.size()) return {};
    p.data = all.mid(data, size);
    p.dpi = dpi;
    out.push_back(p);
    at = data + size;
  }
  return out;
}

}  // namespace

CmykPlates gs_plates(const QString& pdf, int page, double dpi) {
  std::vector<CmykPlates> p = pam_plates(pdf, page, dpi);
  // Exactly one page or nothing: page 0 on a longer file yields several, and the result is then
  // empty, with ok() false.
  return p.size() == 1 ? p[0] : CmykPlates();
}

std::vector<CmykPlates> gs_plates(const QString& pdf, double dpi) { return pam_plates(pdf, 0, dpi); }

std::map<std::array<int, 4>, int> ink_counts(const CmykPlates& p) {
  std::map<std::array<int, 4>, int> n;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) ++n[p.px(x, y)];
  return n;
}

std::array<int, 3> RgbRender::px(int x, int y) const {
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  const qsizetype i = (qsizetype(y) * w + x) * 3;
  return {uchar(data[i]), uchar(data[i + 1]), uchar(data[i + 2])};
}

// dpi has to be the value given to gs_rgb, since the render does not keep it as CmykPlates does.
std::array<int, 3> RgbRender::at(double x_pt, double y_pt, double dpi) const {
  return px(int(x_pt * dpi / 72), int(h - y_pt * dpi / 72));
}

RgbRender gs_rgb(const QString& pdf, double dpi) {
  RgbRender r;
  QProcess gs;
  gs.start(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw",
                                  QStringLiteral("-r%1").arg(dpi), "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=-", pdf});
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return r;
  QByteArray all = gs.readAllStandardOutput();
  // "P6", then width, height and the largest value, each after white space (and any comment).
  QList<QByteArray> fields;
  qsizetype i = 2;
  while (fields.size() < 3 && i < all.size()) {
    // On a # the inner loop runs to the end of the line and the step after it passes the newline,
    // so a comment adds no field.
    while (i < all.size() && (std::isspace(uchar(all[i])) || all[i] == '#')) {
      if (all[i] == '#')
        while (i < all.size() && all[i] != '\n') ++i;
      ++i;
    }
    const qsizetype start = i;
    while (i < all.size() && !std::isspace(uchar(all[i]))) ++i;
    fields << all.mid(start, i - start);
  }
  if (fields.size() < 3) return r;
  r.w = fields[0].toInt();
  r.h = fields[1].toInt();
  // Just one white space byte parts the largest value from the samples. Skipping more would eat
  // leading samples that happen to equal a space, such as 32.
  r.data = all.mid(i + 1);
  if (r.data.size() < qsizetype(r.w) * r.h * 3) r.w = r.h = 0;
  return r;
}
