// PDF values read from a file's bytes (pdflib_raw.cpp): copied as text with references renumbered,
// or parsed; false for anything the bytes are not sure of.
#pragma once

#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdfimpl {

// PDF values read from a file's bytes (pdflib_raw.cpp).
class RawLexer;
// n bytes from p written at w (room for them there), w's end given back: the few bytes of a key or
// a value by overlapping moves of a fixed size, where a call to memcpy cost more than the copy.
[[gnu::always_inline]] inline char* copy_short(char* w, const char* p, size_t n) {
  if (n > 64) {
    std::memcpy(w, p, n);
  } else if (n >= 16) {
    for (size_t k = 0; k + 16 < n; k += 16) std::memcpy(w + k, p + k, 16);
    std::memcpy(w + n - 16, p + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(w, p, 8);
    std::memcpy(w + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(w, p, 4);
    std::memcpy(w + n - 4, p + n - 4, 4);
  } else if (n > 0) {
    w[0] = p[0];
    w[n / 2] = p[n / 2];
    w[n - 1] = p[n - 1];
  }
  return w + n;
}
// A number as PDF writes it: sign, digits, at most one point (pdflib_raw.cpp).
bool is_number(std::string_view t);
// The bytes of the string whose text runs from s to e (its delimiters included), as written.
void stored_string_bytes(const char* s, const char* e, std::string& out);
void literal_bytes(const char* s, const char* e, std::string& out);
void hex_bytes(const char* s, const char* e, std::string& out);
// How many of n bytes a literal string escapes (see put_literal_string); before: how many bytes
// just before them can be read too.
inline size_t literal_escapes(const char* bytes, size_t n, size_t before = 0) {
  size_t escapes = 0, at = 0;
#if defined(__SSE2__)
  const __m128i escape = _mm_set1_epi8('\\'), open = _mm_set1_epi8('('), close = _mm_set1_epi8(')'),
                cr = _mm_set1_epi8('\r');
  auto escaped = [&](const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, escape), _mm_cmpeq_epi8(v, open)),
                                                                _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, cr)))));
  };
  for (; at + 16 <= n; at += 16)
    if (const unsigned m = escaped(bytes + at)) escapes += static_cast<size_t>(__builtin_popcount(m));
  if (at < n && n + before >= 16) {
    // The last few bytes, the sixteen that end with them.
    const unsigned tail = static_cast<unsigned>(n - at);
    if (const unsigned m = escaped(bytes + n - 16) & (((1u << tail) - 1) << (16 - tail)))
      escapes += static_cast<size_t>(__builtin_popcount(m));
  } else if (at < n) {
    // The last few bytes, sixteen in room of their own.
    char last[16] = {};
    std::memcpy(last, bytes + at, n - at);
    if (const unsigned m = escaped(last) & ((1u << (n - at)) - 1)) escapes += static_cast<size_t>(__builtin_popcount(m));
  }
#else
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    escapes += c == '\\' || c == '(' || c == ')' || c == '\r';
  }
#endif
  return escapes;
}
// A string's bytes appended to out as a literal string, as short as is safe (how decrypted strings
// are written, as most writers write theirs): a backslash and the parentheses escaped, and a
// carriage return, which a reader would take for a line end.
inline void put_literal_string(std::string& out, std::string_view bytes) {
  const size_t escapes = literal_escapes(bytes.data(), bytes.size());
  const size_t from = out.size();
  out.resize(from + bytes.size() + escapes + 2);
  char* o = out.data() + from;
  *o++ = '(';
  if (escapes == 0) {
    std::memcpy(o, bytes.data(), bytes.size());
    o += bytes.size();
  } else {
    for (const char c : bytes) {
      if (c == '\\' || c == '(' || c == ')' || c == '\r') {
        *o++ = '\\';
        *o++ = c == '\r' ? 'r' : c;
      } else {
        *o++ = c;
      }
    }
  }
  *o = ')';
}
// The same of the bytes out holds from `from` on, in place: their "(" put before them already (at
// from - 1), escaped as put_literal_string escapes them and closed with ")".
inline void close_literal_string(std::string& out, size_t from) {
  const size_t n = out.size() - from;
  const size_t escapes = literal_escapes(out.data() + from, n, std::min<size_t>(from, 16));
  if (escapes == 0) {
    out += ')';
    return;
  }
  out.resize(out.size() + escapes + 1);
  char* const b = out.data() + from;
  char* w = b + n + escapes;  // where the ")" goes; each byte moved back from the last
  *w = ')';
  for (size_t i = n; i-- > 0;) {
    const char c = b[i];
    if (c == '\\' || c == '(' || c == ')' || c == '\r') {
      *--w = c == '\r' ? 'r' : c;
      *--w = '\\';
    } else {
      *--w = c;
    }
  }
}
// One value copied from lx into out, each reference replaced by what ref gives; the value of
// skip_key (in a dictionary at the top) is left out and its text given in *skipped.
bool raw_copy_value(RawLexer& lx, std::string& out, const std::function<std::string(QPDFObjGen)>& ref,
                    std::string_view skip_key = {}, std::string_view* skipped = nullptr);
