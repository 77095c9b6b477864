// Links of whole-page copies. QPDF copies a page's link annotations but not the pages they lead to
// (those arrive as null, or as a copy made earlier from the same file), and it shares one set of
// annotation objects between two copies of the same page. So each copy notes where it came from,
// a page copied again gets annotations of its own, and when the output is written every link is
// pointed at the output's copy of its target page: the copy made in the same pass over that file
// when there is one, else the first; a link whose target is not in the output, or a named
// destination that cannot be found, is removed. A target given by its page number is the page of
// that 0-based index in the file, as viewers read it, and is pointed at by reference like any other.
// The actions a link's action chains to by /Next follow their pages too, each copied once for each
// copy of the file however many links reach it, as an object of its own where the input has one
// (ChainCopier).
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_links.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_walk.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <cstring>
#include <set>
#include <unordered_set>

namespace pdfimpl {

namespace {

// Past one word at p (a number, a reference, null, true or false), read as the byte copier reads
// it; false where the copier refuses it or this pass is not sure (a number too long to tell).
[[gnu::always_inline]] inline bool quick_word(const char*& p, const char* e) {
  const char* s = p;
  // Bytes that are no digit, and of them the dots: a box's numbers are told in the same pass.
  size_t other = 0, dots = 0;
  for (; p < e && is_regular(*p); ++p) {
    if (static_cast<unsigned char>(*p - '0') >= 10u) {
      ++other;
      dots += *p == '.';
    }
  }
  const bool digits = other == 0;
  const size_t n = static_cast<size_t>(p - s);
  if (digits && n <= 9) {
    // A whole number, or the object number of a reference: " G R" after it.
    const char* g = skip_space(p, e);
    const char* q = g;
    while (q < e && *q >= '0' && *q <= '9') ++q;
    if (q > g && q - g <= 9 && (q == e || !is_regular(*q))) {
      const char* r = skip_space(q, e);
      if (r < e && *r == 'R' && (r + 1 == e || !is_regular(r[1]))) p = r + 1;
    }
    return true;
  }
  const std::string_view t(s, n);
  // A word that starts so is no number.
  if (n && (*s == 'n' || *s == 't' || *s == 'f')) return t == "null" || t == "true" || t == "false";
  // As is_number reads it: a sign first, else only digits and at most one dot, and a digit.
  const size_t sign = n && (*s == '+' || *s == '-') ? 1 : 0;
  return n < 19 && dots <= 1 && other == dots + sign && n > other;  // shorter than any number that overflows
}

#if defined(__SSE2__)
// Whether the sixteen bytes at q are all hex digits.
inline bool hex16(const char* q) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));  // bytes past 127 stay below every bound
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i letter =
      _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
  return _mm_movemask_epi8(_mm_or_si128(digit, letter)) == 0xffff;
}
#endif

// Where the strings of an encrypted object read in one pass lie (each from its delimiter to just
// past its last), in the order met, and whether a name met is /Sig (see is_sig_name).
struct MetStrings {
  std::vector<std::pair<const char*, const char*>> at;
  bool sig = false;
  [[gnu::always_inline]] void name(const char* s, const char* e) {
    const size_t n = static_cast<size_t>(e - s);
    if (!sig && (n == 4 || (n >= 6 && n <= 10))) sig = is_sig_name(s, e);  // no other length can be it
  }
};

// Past one value at p, iteratively: what the byte copier accepts, nested at most kDeepest deep.
// kMet: the strings and names met noted in met.
template <bool kMet = false>
[[gnu::always_inline]] inline bool quick_value(const char*& p, const char* e, MetStrings* met = nullptr) {
  constexpr int kDeepest = 32;
  bool in_dict[kDeepest];  // for each container open: a dictionary, else an array
  int depth = 0;
  bool key_next = false;  // in a dictionary: a key, or its end
  for (;;) {
    p = skip_space(p, e);
    if (p >= e) return false;
    const char c = *p;
    if (key_next) {
      if (c == '/') {
        const char* s = p;
        while (++p < e && is_regular(*p)) {
        }
        if constexpr (kMet) met->name(s, p);
        key_next = false;
        continue;
      }
      if (c != '>' || e - p < 2 || p[1] != '>') return false;
      p += 2;
      --depth;
    } else if (c == ']' && depth > 0 && !in_dict[depth - 1]) {
      ++p;
      --depth;
    } else if (c == '/') {
      const char* s = p;
      while (++p < e && is_regular(*p)) {
      }
      if constexpr (kMet) met->name(s, p);
    } else if (c == '(') {
      const char* s = p;
      p = literal_end(p, e);
      if (!p) return false;
      if constexpr (kMet) met->at.emplace_back(s, p);
    } else if (c == '<' && e - p >= 2 && p[1] == '<') {
      if (depth == kDeepest) return false;
      in_dict[depth++] = true;
      p += 2;
      key_next = true;
      continue;
    } else if (c == '<') {
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(e - p)));
      if (!close) return false;
      const char* q = p + 1;
#if defined(__SSE2__)
      // Sixteen digits at a time (an encrypted file's strings are long, as some write them in hex).
      for (; close - q >= 16 && hex16(q); q += 16) {
      }
#endif
      for (; q < close; ++q) {
        const unsigned u = static_cast<unsigned char>(*q);
        if (u - '0' >= 10u && (u | 0x20u) - 'a' >= 6u && !is_space(*q)) return false;  // no hex digit
      }
      if constexpr (kMet) met->at.emplace_back(p, close + 1);
      p = close + 1;
    } else if (c == '[') {
      if (depth == kDeepest) return false;
      in_dict[depth++] = false;
      ++p;
      continue;
    } else if (is_delimiter(c) || !quick_word(p, e)) {
      return false;
    }
    // A value ended here (or a container it closed).
    if (depth == 0) return true;
    key_next = in_dict[depth - 1];
  }
}

// The same, apart: the array reader's (where each dictionary's entries are read it is inlined).
[[gnu::noinline]] bool quick_value_apart(const char*& p, const char* e) { return quick_value(p, e); }

// Whether an object of the file's body whose value ends at p ends there, as the byte reader ends it:
// its endobj next.
bool ends_object(const char* p, const char* e) {
  p = skip_space(p, e);
  return e - p >= 6 && std::memcmp(p, "endobj", 6) == 0 && (e - p == 6 || !is_regular(p[6]));
}

}  // namespace

