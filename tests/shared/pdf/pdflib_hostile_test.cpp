// Damaged and hostile inputs: every call answers (a failure or a sound result), none throws or
// crashes, and whatever the layer writes is a valid file.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A PDF from raw object bodies (object i + 1 = objs[i]), with a correct cross-reference table,
// catalog = object 1. Stream objects carry their own "stream ... endstream".
// A one-page file whose page dictionary holds the given entries (object 3), content object 4.
QByteArray one_page(const std::string& page_entries, const std::string& content_obj = stream("0 0 0 1 k 10 10 50 50 re f")) {
  // Neither /MediaBox nor /Contents is supplied here, so each caller decides what the page lacks.
  // Object 4 is written even when the entries don't name it, and then nothing refers to it.
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R " + page_entries + " >>", content_obj});
}

struct Hostile {
  const char* what;
  QByteArray bytes;
};

// Only the two truncated cases use the good file's bytes; the others are built object by object,
// so the position of a body in its list is its object number and must match the references.
std::vector<Hostile> hostile_files(const QByteArray& good) {
  std::vector<Hostile> v;
  // The cross-reference table and trailer stand at the end of a PDF, so cutting off the second
  // half takes them away while leaving a proper header.
  v.push_back({"truncated", good.left(good.size() / 2)});
  v.push_back({"truncated early", good.left(40)});
  // Object 2 names itself as its second kid, so a walk down the tree that doesn't remember the
  // nodes it has entered would not end.
  v.push_back({"page tree loop",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", stream("0 g 0 0 10 10 re f")})});
  // The loop lies upwards: 2 has parent 5 and 5 has parent 2. The page has no /MediaBox of its
  // own, so looking for an inherited one climbs 3, 2, 5, 2 and on.
  v.push_back({"parent loop",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>",
                        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", stream("0 g 0 0 10 10 re f"),
                        "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>"})});
  v.push_back({"contents is a dictionary", one_page("/MediaBox [0 0 200 200] /Contents 4 0 R", "<< /Foo 1 >>")});
  v.push_back({"contents is a number", one_page("/MediaBox [0 0 200 200] /Contents 4 0 R", "42")});
  // Of the three parts only object 4 is a stream; 5 is a string and 6 is null.
  v.push_back({"contents array with a non-stream",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R 6 0 R] >>",
                        stream("0 g 0 0 10 10 re f"), "(text)", "null"})});
  // The default content stream is still in the file as object 4, but the page doesn't refer to it.
  v.push_back({"contents missing", one_page("/MediaBox [0 0 200 200]")});
  // Seventeen nines fit a 64-bit integer but not a 32-bit one, so narrowing the value unchecked
  // would give some other angle.
  v.push_back({"huge rotate", one_page("/MediaBox [0 0 200 100] /Rotate 99999999999999999 /Contents 4 0 R")});
  // A 1 with 400 zeros is about 1e400, beyond the largest double (about 1.8e308), so it can't
  // become a finite number.
  v.push_back({"huge real rotate", one_page("/MediaBox [0 0 200 100] /Rotate 1" + std::string(400, '0') +
                                            ".5 /Contents 4 0 R")});
  v.push_back({"rotate not a number", one_page("/MediaBox [0 0 200 100] /Rotate /Ninety /Contents 4 0 R")});
  v.push_back({"odd rotate", one_page("/MediaBox [0 0 200 100] /Rotate 45 /Contents 4 0 R")});
  // The second corner lies below and left of the first. The box test further down wants Left <=
  // Right, so this must be answered with ordered corners, as -200 to 0 and -100 to 0.
  v.push_back({"negative media box", one_page("/MediaBox [0 0 -200 -100] /Contents 4 0 R")});
  v.push_back({"empty media box", one_page("/MediaBox [10 10 10 10] /Contents 4 0 R")});
  v.push_back({"huge media box", one_page("/MediaBox [0 0 1" + std::string(400, '0') + ".5 100] /Contents 4 0 R")});
  v.push_back({"media box of names", one_page("/MediaBox [/a /b /c /d] /Contents 4 0 R")});
  v.push_back({"media box too short", one_page("/MediaBox [0 0 100] /Contents 4 0 R")});
  v.push_back({"missing media box", one_page("/Contents 4 0 R")});
  v.push_back({"missing media box with crop", one_page("/CropBox [0 0 100 100] /Contents 4 0 R")});
  // Half a unit each way: small, yet a template made from it must still report a width above zero.
  v.push_back({"tiny crop box", one_page("/MediaBox [0 0 200 100] /CropBox [0 0 0.5 0.5] /Contents 4 0 R")});
  v.push_back({"resources not a dictionary", one_page("/MediaBox [0 0 200 100] /Resources 7 /Contents 4 0 R")});
  // Written out by hand because /Length has to be wrong: 9999 runs past the end of this small
  // file, so the data's real end shows only at endstream.
  v.push_back({"content with a bad length",
               one_page("/MediaBox [0 0 200 100] /Contents 4 0 R", "<< /Length 9999 >>\nstream\n0 g 0 0 9 9 re f\nendstream")});
  v.push_back({"content with an unknown filter",
               one_page("/MediaBox [0 0 200 100] /Contents 4 0 R", stream("xyz", " /Filter /NoSuchDecode"))});
  // The first two bytes are a valid zlib header, so decoding starts and fails only in the data
  // behind it.
  v.push_back({"content with broken flate",
               one_page("/MediaBox [0 0 200 100] /Contents 4 0 R", stream("\x78\x9c garbage", " /Filter /FlateDecode"))});
  // Closing brackets without opening ones, an inline image with no entries, and Do and sh without
  // their operands; the path at the end is well formed.
  v.push_back({"garbage operators",
               one_page("/MediaBox [0 0 200 100] /Contents 4 0 R", stream("1 0 0 rg ] ) >> BI ID EI Do sh 0 0 re f"))});
  // The brackets are not closed, so a parser that calls itself for each array would go 100,000
  // calls deep.
  v.push_back({"deeply nested operands", one_page("/MediaBox [0 0 200 100] /Contents 4 0 R",
                                                  stream(std::string(100000, '[') + " 1 0 0 rg 0 0 9 9 re f"))});
  // Form 5 lists itself as /X in its own resources and draws /X first. Its coloured square comes
  // after that Do, so it is reached only if the inner drawing is cut short.
  v.push_back({"self-referencing form",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                        "/Resources << /XObject << /X 5 0 R >> >> >>",
                        stream("/X Do"),
                        stream("/X Do 0 1 0 0 k 0 0 5 5 re f",
                               " /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 5 0 R >> >>")})});
  v.push_back({"page that cannot be read", one_page("/MediaBox [0 0 1" + std::string(400, '0') + " 100] /Contents 4 0 R")});
  // /Count says 2 but the first kid is null, so a count taken from the tree and one taken by
  // visiting pages can differ.
  v.push_back({"page is null",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "null",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"})});
  v.push_back({"no pages at all", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})});
  v.push_back({"catalog without pages", raw_pdf({"<< /Type /Catalog >>"})});
  return v;
}

}  // namespace

