#include "modules/imposition/ups/ups_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <limits>

TEST(UpsRunLengths, CutMarksGuttersAndSheet) {
  // Typed print area: 315 mm + tolerance − room for the marks.
  UpsRunInput in;
  in.cut_marks = true;
  in.bleed = 8.5; in.bleed_length = 2.83; in.bleed_offset = 2.83;
  in.sh_wd = 907.09; in.sh_ht = 1346.46; in.prt_wd = 892.91; in.prt_ht = 1275.59;
  in.size_tol = 1.0;
  UpsRunLengths r = ups_run_lengths(in);
  EXPECT_NEAR(r.opx, 882.59, 1e-9);
  EXPECT_DOUBLE_EQ(r.osx, 907.09);
  EXPECT_DOUBLE_EQ(r.bl, 8.5);

  // Cut marks off: nothing counts, the area is not narrowed.
  in.cut_marks = false;
  r = ups_run_lengths(in);
  EXPECT_EQ(r.bl, 0); EXPECT_EQ(r.bll, 0); EXPECT_EQ(r.blo, 0);
  EXPECT_NEAR(r.opx, 893.91, 1e-9);

  // Length and offset summing to 0: no room taken.
  in.cut_marks = true;
  in.bleed_length = 1.0; in.bleed_offset = -1.0;
  r = ups_run_lengths(in);
  EXPECT_NEAR(r.opx, 893.91, 1e-9);
  EXPECT_EQ(r.blo, -1.0);

  // Auto Sheet Size: 3 × 2 of the last page with gutters and the marks' room.
  UpsRunInput a;
  a.cut_marks = true; a.bleed_length = 2.83; a.bleed_offset = 2.83;
  a.xg = 14.17; a.yg = 14.17;
  a.auto_size = true; a.columns = 3; a.rows = 2; a.last_w = 595.28; a.last_h = 841.89;
  r = ups_run_lengths(a);
  EXPECT_NEAR(r.osx, 1825.50, 1e-9);
  EXPECT_NEAR(r.osy, 1709.27, 1e-9);
  EXPECT_NEAR(r.opx, 1814.18, 1e-9);
  EXPECT_NEAR(r.opy, 1697.95, 1e-9);
}

namespace {
UpsLayoutInput example_one() {
  UpsLayoutInput in;
  in.osx = 1000; in.osy = 1400; in.opx = 961; in.opy = 1351;
  in.xg = 4; in.yg = 6;
  in.page_w = 250; in.page_h = 160;
  return in;
}
UpsLayoutInput example_two() {
  UpsLayoutInput in;
  in.osx = 900; in.osy = 1300; in.opx = 871; in.opy = 1251;
  in.xg = 10; in.yg = 5;
  in.page_w = 240; in.page_h = 155;
  in.auto_rotate = true;
  return in;
}
}  // namespace

TEST(UpsLayout, WorkedExamples) {
  UpsLayoutInput in = example_one();
  UpsLayout L = ups_layout(in);
  EXPECT_EQ(L.stop, UpsLayoutStop::None);
  EXPECT_EQ(L.pmode, "p");
  EXPECT_EQ(L.ocol, 3); EXPECT_EQ(L.orow, 8);
  EXPECT_DOUBLE_EQ(L.plm, 121); EXPECT_DOUBLE_EQ(L.pbm, 39);
  EXPECT_EQ(L.total, 24);

  in.mixed = true;
  L = ups_layout(in);
  EXPECT_TRUE(L.extra_columns); EXPECT_FALSE(L.extra_rows);
  EXPECT_EQ(L.aocol, 1); EXPECT_EQ(L.aorow, 5);
  EXPECT_DOUBLE_EQ(L.plm, 38); EXPECT_DOUBLE_EQ(L.pbm, 39);
  EXPECT_EQ(L.total, 29);

  L = ups_layout(example_two());
  EXPECT_EQ(L.pmode, "l");
  EXPECT_EQ(L.rocol, 5); EXPECT_EQ(L.rorow, 5);
  EXPECT_EQ(L.ocol, 5); EXPECT_EQ(L.orow, 5);
  EXPECT_DOUBLE_EQ(L.cw, 155); EXPECT_DOUBLE_EQ(L.ch, 240);
  EXPECT_DOUBLE_EQ(L.ogx, 5); EXPECT_DOUBLE_EQ(L.ogy, 10);
  EXPECT_DOUBLE_EQ(L.plm, 52.5); EXPECT_DOUBLE_EQ(L.pbm, 30);
  EXPECT_EQ(L.total, 25);
  EXPECT_DOUBLE_EQ(L.w, 240); EXPECT_DOUBLE_EQ(L.h, 155);
}

