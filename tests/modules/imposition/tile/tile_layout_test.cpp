// Tiling geometry as a table: margins, counts, the automatic turn, sheet offsets, registered
// backs, the overlap lines, the label origin, the refused settings and the sheet total of a job.
#include "modules/imposition/tile/tile_layout.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>

namespace {

TileSettings base() {
  TileSettings s;
  s.sheet_w = 300;
  s.sheet_h = 400;
  s.print_w = 250;
  s.print_h = 350;
  s.overlap = 10;
  return s;
}

TileSettings a4() {  // 210 × 297 mm, print 190 × 277 mm, overlap 10 mm, in points
  TileSettings s{595.28, 841.89, 538.58, 785.2, 28.35, 0, true};
  return s;
}

// "r,c@x,y" per sheet with "|" / "-" for the column / row dash.
QString sheets(const TilePageLayout& L) {
  QStringList out;
  for (int r = 1; r <= L.rows; ++r)
    for (int c = 1; c <= L.cols; ++c) {
      const TileSheet t = tile_sheet(L, r, c);
      out << QString("%1,%2@%3,%4%5%6")
                 .arg(t.row)
                 .arg(t.col)
                 .arg(t.x + 0.0)
                 .arg(t.y + 0.0)
                 .arg(t.dash_col ? "|" : "")
                 .arg(t.dash_row ? "-" : "");
    }
  return out.join(' ');
}

}  // namespace

TEST(TileLayout, SheetsOfOnePage) {
  struct Case {
    double w, h, info;
    bool auto_rotate;
    const char* expected;  // "sheet WxH cols×rows: sheets", or "fits"
  } cases[] = {
      {600, 400, 0, false,
       "300x400 3x2: 1,1@0,0|- 1,2@-240,0|- 1,3@-480,0- 2,1@0,-340| 2,2@-240,-340| 2,3@-480,-340"},
      {600, 400, 0, true, "400x300 2x2: 1,1@0,0|- 1,2@-340,0- 2,1@0,-240| 2,2@-340,-240"},
      // The second column reaches the page's edge: no third that shows only that edge.
      {480, 400, 0, false, "300x400 2x2: 1,1@0,0|- 1,2@-240,0- 2,1@0,-340| 2,2@-240,-340"},
      {490, 690, 0, false, "300x400 2x2: 1,1@0,0|- 1,2@-240,0- 2,1@0,-340| 2,2@-240,-340"},
      {490.01, 400, 0, false,
       "300x400 3x2: 1,1@0,0|- 1,2@-240,0|- 1,3@-480,0- 2,1@0,-340| 2,2@-240,-340| 2,3@-480,-340"},
      {250, 350, 0, false, "fits"},
      // One tile holds it upright; turned it would need two.
      {250, 350, 0, true, "fits"},
      {240, 340, 0, true, "fits"},
      // Two sheets either way: the planned counts (4 against 2) turn it.
      {300, 350, 0, true, "400x300 1x2: 1,1@0,0- 2,1@0,-240"},
      {600, 400, 20, false,
       "300x400 3x2: 1,1@0,0|- 1,2@-220,0|- 1,3@-440,0- 2,1@0,-340| 2,2@-220,-340| 2,3@-440,-340"},
  };
  for (const Case& c : cases) {
    TileSettings s = base();
    s.info = c.info;
    s.auto_rotate = c.auto_rotate;
    TileOrientation o = tile_start_orientation(s);
    const TilePageLayout L = tile_page_layout(c.w, c.h, s, o);
    const QString got =
        L.needs_tiling ? QString("%1x%2 %3x%4: ").arg(L.o.osx).arg(L.o.osy).arg(L.cols).arg(L.rows) + sheets(L)
                       : QString("fits");
    EXPECT_EQ(got.toStdString(), c.expected) << c.w << "x" << c.h << " info " << c.info << " auto " << c.auto_rotate;
  }
}

