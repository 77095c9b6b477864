/*
 * Turns layout options and typed text into lists of output pages, then places the pages of one
 * entry on its sheet and picks the sides that get marks, all without a window or a PDF file. Lists
 * are compared as text: brackets hold one output page, 0 is an empty place, "^" a row break and
 * "R90" a turn. The placement tests take their entries from join_sheet_list, so a change in how
 * text is read can fail them too. Refusals arrive as an error text in the result, empty on
 * success, and join_layout_error gives those that need no page count.
 */
#include "modules/pages/join/join_layout.h"

#include <gtest/gtest.h>

namespace {

// Sets only the layout text and the direction; every other option keeps its default, so no option
// rule overrides the text.
JoinLayoutOptions typed(const char* jpages, bool vertical = false) {
  JoinLayoutOptions o;
  o.jpages = QString::fromUtf8(jpages);
  o.vertical = vertical;
  return o;
}

// For layouts that must succeed. An error is reported but does not stop the test, so the caller's
// comparison still runs and shows which row it was.
QString list(qint64 n, const JoinLayoutOptions& o) {
  const JoinSheetList l = join_sheet_list(n, o);
  EXPECT_TRUE(l.error.isEmpty()) << l.error.toStdString();
  return join_list_text(l.entries);
}

} // namespace

TEST(JoinSheetList, FacingPagesPlaceEveryPageOnce) {
  struct Case { qint64 n; bool vertical, cover; const char* want; };
  // Page 1 stands alone and pairs follow, so an even count leaves the last page alone too. With a
  // cover the last page joins page 1 instead: 5 pages give [5,1] [2,3] [4]. The vertical direction
  // swaps the two places of each pair, and a single page is never paired with itself.
  const Case cases[] = {
      {8, false, false, "[1] [2,3] [4,5] [6,7] [8]"},
      {8, false, true, "[8,1] [2,3] [4,5] [6,7]"},
      {8, true, false, "[1] [3,2] [5,4] [7,6] [8]"},
      {8, true, true, "[1,8] [3,2] [5,4] [7,6]"},
      {7, false, false, "[1] [2,3] [4,5] [6,7]"},
      {5, false, false, "[1] [2,3] [4,5]"},
      {5, false, true, "[5,1] [2,3] [4]"},
      {1, false, false, "[1]"},
      {1, false, true, "[1]"},
      {2, false, false, "[1] [2]"},
      {2, false, true, "[2,1]"},
      {3, true, true, "[1,3] [2]"},
  };
  for (const Case& c : cases) {
    JoinLayoutOptions o;
    o.facing = true;
    o.cover = c.cover;
    o.vertical = c.vertical;
    o.constant_end = true;  // facing alone decides
    o.jpages = "x";         // never read while facing decides
    EXPECT_EQ(list(c.n, o), QString(c.want)) << c.n << c.vertical << c.cover;
    // The check made without a file has to skip the unreadable "x" as well, or a facing job would
    // be refused for a field it does not use.
    EXPECT_TRUE(join_layout_error(o).isEmpty());
  }
}

