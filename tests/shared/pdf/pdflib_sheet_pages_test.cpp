// Sheets the layer makes are held as their boxes and resources until something asks for their
// dictionary, and text every character of which the font has is written straight from its glyph
// codes: both must write what the page built as an object, and the text written glyph by glyph,
// write. And what the layer keeps for the sheets of one output never reaches the next.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <QFile>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A page whose art the sheet recipes place: a square, and a line of text in the page's own font.
void write_art(const QString& path) {
  ASSERT_TRUE(write_raw_pdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
                                   " /Resources << /Font << /F1 5 0 R >> >> >>",
                                   stream("0 0 0 1 k 10 10 50 50 re f BT /F1 12 Tf 70 20 Td (art) Tj ET\n"),
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
}

// What the sheets of an output draw with: a placed page, a state, a shading.
struct Made {
  int art = -1, state = -1, shading = -1;
  std::vector<int> shadings;  // more than a sheet's few resources
};
// What a sheet recipe drew and measured (what GetPageWidth and GetPageHeight gave mid-page).
using Recipe = std::function<void(PdfLib&, const Made&, std::vector<double>& measured)>;

struct Case {
  const char* name;
  Recipe draw;
};

// Output page `page` as the file writes it: the text of its object, read from the object stream it
// is packed in (as QPDF reads it, its keys would come sorted whatever order they were written in).
std::string page_text(QPDF& q, int page) {
  const QPDFObjGen og = q.getAllPages().at(static_cast<size_t>(page - 1)).getObjGen();
  const auto xref = q.getXRefTable();
  auto at = xref.find(og);
  if (at == xref.end() || at->second.getType() != 2) return "not packed";
  QPDFObjectHandle stm = q.getObject(at->second.getObjStreamNumber(), 0);
  const auto data = stm.getStreamData(qpdf_dl_generalized);
  const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  const size_t first = static_cast<size_t>(stm.getDict().getKey("/First").getIntValue());
  std::istringstream head(text.substr(0, first));
  std::vector<size_t> offsets;
  for (long long number = 0, offset = 0; head >> number >> offset;) offsets.push_back(first + static_cast<size_t>(offset));
  const size_t k = static_cast<size_t>(at->second.getObjStreamIndex());
  if (k >= offsets.size()) return "not found";
  const size_t end = k + 1 < offsets.size() ? offsets[k + 1] : text.size();
  return text.substr(offsets[k], end - offsets[k]);
}

}  // namespace