namespace {

// The entries of the dictionary at p (at its "<<") into entries, p moved past its ">>"; the
// entries of the dictionary that is nested_key's value into nested, in the same pass.
// dict_rest: the same from p inside the dictionary, past its "<<" (at a key or its end).
template <bool kMet = false>
bool dict_rest(const char*& p, const char* e, std::vector<EntryText>& entries, std::string_view nested_key,
               std::vector<EntryText>* nested, MetStrings* met = nullptr);

template <bool kMet = false>
bool dict_at(const char*& p, const char* e, std::vector<EntryText>& entries, std::string_view nested_key,
             std::vector<EntryText>* nested, MetStrings* met = nullptr) {
  if (e - p < 2 || p[0] != '<' || p[1] != '<') return false;
  p += 2;
  return dict_rest<kMet>(p, e, entries, nested_key, nested, met);
}

// Whether an entry is the one read into nested: its key nested_key, its value (at v) a dictionary.
inline bool nests(std::string_view key, std::string_view nested_key, const char* v, const char* e) {
  return key.size() == nested_key.size() && e - v >= 2 && v[0] == '<' && v[1] == '<' &&
         std::memcmp(key.data(), nested_key.data(), key.size()) == 0;
}

template <bool kMet>
bool dict_rest(const char*& p, const char* e, std::vector<EntryText>& entries, std::string_view nested_key,
               std::vector<EntryText>* nested, MetStrings* met) {
  for (;;) {
    p = skip_space(p, e);
    if (p >= e) return false;
    if (*p == '>') {
      if (e - p < 2 || p[1] != '>') return false;
      p += 2;
      return true;
    }
    if (*p != '/') return false;
    const char* k = p;
    while (++p < e && is_regular(*p)) {
    }
    const std::string_view key(k, static_cast<size_t>(p - k));
    if constexpr (kMet) met->name(k, p);
    p = skip_space(p, e);
    const char* from = p;
    if (nested && nests(key, nested_key, p, e)) {
      nested->clear();
      if (!dict_at<kMet>(p, e, *nested, {}, nullptr, met)) return false;
    } else if (!quick_value<kMet>(p, e, met)) {
      return false;
    }
    entries.push_back(EntryText{key, std::string_view(from, static_cast<size_t>(p - from))});
  }
}

// The dictionary read last in one pass, as places from its "<<": a book's links are mostly alike
// up to their box, so the next one's entries are taken from it as far as its bytes are the same.
// An entry's reading looks at its key and value and the bytes up to the next key's "/" (where a
// number's reading looks for the " G R" of a reference) and no further, so an entry followed by a
// key that starts inside the bytes both share reads as it did. kMet (an encrypted object's
// reading): the strings of the entries taken noted at their places in this object's bytes, first,
// as the reading notes them; a dictionary that names /Sig is not kept, so that what is taken names
// none. Only places are taken: each object's strings decrypt under a key of its own.
class LastDict {
public:
  // Entries taken from the last dictionary into entries (nested too, where its entry is among
  // them): p moved to the key where reading goes on; false where none can be.
  template <bool kMet = false>
  bool take(const char*& p, const char* e, std::vector<EntryText>& entries, std::string_view nested_key,
            std::vector<EntryText>* nested, MetStrings* met = nullptr) {
    // Links that share no entry with the one before (their first differs, as where the action
    // comes first) cost a look and a keeping each and gain nothing: after a run of them only one
    // in sixteen is looked at and kept, the kept one standing for the rest, so that a run of alike
    // ones is still met.
    idle_ = misses_ >= 8 && (++passed_ & 15) != 0;
    if (idle_ || at_.size() < 2 || (nested != nullptr) != with_nested_ || nested_key.size() != nested_key_.size() ||
        std::memcmp(nested_key.data(), nested_key_.data(), nested_key.size()) != 0)
      return false;
    const size_t same = same_bytes(p, std::min(text_size_, static_cast<size_t>(e - p)));
    size_t n = 0;  // entries whose next key starts (with a byte to spare) within what is the same
    while (n + 1 < at_.size() && at_[n + 1].key + 1 < same) ++n;
    // Where two entries were read into nested, only the last one's are kept: none is taken.
    if (nests_ > 1) n = std::min(n, first_nest_);
    if (n == 0) {
      ++misses_;
      return false;
    }
    misses_ = 0;
    entries.resize(n);  // empty before: room kept from link to link
    for (size_t k = 0; k < n; ++k) {
      // Told plain or not once, when first taken: the writer copies such a value as it stands.
      At& a = at_[k];
      if (a.plain < 0) a.plain = raw_plain(std::string_view(text_.get() + a.value, a.value_size)) ? 1 : 0;
      entries[k] = view(p, a, a.plain);
    }
    if constexpr (kMet) {
      for (uint32_t s = 0; s < strings_of_[n - 1].second; ++s)
        met->at.emplace_back(p + strings_[s].first, p + strings_[s].second);
    }
    read_counts().entries_taken += n;
    if (nested_of_ < n)
      for (const At& a : nested_at_) nested->push_back(view(p, a, -1));
    p += at_[n].key;
    taken_ = n;
    same_ = same;
    return true;
  }
  // The dictionary just read from start (its "<<"): its entries and nested ones, views of it, the
  // first taken_ of them taken from the last where reading resumed after take.
  template <bool kMet = false>
  void keep(const char* start, const char* after, const std::vector<EntryText>& entries, std::string_view nested_key,
            const std::vector<EntryText>* nested, bool resumed, const MetStrings* met = nullptr) {
    const size_t from = resumed ? taken_ : 0;
    if (entries.size() < 2 || after - start > static_cast<ptrdiff_t>(kMost)) {
      at_.clear();
      return;
    }
    if constexpr (kMet) {
      if (met->sig) {
        at_.clear();
        return;
      }
    }
    if (idle_) return;  // not looked at (see take)
    if (from == 0) {
      nested_key_.assign(nested_key);
      with_nested_ = nested != nullptr;
      same_ = 0;
    }
    at_.resize(from);
    nested_of_ = first_nest_ = SIZE_MAX;
    nests_ = 0;
    for (size_t k = 0; k < from; ++k)
      if (at_[k].nest) note_nest(k);
    bool nested_read = false;
    size_t s = 0;  // strings noted so far: the taken ones' were noted first
    if constexpr (kMet) {
      strings_of_.resize(from);
      strings_.resize(from ? strings_of_[from - 1].second : 0);
      s = strings_.size();
    }
    for (size_t k = from; k < entries.size(); ++k) {
      const EntryText& en = entries[k];
      const bool nest = nested && nests(en.key, nested_key, en.value.data(), en.value.data() + en.value.size());
      at_.push_back(place(start, en, nest));
      if constexpr (kMet) {
        const char* const value_end = en.value.data() + en.value.size();
        const uint32_t first = static_cast<uint32_t>(strings_.size());
        for (; s < met->at.size() && met->at[s].first < value_end; ++s)
          strings_.emplace_back(static_cast<uint32_t>(met->at[s].first - start),
                                static_cast<uint32_t>(met->at[s].second - start));
        strings_of_.emplace_back(first, static_cast<uint32_t>(strings_.size()));
      }
      if (nest) {
        note_nest(k);
        nested_read = true;
      }
    }
    if (nested_read) {
      nested_at_.clear();
      for (const EntryText& en : *nested) nested_at_.push_back(place(start, en, false));
    }
    // Up to just past the last key's "/" and the byte after it: no entry ends later that can be
    // taken. The bytes the last shared are in place.
    const size_t end = std::min(static_cast<size_t>(after - start), static_cast<size_t>(at_.back().key) + 2);
    const size_t kept = std::min(same_, end);
    if (!text_) text_.reset(new char[kMost + 2]);  // never read past what was written
    std::memcpy(text_.get() + kept, start + kept, end - kept);
    text_size_ = end;
  }

private:
  struct At {
    uint32_t key, key_size, value, value_size;
    signed char plain;
    bool nest;  // read into nested
  };
  void note_nest(size_t k) {
    nested_of_ = k;  // the last such entry is the one read into nested
    first_nest_ = std::min(first_nest_, k);
    ++nests_;
  }
  static At place(const char* start, const EntryText& en, bool nest) {
    return At{static_cast<uint32_t>(en.key.data() - start), static_cast<uint32_t>(en.key.size()),
              static_cast<uint32_t>(en.value.data() - start), static_cast<uint32_t>(en.value.size()), en.plain, nest};
  }
  static EntryText view(const char* p, const At& a, signed char plain) {
    return EntryText{std::string_view(p + a.key, a.key_size), std::string_view(p + a.value, a.value_size), plain};
  }
  // How many bytes from p (at most most) are the kept text's.
  size_t same_bytes(const char* p, size_t most) const {
    const char* t = text_.get();
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= most; k += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
      const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
      if (m != 0xffff) return k + static_cast<size_t>(__builtin_ctz(~m));
    }
#endif
    while (k < most && p[k] == t[k]) ++k;
    return k;
  }
  static constexpr size_t kMost = 65536;  // the longest dictionary kept
  std::unique_ptr<char[]> text_;  // its bytes (up to its last key), text_size_ of them
  size_t text_size_ = 0;
  std::vector<At> at_, nested_at_;
  // kMet: the strings of the entries, from their delimiter to just past their last, as offsets
  // from "<<"; each entry's, from and up to which in strings_.
  std::vector<std::pair<uint32_t, uint32_t>> strings_, strings_of_;
  size_t nested_of_ = SIZE_MAX, first_nest_ = SIZE_MAX, nests_ = 0;
  size_t taken_ = 0;  // entries the last take took
  size_t misses_ = 0;  // takes in a row that took none
  size_t passed_ = 0;  // dictionaries not looked at since
  bool idle_ = false;  // the one read last not looked at
  size_t same_ = 0;    // how many bytes of the one it took from are the last's
  std::string nested_key_;
  bool with_nested_ = false;
};

// The dictionary at p of an encrypted file's object read as dict_at<true> reads it, p moved past
// it: its links are alike as stored too, their strings apart. A function of its own, so that the
// plain reading's code is laid out as it was.
[[gnu::noinline]] bool keyed_dict(const char*& p, const char* e, std::vector<EntryText>& entries,
                                  std::string_view nested_key, std::vector<EntryText>* nested, MetStrings& met) {
  // Room kept from link to link (the layer is used from one thread).
  static LastDict last;
  const char* const start = p;
  const bool resumed = e - p >= 2 && p[0] == '<' && p[1] == '<' && last.take<true>(p, e, entries, nested_key, nested, &met);
  if (!(resumed ? dict_rest<true>(p, e, entries, nested_key, nested, &met)
                : dict_at<true>(p, e, entries, nested_key, nested, &met)))
    return false;
  last.keep<true>(start, p, entries, nested_key, nested, resumed, &met);
  return true;
}

}  // namespace

bool quick_entries(const char* b, const char* e, std::vector<EntryText>& entries, std::string_view nested_key,
                   std::vector<EntryText>* nested, const char** after) {
  entries.clear();
  if (nested) nested->clear();
  const char* p = skip_space(b, e);
  if (!dict_at(p, e, entries, nested_key, nested)) return false;
  if (after) *after = p;
  return true;
}

bool quick_object_entries(ObjectIndex& index, QPDFObjGen og, std::vector<EntryText>& entries,
                          std::string_view nested_key, std::vector<EntryText>* nested, std::string_view* whole) {
  if (whole) *whole = {};
  entries.clear();
  const char* b = nullptr;
  const char* e = nullptr;
  const char* after = nullptr;
  bool top = true;
  StringKey strings;
  if (object_place(index, og) == ~0ULL || !locate_object(index, og, b, e, top, &strings)) return false;
  const bool keyed = top && strings.index;
  static MetStrings met;
  met.at.clear();
  met.sig = false;
  if (nested) nested->clear();
  after = skip_space(b, e);
  const char* const start = after;
  if (!keyed) {
    // Room kept from link to link (the layer is used from one thread).
    static LastDict last;
    const char* p = start;
    const bool resumed = e - p >= 2 && p[0] == '<' && p[1] == '<' && last.take(p, e, entries, nested_key, nested);
    if (!(resumed ? dict_rest(p, e, entries, nested_key, nested) : dict_at(p, e, entries, nested_key, nested)))
      return false;
    last.keep(start, p, entries, nested_key, nested, resumed);
    if (top && !ends_object(p, e)) return false;
    if (whole) *whole = std::string_view(b, static_cast<size_t>(p - b));
    return true;
  }
  if (!keyed_dict(after, e, entries, nested_key, nested, met)) return false;
  if (top && !ends_object(after, e)) return false;
  // A signature's dictionary whose strings were met: the byte reader gives it to QPDF.
  if (met.sig && !met.at.empty()) return false;
  // The dictionary's text with its strings decrypted, as the byte reader writes them, into room
  // kept from link to link (the layer is used from one thread), each key and value (the action's
  // in place too) a view of it: a reader keeps the text in one copy.
  static std::string plain;
  // Each string's end in the stored text, and how much further on than in the stored text what
  // follows it lies in plain (the strings before it and it moved so much, as offsets from start).
  struct Moved {
    const char* end;
    ptrdiff_t shift;
  };
  static std::vector<Moved> moved;
  plain.clear();
  moved.clear();
  const char* copied = start;  // the stored text copied up to here
  for (const auto& [from, to] : met.at) {
    plain.append(copied, static_cast<size_t>(from - copied));
    // Decrypted where it is written, and escaped there.
    plain += '(';
    const size_t bytes_at = plain.size();
    if (!decrypt_string_onto(strings, from, to, plain)) return false;
    close_literal_string(plain, bytes_at);
    copied = to;
    moved.push_back(Moved{to, static_cast<ptrdiff_t>(plain.size()) - (to - start)});
  }
  plain.append(copied, static_cast<size_t>(after - copied));
  // The views, in the order of the text, moved into it: each by how far the strings before it
  // moved what follows them. A key and its value have no string between them (only the key's
  // name and white space), so that they move alike.
  const Moved* const last = moved.data() + moved.size();
  for (std::vector<EntryText>* views : {&entries, nested}) {
    if (!views) continue;
    const Moved* next = moved.data();
    ptrdiff_t shift = 0;
    auto offset = [&next, &shift, last, start](const char* q) {
      for (; next < last && next->end <= q; ++next) shift = next->shift;
      return (q - start) + shift;
    };
    char* const text = plain.data();
    for (EntryText& en : *views) {
      const ptrdiff_t key = offset(en.key.data());
      const ptrdiff_t value = key + (en.value.data() - en.key.data());
      const ptrdiff_t end = offset(en.value.data() + en.value.size());
      en.key = std::string_view(text + key, en.key.size());
      en.value = std::string_view(text + value, static_cast<size_t>(end - value));
    }
  }
  // Each value told plain or not as the writer would tell it, while the text is at hand: in one
  // move of sixteen where it is short and sixteen bytes of the text start with it (all but the
  // last few). One taken from the last link is told already: its bytes are the last one's, and a
  // value holding a string is not plain stored or decrypted.
  const char* const text_end = plain.data() + plain.size();
  for (EntryText& en : entries)
    if (en.plain < 0)
      en.plain = (text_end - en.value.data() >= 16 ? raw_plain_padded(en.value) : raw_plain(en.value)) ? 1 : 0;
  if (whole) *whole = plain;
  return true;
}

