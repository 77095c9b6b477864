/*
 * Builds small PDF files in memory, each broken or unusual in one chosen respect, and pairs the
 * bytes with what a viewer should show: colour spots, words, turn, links and field values. Most
 * builders number their objects by hand, write them through PdfBytes, close the section with
 * end_section and then take the bytes; where the table itself must be wrong, or an update is
 * appended, the bytes are put together by hand. The expectations are typed beside the objects and
 * are not read back from them, so a change to a content stream, a link's left edge or the page
 * order has to be made in both places. Spots are given in the page's own unturned coordinates,
 * which wild_shown and wild_shown_size turn into those of the page as displayed. wild_pdfs builds
 * the whole list.
 */
#include "support/wild_pdfs.h"

#include "support/pdf_bytes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

namespace {

// Colours far apart in every channel's tolerance.
const QColor kRed{230, 30, 30}, kGreen{30, 170, 60}, kBlue{30, 60, 220}, kOrange{245, 150, 20}, kPurple{150, 40, 190},
    kTeal{20, 170, 170};

// A PDF number has no exponent form, so the value is printed in fixed notation and then trimmed.
// 0.5 goes from "0.500" to "0.5", and 40 from "40.000" over "40." to "40".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  // The zeros go first and the point after them. The point also stops the loop, so 0 becomes "0."
  // and then "0", never an empty string, and the zero of 40 is kept.
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The rg operator takes components from 0 to 1: kRed, 230 30 30, becomes "0.902 0.118 0.118 rg".
std::string rg(const QColor& c) { return num(c.redF()) + " " + num(c.greenF()) + " " + num(c.blueF()) + " rg"; }

// What most pages draw: a filled rectangle at 40,40 (120 x 80) and a word at 60,250, in /F1.
std::string body(const QColor& c, const std::string& word) {
  // The colour is set between q and Q, so the word after it is drawn in the default black. The
  // word goes into a literal string unescaped and must hold no backslash or unbalanced
  // parenthesis.
  return "q " + rg(c) + " 40 40 120 80 re f Q\nBT /F1 24 Tf 60 250 Td (" + word + ") Tj ET\n";
}

// The expectation that goes with body(): the spot at 100,80 is the middle of its rectangle, 40 +
// 120/2 and 40 + 80/2. `rotate` only records the turn expected; the page object must be given its
// /Rotate separately.
WildPage shows(const QString& what, const QColor& c, const std::string& word, int rotate = 0) {
  WildPage p;
  p.what = what;
  p.rotate = rotate;
  p.spots = {{100, 80, c}};
  p.words = {QString::fromStdString(word)};
  return p;
}

// /Length is the exact size of `data`; the newline before `endstream` is not counted. `extra` is
// put into the dictionary right after the number. Builders that need a wrong /Length or a damaged
// keyword write the stream out themselves.
std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Helvetica is one of the standard 14 fonts, so the files need neither an embedded font program
// nor a table of widths.
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// A square box, so that a quarter turn leaves the size shown as it was.
const std::string kBox = "/MediaBox [0 0 360 360]";

// {3, 5} gives "[3 0 R 5 0 R ]". Every reference is written with generation 0.
std::string kids(const std::vector<int>& nums) {
  std::string s = "[";
  for (int n : nums) s += std::to_string(n) + " 0 R ";
  return s + "]";
}

// /Count is the number of kids, which is right only while each kid is a page. Trees with a node
// below the root must write their root by hand, since /Count counts the pages under it.
std::string pages_node(const std::vector<int>& nums) {
  return "<< /Type /Pages /Kids " + kids(nums) + " /Count " + std::to_string(nums.size()) + " >>";
}

// A page of the root (object 2) drawing `contents`, with resources `res`.
std::string page_dict(const std::string& contents, const std::string& res = "9 0 R", const std::string& extra = "") {
  // `contents` goes in as written, so it may be one reference or an array such as "[5 0 R 8 0 R]".
  // With the default `res` the builder has to write the resources as object 9. The box is always
  // written here, so a page that inherits its box cannot be made with this.
  return "<< /Type /Page /Parent 2 0 R " + kBox + " /Resources " + res + " /Contents " + contents + extra + " >>";
}

// A link told apart by its left edge; `dest` its /Dest or /A entry.
std::string link_annot(double left, const std::string& dest, double width = 40) {
  // With the default width, left edge 10 gives /Rect [10 10 50 30], below the rectangle of body(),
  // which starts at y 40. The expected links name a link by this same left edge, so it must be
  // unique within its page.
  return "<< /Type /Annot /Subtype /Link /Rect [" + num(left) + " 10 " + num(left + width) + " 30] /Border [0 0 0] " +
         dest + " >>";
}

// A 400 x 400 page of the root (object 2).
std::string square_page(const std::string& contents, const std::string& res = "9 0 R", const std::string& extra = "") {
  // The larger box leaves room for marks that would run past 360, such as a rectangle from 220 to
  // 340 beside the usual one. Its expectation has to go through square().
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources " + res + " /Contents " + contents + extra +
         " >>";
}

// The counterpart of square_page(): it changes a copy of the expectation to 400 x 400 and returns
// it, so it can wrap shows() directly.
WildPage square(WildPage p) {
  p.w = p.h = 400;
  return p;
}

}  // namespace

// Turns a point of the page's own space into the point where it is seen, y still counted upwards,
// after the page's turn and `extra` more degrees clockwise. On a 360 x 360 page turned 90, the
// spot 100,80 is seen at 80,260.
QPointF wild_shown(const WildPage& p, double x, double y, int extra) {
  // C++ keeps the sign of the left operand in %, so 360 is added before the second remainder: -90
  // becomes 270, and 450 becomes 90. An angle that is no multiple of 90 falls to the default and
  // counts as no turn.
  switch ((((p.rotate + extra) % 360) + 360) % 360) {
    // A clockwise quarter turn takes the lower left corner 0,0 to the upper left, 0,w; the page
    // shown is h wide and w high.
    case 90: return {y, p.w - x};
    case 180: return {p.w - x, p.h - y};
    // The opposite quarter turn takes 0,0 to the lower right corner, h,0.
    case 270: return {p.h - y, x};
    default: return {x, y};
  }
}

// Only a quarter turn either way swaps the sides, and 90 and 270 both leave 90 after division by
// 180. A 400 x 500 page turned 270 is shown 500 x 400.
QSizeF wild_shown_size(const WildPage& p, int extra) {
  return (((p.rotate + extra) % 180) + 180) % 180 == 90 ? QSizeF(p.h, p.w) : QSizeF(p.w, p.h);
}

// Four content streams whose /Length cannot be used as it stands, then a tidy page. What each page
// draws can still be had by looking for `endstream`, so all five are expected in full.
WildPdf wild_wrong_length() {
  // Objects 3, 5, 7, 10, 12 are the pages; 9 the resources.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 10, 12}));
  const std::string longer = body(kRed, "longer"), shorter = body(kGreen, "shorter");
  b.obj(3, page_dict("4 0 R"));
  // The newline and `endstream` take 10 of the 57 extra bytes, so the length given ends 47 bytes
  // past the keyword, among the objects that follow.
  b.obj(4, "<< /Length " + std::to_string(longer.size() + 57) + " >>\nstream\n" + longer + "\nendstream");
  b.obj(5, page_dict("6 0 R"));
  // Ten bytes end in the middle of the colour, after "q 0.118 0.", so a reader that trusts the
  // number gets neither the rectangle nor the word.
  b.obj(6, "<< /Length 10 >>\nstream\n" + shorter + "\nendstream");
  b.obj(7, page_dict("8 0 R"));
  // Object 14 exists but is the name /Nine, so the reference resolves, though to no number.
  b.obj(8, "<< /Length 14 0 R >>\nstream\n" + body(kBlue, "named") + "\nendstream");
  b.obj(9, "<< /Font << /F1 15 0 R >> >>");
  b.obj(10, page_dict("11 0 R"));
  // Object 16 is the string (123): its text looks like a number, but its type is not one.
  b.obj(11, "<< /Length 16 0 R >>\nstream\n" + body(kOrange, "quoted") + "\nendstream");
  b.obj(12, page_dict("13 0 R"));
  b.obj(13, stream(body(kPurple, "tidy")));
  b.obj(14, "/Nine");
  b.obj(15, kFont);
  b.obj(16, "(123)");
  b.end_section(false);
  // The values are, in order, the name, the bytes, the pages, a message, the links and the form
  // fields. The pages follow /Kids, and links and fields name them counted from 1.
  return {"wrong_length",
          b.bytes(),
          {shows("/Length past endstream", kRed, "longer"), shows("/Length too short", kGreen, "shorter"),
           shows("/Length a reference to a name", kBlue, "named"),
           shows("/Length a reference to a string", kOrange, "quoted"), shows("tidy page", kPurple, "tidy")},
          {},
          {},
          {}};
}

// The /Length of the first page's content is right but lies in an object stream, so a reader has
// to unpack that stream before it can tell where the content ends.
WildPdf wild_length_in_object_stream() {
  PdfBytes b;
  b.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.packed(2, pages_node({3, 5}));
  b.packed(3, page_dict("4 0 R"));
  // Kept in a variable because its size is written later, as object 7.
  const std::string first = body(kTeal, "packed");
  b.obj(4, "<< /Length 7 0 R >>\nstream\n" + first + "\nendstream");
  b.packed(5, page_dict("6 0 R"));
  b.obj(6, stream(body(kRed, "tidy")));
  // This number must stay the exact size of the data in object 4; the length is meant to be
  // unusual in its place, not in its value.
  b.packed(7, std::to_string(first.size()));
  b.packed(8, kFont);
  b.packed(9, "<< /Font << /F1 8 0 R >> >>");
  // A classic table has no entry for an object inside an object stream, so a file with packed
  // objects passes true here, for a cross-reference stream.
  b.end_section(true);
  return {
      "length_in_object_stream",
      b.bytes(),
      {shows("/Length a number in an object stream", kTeal, "packed"), shows("page in an object stream", kRed, "tidy")},
      {},
      {},
      {}};
}

// Blanks stand between the keyword `stream` and the line end, while /Length is right counted from
// after that line end. A reader that starts its count at the blanks gets data shifted towards the
// front and cut at the back.
WildPdf wild_blanks_after_stream() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  const std::string text = body(kGreen, "blanks");
  b.obj(3, page_dict("4 0 R"));
  // A space, a tab and the newline are three bytes. Counted from straight after the keyword, the
  // data would lose its last three, "ET\n".
  b.obj(4, "<< /Length " + std::to_string(text.size()) + " >>\nstream \t\n" + text + "\nendstream");
  // Six pixels drawn 40 pt wide each from 40,140. The last two are black: their zero bytes are
  // blanks to a reader, so data read from a few bytes early still end before "endstream".
  const QColor pixels[6] = {kRed, kGreen, kBlue, kOrange, Qt::black, Qt::black};
  std::string data;
  // Three bytes for each of six pixels make the 18 of the image's /Length. A change in the number
  // of pixels must also reach /Length, /Width and the 240 of the matrix that draws the image.
  for (const QColor& c : pixels) data += {char(c.red()), char(c.green()), char(c.blue())};
  b.obj(5, page_dict("6 0 R", "<< /Font << /F1 10 0 R >> /XObject << /Im1 8 0 R >> >>"));
  // The matrix stretches the image's unit square to 240 x 60 with its lower left corner at 40,140.
  b.obj(6, stream("q 240 0 0 60 40 140 cm /Im1 Do Q\nBT /F1 24 Tf 60 250 Td (pixels) Tj ET\n"));
  b.obj(7, page_dict("11 0 R"));
  // Two blanks and a CR LF follow the keyword here, so a count begun too early is off by four
  // bytes and puts the colour channels out of step as well.
  b.obj(8,
        "<< /Type /XObject /Subtype /Image /Width 6 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length 18 >>\nstream  \r\n" +
            data + "\nendstream");
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.obj(11, stream(body(kPurple, "tidy")));
  b.end_section(false);
  // Built by hand, since shows() would expect a coloured spot at 100,80, which this page does not
  // draw.
  WildPage image;
  image.what = "image stream followed by blanks";
  // The middle of pixel i: the first covers x 40 to 80, so 60, and the last 260. The height 170 is
  // halfway between 140 and 200.
  for (int i = 0; i < 6; ++i) image.spots.push_back({60.0 + 40 * i, 170, pixels[i]});
  image.words = {"pixels"};
  return {"blanks_after_stream",
          b.bytes(),
          {shows("content stream followed by blanks", kGreen, "blanks"), image, shows("tidy page", kPurple, "tidy")},
          {},
          {},
          {}};
}

