/*
 * Checks how a typed page selection is expanded into a list of page numbers for a given page
 * count, and how single letters typed into the field fill in whole selections. The expanded text
 * has a comma at both ends, so a page can be looked up as ",5," without matching 15 or 51.
 */
#include "shared/controls/page_list.h"

#include <QApplication>
#include <QKeyEvent>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

TEST(PageList, ExpandsEverySelectionForm) {
  struct Case { const char* text; qint64 count; const char* pages; };
  // An open end such as "8-" runs to the page count, but a typed end such as "12-14" is not cut to
  // it. Decimals are truncated, and a third bound is ignored. "L-1" with 10 pages is page 9, but
  // only its first occurrence is replaced: in "L-1,L-1" the second is read as the range 0 to 1.
  const Case cases[] = {
      {"", 4, ",1,2,3,4,"},        {"   ", 4, ",1,2,3,4,"},       {"All", 0, ","},
      {"Odd", 5, ",1,3,5,"},       {"Even", 5, ",2,4,"},          {"Even", 1, ","},
      {"odd", 5, ",1,3,5,"},       {"2, 5-7", 10, ",2,5,6,7,"},   {"8-", 10, ",8,9,10,"},
      {"12-", 10, ","},            {"7-5", 10, ","},              {"12-14", 10, ",12,13,14,"},
      {"2.9-4.2", 10, ",2,3,4,"},  {"1-3-9", 10, ",1,2,3,"},      {"-", 3, ",0,1,2,3,"},
      {"L-1", 10, ",9,"},          {"3-L-1", 10, ",3,4,5,6,7,8,9,"}, {"L-1,L-1", 10, ",9,0,1,"},
      {"l-1", 10, ",9,"},          {"L-2", 10, ",0,1,2,"},        {"L", 10, ",L,"},
      {"03", 10, ",03,"},          {"1,,2", 10, ",1,,2,"},        {"Others", 3, ",Others,"},
      {"Odd,2", 10, ",Odd,2,"},    {"Right,Left", 3, ",1,2,3,"},  {"Right, Left", 3, ",1,2,3,"},
      {"bottom,top", 2, ",1,2,"},  {"5-5", 10, ",5,"},
  };
  for (const Case& c : cases) {
    page_list field;
    field.setText(c.text);
    EXPECT_EQ(field.pages(c.count), c.pages) << '"' << c.text << "\" " << c.count;
  }
}

// A range typed ten times longer lists no more numbers: the expansion stops a fixed way past the
// page count (or past its first bound), however far the typed end lies.
TEST(PageList, HugeRangesStopShortAndStillSelectEveryPage) {
  // There is one comma more than there are items: ",1,2,3," has four commas and three items.
  auto items = [](const QString& expanded) { return expanded.count(QLatin1Char(',')) - 1; };
  const QString all = page_list::expand("1-99999999999999999999", 10);
  for (int p = 1; p <= 10; ++p) EXPECT_TRUE(all.contains(QString(",%1,").arg(p))) << p;
  EXPECT_EQ(items(page_list::expand("1-1000000000000", 10)), items(page_list::expand("1-10000000000000", 10)));
  EXPECT_EQ(items(page_list::expand("1-1000000000000", 10)), items(all));
  // 90 more pages give exactly 90 more items, so the stopping point is the page count plus a
  // constant.
  EXPECT_EQ(items(page_list::expand("1-1000000000000", 100)) - items(page_list::expand("1-1000000000000", 10)), 90);
  EXPECT_LT(items(all), 10000);
  EXPECT_EQ(page_list::expand("3-", 10), ",3,4,5,6,7,8,9,10,");
  // Here the first bound already lies far past the last page, so the list must hold none of the
  // ten pages and still stay short.
  const QString far = page_list::expand("999999999999-999999999999999", 10);
  EXPECT_FALSE(far.contains(",1,"));
  EXPECT_FALSE(far.contains(",10,"));
  EXPECT_EQ(items(far), items(page_list::expand("9999999999999-9999999999999999", 10)));
  EXPECT_LT(items(far), 10000);
}

TEST(PageList, ShortcutKeysReplaceTheWholeText) {
  struct Case { const char* key; const char* text; };
  const Case cases[] = {{"o", "Odd"}, {"O", "Odd"}, {"e", "Even"}, {"E", "Even"},
                        {"r", "Right,Left"}, {"R", "Right,Left"}, {"b", "Bottom,Top"},
                        {"B", "Bottom,Top"}, {"a", "1-5a"}, {"-", "1-5-"}};
  // The letter replaces the "1-5" already there, while "a" and "-" are simply added at the end.
  for (const Case& c : cases) {
    page_list field;
    field.setText("1-5");
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c.key);
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c.key);
    QApplication::sendEvent(&field, &release);
    EXPECT_EQ(field.text(), c.text) << c.key;
  }
}
