// Private state of PdfLib, shared by its implementation files (not for use outside shared/pdf/).
#pragma once

#include "shared/failure_reason.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QCryptographicHash>

#include <functional>
#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <stdexcept>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <unordered_set>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class QPdfDocument;
class QPDFMatrix;
class QBuffer;
class QFile;

namespace pdfimpl {

// A page's visible box by the page geometry rule, and its raw inherited /Rotate (pdflib.cpp).
PdfRect visible_box_of(QPDFObjectHandle page);
int rotate_of(QPDFObjectHandle page);

// What viewers read of files PDF does not allow (pdflib_recover.cpp): whether the bytes hold an
// object header "N G obj" anywhere; the last object that says /Type /Catalog (outside streams'
// data, strings and comments, in one pass over the bytes); the file with a trailer naming that
// catalog after it, for QPDF to find when it reconstructs.
bool finds_object(const char* data, size_t size);
// What the file holds that the trailer naming its catalog may name with it, found in the same pass:
// the last object that is an encryption dictionary, the last /Encrypt and /ID written whole in a
// trailer or a cross-reference stream's dictionary (what is left of the sections: the /ID's text).
struct LostTrailer {
  QPDFObjGen encrypt;
  int revision = 0;          // its /R
  bool certificate = false;  // a public-key handler's
  QPDFObjGen named;          // what a surviving section names as /Encrypt
  // Where the sections' /Encrypt entries are written (offset, length), to be read without them.
  std::vector<std::pair<size_t, size_t>> entries;
  // Each encryption dictionary read whole: the object and its /R.
  std::vector<std::pair<QPDFObjGen, int>> dictionaries;
  std::string id;
  QPDFObjGen find;                      // an object looked for (none: 0 0)
  size_t found_at = std::string::npos;  // just past the last header of it that begins an object
};
// What object og is written as, where an object begins under its header "N G obj" (not inside a
// string or a stream's data): not held, a null, number or boolean (no dictionary of any kind: as
// poppler, MuPDF and QPDF read /Encrypt naming it, none), or anything else (a dictionary, damaged
// or not).
enum class Held { kNone, kSimple, kOther };
Held held_value(const char* data, size_t size, QPDFObjGen og);
inline bool holds_object(const char* data, size_t size, QPDFObjGen og) {
  return held_value(data, size, og) != Held::kNone;
}
// What a stream's data prove of the reading they came from (pdflib_evidence.cpp): yes where they
// decode to the end with the check their filter carries (Flate's Adler-32; LZW, ASCII85 and
// ASCIIHex to their end mark over a few dozen bytes), or where they read as content syntax with at
// least kContentProves bytes of operators and numbers and two operators; structure where (read with
// an AES key) a stream that cannot tell otherwise has AES's structure alone (whole blocks after the
// vector, valid padding), which chance gives one whole-block stream in some 250; no where a filter's
// data break, AES's padding does not hold, or content holds bytes of no text where its operators
// and numbers stand; unshaped where, read with an AES key, the stored data are no whole number of
// blocks after a vector (no AES key wrote them); unknown otherwise. Streams of a few bytes, images
// and fonts in the clear, and filters not undone here tell nothing.
enum class Proof { kUnknown, kNo, kYes, kStructure, kUnshaped };
enum class Cipher { kNone, kRc4, kAes };
inline constexpr size_t kContentProves = 16;
Proof stream_proof(QPDFObjectHandle stream, Cipher cipher, unsigned long long* piped = nullptr);
// How data read as content: proving it (every token well formed, every operator known, unknown
// ones between BX and EX where nothing counts, kContentProves bytes of operators and numbers, a
// string, name or bracket counting one, and two operators at least), broken (a byte of no text in
// an operator, a number or a hex string before that), or nothing either way. `whole`: the data are
// the stream's whole (else a first part, which may end inside a token).
enum class ContentRead { kNothing, kProves, kBroken };
ContentRead read_content(std::string_view data, bool whole = true);
bool content_syntax(std::string_view data, bool whole = true);
// Streams no key covers or that name a crypt filter of their own: the cross-reference, metadata,
// attachments' data; and empty ones.
bool passed_over(QPDFObjectHandle dict);
// What a file's streams prove, read without the key (`plain`) and with it (`keyed`, its cipher
// `cipher`); either may be null: for each reading how many streams prove it, how many give AES's
// structure alone, how many break; and how many are no AES ciphertext at all (tells against any
// AES key). At most kStreamsTold streams that tell are asked.
struct StreamsTell {
  struct Reading {
    int proves = 0, chance = 0, breaks = 0;
  };
  Reading plain, keyed;
  int unshaped = 0;
  int asked = 0;
};
inline constexpr int kStreamsTold = 8;
// until_proved: asked only until a stream proves the keyed reading (no weighing can then show it
// broken; see shown_broken).
StreamsTell streams_tell(QPDF* plain, QPDF* keyed, Cipher cipher, bool until_proved = false);
// The same of the keyed reading from the bytes of a file the byte reader reads with its key, in the
// order and within the bounds QPDF's reading is asked in, until a stream proves it; none where the
// bytes cannot be sure of a stream on the way (QPDF's reading then tells).
class ObjectIndex;
std::optional<StreamsTell> streams_tell(ObjectIndex& index, Cipher cipher);
// The one weighing of a reading: proven where its proofs could not be chance against the streams
// that break under it and those do not outweigh them; shown broken where streams break under it and
// nothing beyond chance holds against them.
bool proven(const StreamsTell::Reading& r);
bool shown_broken(const StreamsTell::Reading& r);
// Why a file QPDF has no handler for is refused: encrypted for a certificate, or so that it cannot
// be opened; damaged where the bytes hold no encryption dictionary.
QString unsupported_encryption(const char* data, size_t size);
bool last_catalog(const char* data, size_t size, QPDFObjGen& catalog, LostTrailer* lost = nullptr);
// The file with a trailer naming root (and lost's key) after it; the ranges in `blank` read as
// white space (the sections' /Encrypt entries, for reading the file without them).
std::shared_ptr<InputSource> with_trailer_for(const std::string& name, const char* data, size_t size, QPDFObjGen root,
                                              const LostTrailer* lost = nullptr,
                                              const std::vector<std::pair<size_t, size_t>>* blank = nullptr);
// Where the header QPDF takes lies: the first "%PDF-" with a version (digits, a point, a digit)
// that starts in the first kilobyte, or -1. The file's offsets count from there.
long long header_at(const char* data, size_t size);
// Whether the file has no header and an object starts at its byte 0; such a file as QPDF can read
// it (it reads an object at offset 0 as null): the file, then a copy of that object and a
// cross-reference section giving it there, with the file's trailer. Null for any other file, or one
// whose table the bytes do not give.
bool object_at_start(const char* data, size_t size);
std::shared_ptr<InputSource> headless_input(const std::string& name, const char* data, size_t size);
// A file whose header was taken off (a mail or transfer tool's doing): no header, an object at
// byte 0, and startxref's offset missing its section by the header's length, which the nearest
// section before it tells; 0 for any other file. reheaded_input: the file as QPDF reads it, as
// much put back before it (null for any other file). offsets_frame: where the file's offsets
// count from in its bytes (the header's place; less than 0 for a header taken off).
long long removed_header(const char* data, size_t size);
std::shared_ptr<InputSource> reheaded_input(const std::string& name, const char* data, size_t size);
// The object whose header "N G obj" the bytes hold after their last "endobj": the one a file cut
// part way ends inside of (none, 0 0, where the file ends after an object).
QPDFObjGen object_cut_short(const char* data, size_t size);
// Whether the file's end was lost: no startxref follows its last object (a rebuilt file whose
// startxref stands was damaged, not cut, and what it names that is nowhere is a null).
bool end_lost(const char* data, size_t size);
// A file cut just after an object (its last bytes "endobj" and white space): QPDF drops an object
// that only white space follows to the end of its input, as no viewer does. The file as QPDF reads
// it then, a comment after it; null for any other file.
std::shared_ptr<InputSource> ended_input(const std::string& name, const char* data, size_t size);
// The file with the startxref of its end read as blanks, so that QPDF rebuilds its cross-reference
// from the objects the bytes hold, as viewers rebuild a table whose generations lie (see XrefTable).
std::shared_ptr<InputSource> rebuilt_input(const std::string& name, const char* data, size_t size);
long long offsets_frame(const char* data, size_t size);
// Whether a file QPDF opened with a stand-in key (its user password not given) holds nothing a job
// may read that the key decrypts: a /V 4 or 5 handler whose streams and strings are /Identity, and no
// stream reachable from the trailer (embedded files' data apart: no job carries them) naming a crypt
// filter of its own, and where attachments are encrypted no page reaching one (a page copied whole
// carries its file attachments). False for anything not proven clear, a walk cut by its budget
// included.
bool clear_without_key(QPDF& pdf);

// QPDF walks page trees and the objects it copies recursively, so a hostile file with a chain of
// tens of thousands of nested objects would overflow the stack. Such files are refused before QPDF
// walks them. Real files nest a few dozen levels; article threads chain their beads, so a few
// thousand are allowed (QPDF itself copes with some twenty thousand).
constexpr int kMaxTreeDepth = 5000;
// The item budget of a walk over the page tree of a file of file_size bytes: a tree read once
// takes fewer items than its file has bytes, so only nodes read again can spend it.
size_t page_tree_budget(size_t file_size);
// The page tree of a file of file_size bytes QPDF reads, laid out in QPDF's memory as viewers read
// it: loops cut where they lead back, nodes listed twice read twice, the root's /Count heeded where
// they are, within the pages the file's size can stand for (the rule is told in pdflib_recover.cpp).
// kTooDeep and kTooLarge: the file is refused.
enum class PageTreeRead { kRead, kTooDeep, kTooLarge };
PageTreeRead read_page_tree(QPDF& pdf, size_t file_size);

// Numbers in content streams: C locale, fixed notation, at most 4 decimals, trailing zeros trimmed.
std::string num(double v, int decimals = 4);
void append_num(std::string& out, double v, int decimals = 4);  // num(v, decimals) appended to out
// A name as PDF writes it, and a value as PDF text with each reference to an object by its own
// number and generation (pdflib_write.cpp).
void put_name(std::string& s, const std::string& name);
void put_object_text(QPDFObjectHandle v, std::string& s);
// A new stream of pdf holding data, already compressed (pdflib_flate.cpp).
QPDFObjectHandle content_stream(QPDF& pdf, const std::string& data);
// Streams of the layer's own data under this size are written as they are: compressed they would
// save fewer bytes than naming their filter takes.
constexpr size_t kSmallestCompressed = 128;
// Data compressed in the zlib format: by libdeflate (deflate_full), or as its size asks.
bool deflate_full(const char* data, size_t size, std::string& out);
bool deflate_sized(const char* data, size_t size, std::string& out);
// Up to kSmallestTabled bytes deflate_sized codes with the format's fixed codes (deflate_small,
// at most 4096 bytes): building code tables would cost more than coding the data.
constexpr size_t kSmallestTabled = 1024;
bool deflate_small(const char* data, size_t size, std::string& out);
// A page's content joined from its streams is bounded: a page can list one stream any number of
// times (a hundred thousand references to one stream make gigabytes from a file of kilobytes), and
// no real page draws anything near this much.
constexpr size_t kMostJoined = size_t(256) << 20;
// What stops a decoding at its bound (no memory ran out: see out_of_memory).
struct PastBound : std::runtime_error {
  PastBound() : std::runtime_error("data decoded past their bound") {}
};
// Passes on what a decoding gives, up to `most` bytes. Past them it stops the decoding that feeds
// it, as it goes (a few bytes of chained filters can stand for petabytes): it throws PastBound,
// which ends QPDF's filters and the layer's reading alike, and says so (over). What it passed is
// then only the data's start.
class DecodeBound : public Pipeline {
public:
  DecodeBound(Pipeline* next, size_t most) : Pipeline("decode bound", next), most_(most) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > most_ - seen_) {
      over_ = true;
      throw PastBound();
    }
    seen_ += len;
    if (Pipeline* next = getNext(true)) next->write(data, len);
  }
  void finish() override {
    if (Pipeline* next = getNext(true); next && !over_) next->finish();
  }
  bool over() const { return over_; }
  size_t seen() const { return seen_; }

private:
  size_t most_;
  size_t seen_ = 0;
  bool over_ = false;
};
// The most one stored byte can decode to through the first `stages` filters of a stream's /Filter
// (a name or an array): deflate's longest match in two bits (1032 bytes), LZW's codes of nine bits
// or more, each for at most 4,096 bytes, a run-length pair for 128, ASCII85's z for four. Other
// filters pass the data on or shrink them, or are image codings the layer does not undo.
double decode_growth(QPDFObjectHandle filter, size_t stages = SIZE_MAX);
// Stream s decoded (its filters undone at `level`) into out, through a DecodeBound of `most`:
// past them the decoding stops, `over` is set and out holds only the data's start. False where
// the filters cannot be undone at that level; data that break off give what decoded of them.
bool decode_within(QPDFObjectHandle s, size_t most, std::string& out, qpdf_stream_decode_level_e level, bool& over);
// The content of `streams` in turn (an end of line between two where the first has none), then
// `then`, parsed by `cb` through `scratch`, a stream of the document kept for it: false, nothing
// parsed, where they decode to more than a page can hold (kMostJoined: the decoding stops there).
// A stream that cannot be decoded gives what QPDF gives of it, as QPDF's own parse of a page reads
// it (pdflib_render.cpp).
bool parse_bounded(const std::vector<QPDFObjectHandle>& streams, QPDFObjectHandle scratch,
                   QPDFObjectHandle::ParserCallbacks* cb, const std::string* then = nullptr);
// What an object stream of a file of file_size bytes decodes to at most: writers put some hundred
// objects in one, a few megabytes at the most, so 64 MB (or, in a larger file, its own size) is
// far past any real one.
size_t object_stream_bound(size_t file_size);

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
// Without the white space before and after.
inline std::string_view trimmed(std::string_view v) {
  while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
  return v;
}
// A number as PDF writes it: sign, digits, at most one point (pdflib_raw.cpp).
bool is_number(std::string_view t);
// Past an inline image's data (p just after its ID operator): the data start after one white
// space and end at an EI that stands alone between white space and white space (or the end), as
// viewers find it; null where no EI ends them (pdflib_balance.cpp).
const char* past_image_data(const char* p, const char* end);
// The reason a file that cannot be read is refused with.
const QString& damaged_file();
// The reason given for an input page whose objects cannot be read or copied.
QString unreadable_page(int page);
// Stream s's data into p, as QPDF's pipeStreamData gives them (true where it gave them all). QPDF
// gives what it read before a failure as if it were all, and tells it only by its result: where
// memory ran out on the way (the allocator's count moved), std::bad_alloc instead.
bool pipe_stream(QPDFObjectHandle s, Pipeline* p, bool* filtered, qpdf_stream_decode_level_e level,
                 bool suppress_warnings = false);
// A transparency group blending in space (none given, or null: the space it is drawn in).
QPDFObjectHandle new_group(QPDFObjectHandle space, bool isolated = true, bool knockout = false);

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

