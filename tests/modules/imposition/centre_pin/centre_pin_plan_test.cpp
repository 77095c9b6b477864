// The booklet page plan: modes, blank pages and their question, sections and their summary, the
// pair lists of both layouts, the refusals that protect the writers, and the sheet values.
#include "modules/imposition/centre_pin/centre_pin_plan.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A5 in points (148 by 210 mm), the size of each planned page unless a case replaces one.
constexpr double kA5w = 419.53, kA5h = 595.28;

// Builds n equal, unturned pages and leaves the other inputs at their defaults, so each test sets
// only the fields it is about.
BookletPlanInput pages(int n, bool hor = true) {
  BookletPlanInput in;
  for (int i = 0; i < n; ++i) in.pages << BookletPage{kA5w, kA5h, 0};
  in.hor = hor;
  return in;
}

QString joined(const QStringList& l) { return l.join(' '); }

QString sizes(const QList<int>& l) {
  QStringList s;
  for (int v : l) s << QString::number(v);
  return s.join(',');
}

// Starts at 1 because positions count from 1 and slot 0 of the array is unused. A 0 in the result
// is a blank page, not a page number.
QString sequence(const BookletPlan& p) {
  QStringList s;
  for (qsizetype i = 1; i < p.p_p.size(); ++i) s << QString::number(p.p_p[i]);
  return s.join(',');
}

}  // namespace

TEST(CentrePinFields, SectionChecksInTheirOrder) {
  struct Case {
    const char *sec, *min, *custom, *message;
  } cases[] = {
      {"16", "", "", ""},
      {"6", "", "", "Pages per section should be in multiples of 4."},
      {"8.9", "", "", ""},
      {"-6", "", "", "Pages per section should be in multiples of 4."},
      {"", "", "", ""},
      {"abc", "", "", ""},
      {"", "2", "", "Minimum pages per section should be in multiples of 4."},
      {"16", "2", "", "Minimum pages per section should be in multiples of 4."},
      {"6", "2", "", "Pages per section should be in multiples of 4."},
      {"", "", "8x16,1x8,1x16", ""},
      {"", "", "8X16,1X8", ""},
      {"", "", "2x10", "Pages/Section should be in multiples of 4."},
      {"", "", "8x16,2X10", "Pages/Section should be in multiples of 4."},
      {"", "", "16", ""},
      {"", "", "1x-6", ""},
      {"", "", "1x8x3", ""},  // the page count stops at the second separator
  };
  // The first failing field decides the message: "6" with "2" reports the section size, while "16"
  // with "2" gets as far as the minimum. Values are cut to whole numbers, so "8.9" is 8 and
  // passes, and "abc" counts as nothing entered. A custom entry without a page count, such as
  // "16", also passes here; the plan is what refuses it.
  for (const Case& c : cases)
    EXPECT_EQ(centre_pin_fields::section_check(c.sec, c.min, c.custom), QString(c.message))
        << c.sec << " / " << c.min << " / " << c.custom;
}