// The values of keys of dictionary object og as written, references as they stand (empty for an
// absent or null value); false when it cannot be read from the bytes.
bool raw_values(ObjectIndex& index, QPDFObjGen og, const std::string_view* keys, std::string* values, int count);
bool raw_reference(std::string_view text, QPDFObjGen& og);  // the text is one reference
// The same over a dictionary's text.
bool raw_text_values(std::string_view dict, const std::string_view* keys, std::string* values, int count);
// Past one value (p moved); false when there is none.
bool raw_value_end(const char*& p, const char* end);
// An array of whole numbers, or of strings (their bytes), from its text.
bool raw_numbers(std::string_view text, std::vector<unsigned long long>& out);
bool raw_strings(std::string_view text, std::vector<std::string>& out);
bool raw_string(std::string_view text, std::string& out);  // one string's bytes, from its text
// Whether object og is a dictionary (not a stream's): 1 yes, 0 no, -1 the bytes cannot tell; where
// it is read, *length is set to the length of its value's text.
int raw_dictionary(ObjectIndex& index, QPDFObjGen og, size_t* length = nullptr);
// The same over a value's text.
bool raw_copy_text(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref);
// Whether a value's text, read whole before, copies as it stands: no reference, string, dictionary
// or comment in it, and no whole number longer than the layer reads.
bool raw_plain(std::string_view text);
// The same of a text whose sixteen bytes from its start can be read (its own and what follows it):
// a short value at once, in one move of sixteen.
inline bool raw_plain_padded(std::string_view text) {
#if defined(__SSE2__)
  if (text.size() < 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('R')), _mm_cmpeq_epi8(v, _mm_set1_epi8('('))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('%'))))));
    return (stop & ((1u << text.size()) - 1)) == 0;  // so short a value holds no run of 19 digits
  }
#endif
  return raw_plain(text);
}
// The same, the value of skip_key (in a dictionary at the top) left out and its text given in *skipped.
bool raw_copy_text_skipping(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref,
                            std::string_view skip_key, std::string_view* skipped);
// An object's value copied from its bytes (from just after "N G obj" when top); a stream's
// dictionary without its /Length, whose text is given in length_text, *stream set and *after just
// past its "stream" keyword.
// strings: what decrypts the object's strings (locate_object's), which are written decrypted.
bool raw_copy_object(const char* b, const char* e, bool top, std::string& text, std::string_view& length_text,
                     bool& stream, const char*& after, const std::function<std::string(QPDFObjGen)>& ref,
                     StringKey* strings = nullptr);
// Object og's value parsed from the bytes, references made what ref gives; a stream's dictionary
// (*stream set). False unless the object ends where it should ("endobj", or "stream" after a
// dictionary): QPDF then reads it.
// A value of shared->key at the top of the dictionary is the one held for its bytes (see
// SharedValues).
bool parse_object(ObjectIndex& index, QPDFObjGen og, QPDFObjectHandle& v,
                  const std::function<QPDFObjectHandle(QPDFObjGen)>& ref, bool* stream = nullptr,
                  std::string_view skip_key = {}, SharedValues* shared = nullptr);
// The same for an object of the file's body whose bytes start at b (just past "N G obj"), its
// strings decrypted by `strings` where given.
bool parse_top_object(const char* b, const char* e, QPDFObjectHandle& v,
                      const std::function<QPDFObjectHandle(QPDFObjGen)>& ref, bool* stream = nullptr,
                      std::string_view skip_key = {}, SharedValues* shared = nullptr, StringKey* strings = nullptr);
// The entries of a name tree (tree) or of a dictionary of names (a catalog's /Dests) from their
// bytes, the tree or dictionary given by the text of its value (a reference, or written in place):
// each name's bytes (for a dictionary: the key without its "/") and its value's text. False when any
// node cannot be read from the bytes: QPDF then reads it.
bool raw_name_entries(ObjectIndex& index, std::string_view root, bool tree,
                      const std::function<void(std::string&&, std::string_view)>& entry);