// What reading a dictionary written in place gave, kept by its bytes. Producers repeat such a
// dictionary on every page byte for byte (a page's group; an office suite's resources), and the
// readers went through it again on every page, once for each thing they read of the page. Only
// what read without fault is kept, with the deepest nesting it was read at (reading it deeper may
// pass the nesting bound); bounded, and begun again when full. The layer is used from one thread.
// A file that repeats nothing pays for no more than a look at a table: a dictionary is kept only
// once its bytes were read twice (the first time only their hash is noted), and looked for only
// while something is kept, by its first bytes, then compared whole.
class DictMemo {
public:
  // The dictionary at p (bytes up to e): what was kept of it, or null; end is set past it.
  // string_free: only one holding no string (an encrypted file's reader decrypts those anew).
  const std::string* find(const char* p, const char* e, int depth, const char*& end, bool string_free = false) {
    if (known_.empty() || e - p < kLeast) return nullptr;
    auto it = known_.find(std::string_view(p, kLeast));
    if (it == known_.end()) return nullptr;
    for (const Entry& k : it->second) {
      const size_t n = k.bytes.size();
      if (depth <= k.depth && !(string_free && k.strings) && static_cast<size_t>(e - p) >= n &&
          std::memcmp(p, k.bytes.data(), n) == 0) {
        // Equal bytes up to where the kept one ends: the dictionary at p ends there too.
        end = p + n;
        return &k.value;
      }
    }
    return nullptr;
  }
  // The dictionary from p to end (bytes up to e) read without fault at depth, giving value;
  // strings: whether it holds any.
  void keep(const char* p, const char* end, const char* e, int depth, std::string_view value, bool strings = false) {
    const ptrdiff_t n = end - p;
    if (n < kLeast || n > kMost) return;
    const std::string_view bytes(p, static_cast<size_t>(n));
    const size_t h = std::hash<std::string_view>{}(bytes);
    size_t& slot = seen_[h % kSeen];
    if (slot != h) {
      slot = h;
      return;
    }
    // Read before: kept, where its end by its bytes alone is the one the reading found.
    if (dictionary_end(p, e) != end) return;
    if (count_ >= kEntries) {
      known_.clear();
      count_ = 0;
    }
    std::vector<Entry>& list = known_[std::string(p, kLeast)];
    for (Entry& k : list)
      if (k.bytes == bytes) {
        if (depth > k.depth) {
          k.depth = depth;
          k.value.assign(value);
        }
        k.strings = k.strings || strings;
        return;
      }
    // A few that begin alike (links' actions to one site do): the oldest gives way.
    if (list.size() == kAlike) {
      list.erase(list.begin());
      --count_;
    }
    list.push_back(Entry{depth, strings, std::string(bytes), std::string(value)});
    ++count_;
  }

private:
  static constexpr ptrdiff_t kLeast = 24, kMost = 4096;  // smaller ones read faster than looked up
  static constexpr size_t kEntries = 256, kSeen = 1024, kAlike = 4;
  struct Entry {
    int depth = -1;
    bool strings = false;
    std::string bytes;
    std::string value;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // By their first kLeast bytes.
  std::unordered_map<std::string, std::vector<Entry>, Hash, std::equal_to<>> known_;
  size_t count_ = 0;
  size_t seen_[kSeen] = {};  // hashes of dictionaries read once
};
// The dictionaries a canonical text was made of, those passed over by the page reader, and those
// copied by the byte copier.
inline DictMemo& canonical_memo() {
  static DictMemo m;
  return m;
}
inline DictMemo& skipped_memo() {
  static DictMemo m;
  return m;
}
inline DictMemo& copied_memo() {
  static DictMemo m;
  return m;
}

// What a page's content leaves open, read over all its streams in order (pdflib_balance.cpp).
struct ContentBalance {
  int depth = 0;         // q less Q at the end
  int lowest = 0;        // below 0: a Q closed a state the content did not open
  bool in_text = false;  // ends inside BT ... ET
  bool text_seen = false;  // a BT or ET was read (in_text says which came last)
  // Not read: one stream whose reading costs more than a form of it (see kLargestRead), or that
  // decodes past what it is read for.
  bool unread = false;
  // b read after this content: the two as one.
  void then(const ContentBalance& b) {
    lowest = std::min(lowest, depth + b.lowest);
    depth += b.depth;
    if (b.text_seen) in_text = b.in_text, text_seen = true;
    unread = unread || b.unread;
  }
};
void scan_content(std::string_view data, ContentBalance& b);
// A page's one content stream with more encoded data than this is not read for what it leaves
// open when something is drawn over the page: a form of it, which needs nothing of its content (a
// viewer restores the state a form's content leaves, and passes over a Q that closes more than it
// opened), costs the page less than inflating and scanning it, and adds little to its bytes. A
// smaller one is read, once, and the page keeps its own content.
inline constexpr size_t kLargestRead = size_t(16) << 10;
// Nor is one read on past this many decoded bytes (a few bytes of chained filters may stand for
// petabytes): a thousand times kLargestRead, more than such a stream of real content decodes to.
inline constexpr size_t kMostScanned = kLargestRead << 10;

// The media box of a page that has none in its tree (no /MediaBox on it or above it): viewers show
// it on US Letter, and so is it read, placed and copied.
inline constexpr PdfRect kDefaultMediaBox{0, 0, 612, 792};

// The box a viewer shows of a page of these media and crop boxes (see visible_box).
PdfRect visible_rect(const PdfRect& media, const PdfRect& crop);

// What the layer reads of an input page, taken once: its boxes and turn (inherited where they
// inherit), and what it draws, which tells repeated pages apart.
struct PageInfo {
  PdfRect box[5];        // by PdfLib::Box; all zero when absent or malformed, but the media box of
                         // a page without one is kDefaultMediaBox (and has)
  bool has[5] = {};      // the box is there as four finite numbers
  int rotate = 0;        // raw /Rotate
  // What the page draws: its content stream objects, its resources and group (by reference, or a
  // dictionary written out the same way for equal values), for a page without annotations, as a
  // number (see DrawnTexts); -1 when it cannot be told. Pages of one file with the same number and
  // box draw the same.
  int draws = -1;
  PdfRect visible;       // by the page geometry rule
  bool annots = false;   // the page has annotations
  bool grouped = false;  // the page has a /Group
};

// The pages of a file as PageInfo gives them, kept in some 40 bytes a page: a document's pages mostly
// share their boxes, which are kept once each.
class PageInfos {
public:
  size_t size() const { return pages_.size(); }
  void resize(size_t n) { pages_.resize(n); }
  void push_back(const PageInfo& info) {
    pages_.emplace_back();
    set(pages_.size() - 1, info);
  }
  bool any_grouped() const {
    for (const Compact& c : pages_)
      if (c.grouped) return true;
    return false;
  }
  PageInfo get(size_t i) const {
    const Compact& c = pages_[i];
    PageInfo info;
    for (int k = 0; k < 5; ++k) {
      info.box[k] = rects_[c.box[k]];
      info.has[k] = (c.has >> k) & 1;
    }
    info.visible = rects_[c.visible];
    info.rotate = c.rotate;
    info.draws = c.draws;
    info.annots = c.annots;
    info.grouped = c.grouped;
    return info;
  }
  void set(size_t i, const PageInfo& info) {
    Compact& c = pages_[i];
    c.has = 0;
    for (int k = 0; k < 5; ++k) {
      c.box[k] = rect(info.box[k]);
      if (info.has[k]) c.has |= static_cast<unsigned char>(1 << k);
    }
    c.visible = rect(info.visible);
    c.rotate = info.rotate;
    c.draws = info.draws;
    c.annots = info.annots;
    c.grouped = info.grouped;
  }

private:
  struct Compact {
    unsigned box[5] = {};
    unsigned visible = 0;
    int rotate = 0;
    int draws = -1;
    unsigned char has = 0;
    bool annots = false;
    bool grouped = false;
  };
  struct RectHash {
    size_t operator()(const PdfRect& r) const {
      size_t h = 0;
      for (double v : {r.Left, r.Bottom, r.Right, r.Top}) h = h * 1000003u ^ std::hash<double>()(v);
      return h;
    }
  };
  struct RectEqual {
    bool operator()(const PdfRect& a, const PdfRect& b) const {
      return a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right && a.Top == b.Top;
    }
  };
  unsigned rect(const PdfRect& r) {
    auto [it, added] = index_.try_emplace(r, static_cast<unsigned>(rects_.size()));
    if (added) rects_.push_back(r);
    return it->second;
  }
  std::vector<Compact> pages_;
  std::vector<PdfRect> rects_;
  std::unordered_map<PdfRect, unsigned, RectHash, RectEqual> index_;
};

// Numbers for the texts that tell what pages draw: equal texts get one number, so that a page keeps
// four bytes of it however long its text.
class DrawnTexts {
public:
  explicit DrawnTexts(int first = 0) : next_(first) {}
  int number(const std::string& text) {
    auto [at, added] = numbers_.try_emplace(text, next_);
    if (added) ++next_;
    return at->second;
  }
  int next() const { return next_; }

private:
  std::unordered_map<std::string, int> numbers_;
  int next_;
};

// The same read through QPDF (pdflib.cpp).
PageInfo page_info_from(QPDFObjectHandle page, DrawnTexts& texts);

// The page list of a file read straight from its bytes (pdflib_pagescan.cpp), so that opening a
// file of many pages does not parse every page object. Gives false for anything but a plain page
// tree (encryption, loops, shared or direct pages, parents that disagree, ...): QPDF reads those.
// known[i] is false for a page whose values the scan could not take as they stand (boxes given by
// reference, say): QPDF reads that page when it is asked about.
class ObjectIndex;  // where a file's objects lie in its bytes (pdflib_pagescan.cpp)
class OutputWriter;  // the output file as it is written (pdflib_write.cpp)
struct XrefTable;    // a cross-reference read from the bytes (pdflib_xref.cpp)
// Why an output could not be written (from errno), and that its folder is missing: plain words.
QString write_failure(int err);
QString no_folder();
// A job stopped for one of the plain reasons a user is told as they stand ("Page 3 cannot be read.").
struct Refusal : std::runtime_error {
  explicit Refusal(const QString& why) : std::runtime_error(why.toStdString()) {}
};
// That the input at path was changed by another program while the job read it.
QString changed_under_job(const QString& path);
// How the byte reader decrypts an encrypted file (pdflib_decrypt.cpp): with the key proved from its
// bytes (or by QPDF when it opened the file), each object's strings and each stream's data by the
// key made for that object (RC4, AES-128, AES-256 as the handler's /StmF and /StrF say; /Identity
// in the clear), with the ciphers of gnutls (QPDF's own) and of nettle (gnutls's) for strings. What
// the byte reader is not sure of is left to QPDF: a stream
// naming a crypt filter of its own, attachments under another filter than the streams', a
// signature's dictionary, data that are no whole AES blocks with valid padding.
struct FileKey;
// A key's bytes (at most 32), held in place: each object read has a key of its own.
class KeyBytes {
public:
  KeyBytes() = default;
  KeyBytes(std::string_view bytes) { assign(bytes.data(), bytes.size()); }  // NOLINT: a key is its bytes
  KeyBytes(const std::string& bytes) { assign(bytes.data(), bytes.size()); }  // NOLINT
  void assign(const char* p, size_t n) {
    size_ = static_cast<unsigned char>(std::min(n, sizeof bytes_));
    std::memcpy(bytes_, p, size_);
  }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {bytes_, size_}; }  // NOLINT
  bool operator==(const KeyBytes& o) const { return std::string_view(*this) == std::string_view(o); }

private:
  char bytes_[32] = {};
  unsigned char size_ = 0;
};
// The cipher and key of one object's strings or one stream's data; no cipher: in the clear.
struct DataKey {
  Cipher cipher = Cipher::kNone;
  KeyBytes key;
  bool clear() const { return cipher == Cipher::kNone; }
};
// The key of a file QPDF opened with its password proved (user or owner), by QPDF or, where
// proved_here, by prove_key; null where the byte reader cannot read it so (a handler method it does
// not know, a key QPDF was given rather than made).
std::shared_ptr<const FileKey> file_key(QPDF& pdf, bool proved_here = false);
// AES-256's key (/Standard, /V 5, /R 5 or 6) made from the password where it proves to be the
// user's or the owner's, from the encryption dictionary the newest section of `table` names
// (read_xref's encrypted_table), with gnutls's hashes and AES: QPDF's own proof works through its
// pipelines a block at a time, five hashes an opening, some six times the work.
// None where the bytes do not give the handler plainly or the password proves nothing (QPDF then
// proves it, or says why not). QPDF opens the file with the key (setPasswordIsHexKey), and what it
// reads of the handler must be what the key was made from (same_handler), or QPDF proves it again.
// RC4 and AES-128's keys (/V 1, 2 or 4, /R 2 to 4) are made from the password and the first /ID
// string as QPDF makes them (compute_encryption_key), and proved by the /U entry it makes, for the
// user's password or, failing that, for the user's the owner's unseals from /O. Where the bytes give
// the handler's ciphers plainly as well (its crypt filters, /EncryptMetadata; the table's /ID),
// `file` is the key the byte reader reads the file with, QPDF not opening it (see file_key).
struct ProvedKey {
  std::string key;
  int v = 0, r = 0;
  std::string o, u, oe, ue;  // as the bytes give them
  std::shared_ptr<const FileKey> file;
};
std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password);
bool same_handler(QPDF& pdf, const ProvedKey& k);
bool is_encryption_dictionary(const FileKey& k, QPDFObjGen og);
DataKey string_key(const FileKey& k, QPDFObjGen og);
// Whether each object's strings have a key of their own (all but AES-256's, and strings in the
// clear), and the keys of n objects made together (string_key's of each).
bool keys_per_object(const FileKey& k);
void string_keys(const FileKey& k, const QPDFObjGen* objects, size_t n, DataKey* out);
bool strings_clear(const FileKey& k);  // strings stored in the clear (/StrF /Identity)
// The key of stream og whose /Type is `type` (empty: none given): the cross-reference stream and,
// where the handler leaves metadata in the clear, metadata streams are not encrypted.
DataKey stream_key(const FileKey& k, QPDFObjGen og, std::string_view type);
// Data decrypted: false where they are not what the cipher makes (AES: not a vector and whole
// blocks, or padding QPDF would not take off), nothing then given. decrypts: whether they would
// be (only AES's last block is decrypted to tell).
bool decrypt(const DataKey& k, const char* data, size_t size, std::string& out);
bool decrypts(const DataKey& k, const char* data, size_t size);
// The same of a string's bytes: the key last used kept scheduled (an object's strings share its
// key; AES-256's is the file's), or its schedule made before (schedule_keys).
bool decrypt_string_data(const DataKey& k, const char* data, size_t size, std::string& out,
                         const unsigned char* scheduled = nullptr);
// The schedules of n keys of one cipher made together (RC4's of 5 to 16 bytes, AES-128's by the
// processor's AES instructions), schedule_size() bytes each; none (size 0) of other keys.
size_t schedule_size(const DataKey& k);
void schedule_keys(const DataKey* keys, size_t n, unsigned char* out);
// Data decrypted as QPDF gives them where AES's padding does not hold (all but the vector); false
// for AES data that are no vector and whole blocks.
bool decrypt_as_read(const DataKey& k, const char* data, size_t size, std::string& out);
// A stream's /Filter and /DecodeParms as direct values without its crypt filter (/Crypt: undone
// wherever its data are read, and no filter of an output that is not encrypted); false, nothing
// changed, where it names none.
bool without_crypt_filter(QPDFObjectHandle& filter, QPDFObjectHandle& parms);

// An index of the file's objects over data (kept alive by bytes, when given) by the table QPDF
// read; null for an encrypted file unless keyed and file_key gives its key (its objects are then
// decrypted as they are read, see locate_object and stream_data). own: the same table read from
// the bytes (read_xref's encrypted_table, which it takes), copied from QPDF's otherwise.
std::shared_ptr<ObjectIndex> index_objects(QPDF& pdf, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped = false, const std::atomic<bool>* cut = nullptr,
                                           bool keyed = false, XrefTable* own = nullptr, bool proved_here = false);
