#include "support/wild_pdfs.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// A PDF written section by section with true offsets: the original file, then incremental
// updates, each ending in a cross-reference table or stream. Objects are written in the order
// given; packed ones go into one object stream of the section.
class PdfBytes {
 public:
  void obj(int num, const std::string& body, int gen = 0) {
    entries_.push_back({num, 1, s_.size(), gen});
    s_ += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    top_ = std::max(top_, num);
  }
  void packed(int num, const std::string& body) {
    packed_.emplace_back(num, body);
    top_ = std::max(top_, num);
  }
  // Ends the section (packed objects need a cross-reference stream).
  void end_section(bool xref_stream) {
    if (!packed_.empty()) {
      const int stm = ++top_;
      std::string head, data;
      for (size_t i = 0; i < packed_.size(); ++i) {
        head += std::to_string(packed_[i].first) + " " + std::to_string(data.size()) + " ";
        data += packed_[i].second + "\n";
        entries_.push_back({packed_[i].first, 2, size_t(stm), int(i)});
      }
      obj(stm, "<< /Type /ObjStm /N " + std::to_string(packed_.size()) + " /First " + std::to_string(head.size()) +
                   " /Length " + std::to_string(head.size() + data.size()) + " >>\nstream\n" + head + data +
                   "\nendstream");
      packed_.clear();
    }
    const int xref_num = xref_stream ? ++top_ : 0;
    const size_t at = s_.size();
    if (xref_stream) entries_.push_back({xref_num, 1, at, 0});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.num < b.num; });
    if (first_) entries_.insert(entries_.begin(), {0, 0, 0, 65535});
    // Runs of consecutive numbers.
    std::vector<std::pair<int, int>> runs;
    for (const Entry& e : entries_) {
      if (!runs.empty() && runs.back().first + runs.back().second == e.num)
        ++runs.back().second;
      else
        runs.emplace_back(e.num, 1);
    }
    std::string trailer = "/Size " + std::to_string(top_ + 1) + " /Root 1 0 R";
    if (!first_) trailer += " /Prev " + std::to_string(prev_);
    if (xref_stream) {
      std::string data, index;
      for (const Entry& e : entries_) {
        const size_t f2 = size_t(e.gen);
        data += char(e.type);
        for (int k = 3; k >= 0; --k) data += char((e.offset >> (8 * k)) & 0xff);
        data += char((f2 >> 8) & 0xff);
        data += char(f2 & 0xff);
      }
      for (const auto& [start, count] : runs) index += std::to_string(start) + " " + std::to_string(count) + " ";
      s_ += std::to_string(xref_num) + " 0 obj\n<< /Type /XRef " + trailer + " /W [1 4 2] /Index [" + index +
            "] /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    } else {
      s_ += "xref\n";
      size_t i = 0;
      for (const auto& [start, count] : runs) {
        s_ += std::to_string(start) + " " + std::to_string(count) + "\n";
        for (int k = 0; k < count; ++k, ++i) {
          const Entry& e = entries_[i];
          char line[32];
          std::snprintf(line, sizeof line, "%010zu %05d %c \n", e.offset, e.gen, e.type ? 'n' : 'f');
          s_ += line;
        }
      }
      s_ += "trailer\n<< " + trailer + " >>\n";
    }
    s_ += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    prev_ = at;
    first_ = false;
    entries_.clear();
  }
  QByteArray bytes() const { return QByteArray::fromStdString(s_); }

 private:
  struct Entry {
    int num;
    int type;       // 0 free, 1 in the body, 2 in an object stream
    size_t offset;  // type 1: the offset; type 2: the object stream's number
    int gen;        // type 2: the index in the object stream
  };
  std::string s_ = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<Entry> entries_;
  std::vector<std::pair<int, std::string>> packed_;
  size_t prev_ = 0;
  bool first_ = true;
  int top_ = 0;
};

// Colours far apart in every channel's tolerance.
const QColor kRed{230, 30, 30}, kGreen{30, 170, 60}, kBlue{30, 60, 220}, kOrange{245, 150, 20}, kPurple{150, 40, 190},
    kTeal{20, 170, 170};

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string rg(const QColor& c) { return num(c.redF()) + " " + num(c.greenF()) + " " + num(c.blueF()) + " rg"; }

