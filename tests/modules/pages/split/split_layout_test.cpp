#include "modules/pages/split/split_layout.h"

#include "shared/module1.h"

#include <gtest/gtest.h>

namespace {

struct Window { double from, to; };  // what a written part shows of the page, along the split

SplitInput input(double W, double H, QStringList rows, int type = 0, bool horizontal = true, bool first = true,
                 double o = 0, double m = 0) {
  SplitInput in;
  in.W = W;
  in.H = H;
  in.rows = rows;
  in.val_type = type;
  in.horizontal = horizontal;
  in.first_side = first;
  in.overlap = o;
  in.margin = m;
  return in;
}

// The window of a written part: the page placed at x (or y) and cut by the page's width (height).
QList<Window> windows(const SplitInput& in) {
  QList<Window> out;
  for (const SplitPart& p : split_plan(in).parts) {
    if (!p.written) continue;
    if (in.horizontal)
      out.append({-p.x, -p.x + p.page_w});
    else
      out.append({-(p.y - in.margin), -(p.y - in.margin) + p.page_h - in.margin});
  }
  return out;
}

void expect_windows(const SplitInput& in, const QList<Window>& want, const char* name) {
  const QList<Window> got = windows(in);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (qsizetype i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].from, want[i].from, 0.005) << name << " part " << i;
    EXPECT_NEAR(got[i].to, want[i].to, 0.005) << name << " part " << i;
  }
}

class SplitLayout : public ::testing::Test {
protected:
  void SetUp() override { Module1::pref_unit = "mm"; }
};

} // namespace

TEST_F(SplitLayout, WindowsOntoThePage) {
  expect_windows(input(600, 400, {"1", "1"}), {{0, 300}, {300, 600}}, "L-R halves");
  expect_windows(input(600, 400, {"1", "1"}, 0, true, true, 10), {{0, 310}, {290, 600}}, "L-R overlap");
  expect_windows(input(600, 400, {"1", "1"}, 0, true, false, 10), {{290, 600}, {0, 310}}, "R-L overlap");
  expect_windows(input(600, 400, {"1", "-1", "1"}), {{0, 200}, {400, 600}}, "dropped middle");
  expect_windows(input(600, 400, {"1", "1", "1"}, 0, true, true, 5), {{0, 205}, {195, 400}, {395, 600}}, "L-R three");
  expect_windows(input(600, 400, {"1", "1", "1"}, 0, true, false, 5), {{395, 600}, {200, 405}, {0, 205}},
                 "R-L three");
  expect_windows(input(300, 400, {"1", "1"}, 0, false, true, 10), {{0, 210}, {190, 400}}, "B-T");
  expect_windows(input(300, 400, {"1", "1"}, 0, false, false, 10), {{190, 400}, {0, 210}}, "T-B");
  expect_windows(input(300, 400, {"25", "75"}, 1, false, false), {{300, 400}, {0, 300}}, "T-B percent");
}

TEST_F(SplitLayout, PageSizesAndPlacesWithTheMargin) {
  const SplitPlan h = split_plan(input(600, 400, {"1", "1"}, 0, true, true, 10, 20));
  ASSERT_EQ(h.parts.size(), 2);
  EXPECT_DOUBLE_EQ(h.parts[0].page_w, 310);
  EXPECT_DOUBLE_EQ(h.parts[0].page_h, 420);
  EXPECT_DOUBLE_EQ(h.parts[1].x, -290);
  EXPECT_DOUBLE_EQ(h.parts[1].y, 20);
  const SplitPlan v = split_plan(input(300, 400, {"1", "1"}, 0, false, true, 10, 20));
  EXPECT_DOUBLE_EQ(v.parts[0].page_w, 300);
  EXPECT_DOUBLE_EQ(v.parts[0].page_h, 230);
  EXPECT_DOUBLE_EQ(v.parts[1].y, -190 + 20);
}