// Whether the index reads an encrypted file (with its key).
bool index_keyed(const ObjectIndex& index);
// The cipher the index's key decrypts streams with (none: a plain file's index).
Cipher index_stream_cipher(const ObjectIndex& index);
// Object number n of the table where it lies in the file's body (with its generation).
bool top_level_object(ObjectIndex& index, size_t n, QPDFObjGen& og);
// Where stream og's stored data lie (as stream_data finds them) and what decrypts them, whether
// that makes data or not; false where stream_data could not say.
bool stored_stream(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey& key);
// The same over a table read from the bytes (read_xref), which it takes: QPDF has not read the file.
// An encrypted file's (read_xref's encrypted_table) with the key the bytes proved (prove_key's file).
std::shared_ptr<ObjectIndex> index_objects(XrefTable& read, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped = false, const std::atomic<bool>* cut = nullptr,
                                           std::shared_ptr<const FileKey> key = nullptr);
// Bytes of a mapped file copied to the output: counted, and the pages read given back from time
// to time (read again from the file if needed); give_back gives them all back now.
void done_with(ObjectIndex& index, const char* data, size_t size);
void give_back(ObjectIndex& index);
// What decrypts the strings of one object of an encrypted file's body, where its bytes are read:
// each string as a reader meets it, by the object's key (made at its first string). A signature's
// dictionary (one naming /Sig, whose /Contents QPDF reads as stored) is given up where its reader
// meets the name (see is_sig_name), and QPDF reads it. No index: the strings stand as stored (a
// plain file's, an object stream's).
struct StringKey {
  ObjectIndex* index = nullptr;
  QPDFObjGen og;
  const char* begin = nullptr;  // the object's value, just past its header
  const char* end = nullptr;
  DataKey key;
  // The key's schedule where it was made before (prepare_strings), its own copy (another object's
  // batch may be made while this one is read); size 0: none.
  size_t schedule_size = 0;
  alignas(16) unsigned char schedule[256];
  // As a reader of object og's value (begin to end) of index starts: its key not made yet.
  void start(ObjectIndex* i, QPDFObjGen o, const char* b, const char* e) {
    index = i;
    og = o;
    begin = b;
    end = e;
    key.cipher = Cipher::kNone;
    schedule_size = 0;
  }
};
// The strings' keys of top-level objects a reader is about to read one after another (a page's
// annotations): at the first string of one of them, the keys of eight (it and those after it) made
// together and scheduled side by side. Kept until the next such call.
void prepare_strings(ObjectIndex& index, const std::vector<QPDFObjGen>& objects);
// The string whose text runs from s to e (its delimiters included) in an object k decrypts: its
// bytes decrypted into out (whose room the caller keeps); false where they are not read here.
bool decrypt_string(StringKey& k, const char* s, const char* e, std::string& out);
// Whether the name whose text runs from s (its '/') to e is /Sig, escapes read as QPDF reads them.
// A signature's dictionary keeps its /Contents as stored: a reader of an encrypted object that
// decrypted strings and met that name gives the object up (signature_met), and QPDF reads it.
inline bool is_sig_name(const char* s, const char* e) {
  if (e - s == 4) return std::memcmp(s, "/Sig", 4) == 0;
  // Spelled with escapes: six bytes ("/S#69g") to ten ("/#53#69#67").
  if (e - s < 6 || e - s > 10 || std::find(s, e, '#') == e) return false;
  char got[3];
  size_t n = 0;
  for (const char* q = s + 1; q < e; ++q) {
    char c = *q;
    auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1; };
    if (c == '#' && e - q >= 3 && hex(q[1]) >= 0 && hex(q[2]) >= 0) {
      c = static_cast<char>(hex(q[1]) * 16 + hex(q[2]));
      q += 2;
    }
    if (n == sizeof got) return false;
    got[n++] = c;
  }
  return n == sizeof got && std::memcmp(got, "Sig", 3) == 0;
}
void signature_met(StringKey& k);
// The bytes of the string whose text runs from s to e (its delimiters included), as written.
void stored_string_bytes(const char* s, const char* e, std::string& out);
void literal_bytes(const char* s, const char* e, std::string& out);
void hex_bytes(const char* s, const char* e, std::string& out);
// A string's bytes appended to out as a literal string, as short as is safe (how decrypted strings
// are written, as most writers write theirs): a backslash and the parentheses escaped, and a
// carriage return, which a reader would take for a line end.
inline void put_literal_string(std::string& out, std::string_view bytes) {
  size_t escapes = 0, at = 0;
#if defined(__SSE2__)
  const __m128i escape = _mm_set1_epi8('\\'), open = _mm_set1_epi8('('), close = _mm_set1_epi8(')'),
                cr = _mm_set1_epi8('\r');
  auto escaped = [&](const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, escape), _mm_cmpeq_epi8(v, open)),
                                                                _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, cr)))));
  };
  for (; at + 16 <= bytes.size(); at += 16)
    if (const unsigned m = escaped(bytes.data() + at)) escapes += static_cast<size_t>(__builtin_popcount(m));
  if (at < bytes.size()) {
    // The last few bytes, sixteen in room of their own.
    char last[16] = {};
    std::memcpy(last, bytes.data() + at, bytes.size() - at);
    if (const unsigned m = escaped(last) & ((1u << (bytes.size() - at)) - 1)) escapes += static_cast<size_t>(__builtin_popcount(m));
  }
#else
  for (const char c : bytes) escapes += c == '\\' || c == '(' || c == ')' || c == '\r';
#endif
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
// Where object og's value lies in the bytes: from just after "N G obj" in the file (top_level), or
// from its place in its decompressed object stream, to the end of the bytes holding it, as stored.
// In an encrypted file, strings gives what decrypts the strings of a top-level object (a reader
// that reads no string asks for none); the encryption dictionary is not located (QPDF reads it).
bool locate_object(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end, bool& top_level,
                   StringKey* strings = nullptr);
// The decompressed object stream og lies in, whole (false for an object of the file's body).
bool object_stream_bytes(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end);
bool object_integer(ObjectIndex& index, QPDFObjGen og, long long& out);  // an object that is a whole number
bool object_listed(ObjectIndex& index, QPDFObjGen og);                   // in use in the file's table
// Where og lies as an order to read objects in: the file's body by offset, then object streams one
// after another (each inflated once when objects are read in this order).
unsigned long long object_place(ObjectIndex& index, QPDFObjGen og);
size_t object_count(ObjectIndex& index);  // one more than the largest object number in the table
std::pair<const char*, size_t> index_bytes(ObjectIndex& index);           // the file's bytes
// The objects a dictionary's array value lists (annotations, say), read from the bytes; false when
// the value is anything but a list of references (or absent: then refs is empty).
bool refs_of(ObjectIndex& index, QPDFObjGen og, std::string_view key, std::vector<QPDFObjGen>& refs);
// Whether dictionary og has a value for key, read from the bytes: 1 yes, 0 no, -1 cannot tell.
int has_key(ObjectIndex& index, QPDFObjGen og, std::string_view key);

// What the byte reader has looked at since the program started (tests and benchmarks read it):
// objects located at their offsets, and bytes looked through for their headers.
struct ReadCounts {
  unsigned long long located = 0;
  unsigned long long header_bytes = 0;
  unsigned long long names_from_bytes = 0;   // named destinations read from the bytes
  unsigned long long names_through_qpdf = 0; // named destinations looked up through QPDF
  unsigned long long annotations_made = 0;   // annotations of page copies made objects of the output
  unsigned long long links_as_text = 0;      // links of page copies relinked and written as text
  unsigned long long streams_inflated = 0;   // object streams read (inflated) from the bytes
  unsigned long long streams_dropped = 0;    // of them, let go to make room for another
  unsigned long long tree_items = 0;         // kids taken by the walks over page trees (either reading)
  unsigned long long catalog_bytes = 0;      // bytes looked at in files' bytes for their catalog
  unsigned long long qpdf_readings = 0;      // files QPDF has read
  unsigned long long chain_items = 0;        // actions and arrays' items read for links' action chains
  unsigned long long markup_items = 0;       // numbers and characters read for markup drawn without an appearance
  unsigned long long transparency_reads = 0; // objects the transparency walk read (either reading)
  unsigned long long kinds_read = 0;         // objects pages name read through to tell whether they are dictionaries
  unsigned long long evidence_streams = 0;   // streams read for what they prove of a key
  unsigned long long contents_read = 0;      // content streams decoded for what they leave open
  unsigned long long strings_decrypted = 0;  // strings of encrypted files the byte reader decrypted
  unsigned long long streams_decrypted = 0;  // stream data (object streams included) it decrypted
};
ReadCounts& read_counts();
// The most white space and comments looked through for an object's header at its offset.
inline constexpr long kHeaderLook = 256;

struct ScannedTree {
  std::vector<QPDFObjGen> pages;
  std::vector<QPDFObjGen> parents;  // each page's parent node, by the /Kids that list it
  std::vector<std::pair<QPDFObjGen, QPDFObjGen>> node_parents;  // each node below the root, and its parent
  PageInfos info;
  std::vector<char> known;
  std::vector<QPDFObjGen> tree;  // the pages and the page tree's nodes, sorted
  int texts = 0;                 // what pages draw, numbered 0 .. texts - 1
  QPDFObjGen root;               // the catalog
};
// root: the catalog, as the trailer names it.
bool scan_page_tree(QPDFObjGen root, ObjectIndex& index, ScannedTree& out);
// A page or page tree node: by the file's page list, or by its type.
bool is_tree_object(QPDFObjectHandle o, const std::vector<QPDFObjGen>& tree);

// PDF values read from a file's bytes (pdflib_raw.cpp).
class RawLexer;
// The values of one key that dictionaries write alike, small and with no reference in them (the
// /Group of each page of a book: pdfTeX, office suites and cairo write the same one on every page):
// one value for them all, read once, with what was asked of it. A value held here is never changed
// in place; a dictionary that holds it replaces or removes it whole.
struct SharedValues {
  struct Held {
    std::string bytes;
    QPDFObjectHandle value;
    std::string unparsed, written;  // its unparse() and its text in the output, once asked
    int apart = -1;                 // whether, as a page's group, it composites apart, once asked
  };
  SharedValues(std::string_view k, std::string_view t) : key(k), told_key(t) { held.reserve(kMost); }
  // What is held of v (that very value), or null.
  Held* of(const QPDFObjectHandle& v) {
    for (Held& h : held)
      if (h.value.isSameObjectAs(v)) return &h;
    return nullptr;
  }
  static constexpr size_t kMost = 8, kLongest = 256;
  std::string_view key;
  std::vector<Held> held;  // at most kMost: the first values met are kept
  // Of the dictionary last read with these, whole from its bytes (told_read): whether it has key,
  // and the text of told_key's value as raw_values gives it (empty where absent or null; not read
  // where a key is spelled with escapes). It lies in the file's bytes: taken at once.
  std::string_view told_key, told;
  bool told_read = false, met = false;
};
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
// Whether an annotation without an appearance may print as markup the layer draws (pdflib_markup.cpp),
// told from its /Subtype and /F as written: true where they do not say plainly.
// A box of four numbers, normalised, with at most 4 decimals, put as numbers (pdflib.cpp).
QPDFObjectHandle rect_array(double x1, double y1, double x2, double y2);
bool markup_may_print(std::string_view subtype, std::string_view flags);
// Whether markup of that subtype drawn without an appearance blends into what lies under it, as
// viewers and Ghostscript draw it (a highlight multiplies).
bool markup_blends(std::string_view subtype);
// The part of area that none of covers covers, as boxes that do not overlap (pdflib.cpp).
std::vector<PdfRect> uncovered(const PdfRect& area, std::vector<PdfRect> covers);
// What the markup of one page draws at most (points of its paths, a zigzag's steps, glyphs of its
// text, over all its annotations): what lies beyond is left out, whole shapes at a time.
constexpr size_t kMarkupPoints = size_t(1) << 18;
// The content markup a (a highlight, line, square, ink, free text, note and the like) draws where
// it has no appearance of its own, in the page's space (within its /Rect where that defines its
// shape, else as far as its own geometry reaches); empty where it draws nothing. Its text shows
// only the colour it paints (the grey-page test reads no more). budget: what the page's markup may
// still draw, less what this draws.
std::string markup_content(QPDFObjectHandle a, size_t& budget);
// What a /DA sets, read as the content stream it is (pdflib_forms.cpp): the font resource and size
// of its last Tf and its last fill colour; comments, other operators and what they take are passed
// over.
struct DefaultAppearance {
  std::string font;  // a resource name as QPDF keys it, "/Helv"; empty when it sets none
  double size = 0;
  std::string colour = "0 g";
};
DefaultAppearance parse_da(const std::string& da);
// Text that markup shows (a free text's contents, a stamp's name), laid out as viewers lay out a
// free text: in lines broken where the text breaks them or where they do not fit (at a space, else
// anywhere), the first a size below the box's top, each next a size lower, placed by the quadding.
// Coordinates are the box's own (its lower left at 0 0).
struct MarkupText {
  DefaultAppearance da;   // font, size (0: 10) and colour
  bool file_font = true;  // the /DA font the file's form has (/DR) where it has it; else a standard one
  std::u32string text;
  double width = 0, height = 0;
  int q = 0;          // 0 left, 1 centred, 2 right
  size_t most = 0;    // glyphs shown at most
};
struct MarkupTextShown {
  std::string content;  // text operators, BT to ET
  double widest = 0;    // the advance of its widest line
  size_t glyphs = 0;    // glyphs shown
};
using MarkupTextFn = std::function<MarkupTextShown(const MarkupText&)>;
// Flate data inflated (up to a bound); false when they do not inflate whole.
bool inflate_data(const char* in, size_t size, std::string& out);

