// PDF values read straight from a file's bytes: copied as text with their references renumbered,
// or parsed into objects of the output. Each reader gives false for anything it is not sure of, and
// the object is then read through QPDF (pdflib_input.cpp).
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_memo.h"
#include "shared/pdf/pdflib_raw.h"


#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <deque>
#include <set>
#include <type_traits>
#include <unordered_map>

namespace pdfimpl {

namespace {

// The layer's table of PDF character classes (pdflib_impl.h).
inline bool space_char(char c) { return is_space(c); }
inline bool delimiter(char c) { return is_delimiter(c); }
inline bool regular(char c) { return is_regular(c); }

bool unsigned_int(std::string_view t, long long& v) {
  if (t.empty() || t.size() > 9) return false;
  v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// A hex digit's value, or -1.
constexpr std::array<signed char, 256> kHexDigits = [] {
  std::array<signed char, 256> v{};
  for (auto& d : v) d = -1;
  for (int i = 0; i < 10; ++i) v[static_cast<size_t>('0' + i)] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) v[static_cast<size_t>('a' + i)] = v[static_cast<size_t>('A' + i)] = static_cast<signed char>(10 + i);
  return v;
}();

#if defined(__SSE2__)
// Which of the 16 bytes at p are hex digits (a bit each), and the digits' values.
inline unsigned hex_digits16(const char* p, __m128i& values) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  // Unsigned x <= n as max(x, n) == n.
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_max_epu8(digit, _mm_set1_epi8(9)), _mm_set1_epi8(9));
  const __m128i is_letter = _mm_cmpeq_epi8(_mm_max_epu8(letter, _mm_set1_epi8(5)), _mm_set1_epi8(5));
  values = _mm_or_si128(_mm_and_si128(is_digit, digit),
                        _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is_digit, is_letter)));
}
#endif

}  // namespace

// Texts kept for views of them: each stays where it is until the texts are begun again (begin), and
// their room is kept for the next (a job reads tens of thousands of links).
class HeldTexts {
public:
  void begin() { used_ = 0; }
  std::string& next() {
    if (used_ == texts_.size()) texts_.emplace_back();
    return texts_[used_++];
  }

private:
  std::deque<std::string> texts_;  // grown at its end, what it holds never moved
  size_t used_ = 0;
};

// PDF syntax read from bytes, one value at a time.
class RawLexer {
public:
  RawLexer(const char* b, const char* e, StringKey* k = nullptr) : p(b), end(e), key(k && k->index ? k : nullptr) {}
  const char* p;
  const char* end;
  StringKey* key;        // what decrypts the strings met (none: they stand as stored)
  unsigned strings = 0;  // strings met
  bool sig = false;      // an encrypted object's /Sig met (see is_sig_name)
  void name(const char* s, const char* e) {
    if (key && !sig) sig = is_sig_name(s, e);
  }
  // Whether an encrypted object read so far is a signature's whose strings were decrypted: what
  // was read of it is given up (QPDF reads it).
  bool given_up() {
    if (!key || !sig || strings == 0) return false;
    signature_met(*key);
    return true;
  }
  // Where a value only passed over is written with its strings decrypted (see dict_entries): texts
  // are taken from `held` at the value's first string, its text as written up to `copied` and each
  // string met written into `spliced`.
  HeldTexts* held = nullptr;
  std::string* spliced = nullptr;
  const char* copied = nullptr;

  [[gnu::always_inline]] void space() { p = skip_space(p, end); }
  std::string_view word() {
    const char* s = p;
    while (p < end && regular(*p)) ++p;
    return {s, static_cast<size_t>(p - s)};
  }
  // After an unsigned integer: " G R" makes it a reference (p moves past the R).
  bool reference_rest(long long& gen) {
    const char* back = p;
    space();
    const std::string_view g = word();
    if (unsigned_int(g, gen)) {
      space();
      if (p < end && *p == 'R' && (p + 1 == end || !regular(p[1]))) {
        ++p;
        return true;
      }
    }
    p = back;
    return false;
  }
  // A literal string from its "(": the raw bytes, escapes kept.
  bool literal(const char*& from) {
    from = p;
    const char* after = literal_end(p, end);
    p = after ? after : end;
    return after != nullptr;
  }
  bool hex(const char*& from) {
    from = p;
    const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
    if (!close) return false;
    const char* q = p + 1;
#if defined(__SSE2__)
    for (__m128i values; close - q >= 16 && hex_digits16(q, values) == 0xffff;) q += 16;
#endif
    for (; q < close; ++q)
      if (hex_digit(*q) < 0 && !space_char(*q)) return false;
    p = close + 1;
    return true;
  }
  static int hex_digit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }
};

bool is_number(std::string_view t) {
  size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  size_t digits = 0, dots = 0;
  for (; k < t.size(); ++k) {
    if (t[k] == '.') ++dots;
    else if (t[k] >= '0' && t[k] <= '9') ++digits;
    else return false;
  }
  return digits > 0 && dots <= 1;
}

namespace {

constexpr int kMaxDepth = 100;

// References of a value only passed over.
struct NullRef {
  std::string operator()(QPDFObjGen) const { return "null"; }
};

// An integer beyond 64 bits: QPDF reads the object holding it as null, where viewers read it as a
// real number (as the layer does while it is one: up to 308 digits).
bool integer_overflows(std::string_view t) {
  static constexpr std::string_view kMost = "9223372036854775807";
  if (t.size() < kMost.size()) return false;  // most numbers: too few digits to overflow
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.find('.') != std::string_view::npos) return false;
  while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
  return t.size() > kMost.size() || (t.size() == kMost.size() && t > kMost);
}

// An integer beyond 64 bits that a double still holds: read as a real.
bool integer_as_real(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
  return t.size() <= 308;
}


