// The page list of an input read straight from the file's bytes. QPDF parses every page object
// it is asked about into a tree of shared objects (some 8 µs a page, and as long again to free
// them), so a card run of twenty thousand pages cost a third of a second before the first sheet.
// The pages a job draws are read by QPDF as they are used; the others only ever need their boxes,
// their turn and the objects they draw with, which this reader takes from the page dictionaries'
// text. Anything it is not sure of sends the file, or the page, back to QPDF.
#include "shared/pdf/pdflib_impl.h"

#include "shared/page_geometry.h"

#include <qpdf/QPDFXRefEntry.hh>

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

namespace pdfimpl {
namespace {

constexpr int kMaxTreeDepth = 5000;    // as QPDF's page tree walk is allowed (see page_tree_ok)
constexpr int kMaxValueDepth = 64;     // nesting inside one page dictionary
constexpr size_t kMaxInflated = 64u << 20;


// One value of a page dictionary, as far as the scan needs it.
struct Val {
  enum Kind { None, Null, Int, Real, Ref, Name, Array, Dict, Other, Odd } kind = None;
  long long i = 0;
  double num = 0;
  QPDFObjGen ref;
  std::string name;
  std::vector<Val> items;  // an array's items when they were kept
  std::string text;        // a dictionary's value, written as equal values are (see Reader::canonical)
  bool has_text = false;

  // Back to absent, keeping what was allocated for the next value.
  void reset() {
    kind = None;
    i = 0;
    num = 0;
    ref = QPDFObjGen();
    name.clear();
    items.clear();
    text.clear();
    has_text = false;
  }
};

// The keys a dictionary is read for, and their values (None when absent; a later entry of the
// same key wins, as QPDF reads it).
struct Keys {
  const std::string_view* names;
  int count;
};

class Reader {
public:
  Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

  void space() {
    while (p_ < end_) {
      if (is_space(*p_)) {
        ++p_;
      } else if (*p_ == '%') {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
      } else {
        break;
      }
    }
  }

  std::string_view word() {
    const char* s = p_;
    while (p_ < end_ && is_regular(*p_)) ++p_;
    return {s, static_cast<size_t>(p_ - s)};
  }

  // "N G obj" for the object expected.
  bool header(QPDFObjGen og) {
    space();
    long long n = 0, g = 0;
    if (!digits(word(), n)) return false;
    space();
    if (!digits(word(), g)) return false;
    space();
    return word() == "obj" && n == og.getObj() && g == og.getGen();
  }

  // A dictionary: the values of the keys asked for into vals, the rest skipped.
  bool dict(const Keys& keys, Val* vals, int depth = 1) {
    if (depth > kMaxValueDepth) return false;
    space();
    if (end_ - p_ < 2 || p_[0] != '<' || p_[1] != '<') return false;
    p_ += 2;
    for (;;) {
      const int next = dict_next();
      if (next != 0) return next > 0;
      int slot = -1;
      if (keys.count > 0) {
        key_.clear();
        name(key_);
        for (int k = 0; k < keys.count; ++k)
          if (key_ == keys.names[k]) slot = k;
      } else {
        ++p_;
        while (p_ < end_ && is_regular(*p_)) ++p_;
      }
      if (slot < 0) {
        if (!skip(depth)) return false;
      } else {
        vals[slot].reset();
        if (!value(vals[slot], depth, true)) return false;
      }
    }
  }

  bool at_word(std::string_view w) {
    space();
    return word() == w;
  }

  const char* pos() const { return p_; }

  // Inside a dictionary: 0 at its next key, 1 past its end, -1 at anything else.
  int dict_next() {
    space();
    if (p_ >= end_) return -1;
    if (*p_ == '>') {
      if (end_ - p_ < 2 || p_[1] != '>') return -1;
      p_ += 2;
      return 1;
    }
    return *p_ == '/' ? 0 : -1;
  }

