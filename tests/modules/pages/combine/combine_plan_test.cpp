// The page plans of the combining writers, table by table.
#include "modules/pages/combine/combine_plan.h"

#include <gtest/gtest.h>

using namespace combine_plan;

namespace {

// "F1-F4,S1-S3": runs of pages of file F (0) and S (1).
QString describe(const QList<PageRef>& refs) {
  // Joins neighbouring references into runs, so F1, F2, S1, F3 reads "F1-F2,S1,F3". An empty list
  // gives an empty string.
  QStringList runs;
  // There is no step in the loop header: j runs to the last page of the current run, and i then
  // moves just past it. A run ends where the file changes or the page is not the next one.
  for (qsizetype i = 0; i < refs.size();) {
    qsizetype j = i;
    while (j + 1 < refs.size() && refs[j + 1].file == refs[i].file && refs[j + 1].page == refs[j].page + 1) ++j;
    const QString f = refs[i].file == 0 ? "F" : "S";
    runs << (i == j ? f + QString::number(refs[i].page)
                    : f + QString::number(refs[i].page) + "-" + f + QString::number(refs[j].page));
    i = j + 1;
  }
  return runs.join(',');
}

} // namespace

// Mode "i" puts the second file after the page named, and 2.7 is cut to 2. Mode "r" keeps the
// pages before the first bound and those after the second, so 3-6 leaves F1-F2 and F7-F10. Only
// the first range or number counts: "3-6-9" reads as 3-6 and "5,7" as 5. The mode's letter may be
// a capital.
TEST(CombinePlan, InsertAndReplaceOnTenAndThreePages) {
  const struct {
    const char *mode, *field, *pages;
  } cases[] = {
      {"i", "4", "F1-F4,S1-S3,F5-F10"},
      {"i", "", "S1-S3,F1-F10"},
      {"i", "0", "S1-S3,F1-F10"},
      {"I", "10", "F1-F10,S1-S3"},
      {"i", "2.7", "F1-F2,S1-S3,F3-F10"},
      {"r", "5", "F1-F4,S1-S3,F6-F10"},
      {"r", "5-5", "F1-F4,S1-S3,F6-F10"},
      {"r", "3-6", "F1-F2,S1-S3,F7-F10"},
      {"r", "1-10", "S1-S3"},
      {"r", "3-6-9", "F1-F2,S1-S3,F7-F10"},
      {"r", "5,7", "F1-F4,S1-S3,F6-F10"},
      {"r", "6-3", "F1-F5,S1-S3,F4-F10"},
      // Pages the first file does not have are left out: the second file goes last or first.
      {"i", "25", "F1-F10,S1-S3"},
      {"i", "-4", "S1-S3,F1-F10"},
      {"r", "", "S1-S3,F1-F10"},
      {"r", "12-20", "F1-F10,S1-S3"},
      {"r", "99999999999999", "F1-F10,S1-S3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(insert_replace_pages(c.mode, c.field, 10, 3)).toStdString(), c.pages)
        << c.mode << " " << c.field;
}

// Letters stand for files by their place in the list. In each round every file with pages gives
// one, and a shorter file starts over: with counts 5 and 2, round 3 takes A3 and B1.
TEST(CombinePlan, InterleaveRepeatsShorterFilesFromTheirFirstPage) {
  auto order = [](const QList<int>& counts) {
    QStringList s;
    for (const PageRef& r : interleave_pages(counts)) s << QString(QChar('A' + r.file)) + QString::number(r.page);
    return s.join(' ');
  };
  EXPECT_EQ(order({3, 3}), "A1 B1 A2 B2 A3 B3");
  EXPECT_EQ(order({5, 2}), "A1 B1 A2 B2 A3 B1 A4 B2 A5 B1");
  EXPECT_EQ(order({2, 5}), "A1 B1 A2 B2 A1 B3 A2 B4 A1 B5");
  // One space stands between entries, so spaces plus one is their number: 3 files times 4 rounds.
  EXPECT_EQ(order({4, 2, 3}).count(' ') + 1, 12);
  EXPECT_EQ(order({2, 0, 2}), "A1 C1 A2 C2");  // a file without pages adds nothing
  EXPECT_EQ(order({}), "");
  // Each row whose count differs from the first row's is asked about once.
  EXPECT_EQ(uneven_rows({4, 4, 2}), QList<int>({2}));
  // The first row is the measure, not the longest: both rows of 4 are reported because row 0 has
  // 2.
  EXPECT_EQ(uneven_rows({2, 4, 4}), QList<int>({1, 2}));
  EXPECT_EQ(uneven_rows({4, 2, 3}), QList<int>({1, 2}));
  EXPECT_TRUE(uneven_rows({3}).isEmpty());
}

// The count is the number of files with pages times the longest file, so {2, 0, 2} gives 2 * 2 =
// 4. It must agree with the length of the real list wherever that is small enough to build.
TEST(CombinePlan, InterleaveIsCountedWithoutListingIt) {
  const QList<QList<int>> small = {{3, 3}, {5, 2}, {4, 2, 3}, {2, 0, 2}, {}, {0, 0}};
  for (const QList<int>& counts : small) EXPECT_EQ(interleave_count(counts), interleave_pages(counts).size());
  // Short files repeat up to the longest: 300 one-page files beside one of 1000 pages give 301,000 pages.
  QList<int> many(300, 1);
  many << 1000;
  EXPECT_EQ(interleave_count(many), 301000);
  // The product, 6442450941, needs 64 bits, and a list of that length could not reasonably be
  // built.
  EXPECT_EQ(interleave_count({2147483647, 2147483647, 1}), 3 * qint64(2147483647));
}

// The joined page adds its size only along the joining side; across it, the sheet keeps the main
// page's size. On the left, 595 + 300 gives 895 wide, while the height stays 842 although the
// joined page is 900 high. The page at the origin comes first, so joined_first holds for left and
// bottom, where the main page is shifted.
TEST(CombinePlan, JoinOnEachSide) {
  const struct {
    const char* side;
    double w, h, jw, jh;
    double pw, ph;
    bool joined_first;
    Place first, second;
  } cases[] = {
      {"left", 595, 842, 300, 900, 895, 842, true, {0, 0, 300, 900}, {300, 0, 595, 842}},
      {"right", 595, 842, 300, 900, 895, 842, false, {0, 0, 595, 842}, {595, 0, 300, 900}},
      {"top", 595, 842, 595, 100, 595, 942, false, {0, 0, 595, 842}, {0, 842, 595, 100}},
      {"bottom", 595, 842, 595, 100, 595, 942, true, {0, 0, 595, 100}, {0, 100, 595, 842}},
  };
  for (const auto& c : cases) {
    const JoinPage p = join_page(c.side, c.w, c.h, c.jw, c.jh);
    EXPECT_EQ(p.width, c.pw) << c.side;
    EXPECT_EQ(p.height, c.ph) << c.side;
    EXPECT_EQ(p.joined_first, c.joined_first) << c.side;
    for (auto [got, want] : {std::pair{p.first, c.first}, std::pair{p.second, c.second}}) {
      EXPECT_EQ(got.x, want.x) << c.side;
      EXPECT_EQ(got.y, want.y) << c.side;
      EXPECT_EQ(got.w, want.w) << c.side;
      EXPECT_EQ(got.h, want.h) << c.side;
    }
  }
  EXPECT_EQ(join_suffix("left"), "_Join_left.pdf");
}

// Sizes add up along one axis and the larger one counts on the other: side by side, 595 + 842 =
// 1437 wide and 842 high. The second cell starts where the first ends.
TEST(CombinePlan, AttachCellsSideBySideOrStacked) {
  const AttachLayout h = attach_layout(true, {595, 842}, {842, 595});
  EXPECT_EQ(h.width, 1437);
  EXPECT_EQ(h.height, 842);
  EXPECT_EQ(h.cells[1].x, 595);
  EXPECT_EQ(h.cells[1].y, 0);
  const AttachLayout v = attach_layout(false, {595, 842}, {842, 595});
  EXPECT_EQ(v.width, 842);
  EXPECT_EQ(v.height, 1437);
  EXPECT_EQ(v.cells[1].x, 0);
  EXPECT_EQ(v.cells[1].y, 842);
}