TEST(CentrePinPlan, SaddleStitchPairsAndBlanks) {
  struct Case {
    int n;
    bool hor, add_blanks, before_last;
    const char *question, *sequence, *pairs;
  } cases[] = {
      {8, true, false, false, "", "1,2,3,4,5,6,7,8", "8,1 2,7 6,3 4,5"},
      {8, false, false, false, "", "1,2,3,4,5,6,7,8", "1,8 7,2 3,6 5,4"},
      {10, true, true, false, "", "1,2,3,4,5,6,7,8,9,10,0,0", "0,1 2,0 10,3 4,9 8,5 6,7"},
      {10, true, false, true, "", "1,2,3,4,5,6,7,8,9,0,0,10", "10,1 2,0 0,3 4,9 8,5 6,7"},
      {10, true, true, true, "", "1,2,3,4,5,6,7,8,9,0,0,10", "10,1 2,0 0,3 4,9 8,5 6,7"},  // before wins
      {7, true, false, false, "Add a blank page at the end and proceed ?", "1,2,3,4,5,6,7,0", "0,1 2,7 6,3 4,5"},
      {6, false, false, false, "Add 2 blank pages at the end and proceed ?", "1,2,3,4,5,6,0,0", "1,0 0,2 3,6 5,4"},
      {6, false, false, true, "", "1,2,3,4,5,0,0,6", "1,6 0,2 3,0 5,4"},
      {1, true, true, false, "", "1,0,0,0", "0,1 0,0"},
  };
  // The two positions on a side add up to one more than the total: with 8 pages the sides are 8+1,
  // 2+7, 6+3 and 4+5. The larger number swaps ends from one side to the next, and turning hor off
  // mirrors each pair, so 8,1 becomes 1,8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    BookletPlanInput in = pages(c.n, c.hor);
    in.add_blanks = c.add_blanks;
    in.before_last = c.before_last;
    const BookletPlan p = centre_pin_plan(in);
    ASSERT_EQ(p.stop, "");
    // The question comes up only when blanks are needed and neither blank option is set. Seven
    // pages need one to reach 8, while ten pages with an option set gain two without asking.
    EXPECT_EQ(p.question, QString(c.question));
    // With before_last the blanks go in ahead of the final page, so page 10 of 10 lands on
    // position 12 and shares the outer side with page 1.
    EXPECT_EQ(sequence(p), QString(c.sequence));
    EXPECT_EQ(joined(p.pairs), QString(c.pairs));
    // The page array is one longer than the page count because of its unused slot 0.
    EXPECT_EQ(p.total_pages, p.p_p.size() - 1);
    EXPECT_EQ(p.sec_details, "");
    // A saddle-stitched book counts as a single section, so its only first side is side 0.
    EXPECT_EQ(p.first_side, QList<int>({0}));
    // Blank positions take the last page's size and no turn.
    for (qsizetype i = 1; i < p.p_p.size(); ++i) {
      EXPECT_EQ(p.p_w[i], kA5w);
      if (p.p_p[i] == 0) { EXPECT_EQ(p.p_r[i], 0); }
    }
  }
}

