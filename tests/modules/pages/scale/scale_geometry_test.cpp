// One page's scaling as a plain computation, with the numbers a US Letter page (612 x 792) gives.
#include "modules/pages/scale/scale_geometry.h"

#include <gtest/gtest.h>

namespace {

// Checks the scaling arithmetic without a window or a file: page size, target and options go in,
// and the output page, the placed copies and the coloured bands come out, in points. One table
// covers the fits, the repeats and the one-sided stretch, and compares bands by number; a separate
// test checks where the bands lie. The remaining tests cover pages outside the selection and the
// limit on repeated copies.
struct Case {
  const char* name;
  double pw, ph;
  ScaleTarget target;
  ScaleOptions options;
  double w, h;                       // output page
  QList<ScaleBox> placements;
  int bands;
};

// The tolerance of 0.01 point absorbs the rounding of the expected values, which are written to
// two decimals.
void expect_box(const ScaleBox& got, const ScaleBox& want, const char* name) {
  EXPECT_NEAR(got.x, want.x, 0.01) << name;
  EXPECT_NEAR(got.y, want.y, 0.01) << name;
  EXPECT_NEAR(got.w, want.w, 0.01) << name;
  EXPECT_NEAR(got.h, want.h, 0.01) << name;
}

// Lets the table write the fits as 0 and 1. The last flag asks for bands and is on unless a case
// turns it off, so a case without bands shows that its fit makes none.
ScaleOptions opts(bool exact, bool crop, bool stretch, bool repeat, bool side, bool bands = true) {
  return ScaleOptions{exact, crop, stretch, repeat, side, bands};
}

} // namespace

TEST(ScaleGeometry, PagesMeetTheirTargets) {
  // 200 / 25.4 x 72 = 566.93 and 210 / 25.4 x 72 = 595.28.
  const double mm200 = 566.93, mm210 = 595.28;
  // An empty target side follows the proportion: 792 x 566.93 / 612 = 733.67. With both sides
  // given, the fit inside takes the smaller factor, 595.28 / 792 = 0.7516, giving a width of
  // 459.99 and margins of (595.28 - 459.99) / 2 = 67.65. Crop takes the larger, 595.28 / 612,
  // giving a height of 770.36 and an offset of (595.28 - 770.36) / 2 = -87.54. Repeat counts whole
  // copies: 708.66 / 200 gives 3, 141.73 / 200 gives none.
  const Case cases[] = {
      {"width 200", 612, 792, {mm200, {}}, opts(0, 0, 0, 0, 0), 566.93, 733.67, {{0, 0, 566.93, 733.67}}, 0},
      {"height 100", 612, 792, {{}, 283.46}, opts(0, 0, 0, 0, 0), 219.04, 283.46, {{0, 0, 219.04, 283.46}}, 0},
      {"210 x 210 increase", 612, 792, {mm210, mm210}, opts(1, 0, 0, 0, 0), mm210, mm210,
       {{67.65, 0, 459.99, mm210}}, 2},
      {"same, no colour", 612, 792, {mm210, mm210}, opts(1, 0, 0, 0, 0, false), mm210, mm210,
       {{67.65, 0, 459.99, mm210}}, 0},
      {"210 x 210 crop", 612, 792, {mm210, mm210}, opts(0, 1, 0, 0, 0), mm210, mm210, {{0, -87.54, mm210, 770.36}}, 0},
      {"210 x 210 stretch", 612, 792, {mm210, mm210}, opts(0, 0, 1, 0, 0), mm210, mm210, {{0, 0, mm210, mm210}}, 0},
      {"no fit ticked fits inside, no bands", 612, 792, {mm210, mm210}, opts(0, 0, 0, 0, 0), mm210, mm210,
       {{67.65, 0, 459.99, mm210}}, 0},
      {"repeat 250", 200, 300, {708.66, {}}, opts(0, 0, 0, 1, 0), 708.66, 300,
       {{0, 0, 200, 300}, {200, 0, 200, 300}, {400, 0, 200, 300}}, 0},
      {"repeat 50", 200, 300, {141.73, {}}, opts(0, 0, 0, 1, 0), 141.73, 300, {}, 0},
      {"repeat height, exact multiple", 200, 300, {{}, 900}, opts(0, 0, 0, 1, 0), 200, 900,
       {{0, 0, 200, 300}, {0, 300, 200, 300}, {0, 600, 200, 300}}, 0},
      {"stretch side width", 612, 792, {mm200, {}}, opts(0, 0, 0, 0, 1), 566.93, 792, {{0, 0, 566.93, 792}}, 0},
      {"stretch side height", 612, 792, {{}, 500}, opts(0, 0, 0, 0, 1), 612, 500, {{0, 0, 612, 500}}, 0},
      {"percentage 50 width", 612, 792, {306, {}}, opts(0, 0, 0, 0, 0), 306, 396, {{0, 0, 306, 396}}, 0},
      {"largest: letter in 612 x 841.89", 612, 792, {612, 841.89}, opts(1, 0, 0, 0, 0), 612, 841.89,
       {{0, 24.945, 612, 792}}, 2},
      {"largest: A4 in 612 x 841.89", 595.28, 841.89, {612, 841.89}, opts(1, 0, 0, 0, 0), 612, 841.89,
       {{8.36, 0, 595.28, 841.89}}, 2},
  };
  for (const Case& c : cases) {
    const ScalePage p = scale_page(c.pw, c.ph, c.target, c.options);
    EXPECT_NEAR(p.w, c.w, 0.01) << c.name;
    EXPECT_NEAR(p.h, c.h, 0.01) << c.name;
    // Fatal on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(p.placements.size(), c.placements.size()) << c.name;
    for (qsizetype i = 0; i < p.placements.size(); ++i) expect_box(p.placements[i], c.placements[i], c.name);
    EXPECT_EQ(p.bands.size(), c.bands) << c.name;
  }
}