// The second page is listed by node 4 but names the root as its /Parent. The root has no box, turn
// or resources to inherit, so a walk up from the page finds none, while a walk down through /Kids
// finds those of node 4.
WildPdf wild_parent_elsewhere() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // /Count is 3 for two kids because it counts pages: object 3, and the two below node 4.
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
  b.obj(3, page_dict("7 0 R", "10 0 R"));
  // The node every later page inherits from: box, turn and resources.
  b.obj(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 " + kBox + " /Rotate 90 /Resources 10 0 R >>");
  b.obj(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
  // The same inheritance with the right /Parent, so that both ways through the tree agree. This
  // page and the one before it are both expected turned by 90.
  b.obj(6, "<< /Type /Page /Parent 4 0 R /Contents 9 0 R >>");
  b.obj(7, stream(body(kRed, "first")));
  b.obj(8, stream(body(kGreen, "astray")));
  b.obj(9, stream(body(kBlue, "home")));
  b.obj(10, "<< /Font << /F1 11 0 R >> >>");
  b.obj(11, kFont);
  b.end_section(false);
  return {"parent_elsewhere",
          b.bytes(),
          {shows("tidy page", kRed, "first"),
           shows("/Parent the root, listed by a node it inherits from", kGreen, "astray", 90),
           shows("inherits from the node that lists it", kBlue, "home", 90)},
          {},
          {},
          {}};
}

// One header stream, object 5, is used by four pages: alone, twice before the page's own stream,
// and once after it. Whatever changes object 5 for one page changes all four.
WildPdf wild_shared_contents() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 4, 6, 7}));
  b.obj(3, page_dict("5 0 R"));
  b.obj(4, page_dict("[5 0 R 8 0 R]"));
  // The rectangle runs from 20 to 170 and from 300 to 340, so its middle is 95,320, the `header`
  // spot below.
  b.obj(5, stream("q " + rg(kOrange) + " 20 300 150 40 re f Q\nBT /F1 20 Tf 200 310 Td (masthead) Tj ET\n"));
  b.obj(6, page_dict("[5 0 R 10 0 R]"));
  // The header comes last here, so it is drawn in whatever graphics state the page's own stream
  // leaves.
  b.obj(7, page_dict("[11 0 R 5 0 R]"));
  b.obj(8, stream(body(kRed, "second")));
  b.obj(9, "<< /Font << /F1 12 0 R >> >>");
  b.obj(10, stream(body(kGreen, "third")));
  b.obj(11, stream(body(kBlue, "fourth")));
  b.obj(12, kFont);
  b.end_section(false);
  const WildSpot header{95, 320, kOrange};
  WildPdf w{"shared_contents", b.bytes(), {}, {}, {}, {}};
  // The page that draws the header and nothing else, so it has no spot at 100,80 and shows() does
  // not fit.
  WildPage only;
  only.what = "the header stream as /Contents";
  only.spots = {header};
  only.words = {"masthead"};
  w.pages = {only, shows("[header body]", kRed, "second"), shows("[header body]", kGreen, "third"),
             shows("[body header]", kBlue, "fourth")};
  // Starts at 1 because the first page was given the header's spot and word when it was made.
  for (size_t i = 1; i < w.pages.size(); ++i) {
    w.pages[i].spots.push_back(header);
    w.pages[i].words << "masthead";
  }
  return w;
}

// One of two files, by `rotate`: a number of 400 digits as page 3's /Rotate, or as the height of
// page 2's /MediaBox. The other pages are tidy in both.
WildPdf wild_huge_number(bool rotate) {
  // 9 followed by 399 zeros is 9 x 10^399, far above the largest double, about 1.8 x 10^308, so a
  // conversion overflows and does not merely lose digits.
  const std::string huge = "9" + std::string(399, '0');
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  b.obj(3, page_dict("4 0 R"));
  b.obj(4, stream(body(kRed, "before")));
  b.obj(5, rotate
               ? page_dict("6 0 R")
               : "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 360 " + huge + "] /Resources 9 0 R /Contents 6 0 R >>");
  b.obj(6, stream(body(kGreen, "huge")));
  b.obj(7, rotate ? page_dict("8 0 R", "9 0 R", " /Rotate " + huge) : page_dict("8 0 R"));
  b.obj(8, stream(body(kBlue, "after")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.end_section(false);
  // The message has to name the page that holds the number: 3 for /Rotate, 2 for /MediaBox. The
  // pages are still described in full, that one included.
  return {rotate ? "huge_rotate" : "huge_media_box",
          b.bytes(),
          {shows("tidy page", kRed, "before"), shows(rotate ? "tidy page" : "400-digit /MediaBox", kGreen, "huge"),
           shows(rotate ? "400-digit /Rotate" : "tidy page", kBlue, "after")},
          rotate ? "Page 3 cannot be read." : "Page 2 cannot be read.",
          {},
          {}};
}

WildPdf wild_named_links(bool name_tree) {
  // Pages 3, 5, 7, 9; names chap1..chap5 lead to them. The name tree is written as TeX's PDF back
  // ends write it: everything but content streams in object streams, destinations as objects of
  // their own, a tree of more than one level; the /Dests dictionary as older producers write it.
  // Some destinations name their page by its number, as some producers write local links (viewers
  // take it as the page's 0-based index); one such number has no page.
  auto name = [&](int n) { return name_tree ? "(chap" + std::to_string(n) + ")" : "/chap" + std::to_string(n); };
  const auto link = [](double left, const std::string& dest) { return link_annot(left, dest); };
  PdfBytes b;
  // Content streams go through b.obj and not through this, since a stream may not lie inside an
  // object stream.
  auto put = [&](int n, const std::string& body) {
    if (name_tree)
      b.packed(n, body);
    else
      b.obj(n, body);
  };
  // Object 20 holds the destinations in both forms. The name tree is reached through object 33,
  // the older dictionary directly from the catalog.
  put(1, name_tree ? "<< /Type /Catalog /Pages 2 0 R /Names 33 0 R >>"
                   : "<< /Type /Catalog /Pages 2 0 R /Dests 20 0 R >>");
  put(2, pages_node({3, 5, 7, 9}));
  put(3, page_dict("4 0 R", "11 0 R", " /Annots 12 0 R"));
  b.obj(4, stream(body(kRed, "opening")));
  put(5, page_dict("6 0 R", "11 0 R", " /Annots 13 0 R"));
  b.obj(6, stream(body(kGreen, "middle")));
  put(7, page_dict("8 0 R", "11 0 R", " /Annots [34 0 R 35 0 R]"));
  b.obj(8, stream(body(kBlue, "later")));
  put(9, page_dict("10 0 R", "11 0 R", " /Annots [17 0 R 36 0 R 37 0 R 38 0 R]"));
  b.obj(10, stream(body(kOrange, "closing")));
  put(11, "<< /Font << /F1 19 0 R >> >>");
  put(12, "[15 0 R 16 0 R 18 0 R]");
  put(13, "[24 0 R 25 0 R 26 0 R 28 0 R]");
  // The action behind page 1's link at 110. It leads from name 4 to object 23, a dictionary, then
  // to its /D, object 9, which is page 4.
  put(14, "<< /S /GoTo /D " + name(4) + " >>");
  put(15, link(10, "/Dest " + name(2)));
  put(16, link(60, "/A << /S /GoTo /D " + name(3) + " >>"));
  put(17, link(10, "/A << /S /GoTo /D " + name(1) + " >>"));
  put(18, link(110, "/A 14 0 R"));
  put(19, kFont);
  if (name_tree) {
    put(20, "<< /Kids [21 0 R 22 0 R] >>");
    // A leaf straight below the root, while the other branch has one more level, so the leaves lie
    // at different depths.
    put(21, "<< /Limits [(chap1) (chap2)] /Names [(chap1) 30 0 R (chap2) 31 0 R] >>");
    put(22, "<< /Limits [(chap3) (chap5)] /Kids [32 0 R] >>");
    put(30, "[3 0 R /XYZ 0 360 null]");
    put(31, "[5 0 R /Fit]");
    // The three values take three forms: an array written in place, a reference to a dictionary,
    // and an array whose page is the number 1. That number counts from 0, so chap5 leads to page
    // 2.
    put(32, "<< /Limits [(chap3) (chap5)] /Names [(chap3) [7 0 R /FitH 360] (chap4) 23 0 R (chap5) [1 /Fit]] >>");
    put(33, "<< /Dests 20 0 R >>");
  } else {
    // The same five destinations under names instead of strings. The zoom 0 means the same as the
    // null used in the tree: keep the current one.
    put(20, "<< /chap1 [3 0 R /XYZ 0 360 0] /chap2 [5 0 R /Fit] /chap3 [7 0 R /FitH 360] /chap4 23 0 R "
            "/chap5 [1 /Fit] >>");
  }
  put(23, "<< /D [9 0 R /Fit] >>");
  put(24, link(10, "/A 29 0 R"));
  put(25, link(60, "/Dest " + name(1)));
  put(26, link(110, "/A 27 0 R"));
  put(27, "<< /S /GoTo /D [9 0 R /Fit] >>");
  put(28, link(160, "/A << /S /GoTo /D [7 0 R /Fit] >>"));
  put(29, "<< /S /GoTo /D " + name(3) + " >>");
  put(34, link(10, "/Dest [0 /XYZ 0 360 null]"));
  put(35, link(60, "/A << /S /GoTo /D [3 /Fit] >>"));
  put(36, link(60, "/Dest [2 /FitH 360]"));
  put(37, link(110, "/Dest " + name(5)));
  // Index 4 would be a fifth page and the file has four, so the expected target is 0, which stands
  // for a link that leads nowhere.
  put(38, link(160, "/Dest [4 /Fit]"));
  b.end_section(name_tree);
  const QString where = name_tree ? "name in a /Names tree" : "name in the catalog's /Dests";
  // Each link row holds the page it is on, its left edge, the page it leads to and a description.
  // Rows and /Annots entries are tied together only by page and left edge, so both have to change
  // together.
  return {name_tree ? "name_tree_links" : "catalog_dests_links",
          b.bytes(),
          {shows("links behind an indirect /Annots", kRed, "opening"),
           shows("links behind an indirect /Annots", kGreen, "middle"),
           shows("links to pages by number", kBlue, "later"), shows("links in a direct /Annots", kOrange, "closing")},
          {},
          {{1, 10, 2, "/Dest " + where},
           {1, 60, 3, "direct /A, " + where},
           {1, 110, 4, "/A by reference, " + where + " (a dictionary with /D)"},
           {2, 10, 3, "/A by reference, " + where},
           {2, 60, 1, "/Dest " + where},
           {2, 110, 4, "/A by reference, explicit destination"},
           {2, 160, 3, "direct /A, explicit destination"},
           {3, 10, 1, "/Dest, page 0 by its number"},
           {3, 60, 4, "direct /A, page 3 by its number"},
           {4, 10, 1, "direct /A, " + where},
           {4, 60, 3, "/Dest, page 2 by its number"},
           {4, 110, 2, "/Dest " + where + ", page 1 by its number"},
           {4, 160, 0, "/Dest, page 4 by its number, which the file does not have"}},
          {}};
}

WildPdf wild_links_by_reference() {
  // Pages 3, 5, 7, 9. Destinations as objects of their own, as office suites and PDF libraries
  // that write every value once write them.
  PdfBytes b;
  // The catalog has both a name tree and a /Dests dictionary, and the type of the key decides
  // which is asked: a string goes to the tree, a name to the dictionary.
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 40 0 R >> /Dests 41 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 9}));
  b.obj(3, page_dict("4 0 R", "11 0 R", " /Annots [12 0 R 13 0 R 14 0 R]"));
  b.obj(4, stream(body(kRed, "first")));
  b.obj(5, page_dict("6 0 R", "11 0 R", " /Annots [15 0 R 16 0 R]"));
  b.obj(6, stream(body(kGreen, "second")));
  b.obj(7, page_dict("8 0 R", "11 0 R", " /Annots [17 0 R]"));
  b.obj(8, stream(body(kBlue, "third")));
  b.obj(9, page_dict("10 0 R", "11 0 R", " /Annots [18 0 R]"));
  b.obj(10, stream(body(kOrange, "fourth")));
  b.obj(11, "<< /Font << /F1 19 0 R >> >>");
  b.obj(12, link_annot(10, "/Dest 50 0 R"));
  // Here /D itself is the reference, one step further in than a /Dest by reference, so resolving
  // the link's own entry is not enough.
  b.obj(13, link_annot(60, "/A << /S /GoTo /D 51 0 R >>"));
  b.obj(14, link_annot(110, "/A << /S /GoTo /D 52 0 R >>"));
  b.obj(15, link_annot(10, "/Dest 53 0 R"));
  b.obj(16, link_annot(60, "/A 54 0 R"));
  // The longest chain: action 56, its /D at 57, the string (chap4), the tree's value at 59, and
  // that dictionary's /D, which names object 9, page 4.
  b.obj(17, link_annot(10, "/A 56 0 R"));
  b.obj(18, link_annot(10, "/Dest 58 0 R"));
  b.obj(19, kFont);
  // The tree is a single node, both root and leaf, so it has /Names and neither /Kids nor /Limits.
  b.obj(40, "<< /Names [(chap2) [5 0 R /Fit] (chap4) 59 0 R] >>");
  b.obj(41, "<< /chap3 [7 0 R /XYZ 0 360 null] >>");
  b.obj(50, "[9 0 R /Fit]");
  b.obj(51, "[7 0 R /XYZ 0 400 null]");
  b.obj(52, "(chap2)");
  // A name, not a string, so it is looked up in object 41 and leads to object 7, page 3.
  b.obj(53, "/chap3");
  b.obj(54, "<< /S /GoTo /D 55 0 R >>");
  b.obj(55, "[3 0 R /Fit]");
  b.obj(56, "<< /S /GoTo /D 57 0 R >>");
  b.obj(57, "(chap4)");
  // The same string as object 52, but reached from a /Dest and not from the /D of an action.
  b.obj(58, "(chap2)");
  b.obj(59, "<< /D [9 0 R /FitH 360] >>");
  b.end_section(false);
  return {"links_by_reference",
          b.bytes(),
          {shows("links to destinations by reference", kRed, "first"),
           shows("links to destinations by reference", kGreen, "second"),
           shows("GoTo by reference to a name by reference", kBlue, "third"),
           shows("/Dest a reference to a string", kOrange, "fourth")},
          {},
          {{1, 10, 4, "/Dest by reference: an explicit destination"},
           {1, 60, 3, "direct /A, its /D by reference: an explicit destination"},
           {1, 110, 2, "direct /A, its /D by reference: a string of the /Names tree"},
           {2, 10, 3, "/Dest by reference: a name of the catalog's /Dests"},
           {2, 60, 1, "/A by reference, its /D by reference: an explicit destination"},
           {3, 10, 4, "/A by reference, its /D by reference: a string of the /Names tree (a dictionary with /D)"},
           {4, 10, 2, "/Dest by reference: a string of the /Names tree"}},
          {}};
}

