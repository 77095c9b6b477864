// What a stream's data prove of the reading they came from: decoded to the end with the check their
// filter carries, the structure AES gives its ciphertext, or content syntax long enough that chance
// does not make it. Whether a file with a sign of encryption is read with a key, as plain, or
// refused is decided by these proofs alone (see ImportFile::qpdf); what chance gives as often as one
// time in a few thousand (a few printable bytes, a run-length end mark, a short hex string) proves
// nothing.
#include "shared/pdf/pdflib_balance.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_evidence.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/failure_reason.h"

#include <qpdf/Pipeline.hh>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pdfimpl {
namespace {

// What is read of one stream: the stored data whole where a filter is to be undone (past that, the
// stream is not asked), the first part of unfiltered content (its syntax is read that far), and of
// each stage of a chain of filters at most kStageMost bytes.
constexpr size_t kRawMost = size_t(16) << 20, kContentMost = size_t(1) << 20, kStageMost = size_t(64) << 20;
// What a file's streams are asked for at most, all together: a few streams tell as much as all.
constexpr unsigned long long kPipedMost = 64ull << 20;

// Bytes piped from a stream: counted, the first `keep` kept.
class Collect : public Pipeline {
public:
  explicit Collect(size_t keep) : Pipeline("evidence", nullptr), keep_(keep) {}
  void write(unsigned char const* data, size_t n) override {
    if (bytes.size() < keep_) bytes.append(reinterpret_cast<const char*>(data), std::min(n, keep_ - bytes.size()));
    got += n;
  }
  void finish() override {}
  bool whole() const { return got <= keep_; }
  std::string bytes;
  size_t got = 0;

private:
  size_t keep_;
};

// A stage's output: counted, the first `keep` bytes kept.
struct Sink {
  explicit Sink(size_t k) : keep(k) {}
  void put(const char* p, size_t n) {
    if (out.size() < keep) out.append(p, std::min(n, keep - out.size()));
    total += n;
  }
  bool whole() const { return total <= keep; }
  std::string out;
  size_t keep;
  size_t total = 0;
};

// How a filter's data end: at their end-of-data mark with nothing but white space after it, cut
// before it (or too long to follow), or broken where the filter's syntax does not allow them.
enum class Ended { kBroken, kCut, kEnded };

bool only_space(std::string_view rest) {
  return std::all_of(rest.begin(), rest.end(), [](char c) { return is_space(c); });
}

// Flate: zlib's own stream, to its end, where zlib checks the Adler-32 of the data. A wrong check is
// told apart from a broken stream (a producer's mistake over data that decoded to their end); data
// that end before the stream's end (cut, or the check left out) or run past `most` say nothing.
Ended inflate_to_end(std::string_view in, Sink& s, size_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[16384];
  Ended r = Ended::kCut;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    const int rc = inflate(&z, Z_NO_FLUSH);
    s.put(buf, sizeof buf - z.avail_out);
    if (rc == Z_STREAM_END) {
      r = Ended::kEnded;
      break;
    }
    if (rc == Z_MEM_ERROR) {
      inflateEnd(&z);
      throw std::bad_alloc();
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
      const bool check = rc == Z_DATA_ERROR && z.msg && std::strcmp(z.msg, "incorrect data check") == 0;
      r = check ? Ended::kCut : Ended::kBroken;
      break;
    }
    // The input used up before the end (Z_BUF_ERROR: nothing more to do with what is left).
    if (rc == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0) || s.total > most) break;
  }
  inflateEnd(&z);
  return r;
}