TEST(TileLayout, AutoRotateKeepsTheTurnWithFewerSheets) {
  struct Case {
    const char* name;
    double w, h;
    TileSettings s;
    double sheet_w;  // the sheet's width as turned for the page
    int cols, rows;
  } cases[] = {
      {"A0 on A4", 2383.94, 3370.39, a4(), 595.28, 5, 5},           // turned: 4 × 7 = 28
      {"A0 across", 3370.39, 2383.94, a4(), 841.89, 5, 5},          // upright: 7 × 4 = 28
      {"14,400 pt", 14400, 14400, a4(), 595.28, 29, 19},            // 551 either way
      {"14,400 by 7,200", 14400, 7200, a4(), 841.89, 19, 15},       // 285 against 29 × 10 = 290
      {"a strip", 20000, 400, a4(), 841.89, 27, 1},
  };
  for (const Case& c : cases) {
    TileOrientation o = tile_start_orientation(c.s);
    const TilePageLayout L = tile_page_layout(c.w, c.h, c.s, o);
    EXPECT_DOUBLE_EQ(L.o.osx, c.sheet_w) << c.name;
    EXPECT_EQ(L.cols, c.cols) << c.name;
    EXPECT_EQ(L.rows, c.rows) << c.name;
    EXPECT_EQ(L.sheet_count(), qint64(c.cols) * c.rows) << c.name;
  }
}

TEST(TileLayout, MarginsLabelBacksAndTheCarriedTurn) {
  TileSettings s = base();
  TileOrientation o = tile_start_orientation(s);
  TilePageLayout L = tile_page_layout(600, 400, s, o);
  EXPECT_DOUBLE_EQ(L.plm, 25);
  EXPECT_DOUBLE_EQ(L.pbm, 25);
  EXPECT_DOUBLE_EQ(L.tile_w, 250);
  EXPECT_NEAR(L.label_x, 286.34, 1e-9);
  EXPECT_NEAR(L.label_y, 39.17, 1e-9);
  // Duplex backs: each shows the back page's part behind its front (columns 1 to 3 show
  // 350–600, 110–360 and 0–120 of it), in the same tile area and with the label where it was.
  EXPECT_DOUBLE_EQ(L.back_left, 0);
  EXPECT_DOUBLE_EQ(L.back_label_x, L.label_x);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 1, 1).bx, -350);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 1, 2).bx, -110);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 2, 3).bx, 130);
  // Info space: the label moves left with the tile area's right edge; turned over, the back's
  // tile area begins where the front's info strip ends and its label stands in that strip.
  s.info = 20;
  o = tile_start_orientation(s);
  L = tile_page_layout(600, 400, s, o);
  EXPECT_NEAR(L.label_x, 266.34, 1e-9);
  EXPECT_DOUBLE_EQ(L.back_left, 20);
  EXPECT_NEAR(L.back_label_x, 33.66, 1e-9);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 1, 1).bx, -350);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 1, 2).bx, -130);
  EXPECT_DOUBLE_EQ(tile_sheet(L, 1, 3).bx, 90);

  // The turn carries to the next page, which turns back only for fewer sheets.
  s = base();
  s.auto_rotate = true;
  o = tile_start_orientation(s);
  L = tile_page_layout(600, 400, s, o);
  EXPECT_DOUBLE_EQ(L.o.osx, 400);
  L = tile_page_layout(500, 500, s, o);  // 6 sheets either way: stays turned
  EXPECT_DOUBLE_EQ(L.o.osx, 400);
  L = tile_page_layout(400, 600, s, o);  // 2 × 3 turned against 2 × 2 upright: turns back
  EXPECT_DOUBLE_EQ(L.o.osx, 300);
  EXPECT_DOUBLE_EQ(o.osx, 300);
}