namespace {

// The items of the array at text (its "["), as the byte reader's array_items gives them; false
// where this pass is not sure.
bool quick_items(std::string_view text, std::vector<std::string_view>& items) {
  items.clear();
  const char* p = skip_space(text.data(), text.data() + text.size());
  const char* const e = text.data() + text.size();
  if (p >= e || *p != '[') return false;
  ++p;
  for (;;) {
    p = skip_space(p, e);
    if (p >= e) return false;
    if (*p == ']') return true;
    const char* from = p;
    if (!quick_value_apart(p, e)) return false;
    items.emplace_back(from, static_cast<size_t>(p - from));
  }
}

// A string's bytes where its text holds them as they are (no escape, no end of line, no
// parenthesis nested); false otherwise.
bool plain_string(std::string_view item, std::string_view& bytes) {
  if (item.size() < 2 || item.front() != '(' || item.back() != ')') return false;
  bytes = item.substr(1, item.size() - 2);
  for (char c : bytes)
    if (c == '\\' || c == '\r' || c == '(' || c == ')') return false;
  return true;
}

// Where the node text gives lies (the text itself, or the object it refers to: top where that is
// in the file's body); false for a node of the file's body whose strings are stored encrypted
// (read otherwise) or one the walk met before.
bool node_bytes(ObjectIndex& index, NameNodes& walk, const std::string& text, const char*& b, const char*& e,
                bool& top) {
  b = text.data();
  e = text.data() + text.size();
  top = false;
  QPDFObjGen og;
  StringKey strings;
  return !raw_reference(text, og) ||
         (locate_object(index, og, b, e, top, &strings) && !(top && strings.index) && walk.enter(og));
}

}  // namespace

bool quick_name_entries(ObjectIndex& index, std::string_view root, QuickNames& out) {
  out.clear();
  // As raw_name_entries walks the tree.
  NameNodes walk(root);
  std::vector<EntryText> entries;
  std::vector<std::string_view> items;
  std::string name;
  for (std::string text; walk.more();) {
    const char* b = nullptr;
    const char* e = nullptr;
    const char* after = nullptr;
    bool top = false;
    if (!walk.take(text) || !node_bytes(index, walk, text, b, e, top) ||
        !quick_entries(b, e, entries, {}, nullptr, &after) || (top && !ends_object(after, e)))
      return false;
    std::string_view kids_text, names_text;
    for (const EntryText& en : entries) {
      if (en.key.find('#') != std::string_view::npos) return false;
      if (en.key == "/Kids") kids_text = en.value;
      else if (en.key == "/Names") names_text = en.value;
    }
    if (!kids_text.empty()) {
      if (!quick_items(kids_text, items)) return false;
      const size_t first = walk.pushed();
      for (std::string_view kid : items) walk.push(kid);
      walk.first_taken_first(first);
    }
    if (names_text.empty()) continue;
    if (!quick_items(names_text, items)) return false;
    // Keys and values in turn; a key that is no string names nothing (passed over with its value).
    for (size_t k = 0; k < items.size(); k += 2) {
      std::string_view bytes;
      bool named = plain_string(items[k], bytes);
      if (!named && (named = raw_string(items[k], name))) bytes = name;
      if (named && k + 1 < items.size() && !out.add(bytes, items[k + 1])) return false;
    }
  }
  return true;
}

}  // namespace pdfimpl

namespace {

// A destination read from the source file: the target page (0-based, -1 when it cannot be
// resolved) and the view that follows the page in the destination array.
struct SourceDest {
  int page = -1;
  std::vector<QPDFObjectHandle> view;
};

// A page given by its number, as some producers write local links: viewers take it as the page's
// 0-based index in the file. -1 when the file has no such page.
int numbered_page(const PdfLib::Impl::ImportFile& f, long long i) {
  return i >= 0 && i < static_cast<long long>(f.pages.size()) ? static_cast<int>(i) : -1;
}
int numbered_page(const PdfLib::Impl::ImportFile& f, QPDFObjectHandle n) { return numbered_page(f, n.getIntValue()); }

// Scalars of the source file rebuilt in the output (a view holds numbers, names and null only).
QPDFObjectHandle local_scalar(QPDFObjectHandle o) {
  if (o.isIndirect()) return QPDFObjectHandle::newNull();
  if (o.isNumber() || o.isName() || o.isNull() || o.isBool()) return o.shallowCopy();
  return QPDFObjectHandle::newNull();
}


// The names of a /Dests name tree (or of a catalog's /Dests dictionary) read through QPDF, as the
// bytes are read: every node walked in order, whatever its /Limits say (producers write them
// wrong, and keys out of order), a key that is no string passed over, the first of equal keys kept.
void qpdf_names(PdfLib::Impl::ImportFile& f, bool in_tree, PdfLib::Impl::ImportFile::QpdfNames& names) {
  names.read = true;
  try {
    QPDFObjectHandle root = f.qpdf().getRoot();
    if (!in_tree) {
      QPDFObjectHandle dests = root.getKey("/Dests");
      if (dests.isDictionary())
        for (auto& [key, value] : dests.getDictAsMap()) names.values.emplace(key, value);
      return;
    }
    QPDFObjectHandle holder = root.getKey("/Names");
    QPDFObjectHandle tree = holder.isDictionary() ? holder.getKey("/Dests") : QPDFObjectHandle();
    // A node is entered where it is taken, so that a node listed twice is read where it is first.
    pdfimpl::ObjectWalk<QPDFObjectHandle> walk;
    if (tree.isDictionary()) walk.push(tree);
    for (QPDFObjectHandle node; walk.next(node);) {
      if (!node.isDictionary() || !walk.enter(node.getObjGen())) continue;
      QPDFObjectHandle kids = node.getKey("/Kids");
      if (kids.isArray()) {
        const std::vector<QPDFObjectHandle> all = kids.getArrayAsVector();
        for (auto kid = all.rbegin(); kid != all.rend(); ++kid)  // the first kid read first
          if (!walk.push(*kid)) break;
      }
      QPDFObjectHandle list = node.getKey("/Names");
      if (!list.isArray()) continue;
      std::vector<QPDFObjectHandle> items = list.getArrayAsVector();
      for (size_t k = 0; k + 1 < items.size(); k += 2)
        if (items[k].isString()) names.values.emplace(items[k].getUTF8Value(), items[k + 1]);
    }
  } catch (const std::exception&) {
    rethrow_out_of_memory();
    // What was read stands; a name past a node QPDF cannot read is not found.
  }
}

// A named destination read through QPDF: by name in the catalog's /Dests, by string in the /Dests
// name tree. Gives the explicit destination array, or a null.
QPDFObjectHandle qpdf_named_dest(PdfLib::Impl::ImportFile& f, QPDFObjectHandle name) {
  const bool in_tree = name.isString();
  if (!in_tree && !name.isName()) return QPDFObjectHandle::newNull();
  PdfLib::Impl::ImportFile::QpdfNames& names = in_tree ? f.qpdf_in_tree : f.qpdf_in_catalog;
  if (!names.read) qpdf_names(f, in_tree, names);
  auto it = names.values.find(in_tree ? name.getUTF8Value() : name.getName());
  if (it == names.values.end()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle value = it->second;
  if (value.isDictionary()) value = value.getKey("/D");
  return value.isArray() ? value : QPDFObjectHandle::newNull();
}

bool plain_ascii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// A name tree's key as QPDF compares it: as UTF-8 (the bytes themselves when they are plain ASCII).
std::string key_text(std::string_view bytes) {
  if (!plain_ascii(bytes)) return QPDFObjectHandle::newString(std::string(bytes)).getUTF8Value();
  return std::string(bytes);
}

// d is read from the source file, or (with layer) from an annotation the layer read from the file's
// bytes, whose references to the file's objects are stand-ins.
SourceDest read_dest(PdfLib::Impl::ImportFile& f, QPDFObjectHandle d, PdfLib::Impl* layer) {
  SourceDest out;
  QPDFObjGen og;
  bool named = false;
  // A destination given by reference is followed as viewers follow it: to an array, a name or a
  // string (the layer's reading gives its references as stand-ins; QPDF's resolves its own).
  for (int hop = 0; layer && hop < 16 && layer->is_stand_in(d); ++hop) d = layer->resolved(d);
  if (d.isName() || d.isString()) {
    bool from_bytes = false;
    d = layer->named_dest(f, d, &from_bytes, &og);
    if (!from_bytes) layer = nullptr;  // read through QPDF: the file's own objects
    named = from_bytes;
  }
  if (!d.isArray() || d.getArrayNItems() < 1) return out;
  QPDFObjectHandle target = d.getArrayItem(0);
  if (target.isInteger()) {
    out.page = numbered_page(f, target);
  } else {
    if (named) {
      if (!og.isIndirect()) return out;
    } else if (!target.isIndirect()) {
      return out;
    } else {
      og = target.getObjGen();
    }
    if (layer && !named) {
      // An object of the output: the input object it stands for or copies (a page's first copy).
      const PdfLib::Impl::Source* s = layer->source_of(target);
      og = s ? s->og : QPDFObjGen();
    }
    out.page = f.index_of(og);
  }
  for (int i = 1; i < d.getArrayNItems(); ++i) out.view.push_back(local_scalar(d.getArrayItem(i)));
  return out;
}

using Marks = pdfimpl::RefMarks;

// A destination as a link written as text takes it: the target page (0-based, -1 none) and the
// view that follows the page, as text (each item followed by a space). The view lies in room, in
// raw's view, or in what was kept of the file's named destinations (it stays until the next
// destination is read into the same TextDest); both kept from link to link.
struct TextDest {
  int page = -1;
  std::string_view view;
  std::string room;
  pdfimpl::RawDest raw;
  void clear() {
    page = -1;
    view = {};
  }
};

void put_text(const SourceDest& d, TextDest& out) {
  out.page = d.page;
  out.room.clear();
  for (QPDFObjectHandle v : d.view) out.room += v.unparse() + " ";
  out.view = out.room;
}

// Bytes of a string destination's text for which it is not its key as it stands: an escape, a
// parenthesis, and (read as UTF-8 where a name tree's keys are compared) any byte that is not
// printable ASCII.
struct KeyBytes {
  bool c[256] = {};
  KeyBytes() {
    for (int b = 0; b < 256; ++b) c[b] = b < 0x20 || b > 0x7e || b == '\\' || b == '(' || b == ')';
  }
};
inline const KeyBytes kKeyBytes;

// Whether none of a string's bytes is one of those, eight at a time.
inline bool key_as_it_stands(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  auto any_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  size_t k = 0;
  for (; k + 8 <= s.size(); k += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + k, 8);
    // A byte below 0x20, from 0x7f up, a backslash, or either parenthesis (0x28 | 1 is 0x29).
    if ((((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh) | any_zero(w ^ (kOnes * 0x7f)) |
         any_zero(w ^ (kOnes * '\\')) | any_zero((w | kOnes) ^ (kOnes * ')'))) != 0)
      return false;
  }
  for (; k < s.size(); ++k)
    if (kKeyBytes.c[static_cast<unsigned char>(s[k])]) return false;
  return true;
}

// A name or string destination found in what was kept of the file's named destinations (read once
// a file, each resolved once to its page and view): no object is made for it. False where that
// cannot say (the names read through QPDF, a name written with escapes, a value the bytes left to
// QPDF).
bool kept_named_dest(PdfLib::Impl& layer, PdfLib::Impl::ImportFile& f, std::string_view text, TextDest& out) {
  using NamedDests = PdfLib::Impl::ImportFile::NamedDests;
  const bool in_tree = text[0] == '(' || (text[0] == '<' && !(text.size() > 1 && text[1] == '<'));
  if (!in_tree && text[0] != '/') return false;
  // Room kept from link to link (the layer is used from one thread).
  static std::string bytes;
  std::string_view key;
  if (in_tree) {
    // Most are written as they are: printable ASCII, no escape, no parenthesis nested.
    bool as_it_stands = text.size() >= 2 && text.front() == '(' && text.back() == ')';
    if (as_it_stands) {
      key = text.substr(1, text.size() - 2);
      as_it_stands = key_as_it_stands(key);
    }
    if (!as_it_stands) {
      std::string_view plain;
      if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        plain = text.substr(1, text.size() - 2);
        for (char c : plain)
          if (c == '\\' || c == '\r' || c == '(' || c == ')') {
            plain = {};
            break;
          }
      }
      if (plain.data()) {
        key = plain;
      } else {
        if (!pdfimpl::raw_string(text, bytes)) return false;
        key = bytes;
      }
      if (std::any_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x20 || c > 0x7e; })) {
        bytes = key_text(key);
        key = bytes;
      }
    }
  } else {
    for (size_t k = 1; k < text.size(); ++k)
      if (!pdfimpl::is_regular(text[k]) || text[k] == '#') return false;
    key = text.substr(1);
  }
  const NamedDests& named = layer.named_dests(f, in_tree);
  if (named.known < 0) return false;
  out.clear();
  const std::optional<NamedDests::Dest> d = named.find(key);
  if (!d || d->obj == NamedDests::kNone) return true;
  if (d->obj == NamedDests::kAskQpdf) return false;
  uint32_t gen = 0;
  const std::string_view view = named.view_of(*d, gen);
  if (view.size() < 2) return false;
  out.view = view.substr(1, view.size() - 2);
  out.page = d->obj == NamedDests::kNumbered ? numbered_page(f, static_cast<long long>(gen))
                                             : f.index_of(QPDFObjGen(static_cast<int>(d->obj), static_cast<int>(gen)));
  return true;
}