// LZW as PDF writes it (codes of 9 to 12 bits, 256 clear, 257 end of data), to its end-of-data code.
// A code the table does not hold yet breaks it.
Ended lzw_to_end(std::string_view in, Sink& s, int early, size_t most) {
  struct Entry {
    int prefix;
    unsigned char last, first;
    int length;
  };
  std::vector<Entry> table(4096);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = {-1, static_cast<unsigned char>(i), static_cast<unsigned char>(i), 1};
  int next = 258, bits = 9, previous = -1;
  const size_t all_bits = in.size() * 8;
  size_t at = 0;
  std::string word;
  auto put_word = [&](int code) {
    word.resize(size_t(table[size_t(code)].length));
    for (int c = code, k = table[size_t(code)].length; c >= 0; c = table[size_t(c)].prefix)
      word[size_t(--k)] = static_cast<char>(table[size_t(c)].last);
    s.put(word.data(), word.size());
  };
  for (;;) {
    if (at + size_t(bits) > all_bits) return Ended::kCut;
    int code = 0;
    for (int b = 0; b < bits; ++b, ++at)
      code = code << 1 | ((static_cast<unsigned char>(in[at / 8]) >> (7 - at % 8)) & 1);
    if (code == 256) {
      next = 258;
      bits = 9;
      previous = -1;
      continue;
    }
    if (code == 257) return only_space(in.substr((at + 7) / 8)) ? Ended::kEnded : Ended::kBroken;
    if (previous < 0) {
      if (code > 255) return Ended::kBroken;
      put_word(code);
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= 4096)) return Ended::kBroken;
    unsigned char first = 0;
    if (code < next) {
      put_word(code);
      first = table[size_t(code)].first;
    } else {
      first = table[size_t(previous)].first;
    }
    if (next < 4096) {
      table[size_t(next)] = {previous, first, table[size_t(previous)].first, table[size_t(previous)].length + 1};
      if (code == next) put_word(next);
      ++next;
    }
    previous = code;
    if (next + early >= (1 << bits) && bits < 12) ++bits;
    if (s.total > most) return Ended::kCut;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCIIHex, to its '>'; *digits: the hex digits before it.
Ended hex_to_end(std::string_view in, Sink& s, size_t* digits) {
  int high = -1;
  *digits = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (is_space(c)) continue;
    if (c == '>') {
      if (high >= 0) {
        const char b = static_cast<char>(high << 4);
        s.put(&b, 1);
      }
      return only_space(in.substr(i + 1)) ? Ended::kEnded : Ended::kBroken;
    }
    const int v = hex_value(c);
    if (v < 0) return Ended::kBroken;
    ++*digits;
    if (high < 0) {
      high = v;
    } else {
      const char b = static_cast<char>(high << 4 | v);
      s.put(&b, 1);
      high = -1;
    }
  }
  return Ended::kCut;
}

// ASCII85, to its "~>"; *chars: the characters of data before it.
Ended a85_to_end(std::string_view in, Sink& s, size_t* chars) {
  size_t i = 0;
  *chars = 0;
  while (i < in.size() && is_space(in[i])) ++i;
  if (in.compare(i, 2, "<~") == 0) i += 2;
  unsigned long long group = 0;
  int n = 0;
  for (; i < in.size(); ++i) {
    const char c = in[i];
    if (is_space(c)) continue;
    if (c == '~') {
      if (i + 1 >= in.size() || in[i + 1] != '>' || n == 1) return i + 1 >= in.size() ? Ended::kCut : Ended::kBroken;
      if (n > 0) {
        for (int k = n; k < 5; ++k) group = group * 85 + 84;
        if (group > 0xffffffffull) return Ended::kBroken;
        char b[4] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group)};
        s.put(b, size_t(n - 1));
      }
      return only_space(in.substr(i + 2)) ? Ended::kEnded : Ended::kBroken;
    }
    ++*chars;
    if (c == 'z' && n == 0) {
      const char zero[4] = {};
      s.put(zero, 4);
      continue;
    }
    if (c < '!' || c > 'u') return Ended::kBroken;
    group = group * 85 + static_cast<unsigned>(c - '!');
    if (++n == 5) {
      if (group > 0xffffffffull) return Ended::kBroken;
      char b[4] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group)};
      s.put(b, 4);
      group = 0;
      n = 0;
    }
  }
  return Ended::kCut;
}

// RunLength, to its 128. Any bytes before it parse as runs, so its mark alone proves nothing.
Ended rl_to_end(std::string_view in, Sink& s, size_t most) {
  for (size_t i = 0; i < in.size();) {
    const unsigned char n = static_cast<unsigned char>(in[i++]);
    if (n == 128) return only_space(in.substr(i)) ? Ended::kEnded : Ended::kBroken;
    if (n < 128) {
      if (in.size() - i < size_t(n) + 1) return Ended::kCut;
      s.put(in.data() + i, size_t(n) + 1);
      i += size_t(n) + 1;
    } else {
      if (i >= in.size()) return Ended::kCut;
      for (int k = 0; k < 257 - n; ++k) s.put(&in[i], 1);
      ++i;
    }
    if (s.total > most) return Ended::kCut;
  }
  return Ended::kCut;
}