  // One value appended to out in a form that is the same for equal values: a dictionary's entries
  // in the order of their keys (a key given twice counts once, with its last value, as QPDF reads
  // it), names with their escapes resolved and written again one way, and everything else as
  // written (a value written two ways reads as two values: pages then keep their own forms). False
  // for what is no value. Keys come in order as most producers write them; only a dictionary that
  // does not is sorted.
  bool canonical(std::string& out, int depth) {
    if (depth > kMaxValueDepth) return false;
    space();
    if (p_ >= end_) return false;
    const char c = *p_;
    if (c == '/') {
      name_text(out);
      return true;
    }
    if (c == '[') {
      ++p_;
      out += '[';
      for (bool first = true;; first = false) {
        space();
        if (p_ >= end_) return false;
        if (*p_ == ']') {
          ++p_;
          out += ']';
          return true;
        }
        if (!first) out += ' ';
        if (!canonical(out, depth + 1)) return false;
      }
    }
    if (c == '<' && end_ - p_ >= 2 && p_[1] == '<') return dict_text(out, depth);
    const char* start = p_;
    if (c == '<') {
      if (!hex_string()) return false;
    } else if (c == '(') {
      if (!literal_string()) return false;
    } else if (is_delimiter(c)) {
      return false;
    } else {
      const std::string_view t = word();
      if (t == "null" || t == "true" || t == "false") {
        out += t;
        return true;
      }
      scratch_.reset();
      if (t.empty() || !number(t, scratch_)) return false;
      if (scratch_.kind == Val::Int && scratch_.i >= 0 && t[0] != '+') {
        // "N G R": a reference, written with single spaces.
        const char* back = p_;
        space();
        long long gen = 0;
        const std::string_view g = word();
        if (digits(g, gen)) {
          space();
          if (p_ < end_ && *p_ == 'R' && (p_ + 1 == end_ || !is_regular(p_[1]))) {
            ++p_;
            out += t;
            out += ' ';
            out += g;
            out += " R";
            return true;
          }
        }
        p_ = back;
      }
    }
    out.append(start, static_cast<size_t>(p_ - start));
    return true;
  }

  static bool digits(std::string_view t, long long& out) {
    if (t.empty() || t.size() > 18) return false;
    long long v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return true;
  }

private:
  static bool plain(char ch) { return ch > ' ' && ch < 0x7F && ch != '#' && is_regular(ch); }

  // The name at p_ appended to out with every byte that is not a plain regular character as #xx.
  void name_text(std::string& out) {
    const char* s = p_ + 1;
    const char* e = s;
    while (e < end_ && plain(*e)) ++e;
    if (e == end_ || !is_regular(*e)) {
      // Written without escapes, as names mostly are.
      out.append(p_, static_cast<size_t>(e - p_));
      p_ = e;
      return;
    }
    key_.clear();
    name(key_);
    static const char* hex = "0123456789ABCDEF";
    out += '/';
    for (size_t k = 1; k < key_.size(); ++k) {
      const char ch = key_[k];
      if (plain(ch)) {
        out += ch;
      } else {
        out += '#';
        out += hex[static_cast<unsigned char>(ch) >> 4];
        out += hex[static_cast<unsigned char>(ch) & 15];
      }
    }
  }

  // A dictionary (p_ at its "<<") appended to out by canonical().
  bool dict_text(std::string& out, int depth) {
    const char* body = p_ + 2;
    const size_t mark = out.size();
    // As written, while every key comes after the one before it.
    p_ = body;
    out += "<<";
    size_t prev_at = 0, prev_len = 0;
    for (;;) {
      const int next = dict_next();
      if (next < 0) return false;
      if (next > 0) {
        out += ">>";
        return true;
      }
      const size_t at = out.size();
      name_text(out);
      const size_t len = out.size() - at;
      if (prev_len && std::string_view(out).substr(prev_at, prev_len) >= std::string_view(out).substr(at, len)) break;
      prev_at = at;
      prev_len = len;
      out += ' ';
      if (!canonical(out, depth + 1)) return false;
      out += ' ';
    }
    // Out of order, or a key given twice: sorted.
    out.resize(mark);
    p_ = body;
    std::map<std::string, std::string> entries;
    std::string key;
    for (;;) {
      const int next = dict_next();
      if (next < 0) return false;
      if (next > 0) break;
      key.clear();
      name_text(key);
      std::string& v = entries[key];
      v.clear();
      if (!canonical(v, depth + 1)) return false;
    }
    out += "<<";
    for (const auto& [k, v] : entries) {
      out += k;
      out += ' ';
      out += v;
      out += ' ';
    }
    out += ">>";
    return true;
  }

  void name(std::string& out) {
    out += *p_++;  // '/', kept as QPDF spells names
    while (p_ < end_ && is_regular(*p_)) {
      if (*p_ == '#' && end_ - p_ >= 3 && std::isxdigit(static_cast<unsigned char>(p_[1])) &&
          std::isxdigit(static_cast<unsigned char>(p_[2]))) {
        auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        out += static_cast<char>(hex(p_[1]) * 16 + hex(p_[2]));
        p_ += 3;
      } else {
        out += *p_++;
      }
    }
  }

