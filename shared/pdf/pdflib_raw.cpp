// Input objects read straight from their file's bytes. QPDF keeps every object it parses until the
// file is closed, and resolving one object of an object stream parses all of that stream's objects:
// a job copying every page of a large document held the whole document parsed, then a second time
// as the output's copies. Here the output holds only what the layer changes (page dictionaries,
// their resources and annotations, forms); every other input object it leads to is stood in for
// by a reserved object of the output, and the writer copies that object's bytes, references
// renumbered, when it writes the file (pdflib_write.cpp). Anything the reader is not sure of is
// read through QPDF instead.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cctype>
#include <climits>
#include <cstring>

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

}  // namespace

// PDF syntax read from bytes, one value at a time.
class RawLexer {
public:
  RawLexer(const char* b, const char* e) : p(b), end(e) {}
  const char* p;
  const char* end;

  void space() {
    while (p < end) {
      if (space_char(*p)) {
        ++p;
      } else if (*p == '%') {
        while (p < end && *p != '\n' && *p != '\r') ++p;
      } else {
        break;
      }
    }
  }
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
    int depth = 0;
    while (p < end) {
      const char c = *p++;
      if (c == '\\') {
        if (p < end) ++p;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }
  bool hex(const char*& from) {
    from = p;
    const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
    if (!close) return false;
    for (const char* q = p + 1; q < close; ++q)
      if (!std::isxdigit(static_cast<unsigned char>(*q)) && !space_char(*q)) return false;
    p = close + 1;
    return true;
  }
};

namespace {

constexpr int kMaxDepth = 100;

// References of a value only passed over.
struct NullRef {
  std::string operator()(QPDFObjGen) const { return "null"; }
};

// A number as PDF writes it: sign, digits, at most one point.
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

// One value copied into out, each reference replaced by what ref gives ("N 0 R" or "null"), a
// space after each token. False when the syntax is not what a plain value can be.
template <typename Ref>
bool copy_value(RawLexer& lx, std::string& out, const Ref& ref, int depth, std::string_view skip_key = {},
                std::string_view* skipped = nullptr) {
  if (depth > kMaxDepth) return false;
  lx.space();
  if (lx.p >= lx.end) return false;
  const char c = *lx.p;
  if (c == '/') {
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    out.append(s, static_cast<size_t>(lx.p - s));
    out += ' ';
    return true;
  }
  if (c == '(') {
    const char* s = nullptr;
    if (!lx.literal(s)) return false;
    out.append(s, static_cast<size_t>(lx.p - s));
    return true;
  }
  if (c == '<') {
    if (lx.end - lx.p >= 2 && lx.p[1] == '<') {
      lx.p += 2;
      out += "<<";
      for (;;) {
        lx.space();
        if (lx.p >= lx.end) return false;
        if (*lx.p == '>') {
          if (lx.end - lx.p < 2 || lx.p[1] != '>') return false;
          lx.p += 2;
          out += ">>";
          return true;
        }
        if (*lx.p != '/') return false;
        const char* s = lx.p++;
        while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
        const std::string_view key(s, static_cast<size_t>(lx.p - s));
        if (!skip_key.empty() && key == skip_key) {
          // The value is passed over; its text is given back.
          std::string dropped;
          const char* from = lx.p;
          if (!copy_value(lx, dropped, NullRef(), depth + 1)) return false;
          if (skipped) *skipped = std::string_view(from, static_cast<size_t>(lx.p - from));
          continue;
        }
        out.append(key);
        out += ' ';
        if (!copy_value(lx, out, ref, depth + 1)) return false;
      }
    }
    const char* s = nullptr;
    if (!lx.hex(s)) return false;
    out.append(s, static_cast<size_t>(lx.p - s));
    return true;
  }
  if (c == '[') {
    ++lx.p;
    out += '[';
    for (;;) {
      lx.space();
      if (lx.p >= lx.end) return false;
      if (*lx.p == ']') {
        ++lx.p;
        out += "] ";
        return true;
      }
      if (!copy_value(lx, out, ref, depth + 1)) return false;
    }
  }
  if (delimiter(c)) return false;
  const std::string_view t = lx.word();
  if (t.empty()) return false;
  long long n = 0, gen = 0;
  if (unsigned_int(t, n) && lx.reference_rest(gen)) {
    if (gen > INT_MAX) return false;
    out += ref(QPDFObjGen(static_cast<int>(n), static_cast<int>(gen)));
    out += ' ';
    return true;
  }
  if (t == "null" || t == "true" || t == "false" || is_number(t)) {
    out.append(t);
    out += ' ';
    return true;
  }
  return false;
}

int hexval(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A literal string's bytes, escapes and line ends read as PDF reads them.
std::string literal_bytes(const char* s, const char* e) {
  std::string v;
  ++s;       // "("
  --e;       // ")"
  while (s < e) {
    char c = *s++;
    if (c == '\r') {
      if (s < e && *s == '\n') ++s;
      v += '\n';
      continue;
    }
    if (c != '\\') {
      v += c;
      continue;
    }
    if (s >= e) break;
    c = *s++;
    switch (c) {
      case 'n': v += '\n'; break;
      case 'r': v += '\r'; break;
      case 't': v += '\t'; break;
      case 'b': v += '\b'; break;
      case 'f': v += '\f'; break;
      case '\r':
        if (s < e && *s == '\n') ++s;
        break;
      case '\n': break;
      default:
        if (c >= '0' && c <= '7') {
          int o = c - '0';
          for (int k = 0; k < 2 && s < e && *s >= '0' && *s <= '7'; ++k) o = o * 8 + (*s++ - '0');
          v += static_cast<char>(o & 0xff);
        } else {
          v += c;
        }
    }
  }
  return v;
}

std::string hex_bytes(const char* s, const char* e) {
  std::string v;
  int half = -1;
  for (const char* q = s + 1; q < e - 1; ++q) {
    if (space_char(*q)) continue;
    const int h = hexval(*q);
    if (half < 0) {
      half = h;
    } else {
      v += static_cast<char>(half * 16 + h);
      half = -1;
    }
  }
  if (half >= 0) v += static_cast<char>(half * 16);
  return v;
}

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
bool parse_value(RawLexer& lx, QPDFObjectHandle& v, const Ref& ref, int depth, std::string_view skip_key = {}) {
  if (depth > kMaxDepth) return false;
  lx.space();
  if (lx.p >= lx.end) return false;
  const char c = *lx.p;
  if (c == '/') {
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    v = QPDFObjectHandle::newName(name_text(s, lx.p));
    return true;
  }
  if (c == '(') {
    const char* s = nullptr;
    if (!lx.literal(s)) return false;
    v = QPDFObjectHandle::newString(literal_bytes(s, lx.p));
    return true;
  }
  if (c == '<') {
    if (lx.end - lx.p >= 2 && lx.p[1] == '<') {
      lx.p += 2;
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
        const std::string key = name_text(s, lx.p);
        if (!skip_key.empty() && key == skip_key) {
          std::string scratch;
          if (!copy_value(lx, scratch, NullRef(), depth + 1)) return false;
          continue;
        }
        QPDFObjectHandle item;
        if (!parse_value(lx, item, ref, depth + 1)) return false;
        // A null value is as good as an absent key (and a later entry of the key wins).
        if (item.isDirectNull()) v.removeKey(key);
        else v.replaceKey(key, item);
      }
    }
    const char* s = nullptr;
    if (!lx.hex(s)) return false;
    v = QPDFObjectHandle::newString(hex_bytes(s, lx.p));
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
  else if (t.find('.') == std::string_view::npos) {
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

}  // namespace

bool raw_copy_value(RawLexer& lx, std::string& out, const std::function<std::string(QPDFObjGen)>& ref,
                    std::string_view skip_key, std::string_view* skipped) {
  return copy_value(lx, out, ref, 0, skip_key, skipped);
}

// The values of keys of dictionary object og, as written (references as they stand): a later
// entry of a key wins, as QPDF reads it, and null is as good as absent (an empty text). False when
// the dictionary cannot be read here (or spells a key with escapes: QPDF then reads it).
bool raw_values(ObjectIndex& index, QPDFObjGen og, const std::string_view* keys, std::string* values, int count) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  for (int k = 0; k < count; ++k) values[k].clear();
  if (!locate_object(index, og, b, e, top)) return false;
  RawLexer lx(b, e);
  lx.space();
  if (lx.end - lx.p < 2 || lx.p[0] != '<' || lx.p[1] != '<') return false;
  lx.p += 2;
  std::string scratch;
  for (;;) {
    lx.space();
    if (lx.p >= lx.end) return false;
    if (*lx.p == '>') return lx.end - lx.p >= 2 && lx.p[1] == '>';
    if (*lx.p != '/') return false;
    const char* s = lx.p++;
    while (lx.p < lx.end && regular(*lx.p)) ++lx.p;
    const std::string_view key(s, static_cast<size_t>(lx.p - s));
    if (key.find('#') != std::string_view::npos) return false;
    lx.space();
    const char* from = lx.p;
    scratch.clear();
    if (!copy_value(lx, scratch, NullRef(), 1)) return false;
    for (int k = 0; k < count; ++k) {
      if (key != keys[k]) continue;
      values[k].assign(from, static_cast<size_t>(lx.p - from));
      while (!values[k].empty() && space_char(values[k].back())) values[k].pop_back();
      if (values[k] == "null") values[k].clear();
    }
  }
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
bool raw_is_dictionary(ObjectIndex& index, QPDFObjGen og) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!locate_object(index, og, b, e, top)) return false;
  RawLexer lx(b, e);
  std::string scratch;
  lx.space();
  if (lx.end - lx.p < 2 || lx.p[0] != '<' || lx.p[1] != '<' || !copy_value(lx, scratch, NullRef(), 0)) return false;
  if (!top) return true;
  lx.space();
  return lx.word() == "endobj";
}

bool raw_copy_text(std::string_view text, std::string& out, const std::function<std::string(QPDFObjGen)>& ref) {
  RawLexer lx(text.data(), text.data() + text.size());
  return copy_value(lx, out, ref, 0);
}

bool raw_copy_object(const char* b, const char* e, bool top, std::string& text, std::string_view& length_text,
                     bool& stream, const char*& after, const std::function<std::string(QPDFObjGen)>& ref) {
  stream = false;
  length_text = {};
  RawLexer lx(b, e);
  if (!top) return copy_value(lx, text, ref, 0);
  // One pass, /Length left out as a stream's dictionary is written without it; a dictionary that
  // turns out not to be a stream's and has a /Length (rare) is copied again whole.
  if (!copy_value(lx, text, ref, 0, "/Length", &length_text)) return false;
  lx.space();
  if (lx.word() == "stream") {
    stream = true;
    after = lx.p;
    return text.size() >= 2 && text.back() == '>';
  }
  if (length_text.empty()) return true;
  length_text = {};
  text.clear();
  RawLexer again(b, e);
  return copy_value(again, text, ref, 0);
}

bool raw_stream_body(ObjectIndex& index, const char* p, const char* e, std::string_view length_text,
                     const char*& data, size_t& size) {
  if (p < e && *p == '\r') ++p;
  if (p < e && *p == '\n') ++p;
  long long length = -1;
  if (!raw_length(index, length_text, length)) return false;
  if (length < 0 || length > e - p) return false;
  // The data must end where the dictionary says: "endstream" follows.
  RawLexer after(p + length, e);
  after.space();
  if (after.word() != "endstream") return false;
  data = p;
  size = static_cast<size_t>(length);
  return true;
}

// A stream's /Length as written: a whole number, or a reference to one.
bool raw_length(ObjectIndex& index, std::string_view text, long long& length) {
  RawLexer lt(text.data(), text.data() + text.size());
  lt.space();
  const std::string_view w = lt.word();
  long long n = 0, gen = 0;
  if (unsigned_int(w, n) && lt.reference_rest(gen))
    return object_integer(index, QPDFObjGen(static_cast<int>(n), static_cast<int>(gen)), length);
  if (w.empty() || w.size() > 15 || w.find_first_not_of("0123456789") != std::string_view::npos) return false;
  length = std::stoll(std::string(w));
  return true;
}

}  // namespace pdfimpl

using pdfimpl::RawLexer;

bool PdfLib::Impl::is_stand_in(QPDFObjectHandle o, RawRef* ref) const {
  if (!o.isIndirect()) return false;
  auto it = stand_ins.find(o.getObjGen());
  if (it == stand_ins.end()) return false;
  if (ref) *ref = it->second;
  return true;
}

QPDFObjectHandle PdfLib::Impl::stand_in(ImportFile& f, QPDFObjGen og) {
  auto& map = copied[&f];
  auto it = map.find(og);
  if (it != map.end()) return it->second;
  QPDFObjectHandle h = QPDFObjectHandle::newReserved(out.get());
  stand_ins.emplace(h.getObjGen(), RawRef{&f, og});
  map.emplace(og, h);
  return h;
}

// The value of input object og as a direct object of the output, with the input objects it leads
// to stood in for; a stream gives its dictionary (*stream set). Null when the bytes cannot be read
// (the caller then goes through QPDF).
QPDFObjectHandle PdfLib::Impl::input_value(ImportFile& f, QPDFObjGen og, bool* stream, std::string_view skip_key) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (stream) *stream = false;
  if (!f.index || !pdfimpl::locate_object(*f.index, og, b, e, top)) return QPDFObjectHandle();
  RawLexer lx(b, e);
  QPDFObjectHandle v;
  auto ref = [&](QPDFObjGen r) { return stand_in(f, r); };
  if (!pdfimpl::parse_value(lx, v, ref, 0, skip_key)) return QPDFObjectHandle();
  if (top && stream) {
    lx.space();
    *stream = lx.word() == "stream";
  }
  return v;
}

