// The extraction window's page plans as plain tables: page orders, split plans and the
// separation's pairing, with every refusal decided before any output.
#include "modules/pages/page/page_order.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// An empty list joins to an empty string, which is how the separation table writes a file that
// gets no pages.
QString join(const QList<qint64>& pages) {
  QStringList s;
  for (qint64 p : pages) s << QString::number(p);
  return s.join(u',');
}

}  // namespace

// Each row goes through page_order, and its last column is compared with the page list or, after a
// refusal, with the message text, so one table covers both outcomes.
TEST(PageOrder, OrdersAndRefusals) {
  struct Case {
    const char* mode;
    const char* ex_pages;
    // With back set, a page brings the other side of its sheet, sheets being 1-2, 3-4 and so on:
    // "5,2" gives 5,6,1,2. Pages 4 and 3 share a sheet, so "4,3" gives 3,4 once. With last_page
    // set, interleaving puts the last page after every other page and passes over the count, so
    // "0" is accepted there.
    bool back, last_page;
    // In mode "i" this is the number of equal sections, which must divide n: 10 pages in 2
    // sections start at 1 and 6 and give 1,6,2,7. In mode "c" it is how many pages are taken in
    // turn from the front and the back: 8 pages by 2 give 1,2,7,8,3,4,5,6.
    const char* inter;
    int n;
    const char* expected;  // result pages, or the refusal message
  } cases[] = {
      {"s", "3,1,3", false, false, "", 5, "3,1,3"},
      {"s", "5,2", true, false, "", 8, "5,6,1,2"},
      {"s", "4,3", true, false, "", 8, "3,4"},
      {"s", "2-3", true, false, "", 8, "1,2,3,4"},
      {"s", "5", true, false, "", 5, "Invalid page numbers."},  // asks for page 6
      {"s", "9", false, false, "", 8, "Invalid page numbers."},
      {"s", "0,2", false, false, "", 8, "2"},                   // 0 names no page
      {"s", "", false, false, "", 8, "Invalid page numbers."},  // nothing to write
      {"s", "L-1", false, false, "", 8, "7"},                   // last page but one
      {"s", "6-", false, false, "", 8, "6,7,8"},                // to the last page
      {"s", "8-6", false, false, "", 8, "8,7,6"},
      {"s", "1-999999999999", false, false, "", 8, "Invalid page numbers."},
      {"e", "", false, false, "", 5, "2,4"},
      {"e", "", false, false, "", 1, "Insufficient number of pages."},
      {"o", "", false, false, "", 5, "1,3,5"},
      {"r", "", false, false, "", 3, "3,2,1"},
      {"i", "", false, false, "2", 10, "1,6,2,7,3,8,4,9,5,10"},
      {"i", "", false, false, "3", 12, "1,5,9,2,6,10,3,7,11,4,8,12"},
      {"i", "", false, false, "3", 9, "1,4,7,2,5,8,3,6,9"},
      {"i", "", false, false, "1", 3, "1,2,3"},
      {"i", "", false, false, "2", 9, "Insufficient number of pages."},
      {"i", "", false, false, "0", 4, "Insufficient number of pages."},
      {"i", "", false, false, "", 4, "Insufficient number of pages."},
      {"i", "", false, false, "-2", 4, "Insufficient number of pages."},
      {"i", "", false, true, "0", 4, "1,4,2,4,3,4"},
      {"i", "", false, true, "", 1, "Insufficient number of pages."},
      {"c", "", false, false, "1", 8, "1,8,2,7,3,6,4,5"},
      {"c", "", false, false, "2", 8, "1,2,7,8,3,4,5,6"},
      {"c", "", false, false, "2", 10, "1,2,9,10,3,4,7,8,5,6"},
      {"c", "", false, false, "2", 6, "1,2,5,6,3,4"},
      {"c", "", false, false, "3", 7, "Insufficient number of pages."},  // odd count first
      {"c", "", false, false, "3", 8, "Sectons should be 1 or 2"},
      {"c", "", false, false, "0", 8, "Sectons should be 1 or 2"},
      {"d", "5,2,5", false, false, "", 6, "1,3,4,6"},
      {"d", "2,5", false, false, "", 6, "1,3,4,6"},
      {"d", "1-6", false, false, "", 6, "Insufficient number of pages."},
      {"d", "7", false, false, "", 6, "Invalid page numbers."},
      {"d", "L-1", false, false, "", 6, "1,2,3,4,6"},
      {"D", "0", false, false, "", 3, "No page of the file is selected by \"0\"."},
      {"d", "0-0,0", false, false, "", 12, "No page of the file is selected by \"0-0,0\"."},
  };
  for (const Case& c : cases) {
    PageOrderInput in;
    in.mode = c.mode;
    in.ex_pages = c.ex_pages;
    in.back = c.back;
    in.last_page = c.last_page;
    in.inter_pages = c.inter;
    in.n = c.n;
    const PageOrder o = page_order(in);
    // The selection is passed along because one of the messages quotes it back to the user.
    const QString got = o.refusal == PageRefusal::None ? join(o.result) : page_refusal_message(o.refusal, c.ex_pages);
    EXPECT_EQ(got.toStdString(), c.expected) << c.mode << " " << c.ex_pages << " n=" << c.n;
    // A refused plan must carry no pages, so that a caller reading the list anyway finds nothing
    // to work on.
    if (o.refusal != PageRefusal::None) { EXPECT_TRUE(o.pages.isEmpty()); }
  }
  // Deletion runs from the highest page down, each page once.
  PageOrderInput del;
  // The table above checks the surviving pages in result; here pages holds the ones to remove.
  // Going from the highest down keeps the remaining numbers valid: once page 5 is gone, page 2 is
  // still page 2. The repeated 2 is dropped and 0 names no page.
  del.mode = "d";
  del.ex_pages = "2,5,2,0";
  del.n = 6;
  EXPECT_EQ(join(page_order(del).pages), "5,2");
}