// A destination from its text in a link read from the bytes: a name or string (read as read_dest
// reads it), or an explicit destination (its page and view). sure is false for anything the
// reading through QPDF should decide (a destination given by reference).
// Into out, whose room is kept from link to link; nothing of text is kept.
void text_dest(PdfLib::Impl::ImportFile& f, std::string_view text, PdfLib::Impl* layer, bool& sure, TextDest& out) {
  out.clear();
  sure = true;
  if (text.empty()) return;
  // Read straight from the text, as it mostly is: an array of a page and numbers and names, or a
  // name (a string or name is never the array raw_dest reads: not tried).
  const char lead = text[0];
  if (lead != '(' && lead != '/' && lead != '<' && pdfimpl::raw_dest(text, out.raw)) {
    const pdfimpl::RawDest& raw = out.raw;
    if (raw.first == pdfimpl::RawDest::kPage) out.page = f.index_of(raw.page);
    else if (raw.first == pdfimpl::RawDest::kNumber) out.page = numbered_page(f, raw.number);
    out.view = raw.view;
    return;
  }
  if (kept_named_dest(*layer, f, text, out)) return;
  Marks marks;
  QPDFObjectHandle d;
  if (!pdfimpl::parse_text(text, d, marks.maker()) || marks.of(d)) {
    sure = false;
    return;
  }
  if (d.isName() || d.isString()) {
    put_text(read_dest(f, d, layer), out);
    return;
  }
  if (!d.isArray() || d.getArrayNItems() < 1) return;
  QPDFObjectHandle first = d.getArrayItem(0);
  if (first.isInteger()) {
    out.page = numbered_page(f, first);
  } else {
    const QPDFObjGen* page = marks.of(first);
    if (!page) return;
    out.page = f.index_of(*page);
  }
  // A view keeps numbers, names and null (a reference, read as a marked string, becomes null).
  out.room.clear();
  for (int i = 1; i < d.getArrayNItems(); ++i) out.room += local_scalar(d.getArrayItem(i)).unparse() + " ";
  out.view = out.room;
}

} // namespace

QPDFObjectHandle PdfLib::Impl::named_dest(ImportFile& f, QPDFObjectHandle name, bool* from_bytes, QPDFObjGen* target) {
  *from_bytes = false;
  *target = QPDFObjGen();
  const bool in_tree = name.isString();
  if (!in_tree && !name.isName()) return QPDFObjectHandle::newNull();
  using NamedDests = ImportFile::NamedDests;
  const NamedDests& named = named_dests(f, in_tree);
  if (named.known < 0) {
    ++pdfimpl::read_counts().names_through_qpdf;
    return qpdf_named_dest(f, name);
  }
  const std::optional<NamedDests::Dest> d = named.find(in_tree ? name.getUTF8Value() : name.getName().substr(1));
  if (!d || d->obj == NamedDests::kNone) return QPDFObjectHandle::newNull();
  if (d->obj == NamedDests::kAskQpdf) return qpdf_named_dest(f, name);
  uint32_t gen = 0;  // a page number's: the number
  const std::string_view view = named.view_of(*d, gen);
  QPDFObjectHandle rest;
  if (!pdfimpl::parse_text(view, rest, [](QPDFObjGen) { return QPDFObjectHandle::newNull(); }) || !rest.isArray())
    return qpdf_named_dest(f, name);
  const bool numbered = d->obj == NamedDests::kNumbered;
  std::vector<QPDFObjectHandle> items{numbered ? QPDFObjectHandle::newInteger(gen) : QPDFObjectHandle::newNull()};
  for (QPDFObjectHandle item : rest.aitems()) items.push_back(item);
  if (!numbered) *target = QPDFObjGen(static_cast<int>(d->obj), static_cast<int>(gen));
  *from_bytes = true;
  return QPDFObjectHandle::newArray(items);
}

const PdfLib::Impl::ImportFile::NamedDests& PdfLib::Impl::named_dests(ImportFile& f, bool in_tree) {
  ImportFile::NamedDests& named = in_tree ? f.named_in_tree : f.named_in_catalog;
  if (named.known == 0) {
    named.known = -1;
    if (read_named_dests(f, in_tree, named)) named.known = 1;
    else named.clear();
  }
  return named;
}

// The named destinations of f read from its bytes (never as QPDF's objects: a long document names
// tens of thousands, and QPDF would keep every node it parsed for as long as the file is open), each
// resolved to its target page and view. False when the bytes cannot be sure of the tree.
bool PdfLib::Impl::read_named_dests(ImportFile& f, bool in_tree, ImportFile::NamedDests& named) {
  using NamedDests = ImportFile::NamedDests;
  static const std::string_view catalog_keys[] = {"/Names", "/Dests"};
  std::string at[2];
  if (!f.index || !f.root.isIndirect() || !pdfimpl::raw_values(*f.index, f.root, catalog_keys, at, 2)) return false;
  std::string root = in_tree ? std::string() : at[1];
  if (in_tree && !at[0].empty()) {
    // /Names: a dictionary in the catalog, or a reference to one; its /Dests is the tree.
    QPDFObjGen names;
    static const std::string_view dests_key[] = {"/Dests"};
    std::string tree[1];
    bool sure;
    if (pdfimpl::raw_reference(at[0], names)) sure = pdfimpl::raw_values(*f.index, names, dests_key, tree, 1);
    else sure = pdfimpl::raw_name_entries(*f.index, at[0], false, [&](std::string&& key, std::string_view value) {
      if (key == "Dests") tree[0].assign(value);
    });
    if (!sure) return false;
    root = tree[0];
  }
  if (root.empty()) {
    named.seal();
    return true;
  }
  // References are read as marked strings (no object of the output is made for them) and followed
  // here: a value may be a reference to the array, or to a dictionary whose /D is one.
  Marks marks;
  auto ref = marks.maker();
  // A name's value (its references marked) to the destination it leads to.
  auto settle = [&](size_t i, QPDFObjectHandle value) {
    for (int hop = 0; hop < 16; ++hop) {
      const QPDFObjGen* r = marks.of(value);
      if (!r && value.isDictionary()) {
        value = value.getKey("/D");
        r = marks.of(value);
      }
      if (!r) break;
      const QPDFObjGen og = *r;
      if (!pdfimpl::parse_object(*f.index, og, value, ref, nullptr, {})) return named.set(i, NamedDests::kAskQpdf, 0, {});
    }
    if (!value.isArray() || value.getArrayNItems() < 1) return named.set(i, NamedDests::kNone, 0, {});
    QPDFObjectHandle first = value.getArrayItem(0);
    const QPDFObjGen* page = marks.of(first);
    const long long number = first.isInteger() ? first.getIntValue() : -1;
    if (first.isInteger() ? number < 0 || number > INT_MAX
                          : !page || page->getObj() <= 0 || page->getGen() < 0 ||
                                static_cast<unsigned long long>(page->getObj()) >= NamedDests::kAskQpdf)
      return named.set(i, NamedDests::kNone, 0, {});
    // The view as a link keeps it: numbers, names and null (anything else becomes null).
    std::string view = "[";
    for (int k = 1; k < value.getArrayNItems(); ++k) view += local_scalar(value.getArrayItem(k)).unparse() + " ";
    view += ']';
    if (first.isInteger()) named.set(i, NamedDests::kNumbered, static_cast<uint32_t>(number), view);
    else named.set(i, static_cast<uint32_t>(page->getObj()), static_cast<uint32_t>(page->getGen()), view);
  };
  // A destination read straight from its text, as most are (no object made for it).
  std::string view;  // room kept from destination to destination
  auto settle_raw = [&](size_t i, const pdfimpl::RawDest& d) {
    view.assign(1, '[');
    view += d.view;
    view += ']';
    if (d.first == pdfimpl::RawDest::kNumber && d.number >= 0 && d.number <= INT_MAX)
      return named.set(i, NamedDests::kNumbered, static_cast<uint32_t>(d.number), view);
    if (d.first != pdfimpl::RawDest::kPage || d.page.getObj() <= 0 || d.page.getGen() < 0 ||
        static_cast<unsigned long long>(d.page.getObj()) >= NamedDests::kAskQpdf)
      return named.set(i, NamedDests::kNone, 0, {});
    named.set(i, static_cast<uint32_t>(d.page.getObj()), static_cast<uint32_t>(d.page.getGen()), view);
  };
  pdfimpl::RawDest raw;
  // Values that are references wait, their object's number held where the destination will be,
  // to be followed in the file's order.
  size_t waiting = 0;
  std::string decoded;
  auto entry = [&](std::string_view key, std::string_view value) {
    ++pdfimpl::read_counts().names_from_bytes;
    if (named.full || !named.add(in_tree && !plain_ascii(key) ? decoded.assign(key_text(key)) : key)) return;
    const size_t i = named.size() - 1;
    QPDFObjGen og;
    if (pdfimpl::raw_reference(value, og) && og.getGen() == 0 && og.getObj() > 0) {
      named.wait(i, static_cast<uint32_t>(og.getObj()));
      ++waiting;
      return;
    }
    if (pdfimpl::raw_dest(value, raw)) return settle_raw(i, raw);
    marks.refs.clear();
    QPDFObjectHandle v;
    if (pdfimpl::parse_text(value, v, ref)) settle(i, v);
    else named.set(i, NamedDests::kAskQpdf, 0, {});
  };
  // A tree in object streams (as TeX and qpdf write one) read node by node in one pass each,
  // before any name is taken; else as the bytes are read for every other object.
  pdfimpl::QuickNames quick;
  bool sure = in_tree && pdfimpl::quick_name_entries(*f.index, root, quick);
  if (sure) {
    for (size_t k = 0; k < quick.at.size(); ++k) entry(quick.name(k), quick.value(k));
  } else {
    sure = pdfimpl::raw_name_entries(*f.index, root, in_tree,
                                     [&](std::string&& key, std::string_view value) { entry(key, value); });
  }
  if (!sure || named.full) return false;
  // Followed object stream by object stream (as they lie in the file): a long document's
  // destinations are spread over more object streams than are kept inflated, and taken by object
  // number each stream was inflated again and again.
  std::vector<std::pair<unsigned long long, uint32_t>> order;
  order.reserve(waiting);
  for (size_t i = 0; i < named.size(); ++i)
    if (uint32_t obj = 0; named.waits(i, obj))
      order.emplace_back(pdfimpl::object_place(*f.index, QPDFObjGen(static_cast<int>(obj), 0)), static_cast<uint32_t>(i));
  auto obj_of = [&](uint32_t i) {
    uint32_t obj = 0;
    named.waits(i, obj);
    return obj;
  };
  std::sort(order.begin(), order.end());
  for (const auto& [place, i] : order) {
    const QPDFObjGen og(static_cast<int>(obj_of(i)), 0);
    if (pdfimpl::raw_object_dest(*f.index, og, raw)) {
      settle_raw(i, raw);
      continue;
    }
    marks.refs.clear();
    settle(i, ref(og));
  }
  if (named.full) return false;  // past 4 GB of views: QPDF reads the names
  named.seal();
  return true;
}