TEST(UpsLayout, CountsOrientationAndStops) {
  struct Case {
    const char* name;
    std::optional<double> cols, rows;
    bool auto_rotate, fit;
    UpsLayoutStop stop;
    const char* pmode;
    int ocol, orow;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"typed 2.9 columns count 2", 2.9, std::nullopt, false, false, UpsLayoutStop::None, "p", 2, 8},
      {"0 columns, no auto rotate", 0.0, std::nullopt, false, false, UpsLayoutStop::SheetTooSmall, "p", 0, 0},
      {"0 columns, auto rotate wins", 0.0, std::nullopt, true, false, UpsLayoutStop::None, "l", 5, 5},
      {"negative rows", std::nullopt, -2.0, false, false, UpsLayoutStop::SheetTooSmall, "p", 0, 0},
      {"typed counts dropped when turned wins", 1.0, 1.0, true, false, UpsLayoutStop::None, "l", 5, 5},
      {"fit without counts", std::nullopt, std::nullopt, false, true, UpsLayoutStop::NeedRowsOrColumns, "p", 0, 0},
      {"infinite typed count", inf, 1.0, false, false, UpsLayoutStop::SheetTooSmall, "p", 0, 0},
      {"absurd typed counts", 1e6, 1e6, false, false, UpsLayoutStop::SheetTooSmall, "p", 0, 0},
  };
  for (const auto& c : cases) {
    UpsLayoutInput in = example_one();
    in.columns = c.cols; in.rows = c.rows;
    in.auto_rotate = c.auto_rotate; in.fit_page = c.fit;
    const UpsLayout L = ups_layout(in);
    EXPECT_EQ(L.stop, c.stop) << c.name;
    if (c.stop != UpsLayoutStop::None) continue;
    EXPECT_EQ(L.pmode, c.pmode) << c.name;
    EXPECT_EQ(L.ocol, c.ocol) << c.name;
    EXPECT_EQ(L.orow, c.orow) << c.name;
  }
  EXPECT_EQ(ups_layout_message(UpsLayoutStop::SheetTooSmall), "Sheet size is small.");
  EXPECT_EQ(ups_layout_message(UpsLayoutStop::NeedRowsOrColumns),
            "Please enter the number of rows and/or columns");
}

TEST(UpsLayout, TieStaysUprightAndGuttersFollowCopy) {
  // A square page on a square area: both orientations hold the same count.
  UpsLayoutInput in;
  in.osx = in.osy = 1000; in.opx = in.opy = 1000;
  in.page_w = in.page_h = 300;
  in.xg = 20; in.yg = 40;
  in.auto_rotate = true;
  UpsLayout L = ups_layout(in);
  EXPECT_EQ(L.pmode, "p");
  EXPECT_EQ(L.ogx, 20); EXPECT_EQ(L.ogy, 40);

  // Turned, with different gutters: columns take yg, rows take xg, block centred on the sheet.
  L = ups_layout(example_two());
  const double right = 900 - (L.plm + L.ocol * L.cw + (L.ocol - 1) * L.ogx);
  const double top = 1300 - (L.pbm + L.orow * L.ch + (L.orow - 1) * L.ogy);
  EXPECT_DOUBLE_EQ(right, L.plm);
  EXPECT_DOUBLE_EQ(top, L.pbm);
}

TEST(UpsLayout, ZeroSizesNeverGiveNonFiniteCounts) {
  for (auto [w, h, g] : {std::tuple{0.0, 100.0, 0.0}, std::tuple{100.0, 0.0, 0.0}, std::tuple{0.0, 0.0, 5.0},
                          std::tuple{std::nan(""), 100.0, 0.0}}) {
    UpsLayoutInput in = example_one();
    in.page_w = w; in.page_h = h; in.xg = g; in.yg = g;
    in.auto_rotate = true; in.mixed = true;
    EXPECT_EQ(ups_layout(in).stop, UpsLayoutStop::SheetTooSmall) << w << "x" << h;
  }
  // Scaled to nothing by a zero length.
  UpsLayoutInput in = example_one();
  in.scale_x = 0.0;
  EXPECT_EQ(ups_layout(in).stop, UpsLayoutStop::SheetTooSmall);
  // Fit with zero columns: the factor is not a finite number.
  in = example_one();
  in.xg = 0; in.fit_page = true; in.columns = 0.0;
  EXPECT_EQ(ups_layout(in).stop, UpsLayoutStop::SheetTooSmall);
}