TEST_F(SplitLayout, PercentagesValuesAndTheRemainder) {
  // "30", "?": the warning counts 30, the remainder 70.
  SplitPlan p = split_plan(input(600, 400, {"30", "?"}, 1));
  EXPECT_EQ(p.remainder_row, 1);
  EXPECT_EQ(p.remainder_text, "70");
  EXPECT_DOUBLE_EQ(p.parts[0].size, 180);
  EXPECT_DOUBLE_EQ(p.parts[1].size, 420);
  EXPECT_EQ(split_percent_warning({"30", "?"}), "Warning : Split value covers only 30 %");
  EXPECT_EQ(split_percent_warning({"60", "60"}), "Warning : Split value covers only 120 %");
  EXPECT_EQ(split_percent_warning({"50", "49.5"}), "Warning : Split value covers only 99.5 %");
  EXPECT_EQ(split_percent_warning({"50", "-50"}), "");
  p = split_plan(input(600, 400, {"60", "60"}, 1));
  EXPECT_DOUBLE_EQ(p.parts[1].size, 360);

  // Value in mm on an A4 width: 100 mm and the 110 mm left.
  p = split_plan(input(595.28, 841.89, {"100", "?"}, 2));
  EXPECT_EQ(p.remainder_text, "110");
  EXPECT_NEAR(p.parts[0].size, 283.46, 0.001);
  EXPECT_NEAR(p.parts[1].size, 311.82, 0.001);  // the page's own width less the first part

  // "-?": a dropped remainder keeps its place.
  p = split_plan(input(600, 400, {"-?", "50"}, 1));
  EXPECT_EQ(p.remainder_text, "-50");
  EXPECT_FALSE(p.parts[0].written);
  EXPECT_TRUE(p.parts[1].written);
  EXPECT_DOUBLE_EQ(p.parts[1].x, -300);
}

TEST_F(SplitLayout, TheRemainderOfLengthsCoversThePageExactlyInEveryUnit) {
  const struct {
    const char* unit;
    double W;
    QStringList rows;
    double first;  // the first part in points, as its text converts
  } cases[] = {
      {"in", 600, {"4", "?"}, 288},
      {"cm", 600, {"4", "?"}, 113.39},
      {"mm", 600, {"3.7", "?"}, 10.49},
      {"mm", 600, {"12.5", "?"}, 35.43},
      {"pt", 600, {"1.25", "?"}, 1.25},
      {"in", 595.28, {"?", "2.5"}, 415.28},  // the remainder first: the second row is 180 pt
      {"cm", 841.89, {"-4", "?"}, 113.39},    // a dropped row still takes its place
  };
  for (const auto& c : cases) {
    Module1::pref_unit = c.unit;
    for (bool horizontal : {true, false}) {
      const SplitPlan p = split_plan(input(c.W, c.W, c.rows, 2, horizontal));
      ASSERT_EQ(p.parts.size(), 2);
      EXPECT_NEAR(p.parts[0].size, c.first, 1e-9) << c.unit << " " << c.rows.join(',').toStdString();
      EXPECT_NEAR(p.parts[0].size + p.parts[1].size, c.W, 1e-9) << c.unit << " " << c.rows.join(',').toStdString();
    }
  }
  // A replayed length shown rounded counts at its own length, and the remainder follows it.
  Module1::pref_unit = "in";
  SplitInput in = input(600, 400, {"0.49", "?"}, 2);
  in.row_points = {35.43, std::nullopt};
  const SplitPlan p = split_plan(in);
  EXPECT_DOUBLE_EQ(p.parts[0].size, 35.43);
  EXPECT_NEAR(p.parts[1].size, 600 - 35.43, 1e-9);
}

TEST_F(SplitLayout, PartsOfNoSizeWriteNoPage) {
  SplitPlan p = split_plan(input(600, 400, {"50", "50", "?"}, 1));
  EXPECT_EQ(p.remainder_text, "0");
  EXPECT_TRUE(p.parts[1].written);
  EXPECT_FALSE(p.parts[2].written);
  p = split_plan(input(600, 400, {"0", "1"}, 2));
  EXPECT_FALSE(p.parts[0].written);
  // With an overlap the strip alone is a page.
  p = split_plan(input(600, 400, {"0", "100"}, 1, true, true, 10));
  EXPECT_TRUE(p.parts[0].written);
  EXPECT_DOUBLE_EQ(p.parts[0].page_w, 10);
  // An overlap no page can hold writes nothing.
  p = split_plan(input(600, 400, {"1"}, 0, true, true, 1e308 * 10));
  EXPECT_FALSE(p.parts[0].written);
  // No rows: no parts.
  EXPECT_TRUE(split_plan(input(600, 400, {}, 0)).parts.isEmpty());
}

TEST_F(SplitLayout, WholeCopiesAndCoverHalves) {
  const SplitPart whole = split_whole(600, 400, 20);
  EXPECT_DOUBLE_EQ(whole.page_w, 600);
  EXPECT_DOUBLE_EQ(whole.page_h, 420);
  EXPECT_DOUBLE_EQ(whole.x, 0);
  EXPECT_DOUBLE_EQ(whole.y, 20);
  const SplitPart front = split_cover(600, 400, 20, true);
  const SplitPart back = split_cover(600, 400, 20, false);
  EXPECT_DOUBLE_EQ(front.page_w, 300);
  EXPECT_DOUBLE_EQ(front.x, -300);  // the right half shows
  EXPECT_DOUBLE_EQ(back.x, 0);      // the left half shows
  EXPECT_DOUBLE_EQ(back.page_h, 420);
}