// How much each filter must end on for its end to prove the data are its: an Adler-32 over them
// proves at any length; an LZW end code closes a run of codes each of which the table must hold;
// hex and ASCII85 digits are a fraction of the byte values, so a few dozen of them, then the mark.
constexpr size_t kLzwProves = 32, kDigitsProve = 16;

struct Chain {
  Ended ended = Ended::kEnded;
  bool proves = false;  // a filter whose end chance does not give
  std::string head;     // the first of what the last filter gives
  bool whole = true;    // head is all of it
};

// The stored data through each filter in turn, each to its end.
Chain decode_chain(std::string data, const std::vector<std::string>& filters, const std::vector<int>& early) {
  Chain c;
  for (size_t f = 0; f < filters.size(); ++f) {
    const bool last = f + 1 == filters.size();
    Sink s(last ? kContentMost : kStageMost);
    const std::string& name = filters[f];
    Ended e = Ended::kCut;
    size_t digits = 0;
    if (name == "/FlateDecode" || name == "/Fl") {
      e = inflate_to_end(data, s, kStageMost);
      c.proves = c.proves || e == Ended::kEnded;
    } else if (name == "/LZWDecode" || name == "/LZW") {
      e = lzw_to_end(data, s, early[f], kStageMost);
      c.proves = c.proves || (e == Ended::kEnded && data.size() >= kLzwProves);
    } else if (name == "/ASCIIHexDecode" || name == "/AHx") {
      e = hex_to_end(data, s, &digits);
      c.proves = c.proves || (e == Ended::kEnded && digits >= kDigitsProve);
    } else if (name == "/ASCII85Decode" || name == "/A85") {
      e = a85_to_end(data, s, &digits);
      c.proves = c.proves || (e == Ended::kEnded && digits >= kDigitsProve);
    } else {
      e = rl_to_end(data, s, kStageMost);
    }
    if (e != Ended::kEnded) {
      c.ended = e;
      return c;
    }
    if (!s.whole() && !last) {
      c.ended = Ended::kCut;  // too long to follow through the next filter
      return c;
    }
    data = std::move(s.out);
    if (last) c.whole = s.whole();
  }
  c.head = std::move(data);
  return c;
}

const std::set<std::string_view>& content_operators() {
  static const std::set<std::string_view> ops = {
      "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS", "cs", "d",  "d0", "d1", "Do",
      "DP", "EI", "EMC", "ET", "EX", "f",  "F",   "f*", "G",  "g",  "gs", "h",  "i",  "ID", "j",  "J",  "K",
      "k",  "l",  "m",  "M",  "MP", "n",  "q",   "Q",  "re", "RG", "rg", "ri", "s",  "S",  "SC", "sc", "SCN",
      "scn", "sh", "T*", "Tc", "Td", "TD", "Tf",  "Tj", "TJ", "TL", "Tm", "Tr", "Ts", "Tw", "Tz", "v",  "w",
      "W",  "W*", "y",  "'",  "\""};
  return ops;
}

// Just past the literal string whose "(" is at p (escapes and nested parentheses as content writes
// them), looked for before end; null where it does not close there.
const char* past_string(const char* p, const char* end) {
  int open = 1;
  for (++p; p < end; ++p) {
    if (*p == '\\') {
      if (end - p > 1) ++p;
    } else if (*p == '(') {
      ++open;
    } else if (*p == ')' && --open == 0) {
      return p + 1;
    }
  }
  return nullptr;
}