TEST(CentrePinPlan, SectionsAndCustomSections) {
  struct Case {
    int n;
    const char *sec, *min, *odd, *custom;
    bool add_blanks;
    const char *question, *sizes, *details;
    int total;
  } cases[] = {
      {42, "16", "4", "1", "", false, "Add 2 blank pages at the end and proceed ?", "16,4,4,4,16", "1x16,3x4,1x16", 44},
      // the question is asked for sections whatever the blank options say; blanks go to the end
      {42, "16", "4", "1", "", true, "Add 2 blank pages at the end and proceed ?", "16,4,4,4,16", "1x16,3x4,1x16", 44},
      {40, "16", "4", "1", "", false, "", "16,4,4,16", "1x16,2x4,1x16", 40},
      {40, "16", "4", "", "", false, "", "16,16,4,4", "2x16,2x4", 40},  // empty: after every full section
      {40, "16", "4", "2", "", false, "", "4,4,16,16", "2x4,2x16", 40},
      {32, "16", "4", "1", "", false, "", "16,16", "2x16", 32},
      {32, "16", "", "1", "", false, "", "16,16", "2x16", 32},
      {30, "16", "12", "1", "", false, "Add 10 blank pages at the end and proceed ?", "16,16", "1x16,1x16", 40},
      {40, "8.9", "4", "1", "", false, "", "8,8,8,8,8", "5x8", 40},  // whole numbers throughout
      // a book shorter than one section: the smaller sections stand where they can
      {12, "16", "4", "1", "", false, "", "4,4,4", "3x4", 12},
      {36, "16", "4", "5", "", false, "", "4,16,16", "1x4,2x16", 36},
      {36, "16", "4", "-3", "", false, "", "16,16,4", "2x16,1x4", 36},
      {40, "", "", "", "2x16,1x8", false, "", "16,16,8", "2x16,1x8", 40},
      {40, "16", "4", "1", "2X16,1x8", false, "", "16,16,8", "2X16,1x8", 40},  // custom wins
      {40, "", "", "", "0x16,2x16,1x8", false, "", "16,16,8", "0x16,2x16,1x8", 40},
  };
  // The pages left after the full sections are cut into sections of the minimum size, and these
  // stand before the last odd_sec_no full ones. For 40 pages in 16s with a minimum of 4, 8 pages
  // are left: a 1 gives 16,4,4,16, a 2 gives 4,4,16,16 and an empty field gives 16,16,4,4. A
  // number beyond the full sections puts the small ones in front, and a negative one puts them at
  // the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 pages, %2/%3/%4 custom %5").arg(c.n).arg(c.sec, c.min, c.odd, c.custom).toStdString());
    BookletPlanInput in = pages(c.n);
    in.sec_pages = c.sec;
    in.min_pages = c.min;
    in.odd_sec_no = c.odd;
    in.custom_sec = c.custom;
    in.add_blanks = c.add_blanks;
    const BookletPlan p = centre_pin_plan(in);
    ASSERT_EQ(p.stop, "");
    EXPECT_EQ(p.question, QString(c.question));
    EXPECT_EQ(sizes(p.sec_sizes), QString(c.sizes));
    // Custom sections are reported exactly as typed, so "2X16,1x8" keeps its capital and "0x16"
    // stays in the text although it adds no section.
    EXPECT_EQ(p.sec_details, QString(c.details));
    EXPECT_EQ(p.total_pages, c.total);
    // Every section starts at an odd position, its first side right after the earlier sections' sides.
    int pos = 1, side = 0;
    // Each pair is one side of a sheet and holds two pages, so a section takes half its page count
    // in sides. For 16,4,4,16 the starts are 1, 17, 21 and 25, the first sides are 0, 8, 10 and
    // 12, and there are 20 pairs in all.
    for (qsizetype s = 0; s < p.sec_sizes.size(); ++s) {
      EXPECT_EQ(p.sec_start[s], pos);
      EXPECT_EQ(p.first_side[s], side);
      pos += p.sec_sizes[s];
      side += p.sec_sizes[s] / 2;
    }
    EXPECT_EQ(p.pairs.size(), side);
  }
}

TEST(CentrePinPlan, SectionPairsRunFromTheOuterSheetOfEachSection) {
  BookletPlanInput in = pages(16, false);
  in.custom_sec = "2x8";
  const BookletPlan p = centre_pin_plan(in);
  ASSERT_EQ(p.stop, "");
  // The second section repeats the pattern of the first with 8 added to each number, so its pairs
  // add up to 25 where the first section's add up to 9.
  EXPECT_EQ(joined(p.pairs), "1,8 7,2 3,6 5,4 9,16 15,10 11,14 13,12");
  EXPECT_EQ(p.first_side, QList<int>({0, 4}));
  // Eight pages fill four sides, so side 4 opens the second section. Side 2 also begins a new
  // sheet, but one inside the first section.
  EXPECT_TRUE(centre_pin_opens_section(p, 4));
  EXPECT_FALSE(centre_pin_opens_section(p, 2));
}

