// Files as pdfTeX with hyperref writes them (see tex_pdfs.h), written byte by byte.
#include "bench/tex_pdfs.h"

#include "bench/bench_inputs.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

// pdfTeX's numbers: at most three decimals, no trailing zeros.
std::string num(double v) {
  // "%.3f" always leaves a point with three digits after it, so trimming zeros stops at the point
  // at the latest: 100 goes "100.000", "100.", "100" and keeps its own zeros.
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value rounds to "-0.000" and is trimmed to "-0"; it is written as plain zero.
  return s == "-0" ? "0" : s;
}

std::string ref(int n) { return std::to_string(n) + " 0 R"; }

// A PDF literal string. Parentheses and backslashes are escaped so that they cannot end the string
// early; every other byte goes through unchanged.
std::string literal(const std::string& s) {
  std::string o = "(";
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') o += '\\';
    o += c;
  }
  return o + ")";
}

std::string deflated(const std::string& data) {
  // compressBound gives the largest size zlib can need for this input. compress2 then replaces
  // size with the bytes really used, and the buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// The file's bytes as pdfTeX lays them out: streams written where they come, every other object
// packed, in the order written, into object streams of up to 100 (each numbered when its first
// object enters it), and an xref stream at the end.
class TexFile {
public:
  // The table starts with one default entry, object 0, so the first number reserve() returns is 1.
  // That leaves 0 free to mean "no object" elsewhere. The four high bytes in the header's second
  // line mark the file as binary.
  TexFile() : xref_(1) { data_ = "%PDF-1.5\n%\xD0\xD4\xC5\xD8\n"; }

  // Hands out the next object number before the object exists, so that others can refer to it
  // ahead of its text. Its entry stays of type 0, free, until object() or start() fills it in.
  int reserve() {
    xref_.emplace_back();
    return static_cast<int>(xref_.size()) - 1;
  }

  // Queues the bare text of an object, without "obj" and "endobj", which objects in an object
  // stream do not have. n must come from reserve(). The bytes reach data_ when the queue is
  // flushed.
  void object(int n, std::string text) {
    if (packed_.empty()) stream_number_ = reserve();
    // A packed object is found by its object stream's number and its position in that stream: the
    // 101st object queued gets position 0 in the second stream.
    xref_[static_cast<size_t>(n)] = Entry{2, stream_number_, static_cast<int>(packed_.size())};
    packed_.emplace_back(n, std::move(text));
    // The limit also keeps positions at 0 to 99, which fit the single byte that finish() gives
    // them in the xref table.
    if (packed_.size() == 100) flush();
  }

  // A stream: dict holds its entries but /Length and /Filter, each ending in a line end.
  void stream(int n, const std::string& dict, const std::string& data) {
    // Compressed before anything is written, because /Length stands in front of the data.
    const std::string z = deflated(data);
    start(n);
    data_ += "<<\n" + dict + "/Length " + std::to_string(z.size()) + "\n/Filter /FlateDecode\n>>\nstream\n" + z +
             "\nendstream\nendobj\n";
  }

  // A stream whose dictionary is written whole (a font file's lengths are its own).
  void raw_stream(int n, const std::string& dict, const std::string& bytes) {
    // Writes dict and bytes exactly as given, so the caller compresses the data itself and puts
    // /Length and /Filter into dict.
    start(n);
    data_ += "<<\n" + dict + ">>\nstream\n" + bytes + "\nendstream\nendobj\n";
  }

  // Closes the file and writes it out in one go; call it once, when every object is queued.
  // Objects still waiting are flushed first, since that adds a stream whose offset the table must
  // hold. Returns false when the file can't be opened or is written short.
  bool finish(const QString& path, int catalog, int info) {
    if (!packed_.empty()) flush();
    const int xref = reserve();
    // The xref stream lists itself too. Its offset is the present end of the data, so nothing may
    // be appended between here and its "obj" line; startxref repeats the same value.
    xref_[static_cast<size_t>(xref)] = Entry{1, static_cast<long long>(data_.size()), 0};
    // The xref stream has the largest offset in the file, so its own position decides the width:
    // three bytes reach up to 16777215, beyond that four are used.
    const int width = data_.size() < (1u << 24) ? 3 : 4;
    std::string table;
    for (const Entry& e : xref_) {
      table += static_cast<char>(e.type);
      // High byte first, as xref streams want it: with three bytes, offset 70000 is written as 01
      // 11 70 in hexadecimal.
      for (int k = width - 1; k >= 0; --k) table += static_cast<char>((e.field >> (8 * k)) & 0xff);
      table += static_cast<char>(e.type == 0 ? 255 : e.index);
    }
    // Hashed before the xref object is added, over all the bytes so far, so equal contents give
    // equal identifiers.
    const std::string id =
        QCryptographicHash::hash(QByteArrayView(data_.data(), static_cast<qsizetype>(data_.size())), QCryptographicHash::Md5).toHex().toUpper().toStdString();
    const std::string z = deflated(table);
    const std::string size = std::to_string(xref_.size());
    // Written by hand and not through stream(), because its entry had to be in the table before
    // the table was compressed. /W must match the rows built above: one byte of type, width bytes
    // of field, one byte of index.
    data_ += std::to_string(xref) + " 0 obj\n<<\n/Type /XRef\n/Index [0 " + size + "]\n/Size " + size + "\n/W [1 " +
             std::to_string(width) + " 1]\n/Root " + ref(catalog) + "\n/Info " + ref(info) + "\n/ID [<" + id + "> <" + id +
             ">]\n/Length " + std::to_string(z.size()) + "\n/Filter /FlateDecode\n>>\nstream\n" + z +
             "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_[static_cast<size_t>(xref)].field) + "\n%%EOF\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(data_.data(), static_cast<qint64>(data_.size())) == static_cast<qint64>(data_.size());
  }

private:
  // One row of the xref table. Type 0 is a free number; type 1 is an object at byte offset field;
  // type 2 is an object packed in object stream number field, at position index.
  struct Entry {
    int type = 0;
    long long field = 0;
    int index = 0;
  };

  // Records the current end of the data as the object's offset, so the object's bytes must follow
  // at once.
  void start(int n) {
    xref_[static_cast<size_t>(n)] = Entry{1, static_cast<long long>(data_.size()), 0};
    data_ += std::to_string(n) + " 0 obj\n";
  }

  // Turns the queue into one object stream: first the pairs of object number and offset, then the
  // texts. Offsets count from the start of the texts, which /First gives as the length of the
  // pairs. If the first text is "[1 2]", five characters and a line end, the second object's
  // offset is 6.
  void flush() {
    std::string head, body;
    for (const auto& [n, text] : packed_) {
      head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
    }
    const std::string dict = "/Type /ObjStm\n/N " + std::to_string(packed_.size()) + "\n/First " +
                             std::to_string(head.size()) + "\n";
    // Emptied after dict has taken the count; the empty queue is what makes the next object()
    // reserve a new stream number.
    packed_.clear();
    stream(stream_number_, dict, head + body);
  }

  // The whole file is built in memory, so the size of this string is always the offset of the next
  // byte.
  std::string data_;
  std::vector<Entry> xref_;  // by object number; entry 0 is the free list's head
  // Object number and text of the objects waiting for the next object stream.
  std::vector<std::pair<int, std::string>> packed_;
  // The number of the object stream being filled; it has a meaning only while packed_ holds
  // something.
  int stream_number_ = 0;
};

// ---- Fonts -------------------------------------------------------------------------------------

constexpr const char* kUrw = "/usr/share/fonts/type1/urw-base35/";

// An embedded Type 1 font as pdfTeX writes one: the font, its /Widths array and descriptor as
// objects, the font program's clear part and encrypted part (the trailer of zeros left out, as
// pdfTeX leaves it) with their lengths. Codes 32 to 126 in the font's standard encoding.
struct Type1 {
  std::string key;   // the resource name, "/F15"
  std::string file;  // the URW font's file name
  std::string base;  // the name TeX gives it, behind a subset tag
  int number = 0;    // the font object, reserved at first use
  // One width for each code from 32 to 126, at index code - 32, in thousandths of the font size.
  // 500 stays wherever the metrics file gives no value.
  std::vector<int> widths = std::vector<int>(95, 500);

  // Reads the advance widths from the font's AFM file. Returns false if it can't be opened, and
  // then every width keeps its default.
  bool load_widths() {
    QFile afm(QString::fromStdString(std::string(kUrw) + file + ".afm"));
    if (!afm.open(QIODevice::ReadOnly)) return false;
    while (!afm.atEnd()) {
      const QByteArray line = afm.readLine();
      int code = 0, wx = 0;
      // Metric lines look like "C 65 ; WX 722 ; N A ;", and both numbers must be read for a match.
      // Glyphs without a code carry -1 there and fall out by the range test, as do codes above
      // 126.
      if (std::sscanf(line.constData(), "C %d ; WX %d ;", &code, &wx) == 2 && code >= 32 && code <= 126)
        widths[static_cast<size_t>(code - 32)] = wx;
    }
    return true;
  }

  // Its width of text at size, in points.
  double width(const std::string& text, double size) const {
    // Sums the advances in thousandths and scales once: ten characters of 500 at size 9.963 give
    // 49.815 points. Spaces count with the font's own width here, while tj() sets its own glue and
    // kerns, so for a drawn line this is an estimate.
    long w = 0;
    for (char c : text) w += c >= 32 && c <= 126 ? widths[static_cast<size_t>(c - 32)] : 500;
    return w * size / 1000.0;
  }

  // Writes the font object, its widths, the descriptor and the font program. number must already
  // be reserved, since pages have referred to it. Returns false if the program can't be read or
  // its parts can't be told apart.
  bool write(TexFile& f, const std::string& tag) const {
    QFile t1(QString::fromStdString(std::string(kUrw) + file + ".t1"));
    if (!t1.open(QIODevice::ReadOnly)) return false;
    const QByteArray program = t1.readAll();
    // The word "eexec" ends the clear part, and the first run of 64 zeros starts the trailer. A
    // missing trailer gives -1, which the test below catches as well, being less than eexec.
    const qsizetype eexec = program.indexOf("eexec");
    const qsizetype zeros = program.indexOf(QByteArray(64, '0'));
    if (eexec < 0 || zeros < eexec) return false;
    // The clear part includes the five letters of "eexec" and the line ends behind it; the
    // encrypted part starts right after them.
    qsizetype clear = eexec + 5;
    while (clear < program.size() && (program[clear] == '\r' || program[clear] == '\n')) ++clear;
    const int widths_obj = f.reserve(), descriptor = f.reserve(), font_file = f.reserve();
    const std::string name = "/" + tag + "+" + base;
    f.object(number, "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont " + name + "\n/FontDescriptor " + ref(descriptor) +
                         "\n/FirstChar 32\n/LastChar 126\n/Widths " + ref(widths_obj) + "\n>>");
    std::string w = "[";
    // Sixteen widths to a line: a line end before each index divisible by 16 but the first, a
    // space before the others.
    for (size_t i = 0; i < widths.size(); ++i) w += (i % 16 == 0 && i ? "\n" : i ? " " : "") + std::to_string(widths[i]);
    f.object(widths_obj, w + "]");
    // Every font gets the same metrics in its descriptor; the name and the font file are what
    // differ.
    f.object(descriptor, "<<\n/Ascent 683\n/CapHeight 662\n/Descent -217\n/FontName " + name +
                             "\n/ItalicAngle 0\n/StemV 84\n/XHeight 450\n/FontBBox [-168 -281 1000 924]\n/Flags 4\n"
                             "/FontFile " + ref(font_file) + "\n>>");
    // Cutting at the zeros makes /Length1 and /Length2 add up to the uncompressed size, with
    // /Length3 at 0.
    const std::string bytes = program.left(zeros).toStdString();
    const std::string z = deflated(bytes);
    f.raw_stream(font_file,
                 "/Length1 " + std::to_string(clear) + "\n/Length2 " + std::to_string(zeros - clear) +
                     "\n/Length3 0\n/Length " + std::to_string(z.size()) + "\n/Filter /FlateDecode\n",
                 z);
    return true;
  }
};

// ---- Pages -------------------------------------------------------------------------------------

const char* const kWords[] = {
    "the", "page", "sheet", "bleed", "trim", "of", "and", "a", "to", "printer", "plate", "colour", "separation",
    "imposition", "signature", "fold", "gutter", "creep", "register", "mark", "in", "is", "for", "with", "each",
    "section", "binding", "overprint", "knockout", "trapping", "screen", "halftone", "profile", "proof", "ink",
    "coverage", "paper", "grain", "stock", "press", "sheetwise", "work-and-turn", "tumble", "gripper", "margin",
    "command", "option", "value", "default", "macro", "argument", "parameter", "returns", "when", "which"};

std::string words(std::mt19937& rng, int n) { return words_from(rng, n, kWords, sizeof kWords / sizeof kWords[0]); }

// A line set as pdfTeX sets it: the interword glue as displacements, a kern now and then.
std::string tj(const std::string& text, std::mt19937& rng) {
  // Builds one TJ array in which no space character remains: each space closes the string and
  // becomes a displacement. "a b" can give "[(a)-330(b)]TJ", and at size 9.963 that -330 moves the
  // pen 3.288 points to the right. A reader of the text has to find the words from these gaps.
  std::string o = "[(";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      // Negative numbers in a TJ array widen the gap; the glue runs from 320 to 349 thousandths.
      o += ")-" + std::to_string(320 + rng() % 30) + "(";
      continue;
    }
    if (c == '(' || c == ')' || c == '\\') o += '\\';
    o += c;
    // On average one place in 23 gets a kern of 27 to 82 thousandths, pulling the next letter
    // closer. None is put before a space or near the end of the text, so no empty string arises.
    // The random draw comes last in the test, so skipped places draw nothing; reordering the test
    // would change all later text.
    if (i + 2 < text.size() && text[i + 1] != ' ' && rng() % 23 == 0) o += ")" + std::to_string(27 + rng() % 56) + "(";
  }
  return o + ")]TJ";
}