// A file's cross-reference read from its bytes (pdflib_xref.cpp): by object number, where each
// object lies (type 1: at an offset, with its generation; 2: in an object stream; 0: none), and
// what the trailer says. False for anything the reader is not sure of: QPDF reads the file.
// One object of a file's table in eight bytes (a long document lists millions): the type in the top
// two bits (3 while read: freed by a newer section); type 1 an offset and a generation, type 2 the
// object stream's number and the object's place in it. Values beyond what a file can hold are kept
// as the largest that fits, which no file reaches: such an object is not found.
class XrefEntry {
public:
  unsigned char type() const { return static_cast<unsigned char>(bits_ >> 62); }
  unsigned long long where() const { return type() == 2 ? (bits_ >> 31) & kLow31 : (bits_ >> 16) & kLow46; }
  unsigned index() const { return type() == 2 ? static_cast<unsigned>(bits_ & kLow31) : 0; }
  unsigned short gen() const { return type() == 2 ? 0 : static_cast<unsigned short>(bits_ & 0xffff); }
  void set_offset(unsigned char type, unsigned long long offset, unsigned short gen) {
    bits_ = static_cast<unsigned long long>(type) << 62 | std::min(offset, kLow46) << 16 | gen;
  }
  void set_in_stream(unsigned long long stream, unsigned long long index) {
    bits_ = 2ULL << 62 | std::min(stream, kLow31) << 31 | std::min(index, kLow31);
  }
  void set_type(unsigned char type) { bits_ = static_cast<unsigned long long>(type) << 62; }

private:
  static constexpr unsigned long long kLow31 = (1ULL << 31) - 1, kLow46 = (1ULL << 46) - 1;
  unsigned long long bits_ = 0;
};
struct XrefTable {
  std::vector<XrefEntry> entries;
  // Where the offsets count from: the header's place when it is not at the file's start (what a
  // mail program or a transfer left before it), less than 0 when the header was taken off, else 0.
  long long frame = 0;
  unsigned long long newest = 0;  // the offset of the newest section (startxref's)
  QPDFObjGen root;
  std::string id[2];
  bool has_id = false;
  QPDFObjGen info;         // the trailer's /Info (none: 0 0)
  bool info_sure = false;  // /Info was absent or a reference
  // What the sections read name as /Encrypt (the table is then not read): references, 0 0 for a
  // value given directly.
  std::vector<QPDFObjGen> encrypt_named;
  // The numbers the table gives as free (the newest section that lists them), in order.
  std::vector<int> freed;
  // Entries whose generation the object at their offset contradicts (the table is then not read):
  // the file is read by its objects, as rebuilt_input gives them.
  bool generations_lie = false;
  // A cross-reference stream that decodes past what its entries hold (see past_its_entries): the
  // file is refused.
  bool past_bound = false;
  // The newest section's /Encrypt as written (an encrypted file's table only: see read_xref).
  std::string encrypt_text;
};
// With encrypted_table, the table of an encrypted file (one that reads so but for its /Encrypt) is
// read on into it, the reading itself still refused (its entries, frame and what its newest
// trailer says; encrypt_named is not set).
bool read_xref(const char* data, size_t size, XrefTable& out, XrefTable* encrypted_table = nullptr);
// Whether object og is a dictionary (not a stream's): 1 yes, 0 no, -1 the bytes cannot tell; where
// it is read, *length is set to the length of its value's text.
int raw_dictionary(ObjectIndex& index, QPDFObjGen og, size_t* length = nullptr);
// The same over a value's text.
bool raw_copy_text(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref);
// Whether a value's text, read whole before, copies as it stands: no reference, string, dictionary
// or comment in it, and no whole number longer than the layer reads.
bool raw_plain(std::string_view text);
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
// The entries of the dictionary at b (bytes up to e) as raw_text_entries gives them, in one pass
// for the values links hold (names, numbers, references, strings, arrays and dictionaries of
// them), into entries (cleared first); false where this pass is not sure (raw_text_entries then
// reads them). Its strings are taken as stored: only for bytes that hold them so (pdflib_links.cpp).
// The entries of the dictionary nested_key's value is, given in place, go into nested as well.
struct EntryText {
  std::string_view key, value;
};
bool quick_entries(const char* b, const char* e, std::vector<EntryText>& entries, std::string_view nested_key = {},
                   std::vector<EntryText>* nested = nullptr);
// The entries of a /Dests name tree as raw_name_entries gives them (each name's bytes and its
// value's text, in the tree's order), its nodes read in one pass each, held in one buffer; false
// where a node is not in an object stream (or written in place) or that pass is not sure of it.
struct QuickNames {
  std::string bytes;
  std::vector<std::array<uint32_t, 4>> at;  // each entry's name and value: where in bytes, how long
  void clear() {
    bytes.clear();
    at.clear();
  }
  bool add(std::string_view name, std::string_view value) {
    if (bytes.size() + name.size() + value.size() >= UINT32_MAX) return false;
    const auto n = static_cast<uint32_t>(bytes.size());
    bytes.append(name);
    bytes.append(value);
    at.push_back({n, static_cast<uint32_t>(name.size()), n + static_cast<uint32_t>(name.size()),
                  static_cast<uint32_t>(value.size())});
    return true;
  }
  std::string_view name(size_t i) const { return std::string_view(bytes).substr(at[i][0], at[i][1]); }
  std::string_view value(size_t i) const { return std::string_view(bytes).substr(at[i][2], at[i][3]); }
};
bool quick_name_entries(ObjectIndex& index, std::string_view root, QuickNames& out);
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
// Where stream og's encoded data lie in the bytes: after its "stream" keyword, blanks and one end of
// line (as QPDF starts them), as long as its /Length says (a whole number, or a reference to one),
// "endstream" right after. False when any of that does not hold: QPDF then reads the stream, and
// finds where its data end. In an encrypted file the data are as stored, *key what decrypts them;
// false where no key is asked for, or the stream is not one the byte reader decrypts.
bool stream_data(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey* key = nullptr);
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
// The same from just past the "stream" keyword of stream og's dictionary already read, its /Length
// as written (key as for stream_data).
bool stream_extent(ObjectIndex& index, QPDFObjGen og, const char* after_keyword, const char* end,
                   std::string_view length_text, const char*& data, size_t& size, DataKey* key = nullptr);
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


// An affine matrix in PDF order [a b c d e f]; points are row vectors, p' = p × M.
struct Mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this × o: apply this first, then o.
  Mat times(const Mat& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
            e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool invert(Mat& out) const;
  // Where (x, y) goes.
  void apply(double x, double y, double& px, double& py) const {
    px = x * a + y * c + e;
    py = x * b + y * d + f;
  }
};

// A font face found through fontconfig, with what embedding needs. Shared across documents.
struct FontFace;
// Glyph advances asked of FreeType so far, all faces together (each glyph of a face once).
extern uint64_t font_advance_lookups;

// The fonts of a file's forms as read for drawing values, by object (pdflib_formfont.h).
struct FormFontCache;

// The glyphs one document uses of one face, and the font dictionary that will describe them.
struct FontUse {
  std::shared_ptr<FontFace> face;
  QPDFObjectHandle font;   // indirect Type0 dictionary, filled when the document is written
  std::map<unsigned, unsigned> gid_to_unicode;
  // Glyphs text written with this font has put in gid_to_unicode already (by glyph id; one that
  // others put there may read 0): a label on every sheet would look each of its glyphs up again.
  std::vector<unsigned char> mapped;
  std::string name;        // resource name
  // Glyphs shaped text shows (pdflib_text.cpp): those no character of the font reaches (a joining
  // form, a ligature) take their glyph id as their code with the text they first showed; a glyph
  // shown for other text than its code's (a letter composed with its mark) takes a code of its own
  // past the font's glyph ids, and the font then encodes through a CMap of its own.
  std::map<unsigned, std::u32string> gid_text;
  std::map<std::pair<unsigned, std::u32string>, unsigned> extra_codes;
  std::vector<std::pair<unsigned, std::u32string>> extra;  // by code, from first_extra on
  unsigned first_extra = 0;
};

// A mapped input watched for reads past an end another program cut it to (pdflib_mapguard.cpp):
// such a read gives zeros, and the flag given tells that it happened (until it is unwatched).
const std::atomic<bool>* watch_mapping(const void* at, size_t size);
void unwatch_mapping(const void* at);

// The import files and templates: what the layer keeps from one output to the next.
struct Inputs {
  // ---- Import files
  struct ImportFile {
    // QPDF's reading of the file, made when it is first asked for: a file whose cross-reference the
    // byte reader read is opened without QPDF (see qpdf).
    std::shared_ptr<QPDF> pdf;
    std::shared_ptr<const void> bytes;  // the file's bytes, when they are in memory (mapped or read)
    const char* data = nullptr;
    size_t size = 0;
    std::string name, password;  // what QPDF opens it with
    // The key proved from the bytes before QPDF opened the file (see prove_key), and whether QPDF
    // was opened with it.
    std::optional<pdfimpl::ProvedKey> proved;
    bool key_proved = false;
    // The key's reading weighed over the file's streams from the bytes (QPDF, opening the file
    // later, does not weigh it again).
    bool key_checked = false;
    // What the sections of the file's cross-reference name as /Encrypt (see XrefTable): none yet
    // where the bytes were not read for it.
    std::optional<std::vector<QPDFObjGen>> encrypt_named;
    bool own_xref = false;  // its cross-reference read from its bytes as written (no repair needed there)
    bool generations_lie = false;  // its table's, read from its bytes: QPDF reads it by rebuilt_input
    // Its cross-reference rebuilt from the objects the bytes hold: by the trailer recovery names
    // (see qpdf), or by QPDF's own reconstruction (told among its warnings as damage).
    bool rebuilt = false;
    bool rebuilt_from_objects();
    // A rebuilt file whose end was lost (see end_lost), and the object that end cuts short (see
    // object_cut_short), lost with the cut.
    bool end_cut = false;
    QPDFObjGen cut_short;
    bool end_read = false;
    // Something the cut took was met (see lost): no output is written with what was read of it,
    // whichever call met it (one whose failure a job goes past too).
    mutable bool lost_seen = false;
    void read_end();  // end_cut and cut_short from the bytes, once
    // Whether the file's table gives og's number as free: a null, whatever bytes past the file's
    // end hold (what a cut update wrote there is nothing the table's file names). Read once.
    bool freed(QPDFObjGen og);
    std::optional<std::vector<int>> free_numbers;
    // Whether og is the object the file's end cuts short.
    bool cut_short_is(QPDFObjGen og) {
      read_end();
      return end_cut && cut_short.isIndirect() && og == cut_short;
    }
    QPDF& qpdf();
    // The reading of a file whose trailer is lost (root: the catalog the scan found), by what its
    // streams prove; *keyed set where it is read with its key. Throws the refusal otherwise.
    std::shared_ptr<QPDF> decide_lost_trailer(QPDFObjGen root, pdfimpl::LostTrailer& lost, bool& keyed);
    // A file QPDF opened with a key: refused where its handler names a crypt filter it does not
    // define or no one knows, or where its streams show its reading broken.
    void check_key_reading(QPDF& q);
    std::shared_ptr<QPDF> fresh_qpdf();
    std::vector<QPDFObjGen> pages;  // QPDF reads a page object only when it is used
    QPDFObjectHandle page(size_t i) { return qpdf().getObject(pages[i]); }
    QString path;
    // The allocator's failures when its opening began: what a job reads of the file from then on
    // may be what a library made of memory running out (see short_of_memory).
    unsigned long long memory_at_open = 0;
    pdfimpl::PageInfos info;               // by page index, read when first asked (see page_info)
    std::vector<char> known;
    // Whether a page may have a group (pages QPDF reads are not told): sheets with such a page on
    // them keep track of where they paint (see bare_beneath).
    bool grouped_pages = true;
    // What the byte path read of a page group written in the page (its /S, /CS and /K), by its
    // text: producers write the same group on every page.
    struct GroupKeys {
      bool read = false;
      std::string keys[3];
    };
    std::unordered_map<std::string, GroupKeys> group_keys;
    std::vector<QPDFObjGen> tree;           // pages and page tree nodes, sorted: never copied as parts of a page
    std::vector<QPDFObjGen> parents;        // each page's parent node, when the page list was read from the bytes
    // Each page tree node's parent, by the /Kids that reached it (what a page inherits comes down
    // that way, whatever /Parent says).
    std::unordered_map<QPDFObjGen, QPDFObjGen, pdfimpl::ObjGenHash> node_parent;
    std::vector<std::pair<QPDFObjGen, int>> page_number;  // page objects and their indexes, sorted (see index_of)
    int index_of(QPDFObjGen og);
    std::shared_ptr<pdfimpl::ObjectIndex> index;  // files read from memory: their objects' places
    QPDFObjGen root;                        // the catalog, when the page list was read from the bytes
    QPDFObjGen info_dict;                   // the trailer's /Info, when info_sure (none: 0 0)
    bool info_sure = false;                 // the bytes told /Info; else QPDF's trailer does
    std::string identity;                   // its document ID, size, start and end: names it in output IDs
    pdfimpl::DrawnTexts texts;              // numbers what pages read through QPDF draw (after the scan's)
    std::map<std::tuple<int, long long, long long, long long, long long>, int>
        same_pages;                         // what a page draws -> first page drawing just that
    std::vector<int> canonical;             // page index -> first page drawing the same, -1 not yet known
    // What the transparency walk has learned of the file's objects (pdflib_transparency.cpp), so
    // that pages sharing a font, a form or a resource category pay for it once: by object, a bit
    // for each role it was looked at in (a resource dictionary, a font, an ExtGState ...) that it
    // reaches no transparency, and one that it does.
    std::unordered_map<QPDFObjGen, uint32_t, pdfimpl::ObjGenHash> transparency_of;
    // The same for resource dictionaries by their text as written (pages whose resources are
    // written alike reach the same objects): whether they reach transparency.
    std::unordered_map<std::string, bool> transparency_of_text;
    // What a glance over an object stream's bytes found of annotations that may print (see
    // annotation_may_print), by the stream's number.
    struct StreamGlance {
      size_t last = 0;     // how far from the stream's end its last sign of print begins; 0: none
      bool whole = false;  // looked over, from its first byte
    };
    std::unordered_map<unsigned long long, StreamGlance> stream_glances;
    // Whether a Type 3 font draws its glyphs with the resources of the page it is used on (it has
    // none of its own), by the font's object; for a resource dictionary, whether it may name one.
    std::unordered_map<QPDFObjGen, bool, pdfimpl::ObjGenHash> glyphs_of_page;
    // What the bytes told of a large dictionary that pages name (a deck's one resource dictionary)
    // being one, by object (see raw_dictionary): each page placed would read it through again.
    std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> dictionary_kind;
    // The same as the output reads an object (see resolves_to_dictionary), for pages read whole.
    std::unordered_map<QPDFObjGen, bool, pdfimpl::ObjGenHash> read_as_dictionary;
    std::unordered_map<std::string, bool> glyphs_of_font_list;  // the same by a /Font dictionary as written
    std::shared_ptr<pdfimpl::FormFontCache> form_fonts;  // /DR fonts as read for drawing values (forms code)
    // Named destinations read from the bytes when a link first asks for one, for the /Names /Dests
    // tree and for the catalog's /Dests; known: 0 not read yet, 1 read, -1 QPDF reads them (the
    // bytes could not be). A long document names several destinations a page, so each is held in
    // some bytes: its key as the bytes it shares with the key before and the rest (sorted names share
    // most of theirs), the first key of each block of 16 whole; its destination resolved once (the
    // value's references followed in the file's order, so that each object stream is inflated once)
    // as the target page's object number and the view that follows, views shared between names.
    struct NamedDests {
      int known = 0;
      bool full = false;  // past 4 GB of keys or views: QPDF reads the names
      static constexpr uint32_t kNone = UINT32_MAX;       // no destination (not an array, no page)
      static constexpr uint32_t kAskQpdf = UINT32_MAX - 1;  // the bytes could not tell: QPDF reads it
      static constexpr uint32_t kNumbered = 0;             // a page given by its number (0-based)
      struct Dest {
        uint32_t obj = kNone;  // the target page's object number, or one of the above
        uint32_t view = 0;     // in views: the target's generation (or number), the view's length and its text
      };
      // Building: keys added in the tree's order (a key equal to the one before is left out: the
      // first is kept), each destination set by the key's place, then sealed.
      bool add(std::string_view key);  // false for an equal key (or when full)
      void set(size_t i, uint32_t obj, uint32_t gen, std::string_view view);
      // A value that is a reference to object obj, followed later (set then).
      void wait(size_t i, uint32_t obj);
      bool waits(size_t i, uint32_t& obj) const;
      void seal();
      size_t size() const { return dests.size(); }
      const Dest* find(std::string_view key) const;
      std::string_view view_of(const Dest& d, uint32_t& gen) const;
      void clear() {
        const int k = known;
        *this = NamedDests();
        known = k;
      }

