// PDF syntax read straight from a file's bytes: the values of a dictionary's keys, as the object
// index and the page scan need them (pdflib_index.cpp, pdflib_pagescan.cpp).
#pragma once

#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_memo.h"
#include "shared/pdf/pdflib_raw.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pdfimpl {

inline constexpr int kMaxValueDepth = 64;  // nesting inside one dictionary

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
  // Keys whose arrays of plain references are only counted (bit k: names[k]): their items are
  // passed over; any other value is read as for the other keys. An array's i is how many items it
  // has. A page's /Annots lists a link every few bytes; the scan only asks whether there are any.
  uint64_t counted = 0;
};

class Reader {
public:
  Reader(const char* begin, const char* end, StringKey* strings = nullptr)
      : p_(begin), end_(end), strings_(strings && strings->index ? strings : nullptr) {}

  void space() { p_ = skip_space(p_, end_); }

  std::string_view word() {
    const char* s = p_;
    while (p_ < end_ && is_regular(*p_)) ++p_;
    return {s, static_cast<size_t>(p_ - s)};
  }

  // "N G obj" for the object expected.
  // Looked for in the few bytes at its offset only: a file cut off and padded (zeros are white
  // space) would otherwise be scanned to its end for every object listed there; beyond the look
  // the object is QPDF's to find.
  bool header(QPDFObjGen og) {
    // As objects mostly begin, where the offset points: "N G obj", single spaces, read at once.
    if (end_ - p_ >= 7 && p_[0] >= '0' && p_[0] <= '9') {
      const char* q = p_;
      long long n = 0, g = 0;
      auto number = [&](long long& v) {
        const char* from = q;
        while (q < end_ && *q >= '0' && *q <= '9' && q - from < 18) v = v * 10 + (*q++ - '0');
        return q > from && q < end_ && *q == ' ';
      };
      if (number(n) && ++q < end_ && *q >= '0' && *q <= '9' && number(g) && end_ - q >= 4 && q[1] == 'o' &&
          q[2] == 'b' && q[3] == 'j' && (end_ - q == 4 || !is_regular(q[4]))) {
        p_ = q + 4;
        return n == og.getObj() && g == og.getGen();
      }
    }
    const char* end = end_;
    const char* from = p_;
    if (end_ - p_ > kHeaderLook) end_ = p_ + kHeaderLook;
    space();
    const bool found = p_ < end_;
    end_ = end;
    read_counts().header_bytes += static_cast<unsigned long long>(p_ - from);
    if (!found) return false;
    long long n = 0, g = 0;
    if (!digits(word(), n)) return false;
    space();
    if (!digits(word(), g)) return false;
    space();
    return word() == "obj" && n == og.getObj() && g == og.getGen();
  }

