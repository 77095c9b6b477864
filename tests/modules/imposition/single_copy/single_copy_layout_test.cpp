/*
 * Checks the two calculations behind a single copy job, without writing a PDF. single_copy_layout
 * turns sheet, page, gutter and scale settings into a cell grid with margins, or into a stop
 * value. single_copy_plan takes a column and row count and decides which page goes in which cell
 * of each side, where 0 is a blank. Most tests are tables: a layout case changes one common
 * starting input, and a plan case is compared as text made by seq_text and sides_text. Lengths are
 * in points.
 */
#include "modules/imposition/single_copy/single_copy_layout.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// 320 x 475 mm sheet, 315 x 450 mm print area, cut marks 1 mm + 1 mm, A4 pages, counts blank.
ScLayoutInput sra3_a4() {
  // Columns, rows, gutters, margins and scales keep their defaults, so a test that sets none of
  // them gets counts worked out from the print area.
  ScLayoutInput in;
  in.page_w = in.last_w = 595;
  in.page_h = in.last_h = 842;
  in.page_count = 1;
  in.cut_marks = true;
  in.bleed_length = 2.83;
  in.bleed_offset = 2.83;
  in.sh_wd = 907.09;
  in.sh_ht = 1346.46;
  in.prt_wd = 892.91;
  in.prt_ht = 1275.59;
  in.size_tol = 1.0;
  in.rotate = ScRotate::Auto;
  return in;
}

// Sides are joined by "; " and cells by blanks, so "1 3; 4 2" is two sides of two cells. With
// duplex, fronts and backs alternate.
QString sides_text(const ScPlan& p) {
  QStringList out;
  for (const auto& side : p.sides) {
    QStringList t;
    for (qint64 v : side) t << QString::number(v);
    out << t.join(' ');
  }
  return out.join("; ");
}

QString seq_text(const ScPlan& p) {
  QStringList t;
  for (qint64 v : p.sequence) t << QString::number(v);
  return t.join(' ');
}

}  // namespace

TEST(SingleCopyLayout, WorkedSheetTurnsA4AndCentresTheBlock) {
  const ScLayout L = single_copy_layout(sra3_a4());
  ASSERT_EQ(L.stop, ScLayoutStop::None);
  EXPECT_NEAR(L.osx, 907.09, 1e-9);
  EXPECT_NEAR(L.osy, 1346.46, 1e-9);
  // The print width loses the mark length and offset and gains the tolerance: 892.91 - 5.66 + 1 =
  // 888.25. The height follows the same way: 1275.59 - 5.66 + 1 = 1270.93.
  EXPECT_NEAR(L.opx, 888.25, 1e-9);
  EXPECT_NEAR(L.opy, 1270.93, 1e-9);
  // Upright, 888.25 / 595 and 1270.93 / 842 give 1 × 1 cell. Turned, 888.25 / 842 and 1270.93 /
  // 595 give 1 × 2, so the turned layout wins.
  EXPECT_EQ(L.pmode, "l");
  EXPECT_EQ(L.ocol, 1);
  EXPECT_EQ(L.orow, 2);
  EXPECT_DOUBLE_EQ(L.cw, 842);
  EXPECT_DOUBLE_EQ(L.ch, 595);
  // Margins centre the block on the full sheet, not on the print area: (907.09 - 842) / 2 = 32.545
  // and (1346.46 - 2 × 595) / 2 = 78.23.
  EXPECT_NEAR(L.plm, 32.545, 1e-9);
  EXPECT_NEAR(L.pbm, 78.23, 1e-9);
  EXPECT_NEAR(L.plmb, L.plm, 1e-9);  // simplex: the back is the front
}