// A link's rectangle, lower left and upper right corner in page points. web decides between a /URI
// action and a /GoTo to a named destination.
struct Link {
  double x0, y0, x1, y1;
  std::string target;  // a destination's name, or a web address
  bool web = false;
};

// One page as the typesetter ships it.
struct Page {
  // Plain page operators; ship() compresses them.
  std::string content;
  // ship() lists just these in the page's resources, so every font the content selects has to be
  // here.
  std::vector<size_t> fonts;                            // indices into the document's fonts
  // The name must be the one that the content's Do operator uses.
  std::vector<std::pair<std::string, int>> xobjects;    // resource name, object
  std::vector<Link> links;
  std::vector<std::pair<std::string, std::string>> dests;  // name, the view after the page ("/XYZ 72 700 null")
};

// name has to be one of the destinations given to a page, since the bookmark's action jumps by
// name.
struct OutlineEntry {
  std::string title, name;
  int level = 0;  // 0 chapters, 1 sections, 2 subsections
};

// A document being shipped page by page.
class TexDoc {
public:
  TexDoc(double width, double height, bool groups, std::vector<Type1> fonts)
      : width_(width), height_(height), groups_(groups), fonts_(std::move(fonts)) {
    // The result is not looked at: without its metrics file a font keeps the default widths,
    // whereas a missing font program makes finish() fail.
    for (Type1& f : fonts_) f.load_widths();
  }

