/*
 * Checks the path of a length from typed text to a number, through unit conversion and back to
 * text. The conversions read the static field pref_unit, so each test that depends on it sets it
 * through a scope object that restores it. Many results are text, which the tests turn back into
 * numbers with leading_number() where only the value matters.
 */
#include "shared/module1.h"
#include "module1_test_print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets the preferred unit for one test and puts the old one back.
struct UnitScope {
  explicit UnitScope(const QString& u) : saved(Module1::pref_unit) { Module1::pref_unit = u; }
  ~UnitScope() { Module1::pref_unit = saved; }
  QString saved;
};

struct NumberCase { const char* text; double value; };

// The longest number at the start counts and the rest is ignored: 2e gives 2 because the exponent
// has no digits, and 1,5 gives 1 because a comma is no decimal point. No number, or one too large
// for a double, gives 0.
TEST(Module1Numbers, LeadingNumber) {
  const NumberCase cases[] = {
      {"12x", 12},   {"abc", 0},    {"", 0},         {"-5", -5},    {".25", 0.25},  {"-.5mm", -0.5},
      {"2.9", 2.9},  {"3.", 3},     {"  7 cm", 7},   {"+4", 4},     {"1e3", 1000},  {"2e", 2},
      {"1,5", 1},    {"-", 0},      {".", 0},        {"-0", 0},     {"1e999", 0},   {"12.5 in", 12.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Module1::leading_number(c.text), c.value) << c.text;
  // The comparison above takes -0 and 0 as equal, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(Module1::leading_number("-0")));
}

struct FixedCase { double value; int decimals; const char* text; };

// A value that rounds to zero loses its minus sign, so -0.001 gives 0.00. A negative count of
// decimals acts like 0, and NaN is written as zero.
TEST(Module1Numbers, FormatFixed) {
  const FixedCase cases[] = {
      {1234.5, 2, "1234.50"}, {-0.75, 2, "-0.75"}, {0, 2, "0.00"},     {-0.001, 2, "0.00"},
      {-0.0, 2, "0.00"},      {2.4, 0, "2"},       {35.27777, 3, "35.278"}, {-25.5118, 2, "-25.51"},
      {1e6, 2, "1000000.00"}, {2, -1, "2"},         {NAN, 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::format_fixed(c.value, c.decimals), c.text) << c.value;
}

// Values such as 1e-7 must be written out in full digits, with neither exponent nor comma, and
// still read back as the same number.
TEST(Module1Numbers, FormatPlainReadsBack) {
  const double values[] = {595.28, 28.35, -28.35, 0, -0.0, 612, 0.1, 1e-7, 123456789.25};
  for (double v : values) {
    const QString s = Module1::format_plain(v);
    EXPECT_FALSE(s.contains(u'e') || s.contains(u'E') || s.contains(u',')) << s.toStdString();
    EXPECT_DOUBLE_EQ(Module1::leading_number(s), v) << s.toStdString();
  }
  EXPECT_EQ(Module1::format_plain(595.28), "595.28");
  EXPECT_EQ(Module1::format_plain(612), "612");
  EXPECT_EQ(Module1::format_plain(-0.0), "0");
}

TEST(Module1Lengths, RoundDecimal) {
  EXPECT_DOUBLE_EQ(Module1::round_decimal(28.3464, 2), 28.35);
  EXPECT_DOUBLE_EQ(Module1::round_decimal(-28.3464, 2), -28.35);
  // A half goes away from zero, not to the even neighbour 2.
  EXPECT_DOUBLE_EQ(Module1::round_decimal(2.5, 0), 3);
  EXPECT_DOUBLE_EQ(Module1::round_decimal(1234.5678, 1), 1234.6);
}

struct ConvertCase { const char* pref; const char* text; const char* result; };

// A bare number is taken to be in the preferred unit already; a known unit, in any case, converts:
// 12.5 in is 12.5 * 25.4 = 317.50 mm. An unknown ending gives 0 and a unit with no number an empty
// text. The word min gives 0.00 rather than 0 because it ends in the unit in, with no number
// before it.
TEST(Module1Lengths, ConvertUnits) {
  const ConvertCase cases[] = {
      {"mm", "12", "12.00"},       {"mm", "12.5 in", "317.50"}, {"mm", "1IN", "25.40"},
      {"mm", "10 cm", "100.00"},   {"mm", "100pt", "35.28"},    {"mm", "abc mm", "0.00"},
      {"mm", " MM ", ""},          {"mm", "", "0"},             {"mm", "12 km", "0"},
      {"mm", "12mm ", "0"},        {"in", "-5mm", "-0.20"},     {"in", "72pt", "1.00"},
      {"xx", "3", "3.00"},         {"xx", "3mm", ""},           {"mm", "max", "0"},
      {"mm", "min", "0.00"},       {"MM", "1in", "25.40"},      {"cm", "25.4mm", "2.54"},
      {"pt", "1in", "72.00"},      {"mm", "-0.001", "0.00"},    {"mm", "m", "0"},
  };
  for (const auto& c : cases) {
    UnitScope u(c.pref);
    EXPECT_EQ(Module1::convert_units(c.text), c.result) << c.pref << " / '" << c.text << "'";
  }
}

TEST(Module1Lengths, ConvertUnitsWithDecimals) {
  UnitScope u("mm");
  EXPECT_EQ(Module1::convert_unitsd("100pt", 3), "35.278");
  EXPECT_EQ(Module1::convert_unitsd("12", 3), "12.000");
  EXPECT_EQ(Module1::convert_unitsd("12 km", 3), "0");
  EXPECT_EQ(Module1::convert_unitsd("pt", 3), "");
  // Made while u still lives; v is destroyed first and puts mm back, then u restores the unit from
  // before the test.
  UnitScope v("in");
  EXPECT_EQ(Module1::convert_unitsd("612pt", 3), "8.500");
}

struct PointsCase { const char* pref; double value; double pts; double spts; };

// points() drops the sign and spoints() keeps it: -10 mm is 10 / 25.4 * 72 = 28.346, so 28.35 and
// -28.35.
TEST(Module1Lengths, PointsAndSignedPoints) {
  const PointsCase cases[] = {
      {"mm", -10, 28.35, -28.35}, {"mm", 210, 595.28, 595.28}, {"in", 8.5, 612, 612},
      {"cm", 21, 595.28, 595.28}, {"pt", -3.456, 3.46, -3.46},  {"mm", 0, 0, 0},
  };
  for (const auto& c : cases) {
    UnitScope u(c.pref);
    EXPECT_DOUBLE_EQ(Module1::leading_number(Module1::points(c.value)), c.pts) << c.pref << " " << c.value;
    EXPECT_DOUBLE_EQ(Module1::leading_number(Module1::spoints(c.value)), c.spts) << c.pref << " " << c.value;
  }
  UnitScope u("furlong");
  // Compared as text, since leading_number() would turn an empty result into 0 and hide the
  // difference.
  EXPECT_EQ(Module1::points(10), "");
  EXPECT_EQ(Module1::spoints(10), "");
}

TEST(Module1Lengths, MillimetresIgnoreThePreferredUnit) {
  UnitScope u("in");
  EXPECT_DOUBLE_EQ(Module1::leading_number(Module1::mm(10)), 28.35);
  EXPECT_DOUBLE_EQ(Module1::leading_number(Module1::mm(1.5)), 4.25);
  EXPECT_DOUBLE_EQ(Module1::leading_number(Module1::mm(-3)), -8.5);
  // -9 / 25.4 * 72 is -25.512, written with two decimals.
  EXPECT_EQ(Module1::smm(-9), "-25.51");
  EXPECT_EQ(Module1::smm(0), "0.00");
}

struct PrefCase { const char* pref; double pts; double value; const char* text; };

TEST(Module1Lengths, PrefUnits) {
  const PrefCase cases[] = {
      {"mm", 595.28, 210, "210.00"}, {"mm", 841.89, 297, "297.00"}, {"in", 612, 8.5, "8.50"},
      {"cm", 595.28, 21, "21.00"},   {"pt", 12.345, 12.35, "12.35"}, {"mm", -28.35, -10, "-10.00"},
      {"nope", 100, 0, ""},
  };
  for (const auto& c : cases) {
    UnitScope u(c.pref);
    EXPECT_DOUBLE_EQ(Module1::pref_units(c.pts), c.value) << c.pref << " " << c.pts;
    EXPECT_EQ(Module1::pref_units_string(c.pts), c.text) << c.pref << " " << c.pts;
  }
}

} // namespace