// A name as readers take it: #xx escapes read as the bytes they stand for.
std::string name_bytes(std::string_view n) {
  std::string out;
  out.reserve(n.size());
  for (size_t k = 0; k < n.size(); ++k) {
    if (n[k] == '#' && k + 2 < n.size() && std::isxdigit(static_cast<unsigned char>(n[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(n[k + 2]))) {
      auto hex = [](char h) { return h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10; };
      out += static_cast<char>(hex(n[k + 1]) * 16 + hex(n[k + 2]));
      k += 2;
    } else {
      out += n[k];
    }
  }
  return out;
}

// Whether two names as written are one name.
bool same_name(std::string_view a, std::string_view b) {
  if (a.find('#') == std::string_view::npos && b.find('#') == std::string_view::npos) return a == b;
  return name_bytes(a) == name_bytes(b);
}

// The entries of a dictionary being copied: each key as written and where its entry starts in the
// copy, so that a key given again (some producers do) leaves out the entry before it, as readers
// take the last. An entry given again is only marked while copying and the copy closed up once at
// the end, and a large dictionary finds its keys by hash: a dictionary of a quarter of a million
// images is copied in one pass. A few held in place: most dictionaries are small.
class CopiedKeys {
public:
  // A key about to be written at `at`.
  void add(std::string_view key, size_t at) {
    const size_t n = count_;
    if (n < kInPlace) {
      for (size_t k = 0; k < n; ++k)
        if (entry(k).live && same_name(entry(k).key(), key)) {
          drop(k);
          break;
        }
    } else {
      if (by_name_.empty())
        for (size_t k = 0; k < n; ++k)
          if (entry(k).live) by_name_[name_bytes(entry(k).key())] = k;
      auto [it, added] = by_name_.try_emplace(name_bytes(key), n);
      if (!added) {
        drop(it->second);
        it->second = n;
      }
    }
    if (n < kInPlace) few_[n] = Entry{key.data(), key.size(), at, true};
    else more_.push_back(Entry{key.data(), key.size(), at, true});
    ++count_;
  }
  // The copy closed up where an entry was given again; end: where the last entry ends.
  void close(std::string& out, size_t end) const {
    if (!dropped_) return;
    size_t to = entry(0).at;
    for (size_t k = 0; k < count_; ++k) {
      const size_t from = entry(k).at, until = k + 1 < count_ ? entry(k + 1).at : end;
      if (!entry(k).live) continue;
      if (to != from) std::memmove(out.data() + to, out.data() + from, until - from);
      to += until - from;
    }
    out.resize(to);
  }

private:
  // Left uninitialised until used: every dictionary copied makes one of these.
  struct Entry {
    const char* name;
    size_t size, at;
    bool live;
    std::string_view key() const { return std::string_view(name, size); }
  };
  Entry& entry(size_t k) { return k < kInPlace ? few_[k] : more_[k - kInPlace]; }
  const Entry& entry(size_t k) const { return k < kInPlace ? few_[k] : more_[k - kInPlace]; }
  void drop(size_t k) {
    entry(k).live = false;
    dropped_ = true;
  }
  static constexpr size_t kInPlace = 16;
  Entry few_[kInPlace];
  std::vector<Entry> more_;
  std::unordered_map<std::string, size_t> by_name_;
  size_t count_ = 0;
  bool dropped_ = false;
};

// Where a value only passed over is copied to: nowhere. Its syntax is checked as a copy checks it,
// with nothing written (most values read from the bytes are only passed over, to find where they
// end or that they read without fault).
struct NoText {
  void append(const char*, size_t) {}
  void append(std::string_view) {}
  NoText& operator+=(char) { return *this; }
  NoText& operator+=(std::string_view) { return *this; }
};

// The string from s to lx.p (its delimiters included) copied into out: as written, or where lx
// decrypts strings, its bytes decrypted, written as a literal string (false where they are not read
// here). Passed over, it is written decrypted into the value's text only where that is kept.
template <typename Out>
bool put_string(RawLexer& lx, Out& out, const char* s) {
  ++lx.strings;
  if (lx.key) {
    std::string* to = nullptr;
    if constexpr (std::is_same_v<Out, NoText>) {
      if (!lx.held) return true;
      if (!lx.spliced) {
        lx.spliced = &lx.held->next();
        lx.spliced->clear();
      }
      to = lx.spliced;
      to->append(lx.copied, static_cast<size_t>(s - lx.copied));
      lx.copied = lx.p;
    } else {
      to = &out;
    }
    // Room kept from string to string (the layer is used from one thread).
    static std::string plain;
    if (!decrypt_string(*lx.key, s, lx.p, plain)) return false;
    put_literal_string(*to, plain);
    return true;
  }
  out.append(s, static_cast<size_t>(lx.p - s));
  return true;
}

// The token from s to e and a space after it; in one piece where the input has that space.
template <typename Out>
inline void put_token(Out& out, const char* s, const char* e, const char* end) {
  if (e < end && *e == ' ') {
    out.append(s, static_cast<size_t>(e - s + 1));
  } else {
    out.append(s, static_cast<size_t>(e - s));
    out += ' ';
  }
}

// One value copied into out, each reference replaced by what ref gives ("N 0 R" or "null"), a
// space after each token; a dictionary's key given twice written once, with its last value. False
// when the syntax is not what a plain value can be.
template <typename Out, typename Ref>
bool copy_value(RawLexer& lx, Out& out, const Ref& ref, int depth, std::string_view skip_key = {},
                std::string_view* skipped = nullptr) {
  using namespace std::string_view_literals;
  constexpr bool kWrites = !std::is_same_v<Out, NoText>;
  if (depth > kMaxDepth) return false;
  lx.space();
  if (lx.p >= lx.end) return false;
  const char c = *lx.p;
  if (c == '/') {
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    lx.name(s, lx.p);
    put_token(out, s, lx.p, lx.end);
    return true;
  }
  if (c == '(') {
    const char* s = nullptr;
    if (!lx.literal(s)) return false;
    return put_string(lx, out, s);
  }
  if (c == '<') {
    if (lx.end - lx.p >= 2 && lx.p[1] == '<') {
      lx.p += 2;
      out += "<<"sv;
      // Which keys were given twice matters only to what is written.
      std::conditional_t<kWrites, CopiedKeys, char> keys;
      for (;;) {
        lx.space();
        if (lx.p >= lx.end) return false;
        if (*lx.p == '>') {
          if (lx.end - lx.p < 2 || lx.p[1] != '>') return false;
          lx.p += 2;
          if constexpr (kWrites) keys.close(out, out.size());
          out += ">>"sv;
          return true;
        }
        if (*lx.p != '/') return false;
        const char* s = lx.p++;
        while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
        lx.name(s, lx.p);
        const std::string_view key(s, static_cast<size_t>(lx.p - s));
        if (!skip_key.empty() && key == skip_key) {
          // The value is passed over; its text is given back.
          NoText dropped;
          const char* from = lx.p;
          if (!copy_value(lx, dropped, NullRef(), depth + 1)) return false;
          if (skipped) *skipped = std::string_view(from, static_cast<size_t>(lx.p - from));
          continue;
        }
        if constexpr (kWrites) keys.add(key, out.size());
        put_token(out, s, lx.p, lx.end);
        if (!copy_value(lx, out, ref, depth + 1)) return false;
      }
    }
    const char* s = nullptr;
    if (!lx.hex(s)) return false;
    return put_string(lx, out, s);
  }
  if (c == '[') {
    ++lx.p;
    out += '[';
    for (;;) {
      lx.space();
      if (lx.p >= lx.end) return false;
      if (*lx.p == ']') {
        ++lx.p;
        out += "] "sv;
        return true;
      }
      if (!copy_value(lx, out, ref, depth + 1)) return false;
    }
  }
  if (delimiter(c)) return false;
  const char* s = lx.p;
  const std::string_view t = lx.word();
  if (t.empty()) return false;
  long long n = 0, gen = 0;
  if (unsigned_int(t, n)) {
    if (lx.reference_rest(gen)) {
      if (gen > INT_MAX) return false;
      if constexpr (kWrites) out += ref(QPDFObjGen(static_cast<int>(n), static_cast<int>(gen)));
      out += ' ';
      return true;
    }
    put_token(out, s, lx.p, lx.end);  // a number of a few digits, as most are
    return true;
  }
  if (t == "null" || t == "true" || t == "false" || (is_number(t) && !integer_overflows(t))) {
    put_token(out, s, lx.p, lx.end);
    return true;
  }
  if (is_number(t) && integer_overflows(t) && integer_as_real(t)) {
    // Written as the real it is read as: no reader converts such an integer.
    out.append(t);
    out += ".0 "sv;
    return true;
  }
  return false;
}

// One value passed over, its syntax checked as a copy checks it (see NoText).
bool pass_value(RawLexer& lx, int depth) {
  NoText none;
  return copy_value(lx, none, NullRef(), depth);
}

int hexval(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

// A literal string's bytes, escapes and line ends read as PDF reads them.
void literal_bytes(const char* s, const char* e, std::string& v) {
  ++s;  // "("
  --e;  // ")"
  v.resize(static_cast<size_t>(e > s ? e - s : 0));
  char* const out = v.data();
  size_t n = 0;
  while (s < e) {
    char c = *s;
    if (c != '\\' && c != '\r') {
      // What needs no reading, copied whole: sixteen bytes told at once where they lie before the
      // end (an encrypted file's strings written as bytes are long runs of them), else a few one
      // by one, a longer run sixteen at a time.
      const char* plain = s + 1;
#if defined(__SSE2__)
      if (e - s >= 16) {
        const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(run, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(run, _mm_set1_epi8('\r')))));
        plain = m ? s + __builtin_ctz(m) : first_of(s + 16, e, '\\', '\r', '\\', '\r');
        // A run of at most sixteen in one move of sixteen (the output is never longer than what
        // was read of the input, so that they fit in it too).
        if (plain - s <= 16) std::memcpy(out + n, s, 16);
        else std::memcpy(out + n, s, static_cast<size_t>(plain - s));
        n += static_cast<size_t>(plain - s);
        s = plain;
        continue;
      }
#endif
      for (const char* near = std::min(e, s + 8); plain < near && *plain != '\\' && *plain != '\r';) ++plain;
      if (plain == s + 8 && plain < e) plain = first_of(plain, e, '\\', '\r', '\\', '\r');
      // A run shorter than eight in one move of eight where they lie before the end (the output
      // is never longer than what was read of the input, so that they fit in it too).
      if (plain - s < 8 && e - s >= 8) std::memcpy(out + n, s, 8);
      else std::memcpy(out + n, s, static_cast<size_t>(plain - s));
      n += static_cast<size_t>(plain - s);
      s = plain;
      continue;
    }
    ++s;
    if (c == '\r') {
      if (s < e && *s == '\n') ++s;
      out[n++] = '\n';
      continue;
    }
    if (s >= e) break;
    c = *s++;
    // Three octal digits, as writers escape a binary string's bytes.
    if (e - s >= 2 && static_cast<unsigned char>(c - '0') < 8 && static_cast<unsigned char>(s[0] - '0') < 8 &&
        static_cast<unsigned char>(s[1] - '0') < 8) {
      out[n++] = static_cast<char>(((c - '0') << 6 | (s[0] - '0') << 3 | (s[1] - '0')) & 0xff);
      s += 2;
      continue;
    }
    switch (c) {
      case 'n': out[n++] = '\n'; break;
      case 'r': out[n++] = '\r'; break;
      case 't': out[n++] = '\t'; break;
      case 'b': out[n++] = '\b'; break;
      case 'f': out[n++] = '\f'; break;
      case '\r':
        if (s < e && *s == '\n') ++s;
        break;
      case '\n': break;
      default:
        if (c >= '0' && c <= '7') {
          int o = c - '0';
          for (int k = 0; k < 2 && s < e && *s >= '0' && *s <= '7'; ++k) o = o * 8 + (*s++ - '0');
          out[n++] = static_cast<char>(o & 0xff);
        } else {
          out[n++] = c;
        }
    }
  }
  v.resize(n);
}

void hex_bytes(const char* s, const char* e, std::string& v) {
  v.resize(static_cast<size_t>(e - s) / 2);
  char* out = v.data();
  size_t n = 0;
  int half = -1;
  const char* q = s + 1;
  // Sixteen digits, then two, at a time while no white space comes between them (as writers write
  // them).
#if defined(__SSE2__)
  // Each pair's first digit times sixteen and its second, one byte each.
  auto pairs = [](__m128i values) {
    const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00ff)), 4);
    return _mm_or_si128(high, _mm_srli_epi16(values, 8));
  };
  // Thirty-two digits at a time (an encrypted file's strings, as some write them).
  for (__m128i a, b; e - 1 - q >= 32 && (hex_digits16(q, a) & hex_digits16(q + 16, b)) == 0xffff; q += 32, n += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(pairs(a), pairs(b)));
  for (__m128i values; e - 1 - q >= 16 && hex_digits16(q, values) == 0xffff; q += 16, n += 8) {
    const __m128i p = pairs(values);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(p, p));
  }
