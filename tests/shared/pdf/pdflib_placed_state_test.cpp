// A page placed on a sheet prints as it prints on its own: it starts in the initial graphics state
// whatever the sheet drew before it, and its transparency group blends in its own colour space.
// Judged by what a printer sees: poppler's pixels, and Ghostscript's CMYK plates.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A page as producers write one that relies on the initial state: a square filled and a line
// stroked without a colour, width or dash, text in the default render mode.
QByteArray stateless_page() {
  return raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      stream("0 0 100 100 re f\n110 20 m 190 90 l S\nBT /F1 40 Tf 110 140 Td (HI) Tj ET\n"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

struct Region {
  const char* what;
  double l, b, r, t;
};
const Region kRegions[] = {
    {"the square", 0, 0, 100, 100}, {"the line", 105, 15, 195, 95}, {"the text", 105, 130, 200, 195}};

// Dark pixels of a region of the page, its lower left at (dx, dy) on the render.
int dark_in(const PageRender& r, const Region& g, double dx, double dy) {
  int n = 0;
  const double step = 72 / r.dpi;
  for (double x = g.l + step / 2; x < g.r; x += step)
    for (double y = g.b + step / 2; y < g.t; y += step) n += qGray(r.at(x + dx, y + dy).rgb()) < 100;
  return n;
}

// What the sheet draws before placing the page, as the modules draw bands, marks and captions.
struct Setter {
  const char* name;
  std::function<void(PdfLib&)> draw;
};

const std::vector<Setter>& setters() {
  static const std::vector<Setter> all = {
      {"a white fill", [](PdfLib& p) { p.SetFillColor(0.0, 0, 0, 0), p.Rectangle(0, 0, 50, 50, PdfLib::kFill); }},
      {"a red fill", [](PdfLib& p) { p.SetFillColor(0.0, 1, 1, 0), p.Rectangle(0, 0, 50, 50, PdfLib::kFill); }},
      {"a white stroke",
       [](PdfLib& p) { p.SetStrokeColor(0.0, 0, 0, 0), p.MoveTo(0, 0), p.LineTo(50, 0), p.StrokePath(); }},
      {"a wide line", [](PdfLib& p) { p.SetLineWidth(14); }},
      {"a dash", [](PdfLib& p) { p.SetLineDashPattern(QStringLiteral("1 25"), 0); }},
      {"an opacity", [](PdfLib& p) { p.SetExtGState(p.CreateExtGState(PdfExtGState{0.1, 0.1})); }},
      {"invisible text", [](PdfLib& p) { p.SetTextDrawMode(3); }},
      {"everything",
       [](PdfLib& p) {
         p.SetFillColor(0.0, 0, 0, 0), p.SetStrokeColor(0.0, 1, 1, 0), p.SetLineWidth(14);
         p.SetLineDashPattern(QStringLiteral("1 25"), 0), p.SetTextDrawMode(7);
         p.SetExtGState(p.CreateExtGState(PdfExtGState{0.2, 0.3}));
       }},
  };
  return all;
}

// The page placed once on a 400 x 400 sheet at (100, 100), after `before`.
bool place_after(const QString& in, const QString& out, const std::function<void(PdfLib&)>& before) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out) || !pdf.Append()) return false;
  pdf.SetPageWidth(400);
  pdf.SetPageHeight(400);
  before(pdf);
  const int t = pdf.ImportPage(1);
  return t >= 0 && pdf.PlaceTemplateEx(t, 100, 100, 200, 200) && pdf.EndPage() && pdf.CloseFile();
}

}  // namespace

TEST(PlacedPageState, StartsInTheInitialStateWhateverTheSheetSet) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(in, stateless_page()));
  const PageRender own = render_pdf_page_poppler(in, 1, 72);
  ASSERT_TRUE(own.ok());
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    for (const Setter& s : setters()) {
      const std::string where = std::string("after ") + s.name + (reader.isNull() ? "" : ", through QPDF");
      const QString out = dir.file(QStringLiteral("out.pdf"));
      ASSERT_TRUE(place_after(in, out, s.draw)) << where;
      EXPECT_TRUE(qpdf_check(out)) << where;
      const PageRender sheet = render_pdf_page_poppler(out, 1, 72);
      ASSERT_TRUE(sheet.ok()) << where;
      for (const Region& g : kRegions) {
        const int want = dark_in(own, g, 0, 0), got = dark_in(sheet, g, 100, 100);
        EXPECT_GT(want, 20) << g.what;
        EXPECT_NEAR(got, want, want / 20 + 3) << where << ": " << g.what << " prints " << got << " dark pixels, "
                                              << want << " on its own";
      }
    }
  }
}