// Each plan is flattened to one line of text, so that file names, page lists and file order are
// all compared at once.
TEST(PageSplit, Plans) {
  struct Case {
    const char* text;
    int n;
    const char* expected;  // "name:first-last ..." per file, or the refusal message
  } cases[] = {
      {"30", 70, "1-30:1-30 31-60:31-60 61-70:61-70"},
      {"100", 70, "1-70:1-70"},
      {"1-20,35-60,70-80", 80, "1-20:1-20 35-60:35-60 70-80:70-80"},
      {"1-10,5-15", 20, "1-10:1-10 5-15:5-15"},
      {"S2", 12, "1:1,3,5,7,9,11 2:2,4,6,8,10,12"},
      {"s3", 12, "1:1,4,7,10 2:2,5,8,11 3:3,6,9,12"},
      {"S2", 13, "Insufficient number of pages."},
      {"S5", 12, "Insufficient number of pages."},
      {"S", 12, "Insufficient number of pages."},
      {"S0", 12, "Insufficient number of pages."},
      {"S-2", 12, "Insufficient number of pages."},
      {"", 12, "Please specify number of pages in each file"},
      {"0", 12, "Please specify number of pages in each file"},
      {"-5", 12, "Please specify number of pages in each file"},
      {"abc", 12, "Please specify number of pages in each file"},
      {"1-4,5", 12, "Invalid page numbers."},
      {"1-4,5-5", 12, "1-4:1-4 5-5:5-5"},
      {"1-90,1-2", 80, "Invalid page numbers."},
      {"10-5,1-2", 80, "Invalid page numbers."},
      {"5-,1-2", 80, "Invalid page numbers."},
      {"1-4,", 12, "1-4:1-4"},                 // the empty item gets no page: no file
      {"1-2, 3-4", 12, "1-2:1-2  3-4:3-4"},     // the blank stays in the name
      {"0-3,4-4", 12, "0-3:1-3 4-4:4-4"},
      {"1-3/../x,4-5", 12, "Invalid page numbers."},
      {"1-3\\x,4-5", 12, "Invalid page numbers."},
      {"1-3\nx,4-5", 12, "Invalid page numbers."},
      // Items that hold no page leave no file at all: refused, naming the selection.
      {"O,E", 12, "No page of the file is selected by \"O,E\"."},
      {"0-0,0", 12, "No page of the file is selected by \"0-0,0\"."},
      {",", 12, "No page of the file is selected by \",\"."},
  };
  for (const Case& c : cases) {
    // The name part follows the typed item while the pages follow the file: "0-3" keeps its name
    // but holds pages 1 to 3.
    const SplitPlan p = split_plan(c.text, c.n);
    QStringList files;
    for (const SplitFile& f : p.files) {
      QString pages = join(f.pages);
      // Runs are shown as first-last for readability.
      bool run = f.pages.size() > 1;
      // One gap is enough to clear the flag, so 1,3,5 stays a plain list while 1,2,3 is shown as
      // 1-3.
      for (qsizetype i = 1; i < f.pages.size(); ++i) run = run && f.pages[i] == f.pages[i - 1] + 1;
      // A single page is also written as first-last, so the item "5-5" reads 5-5:5-5. An empty
      // page list does not get here, where front and back would be invalid.
      if (run || f.pages.size() == 1)
        pages = QString::number(f.pages.front()) + "-" + QString::number(f.pages.back());
      files << f.name_part + ":" + pages;
    }
    const QString got = p.refusal == PageRefusal::None ? files.join(' ') : page_refusal_message(p.refusal, c.text);
    EXPECT_EQ(got.toStdString(), c.expected) << c.text;
  }
  // One file per page, named n-n.
  const SplitPlan per_page = split_plan("1-20", 70);
  // This must stop the test on failure, because the next lines index into the list.
  ASSERT_EQ(per_page.files.size(), 70);
  EXPECT_EQ(per_page.files[69].name_part, "70-70");
  EXPECT_EQ(per_page.files[0].caption, "Splitting pages 1-1");
  // Page sizes are not known to split_plan, so for an orientation split it just raises a flag;
  // orientation_plan then does the grouping from widths and heights.
  EXPECT_TRUE(split_plan("pl", 3).orientation);
  EXPECT_TRUE(split_plan("Portrait", 3).orientation);

  // The first list holds widths and the second heights. Only page 2, at 200 by 100, is wider than
  // high.
  const SplitPlan o = orientation_plan({100, 200, 300, 150}, {100, 100, 400, 150});
  ASSERT_EQ(o.files.size(), 2);
  EXPECT_EQ(join(o.files[0].pages), "1,3,4");  // square pages are portrait
  EXPECT_EQ(join(o.files[1].pages), "2");
  EXPECT_EQ(orientation_plan({100}, {200}).files.size(), 1);  // no landscape file without pages
}

// The colour flags stand in page order, and every page must land in exactly one of the two lists.
TEST(PageSeparation, Pairs) {
  struct Case {
    QList<bool> colour;
    // With back set, both sides of a sheet stay together and one colour side makes the whole sheet
    // colour: with colour on page 3 alone, pages 3 and 4 both go to the colour list. An odd last
    // page has no partner and is judged by itself.
    bool back;
    const char *black, *colour_pages;
  } cases[] = {
      {{false, true, true, false}, false, "1,4", "2,3"},
      {{false, true, true, false}, true, "", "1,2,3,4"},
      {{false, false, true, false}, true, "1,2", "3,4"},
      {{false, false, true, false, true}, true, "1,2", "3,4,5"},   // lone last page alone
      {{false, false, true, false, false}, true, "1,2,5", "3,4"},
      {{false, false, false}, false, "1,2,3", ""},
      {{true, true}, true, "", "1,2"},
  };
  for (const Case& c : cases) {
    const SeparationPlan p = separation_plan(c.colour, c.back);
    EXPECT_EQ(join(p.black).toStdString(), c.black);
    EXPECT_EQ(join(p.colour).toStdString(), c.colour_pages);
  }
}