#endif
  for (; e - 1 - q >= 2; q += 2) {
    const int hi = RawLexer::hex_digit(q[0]), lo = RawLexer::hex_digit(q[1]);
    if ((hi | lo) < 0) break;
    out[n++] = static_cast<char>(hi * 16 + lo);
  }
  for (; q < e - 1; ++q) {
    const int h = RawLexer::hex_digit(*q);
    if (h < 0) continue;  // white space (the lexer let nothing else through)
    if (half < 0) {
      half = h;
    } else {
      out[n++] = static_cast<char>(half * 16 + h);
      half = -1;
    }
  }
  if (half >= 0) out[n++] = static_cast<char>(half * 16);
  v.resize(n);
}

void stored_string_bytes(const char* s, const char* e, std::string& out) {
  if (*s == '(') literal_bytes(s, e, out);
  else hex_bytes(s, e, out);
}

namespace {

std::string name_text(const char* s, const char* e) {
  std::string n;
  n.reserve(static_cast<size_t>(e - s));
  for (const char* q = s; q < e; ++q) {
    if (*q == '#' && e - q >= 3 && std::isxdigit(static_cast<unsigned char>(q[1])) &&
        std::isxdigit(static_cast<unsigned char>(q[2]))) {
      n += static_cast<char>(hexval(q[1]) * 16 + hexval(q[2]));
      q += 2;
    } else {
      n += *q;
    }
  }
  return n;
}

// One value built as a direct object of the output; references become what ref gives.
template <typename Ref>
bool parse_value(RawLexer& lx, QPDFObjectHandle& v, const Ref& ref, int depth, std::string_view skip_key = {});

// A dictionary's entry: a null value is as good as an absent key (and a later entry of the key wins).
void put_entry(QPDFObjectHandle& dict, const std::string& key, const QPDFObjectHandle& item) {
  if (item.isDirectNull()) dict.removeKey(key);
  else dict.replaceKey(key, item);
}

// The entries of a dictionary from lx (just past its "<<") into v, through its ">>", each value as
// parse_value reads it, skip_key's passed over; own(written, key), asked of each key first (as
// written, and as read), may read the value itself: true where it did, false where the dictionary
// cannot be read, nothing where the value is read as the others are.
template <typename Ref, typename Own>
bool dict_entries(RawLexer& lx, QPDFObjectHandle& v, const Ref& ref, int depth, std::string_view skip_key, Own&& own) {
  v = QPDFObjectHandle::newDictionary();
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == '>') {
      if (lx.end - lx.p < 2 || lx.p[1] != '>') return false;
      lx.p += 2;
      return true;
    }
    if (*lx.p != '/') return false;
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    lx.name(s, lx.p);
    const std::string key = name_text(s, lx.p);
    if (const std::optional<bool> read = own(std::string_view(s, static_cast<size_t>(lx.p - s)), key)) {
      if (!*read) return false;
      continue;
    }
    if (!skip_key.empty() && key == skip_key) {
      if (!pass_value(lx, depth + 1)) return false;
      continue;
    }
    QPDFObjectHandle item;
    if (!parse_value(lx, item, ref, depth + 1)) return false;
    put_entry(v, key, item);
  }
}

