// The resize geometry as plain computations: margin pages, cut marks, the mirrored copies of the
// bleed, the set-size anchors, fills, captions and the output name.
#include "modules/pages/resize/resize_layout.h"

#include <gtest/gtest.h>

namespace {

void expect_rect(const ResizeRect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.w, w, 1e-9);
  EXPECT_NEAR(r.h, h, 1e-9);
}

} // namespace

TEST(ResizeLayout, MarginsGrowAndCropThePage) {
  // Margins are listed as left, right, top, bottom: 600 + 10 + 20 = 630 and 800 + 30 + 40 = 870.
  // The page's origin moves by the left and bottom margins, to (10, 40).
  const ResizeMarginPage p = resize_margin_page(600, 800, {10, 20, 30, 40}, 0, 2.83);
  EXPECT_DOUBLE_EQ(p.w, 630);
  EXPECT_DOUBLE_EQ(p.h, 870);
  EXPECT_DOUBLE_EQ(p.x, 10);
  EXPECT_DOUBLE_EQ(p.y, 40);
  ASSERT_EQ(p.fills.size(), 4);
  // The side strips take the full height and the bottom and top strips the full width, so they
  // overlap in the corners. The right one starts at 10 + 600 = 610, the top one at 40 + 800 = 840.
  expect_rect(p.fills[0], 0, 0, 10, 870);
  expect_rect(p.fills[1], 610, 0, 20, 870);
  expect_rect(p.fills[2], 0, 0, 630, 40);
  expect_rect(p.fills[3], 0, 840, 630, 30);
  EXPECT_TRUE(p.cut_marks.isEmpty());

  // A negative margin crops and gets no fill; a zero margin gets none either.
  const ResizeMarginPage c = resize_margin_page(600, 800, {-20, 0, 0, 5}, 0, 2.83);
  EXPECT_DOUBLE_EQ(c.w, 580);
  // The negative x pushes the cropped 20 pt out over the left edge of the new page.
  EXPECT_DOUBLE_EQ(c.x, -20);
  ASSERT_EQ(c.fills.size(), 1);
  expect_rect(c.fills[0], 0, 0, 580, 5);
}

TEST(ResizeLayout, CutMarksStandOffTheCorners) {
  // Marks are 10 long and start 2.83 away from the corner, so the first runs from 17.17 to 7.17 at
  // the height of the page's lower edge.
  const ResizeMarginPage p = resize_margin_page(100, 200, {20, 20, 20, 20}, 10, 2.83);
  ASSERT_EQ(p.cut_marks.size(), 8);
  // Lower left horizontal and vertical, upper right vertical.
  EXPECT_DOUBLE_EQ(p.cut_marks[0].x1, 20 - 2.83);
  EXPECT_DOUBLE_EQ(p.cut_marks[0].x2, 20 - 2.83 - 10);
  EXPECT_DOUBLE_EQ(p.cut_marks[0].y1, 20);
  EXPECT_DOUBLE_EQ(p.cut_marks[1].y1, 20 - 2.83);
  EXPECT_DOUBLE_EQ(p.cut_marks[1].x1, 20);
  EXPECT_DOUBLE_EQ(p.cut_marks[7].x1, 120);
  EXPECT_DOUBLE_EQ(p.cut_marks[7].y1, 220 + 2.83);
  EXPECT_DOUBLE_EQ(p.cut_marks[7].y2, 220 + 2.83 + 10);
}