    private:
      std::string keys;
      std::vector<uint32_t> blocks;  // where in keys each block of 16 starts
      std::vector<Dest> dests;
      std::string views;
      static constexpr uint32_t kWaiting = UINT32_MAX;  // as view: the destination not followed yet
      std::string last;  // while building: the key added last
      bool sorted = true;
      std::unordered_map<std::string, uint32_t> view_at;  // while building
    };
    NamedDests named_in_tree, named_in_catalog;
    // The same read through QPDF where the bytes cannot be (an encrypted file, a node the bytes
    // decline): every node walked as the bytes are, whatever its /Limits say, a key that is no
    // string passed over, the first of equal keys kept; each name's value as QPDF reads it.
    struct QpdfNames {
      bool read = false;
      std::map<std::string, QPDFObjectHandle> values;
    };
    QpdfNames qpdf_in_tree, qpdf_in_catalog;
    // Where QPDF's cross-reference puts the objects in the file's body, read once, when a stream
    // neither reading gives is looked for in the bytes (see object_bytes).
    std::map<QPDFObjGen, long long> qpdf_offsets;
    bool qpdf_offsets_read = false;
    // QPDF reads as null an object stream's objects from one holding a whole number beyond 64 bits
    // on: mend_packed reads og's stream from its text and gives QPDF those objects, true when og
    // then reads as more than null (pdflib_packed.cpp). Which stream holds each packed object,
    // read once; the streams mended.
    bool mend_packed(QPDFObjGen og);
    // What q reads of object streams that decode past object_stream_bound, given it before it reads
    // any of their objects (pdflib_packed.cpp).
    void bound_packed(QPDF& q);
    std::unordered_map<int, int> packed_in;
    bool packed_in_read = false;
    std::set<int> packed_mended;
    const std::atomic<bool>* cut_flag = nullptr;  // set when the mapped file was cut short under the job
    bool cut() const { return cut_flag && cut_flag->load(std::memory_order_acquire); }
    // The file as it was when it was opened (device, inode, size, change times): another program
    // that rewrote it in place, cut it or replaced it since has changed it (pdflib.cpp).
    struct Stamp {
      unsigned long long dev = 0, ino = 0;
      long long size = -1, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
      bool operator==(const Stamp& o) const = default;
    } opened;
    bool changed() const;
  };
  std::map<int, std::shared_ptr<ImportFile>> imports;
  std::shared_ptr<ImportFile> current;
  int next_import = 1;

  // ---- Template descriptors: turned into forms on first placement in each output document.
  struct Template {
    std::shared_ptr<ImportFile> file;
    int page = 0;    // 0-based
    int turns = 0;   // clockwise quarter turns
    double w = 0, h = 0;  // as the template stands (after turning)
  };
  std::vector<Template> templates;
};
using ImportFile = Inputs::ImportFile;

// Whether annotation og of f may print, told from its bytes (an appearance, a widget, printing
// markup the layer draws); true where they cannot tell (pdflib.cpp). For a file read from its bytes.
bool annotation_may_print(ImportFile& f, QPDFObjGen og);

// A page copied whole that a job drew over outside its group (see draw_outside_group), as a page
// placed later knows it: the form its content begins with (name) paints box white in an isolated
// group of space and then draws inner, the page's own content in its group (pdflib_paper.cpp).
struct OwnPaper {
  std::string name;
  QPDFObjectHandle inner, space;
  PdfRect box;
};

// Everything the layer makes for one output: replaced whole when the output ends (see
// reset_output), so that nothing of one job reaches the next in a program that keeps one PdfLib for
// its whole run. Its members go in the reverse of their order: every handle into the document
// before the document, the document before the inputs it was read from.
struct OutputState {
  explicit OutputState(PdfLib::Impl& d) : pages(d) {}
  // ---- Output document
  std::set<std::shared_ptr<ImportFile>> used_files;   // kept alive until the output is written
  unsigned long long memory_at_start = memory_failures();  // the allocator's failures when it began
  std::shared_ptr<QPDF> out;
  QString out_path;
  std::set<const ImportFile*> layers_carried;          // files whose layers the output has
  std::vector<ImportFile*> layer_files;                // of those, the ones with layers, in order
  // The document whose identity (/Info, XMP) the output keeps: the first file it copied pages
  // from whole, unless it places a page (a sheet or a reworked page is a new document).
  ImportFile* identity_file = nullptr;
  bool places_pages = false;
  bool has_annotations = false;                        // a copied page brought annotations
  // The form that places a page, by file, page, turn and whether it stands on the bare paper.
  std::map<std::tuple<const ImportFile*, int, int, bool>, QPDFObjectHandle> out_forms;
  // Pages whose form's group blends in RGB (or a calibrated or ICC space): the group's colour
  // space, for the form that composites the page over the white paper (see form_for).
  std::map<std::pair<const ImportFile*, int>, QPDFObjectHandle> paper_groups;
  // The isolated groups made for pages' forms (see isolated_group), one object for each space and
  // knockout named alike: cairo gives every page the same group.
  std::map<std::string, QPDFObjectHandle> isolated_groups;
  // The groups of input pages, one value for those written alike (see SharedValues).
  pdfimpl::SharedValues page_groups{"/Group", "/Resources"};
  // The forms of such pages over part of the paper, by file, page, turn and the paper's path.
  std::map<std::tuple<const ImportFile*, int, int, std::string>, QPDFObjectHandle> part_paper_forms;
  // Pages whose form's group blends in the press's own space and may draw its paper itself (a page
  // stamped outside its group: see own_paper), and what was read of those asked.
  std::set<std::pair<const ImportFile*, int>> own_paper_pages;
  std::map<std::pair<const ImportFile*, int>, std::optional<OwnPaper>> own_papers;
  std::vector<QPDFObjectHandle> drawn_in_form;  // appearances the layer drew for the form being made
  std::unordered_map<std::string, QPDFObjectHandle> sheet_contents;  // see page_content
  size_t sheet_content_bytes = 0;
  std::vector<QPDFObjectHandle> shadings;
  struct GState { QPDFObjectHandle obj; double fill, stroke; };
  std::vector<GState> gstates;
  QPDFObjectHandle initial_gs;  // an ExtGState giving back every value of the initial state a page starts in
  std::map<const pdfimpl::FontFace*, pdfimpl::FontUse> fonts;
  // What the job put in the output, so far: the document ID is derived from it and the inputs'
  // IDs, not from a pass over the written bytes.
  // (QCryptographicHash cannot be moved: held by pointer so that the state can be replaced.)
  std::unique_ptr<QCryptographicHash> job_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
  QPDFObjectHandle save_stream;  // "q": one stream that every edited page of the output begins with
  // Edited pages (pdflib_balance.cpp): the forms that draw content which closes more than it opens.
  std::map<std::string, QPDFObjectHandle> content_forms;
  // The resources a page's form draws with where its Type 3 fonts take the page's (see
  // with_glyph_resources), by file and the page's resource dictionary; null: as they are.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> glyph_resources;
  // Edited pages (pdflib_edited.cpp). A resource dictionary pages share (a deck's one dictionary):
  // its categories written in it made objects of the output, by file and object; and the
  // dictionaries of those pages with what the job drew with beside them, by that and by what was
  // added. Large categories with additions, by the category and what was added. Whether a page's
  // resource dictionary is one its neighbours name too, by file and object.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> shared_resources;
  std::map<std::string, std::pair<QPDFObjectHandle, bool>> merged_resources;
  std::map<std::string, std::pair<QPDFObjectHandle, bool>> merged_categories;
  std::map<std::pair<const ImportFile*, QPDFObjGen>, bool> resources_shared;
  // The form drawn outside its group for the last page drawn over so (see draw_outside_group), by
  // what it draws.
  std::pair<std::string, QPDFObjectHandle> last_apart_form;
  QPDFObjectHandle last_apart_inner;  // the page's content in its group, that form draws
  // The printing annotations of page copies drawn over outside their groups, with the appearance
  // each is written with (see looks_as_alone), by the copy's slot and the annotation's input
  // object: the /AP given (and the /Rect, to markup drawn without one), the state of its /N drawn
  // anew (empty: /N itself), that drawing, its box, and the matrices from its form's space to its
  // appearance's (/Matrix) and to the page.
  struct Look {
    QPDFObjectHandle ap, rect;
    std::string state;
    QPDFObjectHandle shown;
    PdfRect bbox;
    pdfimpl::Mat matrix, to_page;
  };
  std::map<std::pair<uint32_t, QPDFObjGen>, Look> looks;

  // ---- Current page
  bool page_open = false;
  bool page_edit = false;     // an existing page opened by EditPage
  QPDFObjectHandle page;
  std::string content;
  std::string path;           // pending path construction, emitted by the painting operator
  bool text_open = false;
  const pdfimpl::FontFace* text_font = nullptr;
  double text_size = 0;
  int q_depth = 0;
  pdfimpl::Mat ctm;
  std::vector<pdfimpl::Mat> ctm_stack;
  // What the layer's own drawing changed of the graphics state at this level (bits of GsChange),
  // with the levels below on the stack: a page placed here must start as it does on its own.
  unsigned gs_changed = 0;
  std::vector<unsigned> gs_stack;
  bool page_transparency = false;
  // An edited page: what the job's drawing names, by category, apart from the page's own resources
  // (which stay as they are until the page is finished, see edited_resources).
  QPDFObjectHandle page_added;
  // Whether the open page's input page uses transparency, where it was asked as the page was made
  // whole (by file and index).
  std::pair<const ImportFile*, int> told_page{nullptr, -1};
  bool told_uses = false;
  // Where the layer has painted on the open page so far (fills, strokes, glyphs, placed pages), in
  // the page's own space, within the clip: a page placed where nothing lies beneath it stands on
  // the bare paper (see PlaceTemplateEx). The path being built, the line width and the clip's
  // extent (clip paths' boxes, each level of q with its own), as far as they reach.
  std::vector<PdfRect> painted;
  bool painted_everywhere = false;
  bool painted_untracked = false;  // painted while no input had a page with a group
  struct SubPath {
    uint32_t first = 0, count = 0;  // its points in path_points
    bool closed = false;
    bool curved = false;  // the points only bound it
  };
  // The paths painted and not yet measured (see PendingPaint) and after them the path being built:
  // their points in page space, their subpaths by their points (one buffer, kept from path to
  // path: a sheet of marks draws thousands of short paths).
  std::vector<std::pair<double, double>> path_points;
  std::vector<SubPath> subpaths;
  uint32_t kept_subpaths = 0, kept_points = 0;  // where the path being built begins
  void clear_subpaths() {  // the path being built let go of
    if (subpaths.size() > kept_subpaths) subpaths.resize(kept_subpaths);
    if (path_points.size() > kept_points) path_points.resize(kept_points);
  }
  bool path_started = false;
  double line_width = 1;
  std::vector<double> line_width_stack;
  bool clipped = false;
  PdfRect clip_box{0, 0, 0, 0};
  std::vector<std::pair<bool, PdfRect>> clip_stack;

  // Why a page placed on the output document could not be drawn: the document is then not
  // written, as a sheet without its page would be reported as made.
  QString unplaceable;

  // Rendering of input files, by path.
  std::map<QString, std::shared_ptr<QPdfDocument>> render_docs;

  // What each input object has become in the output, by (file, object): its stand-in, or the
  // object the output holds for it (a stream copy, the first copy of a page, an annotation made
  // the output's). A stand-in handed out before a copy was made leads to the copy.
  struct InputKey {
    const ImportFile* file;
    QPDFObjGen og;
    bool operator==(const InputKey& o) const { return file == o.file && og == o.og; }
  };
  struct InputKeyHash {
    size_t operator()(const InputKey& k) const {
      return std::hash<const void*>()(k.file) ^ pdfimpl::ObjGenHash()(k.og) * 31;
    }
  };
  std::unordered_map<InputKey, QPDFObjectHandle, InputKeyHash> made;

  // The other way: where an object of the output comes from, and how (a stand-in, an input
  // stream's copy, an annotation made the output's: in sources; a page copy: in its slot). A page
  // copy (kShell while its values are still its input page's, kPage once made whole) also tells
  // which copy of its input page it is (its links lead within the same copy of the file) and
  // whether the layer has changed it.
  struct Source {
    // kAction: an action of a link's chain, copied to lead to the output's pages (pdflib_links.cpp).
    enum Kind : char { kStandIn, kStream, kPage, kShell, kAnnotation, kAction };
    ImportFile* file = nullptr;
    QPDFObjGen og;         // the input object (a form's: the content stream whose data it holds)
    int page = -1;         // a page copy: the input page's index
    int copy = 0;          // a page copy: how many copies of its input page the output had before it
    Kind kind = kStandIn;
    bool plain = false;    // a page copy as it is in its input (a render reads the input)
    // A page copy made whole whose annotations are still its input page's, left in the bytes: they
    // are read, relinked and written with the page (see annotations_back).
    bool annots_in_bytes = false;
    bool drawn_over = false;  // a page copy whose content this layer closed and drew over: balanced
    // A turn the layer set on a copy not made whole (a job turning every page keeps no key a page
    // for it).
    bool turned = false;
    short turn = 0;
    bool is_page() const { return kind == kPage || kind == kShell; }
  };
  std::unordered_map<QPDFObjGen, Source, pdfimpl::ObjGenHash> sources;

  // ---- The output's pages (pdflib_pages.cpp). Each place of the output's page list is one slot,
  // which holds the page's whole state in whichever form it is in, and makes every change of form
  // itself; nothing else edits what lies behind it. The writer writes the page tree from the list
  // and each page under the slot's number, which stays the page's from the moment it is handed out.
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  // An item of a finished page's /Contents: a stream already in the output file (its number there),
  // or an object of the output (its number in the output document; 0 and 0 for null).
  struct ContentRef {
    int written = 0;
    int object = 0;
  };
  // A finished page's dictionary as text, its references by the output objects' numbers in the
  // document: what is not /Contents (mostly that of the page before: held once among the list's
  // shared texts, up to a few thousand different ones), and its /Contents apart, since a stream
  // already in the file is known by its number there only.
  struct PackedText {
    uint32_t rest = kNoSlot;  // the shared text, when it is one
    std::string text;         // else the text itself
    std::vector<ContentRef> contents;
    enum : unsigned char { kNoContents, kOneStream, kArray } contents_kind = kNoContents;
  };
  struct PageSlot {
    enum class Form : unsigned char {
      kRecord,   // no object: written from its input's bytes (a copy only turned or measured)
      kObject,   // an object of the output (a page the layer made, a copy drawn on or made whole)
      kPacked,   // finished: its dictionary held as text, its object given up
      kDeleted,  // no longer in the list (its number, if one was handed out, is written as null)
    };
    Source source;  // the input page it copies (file null: a page the layer made)
    QPDFObjectHandle object;       // kObject
    int number = 0;                // the writer's number for it, 0 until one is handed out
    uint32_t next_copy = kNoSlot;  // the next copy of the same input page still in the list
    uint32_t packed = kNoSlot;     // kPacked: its text, held apart (a long job's copies mostly have none)
    Form form = Form::kObject;
    bool is_copy() const { return source.file != nullptr; }
  };
  class PageList {
  public:
    explicit PageList(PdfLib::Impl& d) : d_(&d) {}
    // The list, in order.
    size_t size() const { return order_.size(); }
    uint32_t at(size_t place) const { return order_[place]; }
    const std::vector<uint32_t>& order() const { return order_; }
    // Where slot i stands in the list (looked for at hint first), or size().
    size_t place_of(uint32_t i, size_t hint = 0) const;
    void insert(size_t place, uint32_t i);
    void push_back(uint32_t i) { insert(order_.size(), i); }
    // A page the layer made, its dictionary dict.
    uint32_t add_new(QPDFObjectHandle dict);
    // A copy of input page s.page of s.file: a record (dict null) or an object of dictionary dict;
    // it is the next copy of its input page (s.copy is set).
    uint32_t add_copy(Source s, QPDFObjectHandle dict);
    PageSlot& slot(uint32_t i) { return slots_[i]; }
    const PageSlot& slot(uint32_t i) const { return slots_[i]; }
    Source* source(uint32_t i) { return slots_[i].is_copy() ? &slots_[i].source : nullptr; }
    // Its object, made one when it has none: a record gets an empty dictionary (what the layer
    // sets on it; its values are still its input page's), a finished page its dictionary back.
    QPDFObjectHandle object(uint32_t i);
    // Finished: its dictionary held as text and its object given up, for the next page that needs
    // one. written_contents: what it draws is that stream already in the output file.
    void pack(uint32_t i, int written_contents);
    // A page the layer made (Append): its object, kept empty while the page is held as its boxes
    // and resources (see LightPage).
    uint32_t add_light();
    // Such a page finished from its text (rest: all but /Contents, as pack writes it), drawn by
    // the stream already in the file numbered written_contents, else by contents.
    void pack_light(uint32_t i, std::string rest, int written_contents, QPDFObjectHandle contents);
    // The page at place taken out of the list; references to its input page lead to another copy.
    void erase(size_t place);
    // A slot made but never listed (a file one of whose pages could not be read).
    void discard(uint32_t i);
    // The page an object of the output is (its object, or one standing for it), or kNoSlot.
    uint32_t slot_of(QPDFObjGen og) const;
    // What a value held until the file is finished refers to the page by (a destination, an
    // annotation's /P): its object, or an empty one the writer writes as the page's number.
    QPDFObjectHandle ref(uint32_t i);
    // The copy of input page `page` of f that references to the input page lead to: the first copy
    // still in the list; or (copy_in_pass) the one made in the same pass over the file, else that.
    uint32_t first_copy(const ImportFile* f, int page) const;
    uint32_t copy_in_pass(const ImportFile* f, int page, int copy) const;
    // The writer's numbers, taken back after a copy of the output written mid-job.
    std::vector<int> numbers() const;
    void restore_numbers(const std::vector<int>& numbers);
    // A finished page's text; its part not /Contents.
    const PackedText& packed_text(uint32_t i) const { return packed_[slots_[i].packed]; }
    const std::string& packed_rest(const PackedText& p) const { return p.rest == kNoSlot ? p.text : *rests_[p.rest]; }
    // Its text let go of (once written).
    void drop_text(uint32_t i);

