// The text writer's computations: the page plan, the stamp text, its position and style, line
// widths and the gradient segments.
#include "modules/text/add_text/add_text_layout.h"

#include "shared/module1.h"
#include "shared/module1_test_print.h"
#include "shared/pdf/pdflib.h"

#include <gtest/gtest.h>

using namespace add_text_layout;

namespace {

// "input:number" per stamped page, "input" for a plain copy, joined by blanks.
QString pages_of(const page_plan& p) {
  QStringList out;
  // A three-page plan with the second page stamped as 2 reads "1 2:2 3", so one string comparison
  // covers the order, the copies and the numbers.
  for (const plan_page& g : p.pages)
    out << (g.stamped ? QString("%1:%2").arg(g.input_page).arg(g.page_no) : QString::number(g.input_page));
  return out.join(' ');
}

} // namespace

// Without "Only Selected" the number follows the place in the file: from start 1, page 4 is
// numbered 4. With it the stamped pages are counted, so page 4 of "2,4" gets 2. A quantity takes
// effect when "Selected" is on and the page field holds a single number; the plan then consists of
// copies of that page and nothing else.
TEST(AddTextLayout, PagePlan) {
  struct Case {
    bool selected;
    const char* pg_no;
    const char* qty;
    const char* start;
    bool only;
    int count;
    const char* pages;
    // A double, because the quantity "2.9" makes two copies but is reported as a total of 2.9.
    double total;
  };
  // A start value is cut to a whole number ("2.9" counts from 2) and text without a number counts
  // from 0, while an empty start counts from 1. The list "3,5" and the range "3-5" leave the
  // quantity 4 aside. Page 9 of a three-page file is passed over without an error.
  const Case cases[] = {
      {true, "2,4", "", "1", false, 5, "1 2:2 3 4:4 5", 5},
      {true, "2,4", "", "1", true, 5, "1 2:1 3 4:2 5", 5},
      {false, "All", "", "5", false, 3, "1:5 2:6 3:7", 3},
      {false, "All", "", "5", true, 3, "1:5 2:6 3:7", 3},
      {false, "Even", "", "1", true, 4, "1 2:1 3 4:2", 4},
      {false, "Even", "", "1", false, 4, "1 2:2 3 4:4", 4},
      {true, "3", "4", "10", false, 10, "3:10 3:11 3:12 3:13", 4},
      {true, "3,5", "4", "1", false, 5, "1 2 3:3 4 5:5", 5},
      {true, "3-5", "4", "1", false, 5, "1 2 3:3 4:4 5:5", 5},
      {true, "3", "2.9", "1", false, 5, "3:1 3:2", 2.9},
      {true, "3", "", "1", true, 5, "1 2 3:1 4 5", 5},
      {true, "2,9", "", "1", false, 3, "1 2:2 3", 3},
      {false, "", "", "2.9", false, 2, "1:2 2:3", 2},
      {false, "", "", "0", false, 1, "1:0", 1},
      {false, "", "", "-3", false, 1, "1:-3", 1},
      {false, "", "", "x", false, 1, "1:0", 1},
      {false, "", "", "", false, 2, "1:1 2:2", 2},
      {false, "Right,Left", "", "1", false, 2, "1:1 2:2", 2},
      {false, "4", "3", "1", false, 5, "1 2 3 4:4 5", 5},  // "Selected" off: no quantity mode
  };
  for (const Case& c : cases) {
    plan_input in;
    in.selected = c.selected;
    in.pg_no = c.pg_no;
    in.pg_qty = c.qty;
    in.num_start = c.start;
    in.digits = "1";
    in.only_selected = c.only;
    in.page_count = c.count;
    const page_plan p = plan_pages(in);
    EXPECT_TRUE(p.error.isEmpty()) << c.pg_no << " " << p.error.toStdString();
    EXPECT_EQ(pages_of(p), c.pages) << c.pg_no << " qty " << c.qty;
    EXPECT_DOUBLE_EQ(p.total, c.total) << c.pg_no;
  }
}