TEST(CentrePinPlan, Refusals) {
  const QString sizes_msg =
      "Cannot impose files with different page sizes. Use Resize module to make all pages the same size.";
  struct Case {
    int n;
    const char *sec, *min, *odd, *custom;
    double bleed, thick;
    bool centre, hor;
    const char* message;
  } cases[] = {
      {0, "", "", "", "", 0, 0, false, true, "The file has no pages."},
      {40, "16", "", "1", "", 0, 0, false, true,
       "Minimum pages per section should be 4 or more for the 8 pages after the full sections."},
      {40, "16", "-4", "1", "", 0, 0, false, true,
       "Minimum pages per section should be 4 or more for the 8 pages after the full sections."},
      {40, "1e300", "4", "1", "", 0, 0, false, true, "Pages per section should be no more than 10000."},
      {40, "16", "1e300", "1", "", 0, 0, false, true, "Minimum pages per section should be no more than 10000."},
      {40, "6", "", "", "", 0, 0, false, true, "Pages per section should be in multiples of 4."},
      {40, "", "", "", "16", 0, 0, false, true, "Pages/Section should be 4 or more."},
      {40, "", "", "", "1x-4,1x40", 0, 0, false, true, "Pages/Section should be 4 or more."},
      {40, "", "", "", "2x16", 0, 0, false, true, "The custom sections hold 32 pages; the file has 40."},
      {40, "", "", "", "2x16,1x16", 0, 0, false, true, "The custom sections hold 48 pages; the file has 40."},
      {40, "", "", "", "1e300x8", 0, 0, false, true, "The custom sections hold 8e+300 pages; the file has 40."},
      // a centre bleed of half the page leaves no half; creep as wide as the page on the innermost sheet
      {8, "", "", "", "", kA5w, 0, true, true, "Bleed is too large for the page size."},
      {8, "", "", "", "", kA5h, 0, true, false, "Bleed is too large for the page size."},
      {8, "", "", "", "", kA5w, 0, true, false, ""},
      {16, "", "", "", "", 0, kA5w / 3, false, true, "Creep Value is too large for the page size."},
      {16, "", "", "", "", 0, kA5w / 3 - 0.01, false, true, ""},
      {16, "", "", "", "", 0, kA5w / 3, false, false, ""},
  };
  // Page counts are held to 10000 before use, so "1e300" gets a message instead of overflowing an
  // integer, and the custom total is worked out in floating point, which is why it can be shown as
  // 8e+300. With 40 pages in 16s, 8 are left over, so an empty or negative minimum is refused
  // because those pages can't be divided by it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    BookletPlanInput in = pages(c.n, c.hor);
    in.sec_pages = c.sec;
    in.min_pages = c.min;
    in.odd_sec_no = c.odd;
    in.custom_sec = c.custom;
    // A centre bleed is taken off each page along the joined edge. Across, a bleed of 419.53
    // leaves no width and is refused; with hor off the height counts, and 595.28 less 419.53 still
    // leaves 175.75.
    in.bleed_pt = c.bleed;
    in.centre_bleed = c.centre;
    // Sixteen pages make four sheets, so the innermost is moved by three thicknesses. A third of
    // the page width reaches the full width there and is refused, while 0.01 less passes.
    in.thick_pt = c.thick;
    const BookletPlan p = centre_pin_plan(in);
    EXPECT_EQ(p.stop, QString(c.message));
    // A refused plan has an empty pair list, so there is nothing in it for a writer to place.
    if (!p.stop.isEmpty()) { EXPECT_TRUE(p.pairs.isEmpty()); }
  }

  // "0", "abc" and negative page counts read as saddle stitch, not as a division by zero.
  for (const char* sec : {"0", "abc", "-4", "0.5"}) {
    BookletPlanInput in = pages(8);
    in.sec_pages = sec;
    in.min_pages = "4";
    const BookletPlan p = centre_pin_plan(in);
    EXPECT_EQ(p.stop, "") << sec;
    EXPECT_EQ(sizes(p.sec_sizes), "8") << sec;
  }

  // Sizes: within the tolerance passes, beyond it stops; a page turned on its side matches.
  struct SizeCase {
    BookletPage second;
    bool ok;
  } size_cases[] = {
      {{kA5w + 0.5, kA5h, 0}, true},
      {{kA5w + 1.0, kA5h, 0}, true},
      {{kA5w + 1.5, kA5h, 0}, false},
      {{kA5w, kA5h - 1.5, 0}, false},
      {{kA5w, kA5h, 90}, true},  // measured after the turn
  };
  // Only the second page changes, so a single odd page is enough to stop the job. A difference of
  // one point is accepted and one and a half is not, whether the page is larger or smaller.
  for (const SizeCase& s : size_cases) {
    BookletPlanInput in = pages(4);
    in.pages[1] = s.second;
    EXPECT_EQ(centre_pin_plan(in).stop, s.ok ? QString() : sizes_msg);
  }
}

