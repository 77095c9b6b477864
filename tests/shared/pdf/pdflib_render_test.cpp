// Rendering output pages and telling black-and-white pages from colour ones.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_drawn.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <zlib.h>

#include <iterator>

namespace {

// Builds a 200 pt square page whose marks come from the given content stream. With markers off,
// the fixture's own coloured corners are not added, so a page's verdict rests on the operators
// under test.
FixturePage painted(const std::string& content) {
  FixturePage p;
  p.w = 200;
  p.h = 200;
  p.markers = false;
  p.content = content;
  return p;
}

}  // namespace

// Writes one page per case, copies them all in one go and asks for a verdict on each. Page i + 1
// is cases[i], so the order of the table matters: the sheet at the end picks pages 1, 4 and 5 by
// number, which are "K only", "rich black" and "tiny cyan dot". A case inserted among the first
// five shifts those numbers.
TEST(PdfLibGrey, ContentScanSortsPages) {
  TestDir dir;
  QString in = dir.file("grey.pdf");
  struct Case {
    const char* what;
    std::string content;
    bool grey;
  };
  // Grey means that what is painted needs no colour ink, whatever is merely set. Full K covers
  // other inks, so 0.6 0.5 0.4 1 k counts as grey, while 0.3 0.3 0.3 0 k looks neutral but is
  // mixed from colour inks and counts as colour. Neutral RGB is grey: 0.5 0.5 0.5 passes, and 0.2
  // 0.2 0.3 does not. A colour counts only if an operator uses it: with a magenta stroke colour
  // set, f leaves the page grey, and B, which also strokes, does not.
  const std::vector<Case> cases = {
      {"K only", "0 0 0 1 k 20 20 100 100 re f 0 0 0 0.4 K 4 w 10 10 m 190 190 l S\n", true},
      {"gray operators", "0.3 g 20 20 100 100 re f 0 G 10 10 m 190 10 l S\n", true},
      {"RGB grey", "0.5 0.5 0.5 rg 20 20 100 100 re f\n", true},
      {"rich black", "0.6 0.5 0.4 1 k 20 20 100 100 re f\n", true},
      {"tiny cyan dot", "0 0 0 1 k 20 20 100 100 re f 1 0 0 0 k 150 150 4 4 re f\n", false},
      {"2 % magenta", "0 0.02 0 0 k 20 20 100 100 re f\n", false},
      {"CMY grey", "0.3 0.3 0.3 0 k 20 20 100 100 re f\n", false},
      {"RGB red text", "BT /FL 20 Tf 1 0 0 rg 20 20 Td (Red) Tj ET\n", false},
      {"gray space via cs", "/DeviceGray cs 0.2 sc 20 20 50 50 re f\n", true},
      {"RGB via cs", "/DeviceRGB CS 0.2 0.2 0.3 SC 10 10 m 100 100 l S\n", false},
      {"empty page", "", true},
      {"colour set, grey painted", "1 0 0 0 k 0 1 0 0 K 0 g 20 20 100 100 re f 0 G 10 10 m 190 10 l S\n", true},
      {"colour restored by Q", "0 0 0 1 k q 1 0 0 0 k Q 20 20 100 100 re f\n", true},
      {"colour stroke unused by a fill", "0 1 0 0 K 0 0 0 1 k 20 20 100 100 re f\n", true},
      {"colour stroke used by B", "0 1 0 0 K 0 0 0 1 k 20 20 100 100 re B\n", false},
      {"invisible coloured text", "BT /FL 20 Tf 3 Tr 1 0 0 rg 20 20 Td (Red) Tj ET\n", true},
      {"black separation", "/Blk cs 0.7 scn 20 20 50 50 re f\n", true},
      {"spot colour", "/Spot cs 0.5 scn 20 20 50 50 re f\n", false},
      {"spot colour at 0 %", "/Spot cs 0 scn 20 20 50 50 re f\n", true},
      {"DeviceN black and spot", "/DN cs 1 0 scn 20 20 50 50 re f\n", true},
      {"DeviceN with spot", "/DN cs 1 0.2 scn 20 20 50 50 re f\n", false},
      {"grey inline image", "q 100 0 0 100 20 20 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x90 EI Q\n", true},
      {"neutral RGB image", "q 100 0 0 100 20 20 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID \x30\x30\x30\x90\x90\x90 EI Q\n",
       true},
      {"red RGB image", "q 100 0 0 100 20 20 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID \xf0\x10\x10\x90\x90\x90 EI Q\n",
       false},
  };
  // Named spaces shared by all the pages. The type 2 functions with /N 1 run straight from /C0 to
  // /C1, so 0.7 in /Blk becomes 0 0 0 0.7, black ink alone. In /Spot, 0.5 becomes 0 0.4 0.15 0,
  // which is colour, and 0 puts down no ink. For /DN the operands follow the ink names: 1 0 is
  // black without the spot, 1 0.2 has some of it.
  const std::string spaces =
      "<< /ColorSpace << /Blk [/Separation /Black /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
      "/C1 [0 0 0 1] /N 1 >>] /Spot [/Separation /Spot1 /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
      "/C0 [0 0 0 0] /C1 [0 0.8 0.3 0] /N 1 >>] /DN [/DeviceN [/Black /Spot1] /DeviceCMYK << /FunctionType 4 "
      "/Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 30 >>] >> >>";
  std::vector<FixturePage> pages;
  for (const Case& c : cases) {
    pages.push_back(painted(c.content));
    pages.back().resources = spaces;
  }
  pages.back().label = QString();
  ASSERT_TRUE(write_fixture(in, pages));

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF());
  // The count is asserted before the loop because each verdict is looked up by page number. One
  // page lost in the copy would set every later verdict against the wrong case.
  ASSERT_EQ(pdf.ImportPDFFile(1), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(pdf.IsGreyPage(static_cast<int>(i + 1)), cases[i].grey) << cases[i].what;

  // Pages placed as templates are scanned through their forms.
  ASSERT_TRUE(pdf.Append());
  // Two grey pages on one sheet, the second turned, keep the sheet grey. Their paint lies inside
  // forms, so a scan of the sheet's own operators alone would not see it.
  pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 200, 200);
  pdf.PlaceTemplateEx(pdf.RotateTemplate(pdf.ImportPage(4), 90), 0, 0, 200, 200);
  EXPECT_TRUE(pdf.IsGreyPage(pdf.GetPageCount()));
  // The cyan dot page goes onto the sheet that has just been judged grey. The answer has to
  // change, so a verdict kept from the earlier call must not outlive new drawing on the page.
  pdf.PlaceTemplateEx(pdf.ImportPage(5), 300, 0, 200, 200);
  EXPECT_FALSE(pdf.IsGreyPage(pdf.GetPageCount()));
  // Pages count from 1, so there is no page 0. The answer for a page that does not exist is false,
  // the same as for a colour page, and a caller can't tell the two apart.
  EXPECT_FALSE(pdf.IsGreyPage(0));
}