namespace {

// The still-encoded data of an input stream, taken from the file's bytes.
class RawBytes : public QPDFObjectHandle::StreamDataProvider {
public:
  RawBytes(std::shared_ptr<pdfimpl::ObjectIndex> index, const char* data, size_t size)
      : index_(std::move(index)), data_(data), size_(size) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override {
    p->write(reinterpret_cast<const unsigned char*>(data_), size_);
    p->finish();
  }
private:
  std::shared_ptr<pdfimpl::ObjectIndex> index_;  // keeps the bytes
  const char* data_;
  size_t size_;
};

}  // namespace

bool PdfLib::Impl::raw_stream_data(ImportFile& f, QPDFObjGen og, const char*& data, size_t& size) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!f.index || !pdfimpl::locate_object(*f.index, og, b, e, top) || !top) return false;
  RawLexer lx(b, e);
  std::string dict;
  std::string_view length_text;
  if (!pdfimpl::raw_copy_value(lx, dict, pdfimpl::NullRef(), "/Length", &length_text))
    return false;
  lx.space();
  if (lx.word() != "stream") return false;
  return pdfimpl::raw_stream_body(*f.index, lx.p, lx.end, length_text, data, size);
}

// A new stream of the output whose data are input stream og's encoded bytes as they are; with
// the stream's dictionary (keep_dict), or only its filters. Null when the bytes cannot be read.
QPDFObjectHandle PdfLib::Impl::raw_stream(ImportFile& f, QPDFObjGen og, bool keep_dict) {
  const char* data = nullptr;
  size_t size = 0;
  bool is_stream = false;
  QPDFObjectHandle dict = input_value(f, og, &is_stream);
  if (!dict.isDictionary() || !is_stream || !raw_stream_data(f, og, data, size)) return QPDFObjectHandle();
  QPDFObjectHandle s = out->newStream();
  if (keep_dict) {
    QPDFObjectHandle sd = s.getDict();
    for (auto& [key, v] : dict.ditems())
      if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") sd.replaceKey(key, v);
  }
  s.replaceStreamData(std::make_shared<RawBytes>(f.index, data, size), dict.getKey("/Filter"),
                      dict.getKey("/DecodeParms"));
  raw_streams.emplace(s.getObjGen(), RawRef{&f, og, data, size});
  return s;
}

