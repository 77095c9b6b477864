// The duplication page sequences as a table: the worked example with both writers, with and without
// the other pages, the empty selection, and counts that leave nothing.
#include "modules/pages/duplicate/duplicate_plan.h"

#include <gtest/gtest.h>

namespace {

TEST(DuplicatePlan, Sequences) {
  const struct Case {
    const char* selection;
    const char* times;
    bool delete_others, page_wise;
    int pages;
    QList<int> out;
  } cases[] = {
      {"2,4", "3", false, false, 5, {1, 2, 3, 4, 5, 2, 4, 2, 4}},
      {"2,4", "3", true, false, 5, {2, 4, 2, 4, 2, 4}},
      {"2,4", "3", false, true, 5, {1, 2, 2, 2, 3, 4, 4, 4, 5}},
      {"2,4", "3", true, true, 5, {2, 2, 2, 4, 4, 4}},
      {"4,2", "3", true, false, 5, {2, 4, 2, 4, 2, 4}},     // order and repeats of the text do nothing
      {"2,2,4", "3", true, true, 5, {2, 2, 2, 4, 4, 4}},
      {"", "2", false, false, 5, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}},
      {"", "2", false, true, 5, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {"", "2", true, true, 3, {1, 1, 2, 2, 3, 3}},            // no selection: the box is not read
      {"Odd", "2.9", false, true, 3, {1, 1, 2, 3, 3}},
      {" ", "2", true, false, 2, {1, 2, 1, 2}},                // blanks only: every page
      {"9", "3", false, false, 2, {1, 2}},                     // selects nothing: one copy
      {"5-3", "3", false, true, 2, {1, 2}},
      {"1", "1", false, false, 3, {1, 2, 3}},
      {"1", "0", false, true, 3, {2, 3}},
      {"", "0", false, false, 3, {}},
      {"", "-2", false, true, 3, {}},
      {"", "x", false, false, 3, {}},
      {"9", "3", true, true, 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(duplicate_plan::sequence({c.selection, c.times, c.delete_others, c.page_wise}, c.pages), c.out)
        << "'" << c.selection << "' x" << c.times << " delete " << c.delete_others << " wise " << c.page_wise;
  }
}

TEST(DuplicatePlan, RefusalsBeforeAnyPageIsPlanned) {
  const char* const too_many = "Please enter a number of times that keeps the file to 100000 pages or fewer.";
  const struct Case {
    const char* selection;
    const char* times;
    bool delete_others, page_wise;
    int pages;
    const char* refusal;  // "" when the job runs
  } cases[] = {
      {"9", "3", false, false, 2, "No page of the file is selected by \"9\"."},
      {"5-3", "3", false, true, 5, "No page of the file is selected by \"5-3\"."},
      {"0-0,0", "2", true, false, 12, "No page of the file is selected by \"0-0,0\"."},
      {"", "1e12", false, false, 3, too_many},
      {"", "1e12", false, true, 3, too_many},
      {"2", "1e12", true, true, 3, too_many},
      {"", "33334", false, false, 3, too_many},
      {"2", "99999", false, false, 3, too_many},   // 99,999 copies and the two other pages
      {"2", "99998", false, false, 3, ""},
      {"2", "100000", true, true, 3, ""},
      {"", "0", false, false, 3, ""},               // nothing to write: the writer's own message
  };
  for (const Case& c : cases)
    EXPECT_EQ(duplicate_plan::refusal({c.selection, c.times, c.delete_others, c.page_wise}, c.pages), c.refusal)
        << "'" << c.selection << "' x" << c.times;
}

}  // namespace
