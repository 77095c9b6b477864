// A page placed on a sheet prints as it prints on its own: it starts in the initial graphics state
// whatever the sheet drew before it, and its transparency group blends in its own colour space.
// Judged by what a printer sees: poppler's pixels, and Ghostscript's CMYK plates.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"


#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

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

TEST(PlacedPageState, ATransparencyGroupBlendsAsOnItsOwnMedium) {
  TestDir dir;
  for (const std::string space : {"/DeviceRGB", "/DeviceCMYK"}) {
    const QString in = dir.file("grouped.pdf");
    ASSERT_TRUE(write_bytes(in, grouped_page(space)));
    const CmykPlates own = gs_plates(in, 1, 36);
    ASSERT_TRUE(own.ok()) << "Ghostscript did not print the page";
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const QString out = dir.file("sheet.pdf");
      ASSERT_TRUE(place_after(in, out, [](PdfLib&) {}));
      const CmykPlates sheet = gs_plates(out, 1, 36);
      ASSERT_TRUE(sheet.ok());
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