namespace {

// Whole numbers of the names' texts in seven bits a byte, the high bit saying more follow.
void put_varint(std::string& s, size_t v) {
  for (; v >= 0x80; v >>= 7) s.push_back(static_cast<char>(v | 0x80));
  s.push_back(static_cast<char>(v));
}

inline size_t read_varint(std::string_view s, size_t& at) {
  // Most are one byte (a key's length, what it shares with the key before).
  if (at < s.size() && !(static_cast<unsigned char>(s[at]) & 0x80)) return static_cast<unsigned char>(s[at++]);
  size_t v = 0;
  for (int shift = 0; at < s.size() && shift < 64; shift += 7) {
    const unsigned char c = static_cast<unsigned char>(s[at++]);
    v |= static_cast<size_t>(c & 0x7f) << shift;
    if (!(c & 0x80)) break;
  }
  return v;
}

} // namespace

bool PdfLib::Impl::ImportFile::NamedDests::add(std::string_view key) {
  if (!key_at.empty()) {
    size_t at = key_at.back();
    const size_t n = read_varint(keys, at);
    if (key == std::string_view(keys).substr(at, n)) return false;
  }
  if (keys.size() + key.size() + 20 > UINT32_MAX || dests.size() + 1 >= UINT32_MAX) {
    full = true;
    return false;
  }
  key_at.push_back(static_cast<uint32_t>(keys.size()));
  put_varint(keys, key.size());
  keys.append(key);
  keys.append(sizeof(Dest), '\0');  // its destination's place, written when sealed
  dests.push_back(Dest{});
  return true;
}

void PdfLib::Impl::ImportFile::NamedDests::wait(size_t i, uint32_t obj) {
  dests[i].obj = obj;
  dests[i].view = kWaiting;
}

bool PdfLib::Impl::ImportFile::NamedDests::waits(size_t i, uint32_t& obj) const {
  if (dests[i].view != kWaiting) return false;
  obj = dests[i].obj;
  return true;
}

namespace {

// A name's hash for the sealed slots, the same where they are filled and where a link looks one up,
// and a kept view's where equal views are kept once: eight bytes a step, and no call (a book looks
// up a name for nearly every link, most of them a word or two long).
inline uint64_t name_hash(std::string_view k) {
  const char* p = k.data();
  size_t n = k.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

}  // namespace

void PdfLib::Impl::ImportFile::NamedDests::set(size_t i, uint32_t obj, uint32_t gen, std::string_view view) {
  Dest& d = dests[i];
  d.obj = obj;
  d.view = 0;
  if (obj == kNone || obj == kAskQpdf) return;
  // The entry written where it would be kept, and taken back where an equal one is: no string
  // made for it, nor a node of a map (a long document's thousands of destinations were an
  // allocation or two each).
  const size_t at = views.size();
  if (at + view.size() + 20 > UINT32_MAX) {
    full = true;
    return;
  }
  put_varint(views, gen);
  put_varint(views, view.size());
  views.append(view);
  const std::string_view entry = std::string_view(views).substr(at);
  const uint64_t h = name_hash(entry);
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  if (3 * (view_count + 1) > 2 * view_slots.size()) {
    // Grown to twice its room, every entry placed again by its hash.
    std::vector<uint64_t> old;
    old.swap(view_slots);
    view_slots.assign(std::max<size_t>(64, old.size() * 2), 0);
    for (const uint64_t o : old) {
      if (!o) continue;
      const size_t from = static_cast<uint32_t>(o) - 1;
      size_t e = from;
      read_varint(views, e);
      e += read_varint(views, e);
      const uint64_t oh = name_hash(std::string_view(views).substr(from, e - from));
      size_t s = static_cast<size_t>(oh) & (view_slots.size() - 1);
      while (view_slots[s]) s = (s + 1) & (view_slots.size() - 1);
      view_slots[s] = o;
    }
  }
  const size_t mask = view_slots.size() - 1;
  size_t s = static_cast<size_t>(h) & mask;
  for (; view_slots[s]; s = (s + 1) & mask) {
    if (static_cast<uint32_t>(view_slots[s] >> 32) != tag) continue;
    const size_t other = static_cast<uint32_t>(view_slots[s]) - 1;
    if (views.compare(other, entry.size(), entry) == 0) {
      views.resize(at);
      d.view = static_cast<uint32_t>(other);
      return;
    }
  }
  view_slots[s] = uint64_t{tag} << 32 | (at + 1);
  ++view_count;
  d.view = static_cast<uint32_t>(at);
}


void PdfLib::Impl::ImportFile::NamedDests::seal() {
  std::vector<uint64_t>().swap(view_slots);
  view_count = 0;
  std::vector<Slot>().swap(hashed);
  sealed_ = true;
  count_ = 0;
  if (!dests.empty()) {
    size_t n = 2;
    while (n < dests.size() + dests.size() / 2 + 1) n *= 2;
    hashed.assign(n, Slot{});
    const std::string_view all(keys);
    for (size_t i = 0; i < dests.size(); ++i) {
      size_t at = key_at[i];
      const size_t len = read_varint(all, at);
      const std::string_view key = all.substr(at, len);
      const uint64_t h = name_hash(key);
      const uint32_t tag = static_cast<uint32_t>(h >> 32);
      size_t s = static_cast<size_t>(h) & (n - 1);
      // A key given again (the tree's nodes out of order) is left out: the first is kept, as a map
      // that keeps the first would.
      bool again = false;
      for (; hashed[s].key != kEmpty; s = (s + 1) & (n - 1)) {
        if (hashed[s].tag != tag) continue;
        size_t other = hashed[s].key;
        const size_t other_len = read_varint(all, other);
        if (all.substr(other, other_len) == key) {
          again = true;
          break;
        }
      }
      if (again) continue;
      hashed[s] = Slot{tag, key_at[i]};
      std::memcpy(keys.data() + at + len, &dests[i], sizeof(Dest));
      ++count_;
    }
  }
  std::vector<uint32_t>().swap(key_at);
  std::vector<Dest>().swap(dests);
  keys.shrink_to_fit();
  views.shrink_to_fit();
}

std::optional<PdfLib::Impl::ImportFile::NamedDests::Dest> PdfLib::Impl::ImportFile::NamedDests::find(
    std::string_view k) const {
  if (hashed.empty()) return std::nullopt;
  const uint64_t h = name_hash(k);
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  const size_t mask = hashed.size() - 1;
  for (size_t s = static_cast<size_t>(h) & mask;; s = (s + 1) & mask) {
    const Slot& slot = hashed[s];
    if (slot.key == kEmpty) return std::nullopt;
    if (slot.tag != tag) continue;
    // Confirmed against the stored bytes: the length (mostly one byte) and the key.
    size_t at = slot.key;
    const size_t n = read_varint(keys, at);
    if (n == k.size() && std::memcmp(keys.data() + at, k.data(), n) == 0) {
      Dest d;
      std::memcpy(&d, keys.data() + at + n, sizeof(Dest));
      return d;
    }
  }
}

std::string_view PdfLib::Impl::ImportFile::NamedDests::view_of(const Dest& d, uint32_t& gen) const {
  size_t at = d.view;
  gen = static_cast<uint32_t>(read_varint(views, at));
  const size_t n = read_varint(views, at);
  return std::string_view(views).substr(at, n);
}

namespace {

inline size_t page_slot(QPDFObjGen og, size_t mask) {
  return static_cast<size_t>((static_cast<uint32_t>(og.getObj()) * 0x9E3779B1u) ^ static_cast<uint32_t>(og.getGen())) & mask;
}

}  // namespace

int PdfLib::Impl::ImportFile::index_of(QPDFObjGen og) {
  // Asked for by nearly every link: one probe mostly, where a search of the sorted pages took a dozen.
  if (page_number.empty()) {
    if (pages.empty()) return -1;
    size_t n = 16;
    while (n < pages.size() * 2) n *= 2;
    page_number.assign(n, PageAt{});
    for (size_t i = 0; i < pages.size(); ++i) {
      size_t s = page_slot(pages[i], n - 1);
      while (page_number[s].page >= 0 && page_number[s].og != pages[i]) s = (s + 1) & (n - 1);
      if (page_number[s].page < 0) page_number[s] = PageAt{pages[i], static_cast<int>(i)};  // the first kept
    }
  }
  const size_t mask = page_number.size() - 1;
  for (size_t s = page_slot(og, mask);; s = (s + 1) & mask) {
    const PageAt& at = page_number[s];
    if (at.page < 0) return -1;
    if (at.og == og) return at.page;
  }
}

// The annotations of a page copied from the file's bytes, made objects of the output: each copy of
// the page gets its own, pop-ups and their parents paired within the set. The first copy's stand
// for the file's objects wherever else they are referred to.
void PdfLib::Impl::own_annotations(QPDFObjectHandle page, const Source& o) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  std::map<QPDFObjGen, QPDFObjectHandle> fresh_of;
  std::vector<std::pair<QPDFObjGen, bool>> owned;  // each made, and whether it is a copy of its own
  std::vector<QPDFObjectHandle> items;
  bool changed = false;
  const uint32_t slot = pages.slot_of(page.getObjGen());
  for (QPDFObjectHandle a : annots.aitems()) {
    // A stand-in, or made for a first copy of the page (a later copy reads it from the file again).
    const Source* s = source_of(a);
    const QPDFObjGen og = s && (s->kind == Source::kStandIn || s->kind == Source::kAnnotation) ? s->og : QPDFObjGen();
    QPDFObjectHandle v = og.isIndirect() ? input_value(*o.file, og) : QPDFObjectHandle();
    if (!v.isDictionary()) {
      items.push_back(a);
      continue;
    }
    QPDFObjectHandle c = out->makeIndirectObject(v);
    ++pdfimpl::read_counts().annotations_made;
    if (c.hasKey("/P")) c.replaceKey("/P", page);
    // Drawn anew as it prints over the page alone (see looks_as_alone).
    give_look(slot, og, c);
    fresh_of[og] = c;
    Source made_from;
    made_from.file = o.file;
    made_from.og = og;
    made_from.kind = Source::kAnnotation;
    sources.emplace(c.getObjGen(), made_from);
    // The first copy's annotation is what the input object has become: a stand-in for it leads there.
    const bool own_copy = !takes_input_annotation(o, og);
    if (!own_copy) made[InputKey{o.file, og}] = c;
    owned.emplace_back(og, own_copy);
    items.push_back(c);
    changed = true;
  }
  if (!changed) return;
  for (auto& [og, c] : fresh_of) {
    for (const char* key : {"/Popup", "/Parent", "/IRT"}) {
      const Source* r = nullptr;
      if (!is_stand_in(c.getKey(key), &r)) continue;
      auto it = fresh_of.find(r->og);
      if (it != fresh_of.end()) c.replaceKey(key, it->second);
    }
  }
  for (const auto& [og, own_copy] : owned) {
    QPDFObjectHandle c = fresh_of[og];
    own_widget(o, slot, og, c, c, own_copy);
  }
  page.replaceKey("/Annots", QPDFObjectHandle::newArray(items));
}