// Whether what follows `from` is data of another kind rather than text: of the next bytes (strings
// that close passed over, as content holds binary there; a comment's bytes count, as content's
// comments are text but for a few marker bytes), a quarter or more outside printable ASCII and
// white space, or so of the nearest 32 (ciphertext of a short content, a faulty copy's text after it
// in the same data). Ciphertext and noise are some 60 % such bytes wherever they are read, so that
// one short word of them that happens to be printable does not leave the stream telling nothing;
// content that went wrong stays text.
bool binary_rest(const char* from, const char* end) {
  constexpr size_t kLook = 256, kNear = 32;
  size_t seen = 0, binary = 0;
  for (const char* p = from; p < end && seen < kLook;) {
    if (seen == kNear && binary * 4 >= seen) return true;
    if (*p == '(') {
      // The look stays bounded.
      if (const char* past = past_string(p, end - p > 1025 ? p + 1025 : end)) {
        p = past;
        continue;
      }
      ++p;  // a string that never closes is no string: its bytes count as they are
      ++seen;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(*p);
    const bool text = (u >= 0x20 && u <= 0x7e) || u == '\t' || u == '\n' || u == '\r' || u == '\f';
    binary += !text;
    ++seen;
    ++p;
  }
  return seen >= 8 && binary * 4 >= seen;
}

}  // namespace

ContentRead read_content(std::string_view data, bool whole) {
  const char* p = data.data();
  const char* const end = p + data.size();
  // What chance does not give: bytes of operators and numbers, which only a few byte values make
  // up; a string, a name, a hex string or a bracket counts one (any bytes make up a string or a name,
  // and a long one would count for what it swallowed), comments, white space and image data none.
  size_t syntax = 0;
  int operators = 0, depth = 0, dicts = 0;
  bool image_dict = false, compat = false;
  auto cut = [&] { return !whole; };  // a token the part read ends inside of stands
  auto proves = [&] { return syntax >= kContentProves && operators >= 2; };
  // Where the content stops telling before it proved anything, what follows still tells data of
  // another kind from content that went wrong, and so does what it read from its start (noise that
  // a comment, a name or a string swallowed, text after it).
  const char* at = p;
  auto nothing = [&] {
    return !proves() && (binary_rest(at, end) || (at != data.data() && binary_rest(data.data(), end)))
               ? ContentRead::kBroken
               : ContentRead::kNothing;
  };
  auto at_cut = [&] { return cut() && proves() ? ContentRead::kProves : nothing(); };
  // Content is text outside its strings, names, comments and image data: a byte of no text in an
  // operator, a number or a hex string, before the content proved anything, is data of another
  // kind (ciphertext, or a stream read with the wrong key), not content that went wrong.
  auto binary = [&](std::string_view w) {
    return !proves() && std::any_of(w.begin(), w.end(), [](char b) {
      const unsigned char u = static_cast<unsigned char>(b);
      return u < 0x20 || u > 0x7e;
    });
  };
  while (p < end) {
    const char c = *p;
    if (is_space(c)) {
      ++p;
      continue;
    }
    const char* from = p;
    at = from;
    if (c == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
      continue;
    }
    if (c == '(') {
      p = past_string(p, end);
      if (!p) return at_cut();
    } else if (c == '<' && end - p >= 2 && p[1] == '<') {
      ++dicts;
      p += 2;
    } else if (c == '>' && end - p >= 2 && p[1] == '>') {
      if (--dicts < 0) return nothing();
      p += 2;
    } else if (c == '<') {
      for (++p; p < end && *p != '>'; ++p)
        if (!is_space(*p) && hex_value(*p) < 0)
          return binary(std::string_view(p, 1)) ? ContentRead::kBroken : nothing();
      if (p == end) return at_cut();
      ++p;
    } else if (c == '[') {
      if (++depth > 64) return nothing();
      ++p;
    } else if (c == ']') {
      if (--depth < 0) return nothing();
      ++p;
    } else if (c == '/') {
      for (++p; p < end && is_regular(*p);) ++p;
    } else if (is_delimiter(c)) {
      return nothing();  // ')', '>', '{', '}' standing alone
    } else {
      while (p < end && is_regular(*p)) ++p;
      const std::string_view w(from, static_cast<size_t>(p - from));
      if (binary(w)) return ContentRead::kBroken;
      if (!is_number(w) && w != "true" && w != "false" && w != "null") {
        if (p == end && cut()) break;
        if (image_dict) {
          if (w != "ID") return nothing();
          if (depth || dicts) return nothing();
          image_dict = false;
          ++operators;
          syntax += w.size();
          p = past_image_data(p, end);
          if (!p) return at_cut();
          syntax += 2;  // its EI
          ++operators;
          continue;
        }
        // Operators stand outside arrays and dictionaries; unknown ones only between BX and EX,
        // where nothing counts (any word would do there).
        if (depth || dicts) return nothing();
        if (!content_operators().count(w) && !compat) return nothing();
        if (w == "BX") compat = true;
        else if (w == "EX") compat = false;
        else if (w == "BI") image_dict = true;
        else if (w == "ID" || w == "EI") return nothing();
        if (!compat) ++operators;
      }
    }
    if (!compat) syntax += is_regular(c) ? static_cast<size_t>(p - from) : 1;
  }
  if (whole && (depth || dicts || image_dict || compat)) return ContentRead::kNothing;
  if (proves()) return ContentRead::kProves;
  return binary_rest(data.data(), end) ? ContentRead::kBroken : ContentRead::kNothing;
}