TEST(ResizeLayout, MirroredSelectionsSwapOnEvenPages) {
  const ResizeMargins m{1, 2, 3, 4};
  struct Case {
    const char* sel;
    int page;
    double l, r, t, b;
  } cases[] = {
      {"Right,Left", 1, 1, 2, 3, 4}, {"Right,Left", 2, 2, 1, 3, 4}, {"right,left", 4, 2, 1, 3, 4},
      {"Bottom,Top", 2, 1, 2, 4, 3}, {"Bottom,Top", 3, 1, 2, 3, 4}, {"Right, Left", 2, 1, 2, 3, 4},
      {"All", 2, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    const ResizeMargins got = resize_page_margins(m, c.sel, c.page);
    EXPECT_EQ(got.left, c.l) << c.sel << " " << c.page;
    EXPECT_EQ(got.right, c.r) << c.sel << " " << c.page;
    EXPECT_EQ(got.top, c.t) << c.sel << " " << c.page;
    EXPECT_EQ(got.bottom, c.b) << c.sel << " " << c.page;
  }
}

TEST(ResizeLayout, BleedCopiesAreTheMirrorsOfEachEdge) {
  // With the page placed at (10, 20), a mirror across the far edge needs twice the page size plus
  // the offset: 2 * 600 + 10 = 1210 and 2 * 800 + 20 = 1620.
  const auto ms = resize_bleed_matrices(600, 800, 10, 20);
  const ResizeMatrix expected[8] = {
      {-1, 0, 0, 1, 1210, 20}, {-1, 0, 0, 1, 10, 20},     {1, 0, 0, -1, 10, 20},     {1, 0, 0, -1, 10, 1620},
      {-1, 0, 0, -1, 10, 20},  {-1, 0, 0, -1, 1210, 20},  {-1, 0, 0, -1, 1210, 1620}, {-1, 0, 0, -1, 10, 1620},
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ms[i], expected[i]) << i;
  // Each copy meets the page's edge: the right copy maps the page's right edge (u = 600) onto it.
  EXPECT_DOUBLE_EQ(ms[0][0] * 600 + ms[0][4], 610);
  EXPECT_DOUBLE_EQ(ms[3][3] * 800 + ms[3][5], 820);
}

TEST(ResizeLayout, AnchorsPlaceThePageUnclamped) {
  struct Case {
    double tw, th, w, h;
    int anchor;
    double x, y;
    int strips;
  } cases[] = {
      {842, 595, 595, 842, 4, 123.5, -123.5, 2},
      {600, 800, 400, 500, 2, 200, 300, 2},
      {600, 800, 400, 500, 0, 0, 300, 2},
      {600, 800, 400, 500, 6, 0, 0, 2},
      {600, 800, 400, 500, 8, 200, 0, 2},
      {600, 800, 400, 500, 4, 100, 150, 4},
      {600, 800, 400, 500, 1, 100, 300, 3},
      {600, 800, 400, 500, 3, 0, 150, 3},
      {600, 800, 400, 500, 5, 200, 150, 3},
      {600, 800, 400, 500, 7, 100, 0, 3},
      {500, 500, 500, 500, 2, 0, 0, 0},
      {100, 100, 300, 300, 4, -100, -100, 0},
  };
  // The strip count follows from where space is left: two at a corner, three at the middle of an
  // edge, four around the centre. A page as large as the target or larger gets none, and its
  // position may be negative, as in (100 - 300) / 2 = -100.
  for (const Case& c : cases) {
    const ResizeSetPage p = resize_set_page(c.tw, c.th, c.w, c.h, c.anchor);
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.anchor;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.anchor;
    EXPECT_EQ(p.strips.size(), c.strips) << c.anchor;
  }
  const ResizeSetPage centre = resize_set_page(842, 595, 595, 842, 4);
  expect_rect(centre.strips[0], 0, 0, 123.5, 595);
  expect_rect(centre.strips[1], 718.5, 0, 123.5, 595);
  const ResizeSetPage top_right = resize_set_page(600, 800, 400, 500, 2);
  // The left strip takes the full height and the bottom one the full width, so they overlap in the
  // lower left corner.
  expect_rect(top_right.strips[0], 0, 0, 200, 800);
  expect_rect(top_right.strips[1], 0, 0, 600, 300);
}

TEST(ResizeLayout, FillTexts) {
  int calls = 0;
  // Returning the top of the range makes the random fill predictable, and the counter shows that
  // fixed colours draw no numbers.
  auto draw = [&calls](int lo, int hi) {
    ++calls;
    return hi;  // the top of each range
  };
  // No fill at all is a different result from "0 0 0 0" below, which is a fill whose four values
  // are zero.
  EXPECT_FALSE(resize_fill("None", draw));
  EXPECT_FALSE(resize_fill("none", draw));
  EXPECT_FALSE(resize_fill("WHITE", draw));
  EXPECT_EQ(*resize_fill("0 1 1 0", draw), (std::array<double, 4>{0, 1, 1, 0}));
  EXPECT_EQ(*resize_fill("0 0 0 0", draw), (std::array<double, 4>{0, 0, 0, 0}));
  // Text that holds no numbers becomes four zeros, and a short list is filled up with zeros.
  EXPECT_EQ(*resize_fill("Gradient", draw), (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(*resize_fill("0.5 0.25", draw), (std::array<double, 4>{0.5, 0.25, 0, 0}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(*resize_fill("random", draw), (std::array<double, 4>{1, 1, 1, 0.3}));
  EXPECT_EQ(calls, 4);
}

TEST(ResizeLayout, CaptionTokensInAnyCase) {
  EXPECT_EQ(resize_caption("[filename] p[PAGE] on [Date]", "a.pdf", "01-02-2026", 7), "a.pdf p7 on 01-02-2026");
  EXPECT_EQ(resize_caption("   ", "a.pdf", "d", 1), "   ");
  // A name holding a token is not searched again.
  EXPECT_EQ(resize_caption("[filename]", "x[page].pdf", "d", 3), "x[page].pdf");
}

TEST(ResizeLayout, Selection) {
  EXPECT_TRUE(resize_page_selected(false, ",1,", 1));
  // The page is looked up with its commas, so ",11," is not found in ",1,". When the first
  // argument is true the list is not consulted, as the next line shows.
  EXPECT_FALSE(resize_page_selected(false, ",1,", 11));
  EXPECT_TRUE(resize_page_selected(true, ",1,", 11));
}