bool PdfLib::Impl::takes_input_annotation(const Source& o, QPDFObjGen og) {
  if (o.copy > 0) return false;
  if (og.getObj() <= 0) return true;
  std::vector<bool>& taken = claimed_annotations[o.file];
  const size_t n = static_cast<size_t>(og.getObj());
  if (taken.size() <= n) taken.resize(std::max(n + 1, taken.size() * 2));
  if (taken[n]) return false;
  taken[n] = true;
  return true;
}

void PdfLib::Impl::relink_page(QPDFObjectHandle pg, const Source& o) {
  own_annotations(pg, o);
  QPDFObjectHandle annots = pg.getKey("/Annots");
  if (!annots.isArray()) return;
  std::vector<QPDFObjectHandle> kept;
  const std::vector<QPDFObjectHandle> items = annots.getArrayAsVector();
  for (const QPDFObjectHandle& a : items) {
    if (relink(a, o)) {
      kept.push_back(a);
    } else if (const Source* s = source_of(a); s && s->kind == Source::kAnnotation) {
      // A link left out is never written, so nothing would free it: what refers to it finds null.
      out->replaceObject(a.getObjGen(), QPDFObjectHandle::newNull());
    }
  }
  if (kept.size() != items.size()) pg.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
}

namespace {

QPDFObjectHandle dest_array(QPDFObjectHandle page, const SourceDest& d) {
  std::vector<QPDFObjectHandle> items{page};
  for (const QPDFObjectHandle& v : d.view) items.push_back(v);
  return QPDFObjectHandle::newArray(items);
}

// A link's action and the actions its /Next chains to (one, or an array), as the output has them:
// each GoTo pointed at the output's page carrying its target, or, leading to none, left out with
// what it chains to in its place; an action with no GoTo in its chain stays as it stands. A chain
// may lead back into itself and share actions with other links: it is walked once, by iteration,
// each input object entered once (viewers run each action of a chain once), within the walk's
// budget of actions copied. An action given by reference is copied to one object of the output for
// its copy of the file (see ChainKey), so that every link and action that refers to it refers to
// that copy, and the output nests no deeper than the input; a /Next array given by reference
// likewise. Past the budget, what is left stands as it is in the input.
class ChainCopier {
public:
  using Impl = PdfLib::Impl;
  using Copy = Impl::ChainCopy;

  ChainCopier(Impl& d, const Impl::Source& o)
      : d_(d), o_(o), left_(d.chain_budget.try_emplace({o.file, o.copy}, kPerCopy + o.file->size).first->second),
        walk_(std::min(kPerLink, left_)), start_(walk_.left()) {}
  ~ChainCopier() {
    left_ -= std::min(left_, start_ - walk_.left());
    pdfimpl::read_counts().chain_items += read_;
  }

  // Action as the link is to have it: kAsItIs (leave it), kCopy (out is its copy) or kLeftOut
  // (the link's first action leads to no page of the output).
  Copy::Kind copy(QPDFObjectHandle action, QPDFObjectHandle& out) {
    node_of(action, false);  // node 0
    if (!explore()) return Copy::kLeftOut;
    settle();
    Node& r = nodes_.front();
    if (!r.changed || r.kind == Copy::kAsItIs) return Copy::kAsItIs;
    if (r.kind == Copy::kLeftOut) return Copy::kLeftOut;
    out = r.out.isInitialized() ? r.out : filled(0);
    return Copy::kCopy;
  }

private:
  static constexpr int kNone = -1;

  struct Node {
    QPDFObjectHandle given;  // as the chain refers to it
    QPDFObjGen og;           // the input object it is, when it is one
    QPDFObjectHandle value;  // what it holds in the input (once explored)
    // kAsItIs until explored: a value that is no action, one past the budget, or one settled by an
    // earlier link (then kind and out, or instead, are that copy's).
    Copy::Kind kind = Copy::kAsItIs;
    bool settled = false;   // copied for an earlier link of this copy of the file
    bool may_list = false;  // an action's /Next: may be an array of actions
    bool list = false;      // explored as such an array
    bool go_to = false;
    bool changed = false;   // leads to a GoTo
    bool instead_known = false;
    bool reused = false;    // an array copied for an earlier link: its copy (out) stands
    int next = kNone;       // an action's /Next
    std::vector<int> items;  // an array's actions
    std::vector<int> before;  // what chains to it
    SourceDest dest;
    uint32_t target = PdfLib::Impl::kNoSlot;
    QPDFObjectHandle out;      // its copy (an object of the output), or for an action as it stands, its
                               // own value made one to take a left-out action's place
    std::vector<QPDFObjectHandle> instead;  // left out: what stands in its place
  };

  // The input object h refers to in o's file, as a stand-in does or an action copied before.
  bool input_object(QPDFObjectHandle h, QPDFObjGen& og) const {
    const Impl::Source* s = d_.source_of(h);
    if (!s || s->file != o_.file || (s->kind != Impl::Source::kStandIn && s->kind != Impl::Source::kAction))
      return false;
    og = s->og;
    return true;
  }

  int add(QPDFObjectHandle h, QPDFObjGen og, bool may_list) {
    nodes_.emplace_back();
    nodes_.back().given = h;
    nodes_.back().og = og;
    nodes_.back().may_list = may_list;
    return static_cast<int>(nodes_.size() - 1);
  }

  // The node of a value the chain refers to: met before, settled by an earlier link, or to be explored.
  int node_of(QPDFObjectHandle h, bool may_list) {
    QPDFObjGen og;
    if (input_object(h, og)) {
      if (auto it = index_.find(og); it != index_.end()) return it->second;
      const int n = add(h, og, may_list);
      index_.emplace(og, n);
      auto known = d_.chain_copies.find(Impl::ChainKey{o_.file, o_.copy, og});
      Node& node = nodes_[static_cast<size_t>(n)];
      if (known != d_.chain_copies.end() && known->second.list) {
        node.out = known->second.copy;  // its copy stands; its items are read again
        node.reused = true;
        node.changed = known->second.kind == Copy::kCopy;
        walk_.push(og, n);
      } else if (known != d_.chain_copies.end()) {
        node.settled = true;
        node.kind = known->second.kind;
        node.changed = node.kind != Copy::kAsItIs;
        node.out = known->second.copy;
        node.instead = known->second.instead;
        node.instead_known = true;
      } else {
        walk_.push(og, n);  // past the budget: stands as it is
      }
      return n;
    }
    const int n = add(h, QPDFObjGen(), may_list);
    if (!h.isIndirect() && (h.isDictionary() || (may_list && h.isArray()))) walk_.push(n);
    return n;
  }

  void chain(int from, int to) { nodes_[static_cast<size_t>(to)].before.push_back(from); }

  // False where the link's own action leads to no page of the output: the link goes, and what it
  // chains to is not read.
  bool explore() {
    int n = kNone;
    while (walk_.next(n)) {
      Node& node = nodes_[static_cast<size_t>(n)];  // a deque's elements stay where they are
      ++read_;
      QPDFObjectHandle v = node.og.isIndirect() ? d_.input_value(*o_.file, node.og) : node.given;
      if (!v.isInitialized()) continue;  // no value: stands as it is
      node.value = v;
      if (v.isArray() && node.may_list) {
        node.list = true;
        node.kind = Copy::kCopy;
        for (QPDFObjectHandle item : v.getArrayAsVector()) {
          if (!walk_.spend()) {
            // Past the budget: the array stands as it is, whole.
            node.list = false;
            node.kind = Copy::kAsItIs;
            node.items.clear();
            break;
          }
          ++read_;
          const int i = node_of(item, false);
          node.items.push_back(i);
          chain(n, i);
        }
        continue;
      }
      if (!v.isDictionary()) continue;
      node.kind = Copy::kCopy;
      if (v.getKey("/S").isNameAndEquals("/GoTo")) {
        node.go_to = true;
        node.dest = read_dest(*o_.file, v.getKey("/D"), &d_);
        node.target = d_.link_target(o_, node.dest.page);
        if (node.target == PdfLib::Impl::kNoSlot) node.kind = Copy::kLeftOut;
        if (n == 0 && node.kind == Copy::kLeftOut) return false;
      }
      QPDFObjectHandle next = v.getKey("/Next");
      if (!next.isNull()) {
        node.next = node_of(next, true);
        chain(n, node.next);
      }
    }
    return true;
  }