  private:
    QPDFObjectHandle take_object(uint32_t i);
    void give_object(uint32_t i, QPDFObjectHandle dict);  // slot i an object holding dict's entries
    // Slot i finished as its text, its (emptied) object given up.
    void keep_packed(uint32_t i, std::string text, PackedText p);
    void unlink_copy(uint32_t i);
    PdfLib::Impl* d_;
    std::deque<PageSlot> slots_;  // by what the page is known by; never moved
    std::vector<uint32_t> order_;
    std::unordered_map<QPDFObjGen, uint32_t, pdfimpl::ObjGenHash> by_object_;
    std::unordered_map<uint32_t, QPDFObjectHandle> aliases_;
    std::vector<QPDFObjectHandle> spare_;  // objects given up by finished pages
    std::unordered_map<const ImportFile*, std::vector<uint32_t>> first_;  // by input page
    std::unordered_map<const ImportFile*, std::vector<int>> copies_;      // copies made, by input page
    std::vector<PackedText> packed_;      // the texts of finished pages, by PageSlot::packed
    std::vector<uint32_t> free_packed_;   // places in packed_ free for the next
    std::vector<const std::string*> rests_;
    std::unordered_map<std::string, uint32_t> rest_index_;
  };
  PageList pages;
  uint32_t open_slot = kNoSlot;  // the open page
  // A box as the output's pages hold it: an array of four numbers of at most 4 decimals, made once
  // for the pages that have it (a job's sheets are mostly of one size), with what its numbers read
  // back as, its text in the job's journal (QPDF's) and as the writer writes it. Never changed in
  // place: a page given another box gets another array.
  struct BoxText {
    double key[4] = {};  // as asked for, lower left first
    double v[4] = {};    // as its text reads
    QPDFObjectHandle array;
    std::string unparsed, text;
    PdfRect rect() const { return PdfRect{v[0], v[1], v[2], v[3]}; }
  };
  std::vector<std::shared_ptr<const BoxText>> box_texts;  // the latest few
  std::shared_ptr<const BoxText> box_text(double x1, double y1, double x2, double y2);
  // A page made by Append, held as its boxes and resources while only they are set: sheets are made
  // by the thousand, and its dictionary was built, changed and read back for each. Its object (the
  // page's number among the output's objects) stays empty until anything else asks for it
  // (light_to_object), or its text is written as its dictionary's would be when it is finished.
  struct LightPage {
    bool on = false;
    std::shared_ptr<const BoxText> box[5];  // by PdfLib::Box
    struct Resource {
      const char* category;
      std::string name;
      QPDFObjectHandle obj;  // an object of the output
    };
    std::vector<Resource> resources;  // in the order added, each name once a category
  };
  LightPage light;
  // The text light_text gave last, with what it was made of: the tiles of a page, and runs of sheets
  // alike, are finished with the same.
  struct LightText {
    std::shared_ptr<const BoxText> box[5];  // held: a box's address tells it only while it lives
    std::vector<std::tuple<const char*, std::string, QPDFObjGen>> resources;
    std::string text;
  };
  LightText last_light_text;
  // The text written straight from its glyph codes last (see WriteText): a label written again with
  // other numbers, or a job's description on every sheet, takes what it has in common with it as
  // it was encoded. `after` counts the code bytes of each of its first characters.
  struct PlainText {
    const void* face = nullptr;
    QString text;
    std::string hex;
    std::vector<uint32_t> after;
  };
  PlainText last_plain_text, next_plain_text;
  size_t open_place = 0;         // where it stood in the list when it was opened

  // Stand-ins made while a page is parsed that the page no longer refers to once it is read (its
  // resources and contents, made the page's own): used again for the next, so that a long job does
  // not keep two objects of the output for every page it reads.
  std::vector<QPDFObjectHandle>* fresh_stand_ins = nullptr;
  std::vector<QPDFObjectHandle> spare_stand_ins;
  // Those the page read last still refers to, each named once only since (by that page alone):
  // what is drawn over the page takes the place of its resources (and of a content stream drawn
  // through a form), and then those go too, rather than one be kept for every page of a long job.
  // By the object of the page made whole last (single_use_page).
  std::vector<QPDFObjectHandle> single_use;
  QPDFObjGen single_use_page;
  std::vector<QPDFObjGen> named_again;  // stand-ins named again while a page is read for its own

  QPDFObjectHandle decoder;  // the stream through which input streams written at once are decoded

  // What input streams leave open, for those that leave a state open or close one they did not open
  // (a few in most jobs), or decode past what a page can hold (unread); every other one read leaves
  // nothing open. The same by number in the file for streams only there (a finished page refers to
  // them by number alone).
  std::unordered_map<InputKey, pdfimpl::ContentBalance, InputKeyHash> open_inputs;
  std::unordered_map<int, pdfimpl::ContentBalance> open_written;

  // What the last page drawn on leaves open, by its input streams.
  std::pair<std::vector<InputKey>, pdfimpl::ContentBalance> last_balanced;

  // What page tree nodes give the pages below them, as written (see inheritable).
  struct NodeValues {
    bool known = false;
    std::string value[4];
  };
  std::map<std::pair<const ImportFile*, QPDFObjGen>, NodeValues> node_values;

  // Page nodes read, without their kids (see raw_attribute); the last few hundred kept.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> tree_nodes;
  // The input page whose objects are being read (0-based, -1 none): named when one cannot be read.
  int reading_page = -1;

  bool writing_final = false;  // CloseFile's write: objects may be freed as they are written

  // The output file as it is written (pdflib_write.cpp).
  std::shared_ptr<pdfimpl::OutputWriter> writer;
  QString writer_path;    // the temporary file
  bool early_off = false; // nothing written early for this output (its file could not be made)

  // Objects that stand for streams already in the output file (see stand_for_written).
  std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> written_stand_ins;
  std::vector<QPDFObjectHandle> free_stand_ins;

  std::unordered_map<std::string, int> written_contents;  // see page_content

  // Input annotations first copies of pages took as their own (see takes_input_annotation).
  std::unordered_map<const ImportFile*, std::vector<bool>> claimed_annotations;

  // Actions of links' chains as the output has them (pdflib_links.cpp), by file, copy (a page's
  // Source::copy: its GoTos lead within that copy of the file) and input object: an action, or a
  // /Next array given by reference, that leads to a page is copied once for each copy and shared
  // by every link of it that reaches it (the first copy's is what the input object has become, in
  // made); one that leads nowhere is left out, what it chains to in its place.
  struct ChainKey {
    const ImportFile* file;
    int copy;
    QPDFObjGen og;
    bool operator==(const ChainKey& o) const { return file == o.file && copy == o.copy && og == o.og; }
  };
  struct ChainKeyHash {
    size_t operator()(const ChainKey& k) const {
      return std::hash<const void*>()(k.file) ^ (pdfimpl::ObjGenHash()(k.og) * 31 + static_cast<size_t>(k.copy));
    }
  };
  struct ChainCopy {
    enum Kind : char { kAsItIs, kCopy, kLeftOut } kind = kAsItIs;
    QPDFObjectHandle copy;                  // kCopy: the output's object
    std::vector<QPDFObjectHandle> instead;  // kLeftOut: what takes its place where it is chained to
    bool list = false;  // an array: read again where a left-out action's place is taken by its items
  };
  std::unordered_map<ChainKey, ChainCopy, ChainKeyHash> chain_copies;
  // What the links of one copy of a file may still take of actions and arrays' items, together:
  // many links sharing a long chain or array read it within one budget.
  std::map<std::pair<const ImportFile*, int>, size_t> chain_budget;

  // Form fields carried into the output (pdflib_forms.cpp).
  QPDFObjectHandle acroform;  // the output's /AcroForm, when carry_form_fields made one
  // Who holds each full field name of the output: a file's pass over its pages (0 its first
  // copies, else the copy's; see own_widget). Viewers take fields of one full name as one field.
  struct FieldOwner {
    const ImportFile* file = nullptr;
    int pass = 0;
    bool operator==(const FieldOwner&) const = default;
  };
  std::unordered_map<std::string, FieldOwner> field_owners;
  // The name each pass's top-level fields of one title were given: a file's same-named fields stay one.
  std::map<std::tuple<const ImportFile*, int, std::string>, std::string> field_given;
  std::unordered_map<std::string, int> field_suffix;  // the last "+k" given each name
  // A later file's /DR fonts that went in under new names (a name the output holds for another font):
  // its names and theirs, which its fields' /DA are written with.
  std::map<const ImportFile*, std::map<std::string, std::string>> field_fonts;
  struct FieldChange {
    std::string title;    // its new /T
    QPDFObjectHandle da;  // a /DA it is given
  };
  std::unordered_map<InputKey, FieldChange, InputKeyHash> field_changes;  // widgets that are top-level fields
  std::map<const ImportFile*, QPDFObjectHandle> field_da;  // a later file's /DA, where the output's differs
  std::map<std::tuple<const ImportFile*, int, QPDFObjGen>, QPDFObjectHandle> field_copies;  // parents, by pass
  // The /AP the output gives widgets whose forms asked viewers to draw their values where the
  // output's does not (see draw_value); uninitialized where a widget keeps its own.
  std::unordered_map<InputKey, QPDFObjectHandle, InputKeyHash> value_drawings;
  QPDFObjectHandle standard_font;  // Helvetica, for a value whose font the form does not have
  QPDFObjectHandle standard_dingbats;  // ZapfDingbats, for a button's mark likewise
};

}  // namespace pdfimpl

struct PdfLib::Impl : pdfimpl::Inputs, pdfimpl::OutputState {
  pdfimpl::OutputState& output_state() { return *this; }

  std::u32string missing_chars;  // see MissingCharacters; kept past CloseFile, cleared by CreateNewPDF
  pdfimpl::LayerReading layer_reading;  // see last_layer_reading; kept past CloseFile
  QByteArray output_bytes;
  std::string decoded;  // a content stream's data while it is read

  // ---- State kept across pages
  int color_space = 0;
  std::shared_ptr<pdfimpl::FontFace> font;
  int64_t font_style = 0;  // the style it was asked in: a fallback font's weight and slant
  double font_size = 0;

  QString error;

  Impl();
  ~Impl();