  TexFile& file() { return f_; }
  const Type1& font(size_t i) const { return fonts_[i]; }

  // Writes one page and the objects that belong to it, in page order. The content, page and leaf
  // numbers are reserved first because links, destinations and the tree refer to them; the page
  // object itself comes last, when all its parts are known.
  void ship(const Page& p) {
    const int content = f_.reserve();
    const int page = f_.reserve();
    // Pages 0, 6, 12 and so on open a new leaf. Its number is needed now for /Parent, but its
    // object is written in finish(), when its kids and its own parent are known.
    if (shipped_ % 6 == 0) leaves_.push_back({f_.reserve(), {}});
    leaves_.back().second.push_back(page);
    f_.stream(content, "", p.content);
    std::string res = "<<\n/Font <<";
    for (size_t i : p.fonts) {
      Type1& font = fonts_[i];
      // A font gets its number from the first page that uses it; 0 marks a font not used so far,
      // and finish() writes no object for such a font.
      if (!font.number) font.number = f_.reserve();
      res += " " + font.key + " " + ref(font.number);
    }
    res += " >>\n";
    if (!p.xobjects.empty()) {
      res += "/XObject <<";
      for (const auto& [name, obj] : p.xobjects) res += " " + name + " " + ref(obj);
      res += " >>\n";
    }
    res += "/ProcSet [ /PDF /Text ]\n>>";
    std::string annots;
    for (const Link& l : p.links) {
      const int a = f_.reserve();
      annots += " " + ref(a);
      const std::string rect =
          "/Rect [" + num(l.x0) + " " + num(l.y0) + " " + num(l.x1) + " " + num(l.y1) + "]\n";
      // Internal links carry the destination's name as a string, which a viewer looks up in the
      // name tree; web links carry the address itself.
      if (l.web)
        f_.object(a, "<<\n/Type /Annot\n/Subtype /Link\n/Border[0 0 1]/H/I/C[0 1 1]\n" + rect +
                         "/A << /S /URI /URI " + literal(l.target) + " >>\n>>");
      else
        f_.object(a, "<<\n/Type /Annot\n/Subtype /Link\n/Border[0 0 1]/H/I/C[1 0 0]\n" + rect +
                         "/A << /S /GoTo /D " + literal(l.target) + " >>\n>>");
    }
    for (const auto& [name, view] : p.dests) {
      const int d = f_.reserve();
      // The destination is an explicit array such as "[12 0 R /XYZ 72 769.89 null]" in an object
      // of its own. names_ keeps the name with that object's number for the name tree.
      f_.object(d, "[" + ref(page) + " " + view + "]");
      names_.emplace_back(name, d);
    }
    const int resources = f_.reserve();
    f_.object(resources, res);
    f_.object(page, "<<\n/Type /Page\n/Contents " + ref(content) + "\n/Resources " + ref(resources) +
                        "\n/MediaBox [0 0 " + num(width_) + " " + num(height_) + "]\n" +
                        (groups_ ? "/Group << /S /Transparency /I true /CS /DeviceRGB >>\n" : "") + "/Parent " +
                        ref(leaves_.back().first) + "\n" + (annots.empty() ? "" : "/Annots [" + annots + " ]\n") +
                        ">>");
    // Object numbers start at 1, so 0 means that no page has been shipped. The document opens at
    // the page kept here.
    if (!first_page_) first_page_ = page;
    ++shipped_;
  }

  // A figure included from a PDF file, as pdfTeX includes one: a form of its own.
  int figure(const std::string& drawing, double w, double h, int n) {
    // The form is written at once, ahead of the page that draws it. The caller puts the returned
    // number into Page::xobjects, and may do so on several pages.
    const int x = f_.reserve();
    f_.stream(x, "/Type /XObject\n/Subtype /Form\n/FormType 1\n/PTEX.FileName (./figures/fig" + std::to_string(n) +
                     ".pdf)\n/PTEX.PageNumber 1\n/BBox [0 0 " + num(w) + " " + num(h) +
                     "]\n/Resources << /ProcSet [ /PDF ] >>\n",
              drawing);
    return x;
  }

  // Writes what could not be known page by page: the fonts, the page tree, the names, the outline,
  // the catalog. Call it once, after at least one page with a destination has been shipped, since
  // both trees are built up from these. A font that can't be written returns false before any file
  // is created.
  bool finish(const QString& path, const std::vector<OutlineEntry>& outline, const std::string& page_labels) {
    for (const Type1& font : fonts_)
      if (font.number && !font.write(f_, tag(font.key))) return false;
    // The page tree: the leaves of six pages numbered at their first page, nodes of six above.
    std::vector<std::pair<int, long>> level;  // node, pages under it
    // A copy of the leaves, replaced by the level above on each round; counts runs beside it with
    // the pages under each node.
    std::vector<std::pair<int, std::vector<int>>> nodes = leaves_;
    std::vector<long> counts;
    for (const auto& leaf : leaves_) counts.push_back(static_cast<long>(leaf.second.size()));
    int root = 0;
    // Builds the tree upwards until one node is left. With 100 pages there are 17 leaves, the last
    // with four pages; above them are 3 nodes with 36, 36 and 28 pages, and then the root with
    // 100.
    for (;;) {
      // The last node becomes the root, written with parent 0. With six pages or fewer that is the
      // single leaf.
      if (nodes.size() == 1) {
        root = nodes[0].first;
        write_pages_node(nodes[0].first, 0, nodes[0].second, counts[0]);
        break;
      }
      std::vector<std::pair<int, std::vector<int>>> up;
      std::vector<long> up_counts;
      for (size_t i = 0; i < nodes.size(); ++i) {
        // The parent's number is reserved before its first kid is written, because the kid's
        // /Parent names it.
        if (i % 6 == 0) {
          up.push_back({f_.reserve(), {}});
          up_counts.push_back(0);
        }
        up.back().second.push_back(nodes[i].first);
        up_counts.back() += counts[i];
        write_pages_node(nodes[i].first, up.back().first, nodes[i].second, counts[i]);
      }
      nodes = std::move(up);
      counts = std::move(up_counts);
    }
    const int names = write_name_tree();
    const int outlines = write_outline(outline);
    const int open = f_.reserve();
    f_.object(open, "[" + ref(first_page_) + " /Fit]");
    const int info = f_.reserve(), catalog = f_.reserve();
    // Fixed values throughout, so that the information does not depend on the clock or the
    // machine.
    f_.object(info, "<<\n/Producer (pdfTeX-1.40.25)\n/Creator (LaTeX with hyperref)\n/CreationDate "
                    "(D:20261225120000Z)\n/ModDate (D:20261225120000Z)\n/Trapped /False\n/PTEX.Fullbanner (This is "
                    "pdfTeX, Version 3.141592653-2.6-1.40.25 (TeX Live 2023/Debian) kpathsea version 6.3.5)\n>>");
    // page_labels goes in as it stands, so it is either empty or a whole entry with its line end.
    // An outline number of 0 leaves /Outlines out.
    f_.object(catalog, "<<\n/Type /Catalog\n/Pages " + ref(root) + "\n" +
                           (outlines ? "/Outlines " + ref(outlines) + "\n" : "") + "/Names " + ref(names) +
                           "\n/PageMode/UseOutlines\n" + page_labels + "/OpenAction " + ref(open) + "\n>>");
    return f_.finish(path, catalog, info);
  }

private:
  // Derives six capitals from the resource name by shifting one letter for each character: "/F8"
  // turns "QXKZAB" into "LPOZAB", and "/F7" gives "LPNZAB". The same key gives the same tag on
  // each run.
  static std::string tag(const std::string& key) {
    std::string t = "QXKZAB";
    for (size_t i = 0; i < key.size(); ++i) t[i % 6] = static_cast<char>('A' + (t[i % 6] - 'A' + key[i]) % 26);
    return t;
  }