namespace {

// Pages 3, 5, 7, 9 of a name tree's file (page p is object 1 + 2p), the tree at 30 under the
// catalog's /Names, the links of each page given as /Annots entries.
WildPdf tree_file(const QString& name, const std::vector<std::string>& tree, const std::vector<std::string> annots[4],
                  const QStringList& what) {
  // The caller's `tree` and `annots` are written as they are, so their text must use the object
  // numbers fixed here: 3, 5, 7 and 9 for pages, and 30 + k for tree[k].
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 30 0 R >> >>");
  b.obj(2, pages_node({3, 5, 7, 9}));
  const QColor colours[4] = {kRed, kGreen, kBlue, kOrange};
  const char* const words[4] = {"first", "second", "third", "fourth"};
  // The annotations are numbered from 100 up, clear of the pages, the fonts and the tree, which
  // may therefore have at most 70 nodes.
  int next = 100;
  WildPdf w{name, {}, {}, {}, {}, {}};
  for (int p = 0; p < 4; ++p) {
    std::string list;
    // The link objects are written before the page that lists them, since the list is made up of
    // the numbers they were given. A page without links gets no /Annots at all.
    for (const std::string& a : annots[p]) {
      b.obj(next, a);
      list += std::to_string(next++) + " 0 R ";
    }
    // Page p, counted from 0 here, is object 3 + 2p and its content 4 + 2p, so the four take the
    // numbers 3 to 10.
    b.obj(3 + 2 * p, page_dict(std::to_string(4 + 2 * p) + " 0 R", "11 0 R",
                               list.empty() ? "" : " /Annots [" + list + "]"));
    b.obj(4 + 2 * p, stream(body(colours[p], words[p])));
    w.pages.push_back(shows(what[p], colours[p], words[p]));
  }
  b.obj(11, "<< /Font << /F1 12 0 R >> >>");
  b.obj(12, kFont);
  // tree[0] becomes object 30, which the catalog names, so the root has to come first and may call
  // its kids 31, 32 and so on.
  for (size_t k = 0; k < tree.size(); ++k) b.obj(30 + int(k), tree[k]);
  b.end_section(false);
  // Taken only now, when the section has been closed; `w` was made earlier with no bytes so that
  // the loop could add its pages.
  w.bytes = b.bytes();
  return w;
}

// The key is written as a string in either form, even where the tree holds it as a name or a
// number; wild_name_tree_odd_keys depends on that. `action` chooses between a GoTo action and a
// plain /Dest.
std::string to_name(double left, const std::string& key, bool action) {
  return link_annot(left, action ? "/A << /S /GoTo /D (" + key + ") >>" : "/Dest (" + key + ")");
}

}  // namespace

// Searching this tree by order fails in three ways. In the first leaf a binary search for delta
// starts at alpha or charlie, goes right and misses it at the front. golf lies in no leaf's
// /Limits. hotel occurs twice, with different targets.
WildPdf wild_name_tree_unsorted() {
  // As writers that collect names in a hash map leave it.
  const std::vector<std::string> tree = {
      "<< /Kids [31 0 R 32 0 R 33 0 R] >>",
      "<< /Limits [(alpha) (delta)] /Names [(delta) [9 0 R /Fit] (alpha) [3 0 R /Fit] (charlie) [7 0 R /XYZ 0 360 "
      "null] (bravo) << /D [5 0 R /Fit] >>] >>",
      "<< /Limits [(echo) (foxtrot)] /Names [(echo) [3 0 R /Fit] (foxtrot) [5 0 R /Fit] (golf) [9 0 R /FitH 300]] >>",
      "<< /Limits [(hotel) (kilo)] /Names [(hotel) [5 0 R /Fit] (india) [7 0 R /Fit] (kilo) [3 0 R /Fit] (hotel) "
      "[9 0 R /Fit]] >>"};
  // One list for each page. The left edges 10, 60, 110 and 160 keep the links apart and return in
  // w.links below; the last page has none.
  const std::vector<std::string> annots[4] = {
      {to_name(10, "alpha", false), to_name(60, "bravo", true), to_name(110, "charlie", false),
       to_name(160, "delta", true)},
      {to_name(10, "echo", false), to_name(60, "foxtrot", true), to_name(110, "golf", false)},
      {to_name(10, "hotel", true), to_name(60, "india", false), to_name(110, "kilo", true)},
      {}};
  WildPdf w = tree_file("name_tree_unsorted", tree, annots,
                        {"links to keys out of order", "links to a key outside its leaf's /Limits",
                         "links to a key given twice", "tidy page"});
  const QString unsorted = "key in a leaf whose keys are out of order", outside = "key outside its leaf's /Limits";
  // golf is expected to reach page 4 although it lies past its leaf's upper limit. hotel is
  // expected at page 2, its first entry, and not at page 4, its second.
  w.links = {{1, 10, 1, unsorted},
             {1, 60, 2, unsorted},
             {1, 110, 3, unsorted},
             {1, 160, 4, unsorted},
             {2, 10, 1, "key inside its leaf's /Limits"},
             {2, 60, 2, "key inside its leaf's /Limits"},
             {2, 110, 4, outside},
             {3, 10, 2, "key given twice in its leaf: the first counts"},
             {3, 60, 3, "key before the repeated one"},
             {3, 110, 1, unsorted}};
  return w;
}

WildPdf wild_name_tree_odd_keys() {
  // Keys a producer wrote as a name and as a number, each first in its leaf, where its links ask
  // for a string: viewers pass them over, so those links lead nowhere and the rest of the tree reads.
  const std::vector<std::string> tree = {
      "<< /Kids [31 0 R 32 0 R] >>",
      "<< /Limits [(banana) (cherry)] /Names [/apple [5 0 R /Fit] (banana) [3 0 R /Fit] (cherry) [7 0 R /Fit]] >>",
      "<< /Limits [(damson) (fig)] /Names [7 [3 0 R /Fit] (damson) [9 0 R /Fit] (fig) [5 0 R /Fit]] >>"};
  // The links to apple and 7 ask with strings of the same text as the odd keys, so a lookup that
  // compares text without the type would find them.
  const std::vector<std::string> annots[4] = {{to_name(10, "banana", false), to_name(60, "cherry", true)},
                                              {to_name(10, "damson", true), to_name(60, "fig", false)},
                                              {to_name(10, "apple", false), to_name(60, "7", true)},
                                              {to_name(10, "banana", true)}};
  WildPdf w = tree_file("name_tree_odd_keys", tree, annots,
                        {"links to keys after a name key", "links to keys after a number key",
                         "links to a key written as a name and to one written as a number", "tidy page"});
  // A target of 0 means that the link leads nowhere. The other keys of both leaves must still be
  // found, so an odd key costs its own entry and not the leaf.
  w.links = {{1, 10, 1, "key after a name key"},
             {1, 60, 3, "key after a name key"},
             {2, 10, 4, "key after a number key"},
             {2, 60, 2, "key after a number key"},
             {3, 10, 0, "a string whose key the tree writes as a name"},
             {3, 60, 0, "a string whose key the tree writes as a number"},
             {4, 10, 1, "key after a name key"}};
  return w;
}