template <typename Ref>
bool parse_value(RawLexer& lx, QPDFObjectHandle& v, const Ref& ref, int depth, std::string_view skip_key) {
  if (depth > kMaxDepth) return false;
  lx.space();
  if (lx.p >= lx.end) return false;
  const char c = *lx.p;
  if (c == '/') {
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    lx.name(s, lx.p);
    v = QPDFObjectHandle::newName(name_text(s, lx.p));
    return true;
  }
  if (c == '(') {
    const char* s = nullptr;
    if (!lx.literal(s)) return false;
    std::string bytes;
    if (!lx.key) literal_bytes(s, lx.p, bytes);
    else if (!decrypt_string(*lx.key, s, lx.p, bytes)) return false;
    v = QPDFObjectHandle::newString(bytes);
    return true;
  }
  if (c == '<') {
    if (lx.end - lx.p >= 2 && lx.p[1] == '<') {
      lx.p += 2;
      return dict_entries(lx, v, ref, depth, skip_key,
                          [](std::string_view, const std::string&) { return std::optional<bool>(); });
    }
    const char* s = nullptr;
    if (!lx.hex(s)) return false;
    std::string bytes;
    if (!lx.key) hex_bytes(s, lx.p, bytes);
    else if (!decrypt_string(*lx.key, s, lx.p, bytes)) return false;
    v = QPDFObjectHandle::newString(bytes);
    return true;
  }
  if (c == '[') {
    ++lx.p;
    std::vector<QPDFObjectHandle> items;
    for (;;) {
      lx.space();
      if (lx.p >= lx.end) return false;
      if (*lx.p == ']') {
        ++lx.p;
        v = QPDFObjectHandle::newArray(items);
        return true;
      }
      items.emplace_back();
      if (!parse_value(lx, items.back(), ref, depth + 1)) return false;
    }
  }
  if (delimiter(c)) return false;
  const std::string_view t = lx.word();
  if (t.empty()) return false;
  long long n = 0, gen = 0;
  if (unsigned_int(t, n) && lx.reference_rest(gen)) {
    if (gen > INT_MAX) return false;
    v = ref(QPDFObjGen(static_cast<int>(n), static_cast<int>(gen)));
    return true;
  }
  if (t == "null") v = QPDFObjectHandle::newNull();
  else if (t == "true") v = QPDFObjectHandle::newBool(true);
  else if (t == "false") v = QPDFObjectHandle::newBool(false);
  else if (!is_number(t)) return false;
  else if (integer_overflows(t)) {
    if (!integer_as_real(t)) return false;
    v = QPDFObjectHandle::newReal(std::string(t) + ".0");
  } else if (t.find('.') == std::string_view::npos) {
    if (t.size() > 18) return false;
    long long i = 0;
    size_t k = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '+' || t[0] == '-') k = 1;
    for (; k < t.size(); ++k) i = i * 10 + (t[k] - '0');
    v = QPDFObjectHandle::newInteger(negative ? -i : i);
  } else {
    v = QPDFObjectHandle::newReal(std::string(t));
  }
  return true;
}

using RefMaker = std::function<QPDFObjectHandle(QPDFObjGen)>;

// The value of shared.key in dictionary v, read from lx (see SharedValues): true when read, false
// when it cannot be.
bool parse_shared(RawLexer& lx, QPDFObjectHandle& v, const std::string& key, const RefMaker& ref, SharedValues& shared) {
  // A small dictionary read before from the same bytes is the value held for them; one without
  // references, read now, is held for the next.
  lx.space();
  const char* end = dictionary_end(lx.p, lx.end);
  const std::string_view bytes(lx.p, end ? static_cast<size_t>(end - lx.p) : 0);
  // (Not an encrypted object's: the same bytes are other strings under another object's key.)
  const bool small = !lx.key && end && bytes.size() <= SharedValues::kLongest;
  if (small)
    for (const SharedValues::Held& h : shared.held)
      if (h.bytes == bytes) {
        lx.p = end;
        v.replaceKey(key, h.value);
        return true;
      }
  bool referred = false;
  const RefMaker noting = [&](QPDFObjGen r) {
    referred = true;
    return ref(r);
  };
  QPDFObjectHandle item;
  if (!parse_value(lx, item, noting, 1)) return false;
  if (small && !referred && lx.p == end && item.isDictionary() && shared.held.size() < SharedValues::kMost)
    shared.held.push_back({std::string(bytes), item, {}, {}, -1});
  put_entry(v, key, item);
  return true;
}