// Each file goes through two rounds: a sheet with its pages placed as templates, then an output of
// whole-page copies. Most results are deliberately not checked, since a refusal is a fair answer;
// what is checked is that numbers are finite, that failures leave a reason, and that a file exists
// only when CloseFile succeeded.
TEST(PdfLibHostile, EveryCallAnswersAndWhatIsWrittenIsValid) {
  TestDir dir;
  QString good_path = dir.file("good.pdf");
  FixturePage p;
  p.w = 200;
  p.h = 100;
  ASSERT_TRUE(write_fixture(good_path, {p, p, p}));
  QFile g(good_path);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  const QByteArray good = g.readAll();

  // One object serves the whole list, so whatever a bad file leaves behind in it meets the next
  // one.
  PdfLib pdf;
  int n = 0;
  for (const Hostile& h : hostile_files(good)) {
    SCOPED_TRACE(h.what);
    QString in = dir.file(QStringLiteral("in%1.pdf").arg(n));
    QString out = dir.file(QStringLiteral("out%1.pdf").arg(n));
    QString whole = dir.file(QStringLiteral("whole%1.pdf").arg(n));
    // Fresh names for each input matter: the checks that a failed close leaves no file would be
    // misled by an output from an earlier round.
    ++n;
    {
      // The block closes the file, and so flushes it, before OpenImportFile reads it.
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(h.bytes);
    }
    int handle = pdf.OpenImportFile(in);
    int pages = pdf.GetInPageCount();
    if (handle < 0) {
      EXPECT_EQ(pages, 0);
      EXPECT_FALSE(pdf.last_error().isEmpty());
    }
    // Sheets with every page placed as a template, as shown and raw.
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    pdf.SetPageWidth(800);
    pdf.SetPageHeight(800);
    // Runs one page past each end of the valid range. After a failed open pages is 0, so pages 0
    // and 1 are still asked for and must be answered.
    for (int k = 0; k <= pages + 1; ++k) {
      for (int box = 0; box <= 4; ++box) {
        PdfRect r = pdf.GetInBBox(k, box);
        EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Bottom) && std::isfinite(r.Right) && std::isfinite(r.Top));
        EXPECT_LE(r.Left, r.Right);
        EXPECT_LE(r.Bottom, r.Top);
      }
      pdf.GetInOrientation(k);
      int t = pdf.ImportPageAsShown(k);
      int raw = pdf.ImportPage(k);
      // A negative number means the page was refused, which is allowed. Once a template exists its
      // size must be usable, and the raw one is turned and placed whatever number it got.
      if (t >= 0) {
        EXPECT_GT(pdf.GetTemplWidth(t), 0);
        EXPECT_TRUE(std::isfinite(pdf.GetTemplWidth(t)) && std::isfinite(pdf.GetTemplHeight(t)));
        pdf.PlaceTemplateEx(t, 10, 10, 100, 100);
        pdf.PlaceTemplateEx(pdf.RotateTemplate(raw, 90), 200, 10, 100, 100);
      }
    }
    pdf.IsGreyPage(1);
    pdf.RenderPagePicture(1);
    // Either outcome passes, but not a half-written one: success means a valid file, failure means
    // none at the path.
    if (pdf.CloseFile()) {
      EXPECT_TRUE(qpdf_check(out));
    } else {
      EXPECT_FALSE(QFileInfo::exists(out));
    }
    // Whole-page copies.
    if (handle >= 0) {
      ASSERT_TRUE(pdf.CreateNewPDF(whole));
      pdf.ImportPDFFile(1);
      // The whole file was just copied in, and now each page is added once more, hence the 2 *
      // pages expected below: two input pages give four.
      for (int k = 1; k <= pages; ++k) pdf.ImportPDFPage(k);
      for (int k = 1; k <= pdf.GetPageCount(); ++k) {
        pdf.IsGreyPage(k);
        pdf.RenderPagePicture(k, 10);
        // A copy that can't be edited is passed over; one that can gets a small rectangle, so both
        // untouched and redrawn copies may end up in the output.
        if (pdf.EditPage(k)) {
          pdf.GetPageWidth();
          pdf.GetOrientation();
          pdf.Rectangle(0, 0, 5, 5, PdfLib::kFill);
          pdf.EndPage();
        }
      }
      if (pdf.CloseFile()) {
        // Every page of the copy is a page with a usable media box, whatever the input had.
        EXPECT_EQ(pdf_page_count(whole), 2 * pages);
        for (int k = 1; k <= 2 * pages; ++k) {
          auto media = pdf_box(whole, k, QStringLiteral("/MediaBox"));
          ASSERT_TRUE(media) << k;
          EXPECT_GT(std::fabs(media->width()), 0);  // corners in any order
          EXPECT_GT(std::fabs(media->height()), 0);
        }
        QString report;
        // If qpdf already objects to the input, the copy may carry the same damage, so only its
        // page count and media boxes are held to account.
        if (!qpdf_check(in)) continue;  // damaged content is copied as it is
        EXPECT_TRUE(qpdf_check(whole, &report)) << report.toStdString();
      } else {
        EXPECT_FALSE(QFileInfo::exists(whole));
      }
    }
  }
}