// Each case changes a fresh A4 input and checks only the values its setting affects. A forced turn
// swaps the page sides yet leaves pmode at "p"; "l" comes from the automatic choice. A scale value
// in user units only marks the scale as set, and the length used is the one in points: scale_x 1
// with scale_x_pt 200 gives a width of 200.
TEST(SingleCopyLayout, AllowanceGuttersScalesAndMargins) {
  struct Case {
    const char* what;
    std::function<void(ScLayoutInput&)> set;
    std::function<void(const ScLayout&)> check;
  };
  const Case cases[] = {
      {"no cut marks: nothing taken from the print area",
       [](ScLayoutInput& in) { in.cut_marks = false; in.bleed = 8.5; },
       [](const ScLayout& L) { EXPECT_EQ(L.bl, 0); EXPECT_NEAR(L.opx, 893.91, 1e-9); }},
      {"length + offset 0: nothing taken either",
       [](ScLayoutInput& in) { in.bleed_offset = -2.83; },
       [](const ScLayout& L) { EXPECT_NEAR(L.opx, 893.91, 1e-9); EXPECT_EQ(L.blo, -2.83); }},
      {"gutter list 10,20 mm over 4 columns",
       [](ScLayoutInput& in) { in.xg = 28.35; in.gsx = {28.35, 56.69}; in.columns = 4; in.page_w = 100; in.rotate = ScRotate::Forced; },
       [](const ScLayout& L) {
         // Four columns have three gaps. The list has two entries, so its last one is used again
         // for the third gap.
         ASSERT_EQ(L.gax.size(), 3);
         EXPECT_DOUBLE_EQ(L.gax[0], 28.35); EXPECT_DOUBLE_EQ(L.gax[1], 56.69); EXPECT_DOUBLE_EQ(L.gax[2], 56.69);
         EXPECT_NEAR(L.gutter_x, 141.73, 1e-9);
         EXPECT_DOUBLE_EQ(L.ogx, 28.35);
         // Given counts are not cut down to what fits: four cells of 842 on a sheet of 907.09 give
         // a left margin of about -1301.32.
         EXPECT_NEAR(L.plm, (907.09 - 4 * 842 - 141.73) / 2, 1e-9);  // forced turn: cells are 842 wide
       }},
      {"columns 2.9 count as 2",
       [](ScLayoutInput& in) { in.columns = 2.9; in.rows = 1; in.page_w = 300; in.rotate = ScRotate::Forced; },
       [](const ScLayout& L) { EXPECT_EQ(L.ocol, 2); EXPECT_EQ(L.pmode, "p"); EXPECT_DOUBLE_EQ(L.cw, 842); }},
      {"tie of upright and turned keeps upright",
       [](ScLayoutInput& in) { in.page_w = in.page_h = 400; },
       [](const ScLayout& L) { EXPECT_EQ(L.pmode, "p"); EXPECT_EQ(L.ocol * L.orow, L.rocol * L.rorow); }},
      {"turned layout swaps the single gutters",
       [](ScLayoutInput& in) { in.xg = 5; in.yg = 9; },
       [](const ScLayout& L) { EXPECT_EQ(L.pmode, "l"); EXPECT_EQ(L.ogx, 9); EXPECT_EQ(L.ogy, 5); }},
      {"percent 50 halves both sides",
       [](ScLayoutInput& in) { in.scale_x = 50; in.percent = true; in.rotate = ScRotate::None; },
       [](const ScLayout& L) { EXPECT_DOUBLE_EQ(L.w, 297.5); EXPECT_DOUBLE_EQ(L.h, 421); }},
      {"scale_x 100 mm sets the width, height in proportion",
       [](ScLayoutInput& in) { in.scale_x = 100; in.scale_x_pt = 283.46; in.rotate = ScRotate::None; },
       [](const ScLayout& L) { EXPECT_DOUBLE_EQ(L.w, 283.46); EXPECT_NEAR(L.h, 842 * 283.46 / 595, 1e-9); }},
      {"two scale lengths set each side",
       [](ScLayoutInput& in) { in.scale_x = 1; in.scale_x_pt = 200; in.scale_y = 1; in.scale_y_pt = 300; },
       [](const ScLayout& L) { EXPECT_DOUBLE_EQ(L.w, 200); EXPECT_DOUBLE_EQ(L.h, 300); }},
      {"fit to page, columns only: 3 columns fill the print area",
       [](ScLayoutInput& in) { in.fit_to_page = true; in.columns = 3; in.rotate = ScRotate::Forced; },
       [](const ScLayout& L) { EXPECT_NEAR(3 * L.w, 888.25, 1e-9); }},
      {"left margin 10 mm, duplex: back margin is the front's right margin",
       [](ScLayoutInput& in) { in.left_margin = 28.35; in.duplex = true; },
       [](const ScLayout& L) { EXPECT_DOUBLE_EQ(L.plm, 28.35); EXPECT_NEAR(L.plmb, 907.09 - 842 - 28.35, 1e-9); }},
      {"plate gripper raises a low bottom margin",
       [](ScLayoutInput& in) { in.bottom_margin = 20; in.plate = true; in.gripper = 42.52; },
       [](const ScLayout& L) { EXPECT_NEAR(L.pbm, 42.52 + 5.66, 1e-9); }},
      {"gripper ignored without a plate",
       [](ScLayoutInput& in) { in.bottom_margin = 20; in.gripper = 42.52; },
       [](const ScLayout& L) { EXPECT_DOUBLE_EQ(L.pbm, 20); }},
      {"centre page then equal margins: equal margins win",
       [](ScLayoutInput& in) { in.centre_page = true; in.equal_margins = true; },
       [](const ScLayout& L) { EXPECT_NEAR(L.plm, (907.09 - 842) / 2, 1e-9); EXPECT_NEAR(L.pbm, (1346.46 - 1190) / 3, 1e-9); }},
      {"centre page alone",
       [](ScLayoutInput& in) { in.centre_page = true; },
       [](const ScLayout& L) { EXPECT_NEAR(L.ogy, (1346.46 - 1190) / 2, 1e-9); EXPECT_NEAR(L.pbm, L.ogy / 2, 1e-9); }},
      {"auto sheet size 3 x 2 upright",
       [](ScLayoutInput& in) { in.auto_size = true; in.columns = 3; in.rows = 2; in.xg = 10; in.yg = 20; in.rotate = ScRotate::Forced; in.page_w = in.last_w = 200; in.page_h = in.last_h = 300; in.rotate = ScRotate::None; },
       [](const ScLayout& L) {
         // The sheet is built from the block outwards: 600 of cells, 20 of gutters and 5.66 for
         // marks on both sides make 631.32.
         EXPECT_NEAR(L.osx, 3 * 200 + 2 * 10 + 2 * 5.66, 1e-9);
         EXPECT_NEAR(L.osy, 2 * 300 + 20 + 2 * 5.66, 1e-9);
         EXPECT_NEAR(L.plm, 5.66, 1e-9);
         EXPECT_NEAR(L.pbm, 5.66, 1e-9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting afresh keeps one case's settings from reaching the next.
    ScLayoutInput in = sra3_a4();
    c.set(in);
    const ScLayout L = single_copy_layout(in);
    ASSERT_EQ(L.stop, ScLayoutStop::None);
    c.check(L);
  }
}

// Sixteen duplex pages on one sheet need 8 cells per side. Three columns allow 888.25 / (3 × 595)
// = 0.4976, which is cut to a whole 49 percent.
TEST(SingleCopyLayout, SheetCountFitWritesTheFoundScale) {
  ScLayoutInput in = sra3_a4();
  in.page_count = 16;
  in.duplex = true;
  in.fit_page = true;
  in.no_pg = 1;
  const ScLayout L = single_copy_layout(in);
  ASSERT_EQ(L.stop, ScLayoutStop::None);
  ASSERT_TRUE(L.fit_scale);
  EXPECT_EQ(*L.fit_scale, 49);  // rows first finds 0.3774, not above 0.49
  EXPECT_NEAR(L.w, 291.55, 1e-9);
  EXPECT_NEAR(L.h, 412.58, 1e-9);
  // At 49 percent, upright cells fit 3 × 3 = 9, while turned cells fit 2 × 4 = 8, so the page
  // stays upright.
  EXPECT_EQ(L.pmode, "p");
  EXPECT_EQ(L.ocol, 3);
  EXPECT_EQ(L.orow, 3);

  // One cell per side already holds the run: no scale is found and scale_x is left alone.
  in.page_count = 2;
  in.scale_x = 80;
  in.percent = true;
  const ScLayout one = single_copy_layout(in);
  ASSERT_EQ(one.stop, ScLayoutStop::None);
  // An empty fit_scale means there is nothing to write back, and the 80 percent that was set still
  // applies: 595 × 0.8 = 476.
  EXPECT_FALSE(one.fit_scale);
  EXPECT_DOUBLE_EQ(one.w, 595 * 0.8);
}

// Settings with no usable cell count must end in a stop value. A gutter of -600 on a 595 wide page
// makes each step -5, so columns could be added forever. A page of 0.01 does give a finite count,
// but one of billions of cells, and is refused as well.
TEST(SingleCopyLayout, RefusalsNeverGiveEndlessOrNonFiniteCounts) {
  struct Case {
    const char* what;
    std::function<void(ScLayoutInput&)> set;
    ScLayoutStop stop;
  };
  const Case cases[] = {
      {"fit to page without counts", [](ScLayoutInput& in) { in.fit_to_page = true; }, ScLayoutStop::NeedRowsOrColumns},
      {"print area narrower than a page", [](ScLayoutInput& in) { in.prt_wd = 100; in.rotate = ScRotate::None; }, ScLayoutStop::SheetTooSmall},
      {"columns 0", [](ScLayoutInput& in) { in.columns = 0; in.rotate = ScRotate::None; }, ScLayoutStop::SheetTooSmall},
      {"columns -3", [](ScLayoutInput& in) { in.columns = -3; in.rows = 1; in.rotate = ScRotate::Forced; }, ScLayoutStop::SheetTooSmall},
      {"scale 0 %", [](ScLayoutInput& in) { in.scale_x = 0; in.percent = true; }, ScLayoutStop::SheetTooSmall},
      {"negative gutter eats the page", [](ScLayoutInput& in) { in.xg = -600; in.yg = -900; }, ScLayoutStop::SheetTooSmall},
      {"fit to 0 sheets", [](ScLayoutInput& in) { in.fit_page = true; in.no_pg = 0; in.page_count = 10; }, ScLayoutStop::NeedSheetCount},
      {"fit to -2 sheets", [](ScLayoutInput& in) { in.fit_page = true; in.no_pg = -2; in.page_count = 10; }, ScLayoutStop::NeedSheetCount},
      {"fit search with a gutter wider than the print area",
       [](ScLayoutInput& in) { in.fit_page = true; in.no_pg = 1; in.page_count = 1000; in.xg = 2000; }, ScLayoutStop::SheetTooSmall},
      {"too many cells", [](ScLayoutInput& in) { in.page_w = in.page_h = 0.01; }, ScLayoutStop::SheetTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScLayoutInput in = sra3_a4();
    c.set(in);
    const ScLayout L = single_copy_layout(in);
    EXPECT_EQ(L.stop, c.stop);
  }
  EXPECT_EQ(single_copy_layout_message(ScLayoutStop::SheetTooSmall), "Sheet size is small.");
  EXPECT_EQ(single_copy_layout_message(ScLayoutStop::NeedRowsOrColumns), "Please enter the number of rows and/or columns");
}

// Pages are dealt out as a sequence and then placed on sides. With duplex, two neighbours in the
// sequence form one leaf, and the back is mirrored within each row: front "1 3" has back "4 2", so
// 2 lies behind 1. Cut and stack steps through the run by stack height instead: 20 pages in 4
// cells make 5 sheets, so the first side is 1 6 11 16.
TEST(SingleCopyPlan, RepeatRulesAndOrders) {
  struct Case {
    qint64 n;
    int ocol, orow;
    bool duplex, cut_stack;
    ScRepeat repeat;
    const char* seq;    // nullptr: not checked
    const char* sides;
  };
  using R = ScRepeat;
  // Under Column Wise and Row Wise the sequence lists a page once per column or row, and the sides
  // then repeat it. Five duplex pages are padded to 6 and run twice, giving 12 entries that fill
  // 24 cells. Page Wise shares the cells evenly and gives the rest to the last page: 3 pages on 4
  // cells become 1 2 3 3.
  const Case cases[] = {
      // 5 pages on 2 x 2, straight order.
      {5, 2, 2, false, false, R::Off, "1 2 3 4 5 0 0 0", "1 2 3 4; 5 0 0 0"},
      {5, 2, 2, false, false, R::On, "1 2 3 4 5 1 2 3", "1 2 3 4; 5 1 2 3"},
      {5, 2, 2, false, false, R::ColumnWise, nullptr, "1 2 1 2; 3 4 3 4; 5 1 5 1; 2 3 2 3; 4 5 4 5"},
      {5, 2, 2, false, false, R::RowWise, nullptr, "1 1 2 2; 3 3 4 4; 5 5 1 1; 2 2 3 3; 4 4 5 5"},
      {5, 2, 2, true, false, R::Off, "1 2 3 4 5 0 0 0", "1 3 5 0; 4 2 0 0"},
      {5, 2, 2, true, false, R::On, "1 2 3 4 5 1 2 3", "1 3 5 2; 4 2 3 1"},
      {5, 2, 2, true, false, R::PageWise, "1 2 3 4 5 0 5 0", "1 3 5 5; 4 2 0 0"},
      // Page Wise.
      {2, 2, 2, false, false, R::PageWise, "1 1 2 2", nullptr},
      {3, 2, 2, false, false, R::PageWise, "1 2 3 3", nullptr},
      {4, 2, 2, true, false, R::PageWise, nullptr, "1 1 3 3; 2 2 4 4"},
      {3, 2, 2, true, false, R::PageWise, "1 2 1 2 3 0 3 0", "1 1 3 3; 2 2 0 0"},
      {5, 3, 3, false, false, R::PageWise, "1 2 3 4 5 5 5 5 5", nullptr},
      {3, 3, 3, false, false, R::PageWise, "1 1 1 2 2 2 3 3 3", nullptr},
      {1, 2, 2, false, false, R::PageWise, "1 1 1 1", nullptr},
      {12, 2, 2, false, false, R::PageWise, nullptr, "1 2 3 4; 5 6 7 8; 9 10 11 12"},
      // Whole sheets ask nothing under any rule.
      {8, 2, 2, false, false, R::Off, nullptr, "1 2 3 4; 5 6 7 8"},
      {8, 2, 2, false, false, R::PageWise, nullptr, "1 2 3 4; 5 6 7 8"},
      {5, 3, 3, false, false, R::On, "1 2 3 4 5 1 2 3 4", nullptr},
      {4, 2, 2, false, false, R::ColumnWise, nullptr, "1 2 1 2; 3 4 3 4"},
      // Column and Row Wise with duplex.
      {6, 2, 2, true, false, R::ColumnWise, nullptr, "1 3 1 3; 4 2 4 2; 5 1 5 1; 2 6 2 6; 3 5 3 5; 6 4 6 4"},
      {6, 2, 2, true, false, R::RowWise, nullptr, "1 1 3 3; 2 2 4 4; 5 5 1 1; 6 6 2 2; 3 3 5 5; 4 4 6 6"},
      {6, 2, 2, true, true, R::RowWise, nullptr, "1 1 3 3; 2 2 4 4; 5 5 1 1; 6 6 2 2; 3 3 5 5; 4 4 6 6"},
      // Odd page count, duplex, Column Wise: pairs rounded up, the last back blank (ends).
      {5, 2, 2, true, false, R::ColumnWise, "1 2 3 4 5 0 1 2 3 4 5 0", "1 3 1 3; 4 2 4 2; 5 1 5 1; 2 0 2 0; 3 5 3 5; 0 4 0 4"},
      {1, 2, 2, true, false, R::RowWise, "1 0 1 0", "1 1 1 1; 0 0 0 0"},
      // Mirrored back of a straight duplex sheet.
      {8, 2, 2, true, false, R::Off, nullptr, "1 3 5 7; 4 2 8 6"},
      // Cut and stack.
      {16, 2, 2, true, true, R::Off, nullptr, "1 5 9 13; 6 2 14 10; 3 7 11 15; 8 4 16 12"},
      {20, 2, 2, false, true, R::On, nullptr, "1 6 11 16; 2 7 12 17; 3 8 13 18; 4 9 14 19; 5 10 15 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 pages %2x%3 duplex %4 stack %5 rule %6")
                     .arg(c.n).arg(c.ocol).arg(c.orow).arg(c.duplex).arg(c.cut_stack).arg(int(c.repeat))
                     .toStdString());
    ScPlanInput in;
    in.pages = c.n;
    in.ocol = c.ocol;
    in.orow = c.orow;
    in.duplex = c.duplex;
    in.cut_stack = c.cut_stack;
    in.repeat = c.repeat;
    // Without this, the Off cases that need blanks would stop at the question instead of giving a
    // plan.
    in.pad_accepted = true;
    const ScPlan p = single_copy_plan(in);
    ASSERT_EQ(p.stop, ScPlanStop::None);
    // Either text may be null, so a case can pin down the sequence, the sides or both.
    if (c.seq) { EXPECT_EQ(seq_text(p), c.seq); }
    if (c.sides) { EXPECT_EQ(sides_text(p), c.sides); }
  }
}

// A plan that stops has no sides, so the stop value must be looked at before the sides are used.
TEST(SingleCopyPlan, QuestionAndRefusal) {
  ScPlanInput in;
  in.pages = 3;
  in.ocol = 2;
  in.orow = 2;
  in.repeat = ScRepeat::Off;
  ScPlan p = single_copy_plan(in);
  EXPECT_EQ(p.stop, ScPlanStop::AskPad);
  // Three pages on four cells leave one place empty, and pad_accepted has not been set.
  EXPECT_EQ(p.pad, 1);
  EXPECT_EQ(single_copy_pad_question(p.pad), "Add 1 pages at end and proceed ?");
  EXPECT_TRUE(p.sides.isEmpty());

  in.pages = 5;
  // Five pages are too many for the 4 cells of one side and do not fill whole sides either, as 12
  // pages do in the table above, so Page Wise is refused.
  in.repeat = ScRepeat::PageWise;
  p = single_copy_plan(in);
  EXPECT_EQ(p.stop, ScPlanStop::InvalidRepeat);
  EXPECT_TRUE(p.sides.isEmpty());

  // Rule names match in any letter case, and an empty name means On.
  EXPECT_EQ(single_copy_repeat("page wise"), ScRepeat::PageWise);
  EXPECT_EQ(single_copy_repeat("REPEAT OFF"), ScRepeat::Off);
  EXPECT_EQ(single_copy_repeat(""), ScRepeat::On);
}