  bool literal_string() {
    int depth = 0;
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '\\') {
        if (p_ < end_) ++p_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  bool hex_string() {
    const char* close = static_cast<const char*>(std::memchr(p_, '>', static_cast<size_t>(end_ - p_)));
    if (!close) return false;
    p_ = close + 1;
    return true;
  }

  static bool number(std::string_view t, Val& v) {
    size_t k = 0;
    bool negative = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) negative = t[k++] == '-';
    const std::string_view body = t.substr(k);
    size_t dots = 0, figures = 0;
    for (char c : body) {
      if (c == '.') ++dots;
      else if (c >= '0' && c <= '9') ++figures;
      else return false;
    }
    if (dots > 1 || figures == 0) return false;
    if (dots == 0) {
      long long i = 0;
      if (!digits(body, i)) {
        v.kind = Val::Odd;  // too long for an integer: QPDF decides what it is
        return true;
      }
      v.kind = Val::Int;
      v.i = negative ? -i : i;
      return true;
    }
    if (figures <= 15) {
      // Digits over a power of ten, both exact: the quotient is the decimal correctly rounded, as
      // the general conversion gives it.
      static const double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      long long m = 0;
      for (char c : body)
        if (c != '.') m = m * 10 + (c - '0');
      const size_t decimals = body.size() - 1 - body.find('.');
      v.kind = Val::Real;
      v.num = static_cast<double>(negative ? -m : m) / kTens[decimals];
      return true;
    }
    double d = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(d) || d > 1e15) {
      v.kind = Val::Odd;
      return true;
    }
    v.kind = Val::Real;
    v.num = negative ? -d : d;
    return true;
  }

  // Any value, passed over.
  bool skip(int depth) {
    if (depth > kMaxValueDepth) return false;
    space();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '/':
        ++p_;
        while (p_ < end_ && is_regular(*p_)) ++p_;
        return true;
      case '[':
        return array(nullptr, depth);
      case '<':
        if (end_ - p_ >= 2 && p_[1] == '<') return dict(Keys{nullptr, 0}, nullptr, depth + 1);
        return hex_string();
      case '(':
        return literal_string();
      default: {
        if (is_delimiter(*p_)) return false;
        // Numbers, keywords, and references ("N G R") as one value.
        const std::string_view t = word();
        if (t.empty()) return false;
        long long n = 0, gen = 0;
        if (digits(t, n)) {
          const char* back = p_;
          space();
          if (digits(word(), gen)) {
            space();
            if (p_ < end_ && *p_ == 'R' && (p_ + 1 == end_ || !is_regular(p_[1]))) {
              ++p_;
              return true;
            }
          }
          p_ = back;
        }
        return true;
      }
    }
  }

  // An array: its items read one level down into items, or passed over when items is null.
  bool array(std::vector<Val>* items, int depth) {
    ++p_;  // '['
    for (;;) {
      space();
      if (p_ >= end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (!items) {
        if (!skip(depth + 1)) return false;
        continue;
      }
      items->emplace_back();
      if (!value(items->back(), depth + 1, false)) return false;
    }
  }

  // A value with what the scan reads of it: scalars, references, and an array's items one level
  // down when keep_items.
  bool value(Val& v, int depth, bool keep_items) {
    if (depth > kMaxValueDepth) return false;
    space();
    if (p_ >= end_) return false;
    const char c = *p_;
    if (c == '/') {
      v.kind = Val::Name;
      name(v.name);
      return true;
    }
    if (c == '[') {
      v.kind = Val::Array;
      return array(keep_items ? &v.items : nullptr, depth);
    }
    if (c == '<') {
      if (end_ - p_ >= 2 && p_[1] == '<') {
        v.kind = Val::Dict;
        if (keep_items) {
          // A dictionary given on the page (its resources, its group): kept as text, so that pages
          // whose dictionaries are equal can be told to draw the same.
          const char* start = p_;
          if (canonical(v.text, depth)) {
            v.has_text = true;
            return true;
          }
          v.text.clear();
          p_ = start;
        }
        return dict(Keys{nullptr, 0}, nullptr, depth + 1);
      }
      v.kind = Val::Other;
      return hex_string();
    }
    if (c == '(') {
      v.kind = Val::Other;
      return literal_string();
    }
    if (is_delimiter(c)) return false;
    const std::string_view t = word();
    if (t.empty()) return false;
    if (t == "null") {
      v.kind = Val::Null;
      return true;
    }
    if (t == "true" || t == "false") {
      v.kind = Val::Other;
      return true;
    }
    if (!number(t, v)) return false;
    if (v.kind == Val::Int && v.i >= 0 && t[0] != '+') {
      // "N G R": a reference.
      const char* back = p_;
      space();
      long long gen = 0;
      if (digits(word(), gen)) {
        space();
        if (p_ < end_ && *p_ == 'R' && (p_ + 1 == end_ || !is_regular(p_[1]))) {
          ++p_;
          if (v.i > INT_MAX || gen > INT_MAX) {
            v.kind = Val::Odd;
            return true;
          }
          v.kind = Val::Ref;
          v.ref = QPDFObjGen(static_cast<int>(v.i), static_cast<int>(gen));
          return true;
        }
      }
      p_ = back;
    }
    return true;
  }

  const char* p_;
  const char* end_;
  std::string key_;
  Val scratch_;
};

const Val* present(const Val& v) { return v.kind == Val::None || v.kind == Val::Null ? nullptr : &v; }

// Where the file's objects are: its own bytes and its decompressed object streams.
class Objects {
public:
  Objects(QPDF& pdf, const char* data, size_t size, bool mapped) : data_(data), size_(size), mapped_(mapped) {
    const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
    // Indexed by object number; a table whose numbers are far sparser than its entries (a damaged
    // or hostile one) is left to QPDF rather than given a vector of that length.
    const int highest = table.empty() ? 0 : table.rbegin()->first.getObj();
    if (highest <= 0 || static_cast<size_t>(highest) > 4 * table.size() + 4096) return;
    xref_.resize(static_cast<size_t>(highest) + 1);
    for (const auto& [og, e] : table)
      if (og.getObj() > 0) xref_[static_cast<size_t>(og.getObj())] = {og.getGen(), e};
  }

