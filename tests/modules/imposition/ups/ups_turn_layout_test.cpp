/*
 * Checks the layout arithmetic for work and turn and work and tumble without a window or a PDF. A
 * filled LayoutInput goes through compute_layout, which gives either a refusal or the counts, cell
 * size and margins. Further tests cover the steps after that: padding the page pool, ordering
 * entries per sheet, placing cells and turning pages. Work and turn pairs cells across columns,
 * work and tumble across rows, and most expectations differ between the two for that reason.
 */
#include "modules/imposition/ups/ups_turn_layout.h"

#include <gtest/gtest.h>

using namespace ups_turn;

namespace {

// Sheet 1000 x 700, print area 980 x 680, gutters 10, tolerance 1, pages 200 x 300.
LayoutInput base(Kind kind, double pw = 200, double ph = 300) {
  LayoutInput in;
  in.kind = kind;
  in.gutter_x = in.gutter_y = 10;
  in.sheet_w = 1000;
  in.sheet_h = 700;
  in.print_w = 980;
  in.print_h = 680;
  in.size_tol = 1.0;
  // The hand size and the page size start out equal, so a test that changes just one of them has
  // to set it after this call.
  in.hand_w = in.page_w = pw;
  in.hand_h = in.page_h = ph;
  return in;
}

} // namespace

// On 981 x 681, four upright columns take 4 x 200 + 3 x 10 = 830 and a fifth would need 1040; two
// rows take 610. Turned pages fit 3 x 3, but the pairing axis must be even, which leaves 6 cells
// against 8, so upright wins.
TEST(UpsTurnLayout, CentredBlockAndTurnedLayoutChoice) {
  struct Case {
    Kind kind;
    double pw, ph;
    bool auto_rotate;
    qint64 ocol, orow;
    const char* pmode;
    double cw, ch;
  } cases[] = {
      // Upright 4 x 2; turned would be 3 x 3, made 2 x 3 or 3 x 2: fewer cells, upright stays.
      {Kind::Turn, 200, 300, false, 4, 2, "P", 200, 300},
      {Kind::Turn, 200, 300, true, 4, 2, "P", 200, 300},
      {Kind::Tumble, 200, 300, true, 4, 2, "P", 200, 300},
      // Landscape pages: upright 3 x 3 made 2 x 3 / 3 x 2; turned 4 x 2 wins.
      {Kind::Turn, 300, 200, false, 2, 3, "P", 300, 200},
      {Kind::Tumble, 300, 200, false, 3, 2, "P", 300, 200},
      {Kind::Turn, 300, 200, true, 4, 2, "L", 200, 300},
      {Kind::Tumble, 300, 200, true, 4, 2, "L", 200, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.pw << "x" << c.ph << " rotate " << c.auto_rotate);
    LayoutInput in = base(c.kind, c.pw, c.ph);
    in.auto_rotate = c.auto_rotate;
    const Layout l = compute_layout(in);
    ASSERT_EQ(l.refusal, Refusal::None);
    // The size tolerance is added to the print area: 980 + 1 and 680 + 1.
    EXPECT_DOUBLE_EQ(l.opx, 981);
    EXPECT_DOUBLE_EQ(l.opy, 681);
    EXPECT_EQ(l.ocol, c.ocol);
    EXPECT_EQ(l.orow, c.orow);
    EXPECT_EQ(l.pmode, c.pmode);
    EXPECT_DOUBLE_EQ(l.cw, c.cw);
    EXPECT_DOUBLE_EQ(l.ch, c.ch);
    // The block is centred on the sheet, not on the print area. For 4 x 2 cells of 200 x 300 that
    // is (1000 - 800 - 30) / 2 = 85 and (700 - 600 - 10) / 2 = 45.
    EXPECT_DOUBLE_EQ(l.plm, (1000 - c.ocol * c.cw - (c.ocol - 1) * 10) / 2);
    EXPECT_DOUBLE_EQ(l.pbm, (700 - c.orow * c.ch - (c.orow - 1) * 10) / 2);
  }
}

