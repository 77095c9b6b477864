// Import files: boxes and rotation as stored, failures with a reason, whole-page copies.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <QFile>
#include <QFileInfo>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

namespace {

void expect_rect(const PdfRect& r, double l, double b, double rt, double t) {
  EXPECT_DOUBLE_EQ(r.Left, l);
  EXPECT_DOUBLE_EQ(r.Bottom, b);
  EXPECT_DOUBLE_EQ(r.Right, rt);
  EXPECT_DOUBLE_EQ(r.Top, t);
}

}  // namespace

TEST(PdfLibImport, BoxesAndRawOrientation) {
  TestDir dir;
  QString f = dir.file("boxes.pdf");
  FixturePage inherited;  // media box, crop box and /Rotate 360 from the page tree
  inherited.media = FixtureRect{10, 20, 310, 220};
  inherited.crop = FixtureRect{300, 210, 20, 30};  // corners in the wrong order
  inherited.rotate = 360;
  inherited.inherit_media = inherited.inherit_crop = inherited.inherit_rotate = inherited.inherit_resources = true;
  FixturePage own;
  own.w = 400;
  own.h = 300;
  own.trim = FixtureRect{10, 10, 390, 290};
  own.bleed = FixtureRect{5, 5, 395, 295};
  own.art = FixtureRect{50, 50, 60, 60};
  own.rotate = -90;
  FixturePage plain;  // no crop, no rotate
  ASSERT_TRUE(write_fixture(f, {inherited, own, plain}));

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(f), 0) << pdf.last_error().toStdString();
  ASSERT_EQ(pdf.GetInPageCount(), 3);
  expect_rect(pdf.GetInBBox(1, PdfLib::kMediaBox), 10, 20, 310, 220);
  expect_rect(pdf.GetInBBox(1, PdfLib::kCropBox), 20, 30, 300, 210);
  EXPECT_EQ(pdf.GetInOrientation(1), 360);
  EXPECT_TRUE(pdf.GetInBBox(1, PdfLib::kTrimBox).IsEmpty());

  expect_rect(pdf.GetInBBox(2, PdfLib::kTrimBox), 10, 10, 390, 290);
  expect_rect(pdf.GetInBBox(2, PdfLib::kBleedBox), 5, 5, 395, 295);
  expect_rect(pdf.GetInBBox(2, PdfLib::kArtBox), 50, 50, 60, 60);
  EXPECT_EQ(pdf.GetInOrientation(2), -90);

  // Absent boxes stay absent: no fallback to the media box.
  EXPECT_TRUE(pdf.GetInBBox(3, PdfLib::kCropBox).IsEmpty());
  EXPECT_TRUE(pdf.GetInBBox(3, PdfLib::kArtBox).IsEmpty());
  EXPECT_EQ(pdf.GetInOrientation(3), 0);
  // Pages outside the file.
  EXPECT_TRUE(pdf.GetInBBox(0, PdfLib::kMediaBox).IsEmpty());
  EXPECT_TRUE(pdf.GetInBBox(4, PdfLib::kMediaBox).IsEmpty());
  EXPECT_TRUE(pdf.GetInBBox(1, 7).IsEmpty());
}

TEST(PdfLibImport, UnreadableInputsFailWithAReason) {
  TestDir dir;
  ASSERT_TRUE(write_damaged_pdf(dir.file("damaged.pdf")));
  ASSERT_TRUE(write_not_pdf(dir.file("text.pdf")));
  ASSERT_TRUE(write_encrypted_pdf(dir.file("locked.pdf"), QStringLiteral("user"), QStringLiteral("owner")));
  ASSERT_TRUE(write_encrypted_pdf(dir.file("owner.pdf"), QString(), QStringLiteral("owner")));
  const QStringList bad = {dir.file("missing.pdf"), dir.file("damaged.pdf"), dir.file("text.pdf"),
                           dir.file("locked.pdf"), dir.path()};
  PdfLib pdf;
  ASSERT_TRUE(write_fixture(dir.file("good.pdf"), {FixturePage{}}));
  for (const QString& f : bad) {
    ASSERT_GE(pdf.OpenImportFile(dir.file("good.pdf")), 0);
    SCOPED_TRACE(f.toStdString());
    EXPECT_LT(pdf.OpenImportFile(f), 0);
    EXPECT_FALSE(pdf.last_error().isEmpty());
    EXPECT_EQ(pdf.GetInPageCount(), 0);
    EXPECT_EQ(pdf.ImportPage(1), -1);
  }
  pdf.OpenImportFile(dir.file("locked.pdf"));
  EXPECT_TRUE(pdf.last_error().contains(QStringLiteral("password"))) << pdf.last_error().toStdString();

  // A file protected by an owner password only opens.
  EXPECT_GE(pdf.OpenImportFile(dir.file("owner.pdf")), 0) << pdf.last_error().toStdString();
  EXPECT_EQ(pdf.GetInPageCount(), 1);
}