// A tree of 1000 names in 50 leaves of 20, with the keys of each leaf shuffled and some leaves'
// /Limits too narrow. Nothing in it varies between runs, so the bytes and the expected links can
// be computed from the same indexes.
WildPdf wild_name_tree_large() {
  // Names as TeX's hyperref makes them, sorted byte by byte (capitals first).
  std::vector<std::string> names;
  for (int i = 1; i <= 200; ++i) names.push_back("page." + std::to_string(i));
  for (int i = 1; i <= 200; ++i) names.push_back("figure." + std::to_string(i));
  for (int i = 1; i <= 200; ++i) names.push_back("Item." + std::to_string(i));
  // 20 times 10 pairs give 200 section and 200 equation names, which with the 600 above make 1000.
  for (int s = 1; s <= 20; ++s)
    for (int t = 1; t <= 10; ++t) {
      names.push_back("section." + std::to_string(s) + "." + std::to_string(t));
      names.push_back("equation." + std::to_string(s) + "." + std::to_string(t));
    }
  // From here on a name is known by its index k in this order, byte by byte, so "page.10" comes
  // before "page.2". The tree, the targets and the links all use that index.
  std::sort(names.begin(), names.end());
  // 1000 names fill 50 leaves exactly. The test for `outside` further down takes every leaf to be
  // full, so another number of names should stay a multiple of 20.
  const size_t n = names.size(), leaf_size = 20, fan = 5;
  // Pages 3, 5, 7, 9, 11: name k leads to page(k).
  auto page = [](size_t k) { return int(1 + (k * 3 + k / 7) % 5); };
  // Page p, counted from 1, is object 1 + 2p: page 1 is object 3 and page 5 is object 11.
  auto page_ref = [](int p) { return std::to_string(1 + 2 * p) + " 0 R"; };
  PdfBytes b;
  // Values, leaves, inner nodes and links share one run of numbers from 100 up, which keeps them
  // clear of the pages, the fonts and the root at 30.
  int next = 100;
  // Writes the object under the next free number and returns its reference. The number goes up
  // only in the return, after it has been used for the object.
  auto add = [&](const std::string& body) {
    b.obj(next, body);
    return std::to_string(next++) + " 0 R";
  };
  std::vector<std::string> values;
  for (size_t k = 0; k < n; ++k) {
    // The page comes from page(k), so that the links below can work out the target without reading
    // the tree.
    const std::string dest = "[" + page_ref(page(k)) + " /XYZ 0 " + std::to_string(300 - int(k % 200)) + " null]";
    // The values take turns in four forms: an array in place, a dictionary with /D in place, and
    // each of the two by reference. Half of the names therefore cost an object of their own.
    switch (k % 4) {
      case 0: values.push_back(dest); break;
      case 1: values.push_back("<< /D " + dest + " >>"); break;
      case 2: values.push_back(add(dest)); break;
      default: values.push_back(add("<< /D " + dest + " >>")); break;
    }
  }
  // Leaves: the keys of each in an order of their own; every third one's /Limits name only its
  // middle keys.
  std::mt19937 rng(1987);
  // Leaves 1, 4, 7 and so on up to 49, counted from 0. The links use the same test to describe
  // their key, so the rule stays in one place.
  auto wrong_limits = [&](size_t leaf) { return leaf % 3 == 1; };
  // `first` and `last` are indexes into `names`, both included, and stay the true range even where
  // the leaf's own /Limits are narrower.
  struct Node {
    std::string ref;
    size_t first, last;
  };
  std::vector<Node> level;
  for (size_t first = 0; first < n; first += leaf_size) {
    const size_t last = std::min(n, first + leaf_size) - 1;
    std::vector<size_t> order(last - first + 1);
    std::iota(order.begin(), order.end(), first);
    // A shuffle written out on the generator's raw values. For a fixed seed std::mt19937 yields
    // the same sequence everywhere, while std::shuffle may order things differently from one
    // library to another.
    for (size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[rng() % (i + 1)]);
    const bool wrong = wrong_limits(first / leaf_size);
    // In leaf 1, with keys 20 to 39, the limits name keys 25 and 34, so the first five and the
    // last five keys lie outside them.
    std::string leaf = "<< /Limits [(" + names[wrong ? first + 5 : first] + ") (" + names[wrong ? last - 5 : last] +
                       ")] /Names [";
    for (size_t k : order) leaf += "(" + names[k] + ") " + values[k] + " ";
    // The true range is kept for the level above, so the inner nodes' /Limits cover every key
    // below them and only the leaves are wrong.
    level.push_back({add(leaf + "] >>"), first, last});
  }
  // Nodes of five kids, up to a root of fewer.
  while (level.size() > fan) {
    // Each round puts up to five nodes under a new one: 50 leaves become 10 nodes, then 2, and the
    // loop stops there.
    std::vector<Node> up;
    for (size_t i = 0; i < level.size(); i += fan) {
      const size_t end = std::min(level.size(), i + fan);
      // From the first key of the first kid to the last key of the last. The nodes of a level stay
      // in order, so these ranges do not overlap.
      std::string node = "<< /Limits [(" + names[level[i].first] + ") (" + names[level[end - 1].last] + ")] /Kids [";
      for (size_t j = i; j < end; ++j) node += level[j].ref + " ";
      up.push_back({add(node + "] >>"), level[i].first, level[end - 1].last});
    }
    level = std::move(up);
  }
  // The root has /Kids only; /Limits belong to the nodes below it. It is written last, when its
  // kids' numbers are known, under the number 30 that the catalog names.
  std::string root = "<< /Kids [";
  for (const Node& kid : level) root += kid.ref + " ";
  b.obj(30, root + "] >>");
  // 60 links, 12 a page, to names spread over the tree.
  const QColor colours[5] = {kRed, kGreen, kBlue, kOrange, kPurple};
  const char* const words[5] = {"first", "second", "third", "fourth", "fifth"};
  WildPdf w{"name_tree_large", {}, {}, {}, {}, {}};
  std::string annots[5];
  for (int k = 0; k < 60; ++k) {
    // 167 shares no factor with 1000, so the 60 keys are all different: 11, 178, 345 and so on,
    // spread over many leaves.
    const size_t key = size_t(k * 167 + 11) % n, in_leaf = key % leaf_size;
    // Twelve links of width 20 stand side by side, the first at 10 and the last from 318 to 338,
    // inside the box of 360.
    const double left = 10 + 28 * (k % 12);
    const std::string dest =
        k % 2 ? "/A << /S /GoTo /D (" + names[key] + ") >>" : "/Dest (" + names[key] + ")";
    // Twelve links in a row go to the same page, because k / 12 is the page counted from 0.
    annots[k / 12] += add(link_annot(left, dest, 20)) + " ";
    // Matches the five keys cut off at each end. For k = 10 the key is 1681 % 1000 = 681, in leaf
    // 34 at place 1; 34 % 3 is 1, so it lies outside its leaf's /Limits.
    const bool outside = wrong_limits(key / leaf_size) && (in_leaf < 5 || in_leaf >= leaf_size - 5);
    w.links.push_back({k / 12 + 1, left, page(key),
                       QString::fromStdString(names[key]) +
                           (outside ? ", outside its leaf's /Limits" : ", in a leaf of shuffled keys")});
  }
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 30 0 R >> >>");
  b.obj(2, pages_node({3, 5, 7, 9, 11}));
  for (int p = 0; p < 5; ++p) {
    // Pages are objects 3 to 11 and their contents 4 to 12, which is why the resources stand at 13
    // and not at the usual 9.
    b.obj(3 + 2 * p, page_dict(std::to_string(4 + 2 * p) + " 0 R", "13 0 R", " /Annots [" + annots[p] + "]"));
    b.obj(4 + 2 * p, stream(body(colours[p], words[p])));
    w.pages.push_back(shows("twelve links to names of a long tree", colours[p], words[p]));
  }
  b.obj(13, "<< /Font << /F1 14 0 R >> >>");
  b.obj(14, kFont);
  b.end_section(false);
  w.bytes = b.bytes();
  return w;
}