  // helpers (pdflib.cpp)
  void reset_output();
  void reset_page();
  // A page open (whole unless whole is false: a copy opened by EditPage may stay a record).
  bool need_page(const char* op, bool whole = true);
  PdfRect shown_box(uint32_t slot);  // its visible box, of a record too
  void page_made_object();  // the open page given its object, when it has none
  void finish_page();
  void append_to_edited_page();  // content drawn over an edited page, after the page's own (pdflib_balance.cpp)
  // Edited pages (pdflib_edited.cpp). The page's resources own with what the job drew with beside
  // them (own itself where it drew with nothing); clash: a name the job used stands for another
  // object in own (the page's content is then drawn through a form of its own resources).
  QPDFObjectHandle edited_resources(ImportFile* f, int index, QPDFObjectHandle own, bool& clash);
  // What the job drew with, and name for form in /XObject: the resources of a page whose own
  // content a form draws.
  QPDFObjectHandle added_with_form(const std::string& name, QPDFObjectHandle form);
  // Whether a page's transparency group composites its content apart from what prints beside it in
  // the press's inks: in a space converted to them only once composited (RGB, Gray), or knocking
  // out (pdflib.cpp).
  bool group_composites_apart(QPDFObjectHandle group);
  // The same of a page's /Group as read (a stand-in resolved), told once for a group held in
  // page_groups.
  bool page_group_apart(QPDFObjectHandle group);
  bool knocks_out(QPDFObjectHandle group);  // a group given /K true
  // Whether a group blends in RGB or Gray (device, calibrated or ICC), converted to the press's
  // inks once composited.
  bool blends_off_press(QPDFObjectHandle group);
  // A page's transparency group as the group of the form that draws the page: isolated.
  QPDFObjectHandle isolated_group(QPDFObjectHandle group);
  // Content drawn over an edited page whose group composites apart (and that uses transparency
  // itself): the page's content drawn by a form in that group, made isolated, over the white
  // paper, as a placed copy is drawn and as the page composites alone, and what the job drew over
  // it outside, in the press's inks; the page's group then blends in the press's space
  // (pdflib_paper.cpp).
  void draw_outside_group(QPDFObjectHandle group);
  // The printing annotations of the copy drawn so given appearances that print as they print over
  // the page alone, in its group over its content (inner, the form that draws it in that group,
  // of box); and (looks_drawn_over) those of a copy drawn over so before, whether by this output
  // or by an earlier run of the program, given what is drawn over it now. give_look: annotation
  // annot (input object og) of the copy in slot as it is written, given its appearance so.
  void looks_as_alone(QPDFObjectHandle group, QPDFObjectHandle inner, const PdfRect& box);
  void looks_drawn_over();
  void give_look(uint32_t slot, QPDFObjGen og, QPDFObjectHandle annot) const;
  std::vector<QPDFObjectHandle> content_streams(QPDFObjectHandle contents);
  int page_number_of(QPDFObjectHandle page);  // 1-based place in the output, 0 when not there
  void close_text();
  void drop_path(const char* why);
  void put(const std::string& s) { content += s; }
  // The painted area: a point of the path being built (user space), its subpath closed or drawn
  // in curves within its points, the path painted (a fill its subpaths' extents, a stroke each
  // segment widened by the line), the path made the clip, a box painted (user space), everything
  // within the clip.
  void path_point(double x, double y, bool starts = false) {
    if (!track_paint) return;
    double px, py;
    ctm.apply(x, y, px, py);
    if (!path_started) {
      clear_subpaths();
      path_started = starts = true;
    }
    if (starts || subpaths.size() == kept_subpaths)
      subpaths.push_back(SubPath{static_cast<uint32_t>(path_points.size()), 0});
    path_points.emplace_back(px, py);
    ++subpaths.back().count;
  }
  void path_close(bool curved = false);
  void path_painted(bool stroke);
  void path_clips();
  void box_painted(double x0, double y0, double x1, double y1);
  PdfRect page_space_box(double x0, double y0, double x1, double y1) const;  // a box of user space, in page space
  void paint_everywhere();
  void add_painted(PdfRect r) { add_painted(r, clipped, clip_box); }  // page space, clipped here
  void add_painted(PdfRect r, bool clip, const PdfRect& clip_area);
  // Paths painted and not yet measured: only a placement over the paper asks what lies beneath it,
  // and a sheet with no page whose group composites over the paper (most sheets) never does, so a
  // path is measured segment by segment only once one may (see measure_pending).
  struct PendingPaint {
    uint32_t first = 0, count = 0;  // its subpaths in subpaths, before kept_subpaths
    double half = 0;
    bool stroke = false;
    bool clipped = false;
    PdfRect clip_box{0, 0, 0, 0};
  };
  std::vector<PendingPaint> pending_paint;
  void drop_pending_paint() {
    pending_paint.clear();
    subpaths.clear();
    path_points.clear();
    kept_subpaths = kept_points = 0;
  }
  void measure_pending_paths();  // what is pending measured, the buffer kept
  void measure_paint(const SubPath* sps, size_t n, const std::pair<double, double>* points, double half, bool stroke,
                     bool clip, const PdfRect& clip_area);
  void measure_pending();
  // Whether the painted area is kept: while some open input may have a page with a group.
  bool track_paint = true;
  void note_tracking();  // track_paint told again from the open inputs
  // What the layer painted on the open page beneath the box (user space): nothing (it stands on the
  // bare paper), in part (under: the painted boxes beneath it, in page space, cut to shown, the part
  // of it that shows), or what boxes cannot tell (painted everywhere, or not kept).
  enum class Beneath { kBare, kPart, kUnknown };
  Beneath painted_beneath(double x0, double y0, double x1, double y1, PdfRect& shown, std::vector<PdfRect>& under);
  enum GsChange : unsigned {
    kGsFill = 1, kGsStroke = 2, kGsLineWidth = 4, kGsDash = 8, kGsExtGState = 16, kGsTextMode = 32
  };
  void put_state(const std::string& s, unsigned change) {
    content += s;
    gs_changed |= change;
  }
  // Operators that give a form placed here the initial graphics state back (empty when the layer
  // changed nothing of it).
  std::string initial_state();
  void add_resource(const char* category, const std::string& name, QPDFObjectHandle obj);
  // The open page made by Append given its dictionary from what was held of it (see LightPage).
  void light_to_object();
  // The dictionary of the open page held as a LightPage, as PageList::pack writes it (all but
  // /Contents), and its entries as the job's journal notes them.
  const std::string& light_text();
  void note_light_boxes();
  QPDFObjectHandle page_content(const std::string& data);
  // over_paper: nothing lies beneath where it is placed.
  QPDFObjectHandle form_for(const Template& t, bool over_paper = false);
  // The page's form; with swap, its content drawing swap's form by swap's name instead of the one
  // its resources give.
  struct FormSwap {
    std::string name;
    QPDFObjectHandle form;
  };
  QPDFObjectHandle base_form(ImportFile& f, int page, const FormSwap* swap = nullptr);
  // What the layer drew for a form's annotations let go of once the form is written.
  void let_go_of_drawn();
  // Whether a page placed stands on the paper its form paints (a group blending off the press, or
  // content that draws its own paper), so that what lies beneath it on the sheet matters.
  bool stands_on_paper(const ImportFile* f, int page) const {
    const std::pair<const ImportFile*, int> at{f, page};
    return paper_groups.count(at) || own_paper_pages.count(at);
  }
  // A page whose form's group (carried, of transparency) blends in the space it is drawn in: a
  // page that may draw its own paper (see own_paper).
  void note_own_paper(ImportFile& f, int index, QPDFObjectHandle group);
  // What the page's content draws its own paper with, where it is a page drawn over outside its
  // group; null otherwise. Read once a page, and only for a copy the sheet painted beneath.
  const pdfimpl::OwnPaper* own_paper(ImportFile& f, int index);
  bool read_own_paper(ImportFile& f, int index, pdfimpl::OwnPaper& out);
  // A page's form over the white paper: a form of box in an isolated group of space that paints
  // the box white (or the paper path given, in the form's space) and then the page's form.
  QPDFObjectHandle over_paper_form(QPDFObjectHandle page_form, QPDFObjectHandle space, const PdfRect& box,
                                   const std::string& paper = {});
  QPDFObjectHandle turned_form(QPDFObjectHandle inner, int turns, const PdfRect& box);
  // A page placed over the paper where the sheet painted beneath part of it: the paper painted only
  // on `paper` (boxes of page space); to_page takes the template's space to page space.
  QPDFObjectHandle part_paper_form(const Template& t, const pdfimpl::Mat& to_page, const std::vector<PdfRect>& paper);
  // Whether what the roots reach (resource dictionaries, appearance forms) uses transparency, so
  // that a page group matters (pdflib_transparency.cpp); true where that cannot be told. The same
  // for resources given as written in the file's bytes.
  bool uses_transparency(ImportFile& f, const std::vector<QPDFObjectHandle>& roots);
  // The same of an input page as it prints on its own: its resources and printing annotations.
  // Where the page's dictionary was just read (read_page: its /Resources as read, its /Annots as
  // listed from the bytes), what was read is asked rather than the bytes again.
  // resources_read: the text of its /Resources as that reading found it in the bytes (empty where
  // it has none of its own), where it was read whole from them.
  bool page_uses_transparency(ImportFile& f, int index, QPDFObjectHandle read_page = {},
                              const std::vector<QPDFObjGen>* listed = nullptr,
                              const std::string* resources_read = nullptr);
  // The /Resources a page inherits, as written in the file's bytes (empty where it inherits none);
  // false where they cannot tell.
  bool inherited_resources(ImportFile& f, int index, std::string& text);
  bool resources_use_transparency(ImportFile& f, std::string_view resources);
  // Type 3 fonts without resources of their own draw their glyphs with the page's (the older rule):
  // res (a page's resources, as the output reads them) as its form carries them, each such font a
  // copy of the output that carries the page's resources; res itself where there is none
  // (pdflib_type3.cpp). The same told from resources as written in the file's bytes: whether there
  // may be such a font.
  QPDFObjectHandle with_glyph_resources(ImportFile& f, QPDFObjectHandle res);
  bool glyphs_use_page_resources(ImportFile& f, std::string_view resources);
  int shared_page(ImportFile& f, int page);
  pdfimpl::PageInfo page_info(ImportFile& f, int page);
  // An input object in the output (pdflib_input.cpp): an indirect one by what stands in for it, a
  // direct one by value, what it leads to stood in for.
  QPDFObjectHandle import_object(ImportFile& f, QPDFObjectHandle o);
  void note_job(const std::string& s) { job_hash->addData(QByteArrayView(s.data(), static_cast<qsizetype>(s.size()))); }
  void carry_layers(ImportFile& f);  // pdflib_layers.cpp
  void build_layers();               // the layer configuration of the files carried (pdflib_layers.cpp)
  // The output intents of the inputs, carried when they agree; true when every input declares the
  // same ones, or none alike (pdflib_intents.cpp).
  bool carry_output_intents();
  // The first whole file's /Info and XMP, its PDF/X or PDF/A claim only where every input makes
  // the same one and the intents agree (pdflib_identity.cpp).
  void carry_identity(bool intents_agree);
  // The pages the layer made in an output that claims PDF/X given the trim box PDF/X asks of
  // every page (pdflib.cpp).
  void trim_added_pages();
  void build_fonts();           // pdflib_text.cpp
  bool write_output(QString* error_out, bool to_memory, QByteArray* bytes);
  void fail(const QString& why) { error = why; }
  // An input another program changed (rewrote, cut short, replaced) since the job opened it, or null.
  const ImportFile* changed_input() const;
  // Whether memory ran out anywhere since the job began: since the output was started or the
  // earliest of its inputs (and the current one) was opened, whoever was told (a library that reads
  // what it had no memory for as null or as shorter than it is, included). Such a job writes nothing.
  bool short_of_memory() const;
  // What the user is told of a failure: that an input was changed under the job when one was, else
  // that memory ran out when it did, else the plain reason (pdflib.cpp). An exception of memory
  // running out is counted there: it goes no further, and the job that goes on writes nothing.
  QString reason_for(const std::exception& e) const;
  QString reason_for(const QString& why) const;

  // ---- Input objects in the output (pdflib_input.cpp). Every input object a job uses reaches the
  // output one way: read from the file's bytes where the byte reader is sure of it, else as QPDF
  // reads it; what neither can read refuses its page ("Page N cannot be read."). The output holds
  // what the layer changes (page dictionaries, their resources and annotations, forms); every other
  // input object is stood in for by a reserved object of the output, whose value the writer copies
  // (pdflib_write.cpp) together with what it leads to.
  //
  // An input stream's encoded data: where they lie in the file's bytes, or (when the byte reader is
  // not sure of them) the stream as QPDF reads it, its data read when they are written.
  struct StreamBytes {
    const char* data = nullptr;
    size_t size = 0;
    QPDFObjectHandle qpdf;                        // QPDF's reading, when set
    std::shared_ptr<pdfimpl::ObjectIndex> index;  // keeps the bytes
    // What QPDF's reading must give where the file's bytes show how long the data are (-1: they
    // do not): anything else is not the stream, and is never written as it.
    long long expected = -1;
    pdfimpl::DataKey key;  // what decrypts data of an encrypted file (none: as they stand)
    bool from_qpdf() const { return qpdf.isInitialized(); }
  };
  // A page copy the layer changed (turned, drew on): no longer rendered from its input.
  void page_changed(QPDFObjectHandle page);
  // The record of an object of the output that comes from an input object: a page copy (its object,
  // or one standing for it), a stand-in, an input stream's copy; null for none.
  const Source* source_of(QPDFObjectHandle o) const;
  Source* source_of(QPDFObjectHandle o) { return const_cast<Source*>(std::as_const(*this).source_of(o)); }
  bool is_stand_in(QPDFObjectHandle o, const Source** src = nullptr) const;
  QPDFObjectHandle made_of(const ImportFile& f, QPDFObjGen og) const;
  // What stands in for input object og (or what the output already holds for it).
  QPDFObjectHandle stand_in(ImportFile& f, QPDFObjGen og);
  void retire_stand_ins(const std::vector<QPDFObjectHandle>& fresh, QPDFObjectHandle page);
  // Stand-in h used again where page, the page made whole last, was its one user (see single_use)
  // and refers to it no more.
  void retire_single_use(QPDFObjectHandle page, QPDFObjectHandle h);
  bool single_use_of(QPDFObjectHandle page, QPDFObjectHandle h) const;
  // The value of input object og as a direct object of the output, what it leads to stood in for;
  // a stream gives its dictionary (*stream set). From the bytes when the byte reader is sure of
  // them, else QPDF's reading; uninitialized when QPDF reads the object as null.
  QPDFObjectHandle input_value(ImportFile& f, QPDFObjGen og, bool* stream = nullptr, std::string_view skip_key = {},
                               pdfimpl::SharedValues* shared = nullptr);
  // Input stream og's encoded data: false when neither reading gives a stream (a stream whose
  // /Length neither can resolve is read up to its "endstream", as viewers read it).
  bool stream_bytes(ImportFile& f, QPDFObjGen og, StreamBytes& out);
  // Where object og's value lies in f's bytes by the cross-reference (from just past its header),
  // for a stream neither reading gives; false when the bytes are not there to read.
  bool object_bytes(ImportFile& f, QPDFObjGen og, const char*& b, const char*& e);
  // Stream data of the output that are those bytes, read when they are written.
  static std::shared_ptr<QPDFObjectHandle::StreamDataProvider> input_bytes(StreamBytes bytes);
  // The bytes of out, read (QPDF's reading, or the file's decrypted, into held); false with nothing
  // read when QPDF cannot.
  static bool read_bytes(const StreamBytes& b, std::string& held, const char*& data, size_t& size);
  // Stream s's data as they are encoded, into p (finished), through QPDF: false when it could not
  // give them all. QPDF gives what it read before a failure as if it were all, and tells it only by
  // its result; where memory ran out on the way (the allocator's count moved), std::bad_alloc.
  static bool pipe_raw(QPDFObjectHandle s, Pipeline* p);
  // A new stream of the output whose data are input stream og's encoded data as they are, with its
  // dictionary (keep_dict) or only its filters; uninitialized when og is no stream.
  QPDFObjectHandle raw_stream(ImportFile& f, QPDFObjGen og, bool keep_dict);
  // The output's stream for input stream og (made once), or its stand-in when it is no stream
  // (*none set then: neither reading gives a stream).
  QPDFObjectHandle stream_copy(ImportFile& f, QPDFObjGen og, bool* none = nullptr);
  // Whether input object og of a file rebuilt from its objects was lost with what was cut of it:
  // neither reading gives it, and the bytes do not hold it as a null. What a page draws with that was
  // lost makes the page unreadable (in a whole file, a name of nothing is a null, as viewers read it).
  bool lost_with_cut(ImportFile& f, QPDFObjGen og);
  [[noreturn]] void lost(const ImportFile& f) const;
  // A page's /Contents with its content streams made streams of the output; for a page to be drawn
  // on (drawn_on), written to the output file at once where they can be (contents_written_now).
  QPDFObjectHandle contents_copy(ImportFile& f, QPDFObjectHandle contents, bool drawn_on = false);
  // Input content streams ogs of a page to be drawn on written to the output file at once from
  // their bytes, nothing of them held (a job stamping every page would hold an object for each):
  // what stands for each in the output in handles. False, nothing written, when nothing is written as
  // the job goes, a stream is not sure from the bytes or cannot be decoded here, or what they leave
  // open has the page drawn through a form of them (which reads them as streams) (pdflib_balance.cpp).
  bool contents_written_now(ImportFile& f, const std::vector<QPDFObjGen>& ogs, std::vector<QPDFObjectHandle>& handles);
  int write_input_now(ImportFile& f, QPDFObjGen og);  // its number in the file, 0 when not written
  // ---- Content streams read again (pdflib_balance.cpp). A copy of an input stream keeps where it
  // came from whatever becomes of it (held, written to the file and emptied, stood for once
  // written): whoever reads a page's content again (a form of its joined streams or of its one
  // stream, what it leaves open) reads the input, never what the output holds of it.
  struct StreamOrigin {
    ImportFile* file = nullptr;  // an input stream
    QPDFObjGen og;
    QPDFObjectHandle own;  // else a stream the layer made, still held
  };
  // Where the data of content item `item` of a page are: 1 found; 0 it is no stream (viewers pass
  // such an item over); -1 a stream whose data are nowhere to be read again.
  int stream_origin(QPDFObjectHandle item, StreamOrigin& out);
  // Its data decoded as a viewer decodes content, into p: 1 read, 0 no stream there, -1 unreadable.
  int decode_stream(const StreamOrigin& o, Pipeline* p);
  // Encoded stream bytes decoded by filters given as direct values, into p: false when they cannot
  // be (a filter QPDF does not know; whole: also data that break off).
  bool decode_bytes(const StreamBytes& bytes, QPDFObjectHandle filter, QPDFObjectHandle parms, Pipeline* p, bool whole);
  // Its data as they are encoded, with the filters that decode them as direct values: false when
  // they cannot be read.
  bool encoded_stream(const StreamOrigin& o, std::shared_ptr<QPDFObjectHandle::StreamDataProvider>& data,
                      QPDFObjectHandle& filter, QPDFObjectHandle& parms);
  // A form XObject of the output drawing content items `contents` (a page's /Contents): one
  // stream's encoded data as they are, several joined as a viewer reads them; refused with why past
  // what a page can reasonably hold, or where a stream cannot be read.
  QPDFObjectHandle contents_form(QPDFObjectHandle contents, const QString& why);
  // What content item `item` leaves open, read as far as `most` decoded bytes (past them: unread);
  // false when it cannot be read.
  bool balance_of(QPDFObjectHandle item, pdfimpl::ContentBalance& b, size_t most);
  // Whether content stream o is worth reading for what it leaves open, alone on its page: its
  // encoded data no larger than kLargestRead (else the page's content is drawn through a form of it).
  bool worth_reading(const StreamOrigin& o);
  QPDFObjectHandle raw_attribute(ImportFile& f, int index, QPDFObjectHandle page, const char* key);
  QPDFObjectHandle resolved(QPDFObjectHandle v);
  // A page's or node's boxes and /Rotate as their values: what stands for one, or for a box's
  // numbers given by reference, resolved in dict.
  void resolve_geometry(QPDFObjectHandle dict);
  // Whether resolved(v) is a dictionary, without the output's copy of what v stands for (a deck's
  // one resource dictionary would be copied for every page placed): known once a file.
  bool resolves_to_dictionary(QPDFObjectHandle v);
  // A page dictionary of the output from the page's object: what it inherits made its own, its
  // resources as the file gives them, and (own_resources: to be drawn on) its content streams
  // streams of the output. Throws "Page N cannot be read." when no reading gives the page.
  QPDFObjectHandle raw_page(ImportFile& f, int index, bool annotations = true, bool own_resources = true,
                            const std::vector<QPDFObjGen>* listed = nullptr);
  // A whole page copied: as a record (boxes and turn) until it is drawn on or written, or whole;
  // its slot, not yet in the page list.
  uint32_t raw_import_page(ImportFile& f, int index);
  // A whole-page copy must have a media box: where its page has none that is usable, the one
  // viewers assume (its crop box, else US Letter) (pdflib.cpp).
  static void ensure_media_box(QPDFObjectHandle page);
  // Gives true when the annotations were left out and listed in *annots instead (for the writer).
  // A page made whole to be drawn on leaves its annotations in the bytes (they are only read to be
  // written: a long document's links would otherwise be held as objects until the end); with
  // kWithAnnotations it gets them as objects of the output.
  enum class Annotations { kInBytes, kWithAnnotations };
  bool full_page(QPDFObjectHandle page, std::vector<QPDFObjGen>* annots = nullptr,
                 Annotations mode = Annotations::kInBytes);
  // A whole page whose annotations were left in the bytes given them as objects of the output (for
  // a reading of the page that needs them: its colours, a copy of the output written mid-job).
  void annotations_back(QPDFObjectHandle page);
  static std::string stream_text(QPDFObjectHandle stream);
  // The objects o leads to, stood in for, made objects of the output (for the layer's own reading
  // of a page: its colours, say); chains deeper than a page needs are left as they are.
  void make_real(QPDFObjectHandle o);
  // What page tree nodes give the pages below them, as written (/MediaBox, /CropBox, /Resources,
  // /Rotate; empty when absent), read from the bytes once while pages below it are read: a node may
  // list tens of thousands of kids, and reading it again for every page would cost as much as all
  // of them. The last few hundred nodes are kept. False when the bytes cannot tell.
  const NodeValues& inheritable(ImportFile& f, QPDFObjGen node);
  // Throws "Page N cannot be read.", or that f was changed under the job when it was.
  [[noreturn]] void unreadable(const ImportFile* f = nullptr) const;
  // An input cut short under the job is read no further: what follows its end reads as zeros.
  static void check_cut(const ImportFile& f);