bool content_syntax(std::string_view data, bool whole) { return read_content(data, whole) == ContentRead::kProves; }

namespace {

// Whether a stream's data are written as content (a page's, a form's, a glyph's, a pattern's), so
// that their syntax may tell: not images, fonts, profiles, functions, CMaps or object streams.
bool content_like(QPDFObjectHandle dict) {
  QPDFObjectHandle type = dict.getKey("/Type"), subtype = dict.getKey("/Subtype");
  if (!subtype.isNull() && !subtype.isNameAndEquals("/Form")) return false;
  if (!type.isNull() && !type.isNameAndEquals("/XObject") && !type.isNameAndEquals("/Pattern")) return false;
  for (const char* key : {"/Length1", "/Length2", "/Length3", "/N", "/FunctionType", "/ShadingType", "/CMapName"})
    if (dict.hasKey(key)) return false;
  return true;
}

// The filters a stream names, and each one's /EarlyChange (LZW); false when they cannot be read.
bool filters_of(QPDFObjectHandle dict, std::vector<std::string>& names, std::vector<int>& early) {
  QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> list = filter.isArray()  ? filter.getArrayAsVector()
                                       : filter.isNull() ? std::vector<QPDFObjectHandle>()
                                                         : std::vector{filter};
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].isName()) return false;
    names.push_back(list[i].getName());
    QPDFObjectHandle p = parms.isArray() ? parms.getArrayItem(static_cast<int>(i)) : parms;
    QPDFObjectHandle e = p.isDictionary() ? p.getKey("/EarlyChange") : QPDFObjectHandle::newNull();
    early.push_back(e.isInteger() && e.getIntValue() == 0 ? 0 : 1);
  }
  return true;
}

bool undone_here(const std::string& f) {
  static const std::set<std::string> undone = {"/FlateDecode",   "/Fl",  "/LZWDecode",      "/LZW",
                                               "/ASCII85Decode", "/A85", "/ASCIIHexDecode", "/AHx",
                                               "/RunLengthDecode", "/RL"};
  return undone.count(f) > 0;
}

}  // namespace

bool passed_over(QPDFObjectHandle dict) {
  QPDFObjectHandle type = dict.getKey("/Type");
  if (type.isNameAndEquals("/XRef") || type.isNameAndEquals("/Metadata") || type.isNameAndEquals("/EmbeddedFile"))
    return true;
  if (QPDFObjectHandle length = dict.getKey("/Length"); length.isInteger() && length.getIntValue() <= 0) return true;
  std::vector<std::string> names;
  std::vector<int> early;
  if (!filters_of(dict, names, early)) return true;
  return std::find(names.begin(), names.end(), "/Crypt") != names.end();
}

