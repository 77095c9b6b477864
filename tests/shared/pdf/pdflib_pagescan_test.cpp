// The page list is read from the file's own bytes where it can be (and from QPDF where it cannot):
// either way every page reads as QPDF reads it, boxes, inheritance and turn included; a tree that
// lists a node again reads as viewers show it.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_pagescan.h"
#include "shared/pdf/pdflib_recover.h"
#include "support/page_trees.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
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

namespace {

// A 100 x 100 page of node `parent` filled with tree_page_colour(k), its content object `content`.
std::string colour_page(int parent, int content) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 100 100] /Contents " +
         std::to_string(content) + " 0 R >>";
}
std::string colour_content(int k) {
  const QColor c = tree_page_colour(k);
  return stream(std::to_string(c.redF()) + " " + std::to_string(c.greenF()) + " " + std::to_string(c.blueF()) +
                " rg 0 0 100 100 re f");
}

// Objects 1, 2, ... as given, the dictionaries but the catalog in an object stream.
QByteArray packed_pdf(const std::vector<std::string>& objs) {
  PdfBytes pdf;
  for (size_t i = 0; i < objs.size(); ++i) {
    const int num = static_cast<int>(i) + 1;
    if (num == 1 || objs[i].find("stream\n") != std::string::npos)
      pdf.obj(num, objs[i]);
    else
      pdf.packed(num, objs[i]);
  }
  pdf.end_section(true);
  return pdf.bytes();
}

// A root listing node 3 (two pages) twice, then a page; what the root and node 3 say is given.
std::vector<std::string> shared_node(const std::string& root, const std::string& node) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", root, node, colour_page(3, 7), colour_page(3, 8), colour_page(2, 9),
          colour_content(0), colour_content(1), colour_content(2)};
}

struct ShownTree {
  const char* what;
  QByteArray bytes;
  std::vector<int> shown;  // the colour of each page as viewers show it, in order
  int poppler;             // pages poppler shows (-1: it refuses the file)
};

std::vector<ShownTree> shown_trees() {
  std::vector<ShownTree> v;
  // Nodes read again: pages by their paths, as many as the root's /Count says.
  v.push_back({"30 levels each listing the next twice, /Count 4", doubled_page_tree(30, 4), {0, 0, 0, 0}, 4});
  v.push_back({"the same, three pages at the bottom, in an object stream", doubled_page_tree(30, 4, 3, true),
               {0, 1, 2, 0}, 4});
  v.push_back({"4 doubled levels, /Count 8 of 16 paths", doubled_page_tree(4, 8, 2), {0, 1, 0, 1, 0, 1, 0, 1}, 8});
  v.push_back({"one node listed 10,000 times", node_listed_many_times(10000, 10000), std::vector<int>(10000, 0), -1});
  v.push_back({"a node of two pages listed 10 times, /Count 3", node_listed_many_times(10, 3, 2, true), {0, 1, 0}, 3});
  v.push_back({"a node listed twice, /Count past its pages",
               raw_pdf(shared_node("<< /Type /Pages /Kids [3 0 R 3 0 R 6 0 R] /Count 7 >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>")),
               {0, 1, 0, 1, 2}, 7});
  v.push_back({"a node listed twice that lists itself, in an object stream",
               packed_pdf(shared_node("<< /Type /Pages /Kids [3 0 R 3 0 R 6 0 R] /Count 5 >>",
                                      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 3 0 R 5 0 R] /Count 2 >>")),
               {0, 1, 0, 1, 2}, 5});
  v.push_back({"a page, then a node listed twice, /Count 1",
               raw_pdf(shared_node("<< /Type /Pages /Kids [6 0 R 3 0 R 3 0 R] /Count 1 >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>")),
               {2}, 1});
  v.push_back({"a node listed twice, no /Count",
               raw_pdf(shared_node("<< /Type /Pages /Kids [3 0 R 3 0 R 6 0 R] >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>")),
               {0, 1, 0, 1, 2}, -1});
  // No node read again: every page found, whatever /Count says.
  v.push_back({"three pages, /Count 1",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 1 >>",
                        colour_page(2, 6), colour_page(2, 7), colour_page(2, 8), colour_content(0), colour_content(1),
                        colour_content(2)}),
               {0, 1, 2}, 1});
  v.push_back({"a page listed twice, /Count 1",
               packed_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 1 >>",
                           colour_page(2, 5), colour_page(2, 6), colour_content(0), colour_content(1)}),
               {0, 0, 1}, 1});
  v.push_back({"a branch looping between two nodes, /Count counting it",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>",
                        colour_page(2, 7), "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                        "<< /Type /Pages /Parent 4 0 R /Kids [4 0 R] /Count 1 >>", colour_page(2, 8), colour_content(0),
                        colour_content(1)}),
               {0, 1}, 3});
  v.push_back({"the root in its own kids twice",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R 2 0 R 4 0 R] /Count 2 >>",
                        colour_page(2, 5), colour_page(2, 6), colour_content(0), colour_content(1)}),
               {0, 1}, 2});
  return v;
}