TEST(PlacedPageState, NothingSetLeavesThePlacementAsItWas) {
  // What the sheet set and gave back (inside q ... Q) needs no reset: the placement is the plain one.
  TestDir dir;
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_bytes(in, stateless_page()));
  ASSERT_TRUE(place_after(in, out, [](PdfLib& p) {
    p.SaveGraphicState();
    setters().back().draw(p);
    p.RestoreGraphicState();
  }));
  const QByteArray content = pdf_page_content(out, 1);
  EXPECT_TRUE(content.contains("Q\nq 1 0 0 1 100 100 cm /Vt")) << content.toStdString();
  ASSERT_TRUE(place_after(in, out, [](PdfLib& p) { p.SetLineWidth(3); }));
  EXPECT_TRUE(pdf_page_content(out, 1).contains("q 1 w 1 0 0 1 100 100 cm /Vt"));
}

namespace {

// A page in a transparency group that is not isolated, as Scribus writes every page: a spot fill,
// a 50 % magenta and yellow over it, and a cyan square multiplied onto it.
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

// A page as Ghostscript prints it onto CMYK plates, 8 bits an ink.
struct Plates {
  int w = 0, h = 0;
  double dpi = 36;
  QByteArray data;
  std::array<int, 4> at(double x_pt, double y_pt) const {
    const int x = std::clamp(int(x_pt * dpi / 72), 0, w - 1), y = std::clamp(int(h - y_pt * dpi / 72), 0, h - 1);
    std::array<int, 4> v{};
    for (int i = 0; i < 4; ++i) v[size_t(i)] = uchar(data[(qsizetype(y) * w + x) * 4 + i]);
    return v;
  }
};

Plates gs_plates(const QString& pdf) {
  Plates p;
  QProcess gs;
  gs.start(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pamcmyk32", "-r36",
                                  "-sOutputFile=-", pdf});
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return p;
  const QByteArray all = gs.readAllStandardOutput();
  const qsizetype end = all.indexOf("ENDHDR\n");
  if (!all.startsWith("P7") || end < 0) return p;
  for (const QByteArray& line : all.left(end).split('\n')) {
    if (line.startsWith("WIDTH ")) p.w = line.mid(6).toInt();
    if (line.startsWith("HEIGHT ")) p.h = line.mid(7).toInt();
  }
  p.data = all.mid(end + 7);
  if (p.data.size() < qsizetype(p.w) * p.h * 4) p.w = p.h = 0;
  return p;
}

}  // namespace

TEST(PlacedPageState, ATransparencyGroupBlendsAsOnItsOwnMedium) {
  TestDir dir;
  for (const std::string space : {"/DeviceRGB", "/DeviceCMYK"}) {
    const QString in = dir.file("grouped.pdf");
    ASSERT_TRUE(write_bytes(in, grouped_page(space)));
    const Plates own = gs_plates(in);
    ASSERT_GT(own.w, 0) << "Ghostscript did not print the page";
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const QString out = dir.file("sheet.pdf");
      ASSERT_TRUE(place_after(in, out, [](PdfLib&) {}));
      const Plates sheet = gs_plates(out);
      ASSERT_GT(sheet.w, 0);
      for (auto [x, y] : {std::pair{50.0, 50.0}, {150.0, 150.0}, {100.0, 100.0}}) {
        const auto want = own.at(x, y), got = sheet.at(x + 100, y + 100);
        for (int i = 0; i < 4; ++i)
          EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 4)
              << space << (reader.isNull() ? "" : ", through QPDF") << ": plate " << "CMYK"[i] << " at " << x << ","
              << y;
      }
    }
  }
}
