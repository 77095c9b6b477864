// The page list is read from the file's own bytes where it can be (and from QPDF where it cannot):
// either way every page reads as QPDF reads it, boxes, inheritance and turn included.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <random>

namespace {

struct Tree {
  const char* what;
  QByteArray bytes;
  int pages;
  bool scanned = true;  // read from the bytes, not by QPDF
};

const std::string kContent = stream("0 0 1 rg 0 0 50 50 re f");

std::vector<Tree> trees() {
  std::vector<Tree> v;
  // Boxes and turns inherited through two levels, overridden below; null inherits too.
  v.push_back({"inherited", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 300 400] /Rotate 90 >>",
                                     "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /CropBox [10 10 200 300] >>",
                                     "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",
                                     "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] /Rotate 180 /TrimBox [5 5 95 95] "
                                     "/BleedBox [2 2 98 98] /ArtBox [1 1 9 9] /Contents 7 0 R >>",
                                     "<< /Type /Page /Parent 2 0 R /CropBox null /Rotate -90 /Contents 7 0 R >>", kContent}),
               3});
  // Values given by reference: QPDF reads those pages.
  v.push_back({"by reference", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox 5 0 R /Rotate 6 0 R /Contents 7 0 R >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5 0 R 9] /Contents 7 0 R >>",
                                        "[0 0 250 150]", "270", kContent}),
               2});
  // Syntax a writer may use: no spaces, comments, odd numbers, escaped names, strings and nested
  // dictionaries in entries the layer does not read.
  v.push_back({"syntax", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                  "<</Type/Page/Parent 2 0 R%comment >> [\n/PieceInfo<</A<</B[(a\\) (b) x)]/C<414243>>>>>"
                                  "/MediaBox[-3. +2 .5 100]/Na#6De/x/Rotate 90.4/CropBox[/a/b/c/d]/Contents 4 0 R>>",
                                  kContent}),
               1});
  // A parent that disagrees with the node listing the page: what it inherits comes down the /Kids
  // that reached it, as QPDF pushes inherited values down.
  v.push_back({"wrong parent", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 /MediaBox [0 0 80 90] >>",
                                        "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>", kContent,
                                        "<< /Type /Pages /Kids [] /Count 0 /Rotate 180 /MediaBox [0 0 10 20] >>"}),
               1});
  // Trees QPDF reads itself: a page listed twice, a page given directly.
  v.push_back({"listed twice", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 /MediaBox [0 0 80 90] >>",
                                        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", kContent}),
               2, false});
  v.push_back({"direct page", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 70 60] >>] /Count 1 >>"}),
               1, false});
  v.push_back({"kids null", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /Kids null /MediaBox [0 0 40 30] /Contents 4 0 R >>",
                                     kContent}),
               1});
  return v;
}

// The same file written again with its objects in compressed object streams.
QByteArray with_object_streams(const QByteArray& bytes) {
  QPDF q;
  q.processMemoryFile("in", bytes.constData(), static_cast<size_t>(bytes.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), static_cast<qsizetype>(buf->getSize()));
}

bool same(const PdfRect& a, const PdfRect& b) {
  return a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right && a.Top == b.Top;
}

}  // namespace