QColor centre(const PageRender& r, double x, double y) { return r.ok() ? r.at(x, y) : QColor(); }

}  // namespace

// Trees that list a node again, and the trees beside them: the pages viewers show, in order (each
// page's colour as poppler renders it), through a whole-page job and a job placing every page, in
// both readings; the walk takes fewer kids than the file has bytes.
TEST(PdfLibPageScan, NodesListedAgainReadAsViewersShowThem) {
  TestDir dir;
  int n = 0;
  for (const ShownTree& t : shown_trees()) {
    SCOPED_TRACE(t.what);
    const QString in = dir.file(QStringLiteral("tree%1.pdf").arg(n++));
    ASSERT_TRUE(write_bytes(in, t.bytes));
    const int pages = static_cast<int>(t.shown.size());
    auto checked = [&](int p) { return p <= 6 || p == pages; };
    // What poppler shows of the input, where it shows it.
    EXPECT_EQ(poppler_page_count(in), t.poppler);
    for (int p = 1; p <= std::min(pages, t.poppler); ++p)
      EXPECT_TRUE(color_near(centre(render_pdf_page_poppler(in, p, 18), 50, 50), tree_page_colour(t.shown[p - 1])))
          << "poppler, page " << p;
    for (const char* reading : {"bytes", "qpdf"}) {
      SCOPED_TRACE(reading);
      ReaderSwitch sw(reading == std::string("qpdf") ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      const unsigned long long before = pdfimpl::read_counts().tree_items;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      EXPECT_LE(pdfimpl::read_counts().tree_items - before, static_cast<unsigned long long>(t.bytes.size()));
      ASSERT_EQ(pdf.GetInPageCount(), pages);

      const QString whole = dir.file(QStringLiteral("whole.pdf")), sheets = dir.file(QStringLiteral("sheets.pdf"));
      ASSERT_TRUE(pdf.CreateNewPDF(whole));
      EXPECT_EQ(pdf.ImportPDFFile(1), pages);
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      EXPECT_EQ(pdf_page_count(whole), pages);
      EXPECT_TRUE(qpdf_check(whole));
      for (int p = 1; p <= pages; ++p) {
        if (!checked(p)) continue;
        EXPECT_TRUE(color_near(centre(render_pdf_page(whole, p, 18), 50, 50), tree_page_colour(t.shown[p - 1])))
            << "whole, page " << p;
        // The media box comes down to each reading of a page through the nodes above it.
        const std::optional<InspectRect> box = pdf_box(whole, p, QStringLiteral("/MediaBox"));
        EXPECT_TRUE(box && box->width() == 100 && box->height() == 100) << "whole, page " << p;
      }

      // A hundred pages a sheet, ten by ten.
      ASSERT_TRUE(pdf.CreateNewPDF(sheets));
      for (int p = 1; p <= pages; ++p) {
        if ((p - 1) % 100 == 0) {
          ASSERT_TRUE(pdf.Append());
          ASSERT_TRUE(pdf.SetPageWidth(200));
          ASSERT_TRUE(pdf.SetPageHeight(200));
        }
        ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(p), (p - 1) % 10 * 20, (p - 1) / 10 % 10 * 20, 20, 20));
      }
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      EXPECT_EQ(pdf_page_count(sheets), (pages + 99) / 100);
      EXPECT_TRUE(qpdf_check(sheets));
      PageRender sheet;
      for (int p = 1; p <= pages; ++p) {
        if (!checked(p)) continue;
        if ((p - 1) % 100 == 0 || p == pages) sheet = render_pdf_page(sheets, (p - 1) / 100 + 1, 36);
        EXPECT_TRUE(color_near(centre(sheet, (p - 1) % 10 * 20 + 10, (p - 1) / 10 % 10 * 20 + 10),
                               tree_page_colour(t.shown[p - 1])))
            << "sheet, page " << p;
      }
    }
  }
}