  // Where object og's value lies: from just after its "N G obj" in the file (top_level), or from
  // its place in its object stream, to the end of the bytes that hold it.
  bool locate(QPDFObjGen og, const char*& begin, const char*& end, bool& top_level) {
    const Entry* entry = find(og);
    if (!entry) return false;
    const QPDFXRefEntry& e = entry->e;
    if (e.getType() == 1) {
      const qpdf_offset_t at = e.getOffset();
      if (at < 0 || static_cast<size_t>(at) >= size_) return false;
      Reader r(data_ + at, data_ + size_);
      if (!r.header(og)) return false;
      begin = r.pos();
      end = data_ + size_;
      top_level = true;
      return true;
    }
    if (e.getType() == 2) {
      if (og.getGen() != 0) return false;
      const Stream* s = stream(e.getObjStreamNumber());
      const int index = e.getObjStreamIndex();
      if (!s || index < 0 || static_cast<size_t>(index) >= s->offsets.size()) return false;
      if (s->numbers[static_cast<size_t>(index)] != og.getObj()) return false;
      const size_t from = s->offsets[static_cast<size_t>(index)];
      if (from >= s->data.size()) return false;
      begin = s->data.data() + from;
      end = s->data.data() + s->data.size();
      top_level = false;
      return true;
    }
    return false;
  }

  // Whether the table lists og as an object in use (not free, not out of range).
  bool listed(QPDFObjGen og) const {
    const Entry* entry = find(og);
    return entry && (entry->e.getType() == 1 || entry->e.getType() == 2);
  }

  // Bytes of a mapped file read: once a few hundred kilobytes have been read from the files open,
  // the pages of their mappings are given back (read again from the file, or the system's cache of
  // it, if they are needed again), so that what a job has read does not stay in its memory.
  void note_read(size_t bytes) {
    if (!mapped_ || bytes == 0) return;
    if (read_ == 0) reading().push_back(this);
    read_ += bytes;
    read_total() += bytes;
    if (read_total() < kGiveBackEvery) return;
    for (Objects* o : reading()) o->drop_pages();
    reading().clear();
    read_total() = 0;
  }
  void give_back() {
    if (!mapped_) return;
    if (read_ > 0) reading().erase(std::find(reading().begin(), reading().end(), this));
    drop_pages();
  }

  // An object that is a whole number (a stream's /Length given by reference).
  bool integer(QPDFObjGen og, long long& out) {
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (!locate(og, b, e, top)) return false;
    Reader r(b, e);
    r.space();
    return Reader::digits(r.word(), out);
  }

  // The dictionary of object og, its wanted keys read into vals; false when it cannot be read here.
  bool read(QPDFObjGen og, const Keys& keys, Val* vals) {
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (!locate(og, b, e, top)) return false;
    Reader r(b, e);
    if (!r.dict(keys, vals)) return false;
    return !top || r.at_word("endobj");
  }

private:
  struct Entry {
    int gen = -1;
    QPDFXRefEntry e;
  };
  struct Stream {
    Objects* owner = nullptr;
    int number = 0;
    std::list<Stream*>::iterator place;  // in recent()
    std::string data;
    std::vector<int> numbers;
    std::vector<size_t> offsets;  // from the start of data
  };