// An object's value as parse_value reads it, the value of shared->key at the top of a dictionary
// the one held for its bytes. Apart from parse_value, which reads every other value as before.
[[gnu::noinline]] bool parse_top(RawLexer& lx, QPDFObjectHandle& v, const RefMaker& ref, std::string_view skip_key,
                                 SharedValues* shared) {
  if (!shared) return parse_value(lx, v, ref, 0, skip_key);
  shared->told_read = shared->met = false;
  lx.space();
  if (lx.end - lx.p < 2 || lx.p[0] != '<' || lx.p[1] != '<') return parse_value(lx, v, ref, 0, skip_key);
  lx.p += 2;
  std::string_view told;
  bool plain = true, met = false;
  const bool read = dict_entries(lx, v, ref, 0, skip_key, [&](std::string_view written, const std::string& key) {
    plain = plain && key.size() == written.size();  // an escape is shorter read
    if ((!skip_key.empty() && key == skip_key) || (key != shared->key && written != shared->told_key))
      return std::optional<bool>();
    if (key == shared->key) {
      if (!parse_shared(lx, v, key, ref, *shared)) return std::optional<bool>(false);
      met = v.hasKey(key);
      return std::optional<bool>(true);
    }
    lx.space();
    const char* from = lx.p;
    QPDFObjectHandle item;
    if (!parse_value(lx, item, ref, 1)) return std::optional<bool>(false);
    told = item.isDirectNull() ? std::string_view() : std::string_view(from, static_cast<size_t>(lx.p - from));
    put_entry(v, key, item);
    return std::optional<bool>(true);
  });
  if (!read) return false;
  shared->told = told;
  shared->told_read = plain;
  shared->met = met;
  return true;
}

}  // namespace

bool raw_copy_value(RawLexer& lx, std::string& out, const std::function<std::string(QPDFObjGen)>& ref,
                    std::string_view skip_key, std::string_view* skipped) {
  return copy_value(lx, out, ref, 0, skip_key, skipped);
}

// The values of keys of dictionary object og, as written (references as they stand): a later
// entry of a key wins, as QPDF reads it, and null is as good as absent (an empty text). False when
// the dictionary cannot be read here (or spells a key with escapes: QPDF then reads it).
namespace {

bool string_bytes(std::string_view text, std::string& out);


// The entries of a dictionary read from lx (at its "<<"): each key (as written) and its value's
// text; where lx decrypts strings, a value holding any as decrypted text kept in `held`. False when
// it is no dictionary the bytes can be sure of.
template <typename Entry>
bool dict_entries(RawLexer& lx, const Entry& entry, HeldTexts* held = nullptr) {
  lx.held = lx.key ? held : nullptr;
  lx.spliced = nullptr;
  lx.space();
  if (lx.end - lx.p < 2 || lx.p[0] != '<' || lx.p[1] != '<') return false;
  lx.p += 2;
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == '>') {
      if (lx.end - lx.p < 2 || lx.p[1] != '>') return false;
      lx.p += 2;
      return !lx.given_up();
    }
    if (*lx.p != '/') return false;
    const char* k = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    lx.name(k, lx.p);
    const std::string_view key(k, static_cast<size_t>(lx.p - k));
    lx.space();
    const char* from = lx.p;
    const char* end = nullptr;
    const bool dict = lx.end - lx.p >= 2 && lx.p[0] == '<' && lx.p[1] == '<';
    const unsigned strings = lx.strings;
    // An encrypted object's value written with its strings decrypted as it is passed over, where
    // it holds any.
    lx.copied = from;
    // What the memo knows of an encrypted object's value holds no string.
    if (dict && copied_memo().find(lx.p, lx.end, 1, end, lx.key != nullptr)) {
      lx.p = end;  // copied without fault before
    } else {
      if (!pass_value(lx, 1)) return false;
      // (An encrypted object's value holding strings is of no use to anyone's memo.)
      if (dict && !(lx.key && lx.strings != strings)) copied_memo().keep(from, lx.p, lx.end, 1, {}, lx.strings != strings);
    }
    std::string_view value(from, static_cast<size_t>(lx.p - from));
    if (lx.key && lx.strings != strings) {
      if (!lx.spliced) return false;
      lx.spliced->append(lx.copied, static_cast<size_t>(lx.p - lx.copied));
      value = *lx.spliced;
      lx.spliced = nullptr;
    }
    if (!entry(key, value)) return false;
  }
}

// The values of keys of the dictionary at lx (see raw_values).
bool dict_values(RawLexer& lx, const std::string_view* keys, std::string* values, int count) {
  // Copied at once: the layer is used from one thread, and nothing is read in between.
  static HeldTexts held;
  held.begin();
  return dict_entries(lx, [&](std::string_view key, std::string_view value) {
    if (key.find('#') != std::string_view::npos) return false;
    for (int k = 0; k < count; ++k) {
      if (key != keys[k]) continue;
      values[k].assign(value);
      while (!values[k].empty() && space_char(values[k].back())) values[k].pop_back();
      if (values[k] == "null") values[k].clear();
    }
    return true;
  }, &held);
}

}  // namespace

bool raw_values(ObjectIndex& index, QPDFObjGen og, const std::string_view* keys, std::string* values, int count) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  for (int k = 0; k < count; ++k) values[k].clear();
  StringKey strings;
  if (!locate_object(index, og, b, e, top, &strings)) return false;
  RawLexer lx(b, e, &strings);
  return dict_values(lx, keys, values, count);
}

bool raw_text_values(std::string_view dict, const std::string_view* keys, std::string* values, int count) {
  for (int k = 0; k < count; ++k) values[k].clear();
  RawLexer lx(dict.data(), dict.data() + dict.size());
  return dict_values(lx, keys, values, count);
}

bool raw_value_end(const char*& p, const char* end) {
  RawLexer lx(p, end);
  lx.space();
  if (!pass_value(lx, 0)) return false;
  p = lx.p;
  return true;
}

bool raw_numbers(std::string_view text, std::vector<unsigned long long>& out) {
  out.clear();
  RawLexer lx(text.data(), text.data() + text.size());
  lx.space();
  if (lx.p >= lx.end || *lx.p != '[') return false;
  ++lx.p;
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == ']') return true;
    long long v = 0;
    if (!unsigned_int(lx.word(), v)) return false;
    out.push_back(static_cast<unsigned long long>(v));
  }
}

namespace {

// Each item of an array, given as its text, as the text of that item: false when it is no array
// (or each gives false).
template <typename Each>
bool array_items(std::string_view text, const Each& each) {
  RawLexer lx(text.data(), text.data() + text.size());
  lx.space();
  if (lx.p >= lx.end || *lx.p != '[') return false;
  ++lx.p;
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == ']') return true;
    const char* from = lx.p;
    if (!pass_value(lx, 1)) return false;
    if (!each(std::string_view(from, static_cast<size_t>(lx.p - from)))) return false;
  }
}

}  // namespace