  // A parent of 0 stands for the root, which has no /Parent entry.
  void write_pages_node(int n, int parent, const std::vector<int>& kids, long count) {
    std::string k;
    for (int kid : kids) k += ref(kid) + " ";
    f_.object(n, "<<\n/Type /Pages\n/Count " + std::to_string(count) + "\n" +
                     (parent ? "/Parent " + ref(parent) + "\n" : "") + "/Kids [" + k + "]\n>>");
  }

  // The /Dests name tree, as pdfTeX writes it: names sorted, six a leaf, six kids a node, every
  // node with its limits; the /Names dictionary above it.
  int write_name_tree() {
    // Viewers search the tree by comparing bytes, so the order is that of the strings and not of
    // the numbers in them: "page.10" comes before "page.2". The limits below rely on it.
    std::sort(names_.begin(), names_.end());
    struct Node {
      int number;
      std::string first, last;
    };
    std::vector<Node> level;
    for (size_t i = 0; i < names_.size(); i += 6) {
      const size_t end = std::min(names_.size(), i + 6);
      std::string items;
      for (size_t k = i; k < end; ++k) items += literal(names_[k].first) + " " + ref(names_[k].second) + " ";
      const Node node{f_.reserve(), names_[i].first, names_[end - 1].first};
      f_.object(node.number, "<<\n/Limits [" + literal(node.first) + " " + literal(node.last) + "]\n/Names [" + items +
                                 "]\n>>");
      level.push_back(node);
    }
    // Each round puts six nodes under one, until a single node is left. Six names or fewer need no
    // round, and the one leaf serves as the root.
    while (level.size() > 1) {
      std::vector<Node> up;
      for (size_t i = 0; i < level.size(); i += 6) {
        const size_t end = std::min(level.size(), i + 6);
        std::string kids;
        for (size_t k = i; k < end; ++k) kids += ref(level[k].number) + " ";
        // The kids are in order and don't overlap, so the first kid's lower limit and the last
        // kid's upper one span the whole node.
        const Node node{f_.reserve(), level[i].first, level[end - 1].last};
        f_.object(node.number, "<<\n/Kids [" + kids + "]\n/Limits [" + literal(node.first) + " " + literal(node.last) +
                                   "]\n>>");
        up.push_back(node);
      }
      level = std::move(up);
    }
    const int names = f_.reserve();
    // at() throws if there are no names at all, so a document needs at least one destination.
    f_.object(names, "<<\n/Dests " + ref(level.at(0).number) + "\n>>");
    return names;
  }

  // hyperref's bookmarks: each entry's GoTo action an object of its own, levels closed.
  int write_outline(const std::vector<OutlineEntry>& entries) {
    if (entries.empty()) return 0;
    struct Item {
      const OutlineEntry* e;
      int number = 0, action = 0, parent = 0;
      std::vector<size_t> kids;
      long open = 0;  // visible descendants
    };
    std::vector<Item> items;
    items.reserve(entries.size());
    const int top = f_.reserve();
    std::vector<size_t> tops;
    std::vector<size_t> stack;  // the open item of each level
    for (const OutlineEntry& e : entries) {
      // Braces evaluate from left to right, so an item's number always comes just before its
      // action's.
      Item it{&e, f_.reserve(), f_.reserve(), top, {}, 0};
      const size_t at = items.size();
      // Cuts the stack to the entry's ancestors. After a chapter, a section and a subsection, a
      // new entry of level 1 keeps just the chapter, which becomes its parent. The list therefore
      // has to begin at level 0 and go down one level at a time.
      stack.resize(static_cast<size_t>(e.level));
      if (stack.empty()) {
        tops.push_back(at);
      } else {
        it.parent = items[stack.back()].number;
        items[stack.back()].kids.push_back(at);
      }
      items.push_back(it);
      stack.push_back(at);
    }
    // Writes the items of one sibling list, each linked to its neighbours. It runs once for the
    // top list and once for each item's kids, so every item is written exactly once.
    auto siblings = [&](const std::vector<size_t>& list) {
      for (size_t i = 0; i < list.size(); ++i) {
        Item& it = items[list[i]];
        std::string t = "<<\n/Title " + literal(it.e->title) + "\n/A " + ref(it.action) + "\n/Parent " + ref(it.parent) + "\n";
        if (i) t += "/Prev " + ref(items[list[i - 1]].number) + "\n";
        if (i + 1 < list.size()) t += "/Next " + ref(items[list[i + 1]].number) + "\n";
        // The minus sign marks the item as closed. The number is what opening it would show, which
        // is just its direct kids, since they are closed too.
        if (!it.kids.empty())
          t += "/First " + ref(items[it.kids.front()].number) + "\n/Last " + ref(items[it.kids.back()].number) +
               "\n/Count -" + std::to_string(it.kids.size()) + "\n";
        f_.object(it.action, "<<\n/S /GoTo\n/D " + literal(it.e->name) + "\n>>");
        f_.object(it.number, t + ">>");
      }
    };
    siblings(tops);
    for (Item& it : items) siblings(it.kids);
    // With everything below closed, the entries visible at first are the top ones, and /Count says
    // so.
    f_.object(top, "<<\n/Type /Outlines\n/First " + ref(items[tops.front()].number) + "\n/Last " +
                       ref(items[tops.back()].number) + "\n/Count " + std::to_string(tops.size()) + "\n>>");
    return top;
  }

  TexFile f_;
  double width_, height_;
  bool groups_;
  // Their order defines the indices used by Page::fonts and font().
  std::vector<Type1> fonts_;
  std::vector<std::pair<int, std::vector<int>>> leaves_;  // page tree leaves: node, pages
  std::vector<std::pair<std::string, int>> names_;        // destination name, its object
  // Pages shipped so far, which tells when a new leaf is due, and the object number of the first
  // one.
  int shipped_ = 0, first_page_ = 0;
};

// The text of a page: lines from top down in the fonts given, starting at (x, y), leading apart.
struct Setter {
  // References to the page's content and the document's generator, so a Setter must not outlive
  // either.
  std::string& c;
  std::mt19937& rng;
  // The left edge, the baseline of the next line and the distance between lines. Callers change x
  // and y freely, as each line is placed from the origin.
  double x, y, leading;
  int font = -1;
  double size = 0;
  bool open = false;