// The nodes of a name tree in the order readers walk it, each given by the text that gives it (a
// reference, or a dictionary written in place): a node's kids pushed in order are taken first to
// last. take: false past a million nodes; enter: false for a node met before (a loop, or a node
// listed twice under any generation: QPDF decides), each noted by a bit of its number.
class NameNodes {
public:
  explicit NameNodes(std::string_view root) : todo_{std::string(root)} {}
  bool more() const { return !todo_.empty(); }
  bool take(std::string& text) {
    text = std::move(todo_.back());
    todo_.pop_back();
    return ++taken_ <= 1000000;
  }
  bool enter(QPDFObjGen og) {
    const size_t n = static_cast<size_t>(og.getObj());
    if (seen_.size() <= n) seen_.resize(std::max(n + 1, seen_.size() * 2));
    if (seen_[n]) return false;
    seen_[n] = true;
    return true;
  }
  size_t pushed() const { return todo_.size(); }
  void push(std::string_view kid) { todo_.emplace_back(kid); }
  void first_taken_first(size_t from) { std::reverse(todo_.begin() + static_cast<std::ptrdiff_t>(from), todo_.end()); }

private:
  std::vector<std::string> todo_;
  std::vector<bool> seen_;
  size_t taken_ = 0;
};
// The entries of dictionary object og from its bytes: each key as written and its value's text
// (in an encrypted file a value holding strings with them decrypted, valid until the entries of
// another object are read). False when the bytes cannot be sure of it (or entry gives false).
bool raw_entries(ObjectIndex& index, QPDFObjGen og, const std::function<bool(std::string_view, std::string_view)>& entry);
// The same over a dictionary's text.
bool raw_text_entries(std::string_view dict, const std::function<bool(std::string_view, std::string_view)>& entry);
// The objects a list of references lists, given as its text (the array, or a reference to it);
// nulls are left out. False for anything else, or where `others_out`, any other value left out
// too (a number, a name, a dictionary between a page's content streams draws nothing).
bool raw_ref_list(ObjectIndex& index, std::string_view text, std::vector<QPDFObjGen>& refs, bool others_out = false);
// References met while parsing a value to look at it, given as marked strings: looking makes no
// object of the output for them (no stand-in for every font and image a value names).
struct RefMarks {
  std::vector<QPDFObjGen> refs;
  QPDFObjectHandle make(QPDFObjGen r) {
    refs.push_back(r);
    return QPDFObjectHandle::newString(mark() + std::to_string(refs.size() - 1));
  }
  // The reference v marks, or null.
  const QPDFObjGen* of(QPDFObjectHandle v) const {
    if (!v.isString()) return nullptr;
    const std::string s = v.getStringValue();
    if (s.size() <= mark().size() || s.compare(0, mark().size(), mark()) != 0) return nullptr;
    const size_t i = std::strtoul(s.c_str() + mark().size(), nullptr, 10);
    return i < refs.size() ? &refs[i] : nullptr;
  }
  auto maker() {
    return [this](QPDFObjGen r) { return make(r); };
  }
  static const std::string& mark() {
    static const std::string m = std::string("\0ref\0", 5);
    return m;
  }
};
// An explicit destination read from its text as a link keeps it: its first item (a page by
// reference, a page by its number, or neither) and the view after it, each item followed by a
// space, numbers, names and booleans as they are written out, a reference made null. False for
// anything else (a string, a nested value, a name with escapes): the value is then parsed.
struct RawDest {
  enum First { kNeither, kPage, kNumber } first = kNeither;
  QPDFObjGen page;
  long long number = 0;
  std::string view;
};
bool raw_dest(std::string_view text, RawDest& out);
// Object og as a named destination's value: such an array, or a dictionary whose /D is one written
// in place. False for anything else (a value given by reference again, a stream).
bool raw_object_dest(ObjectIndex& index, QPDFObjGen og, RawDest& out);
// A value parsed from its text, references made what ref gives.
bool parse_text(std::string_view text, QPDFObjectHandle& v, const std::function<QPDFObjectHandle(QPDFObjGen)>& ref);
// Where a stream's data end when its /Length cannot say (wrong, a reference to the stream itself, a
// loop, no number): at the "endstream" that ends the object ("endobj" after it), not at the word
// within the data, the end of line before it left out, as viewers read such a stream; the word is
// looked for up to the next object's header only, and with none before it the data are as long as
// `length` says (*by_length set). b: just past the object's "N G obj". False unless a dictionary and
// "stream" follow, and an "endstream" or a length that fits.
bool raw_stream_to_endstream(const char* b, const char* e, const char*& data, size_t& size, long long length = -1,
                             bool* by_length = nullptr);
// Whether a stream's data as long as `length` (-1: no whole number) end at its "endstream"; b as
// above: 1 they do, 0 they do not, -1 the bytes give nothing to go by.
int raw_length_told(const char* b, const char* e, long long length);
// Just past object og's "N G obj" at offset of a file's bytes (within the header look), or null.
const char* raw_object_at(const char* data, size_t size, unsigned long long offset, QPDFObjGen og);

}  // namespace pdfimpl