// What most pages draw: a filled rectangle at 40,40 (120 x 80) and a word at 60,250, in /F1.
std::string body(const QColor& c, const std::string& word) {
  return "q " + rg(c) + " 40 40 120 80 re f Q\nBT /F1 24 Tf 60 250 Td (" + word + ") Tj ET\n";
}

WildPage shows(const QString& what, const QColor& c, const std::string& word, int rotate = 0) {
  WildPage p;
  p.what = what;
  p.rotate = rotate;
  p.spots = {{100, 80, c}};
  p.words = {QString::fromStdString(word)};
  return p;
}

std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const std::string kBox = "/MediaBox [0 0 360 360]";

std::string kids(const std::vector<int>& nums) {
  std::string s = "[";
  for (int n : nums) s += std::to_string(n) + " 0 R ";
  return s + "]";
}

std::string pages_node(const std::vector<int>& nums) {
  return "<< /Type /Pages /Kids " + kids(nums) + " /Count " + std::to_string(nums.size()) + " >>";
}

// A page of the root (object 2) drawing `contents`, with resources `res`.
std::string page_dict(const std::string& contents, const std::string& res = "9 0 R", const std::string& extra = "") {
  return "<< /Type /Page /Parent 2 0 R " + kBox + " /Resources " + res + " /Contents " + contents + extra + " >>";
}

}  // namespace

QPointF wild_shown(const WildPage& p, double x, double y, int extra) {
  switch ((((p.rotate + extra) % 360) + 360) % 360) {
    case 90: return {y, p.w - x};
    case 180: return {p.w - x, p.h - y};
    case 270: return {p.h - y, x};
    default: return {x, y};
  }
}

QSizeF wild_shown_size(const WildPage& p, int extra) {
  return (((p.rotate + extra) % 180) + 180) % 180 == 90 ? QSizeF(p.h, p.w) : QSizeF(p.w, p.h);
}

WildPdf wild_wrong_length() {
  // Objects 3, 5, 7, 10, 12 are the pages; 9 the resources.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 10, 12}));
  const std::string longer = body(kRed, "longer"), shorter = body(kGreen, "shorter");
  b.obj(3, page_dict("4 0 R"));
  b.obj(4, "<< /Length " + std::to_string(longer.size() + 57) + " >>\nstream\n" + longer + "\nendstream");
  b.obj(5, page_dict("6 0 R"));
  b.obj(6, "<< /Length 10 >>\nstream\n" + shorter + "\nendstream");
  b.obj(7, page_dict("8 0 R"));
  b.obj(8, "<< /Length 14 0 R >>\nstream\n" + body(kBlue, "named") + "\nendstream");
  b.obj(9, "<< /Font << /F1 15 0 R >> >>");
  b.obj(10, page_dict("11 0 R"));
  b.obj(11, "<< /Length 16 0 R >>\nstream\n" + body(kOrange, "quoted") + "\nendstream");
  b.obj(12, page_dict("13 0 R"));
  b.obj(13, stream(body(kPurple, "tidy")));
  b.obj(14, "/Nine");
  b.obj(15, kFont);
  b.obj(16, "(123)");
  b.end_section(false);
  return {"wrong_length",
          b.bytes(),
          {shows("/Length past endstream", kRed, "longer"), shows("/Length too short", kGreen, "shorter"),
           shows("/Length a reference to a name", kBlue, "named"),
           shows("/Length a reference to a string", kOrange, "quoted"), shows("tidy page", kPurple, "tidy")},
          {},
          {},
          {}};
}