  void begin() {
    c += "BT\n";
    open = true;
  }
  // A line at the current position in font f at size s; the position moves down a line.
  void line(const std::string& key, double s, const std::string& text, double indent = 0) {
    if (!open) begin();
    // Td moves relative to the last line's start, so the line goes out from the origin and the
    // next Td takes it back: "72 732 Td", the text, then "-72 -732 Td". The next line can then use
    // page coordinates again.
    c += key + " " + num(s) + " Tf " + num(x + indent) + " " + num(y) + " Td " + tj(text, rng) + "\n";
    c += num(-(x + indent)) + " " + num(-y) + " Td\n";
    // y is now the baseline of the line to come; whoever needs the line just set adds leading
    // back.
    y -= leading;
  }
  // Closes the text object so that shapes and forms can be drawn; the next line() opens a new one
  // by itself. Without an open one it does nothing.
  void end() {
    if (open) c += "ET\n";
    open = false;
  }
};

}  // namespace

// ---- The book ----------------------------------------------------------------------------------

bool make_tex_book(const QString& path, bool groups, int n, int links_a_page) {
  // n has to be at least 1, since link targets are taken modulo n and the page tree needs a page.
  constexpr double kW = 595.276, kH = 841.89;
  TexDoc doc(kW, kH, groups,
             {{"/F8", "NimbusRoman-Regular", "NimbusRomNo9L-Regu"},
              {"/F11", "NimbusRoman-Bold", "NimbusRomNo9L-Medi"},
              {"/F14", "NimbusRoman-Italic", "NimbusRomNo9L-ReguItal"},
              {"/F7", "NimbusMonoPS-Regular", "NimbusMonL-Regu"}});
  // The seed is fixed, so the same arguments give the same text and kerns as long as the draws
  // stay in the same order.
  std::mt19937 rng(2407);
  constexpr int kChapter = 24, kSection = 4;
  // The cited entries are spread over the last pages, 24 at most. With n = 100 there are 20
  // entries on pages 76 to 99.
  const int bibliography = std::min(n, kChapter), entries = std::max(1, n / 5);
  auto chapter = [](int q) { return q / kChapter + 1; };
  // Page index 30 lies in chapter 2, six pages in, and so belongs to "section.2.2".
  auto section = [&](int q) { return "section." + std::to_string(chapter(q)) + "." + std::to_string((q % kChapter) / kSection + 1); };
  auto equation = [&](int q) { return "equation." + std::to_string(chapter(q)) + "." + std::to_string(q % kChapter + 1); };
  auto cite = [&](int b) { return "cite.key" + std::to_string(b); };
  // Spreads the entries evenly: with n = 100, entry 10 falls on 76 + 10 * 24 / 20 = 88. As b stays
  // below entries, the result stays below n.
  auto cite_page = [&](int b) { return n - bibliography + static_cast<int>(static_cast<long>(b) * bibliography / entries); };
  std::vector<int> figures;
  // Eight forms written once, before the first page, and shared by the pages that show a figure.
  for (int f = 0; f < 8; ++f)
    figures.push_back(doc.figure("q 0.4 w 0 0 m 200 " + std::to_string(60 + f * 5) + " l 400 0 l S Q\n", 400, 100, f + 1));
  std::vector<OutlineEntry> outline;
  for (int p = 0; p < n; ++p) {
    Page pg;
    pg.fonts = {0, 1, 2, 3};
    std::string& c = pg.content;
    Setter s{c, rng, 72, 760, 14};
    s.line("/F14", 9.963, std::to_string(p + 1) + "  CHAPTER " + std::to_string(chapter(p)) + ". " + words(rng, 3));
    // Forty lines with a leading of 14 run from here down to a last baseline of 186.
    s.y = 732;
    const char* keys[] = {"/F8", "/F11", "/F14", "/F7"};
    for (int l = 0; l < 40; ++l) s.line(keys[l % 4], 9.963, "Page " + std::to_string(p + 1) + " line " + std::to_string(l) + " of the book, " + words(rng, 6));
    s.end();
    if (p % 5 == 0) {
      // Every fifth page takes the next of the eight in turn: page index 45 gives 9 % 8, the
      // second one.
      pg.xobjects.emplace_back("/Fm1", figures[static_cast<size_t>(p / 5 % figures.size())]);
      c += "q 1 0 0 1 97 100 cm /Fm1 Do Q\n";
    }
    pg.dests.emplace_back("page." + std::to_string(p + 1), "/XYZ 72 769.89 null");
    if (p == 0) pg.dests.emplace_back("Doc-Start", "/XYZ 72 769.89 null");
    // The chapter's entry must precede the section's in the outline. As 24 is a multiple of 4,
    // each chapter opens with a section on the same page.
    if (p % kChapter == 0) {
      pg.dests.emplace_back("chapter." + std::to_string(chapter(p)), "/XYZ 72 769.89 null");
      outline.push_back({"Chapter " + std::to_string(chapter(p)), "chapter." + std::to_string(chapter(p)), 0});
    }
    if (p % kSection == 0) {
      pg.dests.emplace_back(section(p), "/XYZ 72 746.01 null");
      // substr(8) drops "section." and leaves the number, "2.2".
      outline.push_back({"Section " + section(p).substr(8), section(p), 1});
    }
    pg.dests.emplace_back(equation(p), "/XYZ 72 " + num(500.5 - (p % 5) * 13) + " null");
    pg.dests.emplace_back("Item." + std::to_string(p + 1), "/XYZ 82 " + num(600 - (p % 9) * 13) + " null");
    pg.dests.emplace_back("Hfootnote." + std::to_string(p + 1), "/XYZ 72 80 null");
    if (p % 5 == 0) pg.dests.emplace_back("figure." + std::to_string(p / 5 + 1), "/XYZ 72 240 null");
    // All entries are tested on every page, so this work grows with n times entries.
    for (int b = 0; b < entries; ++b)
      if (cite_page(b) == p) pg.dests.emplace_back(cite(b), "/XYZ 72 " + num(700 - (b % 40) * 15) + " null");
    // Two pages in three get one link beyond links_a_page, and that one, k == links_a_page, goes
    // to the page's own footnote.
    const int count = links_a_page + (p % 3 != 2 ? 1 : 0);
    for (int k = 0; k < count; ++k) {
      // Scatters the targets over the book without using the generator: p = 10, k = 2 and n = 100
      // give 333 % 100 = 33. The product with p is made in long so that a large page count can't
      // overflow it.
      const int q = static_cast<int>((static_cast<long>(p) * 7 + k * 131 + 1) % n);
      // Four columns 110 points apart, with rows going down by 14: k = 5 lands at x 182, y 688.
      const double y = 758 - (k % 40) * 14, x = 72 + (k % 4) * 110;
      Link l{x, y - 2.5, x + 48, y + 9.5, {}, false};
      // Tested first, so the extra link goes to the footnote whatever k % 5 is; the others rotate
      // through five kinds of target.
      if (k == links_a_page) l.target = "Hfootnote." + std::to_string(p + 1);
      else if (k % 5 == 4) l = Link{x, y - 2.5, x + 48, y + 9.5, "https://example.invalid/ref/" + std::to_string(p) + "-" + std::to_string(k), true};
      else if (k % 5 == 0) l.target = section(q - q % kSection);
      else if (k % 5 == 1) l.target = cite(static_cast<int>((static_cast<long>(p) * 7 + k) % entries));
      else if (k % 5 == 2) l.target = equation(q);
      else l.target = "page." + std::to_string(q + 1);
      pg.links.push_back(l);
    }
    doc.ship(pg);
  }
  return doc.finish(path, outline, "");
}