// A stream of the output holding an input stream's encoded data as it is, with its dictionary.
QPDFObjectHandle PdfLib::Impl::stream_copy(ImportFile& f, QPDFObjGen og) {
  auto& map = copied[&f];
  auto it = map.find(og);
  if (it != map.end() && !stand_ins.count(it->second.getObjGen())) return it->second;
  QPDFObjectHandle s = raw_stream(f, og, true);
  if (!s.isInitialized()) {
    // Through QPDF's reading.
    QPDFObjectHandle src = f.pdf->getObject(og);
    if (it != map.end()) return it->second;
    return import_object(f, src);
  }
  if (it != map.end()) {
    // Something already stood in for it: the stand-in now leads to the copy.
    stand_in_copies[it->second.getObjGen()] = s;
    it->second = s;
  } else {
    map.emplace(og, s);
  }
  return s;
}

// The value of a page's key, the page's own or inherited from the nodes above it.
QPDFObjectHandle PdfLib::Impl::raw_attribute(ImportFile& f, int index, QPDFObjectHandle page, const char* key) {
  QPDFObjectHandle v = page.getKey(key);
  if (!v.isNull() || f.parents.empty()) return v;
  QPDFObjGen node = f.parents[static_cast<size_t>(index)];
  for (int guard = 0; guard < 5000 && node.isIndirect(); ++guard) {
    // Each node read once an output, without its list of kids.
    QPDFObjectHandle& d = tree_nodes[{&f, node}];
    if (!d.isInitialized()) d = input_value(f, node, nullptr, "/Kids");
    if (!d.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle here = d.getKey(key);
    if (!here.isNull()) return here;
    QPDFObjectHandle parent = d.getKey("/Parent");
    RawRef r;
    if (!is_stand_in(parent, &r)) break;
    node = r.og;
  }
  return QPDFObjectHandle::newNull();
}

// What is stood in for, read as a value; other values as they are.
QPDFObjectHandle PdfLib::Impl::resolved(QPDFObjectHandle v) {
  RawRef r;
  if (!is_stand_in(v, &r)) return v;
  QPDFObjectHandle got = input_value(*r.file, r.og);
  return got.isInitialized() ? got : QPDFObjectHandle::newNull();
}

// A page dictionary of the output from the page's bytes: what it inherits made its own, boxes and
// turn by value, its resources and their categories as dictionaries of its own (so that drawing
// on the page adds to them), its content streams as streams of the output. Null when the bytes
// cannot be read. Without own_resources (a form is made of the page), its resources and content
// streams are left as they are, stood in for.
QPDFObjectHandle PdfLib::Impl::raw_page(ImportFile& f, int index, bool annotations, bool own_resources) {
  const QPDFObjGen og = f.pages[static_cast<size_t>(index)];
  QPDFObjectHandle page = input_value(f, og, nullptr, annotations ? std::string_view() : "/Annots");
  if (!page.isDictionary()) return QPDFObjectHandle();
  page.removeKey("/Parent");
  for (const char* key : {"/MediaBox", "/CropBox", "/Resources", "/Rotate"}) {
    if (!page.getKey(key).isNull()) continue;
    QPDFObjectHandle inherited = raw_attribute(f, index, page, key);
    if (!inherited.isNull()) page.replaceKey(key, inherited);
  }
  for (const char* key : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate"}) {
    QPDFObjectHandle v = page.getKey(key);
    if (is_stand_in(v)) page.replaceKey(key, resolved(v));
  }
  QPDFObjectHandle res = own_resources ? resolved(page.getKey("/Resources")) : QPDFObjectHandle();
  if (res.isDictionary()) {
    for (const std::string& cat : res.getKeys()) {
      QPDFObjectHandle c = res.getKey(cat);
      if (is_stand_in(c)) {
        QPDFObjectHandle d = resolved(c);
        if (d.isDictionary()) res.replaceKey(cat, d);
      }
    }
    page.replaceKey("/Resources", res);
  }
  if (own_resources) page.replaceKey("/Contents", contents_copy(f, page.getKey("/Contents")));
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (is_stand_in(annots)) page.replaceKey("/Annots", resolved(annots));
  return page;
}

// A page's /Contents read from the bytes (stood in for) with its content streams made streams of
// the output.
QPDFObjectHandle PdfLib::Impl::contents_copy(ImportFile& f, QPDFObjectHandle contents) {
  auto streams_of = [&](QPDFObjectHandle list) {
    std::vector<QPDFObjectHandle> streams;
    for (QPDFObjectHandle item : list.aitems()) {
      RawRef ir;
      if (is_stand_in(item, &ir)) streams.push_back(stream_copy(f, ir.og));
    }
    return QPDFObjectHandle::newArray(streams);
  };
  RawRef r;
  if (is_stand_in(contents, &r)) {
    bool is_stream = false;
    QPDFObjectHandle v = input_value(f, r.og, &is_stream);
    if (is_stream) return stream_copy(f, r.og);
    if (v.isArray()) return streams_of(v);
  } else if (contents.isArray()) {
    return streams_of(contents);
  }
  return contents;
}

// What a copy of a page needs until it is drawn on or written: its boxes and turn (inherited ones
// made its own), read from the bytes without standing in for anything it leads to.
QPDFObjectHandle PdfLib::Impl::raw_page_shell(ImportFile& f, int index) {
  const char* b = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!pdfimpl::locate_object(*f.index, f.pages[static_cast<size_t>(index)], b, e, top)) return QPDFObjectHandle();
  RawLexer lx(b, e);
  QPDFObjectHandle v;
  auto no_ref = [](QPDFObjGen) { return QPDFObjectHandle::newNull(); };
  if (!pdfimpl::parse_value(lx, v, no_ref, 0, "/Parent") || !v.isDictionary()) return QPDFObjectHandle();
  QPDFObjectHandle shell = QPDFObjectHandle::newDictionary();
  for (const char* key : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate"}) {
    QPDFObjectHandle value = v.getKey(key);
    if (value.isNull() && (key[1] == 'M' || key[1] == 'C' || key[1] == 'R')) value = resolved(raw_attribute(f, index, v, key));
    if (!value.isNull()) shell.replaceKey(key, value);
  }
  shell.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  if (v.hasKey("/Annots")) has_annotations = true;
  return shell;
}