// A gradient has no single colour operand to read, so both pages hold nothing but a shading and
// differ only in the ink it ends in: full black on page 1, full cyan on page 2.
TEST(PdfLibGrey, ShadingsAreJudgedByTheirPixels) {
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF());
  // A black-ink gradient: neutral, although a renderer shows 100 % K slightly warm.
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(200);
  pdf.SetPageHeight(200);
  // The axis runs across the whole 200 pt width, from no ink to full K. PdfLib::CMYK takes its
  // parts as 0 to 255, unlike SetFillColor, which the other tests here call with 0 to 1.
  int k = pdf.CreateAxialShading(0, 0, 200, 0, 1, PdfLib::CMYK(0, 0, 0, 0), PdfLib::CMYK(0, 0, 0, 255), true, true);
  pdf.ApplyShading(k);
  EXPECT_TRUE(pdf.IsGreyPage(1));
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(200);
  pdf.SetPageHeight(200);
  int c = pdf.CreateAxialShading(0, 0, 200, 0, 1, PdfLib::CMYK(0, 0, 0, 0), PdfLib::CMYK(255, 0, 0, 0), true, true);
  pdf.ApplyShading(c);
  EXPECT_FALSE(pdf.IsGreyPage(2));
  // Page 1 is asked about again after page 2 was found to be colour, so that the verdict of one
  // page can't stand in for another's.
  EXPECT_TRUE(pdf.IsGreyPage(1));
}