TEST(TileLayout, RefusedSettings) {
  struct Case {
    double sw, sh, pw, ph, overlap, info;
    bool auto_rotate;
    TileStop expected;
  } cases[] = {
      {300, 400, 250, 350, 10, 0, false, TileStop::None},
      {0, 400, 250, 350, 10, 0, false, TileStop::NoSize},
      {300, 400, 250, 0, 10, 0, false, TileStop::NoSize},
      {300, 400, 300, 400, 10, 0, true, TileStop::None},                 // print area = sheet
      {300, 400, 300.01, 350, 10, 0, false, TileStop::PrintLargerThanSheet},
      {300, 400, 250, 400.01, 10, 0, true, TileStop::PrintLargerThanSheet},
      {300, 400, 400, 300, 10, 0, true, TileStop::PrintLargerThanSheet},  // print area across the sheet
      {300, 400, 250, 350, 250, 0, false, TileStop::OverlapTooLarge},   // = tile width
      {300, 400, 250, 350, 240, 20, false, TileStop::OverlapTooLarge},  // > tile width with info space
      {400, 400, 400, 350, 350, 0, false, TileStop::OverlapTooLarge},   // = print height
      {400, 400, 400, 350, 345, 10, true, TileStop::OverlapTooLarge},   // turned tile width 340
      {400, 400, 400, 350, 345, 10, false, TileStop::None},
  };
  for (const Case& c : cases) {
    TileSettings s{c.sw, c.sh, c.pw, c.ph, c.overlap, c.info, c.auto_rotate};
    EXPECT_EQ(tile_check(s), c.expected) << c.sw << " " << c.pw << " " << c.ph << " " << c.overlap;
  }
  EXPECT_EQ(tile_stop_message(TileStop::PrintLargerThanSheet), "Improper Print area");
}

TEST(TileLayout, Counts) {
  struct Case {
    double tile, overlap, length;
    int planned, span;
  } cases[] = {
      {250, 10, 250, 2, 1},  // planned: equal is not enough; one tile holds it
      {250, 10, 249.99, 1, 1},
      {250, 10, 490, 2, 2},
      {250, 10, 490.01, 2, 3},
      {250, 10, 480, 2, 2},
      {250, 0, 500, 3, 2},
      {538.58, 28.35, 3370.39, 6, 7},
      {510.23 + 28.35, 28.35, 28.35 + 9 * 510.23, 9, 9},
      {10, 0, 1e12, 1000000000, 1000000000},  // far beyond any job: capped
      {10, 0, std::numeric_limits<double>::infinity(), 1000000000, 1000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tile_count(c.tile, c.overlap, c.length), c.planned) << c.tile << " " << c.overlap << " " << c.length;
    EXPECT_EQ(tile_span(c.tile, c.overlap, c.length), c.span) << c.tile << " " << c.overlap << " " << c.length;
    // The span's last tile reaches the length and the one before does not.
    if (c.span > 1 && c.span < 1000000000) {
      EXPECT_GE((c.span - 1) * (c.tile - c.overlap) + c.tile, c.length);
      EXPECT_LT((c.span - 2) * (c.tile - c.overlap) + c.tile, c.length);
    }
  }
}

TEST(TileLayout, SheetTotalOfAJob) {
  TileSettings tiny{10, 10, 10, 10, 0, 0, true};  // 10 pt tiles, side by side
  TileSettings upright = a4();
  upright.auto_rotate = false;
  struct Case {
    const char* name;
    QList<double> w, h;
    TileSettings s;
    bool duplex;
    qint64 expected;  // exact up to the limit; above it, more than the limit
  } cases[] = {
      {"at the limit", {100}, {100000}, tiny, false, 100000},
      {"one past", {100}, {100000.01}, tiny, false, 100010},
      {"backs count", {100}, {50000}, tiny, true, 100000},
      {"backs past", {100}, {50000.01}, tiny, true, 100020},
      {"pages add up", {1000, 1000, 1000}, {1000, 1000, 1000}, tiny, false, 30000},
      {"pages that fit add none", {10, 5, 1000}, {10, 5, 1000}, tiny, false, 10000},
      {"A0 on A4", {2383.94}, {3370.39}, a4(), false, 25},
      {"A0 on A4 upright", {3370.39}, {2383.94}, upright, false, 28},
      {"A0 pair", {2383.94}, {3370.39}, a4(), true, 50},
  };
  for (const Case& c : cases) {
    const qint64 total = tile_sheet_total(c.w, c.h, c.s, c.duplex);
    if (c.expected <= kTileMaxSheets) EXPECT_EQ(total, c.expected) << c.name;
    else EXPECT_GT(total, kTileMaxSheets) << c.name;
  }
  // Pages of 10^7 and more points are counted, not laid out: at once.
  for (double side : {1e7, 1e9, 1e300}) EXPECT_GT(tile_sheet_total({side}, {side}, tiny, false), kTileMaxSheets);
}