  const Entry* find(QPDFObjGen og) const {
    const int n = og.getObj();
    if (n <= 0 || static_cast<size_t>(n) >= xref_.size()) return nullptr;
    const Entry& e = xref_[static_cast<size_t>(n)];
    return e.gen == og.getGen() && e.gen >= 0 ? &e : nullptr;
  }

  bool read_int(QPDFObjGen og, long long& out) {
    const Entry* entry = find(og);
    if (!entry || entry->e.getType() != 1) return false;
    const qpdf_offset_t at = entry->e.getOffset();
    if (at < 0 || static_cast<size_t>(at) >= size_) return false;
    Reader r(data_ + at, data_ + size_);
    if (!r.header(og)) return false;
    r.space();
    return Reader::digits(r.word(), out);
  }

public:
  ~Objects() {
    for (auto& [number, s] : streams_)
      if (s) forget(s.get());
    if (read_ > 0) reading().erase(std::find(reading().begin(), reading().end(), this));
  }
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

private:

  // An object stream, decompressed. Only the most recently used streams of all open files are
  // kept, up to kKeptStreams bytes: what a value points into stays valid until the next stream is
  // loaded.
  const Stream* stream(int number) {
    auto known = streams_.find(number);
    if (known != streams_.end()) {
      if (known->second) {
        recent().splice(recent().begin(), recent(), known->second->place);
        return known->second.get();
      }
      return nullptr;  // known to be unreadable
    }
    std::unique_ptr<Stream> s = load(number);
    Stream* got = s.get();
    if (s) {
      s->owner = this;
      s->number = number;
      kept() += s->data.size();
      while (kept() > kKeptStreams && !recent().empty()) {
        Stream* old = recent().back();
        old->owner->drop(old->number);
      }
      recent().push_front(got);
      s->place = recent().begin();
    }
    streams_.emplace(number, std::move(s));
    return got;
  }

  std::unique_ptr<Stream> load(int number) {
    const QPDFObjGen og(number, 0);
    const Entry* entry = find(og);
    if (!entry || entry->e.getType() != 1) return nullptr;
    const qpdf_offset_t at = entry->e.getOffset();
    if (at < 0 || static_cast<size_t>(at) >= size_) return nullptr;
    Reader r(data_ + at, data_ + size_);
    static const std::string_view names[] = {"/Type", "/N", "/First", "/Length", "/Filter", "/DecodeParms", "/Extends"};
    Val d[7];
    if (!r.header(og) || !r.dict(Keys{names, 7}, d)) return nullptr;
    if (!r.at_word("stream")) return nullptr;
    const char* p = r.pos();
    if (p < data_ + size_ && *p == '\r') ++p;
    if (p < data_ + size_ && *p == '\n') ++p;
    const Val* type = present(d[0]);
    const Val* n = present(d[1]);
    const Val* first = present(d[2]);
    const Val* length = present(d[3]);
    const Val* filter = present(d[4]);
    if (!type || type->kind != Val::Name || type->name != "/ObjStm") return nullptr;
    if (!n || n->kind != Val::Int || n->i < 0 || n->i > 10000000) return nullptr;
    if (!first || first->kind != Val::Int || first->i < 0) return nullptr;
    if (present(d[5]) || present(d[6])) return nullptr;
    long long len = -1;
    if (length && length->kind == Val::Int) len = length->i;
    else if (length && length->kind == Val::Ref && !read_int(length->ref, len)) return nullptr;
    if (len < 0 || static_cast<size_t>(len) > static_cast<size_t>(data_ + size_ - p)) return nullptr;
    bool flate = false;
    if (filter) {
      if (filter->kind == Val::Name && filter->name == "/FlateDecode") flate = true;
      else if (filter->kind == Val::Array && filter->items.size() == 1 && filter->items[0].kind == Val::Name &&
               filter->items[0].name == "/FlateDecode")
        flate = true;
      else
        return nullptr;
    }
    auto s = std::make_unique<Stream>();
    note_read(static_cast<size_t>(len));
    if (flate) {
      if (!inflate_all(p, static_cast<size_t>(len), s->data)) return nullptr;
    } else {
      s->data.assign(p, static_cast<size_t>(len));
    }
    // The header: pairs of object number and offset from /First.
    Reader h(s->data.data(), s->data.data() + std::min<size_t>(s->data.size(), static_cast<size_t>(first->i)));
    for (long long k = 0; k < n->i; ++k) {
      long long num = 0, off = 0;
      h.space();
      const bool a = Reader::digits(h.word(), num);
      h.space();
      const bool b = Reader::digits(h.word(), off);
      if (!a || !b || num > INT_MAX) return nullptr;
      s->numbers.push_back(static_cast<int>(num));
      s->offsets.push_back(static_cast<size_t>(first->i) + static_cast<size_t>(off));
    }
    return s;
  }