// Takes pictures of pages while the output is still being made: first a copied page, then one
// being drawn on. The last part checks that taking a picture leaves the document open, by drawing
// more and reading it back from the finished file.
TEST(PdfLibRender, PlainCopiesAndDrawnPagesRender) {
  TestDir dir;
  QString in = dir.file("in.pdf");
  FixturePage p;
  p.w = 300;
  p.h = 200;
  // The page is 300 by 200 pt before turning, so it is shown 200 wide and 300 high. Unequal sides
  // make a picture that ignores /Rotate fail on its size alone.
  p.rotate = 90;
  ASSERT_TRUE(write_fixture(in, {p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  // The copy is opened for drawing and ended with nothing drawn. It must still render as the page
  // it was copied from.
  ASSERT_TRUE(pdf.EditPage(1));
  ASSERT_TRUE(pdf.EndPage());
  QImage copy = pdf.RenderPagePicture(1);
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy.width(), 200);  // as shown: turned
  EXPECT_EQ(copy.height(), 300);
  // Top left of the shown page is the page's bottom left (turned clockwise).
  EXPECT_TRUE(color_near(QColor(copy.pixel(3, 3)), fixture_colors::kBottomLeft));

  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(100);
  pdf.SetPageHeight(50);
  // Full magenta and yellow give red. The exact shade depends on how the renderer turns CMYK into
  // RGB, so the checks below set bounds on red and green and do not compare with one colour.
  pdf.SetFillColor(0, 1, 1, 0);
  pdf.Rectangle(0, 0, 50, 50, PdfLib::kFill);
  // At 144 dpi a point is two pixels, so the 100 by 50 pt page is 200 by 100 pixels. Pixel (20,
  // 50) is 10 pt from the left, inside the 50 pt rectangle, and pixel (180, 50) is 90 pt from the
  // left, on bare paper.
  QImage drawn = pdf.RenderPagePicture(2, 144);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.width(), 200);
  QColor red = drawn.pixel(20, 50);
  EXPECT_GT(red.red(), 180);
  EXPECT_LT(red.green(), 80);
  EXPECT_TRUE(color_near(QColor(drawn.pixel(180, 50)), Qt::white));
  EXPECT_TRUE(pdf.RenderPagePicture(3).isNull());
  // Rendering did not end the page: drawing goes on, and the file is complete.
  EXPECT_TRUE(pdf.Rectangle(60, 0, 10, 10, PdfLib::kFill));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(dir.file("out.pdf")));
  // Looks at (65, 5) in the written file, inside the 10 pt square that was drawn at x = 60 after
  // the picture was taken. Red there shows that the later drawing reached the output in the fill
  // colour set before.
  PageRender r = render_pdf_page(dir.file("out.pdf"), 2);
  EXPECT_GT(r.at(65, 5).red(), 180);
}