TEST(CentrePinPlan, SheetValues) {
  struct Case {
    bool hor, cut_marks, centre;
    double bleed, extra;
    double sheet_w, sheet_h, spread_w, spread_h, place_w, place_h, mark_space;
  } cases[] = {
      {false, true, false, 0, 0, 441.53, 1212.56, kA5w, 2 * kA5h, kA5w, kA5h, 11},
      {true, true, false, 0, 0, 861.06, 617.28, 2 * kA5w, kA5h, kA5w, kA5h, 11},
      {true, false, false, 0, 0, 839.06, 595.28, 2 * kA5w, kA5h, kA5w, kA5h, 0},
      {true, false, false, 0, 5, 849.06, 605.28, 2 * kA5w, kA5h, kA5w, kA5h, 5},
      {true, true, false, 0, 20, 879.06, 635.28, 2 * kA5w, kA5h, kA5w, kA5h, 20},
      {true, true, false, 8.5, 0, 861.06, 617.28, 2 * kA5w, kA5h, kA5w, kA5h, 11},
      {true, true, true, 8.5, 0, 844.06, 617.28, 2 * kA5w - 17, kA5h, kA5w - 8.5, kA5h, 11},
      {false, true, true, 8.5, 0, 441.53, 1195.56, kA5w, 2 * kA5h - 17, kA5w, kA5h - 8.5, 11},
  };
  // The sheet is the spread plus the mark space on both sides. Across with cut marks, 2 x 419.53 +
  // 2 x 11 gives 861.06. The mark space is the larger of the extra margin and the 11 points marks
  // need: 20 replaces 11, and without marks an extra of 5 is used as it is.
  for (const Case& c : cases) {
    BookletPlanInput in = pages(8, c.hor);
    in.cut_marks = c.cut_marks;
    // The bleed changes the sizes only when it applies at the centre. Then 8.5 comes off each
    // page, so the sheet of 861.06 shrinks by 17 to 844.06; with hor off the same 17 comes off the
    // height.
    in.centre_bleed = c.centre;
    in.bleed_pt = c.bleed;
    in.extra_pt = c.extra;
    const BookletPlan p = centre_pin_plan(in);
    ASSERT_EQ(p.stop, "");
    // The expected sizes are sums of decimal fractions, so they are compared within a tiny margin.
    EXPECT_NEAR(p.sheet_w, c.sheet_w, 1e-9);
    EXPECT_NEAR(p.sheet_h, c.sheet_h, 1e-9);
    EXPECT_NEAR(p.spread_w, c.spread_w, 1e-9);
    EXPECT_NEAR(p.spread_h, c.spread_h, 1e-9);
    EXPECT_NEAR(p.place_w, c.place_w, 1e-9);
    EXPECT_NEAR(p.place_h, c.place_h, 1e-9);
    EXPECT_EQ(p.mark_space, c.mark_space);
    EXPECT_EQ(p.one_mm, 2.83);
  }

  // Section markers: the fold's length shared among the sections.
  BookletPlanInput in = pages(24, true);
  in.custom_sec = "3x8";
  in.sec_mark = true;
  // The fold runs along the page height here, so three sections get steps of about 198.43 points.
  // With hor off it runs along the width and the step is about 139.84.
  EXPECT_NEAR(centre_pin_plan(in).sec_mark_step, kA5h / 3, 1e-9);
  in.hor = false;
  EXPECT_NEAR(centre_pin_plan(in).sec_mark_step, kA5w / 3, 1e-9);
  in.sec_mark = false;
  // The step is zero without markers, even though the three sections are still there.
  EXPECT_EQ(centre_pin_plan(in).sec_mark_step, 0);
}