  // Which nodes lead to a GoTo (and so change); then the objects of the output for those that are
  // input objects and are copied, made before any is filled (a chain may lead back to them).
  void settle() {
    std::vector<int> todo;
    for (size_t n = 0; n < nodes_.size(); ++n) {
      if (nodes_[n].go_to) nodes_[n].changed = true;
      if (nodes_[n].changed) todo.push_back(static_cast<int>(n));
    }
    while (!todo.empty()) {
      const int n = todo.back();
      todo.pop_back();
      for (int b : nodes_[static_cast<size_t>(n)].before) {
        Node& up = nodes_[static_cast<size_t>(b)];
        if (up.changed || up.kind == Copy::kAsItIs || up.reused) continue;
        up.changed = true;
        todo.push_back(b);
      }
    }
    for (size_t n = 0; n < nodes_.size(); ++n) {
      Node& node = nodes_[n];
      if (node.settled || !node.value.isInitialized()) continue;
      if (!node.og.isIndirect()) {
        // An action given directly is copied where it stands when it is the link's own action, and
        // an array with the action that holds it; one further down becomes an object of the output
        // (the copy is made without recursion, and the place of one left out may be taken in many).
        if (n != 0 && !node.list && node.changed && node.kind == Copy::kCopy)
          node.out = d_.out->makeIndirectObject(QPDFObjectHandle::newDictionary());
        continue;
      }
      if (node.reused) continue;
      if (node.kind == Copy::kAsItIs || !node.changed) {
        Copy c;
        c.list = node.list;
        d_.chain_copies[Impl::ChainKey{o_.file, o_.copy, node.og}] = c;
        node.kind = Copy::kAsItIs;
        continue;
      }
      if (node.kind == Copy::kLeftOut) continue;  // kept once what takes its place is known
      node.out = d_.out->makeIndirectObject(node.list ? QPDFObjectHandle::newArray() : QPDFObjectHandle::newDictionary());
      Copy c;
      c.kind = Copy::kCopy;
      c.copy = node.out;
      c.list = node.list;
      d_.chain_copies[Impl::ChainKey{o_.file, o_.copy, node.og}] = c;
      Impl::Source from;
      from.file = o_.file;
      from.og = node.og;
      from.kind = Impl::Source::kAction;
      d_.sources.emplace(node.out.getObjGen(), from);
      // The first copy's is what the input object has become: whatever else refers to it leads there.
      if (o_.copy == 0) {
        QPDFObjectHandle held = d_.made_of(*o_.file, node.og);
        if (!held.isInitialized() || d_.is_stand_in(held)) d_.made[Impl::InputKey{o_.file, node.og}] = node.out;
      }
    }
    for (size_t n = 0; n < nodes_.size(); ++n)
      if (!nodes_[n].settled && !nodes_[n].reused && nodes_[n].out.isInitialized() && nodes_[n].changed)
        filled(static_cast<int>(n));
  }

  // The copy of action (or array) n: filled in place when it is an object of the output, else given.
  QPDFObjectHandle filled(int n) {
    Node& node = nodes_[static_cast<size_t>(n)];
    if (node.list) {
      const std::vector<QPDFObjectHandle> items = listed(node.items);
      if (node.out.isInitialized()) {
        node.out.setArrayFromVector(items);
        return node.out;
      }
      return QPDFObjectHandle::newArray(items);
    }
    QPDFObjectHandle copy = node.value.shallowCopy();
    if (node.go_to) copy.replaceKey("/D", dest_array(d_.pages.ref(node.target), node.dest));
    if (node.next != kNone && nodes_[static_cast<size_t>(node.next)].changed) {
      const Node& next = nodes_[static_cast<size_t>(node.next)];
      QPDFObjectHandle v;
      if (next.list && !next.og.isIndirect()) {
        const std::vector<QPDFObjectHandle> items = listed(next.items);
        if (!items.empty()) v = QPDFObjectHandle::newArray(items);
      } else if (next.list || next.kind == Copy::kCopy) {
        v = next.out;  // an array given by reference: its one copy, as it is
      } else {
        const std::vector<QPDFObjectHandle> items = in_place_of(node.next);
        if (items.size() == 1) v = items[0];
        else if (!items.empty()) v = QPDFObjectHandle::newArray(items);
      }
      if (v.isInitialized()) copy.replaceKey("/Next", v);
      else copy.removeKey("/Next");
    }
    if (!node.out.isInitialized()) return copy;
    d_.out->replaceObject(node.out.getObjGen(), copy);
    return node.out;
  }
  // Items of an array of actions as the output has them: each left out replaced by what it chains to.
  std::vector<QPDFObjectHandle> listed(const std::vector<int>& items) {
    std::vector<QPDFObjectHandle> out;
    for (int i : items) {
      const Node& item = nodes_[static_cast<size_t>(i)];
      if (item.changed && item.kind == Copy::kLeftOut) {
        const std::vector<QPDFObjectHandle> instead = in_place_of(i);
        out.insert(out.end(), instead.begin(), instead.end());
      } else {
        out.push_back(as_chained(i, false));
      }
    }
    return out;
  }

  // Node n where something chains to it: its copy, or the value as it stands. Where a left-out
  // action's place is taken (hoisted, perhaps into many places), a dictionary or array given
  // directly is made an object of the output once, rather than written again in each.
  QPDFObjectHandle as_chained(int n, bool hoisted) {
    Node& node = nodes_[static_cast<size_t>(n)];
    if (node.changed && node.kind == Copy::kCopy) return node.out;
    if (!hoisted || node.given.isIndirect() || !(node.given.isDictionary() || node.given.isArray())) return node.given;
    // A copy made the object: QPDF would make the value itself indirect where it stands.
    if (!node.out.isInitialized()) node.out = d_.out->makeIndirectObject(node.given.shallowCopy());
    return node.out;
  }

  // What takes left-out action n's place in a chain: the actions it chains to that are kept, in the
  // order viewers run them (each once), through any others left out.
  std::vector<QPDFObjectHandle> in_place_of(int n) {
    Node& start = nodes_[static_cast<size_t>(n)];
    if (start.instead_known) return start.instead;
    std::vector<QPDFObjectHandle> got;
    std::unordered_set<QPDFObjGen, pdfimpl::ObjGenHash> placed;
    std::unordered_set<int> passed{n};
    std::vector<int> todo;
    auto push_after = [&](const Node& left) {
      if (left.next == kNone) return;
      const Node& next = nodes_[static_cast<size_t>(left.next)];
      if (next.list) todo.insert(todo.end(), next.items.rbegin(), next.items.rend());
      else todo.push_back(left.next);
    };
    push_after(start);
    bool cut = false;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      if (!walk_.spend()) {
        cut = true;
        break;
      }
      Node& item = nodes_[static_cast<size_t>(i)];
      std::vector<QPDFObjectHandle> some;
      if (item.changed && item.kind == Copy::kLeftOut) {
        if (item.settled) {
          some = item.instead;
        } else {
          if (passed.insert(i).second) push_after(item);
          continue;
        }
      } else {
        some.push_back(as_chained(i, true));
      }
      for (QPDFObjectHandle h : some)
        if (!h.isIndirect() || placed.insert(h.getObjGen()).second) got.push_back(h);
    }
    if (cut) return got;
    start.instead = got;
    start.instead_known = true;
    if (start.og.isIndirect() && !start.settled) {
      Copy c;
      c.kind = Copy::kLeftOut;
      c.instead = got;
      d_.chain_copies[Impl::ChainKey{o_.file, o_.copy, start.og}] = c;
    }
    return start.instead;
  }

  Impl& d_;
  const Impl::Source& o_;
  std::deque<Node> nodes_;
  std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> index_;
  // Actions and arrays' items read for one link, and for all the links of one copy of a file (and
  // a byte of the file's more: each action takes more than one), far more than any real file's
  // links chain, few enough to copy in moments.
  static constexpr size_t kPerLink = 100'000;
  static constexpr size_t kPerCopy = 1'000'000;
  size_t& left_;
  pdfimpl::ObjectWalk<int> walk_;
  size_t start_;
  size_t read_ = 0;  // actions and items read (counted for tests)
};

}  // namespace

// An annotation of a copied page (made the output's, its references to the input stood in for)
// pointed at the output's pages. False for a link that leads to a page not in the output: it is
// left out, as it would lead nowhere (another annotation loses only that destination).
bool PdfLib::Impl::relink(QPDFObjectHandle a, const Source& o) {
  if (!a.isDictionary()) return true;
  bool lost = false;
  // New objects replace the old ones: two copies of a page may still share direct parts.
  if (a.hasKey("/Dest")) {
    const SourceDest d = read_dest(*o.file, a.getKey("/Dest"), this);
    const uint32_t target = link_target(o, d.page);
    if (target != kNoSlot) {
      a.replaceKey("/Dest", dest_array(pages.ref(target), d));
    } else {
      a.removeKey("/Dest");
      lost = true;
    }
  }
  // Every GoTo of the action's chain follows its page; a first action that leads nowhere takes the
  // chain with it.
  if (a.hasKey("/A")) {
    QPDFObjectHandle copy;
    const ChainCopy::Kind k = ChainCopier(*this, o).copy(a.getKey("/A"), copy);
    if (k == ChainCopy::kLeftOut) {
      a.removeKey("/A");
      lost = true;
    } else if (k == ChainCopy::kCopy) {
      a.replaceKey("/A", copy);
    }
  }
  return !(lost && a.getKey("/Subtype").isNameAndEquals("/Link"));
}