TEST(JoinSheetList, OptionRules) {
  struct Case { const char* name; qint64 n; JoinLayoutOptions o; const char* want; };
  // Takes a generic lambda, so each row names only the options it changes from the defaults.
  auto opt = [](auto set) {
    JoinLayoutOptions o;
    set(o);
    return o;
  };
  // left_right swaps every second pair starting with the second, right_left starting with the
  // first. The constant and template rules use the last page as the fixed partner and do not list
  // it by itself. The odd/even rules keep the last two pages: of 7, page 6 goes with odd pages and
  // 7 with even ones. Background puts the fixed page first in the entry, foreground second.
  const Case cases[] = {
      {"left_right 6", 6, opt([](auto& o) { o.jpages = "2"; o.left_right = true; }), "[1,2] [4,3] [5,6]"},
      {"right_left 6", 6, opt([](auto& o) { o.jpages = "2"; o.right_left = true; }), "[2,1] [3,4] [6,5]"},
      // The rules' own page N + 1 is an empty place.
      {"left_right 5", 5, opt([](auto& o) { o.jpages = "2"; o.left_right = true; }), "[1,2] [4,3] [5,0]"},
      {"pairs need 2", 4, opt([](auto& o) { o.jpages = "2"; }), "[1,2] [3,4]"},
      {"constant first", 4, opt([](auto& o) { o.constant_start = true; }), "[4,1] [4,2] [4,3]"},
      {"constant last", 4, opt([](auto& o) { o.constant_end = true; }), "[1,4] [2,4] [3,4]"},
      {"constant on one page falls through", 1, opt([](auto& o) { o.constant_start = true; }), "[1]"},
      {"odd/even bg", 6, opt([](auto& o) { o.template_oe = true; }), "[5,1] [6,2] [5,3] [6,4]"},
      {"odd/even fg", 6, opt([](auto& o) { o.template_oe_f = true; }), "[1,5] [2,6] [3,5] [4,6]"},
      {"odd/even bg 7", 7, opt([](auto& o) { o.template_oe = true; }), "[6,1] [7,2] [6,3] [7,4] [6,5] [7,6]"},
      {"template odd", 5, opt([](auto& o) { o.template_bg = true; o.mpages = "Odd"; o.jpages = "1"; }),
       "[5,1] [2] [5,3] [4]"},
      {"template_f odd", 5, opt([](auto& o) { o.template_f = true; o.mpages = "Odd"; o.jpages = "1"; }),
       "[1,5] [2] [3,5] [4]"},
      {"template all", 3, opt([](auto& o) { o.template_bg = true; o.jpages = "1"; }), "[3,1] [3,2]"},
      {"template list", 4, opt([](auto& o) { o.template_bg = true; o.mpages = "2-3"; }), "[1] [4,2] [4,3]"},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.n, c.o), QString(c.want)) << c.name;
}

// The last page is the template and cannot also be its own target. So "8" in a file of 8 selects
// nothing, nor does "Even" in a file of 2, although both name a page that exists.
TEST(JoinSheetList, ATemplateOnNoPageIsRefused) {
  const struct {
    const char* mpages;
    bool foreground;
    qint64 n;
  } cases[] = {{"6-4", false, 8}, {"0", true, 8}, {"0-0,0", false, 8}, {"8", false, 8}, {"Even", true, 2}};
  for (const auto& c : cases) {
    JoinLayoutOptions o;
    (c.foreground ? o.template_f : o.template_bg) = true;
    o.mpages = c.mpages;
    const JoinSheetList l = join_sheet_list(c.n, o);
    EXPECT_EQ(l.error, QString("No page of the file is selected by \"%1\".").arg(c.mpages)) << c.mpages;
    EXPECT_TRUE(l.entries.isEmpty()) << c.mpages;
  }
}

TEST(JoinSheetList, TypedLayouts) {
  struct Case { const char* text; qint64 n; bool vertical; const char* want; };
  // A repeating layout moves on by its highest page number each round: "4,3,2,1..." continues with
  // 8,7,6,5, and in a file of 6 only [6,5] is left. A lone number is a count of pages per sheet,
  // which the vertical direction reverses within each group; blank text puts all pages on one
  // sheet in order. Explicit groups may skip or repeat pages, and an empty group is one empty
  // place. "R" alone means 180, and turns are reduced to one circle: -90 becomes 270 and 450
  // becomes 90.
  const Case cases[] = {
      // Repeating layouts.
      {"1,2;3...", 7, false, "[1,2] [3] [4,5] [6] [7]"},
      {"4,3,2,1...", 6, false, "[4,3,2,1] [6,5]"},
      {"1,2R90...", 5, false, "[1,2R90] [3,4R90] [5]"},
      {"1,2,^,3,4...", 6, false, "[1,2,^,3,4] [5,6,^]"},
      {"1,0...", 2, false, "[1,0] [2,0] [0]"},
      {"0R90,1...", 1, false, "[0R90,1] [0R90]"},
      {"2.5...", 5, false, "[2] [4]"},
      {"^,1...", 2, false, "[^,1] [^,2]"},
      {"1R...", 2, false, "[1R180] [2R180]"},
      // All pages, every k pages.
      {"", 3, false, "[1,2,3]"},
      {"  ", 2, true, "[1,2]"},
      {"3", 7, false, "[1,2,3] [4,5,6] [7]"},
      {"3", 7, true, "[3,2,1] [6,5,4] [7]"},
      {"1", 3, true, "[1] [2] [3]"},
      {" 2 ", 3, false, "[1,2] [3]"},
      {"2.9", 3, false, "[1,2] [3]"},
      // Explicit groups: blanks around a slot, turns in any case.
      {"1,3,4", 4, false, "[1,3,4]"},
      {"1,2,3;4,5,6", 6, false, "[1,2,3] [4,5,6]"},
      {"1,2;;3", 3, false, "[1,2] [0] [3]"},
      {"1,2;", 2, false, "[1,2] [0]"},
      {" 1 , 2r90 ;3 R ; 4R-90;2r270;1R0", 4, false, "[1,2R90] [3R180] [4R270] [2R270] [1]"},
      {"1,^,^,2", 2, false, "[1,^,^,2]"},
      {"0,1", 1, false, "[0,1]"},
      {"3R450;1", 3, false, "[3R90] [1]"},
  };
  for (const Case& c : cases) {
    // The direction changes only the layouts given by a count; typed groups and blank text keep
    // their order.
    EXPECT_EQ(list(c.n, typed(c.text, c.vertical)), QString(c.want)) << c.text;
    EXPECT_TRUE(join_layout_error(typed(c.text, c.vertical)).isEmpty()) << c.text;
  }
}