TEST(UpsLayout, FitAndScale) {
  // Fit with only columns: 2 columns fill the print width; rows as many as fit.
  UpsLayoutInput in = example_one();
  in.fit_page = true; in.columns = 2.0;
  UpsLayout L = ups_layout(in);
  const double f = 961.0 / (2 * 250 + 4);
  EXPECT_DOUBLE_EQ(L.w, 250 * f); EXPECT_DOUBLE_EQ(L.h, 160 * f);
  EXPECT_EQ(L.ocol, 2);
  EXPECT_EQ(L.orow, static_cast<int>(std::floor((1351 + 6) / (160 * f + 6))));

  // Both given: the smaller factor.
  in.rows = 10.0;
  L = ups_layout(in);
  const double fy = 1351.0 / (10 * 160 + 9 * 6);
  EXPECT_DOUBLE_EQ(L.w, 250 * std::min(f, fy));

  struct Case { std::optional<double> sx, sy; bool percent; double w, h; };
  const Case cases[] = {
      {std::nullopt, 50.0, true, 125, 80},   // one percentage scales both sides
      {50.0, std::nullopt, true, 125, 80},
      {50.0, 25.0, true, 125, 40},            // two: each side its own
      {125.0, std::nullopt, false, 125, 80},  // one length keeps the aspect
      {std::nullopt, 80.0, false, 125, 80},
      {100.0, 100.0, false, 100, 100},        // two lengths: exactly that
  };
  for (const auto& c : cases) {
    UpsLayoutInput s = example_one();
    s.scale_x = c.sx; s.scale_y = c.sy; s.percent = c.percent;
    L = ups_layout(s);
    EXPECT_DOUBLE_EQ(L.w, c.w);
    EXPECT_DOUBLE_EQ(L.h, c.h);
    EXPECT_DOUBLE_EQ(L.cw, c.w);
  }
}

TEST(UpsLayout, MixedMarginsGripperCentring) {
  // Extra rows: a page whose leftover width is too small for a turned column.
  UpsLayoutInput in;
  in.osx = 1000; in.osy = 1000; in.opx = 1000; in.opy = 1000;
  in.page_w = 300; in.page_h = 200;
  in.mixed = true;
  UpsLayout L = ups_layout(in);
  // 3 columns (900) leave 100 < 200: no extra column; 5 rows (1000) leave 0: nothing either.
  EXPECT_FALSE(L.extra_columns); EXPECT_FALSE(L.extra_rows); EXPECT_EQ(L.total, 15);
  in.page_h = 180;  // 5 rows = 900, 100 left: still < 300 turned height; try a shorter block
  in.rows = 3.0;    // 540 used, 460 left: one turned row of 300
  L = ups_layout(in);
  EXPECT_TRUE(L.extra_rows);
  EXPECT_EQ(L.aorow, 1);
  EXPECT_EQ(L.aocol, 5);  // floor(1000 / 180)
  EXPECT_EQ(L.total, 9 + 5);
  EXPECT_DOUBLE_EQ(L.pbm, (1000 - 540 - 300) / 2.0);

  // Typed columns wider than the print area: no extras.
  UpsLayoutInput wide = example_one();
  wide.mixed = true; wide.columns = 5.0;
  L = ups_layout(wide);
  EXPECT_FALSE(L.extra_columns); EXPECT_FALSE(L.extra_rows);
  EXPECT_EQ(L.total, 5 * 8);

  // Margins replace the centred values; the gripper only raises.
  UpsLayoutInput m = example_one();
  m.left_margin = 14.17; m.bottom_margin = 10.0;
  m.plate = true; m.gripper = 20; m.bll = 2.83; m.blo = 2.83;
  L = ups_layout(m);
  EXPECT_DOUBLE_EQ(L.plm, 14.17);
  EXPECT_DOUBLE_EQ(L.pbm, 25.66);
  m.gripper = 1;
  m.bottom_margin = std::nullopt;
  EXPECT_DOUBLE_EQ(ups_layout(m).pbm, 39);
  m.plate = false; m.gripper = 500;
  EXPECT_DOUBLE_EQ(ups_layout(m).pbm, 39);

  // Centring wins over margins and gripper; equal margins win over centring.
  m.plate = true;
  m.centre_page = true;
  L = ups_layout(m);
  EXPECT_DOUBLE_EQ(L.ogx, (1000 - 750) / 3.0);
  EXPECT_DOUBLE_EQ(L.plm, L.ogx / 2);
  EXPECT_DOUBLE_EQ(L.ogy, (1400 - 8 * 160) / 8.0);
  EXPECT_DOUBLE_EQ(L.pbm, L.ogy / 2);
  m.equal_margins = true;
  L = ups_layout(m);
  EXPECT_DOUBLE_EQ(L.ogx, 250 / 4.0);
  EXPECT_DOUBLE_EQ(L.plm, L.ogx);
  EXPECT_DOUBLE_EQ(L.ogy, 120 / 9.0);
  EXPECT_DOUBLE_EQ(L.pbm, L.ogy);
}

TEST(UpsPlatePoints, HundredthsWithoutSign) {
  struct Case { double in, out; };
  const Case cases[] = {
      {2919.6850393, 2919.69},  // 1030 mm
      {-1133.8582677, 1133.86}, // 400 mm gripper, sign dropped
      {0, 0},
      {36, 36},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ups_plate_points(c.in), c.out) << c.in;
}