namespace {

using TextLink = PdfLib::Impl::TextLink;

// Each value of keys among a dictionary's entries as raw_text_values gives it, to put(k, value,
// entry) (a null one empty: as good as absent; the last of a key given twice last); false where a
// key is spelled with escapes (looked for only where escapes may be).
template <class Put>
bool each_value(const std::vector<pdfimpl::EntryText>& entries, const std::string_view (&keys)[3], Put put,
                bool escapes = true) {
  for (const pdfimpl::EntryText& en : entries) {
    const std::string_view key = en.key;
    if (escapes)
      for (char c : key)
        if (c == '#') return false;
    for (int k = 0; k < 3; ++k) {
      // Told apart by length and their first two bytes: an action's few keys mostly differ there.
      const std::string_view want = keys[k];
      const size_t n = key.size();
      if (n != want.size() || (n > 0 && key[0] != want[0]) || (n > 1 && key[1] != want[1]) ||
          (n > 2 && std::memcmp(key.data() + 2, want.data() + 2, n - 2) != 0))
        continue;
      std::string_view v = en.value;
      if (!v.empty() && (pdfimpl::is_space(v.front()) || pdfimpl::is_space(v.back()))) v = pdfimpl::trimmed(v);
      put(k, pdfimpl::is_word(v, "null") ? std::string_view() : v, en);
    }
  }
  return true;
}

// The values of keys among a dictionary's entries, as raw_text_values gives them.
bool values_of(const std::vector<pdfimpl::EntryText>& entries, const std::string_view (&keys)[3],
               std::string (&values)[3]) {
  for (std::string& v : values) v.clear();
  return each_value(entries, keys, [&](int k, std::string_view v, const pdfimpl::EntryText&) { values[k].assign(v); });
}

// The same of an action given as its text, read in one pass where it can be.
bool action_values(std::string_view action, const std::string_view (&keys)[3], std::string (&values)[3]) {
  static std::vector<pdfimpl::EntryText> entries;
  if (!pdfimpl::quick_entries(action.data(), action.data() + action.size(), entries))
    return pdfimpl::raw_text_values(action, keys, values, 3);
  return values_of(entries, keys, values);
}

// The keys of a link that relinking reads, where each lies among link.entries (-1 none) as they
// are taken, each told by its length and bytes as it is met; met: a bit for each key's length and
// bytes, so that only a key that may have been met before is looked for among the entries.
struct LinkKeys {
  enum { kSubtype, kP, kDest, kA, kNamed };
  int at[kNamed];
  uint64_t met;
  void restart() {
    std::fill(std::begin(at), std::end(at), -1);
    met = 0;
  }
  TextLink::Entry* find(TextLink& link, int which) const {
    return at[which] < 0 ? nullptr : &link.entries[static_cast<size_t>(at[which])];
  }
};

// Without white space about it, where it has some (a value read in one pass has none).
inline std::string_view bare(std::string_view v) {
  return !v.empty() && (pdfimpl::is_space(v.front()) || pdfimpl::is_space(v.back())) ? pdfimpl::trimmed(v) : v;
}

// One of a link's entries taken into link: its key and value places in in, which link.text
// begins with, else (in empty) copied to link.text's end, without white space about the value.
// False for a key given twice (read through QPDF, which takes the last) and, where escapes may be,
// for one spelled with an escape.
[[gnu::always_inline]] inline bool take_entry(TextLink& link, LinkKeys& keys, std::string_view in, bool escapes,
                                              std::string_view key, std::string_view value, signed char plain) {
  const size_t n = key.size();
  if (escapes)
    for (char c : key)
      if (c == '#') return false;
  const unsigned second = n > 1 ? static_cast<unsigned char>(key[1]) : 0u;
  const unsigned last = n ? static_cast<unsigned char>(key[n - 1]) : 0u;
  const unsigned bit = ((static_cast<uint32_t>(n) | second << 8 | last << 16) * 0x9E3779B1u) >> 26;
  if (keys.met >> bit & 1) {
    for (const TextLink::Entry& e : link.entries)
      if (link.of(e.key) == key) return false;
  }
  keys.met |= uint64_t{1} << bit;
  int named = -1;
  switch (n) {
    case 2:
      named = second == 'P' ? LinkKeys::kP : second == 'A' ? LinkKeys::kA : -1;
      break;
    case 5:
      if (second == 'D' && std::memcmp(key.data() + 2, "est", 3) == 0) named = LinkKeys::kDest;
      break;
    case 8:
      if (second == 'S' && std::memcmp(key.data() + 2, "ubtype", 6) == 0) named = LinkKeys::kSubtype;
      break;
    default:
      break;
  }
  if (named >= 0) keys.at[named] = static_cast<int>(link.entries.size());
  TextLink::Entry& e = link.entries.emplace_back();
  e.plain = plain;
  // A value read in one pass (in given) has no white space about it.
  if (!in.empty()) {
    e.key = TextLink::Span{static_cast<uint32_t>(key.data() - in.data()), static_cast<uint32_t>(n)};
    e.value = TextLink::Span{static_cast<uint32_t>(value.data() - in.data()), static_cast<uint32_t>(value.size())};
    return true;
  }
  value = bare(value);
  if (link.text.size() + n + value.size() >= UINT32_MAX / 2) return false;
  e.key = link.add(key);
  e.value = link.add(value);
  return true;
}

inline bool starts_dict(std::string_view v) { return v.size() >= 2 && v[0] == '<' && v[1] == '<'; }

}  // namespace

uint32_t PdfLib::Impl::link_target(const Source& o, int page) {
  return page < 0 ? kNoSlot : pages.copy_in_pass(o.file, page, o.copy);
}

// As relink, for a link read as text: a long document has ten links a page, and parsing each into
// QPDF's objects to write it again was most of the allocator's work of a whole-document job.
int PdfLib::Impl::relink_text(ImportFile& f, QPDFObjGen og, const Source& o, uint32_t page, TextLink& link,
                              const std::function<void(uint32_t, std::string&)>& page_ref) {
  using Entry = TextLink::Entry;
  link.entries.clear();
  link.text.clear();
  if (!f.index) return -1;
  // Entries whose key and value lie in `in`, which the text holds from its start, are not copied again.
  std::string_view in;
  LinkKeys keys;
  keys.restart();
  // A link read in one pass (see quick_object_entries). An action given in place is read in the
  // same pass, its values taken before anything else is located (the views lie in the object's
  // bytes, or an encrypted one's decrypted values in room the next link's reading takes). Room
  // kept from link to link (the layer is used from one thread).
  static std::vector<pdfimpl::EntryText> quick, nested;
  static const std::string_view action_keys[] = {"/S", "/D", "/Next"};
  static std::string v[3];
  bool action_read = false;
  // An action read in place: its values' places in link.text (which begins with in), else v.
  TextLink::Span in_place[3];
  bool read = pdfimpl::quick_object_entries(*f.index, og, quick, "/A", &nested, &in);
  // A key can be spelled with an escape only where its dictionary's text has a '#' somewhere.
  bool escapes = true;
  if (read && !in.empty()) {
    if (in.size() >= UINT32_MAX / 2) return -1;
    link.text.assign(in);
    escapes = std::memchr(in.data(), '#', in.size()) != nullptr;
  }
  for (size_t k = 0; read && k < quick.size(); ++k)
    read = take_entry(link, keys, in, escapes, quick[k].key, quick[k].value, quick[k].plain);
  if (read && !in.empty() && keys.at[LinkKeys::kA] >= 0 &&
      starts_dict(link.of(link.entries[static_cast<size_t>(keys.at[LinkKeys::kA])].value))) {
    // Its values as places, and where its one /D lies in the text (the writer copies the rest of
    // the action alone).
    for (auto& span : in_place) span = {};
    const pdfimpl::EntryText* only = nullptr;
    int ds = 0;
    action_read = each_value(
        nested, action_keys,
        [&](int k, std::string_view value, const pdfimpl::EntryText& en) {
          in_place[k] = value.empty() ? TextLink::Span{}
                                      : TextLink::Span{static_cast<uint32_t>(value.data() - in.data()),
                                                       static_cast<uint32_t>(value.size())};
          if (k == 1) {
            only = &en;
            ++ds;
          }
        },
        escapes);
    if (action_read && ds == 1)
      link.entries[static_cast<size_t>(keys.at[LinkKeys::kA])].old_dest =
          TextLink::Span{static_cast<uint32_t>(only->value.data() - in.data()), static_cast<uint32_t>(only->value.size())};
  }
  if (!read) {
    action_read = false;
    // Anything that pass is not sure of, as the bytes are read for every other object.
    in = {};
    link.entries.clear();
    link.text.clear();
    keys.restart();
    if (!pdfimpl::raw_entries(*f.index, og, [&](std::string_view key, std::string_view value) {
          return take_entry(link, keys, {}, true, key, value, -1);
        }))
      return -1;
  }
  const Entry* subtype = keys.find(link, LinkKeys::kSubtype);
  if (!subtype || !pdfimpl::is_word(link.of(subtype->value), "/Link")) return -1;  // other annotations: through QPDF
  if (Entry* p = keys.find(link, LinkKeys::kP)) {
    const uint32_t from = static_cast<uint32_t>(link.text.size());
    page_ref(page, link.text);
    p->value = TextLink::Span{from, static_cast<uint32_t>(link.text.size() - from)};
    p->kind = Entry::kFinal;
  }
  // A destination (of /Dest, or of a GoTo action) made the output's: the entry given its new text,
  // or dropped when it leads to no page of the output. False when QPDF's reading should decide.
  // The destination's text (which may lie in link.text) is read whole before the text grows.
  bool lost = false;
  static TextDest d;
  auto settle = [&](Entry& e, std::string_view text, Entry::Kind kind, TextLink::Span& to) {
    bool sure = true;
    text_dest(f, text, this, sure, d);
    if (!sure) return false;
    const uint32_t target = link_target(o, d.page);
    if (target != kNoSlot) {
      const uint32_t from = static_cast<uint32_t>(link.text.size());
      link.text += '[';
      page_ref(target, link.text);
      link.text += d.view;
      link.text += ']';
      to = TextLink::Span{from, static_cast<uint32_t>(link.text.size() - from)};
      e.kind = kind;
    } else {
      e.kind = Entry::kDropped;
      lost = true;
    }
    return true;
  };
  if (Entry* dest = keys.find(link, LinkKeys::kDest)) {
    if (!settle(*dest, link.of(dest->value), Entry::kFinal, dest->value)) return -1;
  }
  if (Entry* action = keys.find(link, LinkKeys::kA)) {
    const std::string_view written = link.of(action->value);
    if (!starts_dict(written)) return -1;  // given by reference: through QPDF
    if (!action_read && !action_values(written, action_keys, v)) return -1;
    auto value = [&](int k) { return bare(action_read ? link.of(in_place[k]) : std::string_view(v[k])); };
    // A chain that may hold a GoTo is relinked through QPDF: only one action after this one that
    // is none and ends the chain is written as it stands.
    if (const std::string_view next = value(2); !next.empty()) {
      static const std::string_view next_keys[] = {"/S", "/Next"};
      std::string n[2];
      QPDFObjGen r;
      if (!pdfimpl::raw_reference(next, r) || !pdfimpl::raw_values(*f.index, r, next_keys, n, 2) ||
          pdfimpl::trimmed(n[0]) == "/GoTo" || !n[1].empty())
        return -1;
    }
    if (pdfimpl::is_word(value(0), "/GoTo") && !settle(*action, value(1), Entry::kAction, action->dest)) return -1;
  }
  ++pdfimpl::read_counts().links_as_text;
  return lost ? 0 : 1;  // a link that lost where it leads is left out
}