  // A dictionary: the values of the keys asked for into vals, the rest skipped.
  bool dict(const Keys& keys, Val* vals, int depth = 1) {
    if (depth > kMaxValueDepth || !open_dict()) return false;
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
        const char* from = p_++;
        while (p_ < end_ && is_regular(*p_)) ++p_;
        seen(from);
      }
      if (slot < 0) {
        if (!skip(depth)) return false;
      } else {
        vals[slot].reset();
        if (slot < 64 && (keys.counted >> slot & 1) && counted_refs(vals[slot], depth)) continue;
        if (!value(vals[slot], depth, true)) return false;
      }
    }
  }

  // One value (a number, a reference, a name ...), as the dictionary reader reads it.
  bool value_of(Val& v) { return value(v, 1, false); }

  // A dictionary read entry by entry: past its "<<" (false at anything else), then each entry's key
  // (escapes resolved, as QPDF spells names) and where its value's text lies; entry gives 1 at an
  // entry, 0 past the dictionary's end, -1 at anything that is no entry.
  bool open_dict() {
    space();
    if (end_ - p_ < 2 || p_[0] != '<' || p_[1] != '<') return false;
    p_ += 2;
    return true;
  }
  int entry(std::string& key, const char*& from, const char*& to) {
    const int next = dict_next();
    if (next != 0) return next > 0 ? 0 : -1;
    key.clear();
    name(key);
    space();
    from = p_;
    if (!skip(1)) return -1;
    to = p_;
    return 1;
  }
  // Past one value; false when there is none.
  bool skip_value() { return skip(1); }
  // An array's items, one level down (at its "["); false for anything else.
  bool items(std::vector<Val>& out) {
    space();
    if (p_ >= end_ || *p_ != '[') return false;
    return array(&out, 1);
  }

  std::string_view word_after_space() {
    space();
    return word();
  }

  bool at_word(std::string_view w) {
    space();
    return word() == w;
  }

  const char* pos() const { return p_; }

  // Whether an encrypted object read so far is a signature's whose strings were decrypted: what
  // was read of it is given up (QPDF reads it; see is_sig_name).
  bool given_up() {
    if (!strings_ || !sig_ || strings_met_ == 0) return false;
    signature_met(*strings_);
    return true;
  }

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
    if (c == '<' || c == '(') {
      if (!(c == '<' ? hex_string() : literal_string())) return false;
      ++strings_met_;
      if (strings_) {
        // An encrypted object's string: its bytes decrypted, written as a literal string.
        static std::string plain;  // room kept (the layer is used from one thread)
        if (!decrypt_string(*strings_, start, p_, plain)) return false;
        put_literal_string(out, plain);
        return true;
      }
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

  // Digits (of an integer, its sign taken off) beyond what 64 bits hold.
  static bool overflows(std::string_view body) {
    while (body.size() > 1 && body[0] == '0') body.remove_prefix(1);
    static constexpr std::string_view kMost = "9223372036854775807";
    return body.size() > kMost.size() || (body.size() == kMost.size() && body > kMost);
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
    const char* from = p_;
    name_text_of(out);
    seen(from);
  }
  void name_text_of(std::string& out) {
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
    const char* from = p_;
    name_escaped(out);
    seen(from);
  }
  void name_escaped(std::string& out) {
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
    const char* after = literal_end(p_, end_);
    p_ = after ? after : end_;
    return after != nullptr;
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
    // A whole number of at most 18 digits, as most are: read in one pass.
    if (!body.empty() && body.size() <= 18) {
      long long i = 0;
      size_t at = 0;
      for (; at < body.size() && body[at] >= '0' && body[at] <= '9'; ++at) i = i * 10 + (body[at] - '0');
      if (at == body.size()) {
        v.kind = Val::Int;
        v.i = negative ? -i : i;
        return true;
      }
    }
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
        // QPDF reads an object holding an integer beyond 64 bits as null: not sure of it here.
        if (overflows(body)) return false;
        v.kind = Val::Odd;  // too long for this reader: QPDF decides what it is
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
      case '/': {
        const char* from = p_++;
        while (p_ < end_ && is_regular(*p_)) ++p_;
        seen(from);
        return true;
      }
      case '[':
        return array(nullptr, depth);
      case '<':
        if (end_ - p_ >= 2 && p_[1] == '<') return skip_dict(depth + 1);
        return hex_string();
      case '(':
        return literal_string();
      default: {
        if (is_delimiter(*p_)) return false;
        // Numbers, keywords, and references ("N G R") as one value.
        const std::string_view t = word();
        if (t.empty()) return false;
        {
          static Val ignored;  // kept from token to token (the layer is used from one thread)
          if (!number(t, ignored) && !t.empty() && (t[0] == '+' || t[0] == '-' || (t[0] >= '0' && t[0] <= '9')) &&
              t.find_first_not_of("+-0123456789") == std::string_view::npos)
            return false;  // an integer QPDF cannot convert
        }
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

  // A dictionary (p_ at its "<<") passed over.
  bool skip_dict(int depth) {
    const char* start = p_;
    const char* end = nullptr;
    if (skipped_memo().find(p_, end_, depth, end)) {
      p_ = end;
      return true;
    }
    if (!dict(Keys{nullptr, 0}, nullptr, depth)) return false;
    skipped_memo().keep(start, p_, end_, depth, {});
    return true;
  }

  // "N G R" at q read at once (numbers of up to nine digits, blanks between them but no comment):
  // where it ends; null at anything else (read as any value is). Each taken as values cost some
  // 300 instructions, and a page's /Annots lists a link every few bytes.
  [[gnu::always_inline]] const char* plain_ref(const char* q, QPDFObjGen& og, long long& number) const {
    long long part[2] = {0, 0};
    for (long long& v : part) {
      const char* from = q;
      while (q < end_ && *q >= '0' && *q <= '9' && q - from < 10) v = v * 10 + (*q++ - '0');
      if (q == from || q - from > 9 || q >= end_ || !is_space(*q)) return nullptr;
      while (q < end_ && is_space(*q)) ++q;
    }
    if (q >= end_ || *q != 'R' || (q + 1 < end_ && is_regular(q[1]))) return nullptr;
    number = part[0];
    og = QPDFObjGen(static_cast<int>(part[0]), static_cast<int>(part[1]));
    return q + 1;
  }

  // An array of references only passed over at once, p_ past its "[", their count added to count.
  // False, p_ kept, at anything else in it.
  bool skip_refs(long long* count) {
    const char* q = p_;
    long long n = 0;
    QPDFObjGen og;
    long long number = 0;
    for (;;) {
      while (q < end_ && is_space(*q)) ++q;
      if (q < end_ && *q == ']') break;
      q = plain_ref(q, og, number);
      if (!q) return false;
      ++n;
    }
    p_ = q + 1;
    if (count) *count += n;
    return true;
  }

  // An array of plain references at p_ counted into v, its items not kept (see Keys::counted);
  // false, p_ kept, at any other value.
  bool counted_refs(Val& v, int depth) {
    space();
    if (p_ >= end_ || *p_ != '[' || depth + 1 > kMaxValueDepth) return false;
    const char* const at = p_++;
    if (skip_refs(&v.i)) {
      v.kind = Val::Array;
      return true;
    }
    p_ = at;
    return false;
  }

  // An array: its items read one level down into items, or passed over when items is null; how
  // many there are into count.
  bool array(std::vector<Val>* items, int depth, long long* count = nullptr) {
    ++p_;  // '['
    // (Items one level down: no deeper than a value may lie.)
    bool refs_at_once = depth + 1 <= kMaxValueDepth;
    if (!items && refs_at_once && skip_refs(count)) return true;
    for (;;) {
      space();
      if (p_ >= end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (count) ++*count;
      if (!items) {
        if (!skip(depth + 1)) return false;
        continue;
      }
      Val& item = items->emplace_back();
      if (refs_at_once && *p_ >= '0' && *p_ <= '9') {
        if (const char* past = plain_ref(p_, item.ref, item.i)) {
          item.kind = Val::Ref;
          p_ = past;
          continue;
        }
        refs_at_once = false;  // numbers (a box): not looked for again in this array
      }
      if (!value(item, depth + 1, false)) return false;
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
      return array(keep_items ? &v.items : nullptr, depth, &v.i);
    }
    if (c == '<') {
      if (end_ - p_ >= 2 && p_[1] == '<') {
        v.kind = Val::Dict;
        if (keep_items) {
          // A dictionary given on the page (its resources, its group): kept as text, so that pages
          // whose dictionaries are equal can be told to draw the same.
          const char* start = p_;
          const char* end = nullptr;
          // What the memo knows of an encrypted object's value holds no string.
          if (const std::string* known = canonical_memo().find(p_, end_, depth, end, strings_ != nullptr)) {
            v.text = *known;
            v.has_text = true;
            p_ = end;
            return true;
          }
          const unsigned strings = strings_met_;
          if (canonical(v.text, depth)) {
            v.has_text = true;
            canonical_memo().keep(start, p_, end_, depth, v.text, strings_met_ != strings);
            return true;
          }
          v.text.clear();
          p_ = start;
        }
        return skip_dict(depth + 1);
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
  StringKey* strings_;  // what decrypts the strings canonical writes (none: as stored)
  unsigned strings_met_ = 0;  // strings canonical wrote
  bool sig_ = false;          // an encrypted object's /Sig met
  // The name from `from` to here, met.
  void seen(const char* from) {
    if (strings_ && !sig_) sig_ = is_sig_name(from, p_);
  }
  std::string key_;
  Val scratch_;
};

inline const Val* present(const Val& v) { return v.kind == Val::None || v.kind == Val::Null ? nullptr : &v; }

// The dictionary of object og, the keys asked for read into vals; false when it cannot be read
// from the bytes (pdflib_index.cpp). Where stream is given, a stream's dictionary is read too
// (*stream set).
bool read_keys(ObjectIndex& index, QPDFObjGen og, const Keys& keys, Val* vals, bool* stream = nullptr);

}  // namespace pdfimpl
