// Output documents: safe writing, page sizes and boxes, the drawing operators as written.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <clocale>
#include <locale>

// Runs PdfLib through whole jobs and then judges the finished output by page counts, boxes, raw
// content and rendered pixels. The working order is CreateNewPDF, then Append or an import, then
// drawing, then CloseFile, and the result is inspected only once CloseFile has returned. Calls
// made out of that order, or with sizes and boxes that make no sense, must return false and leave
// the job usable. ASSERT guards steps that later lines build on; EXPECT lets the test go on.
TEST(PdfLibDocument, UnwritableFolderFailsAndLeavesNoFile) {
  TestDir dir;
  PdfLib pdf;
  QString out = dir.file("no/such/folder/out.pdf");
  EXPECT_FALSE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());  // drawing still goes on; the failure comes again at CloseFile
  EXPECT_FALSE(pdf.CloseFile());
  EXPECT_FALSE(pdf.last_error().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(out));

  // A read-only folder (root ignores permissions, so only check when they hold).
  QDir(dir.path()).mkdir(QStringLiteral("ro"));
  QString ro = dir.file(QStringLiteral("ro"));
  // Read and execute without write: the folder can still be entered and listed, but nothing can be
  // created in it.
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QFile probe(ro + QStringLiteral("/probe"));
  if (!probe.open(QIODevice::WriteOnly)) {
    // Unlike with the missing folder above, CreateNewPDF succeeds here, so CloseFile is the call
    // that must report the failure.
    ASSERT_TRUE(pdf.CreateNewPDF(ro + QStringLiteral("/out.pdf")));
    ASSERT_TRUE(pdf.Append());
    EXPECT_FALSE(pdf.CloseFile());
    EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(PdfLibDocument, WritingOverAnOpenInputKeepsItIntact) {
  TestDir dir;
  QString f = dir.file("in.pdf");
  FixturePage p;
  p.label = QStringLiteral("ORIGINAL");
  ASSERT_TRUE(write_fixture(f, {p, p, p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(f), 0);
  // The output takes the path of the input that is still open, so the pages below must be read
  // from the old bytes while the new file is being made.
  ASSERT_TRUE(pdf.CreateNewPDF(f));
  ASSERT_EQ(pdf.ImportPDFFile(1), 3);
  int t = pdf.ImportPage(2);
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 300, 400));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  // Three copied pages and the appended one that carries the template make 4.
  EXPECT_EQ(pdf_page_count(f), 4);
  EXPECT_TRUE(qpdf_check(f));
  EXPECT_TRUE(pdf_text(f, 3).contains(QStringLiteral("ORIGINAL")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST(PdfLibDocument, TargetNameAsLongAsTheFileSystemAllows) {
  TestDir dir;
  // No temporary name can be made by adding to this one: a single byte more and the file system
  // refuses it.
  QString out = dir.file(QString(251, QLatin1Char('a')) + QStringLiteral(".pdf"));  // 255 bytes
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_EQ(pdf_page_count(out), 1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PdfLibDocument, PageSizesBoxesAndRefusals) {
  TestDir dir;
  QString out = dir.file("out.pdf");
  PdfLib pdf;
  EXPECT_FALSE(pdf.Append());  // no document
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  EXPECT_FALSE(pdf.SetPageWidth(100));  // no page yet
  ASSERT_TRUE(pdf.Append());
  EXPECT_TRUE(pdf.SetPageWidth(500.5));
  EXPECT_TRUE(pdf.SetPageHeight(300));
  // A refused size leaves the earlier one standing: the file still has 500.5 by 300 when it is
  // read back below.
  EXPECT_FALSE(pdf.SetPageWidth(0));
  EXPECT_FALSE(pdf.SetPageHeight(-3));
  // The corners come upper right first; they are put in order, so llx reads back as 10 and ury as
  // 290.
  EXPECT_TRUE(pdf.SetBBox(PdfLib::kCropBox, 490, 290, 10, 10));
  EXPECT_TRUE(pdf.SetBBox(PdfLib::kTrimBox, 20, 20, 480, 280));
  EXPECT_FALSE(pdf.SetBBox(9, 0, 0, 1, 1));
  EXPECT_FALSE(pdf.SetBBox(PdfLib::kMediaBox, 0, 0, 0, 300));  // no area: refused, the page keeps its box
  // Bottom and top are both 50, so the box has no height although it is 100 wide.
  EXPECT_FALSE(pdf.SetBBox(PdfLib::kTrimBox, 0, 50, 100, 50));
  // The width reported is the crop box's, 490 - 10 = 480, not the media box's 500.5 or the trim
  // box's 460.
  EXPECT_DOUBLE_EQ(pdf.GetPageWidth(), 480);
  EXPECT_EQ(pdf.GetPageCount(), 1);
  ASSERT_TRUE(pdf.Append());  // stays A4
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_EQ(pdf.GetPageCount(), 0);
  ASSERT_EQ(pdf_page_count(out), 2);
  EXPECT_TRUE(qpdf_check(out));
  auto media = pdf_box(out, 1, QStringLiteral("/MediaBox"));
  ASSERT_TRUE(media);
  EXPECT_DOUBLE_EQ(media->width(), 500.5);
  EXPECT_DOUBLE_EQ(media->height(), 300);
  auto crop = pdf_box(out, 1, QStringLiteral("/CropBox"));
  ASSERT_TRUE(crop);
  EXPECT_DOUBLE_EQ(crop->llx, 10);
  EXPECT_DOUBLE_EQ(crop->ury, 290);
  auto a4 = pdf_box(out, 2, QStringLiteral("/MediaBox"));
  ASSERT_TRUE(a4);
  EXPECT_NEAR(a4->width(), 595.28, 0.01);
}

TEST(PdfLibDocument, ContentNumbersIgnoreTheLocaleAndPathsAreBuffered) {
  TestDir dir;
  QString out = dir.file("out.pdf");
  const char* old = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the string that old points to, so it is copied before the
  // locale changes.
  std::string saved = old ? old : "C";
  bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // Where no German locale is installed, a C++ locale with a decimal comma stands in for streams.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The new locale owns the Comma facet and deletes it with its last user, so nothing here frees
  // it.
  std::locale saved_cpp = std::locale::global(std::locale(std::locale::classic(), new Comma));
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  // The tile writer's order: path first, then its width, dash and colour, then the stroke.
  pdf.MoveTo(10.5, 20.25);
  pdf.LineTo(100, 20.25);
  pdf.SetLineWidth(1.5);
  pdf.SetLineDashPattern(QStringLiteral("5,5"), 0);
  pdf.SetStrokeColor(0, 0, 0, 0.3);
  // The path is held until it is painted, so width, dash and colour come out before its first
  // operator; PDF allows no such operators between a path's start and its painting.
  EXPECT_TRUE(pdf.StrokePath());
  pdf.SetFillColor(1.5, -1, 0.5, 0);  // clamped
  EXPECT_TRUE(pdf.Rectangle(0, 0, 10, 10, PdfLib::kFill));
  // Computed in floating point, the cosine of 90 degrees is about 6e-17 rather than 0, which would
  // spoil the plain matrix expected below.
  EXPECT_TRUE(pdf.RotateCoords(90, 0, 0));
  EXPECT_FALSE(pdf.StrokePath());  // nothing pending
  ASSERT_TRUE(pdf.CloseFile());
  // Both locales belong to the whole process, so they are put back for the tests that follow.
  std::setlocale(LC_ALL, saved.c_str());
  std::locale::global(saved_cpp);
  QByteArray c = pdf_page_content(out, 1);
  EXPECT_TRUE(c.contains("1.5 w\n[5 5] 0 d\n0 0 0 0.3 K\n10.5 20.25 m\n100 20.25 l\nS\n")) << c.toStdString();
  EXPECT_TRUE(c.contains("1 0 0.5 0 k")) << c.toStdString();
  EXPECT_TRUE(c.contains("0 1 -1 0 0 0 cm")) << c.toStdString();  // exact quarter turn
  // The dash pattern went in as "5,5" and comes out as "5 5", so no comma has a rightful place in
  // this content.
  EXPECT_FALSE(c.contains(",")) << (german ? "de_DE" : "C");
  EXPECT_TRUE(qpdf_check(out));
}

TEST(PdfLibDocument, UnbalancedStatesAreClosedAndTheNextPageStartsFresh) {
  TestDir dir;
  QString out = dir.file("out.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  EXPECT_FALSE(pdf.RestoreGraphicState());  // nothing to restore
  pdf.SaveGraphicState();
  pdf.SaveGraphicState();
  pdf.TranslateCoords(10, 10);
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.Rectangle(0, 0, 5, 5, PdfLib::kNoFill);  // left pending: dropped at the page end
  ASSERT_TRUE(pdf.Append());
  pdf.Rectangle(0, 0, 50, 50, PdfLib::kFill);  // default fill: black
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  QByteArray c1 = pdf_page_content(out, 1);
  // Two saves were still open when the page ended, so the page end has to write the two missing Q
  // operators.
  EXPECT_EQ(c1.count("q\n"), c1.count("Q\n"));
  EXPECT_FALSE(c1.contains(" re"));
  PageRender r = render_pdf_page(out, 2);
  EXPECT_TRUE(color_near(r.at(25, 25), QColor(0, 0, 0)));
}

TEST(PdfLibDocument, MemoryOutputAndReset) {
  PdfLib pdf;
  // Without a path the document is built in memory, and OutputBytes hands it over after CloseFile.
  ASSERT_TRUE(pdf.CreateNewPDF());
  ASSERT_TRUE(pdf.Append());
  pdf.SetFillColor(1, 0, 0, 0);
  pdf.DrawCircle(100, 100, 50, PdfLib::kFill);
  // A writer that never frees: the next CreateNewPDF starts from nothing.
  ASSERT_TRUE(pdf.CreateNewPDF());
  ASSERT_TRUE(pdf.Append());
  pdf.SetFillColor(0, 1, 0, 0);
  // A radius of 0 is refused, and the next call shows that the page can still be drawn on.
  EXPECT_FALSE(pdf.DrawCircle(100, 100, 0, PdfLib::kFill));
  EXPECT_TRUE(pdf.DrawCircle(100, 100, 50, PdfLib::kFill));
  ASSERT_TRUE(pdf.CloseFile());
  QByteArray bytes = pdf.OutputBytes();
  ASSERT_TRUE(bytes.startsWith("%PDF-"));
  PageRender r = render_pdf_bytes(bytes, 1);
  ASSERT_TRUE(r.ok());
  // A4 is 841.89 points high, which gives 842 pixels at one pixel a point.
  EXPECT_EQ(r.image.height(), 842);
  QColor c = r.at(100, 100);
  // Both documents draw the same circle, so the colour at its centre tells which one was written.
  EXPECT_GT(c.red(), 150);   // magenta, not cyan
  EXPECT_LT(c.green(), 100);
  // This point lies 60 from the centre, outside the radius of 50, so it shows bare paper.
  EXPECT_TRUE(color_near(r.at(100, 160), QColor(255, 255, 255))) << r.at(100, 160).name().toStdString() << r.at(100,100).name().toStdString();
}
