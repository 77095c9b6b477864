/*
 * Checks the text helpers of Module1: on/off values, placeholder expansion, line breaks, repeated
 * text and dates. Placeholder expansion takes its names and values from the shared lists
 * script_key and script_var, paired by position, so the test fills both before each group of calls
 * and clears them again. The other helpers are checked through their arguments and results alone.
 */
#include "shared/module1.h"
#include "module1_test_print.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

namespace {

TEST(Module1Text, OnOffValuesRoundTrip) {
  EXPECT_EQ(Module1::one_zero(true), "1");
  EXPECT_EQ(Module1::one_zero(false), "0");
  EXPECT_TRUE(Module1::true_false("1"));
  // Texts that merely look true, such as "True", "yes" or "2", must read as false, so a looser
  // parse fails here.
  for (const char* t : {"0", "", "2", "-1", "True", "yes", "x1"}) EXPECT_FALSE(Module1::true_false(t)) << t;
  for (bool b : {true, false}) EXPECT_EQ(Module1::true_false(Module1::one_zero(b)), b);
}

struct DecodeCase { const char* text; const char* result; };

TEST(Module1Text, DecodeDesc) {
  Module1::script_key = {"a", "b", "v"};
  // The value of "v" is itself a placeholder: "{v}" must give "{b}" and not "y", because expanded
  // text is not scanned again.
  Module1::script_var = {"x", "y", "{b}"};
  // A name runs from an opening brace to the next closing one. In "{a{b}c}" the name is therefore
  // "a{b", which is not listed, so it vanishes and "c}" stays. An opening brace that is never
  // closed is dropped alone: "{a" gives "a". Case is ignored, but spaces count, so "{ a }" finds
  // nothing.
  const DecodeCase cases[] = {
      {"{a}-{b}", "x-y"}, {"{A}", "x"},    {"p{a}q{c}r", "pxqr"}, {"}{a}", "}x"},   {"{ a }", ""},
      {"plain", "plain"}, {"", ""},        {"{a", "a"},           {"x{", "x"},      {"u{v{w", "uvw"},
      {"{a{b}c}", "c}"},  {"{{a}}", "}"},  {"{v}", "{b}"},        {"{}", ""},       {"{b}{a}{B}", "yxy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::decode_desc(c.text), c.result) << c.text;

  // The first listed entry of a name counts; a name listed without a value expands to nothing.
  Module1::script_key = {"n", "N", "lonely"};
  Module1::script_var = {"first", "second"};
  EXPECT_EQ(Module1::decode_desc("{N}|{lonely}|{}"), "first||");
  Module1::script_key = {""};
  Module1::script_var = {"empty name"};
  EXPECT_EQ(Module1::decode_desc("{}"), "empty name");
  Module1::script_key.clear();
  Module1::script_var.clear();
  EXPECT_EQ(Module1::decode_desc("a{x}b{y}c"), "abc");
}

struct LinesCase { QString text; QStringList lines; };

TEST(Module1Text, LinefeedAndSplitLine) {
  EXPECT_EQ(Module1::linefeed("a\r\nb\rc\nd"), "a\nb\nc\nd");
  // Only "\r\n" in that order is one break; reversed, the two characters are two breaks.
  EXPECT_EQ(Module1::linefeed("\n\r"), "\n\n");
  // A break at the very end still opens a last, empty line, so "a\r" gives two entries.
  const LinesCase cases[] = {
      {"a\r\nb", {"a", "b"}}, {"a\r\rb", {"a", "", "b"}}, {"a\r", {"a", ""}},
      {"one line", {"one line"}}, {"a\nb\r\nc", {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::split_line(c.text), c.lines) << c.text.toStdString();
}

TEST(Module1Text, Replicate) {
  EXPECT_EQ(Module1::replicate("0", 3), "000");
  EXPECT_EQ(Module1::replicate("ab", 2), "abab");
  EXPECT_EQ(Module1::replicate("ab", 0), "");
  EXPECT_EQ(Module1::replicate("ab", -2), "");
  EXPECT_EQ(Module1::replicate("", 5), "");
  // An absurd count gives a bounded text instead of exhausting memory.
  EXPECT_LE(Module1::replicate("0", 4000000000000LL).size(), 1 << 24);
}

TEST(Module1Text, DateText) {
  EXPECT_EQ(Module1::date_string(QDate(2024, 3, 5)), "05-03-2024");
  EXPECT_EQ(Module1::date_string(QDate(1999, 12, 31)), "31-12-1999");
  // The year is padded to four digits, which keeps the text ten characters long.
  EXPECT_EQ(Module1::date_string(QDate(987, 1, 9)), "09-01-0987");
  const QString today = Module1::current_date_string();
  EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4}$").match(today).hasMatch()) << today.toStdString();
  EXPECT_EQ(today, Module1::date_string(QDate::currentDate()));
}

} // namespace