TEST(SheetPages, ASheetHeldAsItsBoxesAndResourcesWritesWhatItsDictionaryWould) {
  TestDir dir;
  const QString art = dir.file("art.pdf");
  write_art(art);
  const std::vector<Case> cases = {
      {"an A4 sheet with nothing on it", [](PdfLib&, const Made&, std::vector<double>&) {}},
      {"sized, a line and a label",
       [](PdfLib& pdf, const Made&, std::vector<double>& m) {
         pdf.SetPageWidth(595.2756);
         pdf.SetPageHeight(420.5);
         m = {pdf.GetPageWidth(), pdf.GetPageHeight()};
         pdf.SetStrokeColor(0, 0, 0, 0.3);
         pdf.MoveTo(10, 10);
         pdf.LineTo(100, 10);
         pdf.StrokePath();
         pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 10);
         pdf.WriteText(20, 20, QStringLiteral("PAGE : 7     ROW : 1     COLUMN : 2"));
       }},
      {"boxes of its own, measured and resized",
       [](PdfLib& pdf, const Made&, std::vector<double>& m) {
         pdf.SetBBox(PdfLib::kMediaBox, 10, 20, 310, 420);
         pdf.SetBBox(PdfLib::kCropBox, 30, 40, 290, 400);
         pdf.SetBBox(PdfLib::kTrimBox, 50, 60, 270, 380);
         m = {pdf.GetPageWidth(), pdf.GetPageHeight()};
         pdf.SetPageWidth(333.33333);  // a box off the origin keeps its size: the other side
         m.push_back(pdf.GetPageWidth());
         m.push_back(pdf.GetPageHeight());
       }},
      {"a placed page, two fonts, a state and a shading",
       [](PdfLib& pdf, const Made& made, std::vector<double>&) {
         pdf.SetPageWidth(400);
         pdf.SetPageHeight(300);
         pdf.SaveGraphicState();
         pdf.Rectangle(0, 0, 200, 100, PdfLib::kNoFill);
         pdf.ClipPath(1, PdfLib::kNoFill);
         pdf.PlaceTemplateEx(made.art, 0, 0, 200, 100);
         pdf.RestoreGraphicState();
         pdf.SetFont(QStringLiteral("Courier"), PdfLib::kStyleNormal, 9);
         pdf.WriteText(10, 150, QStringLiteral("courier"));
         pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleBold, 9);
         pdf.WriteText(10, 170, QStringLiteral("bold \u00e9t\u00e9"));
         pdf.SetExtGState(made.state);
         pdf.Rectangle(250, 150, 100, 100, PdfLib::kNoFill);
         pdf.ClipPath(1, PdfLib::kNoFill);
         pdf.ApplyShading(made.shading);
       }},
      {"every box, and more resources than a few",
       [](PdfLib& pdf, const Made& made, std::vector<double>&) {
         pdf.SetBBox(PdfLib::kMediaBox, 0, 0, 400, 300);
         pdf.SetBBox(PdfLib::kCropBox, 5, 5, 395, 295);
         pdf.SetBBox(PdfLib::kBleedBox, 10, 10, 390, 290);
         pdf.SetBBox(PdfLib::kTrimBox, 15, 15, 385, 285);
         pdf.SetBBox(PdfLib::kArtBox, 20, 20, 380, 280);
         for (size_t k = 0; k < made.shadings.size(); ++k) {
           pdf.SaveGraphicState();
           pdf.Rectangle(20 + 30.0 * static_cast<double>(k), 200, 20, 20, PdfLib::kNoFill);
           pdf.ClipPath(1, PdfLib::kNoFill);
           pdf.ApplyShading(made.shadings[k]);
           pdf.RestoreGraphicState();
         }
         pdf.PlaceTemplateEx(made.art, 20, 20, 200, 100);
         pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 9);
         pdf.WriteText(20, 150, QStringLiteral("PAGE : 1"));
       }},
      {"drawn translucently",
       [](PdfLib& pdf, const Made&, std::vector<double>&) {
         pdf.SetExtGState(pdf.CreateExtGState(PdfExtGState{0.5, 0.5}));
         pdf.SetFillColor(0, 1, 0, 0);
         pdf.Rectangle(10, 10, 50, 50, PdfLib::kFill);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Page 1 as the layer holds a sheet; page 2 the same, its dictionary asked for at once (the
    // page's turn read), as every sheet was built before.
    const QString out = dir.file("sheets.pdf");
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(art), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    Made made;
    made.art = pdf.ImportPage(1);
    made.state = pdf.CreateExtGState(PdfExtGState{1.0, 1.0});
    made.shading = pdf.CreateAxialShading(250, 150, 350, 250, 0, PdfLib::CMYK(255, 0, 0, 0), PdfLib::CMYK(0, 0, 0, 255),
                                          true, true);
    for (int k = 0; k < 10; ++k)
      made.shadings.push_back(pdf.CreateAxialShading(0, 0, 20, 20, 0, PdfLib::CMYK(25 * k, 0, 0, 0),
                                                     PdfLib::CMYK(0, 0, 0, 255), true, true));
    std::vector<double> measured[2];
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(pdf.Append());
      if (k == 1) {
        EXPECT_EQ(pdf.GetOrientation(), 0);
      }
      c.draw(pdf, made, measured[k]);
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_EQ(measured[0], measured[1]);
    EXPECT_TRUE(qpdf_check(out));
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    EXPECT_EQ(page_text(q, 1), page_text(q, 2));
    EXPECT_EQ(pdf_page_content(out, 1), pdf_page_content(out, 2));
    EXPECT_FALSE(pdf_page_content(out, 1).isNull());
  }
}

TEST(SheetPages, TextStraightFromItsCodesIsTheTextWrittenGlyphByGlyph) {
  // Glyph by glyph where the layer tracks what the sheet paints (a page with a group is open);
  // straight from the codes beside a page without one.
  TestDir dir;
  const QString plain = dir.file("plain.pdf"), grouped = dir.file("grouped.pdf");
  write_art(plain);
  ASSERT_TRUE(write_raw_pdf(grouped, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
                                      " /Group << /S /Transparency /CS /DeviceRGB >> >>",
                                      stream("0 0 1 rg 10 10 20 20 re f\n")}));
  // Labels that differ in their numbers, one written again, the same in another font, page
  // numbers, a control character, spaces alone, nothing, and text another font draws part of (that
  // glyph by glyph either way, after a label it shares its start with).
  struct Line {
    const char* font;
    QString text;
  };
  const std::vector<Line> texts = {
      {"Helvetica", QStringLiteral("PAGE : 12     ROW : 3     COLUMN : 4")},
      {"Helvetica", QStringLiteral("PAGE : 12     ROW : 3     COLUMN : 5")},
      {"Helvetica", QStringLiteral("PAGE : 12     ROW : 3     COLUMN : 5")},
      {"Courier", QStringLiteral("PAGE : 12     ROW : 3     COLUMN : 5")},
      {"Helvetica", QStringLiteral("PAGE : 12 \u4e2d")},
      {"Helvetica", QStringLiteral("PAGE : 12     ROW : 4")},
      {"Helvetica", QStringLiteral("Page 1 of 2\tend")},
      {"Helvetica", QStringLiteral("  ")},
      {"Helvetica", QString()},
      {"Helvetica", QStringLiteral("\u00c5ngstr\u00f6m \u2014 \u4e2d")},
  };
  QByteArray written[2];
  for (int tracked = 0; tracked < 2; ++tracked) {
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(tracked ? grouped : plain), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(QString()));
    ASSERT_TRUE(pdf.Append());
    double y = 700;
    for (const Line& t : texts) {
      ASSERT_TRUE(pdf.SetFont(QString::fromLatin1(t.font), PdfLib::kStyleNormal, 10));
      ASSERT_TRUE(pdf.WriteText(20, y -= 20, t.text));
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    written[tracked] = pdf.OutputBytes();
  }
  EXPECT_EQ(written[0], written[1]);
}