// Qt PDF is loaded from its module beside the program the first time a page is drawn; a module that
// is missing or is some other library is told, not a crash.
TEST(PdfLibRender, TheDrawingModuleIsLoadedOnFirstUseOrSaysWhyNot) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  FixturePage p;
  p.w = 300;
  p.h = 200;
  ASSERT_TRUE(write_fixture(in, {p, p}));
  // Loads the module by its full path in the program's own directory, so the result does not
  // depend on the working directory or the library search path.
  const pdfimpl::DrawingModule beside =
      pdfimpl::load_drawing_module(QDir(QCoreApplication::applicationDirPath()).filePath("libvorante_drawn.so"));
  ASSERT_TRUE(beside.open) << beside.why.toStdString();
  EXPECT_TRUE(beside.why.isEmpty());
  std::unique_ptr<pdfimpl::DrawnFile> file = pdfimpl::open_drawn(in);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->page_count(), 2);
  // A DrawnFile counts pages from 0, so this is the second page, whereas PdfLib counts from 1. The
  // size comes back in points.
  EXPECT_EQ(file->page_size(1), QSizeF(300, 200));
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The same file again, this time from bytes in memory and not by path. The temporary byte array
  // is gone after this statement, yet the page is rendered below, so the opened file must not
  // depend on the caller keeping it.
  file = pdfimpl::open_drawn(f.readAll());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->render(0, QSize(30, 20)).size(), QSize(30, 20));
  // (No junk bytes here: Qt PDF never frees what a load that failed on them took, which the leak
  // checker reports.)
  EXPECT_FALSE(pdfimpl::open_drawn(dir.file("absent.pdf")));
  EXPECT_TRUE(PdfLib::PagesCannotBeDrawn().isEmpty());

  // The right file name in a directory that has no such file. The message has to give the full
  // path that was tried, so that a user can see where the module was expected.
  const pdfimpl::DrawingModule missing = pdfimpl::load_drawing_module(dir.file("libvorante_drawn.so"));
  EXPECT_FALSE(missing.open);
  EXPECT_TRUE(missing.why.startsWith("Pages cannot be drawn: ")) << missing.why.toStdString();
  EXPECT_TRUE(missing.why.contains(dir.file("libvorante_drawn.so"))) << missing.why.toStdString();
  // A real library is needed that loads well but is not the module. dladdr tells which loaded file
  // holds zlibVersion, so the path is right on whatever system runs the test; it returns 0 when it
  // finds none.
  Dl_info zlib{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
  const pdfimpl::DrawingModule other = pdfimpl::load_drawing_module(QString::fromLocal8Bit(zlib.dli_fname));
  EXPECT_FALSE(other.open);
  EXPECT_TRUE(other.why.endsWith("is not this program's drawing module.")) << other.why.toStdString();
}

// Draws on the second of two identical copied pages and checks three things in the output: the old
// content is still there, the new drawing is where it was asked for, and the first page has gained
// nothing.
TEST(PdfLibEdit, DrawingOnACopiedPageKeepsItsContentAndResources) {
  TestDir dir;
  QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  FixturePage p;
  p.w = 300;
  p.h = 300;
  p.label = QStringLiteral("LABEL");
  p.content = "q 1 0 0 1 0 0 cm\n";  // an unbalanced q in the input must not swallow our drawing
  // The resources sit above the pages and both pages use them. The font added for ADDED must go to
  // page 2 alone, and the font that LABEL needs must stay reachable there.
  p.inherit_resources = true;
  ASSERT_TRUE(write_fixture(in, {p, p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_EQ(pdf.ImportPDFFile(1), 2);
  ASSERT_TRUE(pdf.EditPage(2));
  pdf.SetFillColor(1, 0, 0, 0);
  pdf.Rectangle(100, 100, 50, 50, PdfLib::kFill);
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 12));
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText(100, 200, QStringLiteral("ADDED"));
  ASSERT_TRUE(pdf.EndPage());
  // The output has two pages, so page 3 can't be opened for drawing. The refusal must not spoil
  // the document, which is closed successfully next.
  EXPECT_FALSE(pdf.EditPage(3));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));
  PageRender r = render_pdf_page(out, 2);
  EXPECT_TRUE(color_near(r.at(3, 3), fixture_colors::kBottomLeft));
  // (125, 125) is the middle of the square from 100 to 150. If the unclosed q and its matrix had
  // upset the drawing, the square would be missing or elsewhere. The wide tolerance of 70 allows
  // for differences in how cyan is converted for the screen.
  EXPECT_TRUE(color_near(r.at(125, 125), QColor(0, 170, 235), 70)) << r.at(125, 125).name().toStdString();
  QString text = pdf_text(out, 2);
  EXPECT_TRUE(text.contains(QStringLiteral("LABEL")));
  EXPECT_TRUE(text.contains(QStringLiteral("ADDED")));
  // The other page, which shared the inherited resources, is unchanged.
  EXPECT_FALSE(pdf_text(out, 1).contains(QStringLiteral("ADDED")));
  EXPECT_TRUE(color_near(render_pdf_page(out, 1).at(125, 125), Qt::white));
}