TEST(PdfLibHostile, DeeplyNestedObjectsAreRefusedOrCopiedWithoutRecursion) {
  // Chains long enough to overflow the stack of a recursive walk. A page tree that deep is refused;
  // a chain below a page is copied from the file's bytes, which the layer reads without recursion.
  const int n = 60000;
  TestDir dir;
  std::vector<std::string> tree = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // Pass i writes object i + 2, with kid i + 3 and parent i + 1. The first is object 2, the root,
  // without a parent; the last is object 60001, whose kid 60002 is the page added next.
  for (int i = 0; i < n; ++i)
    tree.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1" +
                   (i ? " /Parent " + std::to_string(i + 1) + " 0 R" : std::string()) + " >>");
  tree.push_back("<< /Type /Page /Parent " + std::to_string(n + 1) + " 0 R /MediaBox [0 0 100 100] >>");
  std::vector<std::string> chain = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                                    "/Resources << /Properties << /P 5 0 R >> >> >>",
                                    stream("0 g 0 0 9 9 re f")};
  // Pass i writes object i + 5 pointing to i + 6: 5 to 6 at first, 60004 to 60005 at last, and the
  // empty dictionary added after the loop is that 60005. The page reaches the chain through
  // /Properties.
  for (int i = 0; i < n; ++i) chain.push_back("<< /Next " + std::to_string(i + 6) + " 0 R >>");
  chain.push_back("<< >>");
  // The same chain on a page listed twice, which only QPDF reads: copied the same way.
  std::vector<std::string> listed_twice = chain;
  // Replaces object 2, the page tree node; the chain and its numbering stay as they are.
  listed_twice[1] = "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>";
  for (auto [name, objs] :
       {std::pair{"tree.pdf", &tree}, std::pair{"chain.pdf", &chain}, std::pair{"listed_twice.pdf", &listed_twice}}) {
    SCOPED_TRACE(name);
    QString in = dir.file(QString::fromLatin1(name));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(raw_pdf(*objs));
    f.close();
    PdfLib pdf;
    int h = pdf.OpenImportFile(in);
    const QString out = in + QStringLiteral(".out.pdf");
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    const bool copied = std::string(name) != "tree.pdf";
    // Only the tree may be refused at opening. If it opens after all, the last branch wants the
    // refusal when its page is used.
    if (h < 0) {
      EXPECT_FALSE(copied);
      EXPECT_FALSE(pdf.last_error().isEmpty());
    } else if (copied) {
      // The order sets the numbers: the sheet is page 1, so the single copy becomes 2, and the
      // whole file then goes in before page 1. Whichever page is second afterwards, its content
      // uses only "0 g", so it is grey.
      EXPECT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 100, 100));
      EXPECT_EQ(pdf.ImportPDFPage(1), 2);
      EXPECT_EQ(pdf.ImportPDFFile(1), pdf.GetInPageCount());
      EXPECT_TRUE(pdf.IsGreyPage(2));
    } else {
      EXPECT_FALSE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 100, 100));
      EXPECT_EQ(pdf.last_error(), "Page 1 cannot be read.");
      EXPECT_EQ(pdf.ImportPDFPage(1), -1);
      EXPECT_EQ(pdf.ImportPDFFile(1), -1);
      EXPECT_EQ(pdf.last_error(), "Page 1 cannot be read.");
      // The failed imports added nothing; only the appended sheet is there.
      EXPECT_EQ(pdf.GetPageCount(), 1);
      // A sheet whose page could not be drawn is not written: it would pass for a finished sheet.
      EXPECT_FALSE(pdf.CloseFile());
      EXPECT_EQ(pdf.last_error(), "Page 1 cannot be read.");
      EXPECT_FALSE(QFileInfo::exists(out));
      continue;
    }
    // The sheet, the single copy and the whole file make 2 + the input's pages. The 1 is for a
    // tree refused at opening: nothing was tried on its sheet, so closing still succeeds.
    EXPECT_EQ(pdf.GetPageCount(), copied ? 2 + pdf.GetInPageCount() : 1);
    ASSERT_TRUE(pdf.CloseFile());
    EXPECT_TRUE(qpdf_check(out));
  }
}