// A filled quantity brings a check of the page field too, so an empty field is refused as
// "(none)". In a selection "03" does not stand for page 3, and the range "5-3" is not turned
// round.
TEST(AddTextLayout, PagePlanRefusals) {
  struct Case {
    const char* pg_no;
    const char* qty;
    const char* digits;
    const char* message;
  };
  const Case cases[] = {
      {"3", "0", "1", "The quantity must be at least 1."},
      {"3", "-1", "1", "The quantity must be at least 1."},
      {"3", "x", "1", "The quantity must be at least 1."},
      {"3", "1e9", "1", "The quantity cannot be more than 100000."},
      {"0", "2", "1", "Page 0 is not in the file: it has 5 pages."},
      {"", "2", "1", "Page (none) is not in the file: it has 5 pages."},
      {"6", "2", "1", "Page 6 is not in the file: it has 5 pages."},
      {"All", "", "1e9", "Min. Digits cannot be more than 100."},
      // A selection that holds no page stamps nothing: refused, not reported as stamped.
      {"03", "", "1", "No page of the file is selected by \"03\"."},
      {"5-3", "", "1", "No page of the file is selected by \"5-3\"."},
      {"0-0,0", "", "1", "No page of the file is selected by \"0-0,0\"."},
  };
  for (const Case& c : cases) {
    plan_input in;
    in.selected = true;
    in.pg_no = c.pg_no;
    in.pg_qty = c.qty;
    in.num_start = "1";
    in.digits = c.digits;
    in.page_count = 5;
    const page_plan p = plan_pages(in);
    EXPECT_EQ(p.error, c.message) << c.pg_no << " " << c.qty;
    // A refusal must leave the list empty as well as set the message, so a caller cannot go on
    // with half a plan.
    EXPECT_TRUE(p.pages.isEmpty());
  }
  // The limit itself passes: 100 digits are accepted and refusal starts above that. The fields
  // left alone here keep their defaults, which must plan without an error.
  plan_input fine;
  fine.digits = "100";
  fine.page_count = 1;
  EXPECT_TRUE(plan_pages(fine).error.isEmpty());
}

// The digits are a minimum width: 4 with "3" becomes 004, 1234 is not cut, and a minus stands
// outside the padding. "of pages" drops the padding, so 9 with "3" reads "9 of 12". Exactly "R" or
// "r" selects Roman numerals; "Roman" gives plain figures. Zero has an empty numeral, and 1001 and
// 1200 come out as "?".
TEST(AddTextLayout, StampComposition) {
  struct Case {
    int page_no;
    const char* digits;
    bool of;
    double total;
    const char* expected;
  };
  const Case cases[] = {
      {4, "3", false, 20, "Page 004"},     {12, "1", false, 20, "Page 12"},      {1234, "3", false, 2000, "Page 1234"},
      {4, "", false, 20, "Page 4"},        {9, "3", true, 12, "Page 9 of 12"},   {4, "R", false, 20, "Page IV"},
      {14, "r", false, 20, "Page xiv"},    {9, "R", true, 12, "Page IX of XII"}, {1001, "R", false, 1200, "Page ?"},
      {0, "R", false, 20, "Page "},        {7, "3", true, 30, "Page 7 of 30"},   {5, "2.9", false, 9, "Page 05"},
      {5, "-3", false, 9, "Page 5"},       {5, "Roman", false, 9, "Page 5"},     {-5, "3", false, 9, "Page -005"},
      {9, "R", true, 1200, "Page IX of ?"}, {14, "1", true, 10, "Page 14 of 10"}, {3, "1", true, 2.9, "Page 3 of 2.9"},
  };
  for (const Case& c : cases) {
    compose_input in;
    in.prefix = "Page ";
    // An empty start would leave the number out of the stamp. What gets printed is page_no, not
    // this value.
    in.num_start = "1";
    in.digits = c.digits;
    in.of_pages = c.of;
    // The position in the data records, passed by reference; without data it just has to exist.
    int record = 0;
    EXPECT_EQ(compose_stamp(in, c.page_no, c.total, 1, record), c.expected) << c.page_no << " " << c.digits;
  }
}