// Two pages refer to one /Annots array, object 20, so a change made in that array for one page
// shows on the other too.
WildPdf wild_shared_annots() {
  // As a tool that copies page dictionaries one level deep leaves them.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  b.obj(3, page_dict("4 0 R", "9 0 R", " /Annots 20 0 R"));
  b.obj(4, stream(body(kRed, "front")));
  b.obj(5, page_dict("6 0 R", "9 0 R", " /Annots 20 0 R"));
  b.obj(6, stream(body(kGreen, "again")));
  b.obj(7, page_dict("8 0 R", "9 0 R"));
  b.obj(8, stream(body(kBlue, "target")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.obj(20, "[21 0 R 22 0 R]");
  b.obj(21, link_annot(10, "/Dest [7 0 R /Fit]"));
  // The note's /P names page 1 although page 2 lists it as well, so /P does not tell every page
  // that an annotation is on.
  b.obj(22, "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /Contents (note) /P 3 0 R >>");
  b.end_section(false);
  WildPdf w{"shared_annots",
            b.bytes(),
            {shows("/Annots shared with page 2", kRed, "front"), shows("/Annots shared with page 1", kGreen, "again"),
             shows("tidy page", kBlue, "target")},
            {},
            {{1, 10, 3, "in an /Annots array page 2 refers to too"},
             {2, 10, 3, "in an /Annots array page 1 refers to too"}},
            {}};
  // The one text note is expected on both pages. It is counted apart from the links, which have
  // their own rows.
  w.pages[0].notes = w.pages[1].notes = 1;
  return w;
}

// Writes the file of `w` again, encrypted by QPDF, and leaves the expectations as they were:
// encryption must not change what is shown. The user password is empty, so the file opens without
// one.
WildPdf wild_encrypted(const WildPdf& w, bool aes128) {
  WildPdf e = w;
  e.name += aes128 ? "_aes128" : "_encrypted";
  QPDF q;
  // QPDF reads from the caller's buffer and does not copy it, so the bytes of `w` have to outlive
  // `q`, as they do here.
  q.processMemoryFile(w.name.toStdString().c_str(), w.bytes.constData(), size_t(w.bytes.size()));
  QPDFWriter writer(q);
  writer.setOutputMemory();
  // The last argument selects AES with revision 4's 128-bit key; revision 6, in the other branch,
  // uses AES with a 256-bit key.
  if (aes128) writer.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true, true);
  else writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  writer.write();
  // The buffer can be fetched only after write(). Its content is then copied into the QByteArray,
  // which no longer depends on `out`.
  std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
  e.bytes = QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  return e;
}

// Three filled fields of different build: a text field without an appearance, a check box with one
// for each state, and a field whose value is in a parent and whose widget is a kid.
WildPdf wild_filled_form() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  b.obj(3, page_dict("4 0 R", "9 0 R", " /Annots [10 0 R]"));
  b.obj(4, stream(body(kRed, "applicant")));
  b.obj(5, page_dict("6 0 R", "9 0 R", " /Annots [11 0 R]"));
  b.obj(6, stream(body(kGreen, "consent")));
  b.obj(7, page_dict("8 0 R", "9 0 R", " /Annots [13 0 R]"));
  b.obj(8, stream(body(kBlue, "address")));
  b.obj(9, "<< /Font << /F1 21 0 R >> >>");
  // Field and widget are one dictionary. There is no /AP, so the text Hello shows only if a viewer
  // or a tool makes the appearance from /V and /DA.
  b.obj(10,
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Hello) /DA (/Helv 12 Tf 0 g) "
        "/Rect [40 200 320 230] /F 4 /P 3 0 R >>");
  // /AS picks the appearance drawn, here /Yes and so object 14; /V is the field's value. The two
  // have to agree for the box to look the way it is filled.
  b.obj(11,
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes "
        "/AP << /N << /Yes 14 0 R /Off 15 0 R >> >> /MK << /CA (4) >> /DA (/ZaDb 0 Tf 0 g) "
        "/Rect [40 200 70 230] /F 4 /P 5 0 R >>");
  // /T and /V are here and not in the widget. The page lists 13 and the form lists 12, so name and
  // value are found only by going from the widget up to its /Parent.
  b.obj(12, "<< /FT /Tx /T (city) /V (Paris) /DA (/Helv 12 Tf 0 g) /Kids [13 0 R] >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [40 200 320 230] /F 4 /P 7 0 R >>");
  // The /BBox of 30 x 30 is the size of the widget's /Rect, 40 to 70 by 200 to 230, so the
  // appearance is drawn unscaled. It has its own /Resources for the font it uses.
  b.obj(14, stream("q " + rg(kPurple) + " 0 0 30 30 re f Q BT /ZaDb 20 Tf 0 g 5 7 Td (4) Tj ET",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 22 0 R >> >>"));
  b.obj(15, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 30 30]"));
  // /DR is where the font names in the fields' /DA strings, /Helv and /ZaDb, are resolved.
  b.obj(20,
        "<< /Fields [10 0 R 11 0 R 12 0 R] /NeedAppearances true "
        "/DR << /Font << /Helv 21 0 R /ZaDb 22 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.obj(22, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Name /ZaDb >>");
  b.end_section(false);
  // A field row holds the page of its widget, the field's name and the value in PDF syntax:
  // parentheses mark a string, a slash marks a name.
  return {"filled_form",
          b.bytes(),
          {shows("text field without appearance", kRed, "applicant"), shows("check box", kGreen, "consent"),
           shows("widget of a parent field", kBlue, "address")},
          {},
          {},
          {{1, "name", "(Hello)"}, {2, "agree", "/Yes"}, {3, "city", "(Paris)"}}};
}

WildPdf wild_huge_rect() {
  // A form whose widgets' /Rect run out to 1e19, written as a whole number (beyond 64 bits) and
  // with a point, as some producers size a field "to the edge"; viewers read both as a real.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  b.obj(3, page_dict("4 0 R", "9 0 R", " /Annots [10 0 R]"));
  b.obj(4, stream(body(kRed, "whole")));
  b.obj(5, page_dict("6 0 R", "9 0 R", " /Annots [11 0 R]"));
  b.obj(6, stream(body(kGreen, "pointed")));
  b.obj(7, page_dict("8 0 R"));
  b.obj(8, stream(body(kBlue, "tidy")));
  b.obj(9, "<< /Font << /F1 21 0 R >> >>");
  // 10^19 is above 9.22 x 10^18, the largest signed 64-bit integer, so a parser that reads whole
  // numbers into that type overflows on this token.
  b.obj(10,
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (wide) /V (Hello) /DA (/Helv 12 Tf 0 g) "
        "/Rect [40 200 10000000000000000000 230] /F 4 /P 3 0 R >>");
  // The same value with a point is a real from the start and takes another way through a parser;
  // both pages are expected to behave alike.
  b.obj(11,
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (wider) /V (World) /DA (/Helv 12 Tf 0 g) "
        "/Rect [40 200 10000000000000000000.0 230] /F 4 /P 5 0 R >>");
  b.obj(20, "<< /Fields [10 0 R 11 0 R] /NeedAppearances true /DR << /Font << /Helv 21 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.end_section(false);
  return {"huge_rect",
          b.bytes(),
          {shows("text field whose /Rect ends at a whole number beyond 64 bits", kRed, "whole"),
           shows("text field whose /Rect ends at 1e19 written with a point", kGreen, "pointed"),
           shows("tidy page", kBlue, "tidy")},
          {},
          {},
          {{1, "wide", "(Hello)"}, {2, "wider", "(World)"}}};
}

// Irregular but readable pages: a q left open under a scale, resources written into the page
// itself, and /Rotate values outside 0 to 270.
WildPdf wild_untidy() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 11}));
  // This page's content draws at twice the size under a scale of 0.5, so 80 80 240 160 lands at 40
  // 40 120 80 and the word at 60,250, where shows() expects them. As the q stays open, whatever is
  // added after it is scaled as well unless the state is restored first.
  b.obj(3, page_dict("4 0 R"));
  // Drawn at half scale in a q never closed.
  b.obj(4,
        stream("q 0.5 0 0 0.5 0 0 cm " + rg(kRed) + " 80 80 240 160 re f\nBT /F1 48 Tf 120 500 Td (unclosed) Tj ET\n"));
  // The resources, font included, are direct objects, so there is no resource object that could be
  // changed by its number.
  b.obj(5,
        "<< /Type /Page /Parent 2 0 R " + kBox + " /Resources << /Font << /F1 " + kFont + " >> >> /Contents 6 0 R >>");
  b.obj(6, stream(body(kGreen, "inline")));
  // -90 is the same turn as 270, the value expected below.
  b.obj(7, page_dict("8 0 R", "9 0 R", " /Rotate -90"));
  b.obj(8, stream(body(kBlue, "widdershins")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  // 450 is one full turn and 90 more, so 90 is expected.
  b.obj(11, page_dict("12 0 R", "9 0 R", " /Rotate 450"));
  b.obj(12, stream(body(kOrange, "overturned")));
  b.end_section(false);
  return {"untidy",
          b.bytes(),
          {shows("q left open", kRed, "unclosed"), shows("resources written into the page", kGreen, "inline"),
           shows("/Rotate -90", kBlue, "widdershins", 270), shows("/Rotate 450", kOrange, "overturned", 90)},
          {},
          {},
          {}};
}

// A file in three sections, in which an object written again under its number replaces the earlier
// one. The old streams stay in the bytes, so a reader that uses an earlier section shows the old
// words.
WildPdf wild_incremental() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5}));
  b.obj(3, page_dict("4 0 R"));
  b.obj(4, stream(body(kRed, "stale")));
  b.obj(5, page_dict("6 0 R"));
  b.obj(6, stream(body(kRed, "outdated")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  // Closes the original file; the objects written from here on belong to updates of it.
  b.end_section(false);
  // The page given a new content stream.
  b.obj(3, page_dict("11 0 R"));
  // A new number, so object 4 with the old word is still in the file but no page names it any
  // more.
  b.obj(11, stream(body(kGreen, "fresh")));
  b.end_section(false);
  // The content stream replaced in place.
  b.obj(6, stream(body(kBlue, "renewed")));
  // The last update closes with a cross-reference stream although the sections before it passed
  // false, so the chain of sections mixes both kinds.
  b.end_section(true);
  WildPdf w{"incremental",
            b.bytes(),
            {shows("page replaced by an update", kGreen, "fresh"),
             shows("content stream replaced by an update", kBlue, "renewed")},
            {},
            {},
            {}};
  // The old contents were both red and the new ones are green and blue, so a stale page also fails
  // on its colour; these words make the mistake plain.
  w.pages[0].never = {"stale"};
  w.pages[1].never = {"outdated"};
  return w;
}

// Three pages share a header stream that is balanced in itself, and the second page ends with a
// stream that closes a state nobody opened. If that Q is taken to close something added around the
// page, what follows is drawn in the wrong state.
WildPdf wild_shared_stray_q() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 4, 5}));
  // The shared header is object 8: after the page's own stream here, between two streams on the
  // next page, and alone on the third.
  b.obj(3, square_page("[6 0 R 8 0 R]"));
  b.obj(4, square_page("[7 0 R 8 0 R 10 0 R]"));
  b.obj(5, square_page("8 0 R"));
  b.obj(6, stream(body(kRed, "first")));
  b.obj(7, stream(body(kGreen, "second")));
  // The header: drawn 200 up in a state of its own.
  b.obj(8, stream("q 1 0 0 1 0 200 cm q " + rg(kOrange) + " 220 40 120 80 re f Q\nBT /F1 24 Tf 60 100 Td (HDR) Tj ET Q\n"));
  b.obj(9, "<< /Font << /F1 11 0 R >> >>");
  // Closes a state nobody opened: a viewer passes over the Q.
  b.obj(10, stream("Q BT /F1 24 Tf 60 50 Td (CLOSER) Tj ET\n"));
  b.obj(11, kFont);
  b.end_section(false);
  // The header's rectangle has its middle at 280,80 and is moved up by 200, so the spot is at
  // 280,280.
  const WildSpot header{280, 280, kOrange};
  WildPdf w{"shared_stray_q", b.bytes(), {}, {}, {}, {}};
  WildPage alone;
  alone.what = "the header stream as /Contents";
  w.pages = {square(shows("[own header]", kRed, "first")),
             square(shows("[own header closer], the closer a Q too many", kGreen, "second")), square(alone)};
  // The header is the one thing that all three pages draw, so its spot and word are added to each.
  for (WildPage& p : w.pages) {
    p.spots.push_back(header);
    p.words << "HDR";
  }
  w.pages[1].words << "CLOSER";
  // Set for the page whose last stream has the unmatched Q; on the other two each Q has its q.
  w.pages[1].stops_poppler = true;
  return w;
}

// The shared stream begins with a Q. On the second page that Q closes a state the page's own
// stream left open; on the other two it closes nothing. Whether the stream is balanced thus
// depends on the page, and no single repair of object 6 suits all three.
WildPdf wild_shared_closing_stream() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 4, 5}));
  b.obj(3, square_page("6 0 R"));
  b.obj(4, square_page("[7 0 R 6 0 R]"));
  b.obj(5, square_page("[6 0 R 8 0 R]"));
  // After its leading Q the stream is balanced. The rectangle's middle is at 280,280, clear of the
  // one at 100,80 that the own streams draw.
  b.obj(6, stream("Q q " + rg(kTeal) + " 220 240 120 80 re f Q\nBT /F1 24 Tf 60 300 Td (SHARED) Tj ET\n"));
  // Leaves a state open, which the shared stream's Q then closes.
  b.obj(7, stream("q " + rg(kBlue) + " 40 40 120 80 re f\nBT /F1 24 Tf 60 250 Td (before) Tj ET\n"));
  b.obj(8, stream(body(kPurple, "after")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.end_section(false);
  const WildSpot shared{280, 280, kTeal};
  WildPdf w{"shared_closing_stream", b.bytes(), {}, {}, {}, {}};
  WildPage alone;
  alone.what = "a stream closing a state it never opened as /Contents";
  // The middle page is the one where the Q has a partner, so it is left out where stops_poppler is
  // set below.
  w.pages = {square(alone), square(shows("[own leaving a state open, the closing stream]", kBlue, "before")),
             square(shows("[the closing stream, own]", kPurple, "after"))};
  for (WildPage& p : w.pages) {
    p.spots.push_back(shared);
    p.words << "SHARED";
  }
  // Where the Q closes nothing.
  w.pages[0].stops_poppler = w.pages[2].stops_poppler = true;
  return w;
}

// Four /Length entries that never lead to a number. Two of them also go round in a circle, so a
// reader has to notice the loop before it falls back to looking for `endstream`.
WildPdf wild_unresolved_length() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 10, 12}));
  b.obj(3, page_dict("4 0 R"));
  // Resolving the length needs object 4, and reading object 4 needs the length.
  b.obj(4, "<< /Length 4 0 R >>\nstream\n" + body(kRed, "itself") + "\nendstream");
  b.obj(5, page_dict("6 0 R"));
  b.obj(6, "<< /Length 20 0 R >>\nstream\n" + body(kGreen, "circular") + "\nendstream");
  b.obj(7, page_dict("8 0 R"));
  b.obj(8, "<< /Length 22 0 R >>\nstream\n" + body(kBlue, "listed") + "\nendstream");
  b.obj(9, "<< /Font << /F1 14 0 R >> >>");
  b.obj(10, page_dict("11 0 R"));
  // The name stands in the dictionary itself, so this case comes without following a reference.
  b.obj(11, "<< /Length /Foo >>\nstream\n" + body(kOrange, "nameless") + "\nendstream");
  b.obj(12, page_dict("13 0 R"));
  b.obj(13, stream(body(kPurple, "tidy")));
  b.obj(14, kFont);
  // Objects 20 and 21 consist of nothing but a reference to each other, so following them never
  // ends unless the steps are counted or remembered.
  b.obj(20, "21 0 R");
  b.obj(21, "20 0 R");
  b.obj(22, "[1 2]");
  b.end_section(false);
  return {"unresolved_length",
          b.bytes(),
          {shows("/Length a reference to the stream itself", kRed, "itself"),
           shows("/Length a loop of references", kGreen, "circular"),
           shows("/Length a reference to an array", kBlue, "listed"), shows("/Length a name", kOrange, "nameless"),
           shows("tidy page", kPurple, "tidy")},
          {},
          {},
          {}};
}