namespace {

// What a stream of dictionary dict proves, its data (decrypted, no filter undone) given by pipe
// into a Collect; pipe gives false where it cannot give them.
template <typename Pipe>
Proof proof_of(QPDFObjectHandle dict, Cipher cipher, const Pipe& pipe, unsigned long long* piped) {
  std::vector<std::string> filters;
  std::vector<int> early;
  if (!filters_of(dict, filters, early)) return Proof::kUnknown;
  const bool undone = std::all_of(filters.begin(), filters.end(), undone_here);
  const bool content = content_like(dict);
  long long stored = -1;
  if (QPDFObjectHandle length = dict.getKey("/Length"); length.isInteger()) stored = length.getIntValue();
  // Nothing to read where nothing can tell: without AES's structure, a stream in filters not undone
  // here, or unfiltered and not content.
  const size_t keep = !filters.empty() ? (undone ? kRawMost : 0) : (content ? kContentMost : 0);
  if (keep == 0 && cipher != Cipher::kAes) return Proof::kUnknown;
  ++read_counts().evidence_streams;
  Collect data(keep);
  bool ok = false;
  try {
    ok = pipe(data);
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
    ok = false;
  }
  if (piped) *piped += data.got;
  if (!ok) return Proof::kUnknown;
  // AES: the stored data are an initialization vector and whole blocks, the last padded, so that
  // what is decrypted is as long as they less the vector and 1 to 16 bytes of padding. QPDF keeps
  // padding that is not valid: then it gives all but the vector, and the data were not encrypted
  // with this key (a plain stream holds whole blocks and valid padding by chance once in some four
  // thousand times). A stored length that is no whole number of blocks is not AES ciphertext; where
  // QPDF gives more or less than the stored length allows, it read other data than /Length says
  // (their end keyword damaged, say): they tell nothing of the key.
  Proof aes = Proof::kUnknown;
  if (cipher == Cipher::kAes && stored >= 0) {
    const unsigned long long d = data.got, s = static_cast<unsigned long long>(stored);
    const unsigned long long blocks = (s + 15) / 16 * 16;  // as QPDF decrypts them, the last filled out
    if (s < 32 || s % 16 != 0) aes = d + 16 <= blocks ? Proof::kUnshaped : Proof::kUnknown;
    else if (d + 17 <= s && d + 32 >= s) aes = Proof::kStructure;
    else if (d + 16 == s) aes = Proof::kNo;
  }
  // A stream that breaks and is no AES ciphertext at all says so (it tells against any AES key).
  auto broken = [&] { return aes == Proof::kUnshaped ? Proof::kUnshaped : Proof::kNo; };
  // Content proves by its syntax alone (a few bytes of it, or AES's structure over it, prove
  // nothing); AES's structure may still show that the key is not the stream's, and bytes that are
  // no text show that what was read is no content.
  const Proof content_otherwise = aes == Proof::kNo || aes == Proof::kUnshaped ? aes : Proof::kUnknown;
  auto as_content = [&](std::string_view text, bool whole) {
    switch (read_content(text, whole)) {
      case ContentRead::kProves: return Proof::kYes;
      case ContentRead::kBroken: return broken();
      case ContentRead::kNothing: break;
    }
    return content_otherwise;
  };
  if (!filters.empty()) {
    if (!undone || !data.whole()) return content ? content_otherwise : aes;
    const Chain c = decode_chain(std::move(data.bytes), filters, early);
    if (c.ended == Ended::kBroken) return broken();
    if (c.ended == Ended::kEnded && c.proves) return Proof::kYes;
    if (c.ended == Ended::kEnded && content) return as_content(c.head, c.whole);
    return content ? content_otherwise : aes;
  }
  if (content) return as_content(data.bytes, data.whole());
  return aes;
}

}  // namespace

Proof stream_proof(QPDFObjectHandle stream, Cipher cipher, unsigned long long* piped) {
  return proof_of(
      stream.getDict(), cipher,
      [&](Collect& data) {
        bool filtered = false;
        return pipe_stream(stream, &data, &filtered, qpdf_dl_none, true);
      },
      piped);
}

namespace {

// A stream's proofs counted into a file's.
void count(StreamsTell& told, Proof p, Proof k) {
  ++told.asked;
  told.plain.proves += p == Proof::kYes;
  told.plain.breaks += p == Proof::kNo;
  told.keyed.proves += k == Proof::kYes;
  told.keyed.chance += k == Proof::kStructure;
  told.keyed.breaks += k == Proof::kNo || k == Proof::kUnshaped;
  told.unshaped += k == Proof::kUnshaped;
}

// Objects looked at, streams or not: the table of a large file is not read through for them.
constexpr int kObjectsLooked = 4096;

// Whether object og of the file's body is a dictionary that "endobj" follows by its bytes alone: no
// stream, as QPDF's reading of it finds none (a book's first thousands of objects are its links,
// not read through for that).
bool dictionary_alone(ObjectIndex& index, QPDFObjGen og) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!locate_object(index, og, b, e, top) || !top) return false;
  const char* end = dictionary_end(skip_space(b, e), e);
  if (!end) return false;
  end = skip_space(end, e);
  return e - end >= 6 && std::memcmp(end, "endobj", 6) == 0 && (e - end == 6 || !is_regular(end[6]));
}

}  // namespace