TEST(AddTextLayout, DataFieldsInOrderAndByPage) {
  const QStringList data = {"Smith\tLondon\t4", "Jones\tParis\t7", "", "Brown\tRome\t4"};
  // The third column of each row in data, with 0 for the empty line. Both lists share their index,
  // so neither may be reordered alone.
  const QList<int> pages = {4, 7, 0, 4};
  compose_input in;
  in.prefix = "Page ";
  in.num_start = "1";
  in.digits = "1";
  in.field = "2";
  in.suffix = "!";
  // The input holds a pointer, so the list must outlive the compose_stamp calls.
  in.filedata = &data;
  int record = 0;
  // In order: one record per stamped page, then nothing once they run out.
  EXPECT_EQ(compose_stamp(in, 4, 9, 1, record), "Page 4 London!");
  EXPECT_EQ(compose_stamp(in, 5, 9, 2, record), "Page 5 Paris!");
  EXPECT_EQ(compose_stamp(in, 6, 9, 3, record), "Page 6 !");  // an empty line has no field
  EXPECT_EQ(compose_stamp(in, 7, 9, 4, record), "Page 7 Rome!");
  EXPECT_EQ(compose_stamp(in, 8, 9, 5, record), "Page 8 !");
  // Four records were used up, the empty one included, and the fifth call did not push the
  // position past the end.
  EXPECT_EQ(record, 4);
  // Without a start value the stamp has no number, and no blank is left in its place.
  in.num_start.clear();
  record = 0;
  EXPECT_EQ(compose_stamp(in, 1, 9, 1, record), "Page London!");
  in.field = "0.5";  // position 0 in order
  // The call before moved on to the second record, and "0.5" is cut to 0, which in this mode
  // yields the first field: "Jones".
  EXPECT_EQ(compose_stamp(in, 1, 9, 1, record), "Page Jones!");
  // By page: the first record of the stamped input page, whatever number it carries.
  in.d_page = "3";
  in.filepage = &pages;
  in.field = "2";
  record = 0;
  // Input page 4 stands at index 0 and 3 of pages; the first match wins, so London and not Rome.
  // The fourth argument picks the record, while page_no is just the printed number.
  EXPECT_EQ(compose_stamp(in, 1, 9, 4, record), "Page London!");
  EXPECT_EQ(compose_stamp(in, 99, 9, 7, record), "Page Paris!");
  EXPECT_EQ(compose_stamp(in, 7, 9, 5, record), "Page !");
  in.field = "0.5";  // field 0 by page
  EXPECT_EQ(compose_stamp(in, 1, 9, 4, record), "Page !");
  // Looking up by page leaves the position used for reading in order where it was.
  EXPECT_EQ(record, 0);
  // No data: prefix and suffix only.
  compose_input bare;
  EXPECT_EQ(compose_stamp(bare, 1, 1, 1, record), "");
}

TEST(AddTextLayout, StampPositions) {
  Module1::pref_unit = "mm";
  // The sign is kept apart from the value because "-0" measures zero points like "0" but means the
  // opposite edge.
  auto len = [](const QString& t) {
    length_text l;
    l.empty = t.isEmpty();
    l.pts = Module1::leading_number(Module1::spoints(Module1::leading_number(t)));
    l.minus = t.startsWith('-');
    return l;
  };
  struct Case {
    const char* x;
    const char* y;
    const char* pg_no;
    const char* align;
    int index;
    double W, H;
    double ex, ey;
    const char* ealign;
  };
  // 15 mm is 42.52 pt. On the even index 2, "Right,Left" mirrors x to 612 - 42.52 = 569.48 and
  // swaps Left and Right, while Centre stays; the odd index 3 is not mirrored. "-20" counts from
  // the right edge, so mirroring brings it back to 56.69 from the left. An empty length means the
  // middle, 306 of 612, and keeps its alignment.
  const Case cases[] = {
      {"15", "10", "All", "Left", 1, 612, 792, 42.52, 28.35, "Left"},
      {"15", "-10", "All", "Left", 1, 612, 792, 42.52, 763.65, "Left"},
      {"15", "10", "Right,Left", "Left", 2, 612, 792, 569.48, 28.35, "Right"},
      {"15", "10", "Right,Left", "Left", 3, 612, 792, 42.52, 28.35, "Left"},
      {"15", "10", "Right,Left", "Centre", 2, 612, 792, 569.48, 28.35, "Centre"},
      {"-20", "10", "right,left", "Right", 2, 612, 792, 56.69, 28.35, "Left"},
      {"", "", "Right,Left", "Left", 2, 612, 792, 306, 396, "Left"},
      {"15", "10", "Bottom,Top", "Left", 2, 612, 792, 42.52, 763.65, "Left"},
      {"0", "-0", "All", "Left", 1, 612, 792, 0, 792, "Left"},
      {"-0", "0", "All", "Left", 1, 612, 792, 612, 0, "Left"},
      {"", "-10", "All", "Left", 1, 595.28, 841.89, 297.64, 813.54, "Left"},
  };
  for (const Case& c : cases) {
    const stamp_place p = place_stamp(len(c.x), len(c.y), c.pg_no, c.align, c.index, c.W, c.H);
    // The tight tolerance works because spoints rounds to two decimals before the position is
    // computed.
    EXPECT_NEAR(p.x, c.ex, 1e-9) << c.x << " " << c.pg_no << " " << c.index;
    EXPECT_NEAR(p.y, c.ey, 1e-9) << c.y << " " << c.pg_no << " " << c.index;
    EXPECT_EQ(p.align, c.ealign);
  }
}

