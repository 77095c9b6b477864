// Tiling geometry as a table: margins, planned counts, the automatic turn, sheet offsets, the
// overlap lines, the label origin and the refused settings.
#include "modules/imposition/tile/tile_layout.h"

#include <gtest/gtest.h>

#include <QStringList>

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

// "r,c@x,y" per sheet with "|" / "-" for the column / row dash.
QString sheets(const TilePageLayout& L) {
  QStringList out;
  for (const TileSheet& t : L.sheets)
    out << QString("%1,%2@%3,%4%5%6")
               .arg(t.row)
               .arg(t.col)
               .arg(t.x + 0.0)
               .arg(t.y + 0.0)
               .arg(t.dash_col ? "|" : "")
               .arg(t.dash_row ? "-" : "");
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
      {480, 400, 0, false, "300x400 2x2: 1,1@0,0|- 1,2@-240,0- 1,3@-480,0- 2,1@0,-340| 2,2@-240,-340 2,3@-480,-340"},
      {250, 350, 0, false, "fits"},
      {250, 350, 0, true, "400x300 1x2: 1,1@0,0- 2,1@0,-240"},
      {240, 340, 0, true, "fits"},
      {600, 400, 20, false,
       "300x400 3x2: 1,1@0,0|- 1,2@-220,0|- 1,3@-440,0- 2,1@0,-340| 2,2@-220,-340| 2,3@-440,-340"},
  };
  for (const Case& c : cases) {
    TileSettings s = base();
    s.info = c.info;
    s.auto_rotate = c.auto_rotate;
    TileOrientation o = tile_start_orientation(s);
    const TilePageLayout L = tile_page_layout(c.w, c.h, s, o);
    const QString got = L.needs_tiling ? QString("%1x%2 %3x%4: ")
                                                 .arg(L.o.osx)
                                                 .arg(L.o.osy)
                                                 .arg(L.planned_cols)
                                                 .arg(L.planned_rows) +
                                             sheets(L)
                                       : QString("fits");
    EXPECT_EQ(got.toStdString(), c.expected) << c.w << "x" << c.h << " info " << c.info << " auto " << c.auto_rotate;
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
  // Duplex backs run through the back page from its right side.
  ASSERT_EQ(L.sheets.size(), 6);
  EXPECT_DOUBLE_EQ(L.sheets[0].bx, -340);
  EXPECT_DOUBLE_EQ(L.sheets[1].bx, -100);
  EXPECT_DOUBLE_EQ(L.sheets[2].bx, 140);
  // Info space: the label moves left with the tile area's right edge.
  s.info = 20;
  o = tile_start_orientation(s);
  L = tile_page_layout(600, 400, s, o);
  EXPECT_NEAR(L.label_x, 266.34, 1e-9);

  // The turn carries to the next page, which turns back only for strictly fewer tiles.
  s = base();
  s.auto_rotate = true;
  o = tile_start_orientation(s);
  L = tile_page_layout(600, 400, s, o);
  EXPECT_DOUBLE_EQ(L.o.osx, 400);
  L = tile_page_layout(500, 500, s, o);  // 2 × 2 either way: stays turned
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
      {300, 400, 250, 350, 250, 0, false, TileStop::OverlapTooLarge},   // = tile width
      {300, 400, 250, 350, 240, 20, false, TileStop::OverlapTooLarge},  // > tile width with info space
      {300, 400, 400, 350, 350, 0, false, TileStop::OverlapTooLarge},   // = print height
      {300, 400, 400, 350, 345, 10, true, TileStop::OverlapTooLarge},   // turned tile width 340
      {300, 400, 400, 350, 345, 10, false, TileStop::None},
  };
  for (const Case& c : cases) {
    TileSettings s{c.sw, c.sh, c.pw, c.ph, c.overlap, c.info, c.auto_rotate};
    EXPECT_EQ(tile_check(s), c.expected) << c.sw << " " << c.ph << " " << c.overlap;
  }
  EXPECT_EQ(tile_count(250, 10, 250), 2);  // equal is not enough
  EXPECT_EQ(tile_count(250, 10, 249.99), 1);
}