TEST(JoinSheetList, MalformedLayoutsAreRefused) {
  struct Case { const char* text; qint64 n; bool file_independent; const char* says; };
  // file_independent marks texts that are wrong for every file. The last three rows are well
  // formed and fail only because the file has 3 pages. "5,6..." is refused because its first round
  // already lies past the end, whereas pages missing from a later round are just left out.
  const Case cases[] = {
      {"1,x", 3, true, "\"x\" is not a page number"},
      {"1,3R45", 3, true, "\"3R45\" is not a page number"},
      {"3R90R45...", 3, true, "\"3R90R45\" is not"},
      {"1;2R 9 0", 3, true, "\"2R 9 0\" is not"},
      {"1,2 3", 3, true, "\"2 3\" is not"},
      {"1,R90", 3, true, "\"R90\" is not"},
      {"1,0.5", 3, true, "\"0.5\" names no page of the file"},
      {"-2,1", 3, true, "\"-2\" names no page"},
      {"...", 3, true, "a repeating layout"},
      {"0...", 3, true, "a repeating layout"},
      {"^...", 3, true, "a repeating layout"},
      {"0,^,0R90...", 3, true, "a repeating layout"},
      {"0", 3, true, "\"0\" is not a number of pages"},
      {"x", 3, true, "\"x\" is not a number of pages"},
      {"-1", 3, true, "\"-1\" is not a number of pages"},
      {"2R90", 3, true, "\"2R90\" is not a number of pages"},
      // Pages the file lacks.
      {"1,4", 3, false, "\"4\" names no page of the file (3 pages)."},
      {"1;2;7R90", 3, false, "\"7R90\" names no page"},
      {"5,6...", 3, false, "\"5\" names no page of the file (3 pages)."},
  };
  for (const Case& c : cases) {
    const JoinSheetList l = join_sheet_list(c.n, typed(c.text));
    EXPECT_TRUE(l.error.startsWith("Join pages: ")) << c.text;
    EXPECT_TRUE(l.error.contains(QString::fromUtf8(c.says))) << c.text << " -> " << l.error.toStdString();
    EXPECT_TRUE(l.entries.isEmpty()) << c.text;
    // The check without a file must refuse exactly the marked rows. Refusing "1,4" there would
    // block files that do have a page 4.
    EXPECT_EQ(join_layout_error(typed(c.text)).isEmpty(), !c.file_independent) << c.text;
  }
  // A file with one page: its count reads "1 page".
  EXPECT_TRUE(join_sheet_list(1, typed("2;1")).error.endsWith("(1 page)."));
}

// A number of twenty digits and one of ten thousand read alike (page numbers are held at a cap
// beyond any file): no loop runs to the typed value, which would never end.
TEST(JoinSheetList, HugeNumbersReadAsLargeOnes) {
  // Twenty nines already exceed a 64-bit integer, so both lengths go past what a plain conversion
  // can hold.
  for (const int length : {20, 10000}) {
    SCOPED_TRACE(length);
    const QString digits(length, QLatin1Char('9'));
    const JoinSheetList beyond = join_sheet_list(5, typed(("1," + digits).toUtf8().constData()));
    EXPECT_TRUE(beyond.error.contains("names no page of the file (5 pages)")) << beyond.error.toStdString();
    EXPECT_TRUE(beyond.entries.isEmpty());
    EXPECT_FALSE(join_sheet_list(5, typed((digits + "...").toUtf8().constData())).error.isEmpty());
    // 9...90 degrees: a whole number of turns and 270.
    EXPECT_EQ(list(5, typed(("1,2R" + digits.left(length - 1) + "0").toUtf8().constData())), "[1,2R270]");
    // A count larger than any file joins every page onto one.
    EXPECT_EQ(list(5, typed(digits.toUtf8().constData())), "[1,2,3,4,5]");
  }
  // An ordinary repeating layout still ends at the last page of the file, with no empty sheet
  // after it.
  EXPECT_EQ(list(3, typed("1...")), "[1] [2] [3]");
}