// A page copied as a shell is made whole: everything else its dictionary holds, what it leads to
// stood in for. What the layer set on the copy since (a turn, a box) stays.
bool PdfLib::Impl::full_page(QPDFObjectHandle page, std::vector<QPDFObjGen>* annots) {
  if (!page.isIndirect()) return false;
  unpack_page(page);
  auto it = lazy_pages.find(page.getObjGen());
  if (it == lazy_pages.end()) return false;
  const auto [file, index] = it->second;
  lazy_pages.erase(it);
  const bool listed = annots && pdfimpl::refs_of(*file->index, file->pages[static_cast<size_t>(index)], "/Annots", *annots);
  QPDFObjectHandle whole = raw_page(*file, index, !listed);
  if (!whole.isDictionary()) return false;
  for (auto& [key, value] : whole.ditems())
    if (!page.hasKey(key)) page.replaceKey(key, value);
  return listed;
}

// A whole page copied from the bytes: its dictionary in the output, what it leads to stood in for.
// Pages whose values the page list read as they stand are copied as shells, made whole when they
// are drawn on or written.
QPDFObjectHandle PdfLib::Impl::raw_import_page(ImportFile& f, int index) {
  const bool shell = f.known[static_cast<size_t>(index)] && !f.parents.empty();
  QPDFObjectHandle dict = shell ? raw_page_shell(f, index) : QPDFObjectHandle();
  const bool lazy = dict.isInitialized();
  if (!lazy) dict = raw_page(f, index);
  if (!dict.isInitialized()) return QPDFObjectHandle();
  QPDFObjectHandle page = out->makeIndirectObject(dict);
  if (lazy) lazy_pages.emplace(page.getObjGen(), std::make_pair(&f, index));
  if (!page.getKey("/Type").isNameAndEquals("/Page")) page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page_copies[&f].emplace(f.pages[static_cast<size_t>(index)], page);
  raw_page_copies.insert(page.getObjGen());
  return page;
}