TEST(PdfLibPageScan, EveryPageReadsAsQpdfReadsIt) {
  TestDir dir;
  int n = 0;
  std::vector<Tree> all = trees();
  const size_t plain = all.size();
  for (size_t i = 0; i < plain; ++i)
    if (all[i].scanned) all.push_back({all[i].what, with_object_streams(all[i].bytes), all[i].pages});
  for (size_t i = 0; i < all.size(); ++i) {
    const Tree& t = all[i];
    SCOPED_TRACE(std::string(t.what) + (i >= plain ? " (object streams)" : ""));
    const QString path = dir.file(QStringLiteral("in%1.pdf").arg(n++));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(t.bytes);
    }
    QPDF truth;
    truth.processFile(QFile::encodeName(path).constData());
    truth.pushInheritedAttributesToPage();
    {
      pdfimpl::ScannedTree scan;
      QPDF q;
      q.processMemoryFile("in", t.bytes.constData(), static_cast<size_t>(t.bytes.size()));
      auto index = pdfimpl::index_objects(q, nullptr, t.bytes.constData(), static_cast<size_t>(t.bytes.size()));
      ASSERT_TRUE(index);
      EXPECT_EQ(pdfimpl::scan_page_tree(q.getTrailer().getKey("/Root").getObjGen(), *index, scan), t.scanned);
    }
    std::vector<QPDFObjectHandle> pages = truth.getAllPages();
    ASSERT_EQ(static_cast<int>(pages.size()), t.pages);

    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(path), 0) << pdf.last_error().toStdString();
    ASSERT_EQ(pdf.GetInPageCount(), t.pages);
    for (int p = 1; p <= t.pages; ++p) {
      SCOPED_TRACE(p);
      pdfimpl::DrawnTexts texts;
      const pdfimpl::PageInfo want = pdfimpl::page_info_from(pages[static_cast<size_t>(p - 1)], texts);
      for (int box = 0; box <= 4; ++box) {
        EXPECT_TRUE(same(pdf.GetInBBox(p, box), want.box[box])) << box;
        EXPECT_EQ(pdf.HasInBBox(p, box), want.has[box]) << box;
      }
      EXPECT_EQ(pdf.GetInOrientation(p), want.rotate);
    }
    // The pages draw as they did: a whole-page copy and a sheet of templates are valid files.
    const QString whole = dir.file(QStringLiteral("whole%1.pdf").arg(n)), sheet = dir.file(QStringLiteral("sheet%1.pdf").arg(n));
    ASSERT_TRUE(pdf.CreateNewPDF(whole));
    EXPECT_EQ(pdf.ImportPDFFile(1), t.pages);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_EQ(pdf_page_count(whole), t.pages);
    EXPECT_TRUE(qpdf_check(whole));
    ASSERT_TRUE(pdf.CreateNewPDF(sheet));
    ASSERT_TRUE(pdf.Append());
    for (int p = 1; p <= t.pages; ++p) pdf.PlaceTemplateEx(pdf.ImportPageAsShown(p), 0, 0, 100, 100);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(sheet));
  }
}

TEST(PdfLibPageScan, PagesRepeatedByReferenceInObjectStreamsShareOneForm) {
  TestDir dir;
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(with_object_streams(raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>",
                                         "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources 7 0 R >>",
                                         "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources 7 0 R >>",
                                         "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources 7 0 R >>",
                                         stream("1 0 0 rg 10 10 30 30 re f"), "<< /ProcSet [/PDF] >>"})));
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(300));
  ASSERT_TRUE(pdf.SetPageHeight(100));
  for (int p = 1; p <= 3; ++p) ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(p), (p - 1) * 100, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile());
  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  QPDFObjectHandle first = q.getAllPages().at(0);
  QPDFObjectHandle xobjects = first.getKey("/Resources").getKey("/XObject");
  ASSERT_TRUE(xobjects.isDictionary());
  EXPECT_EQ(xobjects.getKeys().size(), 1u);
  PageRender r = render_pdf_page(out, 1);
  ASSERT_TRUE(r.ok());
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(color_near(r.at(p * 100 + 25, 25), Qt::red)) << p;
    EXPECT_TRUE(color_near(r.at(p * 100 + 75, 75), Qt::white)) << p;
  }
}

TEST(PdfLibPageScan, DamagedBytesAreReadSafely) {
  // Random damage to the page tree's text (bytes changed, cut out, brackets added), plain and in
  // object streams: every file opens or is refused, and whatever is written is written whole.
  TestDir dir;
  const std::vector<QByteArray> seeds = {trees()[0].bytes, with_object_streams(trees()[0].bytes)};
  std::mt19937 rng(7);
  PdfLib pdf;
  for (int iter = 0; iter < 600; ++iter) {
    QByteArray b = seeds[static_cast<size_t>(iter) % seeds.size()];
    for (unsigned m = 0, n = 1 + rng() % 4; m < n; ++m) {
      const int at = static_cast<int>(rng() % static_cast<unsigned>(b.size()));
      switch (rng() % 4) {
        case 0: b[at] = static_cast<char>(rng() % 256); break;
        case 1: b[at] = "[]<>()/% 0123456789R"[rng() % 20]; break;
        case 2: b.remove(at, 1 + static_cast<int>(rng() % 5)); break;
        default: b.insert(at, "[[[[<<"); break;
      }
    }
    const QString in = dir.file(QStringLiteral("damaged.pdf")), out = dir.file(QStringLiteral("out.pdf"));
    {
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(b);
    }
    if (pdf.OpenImportFile(in) < 0) continue;
    const int pages = pdf.GetInPageCount();
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    for (int p = 1; p <= pages; ++p) pdf.PlaceTemplateEx(pdf.ImportPageAsShown(p), 0, 0, 50, 50);
    if (pdf.CloseFile()) { EXPECT_TRUE(pdf_page_count(out) == 1) << iter; }
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    pdf.ImportPDFFile(1);
    if (pdf.CloseFile()) { EXPECT_EQ(pdf_page_count(out), pages) << iter; }
  }
}