TEST(PdfLibText, CharactersTheFontLacksComeFromAFallbackFont) {
  TestDir dir;
  QString out = dir.file("fb.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 20));
  const QString text = QStringLiteral("a\u2192b\u2713");  // arrows and check marks are not in every Latin font
  // Measured before writing, with the same font set. The width must already count the fallback
  // font's advances, because layout done from it has to match what is later written.
  double w = pdf.GetTextWidth(text);
  ASSERT_TRUE(pdf.WriteText(50, 700, text));
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_TRUE(pdf_text(out, 1).contains(text)) << pdf_text(out, 1).toStdString();
  QList<TextWord> words = pdf_words(out, 1);
  // The text is put together from more than one font but must read as one word. A gap or a wrong
  // advance where the font changes would split it or move its right edge, which the next check
  // holds to 0.01.
  ASSERT_EQ(words.size(), 1);
  EXPECT_NEAR(words[0].xmax - words[0].xmin, w, 0.01);
  EXPECT_GE(pdf_fonts(out).size(), 2);  // the chosen font and a fallback
}

TEST(PdfLibRender, TheLargestPageRendersWithinBoundedMemory) {
  // 14,400 pt square, the largest page PDF allows: at 72 dpi 207 million pixels (1.6 GB with the
  // paper copy). The picture comes smaller instead, in the page's proportions.
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF());
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(14400));
  // The page used here is 14400 by 7200 pt, 103.7 million pixels at 72 dpi and so still well over
  // the bound of 40 million checked below. At two to one, the largest picture within that bound is
  // about 8944 by 4472.
  ASSERT_TRUE(pdf.SetPageHeight(7200));
  pdf.SetFillColor(1, 0, 0, 0);
  pdf.Rectangle(0, 0, 7200, 7200, PdfLib::kFill);
  QImage img = pdf.RenderPagePicture(1);
  ASSERT_FALSE(img.isNull());
  EXPECT_LE(static_cast<double>(img.width()) * img.height(), 40e6);
  EXPECT_NEAR(static_cast<double>(img.width()) / img.height(), 2.0, 0.01);
  // The scale of the reduced picture is not fixed, so the points are taken as fractions of its own
  // size: a quarter across lies in the cyan half, three quarters across on bare paper.
  QColor left(img.pixel(img.width() / 4, img.height() / 2)), right(img.pixel(img.width() * 3 / 4, img.height() / 2));
  EXPECT_LT(left.red(), 100);  // cyan half
  EXPECT_EQ(right, QColor(Qt::white));
  EXPECT_FALSE(pdf.IsGreyPage(1));
}

