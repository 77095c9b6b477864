// PDF syntax by its bytes alone: character classes, white space and comments, and where a
// literal string, a dictionary or a stream's data end or start. Internal to shared/pdf/.
#pragma once

#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdfimpl {

// Character classes of PDF syntax: 1 white space, 2 delimiter, 0 regular.
struct CharClass {
  unsigned char c[256] = {};
  CharClass() {
    for (unsigned char w : {' ', '\n', '\r', '\t', '\f', '\0'}) c[w] = 1;
    for (unsigned char d : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) c[d] = 2;
  }
};
inline const CharClass kCharClass;
inline int char_class(char c) { return kCharClass.c[static_cast<unsigned char>(c)]; }
inline bool is_space(char c) { return char_class(c) == 1; }
inline bool is_delimiter(char c) { return char_class(c) == 2; }
inline bool is_regular(char c) { return char_class(c) == 0; }
// Past white space and comments from p.
inline const char* skip_space(const char* p, const char* end) {
  while (p < end) {
    if (is_space(*p)) {
      ++p;
    } else if (*p == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
    } else {
      break;
    }
  }
  return p;
}
// Whether text is the word w, its length known where it is written (no call made to compare).
template <size_t N>
inline bool is_word(std::string_view text, const char (&w)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), w, N - 1) == 0;
}
// Without the white space before and after.
inline std::string_view trimmed(std::string_view v) {
  while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
  return v;
}
// The first byte from p (up to e) that is one of a, b, c, d; e where none. Sixteen bytes at a
// time where SSE2 is there (a book's links are looked over one by one, each a dictionary).
inline const char* first_of(const char* p, const char* e, char a, char b, char c, char d) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + __builtin_ctz(m);
  }
#endif
  for (; p < e; ++p)
    if (*p == a || *p == b || *p == c || *p == d) return p;
  return e;
}

// Just past the rest of a literal string at q, depth parentheses open, a byte at a time (the
// fastest over a page's content, whose strings are mostly a few letters); null when it does not
// end before e.
inline const char* literal_rest(const char* q, const char* e, int depth) {
  while (q < e) {
    const char c = *q++;
    if (c == '\\') {
      if (q < e) ++q;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return q;
    }
  }
  return nullptr;
}

// Just past the literal string whose "(" is at p (its nested parentheses and escapes read as the
// syntax has them); null when it does not end before e. Sixteen bytes at a time where SSE2 is there,
// each of the bytes that matter in them taken in turn: an encrypted file's strings are mostly escapes.
inline const char* literal_end(const char* p, const char* e) {
  int depth = 0;
  const char* q = p;
#if defined(__SSE2__)
  const __m128i escape = _mm_set1_epi8('\\'), open = _mm_set1_epi8('('), close = _mm_set1_epi8(')');
  while (e - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, escape), _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)))));
    const char* next = q + 16;
    while (m) {
      const int at = __builtin_ctz(m);
      const char c = q[at];
      if (c == '\\') {
        // The byte after it stands as it is.
        if (at == 15) {
          next = q + 17;
          break;
        }
        m &= ~(3u << at);
        continue;
      }
      m &= m - 1;
      if (c == '(') ++depth;
      else if (--depth == 0) return q + at + 1;
    }
    q = next;
  }
#endif
  return literal_rest(q, e, depth);
}

// Just past the dictionary whose "<<" is at p, by its bytes alone (strings, comments and nested
// dictionaries passed over as the syntax has them); null when it does not end before e. Equal bytes
// are equal values: its bytes are its key.
inline const char* dictionary_end(const char* p, const char* e) {
  if (e - p < 2 || p[0] != '<' || p[1] != '<') return nullptr;
  int depth = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each byte that opens or closes something in them taken in turn.
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), open = _mm_set1_epi8('('),
                comment = _mm_set1_epi8('%');
  while (e - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
        _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, comment)))));
    const char* next = p + 16;
    while (m) {
      const int at = __builtin_ctz(m);
      const char* q = p + at;
      const char c = *q;
      if ((c == '<' || c == '>') && e - q >= 2 && q[1] == c) {
        if (c == '>' && --depth == 0) return q + 2;
        if (c == '<') ++depth;
        if (at == 15) {
          next = q + 2;
          break;
        }
        m &= ~(3u << at);
        continue;
      }
      if (c == '>') return nullptr;
      if (c == '<') {
        const char* close = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(e - q)));
        if (!close) return nullptr;
        next = close + 1;
      } else if (c == '(') {
        next = literal_end(q, e);
        if (!next) return nullptr;
      } else {
        while (q < e && *q != '\n' && *q != '\r') ++q;
        next = q;
      }
      break;
    }
    p = next;
  }
#endif
  while (p < e) {
    // Only a byte that can open or close something is looked at.
    p = first_of(p, e, '(', '%', '<', '>');
    if (p == e) return nullptr;
    const char c = *p;
    if (c == '(') {
      p = literal_end(p, e);
      if (!p) return nullptr;
    } else if (c == '%') {
      while (p < e && *p != '\n' && *p != '\r') ++p;
    } else if (c == '<') {
      if (e - p >= 2 && p[1] == '<') {
        ++depth;
        p += 2;
      } else {
        const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(e - p)));
        if (!close) return nullptr;
        p = close + 1;
      }
    } else {  // '>'
      if (e - p < 2 || p[1] != '>') return nullptr;
      p += 2;
      if (--depth == 0) return p;
    }
  }
  return nullptr;
}
// Just past a "stream" keyword: where the data start.
inline const char* stream_data_start(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\f' || *p == '\v')) ++p;
  if (p < end && *p == '\r') {
    ++p;
    if (p < end && *p == '\n') ++p;
  } else if (p < end && *p == '\n') {
    ++p;
  }
  return p;
}

}  // namespace pdfimpl
