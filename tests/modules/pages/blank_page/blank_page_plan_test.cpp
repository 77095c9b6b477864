// Where blank pages go, as a table; the refusals that must come before any output.
#include "modules/pages/blank_page/blank_page_plan.h"

#include <gtest/gtest.h>

namespace {

using blank_page_plan::make_plan;
using blank_page_plan::settings;

// Each row's six strings are, in order, the count before page 1, the count after the last page,
// the count after selected pages with its selection, then the count after every group with the
// group's size. In {"1", "1", "", "", "2", "3"} on 3 pages that gives 0, then 1 2 3, then 0 0 for
// the one group, then the closing 0. Fractions are cut (2.7 counts as 2), counts that are below 1
// or no number add nothing, and an empty selection means every page.
TEST(BlankPagePlan, PageSequences) {
  const struct Case {
    settings s;
    int pages;
    QList<int> out;  // 0: a blank page
  } cases[] = {
      {{"2", "", "", "", "", ""}, 5, {0, 0, 1, 2, 3, 4, 5}},
      {{"", "1", "", "", "", ""}, 5, {1, 2, 3, 4, 5, 0}},
      {{"", "", "1", "2,4", "", ""}, 5, {1, 2, 0, 3, 4, 0, 5}},
      {{"", "", "1", "", "", ""}, 3, {1, 0, 2, 0, 3, 0}},
      {{"", "", "1", "L-1", "", ""}, 4, {1, 2, 3, 0, 4}},
      {{"", "", "", "", "1", "2"}, 6, {1, 2, 0, 3, 4, 0, 5, 6, 0}},
      {{"1", "1", "", "", "2", "3"}, 3, {0, 1, 2, 3, 0, 0, 0}},
      {{"2.7", "", "", "", "", ""}, 2, {0, 0, 1, 2}},
      {{"", "", "", "", "1", "2.9"}, 4, {1, 2, 0, 3, 4, 0}},
      {{"0.5", "-1", "x", "", "", ""}, 2, {1, 2}},
      {{"-1", "", "", "", "", ""}, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    const auto plan = make_plan(c.s, c.pages);
    EXPECT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
    EXPECT_EQ(plan.pages, c.out) << c.s.fblanks.toStdString() << "|" << c.s.ablanks.toStdString() << "|"
                                 << c.s.vblanks.toStdString();
  }
  // No middle rule: the input goes in whole after the leading blanks.
  EXPECT_TRUE(make_plan({"2", "", "", "", "", ""}, 5).whole_file);
  // Blanks after selected pages fall between input pages, so the file can't go in as one piece.
  EXPECT_FALSE(make_plan({"", "", "1", "", "", ""}, 5).whole_file);
}

// The limit is on input pages and blanks together: 99990 + 11 is 100001, and 50000 after each of 2
// pages is 100002. A count of 1e12 is past a 32-bit int, so it has to be judged before it is
// narrowed.
TEST(BlankPagePlan, NothingSelectedAndRunawayCountsAreRefused) {
  const struct Case {
    settings s;
    int pages;
    const char* refusal;
  } cases[] = {
      {{"", "", "2", "9", "", ""}, 5, "No page of the file is selected by \"9\"."},
      {{"", "", "1", "02", "", ""}, 3, "No page of the file is selected by \"02\"."},  // matched as written
      {{"", "", "1", "6-4", "", ""}, 12, "No page of the file is selected by \"6-4\"."},
      {{"1e12", "", "", "", "", ""}, 2, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
      {{"", "1e12", "", "", "", ""}, 2, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
      {{"", "", "1e12", "1", "", ""}, 2, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
      {{"", "", "", "", "1e12", "1"}, 2, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
      {{"", "", "", "", "50000", "1"}, 2, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
      {{"99990", "", "", "", "", ""}, 11, "Please enter numbers of blank pages that keep the file to 100000 pages or fewer."},
  };
  for (const Case& c : cases) {
    const auto plan = make_plan(c.s, c.pages);
    EXPECT_EQ(plan.refusal, c.refusal) << c.s.fblanks.toStdString() << "|" << c.s.pg_after.toStdString();
    // A refused plan carries no page list, not even a partial one.
    EXPECT_TRUE(plan.pages.isEmpty());
  }
  // At the limit the job runs.
  EXPECT_EQ(make_plan({"99990", "", "", "", "", ""}, 10).pages.size(), 100000);
  // Two pages with 49999 blanks after each: 2 + 2 * 49999 = 100000, exactly the limit.
  EXPECT_EQ(make_plan({"", "", "", "", "49999", "1"}, 2).pages.size(), 100000);
}

TEST(BlankPagePlan, Refusals) {
  // The interval as typed, whether or not blank pages are asked for after every group.
  EXPECT_EQ(make_plan({"", "", "", "", "1", "4"}, 6).refusal, "Number of pages not multiples of 4");
  EXPECT_EQ(make_plan({"1", "", "", "", "", "4"}, 6).refusal, "Number of pages not multiples of 4");
  // The message quotes the interval as typed, not the whole number it is cut to.
  EXPECT_EQ(make_plan({"", "", "", "", "", "2.9"}, 5).refusal, "Number of pages not multiples of 2.9");
  // An interval below one page forms no group, so with no count beside it there is nothing to
  // refuse.
  EXPECT_TRUE(make_plan({"", "", "", "", "", "0.5"}, 5).refusal.isEmpty());
  // A positive count after groups of less than one page would never advance.
  for (const char* group : {"", "0", "0.5", "-2", "x"}) {
    const auto plan = make_plan({"", "", "", "", "1", group}, 6);
    EXPECT_TRUE(plan.refusal.startsWith("Cannot add blank pages after every")) << group;
    EXPECT_TRUE(plan.pages.isEmpty());
    // This check takes no page count, so the same refusal can be given before a file is opened.
    EXPECT_EQ(blank_page_plan::settings_refusal({"", "", "", "", "1", group}), plan.refusal);
  }
}

}  // namespace