TEST(PdfLibGrey, PrintedAnnotationsCount) {
  // K-only pages carrying an annotation whose appearance is red: printed (flag 4), hidden (flags 4
  // and 2) or screen-only (no print flag); and one whose appearance is grey.
  TestDir dir;
  QString in = dir.file("annots.pdf");
  struct Case {
    const char* what;
    int flags;
    const char* appearance;
    bool grey;
  };
  // The flags are bits: 6 is print (4) and hidden (2) together, and hidden wins, so that red stamp
  // does not count. The last case shows that a printed annotation alone does not make a page
  // colour; its appearance has to be in colour.
  const Case cases[] = {{"printed red stamp", 4, "1 0 0 rg 0 0 50 50 re f", false},
                        {"hidden red stamp", 6, "1 0 0 rg 0 0 50 50 re f", true},
                        {"screen-only red note", 0, "1 0 0 rg 0 0 50 50 re f", true},
                        {"printed grey stamp", 4, "0.5 g 0 0 50 50 re f", true}};
  {
    QPDF src;
    src.emptyPDF();
    for (const Case& c : cases) {
      QPDFObjectHandle ap = src.newStream(std::string(c.appearance));
      ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      // The form's box is 50 by 50 and the annotation's /Rect runs from 20 to 70, also 50 each
      // way, so the appearance is shown at its own size.
      ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 50 50]"));
      QPDFObjectHandle annot = src.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Stamp /Rect [20 20 70 70] /F " + std::to_string(c.flags) + " >>"));
      QPDFObjectHandle aps = QPDFObjectHandle::newDictionary();
      aps.replaceKey("/N", ap);
      annot.replaceKey("/AP", aps);
      QPDFObjectHandle page = src.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
      // The page itself paints in black ink only, so a colour verdict can come from nothing but
      // the annotation.
      page.replaceKey("/Contents", src.newStream(std::string("0 0 0 1 k 100 100 50 50 re f\n")));
      page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{annot}));
      // The second argument, false, adds the page at the end, which keeps page i + 1 matched to
      // cases[i].
      QPDFPageDocumentHelper(src).addPage(QPDFPageObjectHelper(page), false);
    }
    const QByteArray w_name = QFile::encodeName(in);  // QPDFWriter keeps the pointer
    QPDFWriter w(src, w_name.constData());
    w.write();
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF());
  ASSERT_EQ(pdf.ImportPDFFile(1), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pdf.IsGreyPage(static_cast<int>(i + 1)), cases[i].grey) << cases[i].what;
  // Drawn on in black (the page made whole, its annotations left in the file's bytes until written):
  // the annotations still count.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Drawing changes the page, so its verdict has to be worked out anew. The red stamp must still
    // be found, and the hidden and screen-only ones must still be passed over.
    const int page = static_cast<int>(i + 1);
    ASSERT_TRUE(pdf.EditPage(page));
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), 0, 10));
    ASSERT_TRUE(pdf.WriteText(100, 20, QStringLiteral("Page %1").arg(page)));
    ASSERT_TRUE(pdf.EndPage());
    EXPECT_EQ(pdf.IsGreyPage(page), cases[i].grey) << cases[i].what << ", drawn on";
  }
}