std::optional<StreamsTell> streams_tell(ObjectIndex& index, Cipher cipher) {
  StreamsTell told;
  int looked = 0;
  unsigned long long piped = 0;
  const size_t objects = object_count(index);
  for (size_t n = 1; n < objects; ++n) {
    if (told.asked >= kStreamsTold || piped > kPipedMost || told.keyed.proves > 0) break;
    QPDFObjGen og;
    if (!top_level_object(index, n, og)) continue;
    if (++looked > kObjectsLooked) break;
    if (dictionary_alone(index, og)) continue;
    // Whether it is a stream, passing over what it holds: a value of another kind is none.
    bool stream = false;
    if (!read_keys(index, og, Keys{nullptr, 0}, nullptr, &stream)) {
      if (raw_dictionary(index, og) != 0) return std::nullopt;
      continue;
    }
    if (!stream) continue;
    // Its dictionary as the page reader parses it, references marked: what its type, filters and
    // parameters are, where it names them plainly.
    RefMarks marks;
    QPDFObjectHandle dict;
    if (!parse_object(index, og, dict, marks.maker(), &stream) || !stream) return std::nullopt;
    for (const char* key : {"/Type", "/Subtype", "/Filter", "/DecodeParms"})
      if (QPDFObjectHandle v = dict.getKey(key); marks.of(v)) return std::nullopt;
    const char* data = nullptr;
    size_t size = 0;
    DataKey key;
    if (!stored_stream(index, og, data, size, key)) return std::nullopt;
    // Its stored length, however /Length gives it.
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(size)));
    if (passed_over(dict)) continue;
    // AES data that are no vector and whole blocks: what QPDF gives of them is its own.
    if (key.cipher == Cipher::kAes && (size < 32 || size % 16 != 0)) return std::nullopt;
    const Proof k = proof_of(
        dict, cipher,
        [&](Collect& out) {
          std::string plain;
          if (!decrypt_as_read(key, data, size, plain)) return false;
          out.write(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
          return true;
        },
        &piped);
    if (k == Proof::kUnknown) continue;
    count(told, Proof::kUnknown, k);
  }
  return told;
}

StreamsTell streams_tell(QPDF* plain, QPDF* keyed, Cipher cipher, bool until_proved) {
  StreamsTell told;
  QPDF* table = plain ? plain : keyed;
  if (!table) return told;
  int looked = 0;
  unsigned long long piped = 0;
  for (const auto& [og, entry] : table->getXRefTable()) {
    if (told.asked >= kStreamsTold || piped > kPipedMost || (until_proved && told.keyed.proves > 0)) break;
    // A stream lies at an offset: an object in an object stream is never one, and asking QPDF for
    // it would have it parse that whole object stream.
    if (entry.getType() != 1) continue;
    if (++looked > kObjectsLooked) break;
    QPDFObjectHandle first = table->getObject(og);
    if (!first.isStream() || passed_over(first.getDict())) continue;
    const Proof p = plain ? stream_proof(first, Cipher::kNone, &piped) : Proof::kUnknown;
    Proof k = Proof::kUnknown;
    if (keyed) {
      QPDFObjectHandle decrypted = plain ? keyed->getObject(og) : first;
      k = decrypted.isStream() ? stream_proof(decrypted, cipher, &piped) : Proof::kNo;
    }
    if (p == Proof::kUnknown && k == Proof::kUnknown) continue;
    count(told, p, k);
  }
  return told;
}

bool proven(const StreamsTell::Reading& r) {
  // Proofs chance does not give stand where the streams that break do not outweigh them (those
  // are damage); AES's structure alone, which chance gives one whole-block stream in some 250
  // under a wrong key, only where it comes more often than the breaks do.
  return r.proves > 0 ? r.breaks <= r.proves + r.chance : r.chance > r.breaks;
}

bool shown_broken(const StreamsTell::Reading& r) { return r.breaks > 0 && r.proves == 0 && r.chance <= r.breaks; }

}  // namespace pdfimpl