// ---- The letter manual -------------------------------------------------------------------------

bool make_letter_manual(const QString& path, int n) {
  constexpr double kW = 612, kH = 792, kLeft = 72, kRight = 540, kTop = 720;
  // The indices of the fonts below and of key, so all three lists must keep the same order.
  enum { kRoman, kBold, kItalic, kMono, kSans };
  TexDoc doc(kW, kH, false,
             {{"/F15", "NimbusRoman-Regular", "NimbusRomNo9L-Regu"},
              {"/F16", "NimbusRoman-Bold", "NimbusRomNo9L-Medi"},
              {"/F17", "NimbusRoman-Italic", "NimbusRomNo9L-ReguItal"},
              {"/F18", "NimbusMonoPS-Regular", "NimbusMonL-Regu"},
              {"/F19", "NimbusSans-Bold", "NimbusSanL-Bold"}});
  std::mt19937 rng(2415);
  const std::string key[] = {"/F15", "/F16", "/F17", "/F18", "/F19"};

  // The parts: title and copyright, contents, chapters, bibliography, index.
  constexpr int kChapter = 56, kSection = 7, kSubsection = 2, kTocLines = 44, kBibPages = 12;
  // One index page for every 50 pages, at least one.
  const int index_pages = std::max(1, n / 50);
  int toc = 1, body = 0;
  // The contents' length depends on the number of body pages, which in turn depends on the
  // contents' length, so both are worked out in rounds. For n = 1000 the first round gives 965
  // body pages and 15 of contents, and the second settles at 951 and 15.
  for (int round = 0; round < 3; ++round) {
    body = std::max(1, n - 2 - toc - kBibPages - index_pages);
    const int chapters = (body + kChapter - 1) / kChapter;
    const int sections = (body + kSection - 1) / kSection;
    const int subsections = (body + kSubsection - 1) / kSubsection;
    toc = std::max(1, (chapters + sections + subsections + 2 + kTocLines - 1) / kTocLines);
  }
  const int front = 2 + toc, bib_start = front + body, index_start = bib_start + kBibPages;
  // Twenty entries to a page, the same number that the bibliography pages step by.
  const int entries = kBibPages * 20;
  auto label = [&](int p) {  // hyperref's page names follow the labels: i, ii, ... then 1, 2, ...
    if (p >= front) return std::to_string(p - front + 1);
    static const char* const r[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
    std::string s;
    // Each ten becomes an "x" and the rest comes from the table: index 13 is 14, so "x" and "iv".
    // A number that tens use up leaves 0 and adds nothing.
    int v = p + 1;
    for (; v >= 10; v -= 10) s += "x";
    return v ? s + r[v - 1] : s;
  };
  auto chapter_of = [&](int b) { return b / kChapter + 1; };  // b: a body page's index
  // Body index 60 is the fifth page of chapter 2, so it has section 1 and subsection 3.
  auto section_of = [&](int b) { return (b % kChapter) / kSection + 1; };
  auto subsection_of = [&](int b) { return (b % kSection) / kSubsection + 1; };
  auto chapter_name = [&](int b) { return "chapter." + std::to_string(chapter_of(b)); };
  auto section_name = [&](int b) { return "section." + std::to_string(chapter_of(b)) + "." + std::to_string(section_of(b)); };
  auto subsection_name = [&](int b) { return section_name(b) + "." + std::to_string(subsection_of(b)) ; };
  // Prefixing "sub" to "section.2.1.3" makes "subsection.2.1.3", so the name never equals a
  // section's.
  auto sub_name = [&](int b) { return "sub" + subsection_name(b); };
  auto table_name = [&](int b) { return "table." + std::to_string(chapter_of(b)) + "." + std::to_string((b % kChapter) / 5 + 1); };
  auto figure_name = [&](int b) { return "figure." + std::to_string(chapter_of(b)) + "." + std::to_string((b % kChapter) / 9 + 1); };
  // Words and years repeat, but the entry's number at the end keeps each name unique.
  auto cite_name = [&](int e) { return "cite." + std::string(kWords[static_cast<size_t>(e) % (sizeof kWords / sizeof kWords[0])]) + std::to_string(1970 + e % 50) + "-" + std::to_string(e); };
  // A scattered body page from 0 to body - 1, the same for the same k. Unsigned arithmetic wraps
  // by definition, and body is at least 1, so the remainder is defined. It takes nothing from the
  // generator.
  auto some_body = [&](int k) { return static_cast<int>((static_cast<unsigned>(k) * 2654435761u) % static_cast<unsigned>(body)); };

  // The contents: each chapter, section and subsection (level, its first body page) in order.
  std::vector<std::pair<int, int>> contents;
  // A page that starts several parts adds them from the top level down, so a chapter stands before
  // its first section. For 951 body pages this makes 17 + 136 + 476 = 629 lines.
  for (int b = 0; b < body; ++b) {
    if (b % kChapter == 0) contents.emplace_back(0, b);
    if (b % kSection == 0) contents.emplace_back(1, b);
    if (b % kSubsection == 0) contents.emplace_back(2, b);
  }
  std::vector<OutlineEntry> outline;
  outline.push_back({"Contents", "chapter*.1", 0});
  int figure_count = 0;

  // A running head: the page number outside, the chapter (left pages) or section (right pages)
  // inside, a rule beneath; the page number at the foot of a part's first page instead.
  auto head = [&](Page& pg, int p, const std::string& text) {
    std::string& c = pg.content;
    const bool left = (p + 1) % 2 == 0;
    // The text's width is needed where it has to end at the right margin. The head writes text
    // objects of its own, so it is called while the Setter has none open.
    const double w = doc.font(kItalic).width(text, 9.963);
    c += "BT\n" + key[kRoman] + " 9.963 Tf " + num(left ? kLeft : kRight - doc.font(kRoman).width(label(p), 9.963)) +
         " 747.198 Td [(" + label(p) + ")]TJ ET\n";
    c += "BT\n" + key[kItalic] + " 9.963 Tf " + num(left ? kRight - w : kLeft) + " 747.198 Td " + tj(text, rng) + " ET\n";
    c += "q 0 g 0 G " + num(kLeft) + " 742.014 " + num(kRight - kLeft) + " 0.398 re f Q\n";
  };

  // The back matter's parts: the first page titled, named and in the outline; the rest headed.
  auto part = [&](Page& pg, Setter& s, int p, bool first, const std::string& name, const std::string& title,
                  const std::string& running) {
    // Pages after the first get the running head and nothing else from here.
    if (!first) return head(pg, p, running);
    pg.dests.emplace_back(name, "/XYZ 71 721 null");
    outline.push_back({title, name, 0});
    s.line(key[kBold], 20.664, title);
    s.y -= 20;
  };

  for (int p = 0; p < n; ++p) {
    Page pg;
    // Named by label and not by index, so links to a page have to build their target with label()
    // too.
    pg.dests.emplace_back("page." + label(p), "/XYZ 71 " + num(kH - 71) + " null");
    std::string& c = pg.content;
    Setter s{c, rng, kLeft, kTop, 11.955};
    auto link_here = [&](double indent, const std::string& shown, size_t font, double size, const std::string& target,
                         bool web = false) {
      // Has to follow directly on the line() it belongs to, with the same indent. For a line set
      // at 720, s.y is already 708.045 and adding the leading gives 720 again.
      const double x = s.x + indent, y = s.y + s.leading;  // the line just set
      pg.links.push_back(Link{x - 1, y - 3.2, x + doc.font(font).width(shown, size) + 1, y + 8.5, target, web});
    };
    if (p == 0) {
      pg.fonts = {kSans, kRoman};
      pg.dests.emplace_back("Doc-Start", "/XYZ 71 721 null");
      s.y = 560;
      s.line(key[kSans], 24.787, "The VORANTE Reference Manual");
      s.y -= 30;
      s.line(key[kRoman], 11.955, "Imposition, page rework and stamping for prepress");
      s.y = 120;
      s.line(key[kRoman], 9.963, "https://example.invalid/vorante/manual");
      link_here(0, "https://example.invalid/vorante/manual", kRoman, 9.963, "https://example.invalid/vorante/manual", true);
      s.end();
    } else if (p == 1) {
      pg.fonts = {kRoman};
      s.y = 200;
      for (int l = 0; l < 8; ++l) s.line(key[kRoman], 9.963, "Copyright notice line " + std::to_string(l) + ": " + words(rng, 8));
      s.line(key[kRoman], 9.963, "https://example.invalid/licence");
      link_here(0, "https://example.invalid/licence", kRoman, 9.963, "https://example.invalid/licence", true);
      s.end();
    } else if (p < front) {
      // Contents: every line a link to its entry (hyperref's linktoc=all: the title and the page).
      pg.fonts = {kRoman, kBold, kItalic};
      if (p == 2) {
        pg.dests.emplace_back("chapter*.1", "/XYZ 71 721 null");
        s.line(key[kBold], 20.664, "Contents");
        s.y -= 20;
      }
      for (size_t e = static_cast<size_t>(p - 2) * kTocLines; e < contents.size() && e < static_cast<size_t>(p - 1) * kTocLines; ++e) {
        const auto& [level, at] = contents[e];
        const size_t font = level == 0 ? kBold : kRoman;
        const double indent = level == 0 ? 0 : level == 1 ? 14.944 : 38.854;
        const std::string name = level == 0 ? chapter_name(at) : level == 1 ? section_name(at) : sub_name(at);
        // Both names start with "section.", so cutting eight characters leaves the number for
        // either level.
        const std::string title = (level == 0 ? std::to_string(chapter_of(at)) : level == 1 ? section_name(at).substr(8)
                                                                                             : subsection_name(at).substr(8)) +
                                  "  " + words(rng, level == 0 ? 3 : 4);
        s.line(key[font], 9.963, title, indent);
        link_here(indent, title, font, 9.963, name);
        // front turns a body index into a page index, so the first body page is shown as "1".
        const std::string page_no = label(front + at);
        c += "BT " + key[kRoman] + " 9.963 Tf " + num(kRight - doc.font(kRoman).width(page_no, 9.963)) + " " +
             num(s.y + s.leading) + " Td [(" + page_no + ")]TJ ET\n";
        // The indent counts from the left margin, so this puts the rectangle over a number that
        // ends at the right margin.
        link_here(kRight - kLeft - doc.font(kRoman).width(page_no, 9.963), page_no, kRoman, 9.963, name);
      }
      s.end();
      head(pg, p, "CONTENTS");
    } else if (p < bib_start) {
      const int b = p - front;
      pg.fonts = {kRoman, kBold, kItalic, kMono};
      if (b % kChapter == 0) {
        pg.dests.emplace_back(chapter_name(b), "/XYZ 71 721 null");
        outline.push_back({"Chapter " + std::to_string(chapter_of(b)) + " " + words(rng, 2), chapter_name(b), 0});
        // The sans font is used on a chapter's first page alone, so just these pages list it.
        pg.fonts.push_back(kSans);
        s.y = 640;
        s.line(key[kSans], 20.664, "Chapter " + std::to_string(chapter_of(b)));
        s.y -= 14;
        s.line(key[kSans], 24.787, words(rng, 3));
        s.y -= 24;
      } else {
        head(pg, p, (p % 2 ? std::to_string(chapter_of(b)) + "." + std::to_string(section_of(b)) + ".  "
                           : "CHAPTER " + std::to_string(chapter_of(b)) + ".  ") + words(rng, 3));
      }
      int links = 0;
      // l counts turns of the loop, not lines: a listing or table takes one turn for several
      // lines. The special turns 3, 8, 12, 20 and 26 don't collide with the references, which come
      // where l % 4 is 1. The limit of 96 leaves room for the footnote rule at 86 and its text at
      // 76.
      for (int l = 0; s.y > 96; ++l) {
        if (l == 3 && b % kSection == 0) {
          // Twelve points above the baseline, so that a jump shows the whole heading.
          pg.dests.emplace_back(section_name(b), "/XYZ 71 " + num(s.y + 12) + " null");
          outline.push_back({section_name(b).substr(8) + " " + words(rng, 2), section_name(b), 1});
          s.y -= 6;
          s.line(key[kBold], 14.346, section_name(b).substr(8) + "  " + words(rng, 3));
          s.y -= 4;
          continue;
        }
        if (l == 12 && b % kSubsection == 0) {
          pg.dests.emplace_back(sub_name(b), "/XYZ 71 " + num(s.y + 12) + " null");
          outline.push_back({subsection_name(b).substr(8) + " " + words(rng, 2), sub_name(b), 2});
          s.y -= 4;
          s.line(key[kBold], 11.955, subsection_name(b).substr(8) + "  " + words(rng, 3));
          continue;
        }
        if (l == 20 && b % 3 == 1) {
          // A listing in a shaded box, as the listings package draws one.
          s.end();
          c += "q 0.95 g 70 " + num(s.y - 5 * 10.5 + 6) + " 472 " + num(5 * 10.5 + 4) + " re f Q\n";
          pg.dests.emplace_back("lstlisting.-" + std::to_string(b + 1), "/XYZ 71 " + num(s.y + 10) + " null");
          for (int k = 0; k < 5; ++k) {
            s.line(key[kMono], 8.966, "\\vorante{" + std::string(kWords[rng() % (sizeof kWords / sizeof kWords[0])]) + "}[" + std::to_string(rng() % 100) + "] % " + words(rng, 4), 8);
            // line() moves down by the page's leading of 11.955; giving back the difference sets
            // the listing at 10.5.
            s.y += 11.955 - 10.5;
          }
          continue;
        }
        if (l == 26 && b % 5 == 2) {
          // A table in rules.
          s.end();
          pg.dests.emplace_back(table_name(b), "/XYZ 71 " + num(s.y + 12) + " null");
          // The upper rule lies 10 points above the first row and the lower one 41.82 below it,
          // around four rows whose last baseline is 35.865 down.
          c += "q 0 g " + num(kLeft + 60) + " " + num(s.y + 10) + " 348 0.398 re f " + num(kLeft + 60) + " " +
               num(s.y - 4 * 11.955 + 6) + " 348 0.398 re f Q\n";
          for (int k = 0; k < 4; ++k) s.line(key[kRoman], 9.963, words(rng, 2) + "   " + words(rng, 2) + "   " + std::to_string(rng() % 1000), 70);
          continue;
        }
        if (l == 8 && b % 9 == 4) {
          // A figure from a PDF file.
          s.end();
          ++figure_count;
          // The count changes the drawing's peak, so that neighbouring figures differ.
          const int f = doc.figure("q 0.5 w 0 0 m 150 " + std::to_string(40 + figure_count % 50) +
                                       " l 300 20 l S 0.2 0.4 0.8 rg 20 10 40 30 re f Q\n",
                                   300, 100, figure_count);
          // The name takes the size before the entry is added plus one; the Do operator below uses
          // the size after it, which is the same number.
          pg.xobjects.emplace_back("/Im" + std::to_string(pg.xobjects.size() + 1), f);
          c += "q 1 0 0 1 156 " + num(s.y - 100) + " cm /Im" + std::to_string(pg.xobjects.size()) + " Do Q\n";
          pg.dests.emplace_back(figure_name(b), "/XYZ 71 " + num(s.y + 12) + " null");
          // The figure's height of 100 and a gap of 12 before the caption.
          s.y -= 112;
          s.line(key[kRoman], 9.963, "Figure " + figure_name(b).substr(7) + ": " + words(rng, 6), 40);
          continue;
        }
        // Running text; a cross reference on every fourth line: to a section, a page, a table, a
        // figure, an equation or the bibliography; now and then a web address.
        std::string text = words(rng, 11 + static_cast<int>(rng() % 4));
        if (l % 4 == 1) {
          const int to = some_body(p * 31 + l);
          std::string shown, target;
          // The kind of reference advances by one with each such line and with each page: on page
          // 20, turn 9 gives 22 % 7 = 1, a page.
          switch ((p + l / 4) % 7) {
            case 0: shown = section_name(to).substr(8), target = section_name(to); break;
            case 1: shown = label(front + to), target = "page." + label(front + to); break;
            // Subsections start on even body pages, so the index is rounded down to one that names
            // a destination. Index 13 would ask for "subsection.1.2.4", which no page has; 12
            // gives "subsection.1.2.3".
            case 2: shown = sub_name(to - to % kSubsection).substr(11), target = sub_name(to - to % kSubsection); break;
            case 3: {
              const int e = (p * 13 + l) % entries;
              shown = std::to_string(e + 1), target = cite_name(e);
              break;
            }
            case 4: shown = std::to_string(chapter_of(to)), target = chapter_name(to); break;
            case 5: {
              // A table: on the pages whose index leaves 2 by 5.
              int t = to - to % 5 + 2;
              // Past the end of the body the table before is taken. In a body too short for any
              // table t goes negative, and the link goes to the page instead.
              if (t >= body) t -= 5;
              if (t >= 0) shown = table_name(t).substr(6), target = table_name(t);
              else shown = label(front + to), target = "page." + label(front + to);
              break;
            }
            default: shown = "https://example.invalid/doc/" + std::to_string(p), target = shown; break;
          }
          const std::string before = words(rng, 4) + " see ";
          s.line(key[kRoman], 9.963, before + shown + " " + words(rng, 6));
          // The width of the words in front serves as the indent, placing the rectangle over the
          // shown part. Targets that begin with the scheme become web links.
          link_here(doc.font(kRoman).width(before, 9.963), shown, kRoman, 9.963, target,
                    target.compare(0, 8, "https://") == 0);
          ++links;
          continue;
        }
        s.line(key[l % 11 == 6 ? kItalic : kRoman], 9.963, text);
      }
      s.end();
      if (b % 3 == 0) {
        // A footnote, its mark a link to it.
        pg.dests.emplace_back("Hfootnote." + std::to_string(b + 1), "/XYZ 71 90 null");
        c += "q 0 g 72 86 172.8 0.398 re f Q\n";
        c += "BT " + key[kRoman] + " 7.97 Tf 72 76 Td " + tj(std::to_string(b % 9 + 1) + " " + words(rng, 10), rng) + " ET\n";
        // The rectangle has a fixed place on the page and does not follow the text.
        pg.links.push_back(Link{300, 650, 305, 658, "Hfootnote." + std::to_string(b + 1), false});
      }
      // These pages have no running head, so the page number goes to the foot.
      if (b % kChapter == 0)
        c += "BT " + key[kRoman] + " 9.963 Tf 303 50 Td [(" + label(p) + ")]TJ ET\n";
    } else if (p < index_start) {
      pg.fonts = {kRoman, kItalic, kBold};
      part(pg, s, p, p == bib_start, "chapter*.2", "Bibliography", "BIBLIOGRAPHY");
      // Twenty entries take at most 47 lines, as up to seven have an address. Even below the title
      // on the first page that ends near 126, above the limit of 80, so each entry gets its
      // destination.
      for (int e = (p - bib_start) * 20; e < (p - bib_start + 1) * 20 && s.y > 80; ++e) {
        pg.dests.emplace_back(cite_name(e), "/XYZ 71 " + num(s.y + 10) + " null");
        s.line(key[kRoman], 9.963, "[" + std::to_string(e + 1) + "] " + words(rng, 9));
        s.line(key[kItalic], 9.963, words(rng, 8), 18);
        if (e % 3 == 0) {
          const std::string url = "https://example.invalid/bib/" + std::to_string(e);
          s.line(key[kRoman], 9.963, url, 18);
          link_here(18, url, kRoman, 9.963, url, true);
        }
      }
      s.end();
    } else {
      // The index: two columns of terms, each with one to three page links.
      pg.fonts = {kRoman, kBold, kItalic};
      part(pg, s, p, p == index_start, "chapter*.3", "Index", "INDEX");
      // Kept so that both columns start at the same height, below the title on the first page.
      const double top = s.y;
      for (int col = 0; col < 2; ++col) {
        s.y = top;
        s.x = col ? 318 : kLeft;
        for (int l = 0; s.y > 72; ++l) {
          std::string term = words(rng, 1 + static_cast<int>(rng() % 2)) + ", ";
          const int refs = 1 + static_cast<int>(rng() % 3);
          std::vector<std::string> pages;
          // The numbers stay in the order drawn and may repeat; each still gets its own link.
          for (int r = 0; r < refs; ++r) pages.push_back(label(front + some_body(p * 977 + col * 101 + l * 7 + r)));
          std::string text = term;
          for (int r = 0; r < refs; ++r) text += pages[static_cast<size_t>(r)] + (r + 1 < refs ? ", " : "");
          s.line(key[kRoman], 8.966, text, l % 5 ? 10 : 0);
          // Where the first number starts, behind the indent and the term. The loop then moves on
          // by the width of each number with its comma, matching how text was put together.
          double at = (l % 5 ? 10 : 0) + doc.font(kRoman).width(term, 8.966);
          for (int r = 0; r < refs; ++r) {
            const std::string& pn = pages[static_cast<size_t>(r)];
            pg.links.push_back(Link{s.x + at - 1, s.y + s.leading - 3, s.x + at + doc.font(kRoman).width(pn, 8.966) + 1,
                                    s.y + s.leading + 7.5, "page." + pn, false});
            at += doc.font(kRoman).width(pn + ", ", 8.966);
          }
        }
        s.end();
      }
    }
    doc.ship(pg);
  }
  // Must agree with label(): roman numbers from the first page, then decimals that start again at
  // 1 on page index front. Otherwise viewers would show other numbers than those printed.
  const std::string labels = "/PageLabels << /Nums [ 0 << /S /r >> " + std::to_string(front) + " << /S /D >> ] >>\n";
  return doc.finish(path, outline, labels);
}

}  // namespace bench