WildPdf wild_endstream_in_data() {
  // A page that shows the word `endstream` in a string, its mark drawn after it; /Length ending
  // past that word yet short of the data's end, or running past the object.
  auto page = [](const QColor& c, const std::string& word) {
    // The string with the word `endstream` comes first and the mark after it, so a stream cut at
    // that word loses both the rectangle and the page's own word.
    return "BT /F1 12 Tf 40 300 Td (see endstream here) Tj ET\nq " + rg(c) + " 40 40 120 80 re f Q\nBT /F1 24 Tf 60 250 Td (" +
           word + ") Tj ET\n";
  };
  const std::string shorter = page(kRed, "shortened"), longer = page(kGreen, "lengthened");
  // Both words, one after the other as they end an object, in a string shown before the mark.
  const std::string paired = "BT /F1 12 Tf 40 320 Td (x endstream\nendobj y) Tj ET\n" + page(kPurple, "paired");
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 11}));
  b.obj(3, page_dict("4 0 R"));
  // The length runs ten bytes on from "here)", through "here) Tj E", and so ends inside the
  // operator ET. The word in the string lies before that point and the mark after it, so neither
  // this length nor the first `endstream` gives the whole stream.
  b.obj(4, "<< /Length " + std::to_string(shorter.find("here)") + 10) + " >>\nstream\n" + shorter + "\nendstream");
  b.obj(5, page_dict("6 0 R"));
  // 40 bytes too many, of which the newline and the keyword take 10, so the length given ends 30
  // bytes past `endstream`.
  b.obj(6, "<< /Length " + std::to_string(longer.size() + 40) + " >>\nstream\n" + longer + "\nendstream");
  b.obj(7, page_dict("8 0 R"));
  b.obj(8, stream(page(kBlue, "tidy")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.obj(11, page_dict("12 0 R"));
  // The string that holds both words lies before "here)" too, so this length also ends past them.
  // Searching for `endstream` followed by `endobj` from the start of the data would stop inside
  // that string.
  b.obj(12, "<< /Length " + std::to_string(paired.find("here)") + 10) + " >>\nstream\n" + paired + "\nendstream");
  b.end_section(false);
  WildPdf w{"endstream_in_data",
            b.bytes(),
            {shows("`endstream` in a string, /Length past it but short", kRed, "shortened"),
             shows("`endstream` in a string, /Length past the object", kGreen, "lengthened"),
             shows("`endstream` in a string, /Length right", kBlue, "tidy"),
             shows("`endstream` then `endobj` in a string, /Length short", kPurple, "paired")},
            {},
            {},
            {}};
  // The shown string "see endstream here" as one word, its blanks left out.
  for (WildPage& p : w.pages) p.words << "seeendstreamhere";
  return w;
}

// The content stream of the second page has an entry that refers to the first page.
WildPdf wild_page_ref_in_stream() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  b.obj(3, page_dict("4 0 R"));
  b.obj(4, stream(body(kRed, "referred")));
  b.obj(5, page_dict("6 0 R"));
  // Object 3 is a page, so whatever follows every reference out of this stream reaches page 1, and
  // through its /Parent the whole page tree.
  b.obj(6, stream(body(kGreen, "referring"), " /PageRef 3 0 R"));
  b.obj(7, page_dict("8 0 R"));
  b.obj(8, stream(body(kBlue, "unrelated")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.end_section(false);
  return {"page_ref_in_stream",
          b.bytes(),
          {shows("referred to by the next page's content stream", kRed, "referred"),
           shows("content stream with /PageRef to page 1", kGreen, "referring"), shows("tidy page", kBlue, "unrelated")},
          {},
          {},
          {}};
}

// Keys given twice in one dictionary, where the last one is expected to count. In each case the
// first value would visibly spoil the page or the link.
WildPdf wild_repeated_keys() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  // The page's box given twice: only in the last one does the teal square show.
  b.obj(3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 9 0 R /Contents 4 0 R /Annots [11 0 R] "
        "/MediaBox [0 0 400 400] >>");
  // The teal square covers 240 to 360 both ways, outside the first box of 200 x 200, and so does
  // the word at height 250.
  b.obj(4, stream(body(kRed, "boxed") + "q " + rg(kTeal) + " 240 240 120 120 re f Q\n"));
  b.obj(5, square_page("6 0 R", "10 0 R"));
  b.obj(6, stream(body(kGreen, "fonted")));
  b.obj(7, square_page("8 0 R"));
  // Hex data under a first /Filter that cannot read it and a first /Length that cuts it short.
  const std::string hex = QByteArray::fromStdString(body(kBlue, "filtered")).toHex().toStdString() + ">";
  // Both second entries are needed together: the true length, which includes the closing ">", and
  // the filter that reads hex digits.
  b.obj(8, "<< /Length 5 /Filter /FlateDecode /Length " + std::to_string(hex.size()) +
               " /Filter /ASCIIHexDecode >>\nstream\n" + hex + "\nendstream");
  b.obj(9, "<< /Font << /F1 12 0 R >> >>");
  // The first /Font lacks the font the content names.
  b.obj(10, "<< /Font << /F2 12 0 R >> /ProcSet [/PDF /Text] /Font << /F1 12 0 R >> >>");
  // The first /Dest is page 2 and the last is page 3, the page expected.
  b.obj(11, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /Border [0 0 0] /Dest [5 0 R /Fit] /Dest [7 0 R /Fit] >>");
  b.obj(12, kFont);
  b.end_section(false);
  WildPdf w{"repeated_keys",
            b.bytes(),
            {square(shows("/MediaBox given twice, the last the larger", kRed, "boxed")),
             square(shows("resources with /Font given twice, the last naming /F1", kGreen, "fonted")),
             square(shows("content stream with /Length and /Filter given twice", kBlue, "filtered"))},
            {},
            {{1, 10, 3, "/Dest given twice, the last to page 3"}},
            {}};
  // The middle of the teal square, 240 + 120/2. It shows only if the larger box was taken.
  w.pages[0].spots.push_back({300, 300, kTeal});
  return w;
}

WildPdf wild_damaged_endstream() {
  // Pages, resources and fonts in an object stream; the content streams in the body, a damaged one
  // followed by a stream no page draws (an earlier page's content an editor left behind), by the
  // next page's content, and by the object stream.
  auto damaged = [](const std::string& data, const std::string& length, const std::string& keyword) {
    // The length and the closing keyword are given separately, so a stream can have a right length
    // and a spoiled `endstream`.
    return "<< /Length " + length + " >>\nstream\n" + data + "\n" + keyword;
  };
  // Written out and not made by body(), because the q has to stay open.
  const std::string first = "q " + rg(kRed) + " 40 40 120 80 re f\nBT /F1 24 Tf 60 250 Td (damaged) Tj ET\n";
  const std::string second = body(kGreen, "second"), third = body(kBlue, "referred");
  const std::string res = "12 0 R";
  PdfBytes b;
  b.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.packed(2, pages_node({3, 5, 7, 9}));
  b.packed(3, page_dict("4 0 R", res));
  // A q left open, the keyword's last letter changed.
  b.obj(4, damaged(first, std::to_string(first.size()), "endstreaM"));
  // Stands right behind the first damaged stream. A reader that ignores the right /Length and
  // searches for the next intact `endstream` runs on into this one and draws its word.
  b.obj(14, stream(body(kOrange, "created")));
  b.packed(5, page_dict("6 0 R", res));
  b.packed(7, page_dict("8 0 R", res));
  // /Length by reference, a letter within the keyword changed.
  b.obj(8, damaged(third, "11 0 R", "endstrXam"));
  b.packed(9, page_dict("10 0 R", res));
  // Follows the damaged object 8, so the same search there would run into another page's content.
  b.obj(10, stream(body(kPurple, "tidy")));
  // Written out of number order on purpose: it must stay the last stream of the body, so that the
  // object stream is what follows it.
  b.obj(6, damaged(second, std::to_string(second.size()), "endstrem"));
  // The length of object 8, kept in the object stream, so that stream has to be read before the
  // damaged one can be measured.
  b.packed(11, std::to_string(third.size()));
  b.packed(12, "<< /Font << /F1 13 0 R >> >>");
  b.packed(13, kFont);
  b.end_section(true);
  WildPdf w{"damaged_endstream",
            b.bytes(),
            {shows("/Length right, `endstream` damaged, a q left open", kRed, "damaged"),
             shows("/Length right, `endstream` damaged, before the object stream", kGreen, "second"),
             shows("/Length by reference, `endstream` damaged, before the next page's content", kBlue, "referred"),
             shows("tidy page", kPurple, "tidy")},
            {},
            {},
            {}};
  // The undrawn stream must not appear on any page, whichever damaged stream a reader ran past.
  for (WildPage& p : w.pages) p.never = {"created"};
  return w;
}

// One page drawing `word` in `c` (objects 1 to 5), then a page drawing a second word, their font
// shared; packed: the pages and font in an object stream, the catalog first in the body.
void word_pages(PdfBytes& b, bool packed, const std::string& first, const std::string& second) {
  // Used for what may go into an object stream; the content streams are written with b.obj in
  // either form.
  auto put = [&](int n, const std::string& body) { packed ? b.packed(n, body) : b.obj(n, body); };
  // Always in the body and always first, which wild_headless relies on to have the catalog at byte
  // 0.
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  put(2, pages_node({3, 5}));
  put(3, page_dict("4 0 R", "7 0 R"));
  // The q is left open, so whatever is added after it inherits the red fill unless the state is
  // closed first.
  b.obj(4, stream("q " + rg(kRed) + " 40 40 120 80 re f\nBT /F1 24 Tf 60 250 Td (" + first + ") Tj ET\n"));
  put(5, page_dict("6 0 R", "7 0 R"));
  b.obj(6, stream(body(kGreen, second)));
  put(7, "<< /Font << /F1 8 0 R >> >>");
  put(8, kFont);
  // Closes the section, so a caller may take the bytes at once, or write more objects and close
  // again to make an update.
  b.end_section(packed);
}

WildPdf wild_headless(bool packed) {
  // The empty string stands in place of the header, so the first object begins at offset 0. A
  // reader that takes offset 0 to mean an absent object loses the catalog.
  PdfBytes b("");
  word_pages(b, packed, "headless", packed ? "stripped" : "bare");
  return {packed ? "headless_packed" : "headless",
          b.bytes(),
          {shows(packed ? "no header, object streams, the catalog at byte 0"
                        : "no header, the catalog at byte 0, a q left open",
                 kRed, "headless"),
           shows("second page", kGreen, packed ? "stripped" : "bare")},
          {},
          {},
          {}};
}

// Gives exactly `bytes` bytes for any value from 2 up: filler lines are added until there is
// enough, then the text is cut two short and ended with CR LF. For 490 it is cut at 488.
QByteArray mail_lines(int bytes) {
  QByteArray head =
      "From print-room@example.invalid Mon Mar  4 09:12:44 2024\r\n"
      "Received: from studio.example.invalid by mail.example.invalid; Mon, 4 Mar 2024 09:12:44 +0100\r\n"
      "From: Studio <studio@example.invalid>\r\n"
      "To: Print room <print-room@example.invalid>\r\n"
      "Subject: the book, final pages\r\n"
      "Content-Type: application/pdf; name=\"book.pdf\"\r\n"
      "Content-Disposition: attachment; filename=\"book.pdf\"\r\n";
  while (head.size() < bytes - 2) head += "X-Note: pages as sent\r\n";
  // The cut may fall in the middle of a line, which does no harm; what counts is the exact length
  // and the line end before the PDF begins.
  head.truncate(bytes - 2);
  return head + "\r\n";
}

WildPdf wild_late_header() {
  PdfBytes b;
  word_pages(b, true, "mailed", "attached");
  // The PDF was finished before the mail was put in front, so its offsets count from its header
  // and are 490 too small when counted from the start of the file.
  return {"late_header",
          mail_lines(490) + b.bytes(),
          {shows("490 bytes of mail before the header, object streams", kRed, "mailed"),
           shows("second page", kGreen, "attached")},
          {},
          {},
          {}};
}

WildPdf wild_embedded_catalog() {
  // The attachment: a one-page PDF with a cross-reference stream, its objects numbered apart from
  // the outer file's.
  PdfBytes inner;
  // The catalog is object 20 here and 1 outside. The inner numbers 20 to 24 do not occur in the
  // outer file, so a scan of the bytes collects both sets side by side.
  inner.root(20);
  inner.obj(20, "<< /Type /Catalog /Pages 21 0 R >>");
  inner.obj(21, "<< /Type /Pages /Kids [22 0 R] /Count 1 >>");
  inner.obj(22, "<< /Type /Page /Parent 21 0 R " + kBox + " /Resources << /Font << /F1 24 0 R >> >> /Contents 23 0 R >>");
  inner.obj(23, stream(body(kBlue, "inner")));
  inner.obj(24, kFont);
  inner.end_section(true);
  const std::string attached = inner.bytes().toStdString();
  PdfBytes b;
  // The attachment belongs to the document only as an embedded file, reached through this name
  // tree; nothing in it is a page of the outer file.
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(inner.pdf) 9 0 R] >> >> >>");
  b.obj(2, pages_node({3, 5}));
  b.obj(3, page_dict("4 0 R", "7 0 R"));
  b.obj(4, stream(body(kRed, "outer")));
  b.obj(5, page_dict("6 0 R", "7 0 R"));
  b.obj(6, stream(body(kGreen, "outside")));
  b.obj(7, "<< /Font << /F1 8 0 R >> >>");
  b.obj(8, kFont);
  b.obj(9, "<< /Type /Filespec /F (inner.pdf) /UF (inner.pdf) /EF << /F 10 0 R >> >>");
  // Kept as it is, not compressed.
  b.obj(10, stream(attached, " /Type /EmbeddedFile /Subtype /application#2Fpdf"));
  b.end_section(false);
  // The trailer cut inside /ID, what followed on the medium after it.
  QByteArray bytes = b.bytes();
  // 11 is the length of the text searched for, so the cut falls straight after it. It depends on
  // PdfBytes writing the entry in just this spelling: without a match the index is -1 and only 10
  // bytes would be left.
  bytes.truncate(bytes.lastIndexOf("/Root 1 0 R") + 11);
  // The array and the string are never closed and the startxref after them is gone, so the table
  // has to be rebuilt from the objects. Such a scan also meets the inner catalog, which comes
  // later in the file than the outer one.
  bytes += " /ID [<5f2a1c0d";
  // 320 bytes of binary data. The length is passed because the block holds a zero byte, where a
  // plain C string would end.
  for (int i = 0; i < 40; ++i) bytes += QByteArray("\x8a\x00\xff\x13\xc7\x9d\x01\x02", 8);
  WildPdf w{"embedded_catalog",
            bytes,
            {shows("an uncompressed PDF attached after the catalog, the trailer cut", kRed, "outer"),
             shows("second page", kGreen, "outside")},
            {},
            {},
            {}};
  for (WildPage& p : w.pages) p.never = {"inner"};
  return w;
}

namespace {

// Objects as a hand-written tool numbers them, with a classic table: each entry's generation as
// `gen` gives it (the headers say 0), the numbers in `freed` marked free though objects of theirs
// may be written, `after` past the file's end.
struct Numbered {
  // Written to the file in this order; the table sorts them out by number.
  std::vector<std::pair<int, std::string>> objs;
  // Only the table's generation changes with this: the object headers are written with 0 whatever
  // it returns.
  std::function<int(int)> gen = [](int) { return 0; };
  // May name numbers that have no object at all; they still get an entry and count towards /Size.
  std::set<int> freed;
  std::string trailer_extra;
};
// Writes the objects and notes where each begins, then makes a table with one entry for every
// number up to the highest, and last the trailer, `after` following the end mark.
QByteArray numbered_pdf(const Numbered& n, const std::string& after = "") {
  std::string s = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::map<int, size_t> at;
  int top = 0;
  for (const auto& [num, body] : n.objs) {
    // Noted before the object is added, so this is the offset of its number. If a number is given
    // twice, the later object is the one the table names.
    at[num] = s.size();
    top = std::max(top, num);
    s += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  // A freed number above all those written would otherwise fall outside the table.
  for (int f : n.freed) top = std::max(top, f);
  const size_t xref = s.size();
  s += "xref\n0 " + std::to_string(top + 1) + "\n0000000000 65535 f \n";
  for (int num = 1; num <= top; ++num) {
    // Each entry must be exactly 20 bytes: ten digits, a blank, five digits, a blank, the letter,
    // a blank and the newline. Readers find an entry by multiplying.
    char line[32];
    const auto it = at.find(num);
    // Numbers never written and numbers in `freed` get the same free entry, so a freed object may
    // still be present in the bytes.
    if (it == at.end() || n.freed.count(num)) std::snprintf(line, sizeof line, "%010d %05d f \n", 0, 1);
    else std::snprintf(line, sizeof line, "%010zu %05d n \n", it->second, n.gen(num));
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(top + 1) + " /Root 1 0 R" + n.trailer_extra + " >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n" + after;
  return QByteArray::fromStdString(s);
}

// Together with word_of() this gives the same drawing as body(), split in two, so that shows()
// also fits a page that takes the halves from separate streams.
std::string square_of(const QColor& c) { return "q " + rg(c) + " 40 40 120 80 re f Q\n"; }
std::string word_of(const std::string& word) { return "BT /F1 24 Tf 60 250 Td (" + word + ") Tj ET\n"; }

}  // namespace

// /Contents arrays with items between the two streams that are not streams. Square and word are
// separate streams on either side of them, so a reader that gives up at the odd item shows the
// square without the word.
WildPdf wild_stray_contents() {
  // The square is one stream the pages share; each page's word a stream of its own after the items.
  const char* strays[] = {"5 2.5", "true /Loose", "<< /Length 3 >> [4 0 R]", "null 99 0 R"};
  // Goes with `strays` by index: each page's word tells the kind of item in its array.
  const char* words[] = {"numbers", "names", "containers", "nothing"};
  Numbered n;
  n.objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, pages_node({10, 11, 12, 13})}, {4, stream(square_of(kTeal))},
            {9, "<< /Font << /F1 8 0 R >> >>"}, {8, kFont}};
  WildPdf w{"stray_contents", {}, {}, {}, {}, {}};
  for (int k = 0; k < 4; ++k) {
    // For the first page this gives "[4 0 R 5 2.5 20 0 R]", where the loose numbers stand right
    // before the reference 20 0 R. On the last page 99 is a number that no object has.
    n.objs.push_back({10 + k, page_dict("[4 0 R " + std::string(strays[k]) + " " + std::to_string(20 + k) + " 0 R]")});
    n.objs.push_back({20 + k, stream(word_of(words[k]))});
    w.pages.push_back(shows(QStringLiteral("/Contents [4 0 R %1 N 0 R]").arg(strays[k]), kTeal, words[k]));
  }
  // Puts the objects in the file by number; the table would be right in any order.
  std::sort(n.objs.begin(), n.objs.end());
  w.bytes = numbered_pdf(n);
  return w;
}

WildPdf wild_indirect_boxes() {
  // Pages of the root and of a node whose media box gives its numbers by reference (objects 30 to
  // 34), every page 400 x 500.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // /Count is 4 for three kids, since object 20 is a node with two pages.
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 20 0 R] /Count 4 >>");
  // Unlike page_dict() this writes no box of its own, so a page can be left to inherit one.
  auto page = [&](int parent, const std::string& boxes, int contents) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R " + boxes + " /Resources 9 0 R /Contents " +
           std::to_string(contents) + " 0 R >>";
  };
  b.obj(3, page(2, "/MediaBox [0 0 30 0 R 31 0 R]", 4));
  b.obj(4, stream(body(kRed, "upright")));
  // The whole box is one reference. The smaller /TrimBox, 10.5 to 280 by 10.5 to 350, must not be
  // taken for the size shown.
  b.obj(5, page(2, "/MediaBox 32 0 R /TrimBox [33 0 R 33 0 R 280 350]", 6));
  b.obj(6, stream(body(kGreen, "whole")));
  // The node's box has its numbers by reference, so a page that inherits it needs those resolved
  // as well; object 21 has no box of its own.
  b.obj(20, "<< /Type /Pages /Parent 2 0 R /Kids [21 0 R 23 0 R] /Count 2 /MediaBox [0 0 30 0 R 31 0 R] >>");
  b.obj(21, page(20, "", 22));
  b.obj(22, stream(body(kBlue, "inherited")));
  // The left edge is the real number 0.0 by reference, where the other boxes have whole numbers.
  b.obj(23, page(20, "/MediaBox [34 0 R 0 30 0 R 31 0 R]", 24));
  b.obj(24, stream(body(kOrange, "own")));
  b.obj(9, "<< /Font << /F1 8 0 R >> >>");
  b.obj(8, kFont);
  b.obj(30, "400");
  b.obj(31, "500");
  b.obj(32, "[0 0 400 500]");
  b.obj(33, "10.5");
  b.obj(34, "0.0");
  b.end_section(false);
  WildPdf w{"indirect_boxes",
            b.bytes(),
            {shows("/MediaBox [0 0 30 0 R 31 0 R]", kRed, "upright"), shows("/MediaBox 32 0 R", kGreen, "whole"),
             shows("its node's /MediaBox [0 0 30 0 R 31 0 R]", kBlue, "inherited"),
             shows("/MediaBox [34 0 R 0 30 0 R 31 0 R]", kOrange, "own")},
            {},
            {},
            {}};
  // One size, so that every job takes them: 400 x 500.
  for (WildPage& p : w.pages) p.w = 400, p.h = 500;
  return w;
}