TEST(PdfLibImport, WholePageCopiesCarryInheritedAttributes) {
  TestDir dir;
  QString a = dir.file("a.pdf"), b = dir.file("b.pdf"), out = dir.file("out.pdf");
  FixturePage p1;
  p1.label = QStringLiteral("AAA1");
  p1.media = FixtureRect{0, 0, 300, 200};
  p1.rotate = 90;
  p1.inherit_media = p1.inherit_rotate = p1.inherit_resources = true;
  FixturePage p2;
  p2.label = QStringLiteral("AAA2");
  ASSERT_TRUE(write_fixture(a, {p1, p2}));
  FixturePage q;
  q.label = QStringLiteral("BBB1");
  FixturePage q2 = q;
  q2.label = QStringLiteral("BBB2");
  ASSERT_TRUE(write_fixture(b, {q, q2}));

  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  int ha = pdf.OpenImportFile(a);
  int hb = pdf.OpenImportFile(b);
  ASSERT_TRUE(pdf.ReOpenImportFile(ha));
  EXPECT_EQ(pdf.ImportPDFPage(1), 1);
  EXPECT_EQ(pdf.ImportPDFPage(2), 2);
  EXPECT_EQ(pdf.ImportPDFPage(3), -1);  // no such page: nothing added
  ASSERT_TRUE(pdf.ReOpenImportFile(hb));
  EXPECT_EQ(pdf.ImportPDFFile(2), 2);   // inserted before the old page 2
  EXPECT_EQ(pdf.GetPageCount(), 4);
  // Closing the handles must not free what the unwritten output still needs.
  EXPECT_TRUE(pdf.CloseImportFileEx(ha));
  EXPECT_TRUE(pdf.CloseImportFileEx(hb));
  EXPECT_TRUE(pdf.DeletePage(4));
  ASSERT_TRUE(pdf.EditPage(1));
  EXPECT_EQ(pdf.GetOrientation(), 90);
  EXPECT_DOUBLE_EQ(pdf.GetPageWidth(), 300);  // unrotated
  EXPECT_DOUBLE_EQ(pdf.GetPageHeight(), 200);
  EXPECT_TRUE(pdf.SetOrientation(360));
  EXPECT_TRUE(pdf.EndPage());
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();

  ASSERT_EQ(pdf_page_count(out), 3);
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(pdf_rotate(out, 1, false), 360);
  auto media = pdf_box(out, 1, QStringLiteral("/MediaBox"), false);
  ASSERT_TRUE(media);
  EXPECT_DOUBLE_EQ(media->width(), 300);
  EXPECT_TRUE(pdf_text(out, 1).contains(QStringLiteral("AAA1")));
  EXPECT_TRUE(pdf_text(out, 2).contains(QStringLiteral("BBB1")));
  EXPECT_TRUE(pdf_text(out, 3).contains(QStringLiteral("BBB2")));
}

