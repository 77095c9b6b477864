/*
 * Checks Module1's number helpers: page selections expanded into lists, Roman numerals, sine and
 * cosine in degrees, and the least common multiple. Each is called with plain values and keeps to
 * its result, so the tests need no set-up and no order. Besides tables of cases, the numerals are
 * read back over their whole range, and oversized page ranges are compared with each other rather
 * than with fixed lengths.
 */
#include "shared/module1.h"
#include "module1_test_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct PageListCase { const char* selection; qint64 count; const char* result; };

// Side words select every page, and a word counts only when it is not mixed with numbers: Odd,2
// comes back unchanged. Range ends are cut to whole numbers, an end that cannot be read counts as
// 0, and a third part is ignored, so 5- runs down to 0 and 1-3-9 is 1,2,3. Ranges are not clipped
// to the page count, and repeats stay.
TEST(Module1PageList, Expansion) {
  const PageListCase cases[] = {
      {"", 5, ""},          {"   ", 5, ""},           {"Odd", 5, "1,3,5"},       {"odd", 5, "1,3,5"},
      {"Even", 5, "2,4"},   {"Even", 1, ""},          {"All", 0, ""},            {"Others", 3, "1,2,3"},
      {"Right, Left", 3, "1,2,3"}, {"BOTTOM,top", 2, "1,2"}, {"1 , 3-5", 10, "1,3,4,5"},
      {"5-3", 10, "5,4,3"}, {"3-3", 10, "3"},         {"5-", 10, "5,4,3,2,1,0"}, {"-3", 10, "0,1,2,3"},
      {"L-1", 10, "0,1"},   {"2.9-4.2", 10, "2,3,4"}, {"1-3-9", 10, "1,2,3"},    {"8-12", 10, "8,9,10,11,12"},
      {"1-2,2-3", 10, "1,2,2,3"}, {"1,,2", 10, "1,,2"}, {"03,x", 10, "03,x"},    {"Odd,2", 10, "Odd,2"},
      {"Odd", -4, ""},      {"All", 4, "1,2,3,4"},     {"+3-5,\t2-3", 10, "0,1,2,3,4,5,0,1,2,3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Module1::get_page_list(c.selection, c.count), c.result) << c.selection << " / " << c.count;
}

// A range typed ten times longer lists no more numbers: it stops a fixed way past the page count.
TEST(Module1PageList, HugeRangesStopShortAndStillNameAPageBeyondTheCount) {
  auto items = [](const char* selection, qint64 count) { return Module1::get_page_list(selection, count).split(u','); };
  const QStringList up = items("1-2000000000", 10);
  // This number is too large for 64 bits, yet the range must still begin beyond the last page.
  const QStringList down = items("99999999999999999999-1", 10);
  EXPECT_EQ(up.first(), "1");
  EXPECT_GT(up.last().toLongLong(), 10);  // the caller still sees a page it must refuse
  EXPECT_GT(down.first().toLongLong(), 10);
  EXPECT_EQ(down.last(), "1");
  EXPECT_EQ(up.size(), items("1-20000000000", 10).size());
  EXPECT_EQ(down.size(), items("999999999999999999999-1", 10).size());
  // Raising the count from 10 to 100 adds exactly 90 items, so the cut-off lies at a fixed
  // distance above the count.
  EXPECT_EQ(items("1-2000000000", 100).size() - up.size(), 90);
  EXPECT_LT(up.size(), 100000);
}

struct RomanCase { qint64 number; const char* case_text; const char* result; };

// Zero and negative numbers give an empty text, and numbers above 1000 a question mark. In these
// cases only a text starting with a capital R gives capital letters.
TEST(Module1Numerals, Roman) {
  const RomanCase cases[] = {
      {1, "R", "I"},       {1, "r", "i"},         {4, "R", "IV"},      {9, "R", "IX"},     {14, "R", "XIV"},
      {40, "R", "XL"},     {90, "R", "XC"},       {400, "R", "CD"},    {900, "R", "CM"},   {49, "R", "XLIX"},
      {444, "R", "CDXLIV"}, {888, "R", "DCCCLXXXVIII"}, {999, "R", "CMXCIX"}, {1000, "R", "M"}, {1000, "r", "m"},
      {1001, "R", "?"},    {5000000, "x", "?"},   {0, "R", ""},        {0, "r", ""},       {12, "Roman", "XII"},
      {12, "roman", "xii"}, {12, "X", "xii"},     {12, "", "xii"},     {-1, "R", ""},
      {std::numeric_limits<qint64>::min(), "R", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::roman(c.number, c.case_text), c.result) << c.number;
  // Every numeral reads back to its number by the usual rule and never repeats a letter four times.
  for (qint64 n = 1; n <= 1000; ++n) {
    const QString r = Module1::roman(n, "R");
    qint64 v = 0;
    auto val = [](QChar ch) {
      switch (ch.unicode()) {
        case 'I': return 1; case 'V': return 5; case 'X': return 10; case 'L': return 50;
        case 'C': return 100; case 'D': return 500; case 'M': return 1000;
      }
      // Large and negative, so that any other character spoils the sum and fails the check.
      return -100000;
    };
    for (qsizetype i = 0; i < r.size(); ++i) {
      const int a = val(r[i]);
      const int b = i + 1 < r.size() ? val(r[i + 1]) : 0;
      // A letter smaller than the next is subtracted: XIV is 10 - 1 + 5 = 14. The 0 used after the
      // last letter makes sure that one is added.
      v += a < b ? -a : a;
    }
    EXPECT_EQ(v, n) << r.toStdString();
    EXPECT_FALSE(r.contains("IIII") || r.contains("XXXX") || r.contains("CCCC") || r.contains("MMMM"));
  }
}

struct TrigCase { double degrees; double sin; double cos; };

// The tight tolerance pins results of four decimals, including their last digit. The sine of 170
// degrees is nearer 0.17365 and that of 3600 is 0, yet 0.1737 and -0.0001 are expected, so a more
// exact calculation would fail here.
TEST(Module1Numerals, SineAndCosineInDegrees) {
  const TrigCase cases[] = {
      {30, 0.5, 0.866}, {60, 0.866, 0.5}, {90, 1, 0}, {180, 0, -1}, {45, 0.7071, 0.7071},
      {170, 0.1737, -0.9848}, {103, 0.9744, -0.2249}, {3600, -0.0001, 1}, {-90, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Module1::sin_deg(c.degrees), c.sin, 1e-12) << c.degrees;
    EXPECT_NEAR(Module1::cos_deg(c.degrees), c.cos, 1e-12) << c.degrees;
  }
}

struct LcmCase { qint64 a, b, result; };

// The result is never negative and is 0 when either number is 0. In the last case the true
// multiple does not fit in 64 bits, and the largest value stands in for it.
TEST(Module1Numerals, Lcm) {
  const LcmCase cases[] = {
      {4, 6, 12}, {6, 4, 12}, {5, 5, 5},  {1, 9, 9},    {7, 13, 91}, {0, 7, 0},
      {7, 0, 0},  {0, 0, 0},  {-4, 6, 12}, {-3, 0, 0},  {0, -3, 0},  {-4, -6, 12},
      {std::numeric_limits<qint64>::min(), 3, std::numeric_limits<qint64>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::lcm(c.a, c.b), c.result) << c.a << ", " << c.b;
}

} // namespace