// A tree that stands for more pages than any budget allows (2^29 paths, a /Count saying so or none):
// refused as damaged, as poppler refuses it, in both readings, having taken no more than the budget.
TEST(PdfLibPageScan, TreesStandingForBillionsOfPagesAreRefusedWithinTheBudget) {
  TestDir dir;
  const std::vector<QByteArray> files = {doubled_page_tree(30, 1LL << 29), doubled_page_tree(30, -1, 1, true)};
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const QString in = dir.file(QStringLiteral("doubled%1.pdf").arg(i));
    ASSERT_TRUE(write_bytes(in, files[i]));
    EXPECT_EQ(poppler_page_count(in), -1);
    for (const char* reading : {"bytes", "qpdf"}) {
      SCOPED_TRACE(reading);
      ReaderSwitch sw(reading == std::string("qpdf") ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      const unsigned long long before = pdfimpl::read_counts().tree_items;
      EXPECT_LT(pdf.OpenImportFile(in), 0);
      EXPECT_EQ(pdf.last_error().toStdString(), "The file is damaged and cannot be repaired.");
      const unsigned long long items = pdfimpl::read_counts().tree_items - before;
      EXPECT_GT(items, 1000u);
      EXPECT_LE(items, 2 * pdfimpl::page_tree_budget(static_cast<size_t>(files[i].size())));
    }
  }
}

// Whether a page has annotations, and which, is told from its /Annots as written, however a writer
// spells the list (references read at once, anything else item by item), and what follows the list
// is still read.
TEST(PdfLibPageScan, AnnotationListsAreToldFromTheirBytes) {
  const struct {
    const char* annots;
    bool has;
    int refs;  // as the list of annotations reads them; -1: not a list of references only
    bool packed = true;   // also tried in object streams (QPDF writes no object past its numbers)
    bool scanned = true;  // the file's pages read from the bytes (a list they cannot read: by QPDF)
  } cases[] = {
      {"[]", false, 0},
      {"[ \r\n ]", false, 0},
      {"[5 0 R]", true, 1},
      {"[5 0 R 6 0 R]", true, 2},
      {"[5 0 R\n6 0 R ]", true, 2},
      {"[ 5  0\tR%a comment\n6 0 R]", true, 2},
      {"[5 0 R/Odd 6 0 R]", true, -1},
      {"[5 0 R 6 0]", true, -1},  // no reference to the end
      {"[ % nothing but a comment\n]", false, 0},
      {"[5 0 Rx]", true, -1, false, false},
      {"[12345678901 0 R]", true, -1, false},
      {"[5 0 R R]", true, -1, false, false},  // a word no value reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annots);
    const QByteArray plain = raw_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         std::string("<< /Type /Page /Parent 2 0 R /Annots ") + c.annots + "/MediaBox [0 0 210 120] /Rotate 90 /Contents 4 0 R >>",
         kContent, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] >>"});
    const QByteArray forms[] = {plain, c.packed ? with_object_streams(plain) : QByteArray()};
    for (const QByteArray& bytes : forms) {
      if (bytes.isEmpty()) continue;
      pdfimpl::ScannedTree scan;
      QPDF q;
      q.processMemoryFile("in", bytes.constData(), static_cast<size_t>(bytes.size()));
      auto index = pdfimpl::index_objects(q, nullptr, bytes.constData(), static_cast<size_t>(bytes.size()));
      ASSERT_TRUE(index);
      ASSERT_EQ(pdfimpl::scan_page_tree(q.getTrailer().getKey("/Root").getObjGen(), *index, scan), c.scanned);
      if (!c.scanned) continue;
      ASSERT_EQ(scan.pages.size(), 1u);
      if (&bytes == &forms[0]) {  // (QPDF writes the list again its own way)
        std::vector<QPDFObjGen> refs;
        const bool listed = pdfimpl::refs_of(*index, scan.pages[0], "/Annots", refs);
        EXPECT_EQ(listed ? static_cast<int>(refs.size()) : -1, c.refs);
        if (listed && c.refs == 2) {
          EXPECT_TRUE(refs[0] == QPDFObjGen(5, 0) && refs[1] == QPDFObjGen(6, 0));
        }
      }
      if (!scan.known[0]) continue;  // QPDF reads that page
      const pdfimpl::PageInfo info = scan.info.get(0);
      EXPECT_EQ(info.annots, c.has);
      EXPECT_TRUE(same(info.box[PdfLib::kMediaBox], PdfRect{0, 0, 210, 120}));
      EXPECT_EQ(info.rotate, 90);
    }
  }
}