// The page's content "0 0 0 1 k 10 10 50 50 re f" predicted as PNG rows of 7 bytes and deflated,
// as some producers write content (/Predictor 12 /Columns 7).
std::string predicted_content() {
  const std::string content = "0 0 0 1 k 10 10 50 50 re f\n";  // 28 bytes: four rows
  std::string rows;  // each row "Up": its bytes less the row above's
  for (size_t at = 0; at < content.size(); at += 7) {
    // The tag byte 2 marks an Up row and comes before the 7 data bytes, so /Columns stays 7.
    rows += '\x02';
    // The first row has none above it and is stored as it is. Differences wrap to a byte: the
    // second row starts with a space under a "0", 32 - 48 = -16, stored as 0xF0, and the reader's
    // addition wraps back to 32.
    for (size_t i = at; i < at + 7; ++i) rows += static_cast<char>(content[i] - (at > 0 ? content[i - 7] : 0));
  }
  std::string packed;
  Pl_String sink("packed", nullptr, packed);
  Pl_Flate deflate("deflate", &sink, Pl_Flate::a_deflate);
  deflate.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
  // Deflate holds back data until finish; without it packed would be incomplete when returned.
  deflate.finish();
  return packed;
}

TEST(PdfLibHostile, DecodeParametersListedAgainAndAgainAreCopiedWithinABudget) {
  // A content stream's /DecodeParms that lists one list 40 times at each of eight levels (40^8 items
  // from a kilobyte), or one wide list that lists itself 10,000 times: stamping the page decodes its
  // content and must answer, its square kept; beside them sound parameters of a predictor, given by
  // reference and directly, that the content needs to be read at all.
  const std::string square = "0 0 0 1 k 10 10 50 50 re f";
  std::vector<std::string> nested = {stream(square, "/DecodeParms << /Junk 5 0 R >>")};
  // Level 0 is object 5 and names object 6 forty times, and so on to level 7, object 12, which
  // holds plain numbers. Nothing here is a loop, so watching for cycles alone would not cut the
  // work down.
  for (int level = 0; level < 8; ++level) {
    std::string list = "[";
    for (int i = 0; i < 40; ++i) list += level < 7 ? std::to_string(6 + level) + " 0 R " : "1 ";
    nested.push_back(list + "]");
  }
  std::string wide = "[";
  // The list is object 5 itself, so each of its 10,000 items leads back to it.
  for (int i = 0; i < 10000; ++i) wide += "5 0 R ";
  const std::string png = predicted_content(), parms = "<< /Predictor 12 /Columns 7 >>";
  const struct {
    const char* what;
    std::vector<std::string> objs;  // from object 4, the page's content
  } cases[] = {
      {"lists listed again at every level", nested},
      {"a wide list listing itself", {stream(square, "/DecodeParms << /Junk 5 0 R >>"), wide + "]"}},
      {"a predictor's parameters by reference", {stream(png, "/Filter /FlateDecode /DecodeParms 5 0 R"), parms}},
      {"a predictor's parameters in place", {stream(png, "/Filter [/FlateDecode] /DecodeParms [" + parms + "]")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"};
    // Three bodies go before these, which makes a case's first one object 4 and its second object
    // 5, the numbers their references use.
    objs.insert(objs.end(), c.objs.begin(), c.objs.end());
    TestDir dir;
    const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
    ASSERT_TRUE(write_raw_pdf(in, objs));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_EQ(pdf.ImportPDFPage(1), 1) << pdf.last_error().toStdString();
    // Writing on the copy is what makes the layer work with its content; a copy passed on
    // untouched would not put the parameters to the test.
    ASSERT_TRUE(pdf.EditPage(1));
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 12));
    ASSERT_TRUE(pdf.WriteText(100, 100, QStringLiteral("Page 1")));
    ASSERT_TRUE(pdf.EndPage());
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    const PageRender r = render_pdf_page_poppler(out, 1, 36);
    // The square runs from 10 to 60 both ways, so 35 is its middle. It is dark only if the content
    // was decoded properly, the predictor included.
    EXPECT_LT(qGray(r.at(35, 35).rgb()), 60) << "the page's square";
    // The point lies just right of and above the text's start at 100, 100. The looser limit asks
    // only for a clear trace of ink on the white page.
    EXPECT_LT(qGray(r.at(110, 103).rgb()), 200) << "the stamped text";
  }
}