WildPdf wild_length_in_object_stream() {
  PdfBytes b;
  b.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.packed(2, pages_node({3, 5}));
  b.packed(3, page_dict("4 0 R"));
  const std::string first = body(kTeal, "packed");
  b.obj(4, "<< /Length 7 0 R >>\nstream\n" + first + "\nendstream");
  b.packed(5, page_dict("6 0 R"));
  b.obj(6, stream(body(kRed, "tidy")));
  b.packed(7, std::to_string(first.size()));
  b.packed(8, kFont);
  b.packed(9, "<< /Font << /F1 8 0 R >> >>");
  b.end_section(true);
  return {
      "length_in_object_stream",
      b.bytes(),
      {shows("/Length a number in an object stream", kTeal, "packed"), shows("page in an object stream", kRed, "tidy")},
      {},
      {},
      {}};
}

WildPdf wild_blanks_after_stream() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7}));
  const std::string text = body(kGreen, "blanks");
  b.obj(3, page_dict("4 0 R"));
  b.obj(4, "<< /Length " + std::to_string(text.size()) + " >>\nstream \t\n" + text + "\nendstream");
  // Six pixels drawn 40 pt wide each from 40,140. The last two are black: their zero bytes are
  // blanks to a reader, so data read from a few bytes early still end before "endstream".
  const QColor pixels[6] = {kRed, kGreen, kBlue, kOrange, Qt::black, Qt::black};
  std::string data;
  for (const QColor& c : pixels) data += {char(c.red()), char(c.green()), char(c.blue())};
  b.obj(5, page_dict("6 0 R", "<< /Font << /F1 10 0 R >> /XObject << /Im1 8 0 R >> >>"));
  b.obj(6, stream("q 240 0 0 60 40 140 cm /Im1 Do Q\nBT /F1 24 Tf 60 250 Td (pixels) Tj ET\n"));
  b.obj(7, page_dict("11 0 R"));
  b.obj(8,
        "<< /Type /XObject /Subtype /Image /Width 6 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length 18 >>\nstream  \r\n" +
            data + "\nendstream");
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
  b.obj(11, stream(body(kPurple, "tidy")));
  b.end_section(false);
  WildPage image;
  image.what = "image stream followed by blanks";
  for (int i = 0; i < 6; ++i) image.spots.push_back({60.0 + 40 * i, 170, pixels[i]});
  image.words = {"pixels"};
  return {"blanks_after_stream",
          b.bytes(),
          {shows("content stream followed by blanks", kGreen, "blanks"), image, shows("tidy page", kPurple, "tidy")},
          {},
          {},
          {}};
}

WildPdf wild_parent_elsewhere() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
  b.obj(3, page_dict("7 0 R", "10 0 R"));
  // The node every later page inherits from: box, turn and resources.
  b.obj(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 " + kBox + " /Rotate 90 /Resources 10 0 R >>");
  b.obj(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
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

WildPdf wild_shared_contents() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 4, 6, 7}));
  b.obj(3, page_dict("5 0 R"));
  b.obj(4, page_dict("[5 0 R 8 0 R]"));
  b.obj(5, stream("q " + rg(kOrange) + " 20 300 150 40 re f Q\nBT /F1 20 Tf 200 310 Td (masthead) Tj ET\n"));
  b.obj(6, page_dict("[5 0 R 10 0 R]"));
  b.obj(7, page_dict("[11 0 R 5 0 R]"));
  b.obj(8, stream(body(kRed, "second")));
  b.obj(9, "<< /Font << /F1 12 0 R >> >>");
  b.obj(10, stream(body(kGreen, "third")));
  b.obj(11, stream(body(kBlue, "fourth")));
  b.obj(12, kFont);
  b.end_section(false);
  const WildSpot header{95, 320, kOrange};
  WildPdf w{"shared_contents", b.bytes(), {}, {}, {}, {}};
  WildPage only;
  only.what = "the header stream as /Contents";
  only.spots = {header};
  only.words = {"masthead"};
  w.pages = {only, shows("[header body]", kRed, "second"), shows("[header body]", kGreen, "third"),
             shows("[body header]", kBlue, "fourth")};
  for (size_t i = 1; i < w.pages.size(); ++i) {
    w.pages[i].spots.push_back(header);
    w.pages[i].words << "masthead";
  }
  return w;
}