TEST(SheetPages, WhatOneOutputKeptForItsSheetsNeverReachesTheNext) {
  // The same layer writes one output after another (the program keeps one for its whole run): a
  // second output is what it would be made alone, whatever the first one's sizes, fonts and text.
  TestDir dir;
  const QString art = dir.file("art.pdf");
  write_art(art);
  auto job = [&](PdfLib& pdf, const QString& out, double w, const QString& font, const QString& label) {
    ASSERT_GE(pdf.OpenImportFile(art), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    const int templ = pdf.ImportPage(1);
    for (int sheet = 1; sheet <= 3; ++sheet) {
      ASSERT_TRUE(pdf.Append());
      pdf.SetPageWidth(w);
      pdf.SetPageHeight(300);
      pdf.PlaceTemplateEx(templ, 0, 0, 200, 100);
      pdf.SetFont(font, PdfLib::kStyleNormal, 10);
      pdf.WriteText(20, 200, label + QString::number(sheet));
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    pdf.FreePDF();
  };
  PdfLib alone;
  job(alone, dir.file("alone.pdf"), 250, QStringLiteral("Courier"), QStringLiteral("SHEET "));
  PdfLib twice;
  job(twice, dir.file("first.pdf"), 400, QStringLiteral("Helvetica"), QStringLiteral("PAGE "));
  job(twice, dir.file("second.pdf"), 250, QStringLiteral("Courier"), QStringLiteral("SHEET "));
  const QByteArray a = read_bytes(dir.file("alone.pdf")), b = read_bytes(dir.file("second.pdf"));
  ASSERT_FALSE(a.isEmpty());
  EXPECT_EQ(a, b);
  EXPECT_NE(read_bytes(dir.file("first.pdf")), b);
}