  // ---- The output file (pdflib_write.cpp). A file output is written as the job goes: what can
  // no longer change (a finished page's content, a form) is written to a temporary file beside
  // the target once it is made, and emptied in memory; the rest when the file is finished. The
  // temporary file is renamed then, and removed when the output fails or is dropped.
  bool open_writer(QString* why);
  void drop_writer();
  pdfimpl::OutputWriter* early_writer();  // null when nothing is written early
  void write_early(QPDFObjectHandle obj);
  // The form of an input page written to the output at once from the page's bytes (see
  // OutputWriter::write_page_form); null when that cannot be done.
  QPDFObjectHandle page_form_from_bytes(ImportFile& f, int index);
  bool wrote_early() const;  // some objects of the output are only in its file
  bool in_file(QPDFObjectHandle h) const;  // object h of the output is already in its file
  // The output finished: renamed into place, or written to memory (a file output as it stands,
  // for a render); false with *why.
  bool write_to_file(const std::string& id, QString* why);
  bool write_to_memory(const std::string& id, QByteArray* bytes, QString* why);
  // A finished page's content written to the output file at once (sheets that draw the same
  // share one); its number there, or 0 when nothing is written early.
  int written_content(const std::string& data);
  // A stream of what the layer drew over a page: written to the output file at once when it can
  // be (a reserved object of the output stands for it), else held (so always in memory outputs).
  QPDFObjectHandle drawn_stream(const std::string& data);
  // A form of box (w x h at the origin) drawing inner as /P0 by content, in an isolated group of
  // space where space is given (a null space: the group's own), written to the output file at once
  // from its text; null where the output is not written as it goes.
  QPDFObjectHandle form_written_now(const std::string& content, const PdfRect& box, QPDFObjectHandle inner,
                                    QPDFObjectHandle space = QPDFObjectHandle());
  // Objects that stand for streams already in the output file, by what they stand for (an input
  // stream's also keeps where it came from, for as long as it stands). A finished page refers to
  // such a stream by its number in the file, and its stand-in is used again (give_up_written).
  QPDFObjectHandle stand_for_written(int n, ImportFile* from = nullptr, QPDFObjGen og = QPDFObjGen());
  void give_up_written(QPDFObjectHandle h);

  // ---- Links of whole-page copies (pdflib_links.cpp): each copy's Source says where it came from, so
  // that its links are pointed at the output's copies of their target pages when the document is
  // written. A page copied again from the same import file starts a further copy of that file and
  // gets its own annotations.
  void own_annotations(QPDFObjectHandle page, const Source& o);
  // The annotations a first copy of a page has taken as its own (they are the input objects, which
  // whatever refers to them leads to), a bit by object number: a later copy of the page, or a page
  // listing one another page already took (one /Annots array shared by two pages), gets
  // annotations of its own. True when the copy o takes input annotation og itself.
  bool takes_input_annotation(const Source& o, QPDFObjGen og);
  void relink_page(QPDFObjectHandle page, const Source& o);
  bool relink(QPDFObjectHandle annot, const Source& o);
  // The output page a destination to page (0-based) of o's file leads to from a page copied as o:
  // the copy made in the same pass over the file, else any copy still in the output; kNoSlot when none.
  uint32_t link_target(const Source& o, int page);
  // A link annotation of a page copied from the bytes, relinked as its text (no object of the output
  // made for it): its entries as written, /P, /Dest and a GoTo action's /D made the output's.
  // Its texts lie in one buffer, kept from link to link (a book has twenty links a page: a string
  // for each key and value was most of what listing them cost).
  struct TextLink {
    struct Span {
      uint32_t at = 0, size = 0;
    };
    struct Entry {
      Span key, value;
      enum Kind { kRaw, kFinal, kAction, kDropped } kind = kRaw;  // kRaw: copied, references renumbered
      Span dest;  // kAction: the action's new /D (value: the action as written)
    };
    std::string text;
    std::vector<Entry> entries;
    std::string_view of(Span s) const { return std::string_view(text).substr(s.at, s.size); }
    Span add(std::string_view t) {
      const Span s{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(t.size())};
      text.append(t);
      return s;
    }
  };
  // 1 kept, 0 left out (it leads to no page of the output), -1 not a link whose text the bytes can
  // say all of: relinked through QPDF instead. page_ref gives an output object's reference.
  int relink_text(ImportFile& f, QPDFObjGen og, const Source& o, uint32_t page, TextLink& link,
                  const std::function<std::string(uint32_t)>& page_ref);
  // A named destination of file f: its explicit array, or null (pdflib_links.cpp). Read from the
  // bytes (*from_bytes set), the array's first item, when it is a reference, is the input object
  // *target and the array holds null for every reference: a long document resolves a name for
  // nearly every link, and nothing of it stays in the output.
  QPDFObjectHandle named_dest(ImportFile& f, QPDFObjectHandle name, bool* from_bytes, QPDFObjGen* target);
  // f's named destinations in its /Names /Dests tree (in_tree) or its catalog's /Dests, read from
  // the bytes when first asked for (known -1: QPDF reads them).
  const ImportFile::NamedDests& named_dests(ImportFile& f, bool in_tree);
  bool read_named_dests(ImportFile& f, bool in_tree, ImportFile::NamedDests& named);
  // ---- Form fields (pdflib_forms.cpp). The form fields of the widgets on whole-page copies,
  // carried into the output's /AcroForm with what draws their values (/DR, /DA); the first file's
  // /DA and fields first, a later field whose name another has renamed; /NeedAppearances where
  // every file asks viewers to draw its values, and where only some do, theirs drawn by the layer
  // instead (draw_value).
  void carry_form_fields();
  // What shows of a printing widget w (QPDF's reading of the input object) on a sheet: an
  // appearance the layer draws as the input's viewers draw it, where the form leaves them to draw a
  // text or choice value (/NeedAppearances, or no appearance) or a button (a check box's or radio
  // button's state, a push button) has no appearance of its own; uninitialized where the widget's own
  // appearance shows. A value the
  // layer cannot show every character of keeps an appearance its producer drew.
  QPDFObjectHandle sheet_appearance(ImportFile& f, QPDFObjectHandle w);
  // An annotation's normal appearance as viewers take it: its /AP /N where that is one stream,
  // whatever /AS says; else the stream of /N that /AS names; null where there is none.
  static QPDFObjectHandle normal_appearance(QPDFObjectHandle annot);
  // The content that draws appearance ap of annot (named `name` among the resources) over a page
  // turned by rotate, as QPDF places an annotation's appearance; empty where it does not print
  // (its flags, or a box of no size).
  static std::string appearance_placement(QPDFObjectHandle annot, QPDFObjectHandle ap, const std::string& name,
                                          int rotate, int required_flags, int forbidden_flags);
  // The matrix that places an appearance of annot so, given the appearance's dictionary (its own
  // /Matrix not included); false where its box has no size.
  static bool appearance_matrix(QPDFObjectHandle annot, QPDFObjectHandle ap_dict, int rotate, QPDFMatrix& aa);
  // Input appearance stream ap as the output draws it: a form XObject, whatever its dictionary says.
  QPDFObjectHandle appearance_form(ImportFile& f, QPDFObjectHandle ap);
  // Widget w's appearance drawn from its /V (its state, for a button), /DA, /MK and its form's /DR:
  // a form of the output in a box of the widget's size, uninitialized when it has no box to draw
  // in; complete is false where a character was shown as "?" (no font has it).
  QPDFObjectHandle drawn_appearance(ImportFile& f, QPDFObjectHandle w, bool& complete);
  // What shows on a sheet of markup a of file f (QPDF's reading of the input object: a highlight,
  // line, square, ink, free text, note, stamp and the like) that has no appearance of its own, drawn
  // as viewers draw it: a form of the output in the page's space, drawn at 0 0, whose box is a's
  // /Rect where that defines its shape, else the box of what it draws grown by its stroke, cut to
  // the page's visible box `page` (a squiggly's zigzag drawn only there); uninitialized where it
  // draws nothing there (pdflib_markup.cpp). budget as markup_content takes it.
  QPDFObjectHandle markup_appearance(ImportFile& f, QPDFObjectHandle a, const PdfRect& page, size_t& budget);
  // Markup text as the output draws it (pdflib_forms.cpp): in the file's font where the text asks
  // for it and the file's form has it, else in the installed font of the standard font /DA names
  // (Helvetica where it names none), embedded as a subset like stamped text; fonts receives the
  // font resources it uses.
  pdfimpl::MarkupTextShown markup_text(ImportFile& f, const pdfimpl::MarkupText& t, QPDFObjectHandle fonts);
  // A widget og of page slot, a copy made as o, as it is written (its value v; self what stands for
  // it in the output), its appearance as it came (or drawn, see draw_value): the input widget
  // itself (own_copy false) takes what carrying the fields changed of it; a copy of its own becomes
  // a field of its own, its parent fields copied once for its pass over the file (or its page, when
  // it shares another page's widget), under a name no other field has.
  void own_widget(const Source& o, uint32_t slot, QPDFObjGen og, QPDFObjectHandle v, QPDFObjectHandle self,
                  bool own_copy);
  // The /AP input widget og of f is written with (value_drawings): what a sheet shows of it, where
  // the layer draws that (see sheet_appearance).
  void draw_value(ImportFile& f, QPDFObjGen og);
  // The input objects page copy s lists as its /Annots.
  std::vector<QPDFObjGen> annotations_of(const Source& s);
  // Input object og of a form as the input has it: as QPDF reads it, or where QPDF reads it as null
  // (it holds a number no integer holds), as its bytes give it, its references QPDF's objects.
  QPDFObjectHandle form_object(ImportFile& f, QPDFObjGen og);
  // The name a top-level field titled `title` of file f's pass is written with: the title, unless
  // one of its full names (the title followed by each of below: "", ".kid", ".kid.grandkid" ...)
  // is another file's or pass's; then the title with "+1", "+2" ... A pass's fields of one title
  // get one name, as viewers take them as one field.
  std::string top_field_name(const ImportFile& f, int pass, const std::string& title, const std::vector<std::string>& below);
  // A field or widget's /DA (dict's) written with the names the output gives its file's fonts.
  void rename_da_fonts(const ImportFile& f, QPDFObjectHandle dict);
  // A glyph of an installed font for a character a form's font cannot show: the font near family
  // (in style) that has it (pdflib_text.cpp), embedded as a subset like stamped text; false when
  // none has it.
  struct InstalledGlyph {
    pdfimpl::FontUse* use = nullptr;
    std::string code;  // the glyph's two-byte code, in hex
    double advance = 0;  // in text space units of a size-1 font
  };
  bool installed_glyph(const QString& family, char32_t cp, InstalledGlyph& g, int64_t style = PdfLib::kStyleNormal);
};

// What the user is told of a failure: QPDF's own words name objects, offsets and the file's full
// path, so its errors become the plain reasons; the layer's own texts pass as they are.
QString plain_reason(const std::exception& e);

// Guards the layer boundary: no exception leaves PdfLib. What fails because another program changed
// an input under the job is told so, in one wording, wherever the reader noticed it.
template <typename R, typename F>
R pdf_guard(PdfLib::Impl& d, R fallback, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    d.error = d.reason_for(e);
  } catch (...) {
    d.error = QStringLiteral("unknown error");
  }
  return fallback;
}