TEST(PdfLibGrey, PrintedMarkupWithoutAppearanceCounts) {
  // K-only pages carrying markup as annotating tools save it, with no appearance: viewers print it
  // in its own colours.
  struct Case {
    const char* what;
    std::string annot;
    bool grey;
  };
  // The number of values in /C and /IC tells their colour space: one is grey, three RGB, four
  // CMYK. So [0.3] is grey, [1 1 0] yellow, and the square has a black outline with a yellow
  // inside. The free text takes its blue from the rg in /DA. The note and the stamp name no
  // colour, so the verdict follows the look expected of each kind: grey for the note, colour for
  // the stamp.
  const Case cases[] = {
      {"printed yellow highlight",
       "/Subtype /Highlight /F 4 /C [1 1 0] /Rect [20 20 120 40] /QuadPoints [20 40 120 40 20 20 120 20]", false},
      {"screen-only yellow highlight",
       "/Subtype /Highlight /C [1 1 0] /Rect [20 20 120 40] /QuadPoints [20 40 120 40 20 20 120 20]", true},
      {"printed grey ink", "/Subtype /Ink /F 4 /C [0.3] /Rect [10 10 90 90] /InkList [[20 20 80 80]]", true},
      {"printed square filled yellow", "/Subtype /Square /F 4 /C [0 0 0 1] /IC [0 0 1 0] /Rect [20 20 80 80]", false},
      {"printed blue free text without a border",
       "/Subtype /FreeText /F 4 /Border [0 0 0] /Rect [20 20 120 60] /DA (/Helv 12 Tf 0 0 1 rg) /Contents (Blue)", false},
      {"printed note without a colour", "/Subtype /Text /F 4 /Rect [20 20 44 44] /Contents (grey icon)", true},
      {"printed approving stamp", "/Subtype /Stamp /F 4 /Name /Approved /Rect [20 20 120 60]", false},
  };
  // Objects are numbered by their place, objs[0] being object 1. The page tree must be object 2,
  // as the catalog and every page refer to it, but its /Kids are not known yet, so its place is
  // held by an empty string and filled after the loop.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const Case& c : cases) {
    // Each case adds three objects in a row: page, contents, annotation. The first gets 3, 4 and
    // 5, the next 6, 7 and 8. The number is taken before the pushes, and their order must match
    // the references written into the page.
    const int page = int(objs.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(page + 1) +
                   " 0 R /Annots [" + std::to_string(page + 2) + " 0 R] >>");
    // /Length is written by hand: the content line is 28 bytes, without the line break before
    // endstream. Change the operators and the number must change with them.
    objs.push_back("<< /Length 28 >>\nstream\n0 0 0 1 k 100 100 50 50 re f\nendstream");
    objs.push_back("<< /Type /Annot " + c.annot + " /T (Reviewer) /M (D:20260112093000Z) >>");
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(cases)) + " >>";
  TestDir dir;
  const QString in = dir.file("markup.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  // Both ways of reading must give the same verdicts. The switch is set before the file is opened
  // and lasts for one pass of the loop.
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const char* reading = through_qpdf ? "through QPDF" : "from the bytes";
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF());
    ASSERT_EQ(pdf.ImportPDFFile(1), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(pdf.IsGreyPage(static_cast<int>(i + 1)), cases[i].grey) << cases[i].what << ", " << reading;
    // Placed on a sheet after its whole copy, the highlight is drawn there: the sheet prints colour.
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 200, 200));
    EXPECT_FALSE(pdf.IsGreyPage(pdf.GetPageCount())) << reading;
  }
}

// A form that paints in the colour it inherits, drawn twice on a page (as a logo a producer places
// once in each colour): judged by each colour it is drawn under, not by the first alone.
TEST(PdfLibGrey, AFormDrawnAgainUnderAnotherColourIsJudgedUnderEach) {
  TestDir dir;
  // The form sets no colour, so its verdict depends on the fill colour in force at each Do. In the
  // first case a verdict remembered for the form alone would be grey, from the drawing under 0 g,
  // and would hide the red one. The second case guards the other side: a change of colour between
  // two greys must not count as colour.
  const struct {
    const char* what;
    std::string content;
    bool grey;
  } cases[] = {
      {"under black, then red", "0 g /Fm Do 1 0 0 rg /Fm Do", false},
      {"under black, then grey", "0 g /Fm Do 0.5 g /Fm Do", true},
      {"under red alone", "1 0 0 rg /Fm Do", false},
      {"under black twice, in a form of its own", "0 g /Fm Do q 0.4 g /Fm Do Q", true},
  };
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Three objects per case again: page, contents, form, with 3, 4 and 5 for the first. Each page
    // has a form object of its own under the shared name /Fm, so a verdict kept for one page's
    // form can't answer for another's.
    const int page = static_cast<int>(objs.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(page + 1) +
                   " 0 R /Resources << /XObject << /Fm " + std::to_string(page + 2) + " 0 R >> >> >>");
    objs.push_back(stream(cases[i].content));
    // The form leaves its q open, as some producers end one.
    objs.push_back(stream("q 10 10 50 50 re f", " /Type /XObject /Subtype /Form /BBox [0 0 200 200]"));
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(cases)) + " >>";
  const QString in = dir.file("forms.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF());
  ASSERT_EQ(pdf.ImportPDFFile(1), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pdf.IsGreyPage(static_cast<int>(i + 1)), cases[i].grey) << cases[i].what;
}