TEST(JoinPlace, SizesAndPlacesByLayout) {
  // Pages 100 x 200; index 0 is the last page's size.
  const QList<double> w{100, 100, 100, 100, 100, 100, 100};
  const QList<double> h{200, 200, 200, 200, 200, 200, 200};
  // Reads the text against a file of six pages and takes the first group. value(0) yields a
  // default entry if the text was refused, so the checks below fail and nothing reads outside the
  // list.
  auto entry = [](const char* text) { return join_sheet_list(6, typed(text)).entries.value(0); };
  struct Pos { qint64 page; double x, y; };
  struct Case { const char* text; JoinLayout layout; double gutter, margin, pw, ph; QList<Pos> at; };
  // In the first row the width is 5 + 100 + 10 + 100 + 10 + 100 + 5 = 330 and the height 200 + 2 x
  // 5 = 210. Rows made by "^" follow without a gutter: two rows of 200 give 400. An empty place
  // takes up room and a gutter, which puts page 1 of "0,1" at 110. Merge lays every page on the
  // same spot, at the margin.
  const Case cases[] = {
      {"1,2,3", JoinLayout::Horizontal, 10, 5, 330, 210, {{1, 5, 5}, {2, 115, 5}, {3, 225, 5}}},
      {"1,2,^,3,4", JoinLayout::Horizontal, 10, 0, 240, 400, {{1, 0, 0}, {2, 110, 0}, {3, 0, 200}, {4, 110, 200}}},
      {"1,2,^,3,4,^,5,6", JoinLayout::Horizontal, 0, 0, 200, 600, {{5, 0, 400}, {6, 100, 400}}},
      {"1,2,3", JoinLayout::Vertical, 10, 0, 100, 620, {{1, 0, 0}, {2, 0, 210}, {3, 0, 420}}},
      {"1,2R90", JoinLayout::Horizontal, 0, 0, 300, 200, {{1, 0, 0}, {2, 100, 0}}},
      {"0,1", JoinLayout::Horizontal, 10, 0, 210, 200, {{1, 110, 0}}},
      {"5,1", JoinLayout::Merge, 0, 3, 106, 206, {{5, 3, 3}, {1, 3, 3}}},
      {"1,^,^,2", JoinLayout::Horizontal, 0, 0, 100, 600, {{1, 0, 0}, {2, 0, 400}}},
      {"1,^,2", JoinLayout::Vertical, 0, 0, 100, 1200, {{1, 0, 0}, {2, 0, 400}}},
  };
  for (const Case& c : cases) {
    const JoinPage p = join_place(entry(c.text), w, h, c.layout, c.gutter, c.margin);
    EXPECT_TRUE(p.error.isEmpty()) << c.text;
    EXPECT_DOUBLE_EQ(p.width, c.pw) << c.text;
    EXPECT_DOUBLE_EQ(p.height, c.ph) << c.text;
    // At least as many, not exactly: a row may list just the places of interest, as the one with
    // six pages does for 5 and 6.
    ASSERT_GE(p.placed.size(), c.at.size()) << c.text;
    for (const Pos& want : c.at) {
      bool found = false;
      // Looks places up by page number, so the test does not depend on the order in which they are
      // returned.
      for (const JoinPlaced& got : p.placed) {
        if (got.page != want.page) continue;
        found = true;
        EXPECT_DOUBLE_EQ(got.x, want.x) << c.text << " page " << want.page;
        EXPECT_DOUBLE_EQ(got.y, want.y) << c.text << " page " << want.page;
      }
      EXPECT_TRUE(found) << c.text << " page " << want.page;
    }
  }
  // Mixed sizes: an empty place has the last page's size; a turned page takes its turned place.
  const QList<double> mw{50, 100, 300};
  const QList<double> mh{70, 200, 100};
  // The empty place is 50 x 70 and turned, so 70 wide; page 2 is 300 x 100 and turned, so 100 wide
  // and 300 high; page 1 adds 100. That makes 270 wide, with the turned page setting the height.
  const JoinPage mixed = join_place(entry("0R90,2R90,1"), mw, mh, JoinLayout::Horizontal, 0, 0);
  EXPECT_DOUBLE_EQ(mixed.width, 70 + 100 + 100);
  EXPECT_DOUBLE_EQ(mixed.height, 300);
  ASSERT_EQ(mixed.placed.size(), 2);
  EXPECT_DOUBLE_EQ(mixed.placed[0].x, 70);
  EXPECT_EQ(mixed.placed[0].turn, 90);
  EXPECT_DOUBLE_EQ(mixed.placed[0].w, 300);  // the page as shown, before its turn
  EXPECT_DOUBLE_EQ(mixed.placed[1].x, 170);
  // The empty place is not among the placed pages but keeps its number, so page 1 is in slot 3
  // although it is the second one returned.
  EXPECT_EQ(mixed.placed[1].slot, 3);
}