bool raw_strings(std::string_view text, std::vector<std::string>& out) {
  out.clear();
  return array_items(text, [&](std::string_view item) {
    out.emplace_back();
    return string_bytes(item, out.back());
  });
}

// The object a value's text refers to, when it is a reference.
bool raw_reference(std::string_view text, QPDFObjGen& og) {
  RawLexer lx(text.data(), text.data() + text.size());
  lx.space();
  long long n = 0, gen = 0;
  if (!unsigned_int(lx.word(), n) || !lx.reference_rest(gen) || n > INT_MAX || gen > INT_MAX) return false;
  lx.space();
  if (lx.p != lx.end) return false;
  og = QPDFObjGen(static_cast<int>(n), static_cast<int>(gen));
  return true;
}

// Whether object og is a dictionary (and not a stream), read from the bytes.
int raw_dictionary(ObjectIndex& index, QPDFObjGen og, size_t* length) {
  if (!object_listed(index, og)) return 0;  // QPDF reads it as null
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!locate_object(index, og, b, e, top)) return -1;
  ++read_counts().kinds_read;
  RawLexer lx(b, e);
  lx.space();
  const bool dict = lx.end - lx.p >= 2 && lx.p[0] == '<' && lx.p[1] == '<';
  if (!pass_value(lx, 0)) return -1;
  if (length) *length = static_cast<size_t>(lx.p - b);
  if (!top) return dict ? 1 : 0;
  lx.space();
  const std::string_view w = lx.word();
  if (w == "endobj") return dict ? 1 : 0;
  return w == "stream" && dict ? 0 : -1;
}

namespace {

// Just past a stream's "stream" keyword (b: just past its "N G obj"), or null when no dictionary
// and "stream" follow.
const char* data_after_dictionary(const char* b, const char* e) {
  RawLexer lx(b, e);
  lx.space();
  if (lx.end - lx.p < 2 || lx.p[0] != '<' || lx.p[1] != '<' || !pass_value(lx, 0)) return nullptr;
  lx.space();
  if (lx.word() != "stream") return nullptr;
  return stream_data_start(lx.p, e);
}

// Whether the bytes at p (after blanks and comments) begin another object, a cross-reference
// section, the trailer, or are the end of the bytes.
bool object_begins(const char* p, const char* e) {
  RawLexer lx(p, e);
  lx.space();
  if (lx.p == lx.end) return true;
  const std::string_view w = lx.word();
  if (w == "xref" || w == "trailer" || w == "startxref") return true;
  long long n = 0, gen = 0;
  if (!unsigned_int(w, n)) return false;
  lx.space();
  if (!unsigned_int(lx.word(), gen)) return false;
  lx.space();
  return lx.word() == "obj";
}

// Whether an "endstream" just before p ends its object: "endobj" follows (after is set past it),
// or (where a producer left that out) the next object, a cross-reference section or the end of
// the bytes (after is p).
bool ends_object(const char* p, const char* e, const char*& after) {
  after = p;
  if (object_begins(p, e)) return true;
  RawLexer lx(p, e);
  lx.space();
  if (lx.word() != "endobj") return false;
  after = lx.p;
  return true;
}

// The first line after p that begins another object (see object_begins), or e.
const char* next_object_line(const char* p, const char* e) {
  while (p < e) {
    const char* nl = std::find_if(p, e, [](char c) { return c == '\n' || c == '\r'; });
    if (nl == e) break;
    p = nl + 1;
    if (object_begins(p, e)) return p;
  }
  return e;
}

}  // namespace

bool raw_stream_to_endstream(const char* b, const char* e, const char*& data, size_t& size, long long length,
                             bool* by_length) {
  if (by_length) *by_length = false;
  const char* start = data_after_dictionary(b, e);
  if (!start) return false;
  // Never past the next object's header: a damaged keyword would take in the objects after it up
  // to the next good one. The words may stand in the data too (a content stream's string holding
  // "endstream" and "endobj"): the data end at the last "endstream" that ends an object before
  // the next object begins, else (no such one) at the first.
  static constexpr std::string_view kEnd = "endstream";
  const char* const limit = next_object_line(start, e);
  const char* first = nullptr;
  const char* at = nullptr;
  for (const char* from = start;;) {
    const char* found = std::search(from, limit, kEnd.begin(), kEnd.end());
    if (found == limit) break;
    if (!first) first = found;
    from = found + kEnd.size();
    const char* after = nullptr;
    if (!ends_object(from, e, after)) continue;
    at = found;
    if (object_begins(after, e)) break;
  }
  if (!at) at = first;
  if (!at) {
    // No keyword before the next object: the data are as long as /Length says, as viewers read them.
    if (length < 0 || length > e - start) return false;
    data = start;
    size = static_cast<size_t>(length);
    if (by_length) *by_length = true;
    return true;
  }
  // The end of line before the keyword is not part of the data.
  const char* end = at;
  if (end > start && end[-1] == '\n') --end;
  if (end > start && end[-1] == '\r') --end;
  data = start;
  size = static_cast<size_t>(end - start);
  return true;
}

int raw_length_told(const char* b, const char* e, long long length) {
  const char* start = data_after_dictionary(b, e);
  if (!start) return -1;
  if (length < 0 || length > e - start) return 0;
  RawLexer lx(start + length, e);
  lx.space();
  return lx.word() == "endstream" ? 1 : 0;
}

const char* raw_object_at(const char* data, size_t size, unsigned long long offset, QPDFObjGen og) {
  if (offset == 0 || offset >= size) return nullptr;
  RawLexer lx(data + offset, data + std::min<unsigned long long>(size, offset + static_cast<unsigned long long>(kHeaderLook)));
  lx.space();
  long long n = 0, g = 0;
  if (!unsigned_int(lx.word(), n)) return nullptr;
  lx.space();
  if (!unsigned_int(lx.word(), g)) return nullptr;
  lx.space();
  if (lx.word() != "obj" || n != og.getObj() || g != og.getGen()) return nullptr;
  return lx.p;
}

bool raw_copy_text(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref) {
  RawLexer lx(text.data(), text.data() + text.size());
  return copy_value(lx, out, ref, 0);
}