WildPdf wild_lying_generations() {
  // As some writers number their table: generations 2, 3, 4 ... for objects written and named
  // with 0.
  Numbered n;
  // Every header and every reference says generation 0, so the objects agree among themselves and
  // only the table differs.
  n.objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, pages_node({3, 5})},
            {3, page_dict("4 0 R")},
            {4, stream(body(kRed, "numbered"))},
            {5, page_dict("6 0 R")},
            {6, stream(body(kGreen, "apart"))},
            {8, kFont},
            {9, "<< /Font << /F1 8 0 R >> >>"}};
  // Object 1 gets generation 2 in the table and object 9 gets 10. A reader that insists on equal
  // generations finds none of the objects.
  n.gen = [](int num) { return num + 1; };
  return {"lying_generations",
          numbered_pdf(n),
          {shows("table generations 2, 3, 4 ..., objects written 0", kRed, "numbered"),
           shows("second page", kGreen, "apart")},
          {},
          {},
          {}};
}

// Object 4 exists twice, with generations 0 and 1. A lookup by number alone may return the old
// content.
WildPdf wild_reused_generations() {
  // An update deletes the first page's content and writes its number again under generation 1,
  // which the page names.
  PdfBytes b;
  word_pages(b, false, "replaced", "kept");
  // The page is written again as well, because its /Contents must now name generation 1; the
  // second page is left as it was.
  b.obj(3, page_dict("4 1 R", "7 0 R"));
  b.obj(4, stream(body(kBlue, "reused")), 1);
  b.end_section(false);
  WildPdf w{"reused_generations",
            b.bytes(),
            {shows("content under generation 1 after an update", kBlue, "reused"), shows("second page", kGreen, "kept")},
            {},
            {},
            {}};
  // The word of the deleted generation, whose bytes are still in the first section.
  w.pages[0].never = {"replaced"};
  return w;
}

// Both files use the same object numbers, so a table rebuilt from the bytes has to let the later
// object win in each case; a mixture would show words of both files.
WildPdf wild_concatenated() {
  // Two whole files one after the other, as a tool that appends files writes them: the second's
  // offsets and startxref count from its own start, so that its startxref names nothing.
  PdfBytes first, second;
  word_pages(first, false, "former", "earlier");
  word_pages(second, false, "latter", "afterwards");
  QByteArray bytes = first.bytes() + second.bytes();
  WildPdf w{"concatenated",
            bytes,
            {shows("the second of two whole files", kRed, "latter"), shows("its second page", kGreen, "afterwards")},
            {},
            {},
            {}};
  // Both files draw the same colours in the same places, so only the words tell which one is
  // shown.
  for (WildPage& p : w.pages) p.never = {"former", "earlier"};
  return w;
}