TEST(AddTextLayout, StyleCodes) {
  EXPECT_EQ(style_code("Normal", 7), PdfLib::kStyleNormal);
  EXPECT_EQ(style_code("bold", 7), PdfLib::kStyleBold);
  EXPECT_EQ(style_code("Italic", 7), PdfLib::kStyleItalic);
  EXPECT_EQ(style_code("BOLDITALIC", 7), PdfLib::kStyleBoldItalic);
  // An unknown name returns the second argument, the fallback; known names match in any case.
  EXPECT_EQ(style_code("Heavy", 7), 7);
}

TEST(AddTextLayout, LineWidths) {
  QStringList measured;
  const QString line = QStringLiteral("abc");
  auto width = [&](int piece, double s) {
    measured << QString("%1@%2").arg(piece < 0 ? line : line.mid(piece, 1)).arg(s);
    return s * (piece < 0 ? line.size() : 1) / 2;
  };
  // With a fixed step the width is count times step, 5 * 5.67 = 28.35, and neither the size nor
  // its increase matters.
  EXPECT_DOUBLE_EQ(line_width(5, true, 5.67, 10, 3, width), 28.35);
  EXPECT_TRUE(measured.isEmpty());
  EXPECT_DOUBLE_EQ(line_width(3, false, 0, 10, 0, width), 15);
  EXPECT_DOUBLE_EQ(line_width(3, false, 0, 10, 1, width), 5 + 5.5 + 6);
  // Without an increase the line is measured once as a whole; with one, each character is measured
  // at its own growing size.
  EXPECT_EQ(measured, QStringList({"abc@10", "a@10", "b@11", "c@12"}));
  EXPECT_DOUBLE_EQ(line_width(0, true, 5, 10, 0, width), 0);
  EXPECT_EQ(piece_sizes(3, 10, -4), QList<double>({10, 6, 2}));
}

TEST(AddTextLayout, ColourComponents) {
  // Each component is scaled to 255 and cut, not rounded: 0.5 gives 127.5 and so 127.
  EXPECT_EQ(pack_components("0.5 0 1 0.25"), (std::array<int, 4>{127, 0, 255, 63}));
  EXPECT_EQ(pack_components("0"), (std::array<int, 4>{0, 0, 0, 0}));
  // The doubled blank makes an empty part that takes a place of its own, pushing the 1 to fifth,
  // beyond the four that are read.
  EXPECT_EQ(read_cmyk("0  0 0 1"), (std::array<double, 4>{0, 0, 0, 0}));  // the black falls off
  EXPECT_EQ(read_cmyk("0 0 0 1"), (std::array<double, 4>{0, 0, 0, 1}));
}