// Counts are cut to whole numbers, then the one along the pairing axis is lowered to an even
// number. For work and turn 3 columns become 2 and 2.9 also ends at 2, while 1 becomes 0 and is
// refused. Work and tumble keeps 3 columns but lowers 3 rows to 2.
TEST(UpsTurnLayout, EvenCountAlongPairingAxisAndRefusals) {
  struct Case {
    Kind kind;
    bool cols_given;
    double cols;
    bool rows_given;
    double rows;
    qint64 ocol, orow;  // 0, 0: refused
  } cases[] = {
      {Kind::Turn, true, 3, false, 0, 2, 2},
      {Kind::Turn, true, 1, false, 0, 0, 0},
      {Kind::Turn, true, 2.9, false, 0, 2, 2},
      {Kind::Turn, true, 0, false, 0, 0, 0},
      {Kind::Turn, true, -4, false, 0, 0, 0},
      {Kind::Turn, false, 0, true, 1, 4, 1},
      {Kind::Tumble, false, 0, true, 3, 4, 2},
      {Kind::Tumble, false, 0, true, 1, 0, 0},
      {Kind::Tumble, true, 3, false, 0, 3, 2},
      {Kind::Tumble, true, 1e30, false, 0, 0, 0},   // beyond any count
      {Kind::Turn, true, 400, true, 400, 0, 0},     // more cells than a sheet can carry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " cols " << c.cols << " rows " << c.rows);
    LayoutInput in = base(c.kind);
    in.columns_given = c.cols_given;
    in.columns = c.cols;
    in.rows_given = c.rows_given;
    in.rows = c.rows;
    const Layout l = compute_layout(in);
    // A zero count in the table stands for a refusal; the other results are not looked at in that
    // case.
    if (c.ocol == 0) {
      EXPECT_EQ(l.refusal, Refusal::SheetTooSmall);
      continue;
    }
    ASSERT_EQ(l.refusal, Refusal::None);
    EXPECT_EQ(l.ocol, c.ocol);
    EXPECT_EQ(l.orow, c.orow);
  }
  EXPECT_EQ(refusal_text(Refusal::SheetTooSmall, Kind::Turn), "Cannot impose for Work and Turn on this sheet size.");
  EXPECT_EQ(refusal_text(Refusal::SheetTooSmall, Kind::Tumble),
            "Cannot impose for Work and Tumble on this sheet size.");
}

TEST(UpsTurnLayout, SheetTooSmallForOnePair) {
  LayoutInput in = base(Kind::Turn);
  // With the tolerance the width is 301, and two columns with their gutter would need 410.
  in.sheet_w = in.print_w = 300;  // one column fits, none left after the even count
  EXPECT_EQ(compute_layout(in).refusal, Refusal::SheetTooSmall);
  in.kind = Kind::Tumble;          // tumble pairs along columns: 1 column x 2 rows fits
  const Layout l = compute_layout(in);
  EXPECT_EQ(l.refusal, Refusal::None);
  EXPECT_EQ(l.ocol, 1);
  EXPECT_EQ(l.orow, 2);
}