// The order of the bands is part of the check: left before right, bottom before top, with y
// growing upwards.
TEST(ScaleGeometry, BandsFillTheMarginsOfTheFit) {
  const ScalePage p = scale_page(612, 792, {595.28, 595.28}, ScaleOptions{true, false, false, false, false, true});
  ASSERT_EQ(p.bands.size(), 2);
  expect_box(p.bands[0], {0, 0, 67.65, 595.28}, "left");
  expect_box(p.bands[1], {595.28 - 67.65, 0, 67.65, 595.28}, "right");
  const ScalePage letter = scale_page(612, 792, {612, 841.89}, ScaleOptions{true, false, false, false, false, true});
  ASSERT_EQ(letter.bands.size(), 2);
  expect_box(letter.bands[0], {0, 0, 612, 24.945}, "bottom");
  expect_box(letter.bands[1], {0, 841.89 - 24.945, 612, 24.945}, "top");
  // The placement scale: 566.93 / 612.
  const ScalePage w = scale_page(612, 792, {566.93, {}}, {});
  EXPECT_NEAR(w.placements[0].w / 612, 0.92636, 1e-5);
}

// Such a page gets a single placement at the origin in its own size, so it can be drawn in the
// same way as a scaled one.
TEST(ScaleGeometry, UnselectedPagesKeepTheirSize) {
  const ScalePage p = scale_unselected_page(300, 400);
  EXPECT_EQ(p.w, 300);
  EXPECT_EQ(p.h, 400);
  ASSERT_EQ(p.placements.size(), 1);
  expect_box(p.placements[0], {0, 0, 300, 400}, "own size");
}

// A one-point page repeated to 1e9 points would need a billion placements; the flag is set and the
// list stays empty. 100000 copies still pass, so the limit lies between the two.
TEST(ScaleGeometry, RepeatCountsAreBounded) {
  const ScalePage p = scale_page(1, 1, {1e9, {}}, ScaleOptions{false, false, false, true, false, false});
  EXPECT_TRUE(p.too_many_copies);
  EXPECT_TRUE(p.placements.isEmpty());
  EXPECT_FALSE(scale_page(1, 1, {100000, {}}, ScaleOptions{false, false, false, true, false, false}).too_many_copies);
}