TEST(JoinPlace, GutterThatLeavesNoSizeIsRefused) {
  const QList<double> w{100, 100, 100};
  const QList<double> h{200, 200, 200};
  const JoinEntry e = join_sheet_list(2, typed("1,2")).entries.value(0);
  // Two pages of 100 and a gutter of -200 leave a width of 0. The margins would bring it to 10,
  // yet it is refused: the pages themselves must leave a size.
  EXPECT_FALSE(join_place(e, w, h, JoinLayout::Horizontal, -200, 5).error.isEmpty());
  EXPECT_FALSE(join_place(e, w, h, JoinLayout::Vertical, -400, 0).error.isEmpty());
  // A negative gutter is allowed as long as something remains: 100 - 50 + 100 = 150, with the
  // pages overlapping by 50.
  EXPECT_TRUE(join_place(e, w, h, JoinLayout::Horizontal, -50, 0).error.isEmpty());
  EXPECT_DOUBLE_EQ(join_place(e, w, h, JoinLayout::Horizontal, -50, 0).width, 150);
  // The margin counts on both sides, and 2 x 1e308 already exceeds the largest double, so the size
  // would be infinite.
  EXPECT_FALSE(join_place(e, w, h, JoinLayout::Horizontal, 1e308, 1e308).error.isEmpty());
  // Row breaks alone place nothing.
  const JoinEntry breaks = join_sheet_list(2, typed("^;1")).entries.value(0);
  EXPECT_EQ(join_place(breaks, w, h, JoinLayout::Horizontal, 0, 0).error,
            "Join pages: \"^\" places no page and has no size.");
  // An empty entry is one blank place of the last page's size.
  const JoinEntry blank = join_sheet_list(2, typed("1;")).entries.value(1);
  const JoinPage p = join_place(blank, w, h, JoinLayout::Horizontal, 0, 0);
  EXPECT_TRUE(p.placed.isEmpty());
  EXPECT_DOUBLE_EQ(p.width, 100);
  EXPECT_DOUBLE_EQ(p.height, 200);
}

// In a row the first slot gets the left side, the last the right, and each slot top and bottom. In
// a column left and right go to each slot, and a slot that is both first and last has all four.
TEST(JoinMarks, OutwardSidesOnly) {
  using L = JoinLayout;
  EXPECT_EQ(join_mark_sides(L::Horizontal, 1, 3), JoinBottom | JoinTop | JoinLeft);
  EXPECT_EQ(join_mark_sides(L::Horizontal, 2, 3), JoinBottom | JoinTop);
  EXPECT_EQ(join_mark_sides(L::Horizontal, 3, 3), JoinBottom | JoinTop | JoinRight);
  EXPECT_EQ(join_mark_sides(L::Merge, 1, 1), JoinBottom | JoinTop | JoinLeft | JoinRight);
  EXPECT_EQ(join_mark_sides(L::Vertical, 1, 1), JoinBottom | JoinTop | JoinLeft | JoinRight);
  // A middle slot in a column has a neighbour before and after it, so marks on its top or bottom
  // would fall towards the next page.
  EXPECT_EQ(join_mark_sides(L::Vertical, 2, 3), JoinLeft | JoinRight);
}