bool raw_plain(std::string_view text) {
  size_t digits = 0;  // of the run of digits the bytes looked at end in
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time (a link's few values are looked at again as each is written): none of
  // the four, and no run of digits longer than 18 across them.
  const __m128i r = _mm_set1_epi8('R'), open = _mm_set1_epi8('('), lt = _mm_set1_epi8('<'), pct = _mm_set1_epi8('%');
  if (text.size() < 16) {
    // Most values (a name, a border, a colour) at once from a copy padded with zeros, which are
    // none of the four; so short a value holds no run of 19 digits.
    alignas(16) char pad[16] = {};
    copy_short(pad, text.data(), text.size());
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(pad));
    return !_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, r), _mm_cmpeq_epi8(v, open)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, pct))));
  }
  const __m128i below_zero = _mm_set1_epi8('0' - 1), above_nine = _mm_set1_epi8('9' + 1);
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, r), _mm_cmpeq_epi8(v, open)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, pct)));
    if (_mm_movemask_epi8(stop)) return false;
    // Digits: above '0' - 1 and below '9' + 1 (signed compares: bytes past 127 are below both).
    const unsigned d = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below_zero), _mm_cmplt_epi8(v, above_nine))));
    if (d == 0xffff) {
      digits += 16;
    } else {
      const size_t head = static_cast<size_t>(__builtin_ctz(~d));  // digits this block starts with
      if (digits + head > 18) return false;
      digits = static_cast<size_t>(__builtin_clz((~d << 16) | 0xffffu));  // digits it ends in
    }
    if (digits > 18) return false;
  }
  if (at < text.size()) {
    // The last bytes as the end of the last sixteen, those looked at already among them: what
    // they add to the run of digits the bytes before end in, and none of the four.
    const size_t seen = 16 - (text.size() - at);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, r), _mm_cmpeq_epi8(v, open)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, pct)));
    if (_mm_movemask_epi8(stop)) return false;
    const unsigned d = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below_zero), _mm_cmplt_epi8(v, above_nine))));
    return digits + static_cast<size_t>(__builtin_ctz(~d >> seen)) <= 18;
  }
  return true;
#else
  for (char c : text.substr(at)) {
    if (c == 'R' || c == '(' || c == '<' || c == '%') return false;
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > 18) return false;
  }
  return true;
#endif
}

bool raw_copy_text_skipping(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref,
                            std::string_view skip_key, std::string_view* skipped) {
  RawLexer lx(text.data(), text.data() + text.size());
  return copy_value(lx, out, ref, 0, skip_key, skipped);
}

bool raw_copy_object(const char* b, const char* e, bool top, std::string& text, std::string_view& length_text,
                     bool& stream, const char*& after, const std::function<std::string(QPDFObjGen)>& ref,
                     StringKey* strings) {
  stream = false;
  length_text = {};
  RawLexer lx(b, e, strings);
  if (!top) return copy_value(lx, text, ref, 0);
  // One pass, /Length left out as a stream's dictionary is written without it; a dictionary that
  // turns out not to be a stream's and has a /Length (rare) is copied again whole.
  if (!copy_value(lx, text, ref, 0, "/Length", &length_text) || lx.given_up()) return false;
  lx.space();
  const std::string_view w = lx.word();
  if (w == "stream") {
    stream = true;
    after = lx.p;
    return text.size() >= 2 && text.back() == '>';
  }
  // Anything but its end after the value: QPDF reads the object.
  if (w != "endobj") return false;
  if (length_text.empty()) return true;
  length_text = {};
  text.clear();
  RawLexer again(b, e, strings);
  return copy_value(again, text, ref, 0) && !again.given_up();
}

namespace {

// A string's bytes, escapes resolved, from its text.
bool string_bytes(std::string_view text, std::string& out) {
  RawLexer lx(text.data(), text.data() + text.size());
  lx.space();
  const char* s = nullptr;
  if (lx.p < lx.end && *lx.p == '(') {
    if (!lx.literal(s)) return false;
    literal_bytes(s, lx.p, out);
    return true;
  }
  if (lx.p < lx.end && *lx.p == '<' && !(lx.end - lx.p >= 2 && lx.p[1] == '<')) {
    if (!lx.hex(s)) return false;
    hex_bytes(s, lx.p, out);
    return true;
  }
  return false;
}

}  // namespace

bool raw_string(std::string_view text, std::string& out) { return string_bytes(text, out); }

bool raw_name_entries(ObjectIndex& index, std::string_view root, bool tree,
                      const std::function<void(std::string&&, std::string_view)>& entry) {
  // Nodes read, by object number (a bit each: a long document's tree has tens of thousands; the
  // number is one the file's table lists, so the bits are at most a sixty-fourth of the table).
  NameNodes walk(root);
  for (std::string text; walk.more();) {
    if (!walk.take(text)) return false;
    const char* b = text.data();
    const char* e = text.data() + text.size();
    QPDFObjGen og;
    bool top = false;
    StringKey strings;
    if (raw_reference(text, og)) {
      if (!locate_object(index, og, b, e, top, &strings) || !walk.enter(og)) return false;
    }
    RawLexer lx(b, e, &strings);
    bool ok = true;
    // A node's /Kids and /Names as readers take them: the last entry of each (the views stay good
    // until the next node is located; an encrypted node's /Names decrypted into held).
    std::string_view kids_text, names_text;
    HeldTexts held;
    const bool read = dict_entries(lx, [&](std::string_view key, std::string_view value) {
      if (key.find('#') != std::string_view::npos) return ok = false;
      if (!tree) {
        // A catalog /Dests dictionary: a name for each destination.
        std::string name;
        for (const char* q = key.data() + 1; q < key.data() + key.size(); ++q) name += *q;
        entry(std::move(name), value);
        return true;
      }
      if (key == "/Kids") kids_text = value;
      else if (key == "/Names") names_text = value;
      return true;
    }, &held);
    if (!read || !ok) return false;
    if (top) {
      lx.space();
      if (lx.word() != "endobj") return false;
    }
    if (!kids_text.empty()) {
      const size_t first = walk.pushed();
      if (!array_items(kids_text, [&](std::string_view kid) {
            walk.push(kid);
            return true;
          }))
        return false;
      // The first kid read first, so that a sorted tree gives its names in order.
      walk.first_taken_first(first);
    }
    // Keys and values in turn. A key that is no string (a name, a number, as some producers write
    // it) names nothing a link can ask for: passed over with its value, as viewers pass it over.
    bool at_key = true, named = false;
    std::string name;
    if (!names_text.empty() && !array_items(names_text, [&](std::string_view item) {
          if (at_key) named = string_bytes(item, name);
          else if (named) entry(std::move(name), item);
          at_key = !at_key;
          return true;
        }))
      return false;
  }
  return true;
}

bool raw_entries(ObjectIndex& index, QPDFObjGen og, const std::function<bool(std::string_view, std::string_view)>& entry) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  StringKey strings;
  if (!locate_object(index, og, b, e, top, &strings)) return false;
  // Values decrypted, kept until the next object's entries are read (the layer is used from one thread).
  static HeldTexts held;
  held.begin();
  RawLexer lx(b, e, &strings);
  if (!dict_entries(lx, entry, &held)) return false;
  if (!top) return true;
  lx.space();
  return lx.word() == "endobj";
}

