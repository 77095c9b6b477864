// A page placed on a sheet prints as it prints on its own: it starts in the initial graphics state
// whatever the sheet drew before it, and its transparency group blends in its own colour space.
// Judged by what a printer sees: poppler's pixels, and Ghostscript's CMYK plates.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>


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

// The page of `in` placed after each of `before` prints the square, the line and the text of
// kRegions as dark as alone, in both readings.
void prints_as_alone_after(const QString& in, const std::vector<Setter>& before, TestDir& dir) {
  const PageRender own = render_pdf_page_poppler(in, 1, 72);
  ASSERT_TRUE(own.ok());
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    for (const Setter& s : before) {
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

}  // namespace

TEST(PlacedPageState, StartsInTheInitialStateWhateverTheSheetSet) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(in, stateless_page()));
  prints_as_alone_after(in, setters(), dir);
}

TEST(PlacedPageState, AGroupedPageOverPartOfThePaperStartsInTheInitialState) {
  // The same page as a producer that leaves its q open writes it, in an RGB group with a
  // translucent square after what relies on the initial state (a fill and a stroke with no colour,
  // the default line width, text in the default mode): it composites over the paper. Placed after
  // each setter, and after a wide line that lies half under its left edge (the paper is then left
  // out beneath the line alone), it prints its black as alone.
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_raw_pdf(
      in, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
           " /Group << /S /Transparency /CS /DeviceRGB >>"
           " /Resources << /Font << /F1 5 0 R >> /ExtGState << /GS0 << /ca 0.5 >> >> >> >>",
           stream("q\n0 0 100 100 re f\n110 20 m 190 90 l S\nBT /F1 40 Tf 110 140 Td (HI) Tj ET\n"
                  "/GS0 gs 0 0 1 rg 160 100 30 25 re f\n"),
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  std::vector<Setter> before = setters();
  before.push_back({"a wide red line half under the page", [](PdfLib& p) {
                      setters().back().draw(p);
                      p.SetLineDashPattern(QString(), 0);
                      p.MoveTo(100, 20), p.LineTo(100, 380), p.StrokePath();
                    }});
  prints_as_alone_after(in, before, dir);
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

namespace {

// The /Group of the form that places the page on the first sheet of `path`, as text ("" for none).
std::string placed_group(const QString& path) {
  QPDF q;
  q.processFile(path.toLocal8Bit().constData());
  QPDFObjectHandle xobjects = QPDFPageDocumentHelper(q).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/XObject");
  std::string group;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle form = xobjects.getKey(key);
    if (form.isStream() && form.getDict().hasKey("/Group")) group += form.getDict().getKey("/Group").unparse();
  }
  return group;
}

}  // namespace

TEST(PlacedPageState, APageGroupReachesTheFormOnlyWhereThePageUsesTransparency) {
  // Transparency hidden where producers put it, beside the shapes that use none.
  auto stream_obj = [](const std::string& dict, const std::string& data = "") {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
  struct Case {
    const char* what;
    std::string gstate, form_resources;
    std::vector<std::string> more;
    bool carried;
  } cases[] = {
      {"opacity 1, the Normal blend", "/CA 1 /ca 1 /BM /Normal", "", {}, false},
      {"the Compatible blend, no soft mask", "/BM /Compatible /SMask /None", "", {}, false},
      {"a blend list of Normal", "/BM [/Normal]", "", {}, false},
      {"an opaque image, a font, an opaque pattern", "",
       "/XObject << /Im0 8 0 R >> /Font << /F0 9 0 R >> /Pattern << /P0 10 0 R >>",
       {stream_obj(image, "x"), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream_obj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                   " /Resources << /ExtGState << /G << /CA 1 >> >> >>")},
       false},
      {"a form that draws itself, opaque", "", "/XObject << /Self 7 0 R >>", {}, false},
      {"a fill opacity on the page", "/ca 0.5", "", {}, true},
      {"a stroke opacity given by reference", "/CA 8 0 R", "", {"0.99"}, true},
      {"a soft mask on the page", "/SMask << /S /Luminosity /G 7 0 R >>", "", {}, true},
      {"a blend list with Multiply", "/BM [/Multiply /Normal]", "", {}, true},
      {"a blend mode in the form", "", "/ExtGState << /G1 << /BM /Screen >> >>", {}, true},
      {"an image with a soft mask in the form", "", "/XObject << /Im0 8 0 R >>",
       {stream_obj(image + " /SMask 9 0 R", "x"), stream_obj(image, "x")}, true},
      {"an image with its mask in its data", "", "/XObject << /Im0 8 0 R >>",
       {stream_obj("/Type /XObject /Subtype /Image /Width 1 /Height 1 /SMaskInData 1")}, true},
      {"a tiling pattern's opacity", "", "/Pattern << /P0 8 0 R >>",
       {stream_obj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                   " /Resources << /ExtGState << /G << /CA 0.3 >> >> >>")},
       true},
      {"a shading pattern's blend", "", "/Pattern << /P0 << /PatternType 2 /Shading 8 0 R /ExtGState << /BM /Darken >> >> >>",
       {"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1]"
        " /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >> >>"},
       true},
      {"a Type 3 font's opacity, by references", "", "/Font << /T3 8 0 R >>",
       {"<< /Type /Font /Subtype /Type3 /Resources 9 0 R >>", "<< /ExtGState << /G 10 0 R >> >>", "<< /ca 0.2 >>"},
       true},
      {"a form with a group of its own", "", "/XObject << /Fm1 8 0 R >>",
       {stream_obj("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency /CS /DeviceRGB >>")}, true},
  };
  TestDir dir;
  for (const std::string space : {"/DeviceRGB", "/DeviceGray"}) {
    for (const Case& c : cases) {
      const QString in = dir.file("in.pdf");
      ASSERT_TRUE(write_bytes(in, opaque_grouped_page(space, c.gstate, c.form_resources, c.more)));
      for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
        ReaderSwitch reading(reader);
        const QString out = dir.file("sheet.pdf");
        ASSERT_TRUE(place_after(in, out, [](PdfLib&) {}));
        EXPECT_TRUE(qpdf_check(out)) << c.what;
        const std::string group = placed_group(out);
        EXPECT_EQ(!group.empty(), c.carried)
            << c.what << ", " << space << (reader.isNull() ? "" : ", through QPDF") << ": " << group;
        if (c.carried) {
          // Each blends in its own space: a Gray page composites in grey, as on its own.
          EXPECT_NE(group.find(space), std::string::npos) << group;
          EXPECT_EQ(group.find("/DeviceCMYK"), std::string::npos) << group;
        }
      }
    }
  }
}