TEST(UpsTurnLayout, MarksRoomAutoSheetFitAndScale) {
  {  // room for marks comes off the print area; no room when the offset cancels the length
    LayoutInput in = base(Kind::Turn);
    in.cut_marks = true;
    in.bleed = 5;
    in.mark_length = 14.17;
    in.mark_offset = 5;
    Layout l = compute_layout(in);
    // Each side loses mark length plus offset, 14.17 + 5 = 19.17, which leaves 942.66. An offset
    // of -14.17 brings that sum to 0, so the full 981 returns although the bleed is still 5.
    EXPECT_DOUBLE_EQ(l.opx, 981 - 2 * 19.17);
    EXPECT_DOUBLE_EQ(l.bl, 5);
    in.mark_offset = -14.17;
    l = compute_layout(in);
    EXPECT_DOUBLE_EQ(l.opx, 981);
    in.cut_marks = false;
    l = compute_layout(in);
    EXPECT_EQ(l.bl + l.bll + l.blo, 0);
  }
  {  // auto sheet from 2.5 columns: truncated to 2 columns on a sheet 2.5 pages wide
    LayoutInput in = base(Kind::Turn);
    in.auto_sheet = true;
    in.columns_given = in.rows_given = true;
    in.columns = 2.5;
    in.rows = 2;
    const Layout l = compute_layout(in);
    // The sheet is sized from the uncut count, 2.5 pages and 1.5 gutters, which makes 515. The two
    // columns that remain take 410, so the margin is 52.5 on each side.
    EXPECT_DOUBLE_EQ(l.osx, 1.5 * 10 + 2.5 * 200);
    EXPECT_DOUBLE_EQ(l.osy, 10 + 600);
    EXPECT_EQ(l.ocol, 2);
    EXPECT_DOUBLE_EQ(l.plm, (515 - 400 - 10) / 2.0);
  }
  {  // fit with only columns: the column factor scales both sides
    LayoutInput in = base(Kind::Turn);
    in.fit_page = true;
    in.columns_given = true;
    in.columns = 2;
    const Layout l = compute_layout(in);
    // Two columns and their gutter take 410, so the factor is about 2.39 and a width of 200 grows
    // to about 478.5.
    const double s = 981.0 / (10 + 400);
    EXPECT_DOUBLE_EQ(l.w, 200 * s);
    EXPECT_DOUBLE_EQ(l.h, 300 * s);
    // With neither count given there is nothing to derive a factor from, so the layout asks for
    // counts.
    in.columns_given = false;
    EXPECT_EQ(compute_layout(in).refusal, Refusal::NeedCounts);
    EXPECT_EQ(refusal_text(Refusal::NeedCounts, Kind::Turn), "Please enter the number of rows and/or columns");
  }
  {  // one percentage halves both sides; one length scales in proportion; a zero scale is refused
    LayoutInput in = base(Kind::Tumble);
    in.scale_x_given = true;
    in.scale_x = 50;
    in.percent = true;
    Layout l = compute_layout(in);
    EXPECT_DOUBLE_EQ(l.w, 100);
    EXPECT_DOUBLE_EQ(l.h, 150);
    in.percent = false;
    // As a length, 283.46 is the new width; the height follows by the same factor of about 1.417
    // and becomes about 425.19. Once a height is given too, each side takes its own value.
    in.scale_x = 283.46;
    l = compute_layout(in);
    EXPECT_DOUBLE_EQ(l.w, 283.46);
    EXPECT_DOUBLE_EQ(l.h, 300 * 283.46 / 200);
    in.scale_y_given = true;
    in.scale_y = 100;
    l = compute_layout(in);
    EXPECT_DOUBLE_EQ(l.h, 100);
    in.scale_x = 0;
    EXPECT_EQ(compute_layout(in).refusal, Refusal::SheetTooSmall);
  }
}

// A left margin given as 0 is used as it is, not treated as missing and centred. For work and turn
// on a plate, gripper and mark room, 28.35 + 14.17 = 42.52, override the smaller bottom margin of
// 20; work and tumble keeps the 20.
TEST(UpsTurnLayout, MarginsAndGripperOnlyForTurn) {
  LayoutInput in = base(Kind::Turn);
  in.left_margin_given = true;
  in.left_margin = 0;
  in.bottom_margin_given = true;
  in.bottom_margin = 20;
  in.plate = true;
  in.gripper = 28.35;
  in.cut_marks = true;
  in.mark_length = 14.17;
  Layout l = compute_layout(in);
  EXPECT_DOUBLE_EQ(l.plm, 0);
  EXPECT_DOUBLE_EQ(l.pbm, 28.35 + 14.17);
  in.kind = Kind::Tumble;
  l = compute_layout(in);
  EXPECT_DOUBLE_EQ(l.pbm, 20);
}

