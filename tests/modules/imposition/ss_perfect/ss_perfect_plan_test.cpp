// The un-imposition pair list as a table: saddle stitch both ways, sections, odd sections, refusals.
#include "modules/imposition/ss_perfect/ss_perfect_plan.h"

#include <gtest/gtest.h>

namespace {

using ss_perfect_plan::pair_list;

TEST(SsPerfectPlan, PairLists) {
  const struct Case {
    bool saddle;
    const char* breakup;
    bool horizontal;
    int spreads;
    QList<int> ipage;
  } cases[] = {
      {true, "", true, 4, {8, 1, 2, 7, 6, 3, 4, 5}},
      {true, "", false, 4, {1, 8, 7, 2, 3, 6, 5, 4}},
      {true, "", true, 1, {2, 1}},
      {false, "2x4", true, 4, {4, 1, 2, 3, 8, 5, 6, 7}},
      {false, "1x8+4", true, 4, {8, 1, 2, 7, 6, 3, 4, 5}},
      {false, "1X8", true, 4, {8, 1, 2, 7, 6, 3, 4, 5}},
      {false, "1x5", true, 3, {5, 1, 2, 4, 3, 3}},
      {false, "1x4", true, 4, {4, 1, 2, 3}},               // a breakup shorter than the file
      {false, "1x4,0x8,,3", true, 4, {4, 1, 2, 3}},        // items adding nothing
      {false, "1x4,1x4", false, 4, {1, 4, 3, 2, 5, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    const auto plan = pair_list(c.saddle, c.breakup, c.horizontal, c.spreads);
    EXPECT_TRUE(plan.refusal.isEmpty()) << c.breakup;
    EXPECT_EQ(plan.ipage, c.ipage) << c.breakup << " " << c.horizontal;
  }
}

TEST(SsPerfectPlan, RefusedBreakups) {
  // No section, or more spreads than the file has: refused, with no pair list to write from.
  const struct Case { const char* breakup; int spreads; const char* says; } cases[] = {
      {"", 4, "no section"}, {"abc", 4, "no section"}, {"0x16", 4, "no section"}, {"1x-8", 4, "no section"},
      {"1x16", 4, "more spreads"}, {"2x8", 7, "more spreads"}, {"1000000000x16", 4, "more spreads"},
  };
  for (const Case& c : cases) {
    const auto plan = pair_list(false, c.breakup, true, c.spreads);
    EXPECT_TRUE(plan.refusal.contains(c.says)) << c.breakup << ": " << plan.refusal.toStdString();
    EXPECT_TRUE(plan.ipage.isEmpty()) << c.breakup;
  }
  EXPECT_FALSE(pair_list(false, "2x8", true, 8).refusal.size());
}

TEST(SsPerfectPlan, PageSourcesLeaveUncarriedPagesBlank) {
  // 1x5 on three spreads: page 3 is the left half of spread 3; page 6 lies in no pair.
  const auto sources = ss_perfect_plan::page_sources({5, 1, 2, 4, 3, 3});
  ASSERT_EQ(sources.size(), 6);
  const int spread[] = {1, 2, 3, 2, 1, 0};
  const bool second[] = {true, false, false, true, false, false};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sources[i].spread, spread[i]) << i + 1;
    EXPECT_EQ(sources[i].second_half, second[i]) << i + 1;
  }
}

}  // namespace
