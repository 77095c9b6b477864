// Page trees that list a node again stand for no more pages than their file's size can hold, and for
// none where the root's /Count says 0 (as poppler, MuPDF and QPDF read it); the trees beside them
// read as they did. Both readings, through the layer and through N-up and reverse, whose messages
// are plain and which leave nothing behind when they refuse.
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/module_runs.h"
#include "support/page_trees.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include <QDir>

namespace {

constexpr int kRefused = -1;  // as damaged

struct BoundTree {
  const char* what;
  QByteArray bytes;
  int pages;  // as read, or kRefused
};

// A tree that lists no node again: three pages, /Count 0.
QByteArray plain_tree_count_zero() {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.obj(2, "<< /Type /Pages /MediaBox [0 0 100 100] /Kids [3 0 R 4 0 R 5 0 R] /Count 0 >>");
  for (int k = 0; k < 3; ++k) pdf.obj(3 + k, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  pdf.obj(6, "<< /Length 22 >>\nstream\n0 0 1 rg 0 0 50 50 re f\nendstream");
  pdf.end_section(false);
  return pdf.bytes();
}

std::vector<BoundTree> bound_trees() {
  return {
      // A hundred pages read 10^4 times: 10^6 pages from 81 KB, or none.
      {"a 100-page node listed 10^4 times, /Count 10^6", node_listed_many_times(10000, 1000000, 100), kRefused},
      {"the same without /Count", node_listed_many_times(10000, -1, 100), kRefused},
      {"the same in an object stream", node_listed_many_times(10000, 1000000, 100, true), kRefused},
      {"the same, /Count 0", node_listed_many_times(10000, 0, 100), 0},
      {"a 2-page node listed twice, /Count 0", node_listed_many_times(2, 0, 2), 0},
      {"a 2-page node listed twice, /Count -4", QByteArray(node_listed_many_times(2, 4, 2)).replace("/Count 4 >>", "/Count -4>>"), 0},
      // Beside them, read as before.
      {"a 2-page node listed twice, /Count 4", node_listed_many_times(2, 4, 2), 4},
      {"a 2-page node listed twice, no /Count", node_listed_many_times(2, -1, 2), 4},
      {"a page's node listed 10^4 times, /Count 10^4", node_listed_many_times(10000, 10000), 10000},
      {"the same in an object stream", node_listed_many_times(10000, 10000, 1, true), 10000},
      {"a 100-page node listed 10^4 times, /Count 10^4", node_listed_many_times(10000, 10000, 100), 10000},
      {"no node listed again, /Count 0: every page", plain_tree_count_zero(), 3},
  };
}

}  // namespace

// What the layer reads of each, and the work it takes: fewer tree items than the file has bytes.
TEST(PageTreeBound, NodesListedAgainStandForNoMorePagesThanTheFileHolds) {
  TestDir dir;
  int n = 0;
  for (const BoundTree& t : bound_trees()) {
    SCOPED_TRACE(t.what);
    const QString in = dir.file(QStringLiteral("tree%1.pdf").arg(n++));
    ASSERT_TRUE(write_bytes(in, t.bytes));
    for (const char* reading : {"bytes", "qpdf"}) {
      SCOPED_TRACE(reading);
      ReaderSwitch sw(reading == std::string("qpdf") ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      const unsigned long long before = pdfimpl::read_counts().tree_items;
      const int handle = pdf.OpenImportFile(in);
      EXPECT_LE(pdfimpl::read_counts().tree_items - before, static_cast<unsigned long long>(t.bytes.size()));
      if (t.pages == kRefused) {
        EXPECT_LT(handle, 0);
        EXPECT_EQ(pdf.last_error().toStdString(), "The file is damaged and cannot be repaired.");
        continue;
      }
      ASSERT_GE(handle, 0) << pdf.last_error().toStdString();
      EXPECT_EQ(pdf.GetInPageCount(), t.pages);
      if (t.pages == 0) {
        EXPECT_EQ(pdf.last_error().toStdString(), "The file has no pages.");
      }
    }
  }
  // The hostile ones as poppler shows them: no page.
  for (const BoundTree& t : {bound_trees()[0], bound_trees()[3]}) {
    const QString in = dir.file(QStringLiteral("poppler.pdf"));
    ASSERT_TRUE(write_bytes(in, t.bytes));
    EXPECT_EQ(poppler_page_count(in), -1) << t.what;
  }
}

namespace {

class PageTreeJobs : public HelperRunsTest {};

}  // namespace

// N-up and reverse on the amplified tree and on /Count 0: a plain refusal, nothing written; on the
// node listed twice, its pages twice (the neighbour of 10^4 pages prints in the page scan's test).
TEST_F(PageTreeJobs, AmplifiedTreesAreRefusedPlainlyAndTheirNeighboursPrint) {
  const struct {
    const char* what;
    QByteArray bytes;
    const char* reason;  // nullptr: written
  } cases[] = {
      {"/Count 10^6", node_listed_many_times(10000, 1000000, 100), "The file is damaged and cannot be repaired."},
      {"/Count 0", node_listed_many_times(10000, 0, 100), "The file has no pages."},
      {"a 2-page node listed twice, /Count 4", node_listed_many_times(2, 4, 2), nullptr},
  };
  for (const auto& c : cases)
    for (const char* job : {"ups", "page reverse"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = std::string(c.what) + " through " + job + ", " + reading_name(way);
        QString said;
        const QStringList left = run_job(job, c.bytes, &said);
        EXPECT_FALSE(said.contains(QLatin1String("std::")) || said.contains(QLatin1String("alloc"))) << where;
        if (c.reason) {
          EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
          EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << where << ": " << said.toStdString();
          continue;
        }
        ASSERT_EQ(left.size(), 1) << where << ": " << said.toStdString();
        EXPECT_TRUE(qpdf_check(left.first())) << where;
        // Four pages (a sheet each, as N-up sets them here), each in the colour poppler shows.
        ASSERT_EQ(pdf_page_count(left.first()), 4) << where;
        for (int p = 1; p <= 4; ++p) {
          const PageRender sheet = render_pdf_page_poppler(left.first(), p, 18);
          const int shown = QString(job) == "ups" ? (p - 1) % 2 : (4 - p) % 2;
          EXPECT_TRUE(render_contains(sheet, tree_page_colour(shown), 30)) << where << ", sheet " << p;
          EXPECT_FALSE(render_contains(sheet, tree_page_colour(1 - shown), 30)) << where << ", sheet " << p;
        }
      }
}