TEST(PdfLibImport, LinksToPagesNotCopiedDoNotDragThemAlong) {
  TestDir dir;
  QString in = dir.file("links.pdf");
  std::vector<FixturePage> pages(20);
  for (size_t i = 0; i < pages.size(); ++i) {
    // Incompressible weight that an orphan copy would show.
    std::string filler = "%";
    uint32_t x = 12345u + static_cast<uint32_t>(i);
    for (int k = 0; k < 20000; ++k) {
      x = x * 1664525u + 1013904223u;
      filler += static_cast<char>('a' + (x >> 24) % 26);
    }
    pages[i].content = filler + "\n";
    pages[i].link_to_page = static_cast<int>(i % 20) + 2 > 20 ? 1 : static_cast<int>(i) + 2;
  }
  ASSERT_TRUE(write_fixture(in, pages));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  // One page alone: its link points outside the output.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("one.pdf")));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(dir.file("one.pdf")));
  EXPECT_LT(QFileInfo(dir.file("one.pdf")).size(), 2 * 20000);
  {
    QPDF one;
    one.processFile(QFile::encodeName(dir.file("one.pdf")).constData());
    QPDFObjectHandle first = one.getAllPages()[0];
    // A link that would lead to a null page is left out.
    QPDFObjectHandle annots = first.getKey("/Annots");
    EXPECT_TRUE(!annots.isArray() || annots.getArrayNItems() == 0) << annots.unparseResolved();
  }
  // The whole file less the pages other pages link to: the deleted pages do not stay in the file.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("some.pdf")));
  ASSERT_EQ(pdf.ImportPDFFile(1), 20);
  for (int k = 20; k >= 2; --k) ASSERT_TRUE(pdf.DeletePage(k));
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(dir.file("some.pdf")));
  EXPECT_EQ(pdf_page_count(dir.file("some.pdf")), 1);
  EXPECT_LT(QFileInfo(dir.file("some.pdf")).size(), 2 * 20000);
  // The whole file: links stay and point into the output.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("all.pdf")));
  ASSERT_EQ(pdf.ImportPDFFile(1), 20);
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(dir.file("all.pdf")));
  EXPECT_GT(QFileInfo(dir.file("all.pdf")).size(), 20 * 10000);
  QPDF out;
  out.processFile(QFile::encodeName(dir.file("all.pdf")).constData());
  std::vector<QPDFObjectHandle> all = out.getAllPages();
  QPDFObjectHandle dest = all[0].getKey("/Annots").getArrayItem(0).getKey("/Dest");
  ASSERT_TRUE(dest.isArray());
  EXPECT_EQ(dest.getArrayItem(0).getObjGen(), all[1].getObjGen());
}

// A turn set on a page copy is what the output page has, whatever follows: the copy written as it
// is, drawn on after the turn (made whole), turned again, or reopened; values as given (-90, 450,
// and one beyond what a turn is kept in without a key).
TEST(PdfLibImport, TurnsSetOnCopiesSurviveWhateverFollows) {
  TestDir dir;
  FixturePage p;
  p.media = FixtureRect{0, 0, 300, 200};
  p.rotate = 90;
  p.label = QStringLiteral("Turned");
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_fixture(in, {p}));
  struct Case {
    std::vector<int> turns;  // set one after the other
    bool stamped;            // drawn on after the turns
    bool reopened;           // opened again, its turn read back
    int expected;
  };
  const std::vector<Case> cases = {
      {{-90}, false, false, -90},  {{450}, true, false, 450},      {{180, 270}, false, true, 270},
      {{0}, true, true, 0},        {{36000090}, false, false, 36000090}, {{90, 36000090, 180}, true, true, 180},
  };
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const int n = static_cast<int>(i) + 1;
    ASSERT_EQ(pdf.ImportPDFPage(1), n);
    ASSERT_TRUE(pdf.EditPage(n));
    EXPECT_EQ(pdf.GetOrientation(), 90);
    for (int t : c.turns) ASSERT_TRUE(pdf.SetOrientation(t));
    EXPECT_EQ(pdf.GetOrientation(), c.expected);
    if (c.stamped) {
      ASSERT_TRUE(pdf.SetFillColor(0, 1, 1, 0));
      ASSERT_TRUE(pdf.Rectangle(10, 10, 20, 20, PdfLib::kFill));
    }
    ASSERT_TRUE(pdf.EndPage());
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].reopened) continue;
    ASSERT_TRUE(pdf.EditPage(static_cast<int>(i) + 1));
    EXPECT_EQ(pdf.GetOrientation(), cases[i].expected) << i;
    ASSERT_TRUE(pdf.EndPage());
  }
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
  ASSERT_EQ(pdf_page_count(out), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(pdf_rotate(out, n, false), cases[i].expected) << i;
    EXPECT_TRUE(pdf_text(out, n).contains(QStringLiteral("Turned"))) << i;
    if (cases[i].stamped) { EXPECT_TRUE(pdf_page_content(out, n).contains("10 10 20 20 re")) << i; }
  }
}