bool raw_text_entries(std::string_view dict, const std::function<bool(std::string_view, std::string_view)>& entry) {
  RawLexer lx(dict.data(), dict.data() + dict.size());
  return dict_entries(lx, entry);
}

bool raw_ref_list(ObjectIndex& index, std::string_view text, std::vector<QPDFObjGen>& refs, bool others_out) {
  refs.clear();
  const char* b = text.data();
  const char* e = text.data() + text.size();
  QPDFObjGen og;
  bool top = false;
  if (raw_reference(text, og) && !locate_object(index, og, b, e, top)) return false;
  RawLexer lx(b, e);
  lx.space();
  if (lx.p >= lx.end || *lx.p != '[') return false;
  ++lx.p;
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == ']') {
      ++lx.p;
      break;
    }
    const char* item = lx.p;
    const std::string_view w = lx.word();
    long long n = 0, gen = 0;
    if (w == "null") continue;
    if (unsigned_int(w, n) && lx.reference_rest(gen) && n <= INT_MAX && gen <= INT_MAX) {
      refs.emplace_back(static_cast<int>(n), static_cast<int>(gen));
      continue;
    }
    // A number before a reference ("5 8 0 R") is the number alone.
    if (!others_out) return false;
    lx.p = item;
    if (!pass_value(lx, 1)) return false;
  }
  if (!top) return true;
  lx.space();
  return lx.word() == "endobj";
}

namespace {

// A whole number of at most 18 digits, as written (a sign, leading zeros).
long long whole_number(std::string_view t) {
  size_t k = t[0] == '+' || t[0] == '-' ? 1 : 0;
  long long v = 0;
  for (; k < t.size(); ++k) v = v * 10 + (t[k] - '0');
  return t[0] == '-' ? -v : v;
}

// An explicit destination at lx (its "["), as raw_dest reads it.
bool dest_array(RawLexer& lx, RawDest& out) {
  // The view's room kept: a file's thousands of destinations are read into one RawDest.
  out.first = RawDest::kNeither;
  out.page = QPDFObjGen();
  out.number = 0;
  out.view.clear();
  lx.space();
  if (lx.p >= lx.end || *lx.p != '[') return false;
  ++lx.p;
  for (bool first = true;; first = false) {
    lx.space();
    if (lx.p >= lx.end) return false;
    const char c = *lx.p;
    if (c == ']') {
      ++lx.p;
      return true;
    }
    if (c == '/') {
      const char* s = lx.p++;
      while (lx.p < lx.end && regular(*lx.p)) {
        // Written otherwise once read: the value is parsed.
        if (*lx.p == '#' || static_cast<unsigned char>(*lx.p) > 126) return false;
        ++lx.p;
      }
      if (!first) {
        out.view.append(s, static_cast<size_t>(lx.p - s));
        out.view += ' ';
      }
      continue;
    }
    if (delimiter(c)) return false;  // a string or a nested value: parsed
    const std::string_view t = lx.word();
    if (t.empty()) return false;
    long long n = 0, gen = 0;
    if (unsigned_int(t, n) && lx.reference_rest(gen)) {
      if (gen > INT_MAX || n > INT_MAX) return false;
      if (first) {
        out.first = RawDest::kPage;
        out.page = QPDFObjGen(static_cast<int>(n), static_cast<int>(gen));
      } else {
        out.view += "null ";  // a view holds no reference
      }
      continue;
    }
    const bool number = is_number(t);
    if (!number && t != "null" && t != "true" && t != "false") return false;
    if (number && (integer_overflows(t) || (t.find('.') == std::string_view::npos && t.size() > 18))) return false;
    if (first) {
      if (number && t.find('.') == std::string_view::npos) {
        out.first = RawDest::kNumber;
        out.number = whole_number(t);
      }
      continue;
    }
    if (number && t.find('.') == std::string_view::npos) {
      // As a whole number is written out.
      char digits[24];
      out.view.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, whole_number(t)).ptr - digits));
    } else {
      out.view.append(t);
    }
    out.view += ' ';
  }
}

}  // namespace

bool raw_dest(std::string_view text, RawDest& out) {
  RawLexer lx(text.data(), text.data() + text.size());
  return dest_array(lx, out);
}

bool raw_object_dest(ObjectIndex& index, QPDFObjGen og, RawDest& out) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!locate_object(index, og, b, e, top)) return false;
  RawLexer lx(b, e);
  lx.space();
  if (lx.end - lx.p >= 2 && lx.p[0] == '<' && lx.p[1] == '<') {
    // A dictionary whose /D is the destination, written in place.
    static const std::string_view key[] = {"/D"};
    std::string d[1];
    if (!dict_values(lx, key, d, 1) || d[0].empty() || !raw_dest(d[0], out)) return false;
  } else if (!dest_array(lx, out)) {
    return false;
  }
  if (!top) return true;
  lx.space();
  return lx.word() == "endobj";
}

bool parse_text(std::string_view text, QPDFObjectHandle& v, const std::function<QPDFObjectHandle(QPDFObjGen)>& ref) {
  RawLexer lx(text.data(), text.data() + text.size());
  return parse_value(lx, v, ref, 0);
}

bool parse_object(ObjectIndex& index, QPDFObjGen og, QPDFObjectHandle& v,
                  const std::function<QPDFObjectHandle(QPDFObjGen)>& ref, bool* stream, std::string_view skip_key,
                  SharedValues* shared) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (stream) *stream = false;
  StringKey strings;
  if (!locate_object(index, og, b, e, top, &strings)) return false;
  if (top) return parse_top_object(b, e, v, ref, stream, skip_key, shared, &strings);
  RawLexer lx(b, e);
  return parse_top(lx, v, ref, skip_key, shared);
}

bool parse_top_object(const char* b, const char* e, QPDFObjectHandle& v,
                      const std::function<QPDFObjectHandle(QPDFObjGen)>& ref, bool* stream, std::string_view skip_key,
                      SharedValues* shared, StringKey* strings) {
  if (stream) *stream = false;
  RawLexer lx(b, e, strings);
  if (!parse_top(lx, v, ref, skip_key, shared) || lx.given_up()) return false;
  // The object ends where it should, or it is not what QPDF reads.
  lx.space();
  const std::string_view w = lx.word();
  if (w == "stream") {
    if (!v.isDictionary()) return false;
    if (stream) *stream = true;
    return true;
  }
  return w == "endobj";
}

}  // namespace pdfimpl