WildPdf wild_narrow_xref_stream() {
  // A cross-reference stream whose /W says 4 bytes of offset where 2 are written: its rows run out
  // (MuPDF rebuilds the table from the objects).
  std::string s = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  // Entry i is object i + 1. The empty string leaves 7 without an object.
  const std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", pages_node({3, 5}), page_dict("4 0 R"),
                                         stream(body(kRed, "narrow")), page_dict("6 0 R"), stream(body(kGreen, "rows")),
                                         "", kFont, "<< /Font << /F1 8 0 R >> >>"};
  // Offsets by object number; 0 means absent, which is no real offset here because the header
  // comes first. The two extra places are for object 0 and for the cross-reference stream itself.
  std::vector<size_t> at(objs.size() + 2, 0);
  for (size_t i = 0; i < objs.size(); ++i) {
    if (objs[i].empty()) continue;
    at[i + 1] = s.size();
    s += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  const size_t xn = objs.size() + 1;
  // Set before the rows are made, since the stream lists itself too.
  at[xn] = s.size();
  std::string rows;
  // A row is 1 + 2 + 2 = 5 bytes where /W promises 1 + 4 + 2 = 7. The offset has to stay below
  // 65536 to fit, as it does in a file this small.
  auto row = [&](int type, size_t offset, int gen) {
    rows += char(type);
    rows += char((offset >> 8) & 0xff);
    rows += char(offset & 0xff);
    rows += char((gen >> 8) & 0xff);
    rows += char(gen & 0xff);
  };
  row(0, 0, 65535);
  // With rows for 0 to 10 there are 55 bytes, while 11 rows of the width stated would need 77.
  // Read at 7 bytes each, they go out of step from the second row on.
  for (size_t n = 1; n <= xn; ++n) row(at[n] ? 1 : 0, at[n], 0);
  // /Length is the true size of the rows, so the stream itself reads well and the mistake lies in
  // /W alone.
  s += std::to_string(xn) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xn + 1) +
       " /Root 1 0 R /W [1 4 2] /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
       "\nendstream\nendobj\nstartxref\n" + std::to_string(at[xn]) + "\n%%EOF\n";
  return {"narrow_xref_stream",
          QByteArray::fromStdString(s),
          {shows("a cross-reference stream of narrower rows than /W says", kRed, "narrow"),
           shows("second page", kGreen, "rows")},
          {},
          {},
          {}};
}

// A reference to a free object counts as null, so both pages should show their own stream and
// nothing else. Object 6 can be found only by scanning the bytes, past the table and the end mark.
WildPdf wild_free_after_end() {
  // The table marks 6 and 7 free; bytes after the file's end hold an object 6 (a tool's leftover),
  // none holds 7. The first page lists 6 after its own stream, the second 7.
  Numbered n;
  n.objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, pages_node({3, 10})}, {3, page_dict("[4 0 R 6 0 R]")},
            {4, stream(body(kRed, "sound"))},        {8, kFont},                {9, "<< /Font << /F1 8 0 R >> >>"},
            {10, page_dict("[11 0 R 7 0 R]")},       {11, stream(body(kGreen, "free"))}};
  // 7 needs naming here no more than any number without an object, since the table marks such gaps
  // free anyway; 6 has no object before the end either.
  n.freed = {6, 7};
  WildPdf w{"free_after_end",
            numbered_pdf(n, "6 0 obj\n" + stream(word_of("leftover")) + "\nendobj\n"),
            {shows("/Contents [4 0 R 6 0 R], 6 free, an object 6 after %%EOF", kRed, "sound"),
             shows("/Contents [11 0 R 7 0 R], 7 free and nowhere", kGreen, "free")},
            {},
            {},
            {}};
  // This word would be drawn in the same place as the page's own, so it is looked for by name.
  w.pages[0].never = {"leftover"};
  return w;
}

// The objects after the end mark are complete, so a rebuild from the bytes would take the new page
// 3, while the last startxref still leads to the old table and the old page.
WildPdf wild_cut_update() {
  // An update that gives the first page a second stream and a new word, cut before its
  // cross-reference section: the file reads as it stood before it.
  PdfBytes b;
  word_pages(b, false, "standing", "unchanged");
  QByteArray bytes = b.bytes();
  // Added to the finished bytes by hand, because PdfBytes would need end_section to close the
  // update, and here no table may follow.
  bytes += "3 0 obj\n" + QByteArray::fromStdString(page_dict("[4 0 R 10 0 R]", "7 0 R")) + "\nendobj\n10 0 obj\n" +
           QByteArray::fromStdString(stream(word_of("appended"))) + "\nendobj\n";
  WildPdf w{"cut_update",
            bytes,
            {shows("an update cut before its table", kRed, "standing"), shows("second page", kGreen, "unchanged")},
            {},
            {},
            {}};
  w.pages[0].never = {"appended"};
  return w;
}

// /Name defaults to /Identity for a crypt filter, so the first five forms all say the same: this
// stream is not encrypted. A reader that decrypts them all the same turns clear text into noise.
WildPdf wild_default_crypt_filter(bool aes256) {
  // The file encrypted by QPDF's writer (empty user password), then an update by a tool that
  // writes each page's content again in the clear under its own crypt filter, its parameters as
  // such tools leave them; the last page's is its ciphertext, the crypt filter named.
  const char* how[] = {" /Filter /Crypt", " /Filter /Crypt /DecodeParms << >>", " /Filter [/Crypt] /DecodeParms [<< >>]",
                       " /Filter /Crypt /DecodeParms << /Name /Identity >>",
                       " /Filter /Crypt /DecodeParms << /Type /CryptFilterDecodeParms >>"};
  // The number of streams in the clear. Index `clear` is the one page more whose content stays
  // encrypted, so there must be clear + 1 colours.
  const int clear = int(std::size(how));
  const QColor colours[] = {kRed, kGreen, kBlue, kOrange, kPurple, kTeal};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::vector<int> kids;
  // Pages are objects 10, 12 up to 20, and each content is the number after its page.
  for (int k = 0; k <= clear; ++k) kids.push_back(10 + 2 * k);
  b.obj(2, pages_node(kids));
  for (int k = 0; k <= clear; ++k) {
    b.obj(10 + 2 * k, page_dict(std::to_string(11 + 2 * k) + " 0 R"));
    b.obj(11 + 2 * k, stream(body(colours[k], "crypt" + std::to_string(k + 1))));
  }
  b.obj(9, "<< /Font << /F1 8 0 R >> >>");
  b.obj(8, kFont);
  b.end_section(false);
  const QByteArray plain = b.bytes();
  QPDF q;
  // `plain` and later `locked` must stay alive and unchanged while their QPDF objects are in use,
  // since QPDF reads from those buffers.
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  QPDFWriter writer(q);
  writer.setOutputMemory();
  // Keeps /ID from changing between runs.
  writer.setStaticID(true);
  // With compression the stored data would need /FlateDecode as well, and the dictionary written
  // for the last page names only /Crypt.
  writer.setCompressStreams(false);
  // Keeps all objects in the body and the table in classic form, in line with the classic section
  // appended below.
  writer.setObjectStreamMode(qpdf_o_disable);
  if (aes256) writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  else writer.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true, true);
  writer.write();
  std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
  std::string locked(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
  QPDF e;
  e.processMemoryFile("locked", locked.data(), locked.size());
  // The writer gives objects new numbers, so the contents are looked up through the pages and not
  // by the numbers used above.
  std::vector<QPDFObjectHandle> pages = e.getAllPages();
  const std::map<QPDFObjGen, QPDFXRefEntry> table = e.getXRefTable();
  // The update: each content object again.
  const size_t prev = size_t(std::stoll(locked.substr(locked.rfind("startxref") + 10)));
  // Both grow together and are kept apart from `locked`, which `e` still reads.
  std::string update, rows;
  for (int k = 0; k <= clear; ++k) {
    QPDFObjectHandle c = pages[size_t(k)].getKey("/Contents");
    // The clear text is made again from the same colour and word. For the last page both values
    // are only placeholders, replaced just below.
    std::string data = body(colours[k], "crypt" + std::to_string(k + 1)), dict = how[k < clear ? k : 0];
    if (k == clear) {
      // The ciphertext as it lies in the file.
      const size_t from = locked.find("stream", size_t(table.at(c.getObjGen()).getOffset())) + 7;
      // The size comes from the encrypted file's own dictionary, since the ciphertext is longer
      // than the text it was made from.
      data = locked.substr(from, size_t(c.getDict().getKey("/Length").getIntValue()));
      // /StdCF is the filter that the file's /Encrypt dictionary defines, so this stream is to be
      // decrypted as usual, although its crypt filter is spelled out.
      dict = " /Filter /Crypt /DecodeParms << /Name /StdCF >>";
    }
    char row[64];
    // A subsection of one entry for each object. The offset counts the whole encrypted file and
    // the objects added so far, so it must be taken before this object is appended.
    std::snprintf(row, sizeof row, "%d 1\n%010zu 00000 n \n", c.getObjectID(), locked.size() + update.size());
    rows += row;
    update += std::to_string(c.getObjectID()) + " 0 obj\n" + stream(data, dict) + "\nendobj\n";
  }
  // The update repeats /Encrypt and /ID as they were, because the key for the existing objects
  // depends on them; with revision 4, /ID is part of what the key is made from.
  const std::string trailer = e.getTrailer().getKey("/Encrypt").unparse();
  const std::string id = e.getTrailer().getKey("/ID").unparse();
  const size_t xref = locked.size() + update.size();
  // /Prev leads to the table of the encrypted file, where all other objects are still found. /Size
  // stays the same, as the update uses no new numbers.
  update += "xref\n0 1\n0000000000 65535 f \n" + rows + "trailer\n<< /Size " +
            std::to_string(e.getTrailer().getKey("/Size").getIntValue()) + " /Root " +
            e.getTrailer().getKey("/Root").unparse() + " /Encrypt " + trailer + " /ID " + id + " /Prev " +
            std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  WildPdf w{aes256 ? "default_crypt_filter_aes256" : "default_crypt_filter_aes128",
            QByteArray::fromStdString(locked + update),
            {},
            {},
            {},
            {}};
  // The pages are described here in the order in which they were made. The label is the text of
  // the dictionary entries, so a failure names the form at fault.
  for (int k = 0; k <= clear; ++k)
    w.pages.push_back(shows(QString::fromLatin1(k < clear ? how[k] : " /Name /StdCF over its ciphertext").trimmed(),
                            colours[k], "crypt" + std::to_string(k + 1)));
  return w;
}


// Builds each file afresh on every call, the thousand-name tree twice, so a caller that needs the
// list more than once had better keep it. A new builder is part of the list only once it is named
// here.
std::vector<WildPdf> wild_pdfs() {
  return {wild_wrong_length(),
          wild_length_in_object_stream(),
          wild_blanks_after_stream(),
          wild_parent_elsewhere(),
          wild_shared_contents(),
          wild_huge_number(false),
          wild_huge_number(true),
          wild_named_links(true),
          wild_named_links(false),
          wild_links_by_reference(),
          wild_name_tree_unsorted(),
          wild_name_tree_odd_keys(),
          wild_name_tree_large(),
          wild_encrypted(wild_name_tree_large()),
          wild_shared_annots(),
          wild_filled_form(),
          wild_huge_rect(),
          wild_untidy(),
          wild_incremental(),
          wild_shared_stray_q(),
          wild_shared_closing_stream(),
          wild_unresolved_length(),
          wild_endstream_in_data(),
          wild_page_ref_in_stream(),
          wild_repeated_keys(),
          wild_damaged_endstream(),
          wild_headless(false),
          wild_headless(true),
          wild_late_header(),
          wild_embedded_catalog(),
          wild_stray_contents(),
          wild_indirect_boxes(),
          wild_lying_generations(),
          wild_reused_generations(),
          wild_concatenated(),
          wild_narrow_xref_stream(),
          wild_free_after_end(),
          wild_cut_update(),
          wild_default_crypt_filter(false),
          wild_default_crypt_filter(true)};
}