WildPdf wild_huge_number(bool rotate) {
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
  return {rotate ? "huge_rotate" : "huge_media_box",
          b.bytes(),
          {shows("tidy page", kRed, "before"), shows(rotate ? "tidy page" : "400-digit /MediaBox", kGreen, "huge"),
           shows(rotate ? "400-digit /Rotate" : "tidy page", kBlue, "after")},
          rotate ? "Page 3 cannot be read." : "Page 2 cannot be read.",
          {},
          {}};
}

WildPdf wild_named_links(bool name_tree) {
  // Pages 3, 5, 7, 9; names chap1..chap4 lead to them. The name tree is written as TeX's PDF back
  // ends write it: everything but content streams in object streams, destinations as objects of
  // their own, a tree of more than one level; the /Dests dictionary as older producers write it.
  auto name = [&](int n) { return name_tree ? "(chap" + std::to_string(n) + ")" : "/chap" + std::to_string(n); };
  auto link = [](double left, const std::string& dest) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + num(left) + " 10 " + num(left + 40) + " 30] /Border [0 0 0] " +
           dest + " >>";
  };
  PdfBytes b;
  auto put = [&](int n, const std::string& body) {
    if (name_tree)
      b.packed(n, body);
    else
      b.obj(n, body);
  };
  put(1, name_tree ? "<< /Type /Catalog /Pages 2 0 R /Names 33 0 R >>"
                   : "<< /Type /Catalog /Pages 2 0 R /Dests 20 0 R >>");
  put(2, pages_node({3, 5, 7, 9}));
  put(3, page_dict("4 0 R", "11 0 R", " /Annots 12 0 R"));
  b.obj(4, stream(body(kRed, "opening")));
  put(5, page_dict("6 0 R", "11 0 R", " /Annots 13 0 R"));
  b.obj(6, stream(body(kGreen, "middle")));
  put(7, page_dict("8 0 R", "11 0 R"));
  b.obj(8, stream(body(kBlue, "later")));
  put(9, page_dict("10 0 R", "11 0 R", " /Annots [17 0 R]"));
  b.obj(10, stream(body(kOrange, "closing")));
  put(11, "<< /Font << /F1 19 0 R >> >>");
  put(12, "[15 0 R 16 0 R 18 0 R]");
  put(13, "[24 0 R 25 0 R 26 0 R 28 0 R]");
  put(14, "<< /S /GoTo /D " + name(4) + " >>");
  put(15, link(10, "/Dest " + name(2)));
  put(16, link(60, "/A << /S /GoTo /D " + name(3) + " >>"));
  put(17, link(10, "/A << /S /GoTo /D " + name(1) + " >>"));
  put(18, link(110, "/A 14 0 R"));
  put(19, kFont);
  if (name_tree) {
    put(20, "<< /Kids [21 0 R 22 0 R] >>");
    put(21, "<< /Limits [(chap1) (chap2)] /Names [(chap1) 30 0 R (chap2) 31 0 R] >>");
    put(22, "<< /Limits [(chap3) (chap4)] /Kids [32 0 R] >>");
    put(30, "[3 0 R /XYZ 0 360 null]");
    put(31, "[5 0 R /Fit]");
    put(32, "<< /Limits [(chap3) (chap4)] /Names [(chap3) [7 0 R /FitH 360] (chap4) 23 0 R] >>");
    put(33, "<< /Dests 20 0 R >>");
  } else {
    put(20, "<< /chap1 [3 0 R /XYZ 0 360 0] /chap2 [5 0 R /Fit] /chap3 [7 0 R /FitH 360] /chap4 23 0 R >>");
  }
  put(23, "<< /D [9 0 R /Fit] >>");
  put(24, link(10, "/A 29 0 R"));
  put(25, link(60, "/Dest " + name(1)));
  put(26, link(110, "/A 27 0 R"));
  put(27, "<< /S /GoTo /D [9 0 R /Fit] >>");
  put(28, link(160, "/A << /S /GoTo /D [7 0 R /Fit] >>"));
  put(29, "<< /S /GoTo /D " + name(3) + " >>");
  b.end_section(name_tree);
  const QString where = name_tree ? "name in a /Names tree" : "name in the catalog's /Dests";
  return {name_tree ? "name_tree_links" : "catalog_dests_links",
          b.bytes(),
          {shows("links behind an indirect /Annots", kRed, "opening"),
           shows("links behind an indirect /Annots", kGreen, "middle"), shows("tidy page", kBlue, "later"),
           shows("link in a direct /Annots", kOrange, "closing")},
          {},
          {{1, 10, 2, "/Dest " + where},
           {1, 60, 3, "direct /A, " + where},
           {1, 110, 4, "/A by reference, " + where + " (a dictionary with /D)"},
           {2, 10, 3, "/A by reference, " + where},
           {2, 60, 1, "/Dest " + where},
           {2, 110, 4, "/A by reference, explicit destination"},
           {2, 160, 3, "direct /A, explicit destination"},
           {4, 10, 1, "direct /A, " + where}},
          {}};
}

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
  b.obj(10,
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Hello) /DA (/Helv 12 Tf 0 g) "
        "/Rect [40 200 320 230] /F 4 /P 3 0 R >>");
  b.obj(11,
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes "
        "/AP << /N << /Yes 14 0 R /Off 15 0 R >> >> /MK << /CA (4) >> /DA (/ZaDb 0 Tf 0 g) "
        "/Rect [40 200 70 230] /F 4 /P 5 0 R >>");
  b.obj(12, "<< /FT /Tx /T (city) /V (Paris) /DA (/Helv 12 Tf 0 g) /Kids [13 0 R] >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [40 200 320 230] /F 4 /P 7 0 R >>");
  b.obj(14, stream("q " + rg(kPurple) + " 0 0 30 30 re f Q BT /ZaDb 20 Tf 0 g 5 7 Td (4) Tj ET",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 22 0 R >> >>"));
  b.obj(15, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 30 30]"));
  b.obj(20,
        "<< /Fields [10 0 R 11 0 R 12 0 R] /NeedAppearances true "
        "/DR << /Font << /Helv 21 0 R /ZaDb 22 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.obj(22, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Name /ZaDb >>");
  b.end_section(false);
  return {"filled_form",
          b.bytes(),
          {shows("text field without appearance", kRed, "applicant"), shows("check box", kGreen, "consent"),
           shows("widget of a parent field", kBlue, "address")},
          {},
          {},
          {{1, "name", "(Hello)"}, {2, "agree", "/Yes"}, {3, "city", "(Paris)"}}};
}

WildPdf wild_untidy() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, pages_node({3, 5, 7, 11}));
  b.obj(3, page_dict("4 0 R"));
  // Drawn at half scale in a q never closed.
  b.obj(4,
        stream("q 0.5 0 0 0.5 0 0 cm " + rg(kRed) + " 80 80 240 160 re f\nBT /F1 48 Tf 120 500 Td (unclosed) Tj ET\n"));
  b.obj(5,
        "<< /Type /Page /Parent 2 0 R " + kBox + " /Resources << /Font << /F1 " + kFont + " >> >> /Contents 6 0 R >>");
  b.obj(6, stream(body(kGreen, "inline")));
  b.obj(7, page_dict("8 0 R", "9 0 R", " /Rotate -90"));
  b.obj(8, stream(body(kBlue, "widdershins")));
  b.obj(9, "<< /Font << /F1 10 0 R >> >>");
  b.obj(10, kFont);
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
  b.end_section(false);
  // The page given a new content stream.
  b.obj(3, page_dict("11 0 R"));
  b.obj(11, stream(body(kGreen, "fresh")));
  b.end_section(false);
  // The content stream replaced in place.
  b.obj(6, stream(body(kBlue, "renewed")));
  b.end_section(true);
  WildPdf w{"incremental",
            b.bytes(),
            {shows("page replaced by an update", kGreen, "fresh"),
             shows("content stream replaced by an update", kBlue, "renewed")},
            {},
            {},
            {}};
  w.pages[0].never = {"stale"};
  w.pages[1].never = {"outdated"};
  return w;
}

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
          wild_filled_form(),
          wild_untidy(),
          wild_incremental()};
}