TEST(PlacedPageState, APageGroupInRgbOrGrayCompositesOverThePaperAsOnItsOwn) {
  // A cairo page's translucent areas over the paper, plate for plate; and where the sheet has
  // painted beneath the page, its empty areas still show what lies there.
  TestDir dir;
  // A calibrated RGB group, as colour-managed producers write it, is left to the layer's reading.
  for (const std::string space : {"/DeviceRGB", "/DeviceGray", "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"}) {
    const QString in = dir.file("cairo.pdf");
    ASSERT_TRUE(write_bytes(in, cairo_page(space)));
    const CmykPlates own = gs_separations(in, 1, 36);
    ASSERT_TRUE(own.ok()) << "Ghostscript did not print the page";
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const std::string how = space + (reader.isNull() ? "" : ", through QPDF");
      const QString out = dir.file("sheet.pdf");
      ASSERT_TRUE(place_after(in, out, [](PdfLib& p) {
        // Marks beside the page, as a sheet draws them before its pages.
        p.SetStrokeColor(1.0, 1, 1, 1), p.SetLineWidth(0.5), p.MoveTo(90, 100), p.LineTo(60, 100), p.StrokePath();
      }));
      EXPECT_TRUE(qpdf_check(out)) << how;
      const CmykPlates sheet = gs_separations(out, 1, 36);
      ASSERT_TRUE(sheet.ok());
      int wrong = 0;
      std::string first;
      for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 99; ++x) {
          const auto want = own.px(x, y), got = sheet.px(x + 50, y + sheet.h - 150);
          for (int i = 0; i < 4; ++i)
            if (std::abs(got[size_t(i)] - want[size_t(i)]) > 3) {
              if (!wrong++) first = "at " + std::to_string(x) + "," + std::to_string(y) + " plate " + "CMYK"[i] +
                                   ": " + std::to_string(got[size_t(i)]) + " for " + std::to_string(want[size_t(i)]);
              break;
            }
        }
      EXPECT_EQ(wrong, 0) << how << ": pixels whose plates differ from the page alone, first " << first;
      EXPECT_EQ(sheet.at(75, 100)[3], 255) << "the mark";

      ASSERT_TRUE(place_after(in, out, [](PdfLib& p) {
        p.SetFillColor(0.0, 1, 1, 0), p.Rectangle(100, 100, 200, 200, PdfLib::kFill);
      }));
      const CmykPlates filled = gs_separations(out, 1, 36);
      ASSERT_TRUE(filled.ok());
      // Between the page's squares: the red beneath.
      const auto gap = filled.at(100 + 67, 100 + 100);
      EXPECT_TRUE(gap[0] < 4 && gap[1] > 250 && gap[2] > 250 && gap[3] < 4)
          << how << ": " << gap[0] << " " << gap[1] << " " << gap[2] << " " << gap[3];
    }
  }
}

TEST(PlacedPageState, APrintingAppearanceWithAGroupCountsAsThePagesTransparency) {
  // The page draws nothing translucent; the stamp over it does, in a group of its own.
  TestDir dir;
  for (const bool prints : {true, false}) {
    const QString in = dir.file("stamped.pdf");
    ASSERT_TRUE(write_raw_pdf(
        in, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots 5 0 R"
             " /Group << /S /Transparency /I true /CS /DeviceRGB >> >>",
             stream("0 0 0 1 k 10 10 80 80 re f\n"), "[6 0 R]",
             std::string("<< /Type /Annot /Subtype /Stamp /Rect [100 100 180 180] /F ") + (prints ? "4" : "2") +
                 " /AP << /N 7 0 R >> >>",
             stream("0 0 1 rg 0 0 80 80 re f\n",
                    "/Type /XObject /Subtype /Form /BBox [0 0 80 80] /Group << /S /Transparency /CS /DeviceRGB >>")}));
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const QString out = dir.file("sheet.pdf");
      ASSERT_TRUE(place_after(in, out, [](PdfLib&) {}));
      EXPECT_EQ(!placed_group(out).empty(), prints) << (prints ? "printing" : "hidden") << " stamp"
                                                    << (reader.isNull() ? "" : ", through QPDF");
    }
  }
}