  static bool inflate_all(const char* in, size_t size, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    out.resize(std::max<size_t>(size * 4, 4096));
    int rc = Z_OK;
    size_t done = 0;
    while (rc == Z_OK) {
      if (done == out.size()) {
        if (out.size() >= kMaxInflated) break;
        out.resize(std::min(out.size() * 2, kMaxInflated));
      }
      z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
      z.avail_out = static_cast<uInt>(out.size() - done);
      rc = inflate(&z, Z_NO_FLUSH);
      done = out.size() - z.avail_out;
      if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
      if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    inflateEnd(&z);
    out.resize(done);
    return rc == Z_STREAM_END;
  }

  const char* data_;
  size_t size_;
  bool mapped_;
  size_t read_ = 0;  // bytes read from the mapping since its pages were last given back (see note_read)
  static constexpr size_t kGiveBackEvery = 512u << 10;
  std::vector<Entry> xref_;  // by object number
  // A job reads a page's objects from several object streams and comes back to them when it writes:
  // below a few megabytes the same streams are inflated again and again (splitting a 2,400-page
  // manual took half as long again with 2 MB kept as with 6 MB, for 2 MB less memory).
  static constexpr size_t kKeptStreams = 6u << 20;
  // Loaded streams of every file, most recently used first, and their bytes (the layer is used
  // from one thread).
  static std::list<Stream*>& recent() {
    static std::list<Stream*> list;
    return list;
  }
  static size_t& kept() {
    static size_t bytes = 0;
    return bytes;
  }
  void drop_pages() {
    madvise(const_cast<char*>(data_), size_, MADV_DONTNEED);
    read_ = 0;
  }
  // Mapped files read since their pages were last given back, and how much.
  static std::vector<Objects*>& reading() {
    static std::vector<Objects*> list;
    return list;
  }
  static size_t& read_total() {
    static size_t bytes = 0;
    return bytes;
  }
  void forget(Stream* s) {
    kept() -= s->data.size();
    recent().erase(s->place);
  }
  void drop(int number) {
    auto it = streams_.find(number);
    forget(it->second.get());
    streams_.erase(it);  // read again if it is needed again
  }
  std::map<int, std::unique_ptr<Stream>> streams_;
};

// A box as rect_of reads it. False when only QPDF can say (a reference, an odd number).
bool read_box(const Val* v, PdfRect& r, bool& has) {
  r = PdfRect{};
  has = false;
  if (!v) return true;
  if (v->kind == Val::Ref || v->kind == Val::Odd) return false;
  if (v->kind != Val::Array) return true;
  double q[4] = {};
  bool numbers = v->items.size() == 4;
  for (const Val& item : v->items) {
    if (item.kind == Val::Ref || item.kind == Val::Odd) return false;
    if (item.kind != Val::Int && item.kind != Val::Real) numbers = false;
  }
  if (!numbers) return true;
  for (int k = 0; k < 4; ++k)
    q[k] = v->items[static_cast<size_t>(k)].kind == Val::Int ? static_cast<double>(v->items[static_cast<size_t>(k)].i)
                                                             : v->items[static_cast<size_t>(k)].num;
  r.Left = std::min(q[0], q[2]);
  r.Right = std::max(q[0], q[2]);
  r.Bottom = std::min(q[1], q[3]);
  r.Top = std::max(q[1], q[3]);
  has = true;
  return true;
}

bool read_rotate(const Val* v, int& rotate) {
  rotate = 0;
  if (!v) return true;
  if (v->kind == Val::Int) {
    if (v->i < INT_MIN || v->i > INT_MAX) return false;
    rotate = static_cast<int>(v->i);
    return true;
  }
  if (v->kind == Val::Real) {
    if (std::fabs(v->num) > 1e9) return false;
    rotate = static_cast<int>(std::lround(v->num));
    return true;
  }
  return v->kind != Val::Ref && v->kind != Val::Odd;
}

// What a page inherits from the nodes above it.
struct Inherited {
  Val media, crop, rotate, resources;
};

enum PageKey { kKids, kParent, kMedia, kCrop, kBleed, kTrim, kArt, kRotate, kContents, kResources, kGroup, kAnnots, kKeys };
const std::string_view kPageKeys[kKeys] = {"/Kids",   "/Parent",  "/MediaBox", "/CropBox",   "/BleedBox", "/TrimBox",
                                      "/ArtBox", "/Rotate",  "/Contents", "/Resources", "/Group",    "/Annots"};

// A value that tells what a page draws with, appended to out: absent, a reference, a dictionary
// given as text, or (with arrays) an array of references.
bool describe(const Val* v, bool arrays, std::string& out) {
  if (!v) {
    out += '-';
  } else if (v->kind == Val::Ref) {
    out += std::to_string(v->ref.getObj()) + ' ' + std::to_string(v->ref.getGen()) + " R";
  } else if (v->kind == Val::Dict && v->has_text) {
    out += v->text;
  } else if (v->kind == Val::Array && arrays && !v->items.empty()) {
    out += '[';
    for (const Val& item : v->items) {
      if (item.kind != Val::Ref) return false;
      out += std::to_string(item.ref.getObj()) + ' ' + std::to_string(item.ref.getGen()) + " R ";
    }
    out += ']';
  } else {
    return false;
  }
  out += ' ';
  return true;
}

// The page's values; false when QPDF must read this page.
bool page_values(const Val* e, const Inherited& up, PageInfo& info, DrawnTexts& texts, std::string& d) {
  auto own_or = [&](PageKey key, const Val& inherited) -> const Val* {
    if (const Val* v = present(e[key])) return v;
    return present(inherited);
  };
  static const std::pair<int, PageKey> boxes[] = {
      {PdfLib::kArtBox, kArt}, {PdfLib::kBleedBox, kBleed}, {PdfLib::kTrimBox, kTrim}};
  for (const auto& [index, key] : boxes)
    if (!read_box(present(e[key]), info.box[index], info.has[index])) return false;
  if (!read_box(own_or(kMedia, up.media), info.box[PdfLib::kMediaBox], info.has[PdfLib::kMediaBox])) return false;
  if (!read_box(own_or(kCrop, up.crop), info.box[PdfLib::kCropBox], info.has[PdfLib::kCropBox])) return false;
  if (!read_rotate(own_or(kRotate, up.rotate), info.rotate)) return false;
  const PdfRect& m = info.box[PdfLib::kMediaBox];
  const PdfRect& c = info.box[PdfLib::kCropBox];
  const PageBox v = visible_box(PageBox{m.Left, m.Bottom, m.Right, m.Top}, PageBox{c.Left, c.Bottom, c.Right, c.Top});
  info.visible = PdfRect{v.left, v.bottom, v.right, v.top};
  // What it draws: its content streams, resources and group, when no annotation draws over it.
  const Val* contents = present(e[kContents]);
  const Val* annots = present(e[kAnnots]);
  const bool no_annots = !annots || (annots->kind == Val::Array && annots->items.empty());
  d.assign("scan ");
  if (contents && no_annots && describe(contents, true, d) && describe(own_or(kResources, up.resources), false, d) &&
      describe(present(e[kGroup]), false, d))
    info.draws = texts.number(d);
  return true;
}

}  // namespace

// The index and the bytes it reads, kept for as long as the import file is open.
class ObjectIndex {
public:
  ObjectIndex(QPDF& pdf, std::shared_ptr<const void> bytes, const char* data, size_t size, bool mapped)
      : bytes_(std::move(bytes)), data_(data), size_(size), objects(pdf, data, size, mapped) {}

private:
  std::shared_ptr<const void> bytes_;

public:
  const char* data_;
  size_t size_;
  Objects objects;
};

std::shared_ptr<ObjectIndex> index_objects(QPDF& pdf, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped) {
  if (!data || size == 0 || pdf.isEncrypted()) return nullptr;
  return std::make_shared<ObjectIndex>(pdf, std::move(bytes), data, size, mapped);
}

bool locate_object(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end, bool& top_level) {
  return index.objects.locate(og, begin, end, top_level);
}
bool object_integer(ObjectIndex& index, QPDFObjGen og, long long& out) { return index.objects.integer(og, out); }
bool object_listed(ObjectIndex& index, QPDFObjGen og) { return index.objects.listed(og); }
std::pair<const char*, size_t> index_bytes(ObjectIndex& index) { return {index.data_, index.size_}; }

void done_with(ObjectIndex& index, const char*, size_t size) { index.objects.note_read(size); }
void give_back(ObjectIndex& index) { index.objects.give_back(); }

bool refs_of(ObjectIndex& index, QPDFObjGen og, std::string_view key, std::vector<QPDFObjGen>& refs) {
  const std::string_view names[] = {key};
  Val v[1];
  refs.clear();
  if (!index.objects.read(og, Keys{names, 1}, v)) return false;
  const Val* value = present(v[0]);
  if (!value) return true;
  if (value->kind != Val::Array) return false;
  for (const Val& item : value->items) {
    if (item.kind == Val::Ref) refs.push_back(item.ref);
    else if (item.kind != Val::Null) return false;
  }
  return true;
}

int has_key(ObjectIndex& index, QPDFObjGen og, std::string_view key) {
  const std::string_view names[] = {key};
  Val v[1];
  if (!index.objects.read(og, Keys{names, 1}, v)) return -1;
  return present(v[0]) ? 1 : 0;
}

bool scan_page_tree(QPDF& pdf, ObjectIndex& index, ScannedTree& out) {
  // The catalog read from the bytes too: QPDF would parse the whole object stream that holds it,
  // and keep it parsed for as long as the file is open.
  Objects& objects = index.objects;
  QPDFObjectHandle catalog = pdf.getTrailer().getKey("/Root");
  if (!catalog.isIndirect()) return false;
  QPDFObjGen pages_og;
  {
    static const std::string_view names[] = {"/Pages"};
    Val v[1];
    if (!objects.read(catalog.getObjGen(), Keys{names, 1}, v) || v[0].kind != Val::Ref) return false;
    pages_og = v[0].ref;
  }
  out.root = catalog.getObjGen();
  const Keys keys{kPageKeys, kKeys};

  struct Node {
    QPDFObjGen og;
    std::vector<QPDFObjGen> kids;
    size_t next = 0;
    Inherited inherited;
  };
  std::set<QPDFObjGen> nodes;  // a node met again is a loop, or a subtree listed twice
  std::vector<Node> stack;

  auto open_node = [&](QPDFObjGen og, const Val* e, const Inherited& up, QPDFObjGen parent) -> bool {
    const Val* kids = present(e[kKids]);
    const Val* p = present(e[kParent]);
    if (parent.isIndirect() ? !(p && p->kind == Val::Ref && p->ref == parent) : p != nullptr) return false;
    if (!kids || kids->kind != Val::Array || !nodes.insert(og).second) return false;
    Node n;
    n.og = og;
    n.kids.reserve(kids->items.size());
    for (const Val& k : kids->items) {
      if (k.kind != Val::Ref) return false;
      n.kids.push_back(k.ref);
    }
    n.inherited = up;
    for (auto [key, slot] : {std::pair{kMedia, &n.inherited.media}, std::pair{kCrop, &n.inherited.crop},
                             std::pair{kRotate, &n.inherited.rotate}, std::pair{kResources, &n.inherited.resources}})
      if (const Val* v = present(e[key])) *slot = *v;
    stack.push_back(std::move(n));
    out.tree.push_back(og);
    return true;
  };

  {
    Val e[kKeys];
    if (!objects.read(pages_og, keys, e)) return false;
    if (!open_node(pages_og, e, Inherited{}, QPDFObjGen())) return false;
  }
  Val e[kKeys];  // one page's values, reused page after page
  DrawnTexts texts;   // freed with the scan: pages keep only their numbers
  std::string text;   // one page's, reused
  while (!stack.empty()) {
    if (stack.size() > static_cast<size_t>(kMaxTreeDepth)) return false;
    Node& n = stack.back();
    if (n.next == n.kids.size()) {
      stack.pop_back();
      continue;
    }
    const QPDFObjGen kid = n.kids[n.next++];
    for (Val& v : e) v.reset();
    if (!objects.read(kid, keys, e)) return false;
    if (present(e[kKids])) {
      const Inherited up = n.inherited;
      const QPDFObjGen parent = n.og;
      if (!open_node(kid, e, up, parent)) return false;
      continue;
    }
    const Val* p = present(e[kParent]);
    if (!p || p->kind != Val::Ref || p->ref != n.og) return false;
    PageInfo info;
    const bool known = page_values(e, n.inherited, info, texts, text);
    out.pages.push_back(kid);
    out.parents.push_back(n.og);
    out.info.push_back(known ? info : PageInfo{});
    out.known.push_back(known ? 1 : 0);
    out.tree.push_back(kid);
  }
  out.texts = texts.next();
  // A page listed twice is two pages to QPDF, which copies one of them: QPDF reads such a tree.
  std::sort(out.tree.begin(), out.tree.end());
  return std::adjacent_find(out.tree.begin(), out.tree.end()) == out.tree.end();
}

}  // namespace pdfimpl