// The pool is padded to whole sheets: 6 pages on 4 cells need 2 fillers. A filler is 0 for a
// blank, or with filling on a page number counted from 1 again. In a group of four, "1 3 4 2" puts
// the fronts 1 and 3 first and then their backs mirrored, so 2 stands opposite 1.
TEST(UpsTurnLayout, PoolFillersAndSheetEntries) {
  struct Case {
    Kind kind;
    qint64 ocol, orow, n;
    bool fill;
    QList<qint64> fillers;
    QStringList entries;
  } cases[] = {
      {Kind::Turn, 2, 2, 4, false, {}, {"1 2 3 4"}},
      {Kind::Turn, 4, 1, 8, false, {}, {"1 3 4 2", "5 7 8 6"}},
      {Kind::Turn, 4, 2, 16, false, {}, {"1 3 4 2 5 7 8 6", "9 11 12 10 13 15 16 14"}},
      {Kind::Tumble, 2, 2, 4, false, {}, {"1 2 3 4"}},
      {Kind::Tumble, 1, 4, 8, false, {}, {"1 3 4 2", "5 7 8 6"}},
      {Kind::Turn, 2, 2, 6, false, {0, 0}, {"1 2 3 4", "5 6 7 8"}},
      {Kind::Tumble, 2, 2, 6, true, {1, 2}, {"1 2 3 4", "5 6 7 8"}},
      {Kind::Turn, 2, 3, 2, true, {1, 2, 1, 2}, {"1 2 3 4 5 6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.ocol << "x" << c.orow << " n " << c.n);
    const QList<qint64> fillers = filler_entries(c.n, c.ocol * c.orow, c.fill);
    EXPECT_EQ(fillers, c.fillers);
    // Entries are positions in the padded pool, not page numbers, which is why fillers also appear
    // as 7 and 8.
    EXPECT_EQ(sheet_entries(c.n + fillers.size(), group_count(c.kind, c.ocol, c.orow),
                            group_size(c.kind, c.ocol, c.orow)),
              c.entries);
  }
}

TEST(UpsTurnLayout, CellOrderPositionsAndBacks) {
  // Work and turn visits rows from the bottom; backs are the right half of each row.
  QList<Cell> cells = sheet_cells(Kind::Turn, 4, 2, 50, 40, 100, 200, 10, 20);
  ASSERT_EQ(cells.size(), 8);
  EXPECT_EQ(cells[1].column, 2);
  EXPECT_EQ(cells[1].row, 1);
  // One cell width and one gutter from the left edge: 50 + 100 + 10.
  EXPECT_DOUBLE_EQ(cells[1].x, 160);
  EXPECT_FALSE(cells[1].back);
  EXPECT_TRUE(cells[2].back);
  EXPECT_EQ(cells[4].column, 1);
  // The fifth cell starts the second row, one cell height and gutter up: 40 + 200 + 20.
  EXPECT_DOUBLE_EQ(cells[4].y, 260);
  // Work and tumble visits columns from the left; backs are the upper half of each column.
  cells = sheet_cells(Kind::Tumble, 2, 4, 50, 40, 100, 200, 10, 20);
  EXPECT_EQ(cells[1].column, 1);
  EXPECT_EQ(cells[1].row, 2);
  EXPECT_FALSE(cells[1].back);
  EXPECT_TRUE(cells[2].back);
  EXPECT_EQ(cells[4].column, 2);
  EXPECT_DOUBLE_EQ(cells[4].x, 160);
  EXPECT_EQ(cells[7].number, 8);
}

// Turns are net degrees. Flip Back leaves fronts alone and adds 180 to backs, modulo 360, so 270
// becomes 90. Head-Head makes a difference just for work and turn with turned pages, where it
// swaps 90 and 270.
TEST(UpsTurnLayout, NetTurnTable) {
  struct Case {
    Kind kind;
    bool turned, head;
    int front, back, back_flipped;
  } cases[] = {
      {Kind::Turn, false, false, 0, 0, 180},
      {Kind::Turn, false, true, 0, 0, 180},
      {Kind::Turn, true, false, 90, 270, 90},
      {Kind::Turn, true, true, 270, 90, 270},
      {Kind::Tumble, false, false, 0, 180, 0},
      {Kind::Tumble, false, true, 0, 180, 0},
      {Kind::Tumble, true, false, 90, 90, 270},
      {Kind::Tumble, true, true, 90, 90, 270},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " turned " << c.turned << " head " << c.head);
    // The last two arguments are flip and back; a front is tried with both flip values and must
    // not change.
    EXPECT_EQ(net_turn(cell_turns(c.kind, c.turned, c.head, false, false)), c.front);
    EXPECT_EQ(net_turn(cell_turns(c.kind, c.turned, c.head, true, false)), c.front);
    EXPECT_EQ(net_turn(cell_turns(c.kind, c.turned, c.head, false, true)), c.back);
    EXPECT_EQ(net_turn(cell_turns(c.kind, c.turned, c.head, true, true)), c.back_flipped);
  }
}