TEST(AddTextLayout, GradientAxesAndSegments) {
  const QList<stop_row> three = {{"1 0 0 0", "0"}, {"0 1 0 0", "0.5"}, {"0 0 1 0", "1"}};
  const std::array<int, 4> c{255, 0, 0, 0}, m{0, 255, 0, 0}, y{0, 0, 255, 0};
  auto seg = [](const segment& s) {
    return QString("%1,%2 %3,%4 r%5-%6 %7%8")
        .arg(s.sx).arg(s.sy).arg(s.ex).arg(s.ey).arg(s.r1).arg(s.r2)
        .arg(s.extend1 ? "E" : "-").arg(s.extend2 ? "E" : "-");
  };
  // Along the baseline, "Left", anchor (100, 200), W 80.
  axis a = linear_axis("0", "Left", 100, 200, 80, 0, 12, 2);
  // Three stops make two segments, and the middle stop at 0.5 falls on 100 + 80 / 2 = 140.
  QList<segment> s = linear_segments(three, "0", a);
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(seg(s[0]), "100,200 140,200 r0-0 EE");
  EXPECT_EQ(seg(s[1]), "140,200 180,200 r0-0 --");
  EXPECT_EQ(s[0].c1, c);
  EXPECT_EQ(s[1].c2, y);
  // For 180 the coordinates still run left to right; the stops are taken in reverse, and no
  // segment extends past its ends.
  s = linear_segments(three, "180", linear_axis("180", "Left", 100, 200, 80, 0, 12, 2));
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(seg(s[0]), "100,200 140,200 r0-0 --");
  EXPECT_EQ(s[0].c1, y);
  EXPECT_EQ(s[0].c2, m);
  EXPECT_EQ(s[1].c2, c);
  // Across the baseline from the descender line over one font size.
  a = linear_axis("90", "Right", 100, 200, 80, 0, 12, 2);
  s = linear_segments(three, "90", a);
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(seg(s[0]), "100,198 100,204 r0-0 --");
  EXPECT_EQ(seg(s[1]), "100,204 100,210 r0-0 --");
  a = linear_axis("90", "Left", 0, 0, 0, 0, 10, 2);
  // In an axis ex and ey are the extent from the start, here 0 and 10; in a segment the same names
  // are the end point.
  EXPECT_EQ(QString("%1 %2 %3 %4").arg(a.x1).arg(a.y1).arg(a.ex).arg(a.ey), "0 -2 0 10");
  // "Centre" rotated 90: the baseline axis runs from (x, y - 50) up to (x, y + 50).
  a = linear_axis("0", "Centre", 10, 100, 100, 90, 10, 2);
  EXPECT_EQ(QString("%1 %2 %3 %4").arg(a.x1).arg(a.y1).arg(a.ex).arg(a.ey), "10 50 0 100");
  // Radial: the centre of the baseline, rings from W/2 inwards.
  double cx = 0, cy = 0;
  radial_centre("Centre", 100, 200, 80, 0, cx, cy);
  s = radial_segments(three, cx, cy, 80);
  ASSERT_EQ(s.size(), 2);
  // The outer radius is half of W, 40, and shrinks to 0 at the last stop, so the stop at 0.5 gives
  // 20.
  EXPECT_EQ(seg(s[0]), "100,200 100,200 r40-20 EE");
  EXPECT_EQ(seg(s[1]), "100,200 100,200 r20-0 --");
  radial_centre("Left", 100, 200, 80, 90, cx, cy);
  EXPECT_EQ(QString("%1 %2").arg(cx).arg(cy), "100 240");
  // Half an axis; too few stops or an unknown angle: nothing.
  s = linear_segments({{"1 0 0 0", "0.5"}, {"0 0 0 1", "1"}}, "0", linear_axis("0", "Left", 0, 0, 100, 0, 10, 2));
  ASSERT_EQ(s.size(), 1);
  // The two stops span half of the 100, and the segment begins at the start of the axis.
  EXPECT_EQ(seg(s[0]), "0,0 50,0 r0-0 EE");
  EXPECT_TRUE(linear_segments(three.mid(0, 1), "0", a).isEmpty());
  EXPECT_TRUE(linear_segments(three, "45", a).isEmpty());
  // Two stops at the same place still count as a segment; none is dropped for having no length.
  EXPECT_EQ(linear_segments({{"1 0 0 0", "0.5"}, {"0 0 0 1", "0.5"}}, "90", a).size(), 1);
}