std::string PdfLib::Impl::stream_text(QPDFObjectHandle stream) {
  std::string s;
  Pl_String p("stream", nullptr, s);
  stream.pipeStreamData(&p, 0, qpdf_dl_none);
  return s;
}

void PdfLib::Impl::make_real(QPDFObjectHandle root) {
  struct Frame {
    QPDFObjectHandle obj;
    int depth;
  };
  std::set<QPDFObjGen> seen;
  std::vector<Frame> todo{{root, 0}};
  // What stands in for an object: the object itself, made the output's.
  auto real = [&](QPDFObjectHandle v) -> QPDFObjectHandle {
    RawRef r;
    if (!is_stand_in(v, &r)) return v;
    auto copy = stand_in_copies.find(v.getObjGen());
    if (copy != stand_in_copies.end()) return copy->second;
    bool is_stream = false;
    QPDFObjectHandle value = input_value(*r.file, r.og, &is_stream);
    if (is_stream) return stream_copy(*r.file, r.og);
    if (!value.isInitialized()) return v;
    out->replaceObject(v.getObjGen(), value);
    stand_ins.erase(v.getObjGen());
    return v;
  };
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (f.depth > 64) continue;
    QPDFObjectHandle o = f.obj;
    if (o.isIndirect() && !seen.insert(o.getObjGen()).second) continue;
    if (o.isStream()) o = o.getDict();
    if (o.isDictionary()) {
      for (const std::string& key : o.getKeys()) {
        if (key == "/Parent" || key == "/P") continue;
        QPDFObjectHandle v = o.getKey(key);
        QPDFObjectHandle rv = real(v);
        if (rv.getObjGen() != v.getObjGen()) o.replaceKey(key, rv);
        if (rv.isDictionary() || rv.isArray() || rv.isStream()) todo.push_back({rv, f.depth + 1});
      }
    } else if (o.isArray()) {
      const int n = o.getArrayNItems();
      for (int i = 0; i < n; ++i) {
        QPDFObjectHandle v = o.getArrayItem(i);
        QPDFObjectHandle rv = real(v);
        if (rv.getObjGen() != v.getObjGen()) o.setArrayItem(i, rv);
        if (rv.isDictionary() || rv.isArray() || rv.isStream()) todo.push_back({rv, f.depth + 1});
      }
    }
  }
}
