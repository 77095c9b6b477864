// Files viewers open although PDF does not allow them: no header, a trailer that is cut or names no
// catalog, a page tree whose branch leads back into itself, content in the clear with only the
// attachments encrypted. QPDF reads them once it is told what viewers assume.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_xref.h"
#include "shared/failure_reason.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pdfimpl {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool ends_token(std::string_view s, size_t at) {
  if (at >= s.size()) return true;
  const char c = s[at];
  return blank(c) || c == '/' || c == '<' || c == '[' || c == '(' || c == '%';
}

// The object number of an object header "N G obj" whose "obj" starts at `at`; false when none does.
// *from: where it looked back to.
bool header_before(std::string_view s, size_t at, QPDFObjGen& og, size_t* from = nullptr) {
  if (at >= 3 && s.substr(at - 3, 3) == "end") return false;
  if (!ends_token(s, at + 3)) return false;
  size_t p = at;
  auto digits_back = [&](long long& value) {
    size_t end = p;
    while (p > 0 && digit(s[p - 1]) && end - p < 10) --p;
    if (p == end || (p > 0 && digit(s[p - 1]))) return false;
    value = std::stoll(std::string(s.substr(p, end - p)));
    return true;
  };
  auto spaces_back = [&] {
    const size_t end = p;
    while (p > 0 && blank(s[p - 1])) --p;
    return p < end;
  };
  long long num = 0, gen = 0;
  const bool read = spaces_back() && digits_back(gen) && spaces_back() && digits_back(num);
  if (from) *from = p;
  if (!read) return false;
  if (num <= 0 || num > INT_MAX || gen > 65535) return false;
  og = QPDFObjGen(static_cast<int>(num), static_cast<int>(gen));
  return true;
}

// Whether an object header "N G obj" starts the bytes.
bool object_first(std::string_view s) {
  size_t p = 0;
  for (int k = 0; k < 2; ++k) {
    const size_t from = p;
    while (p < s.size() && digit(s[p]) && p - from < 10) ++p;
    if (p == from || p >= s.size() || !blank(s[p])) return false;
    while (p < s.size() && blank(s[p])) ++p;
  }
  return s.substr(p, 3) == "obj" && ends_token(s, p + 3);
}

// A reference "N G R" starting at p.
bool reference_at(std::string_view s, size_t p, QPDFObjGen& og) {
  long long v[2] = {0, 0};
  for (long long& n : v) {
    const size_t from = p;
    while (p < s.size() && digit(s[p]) && p - from < 10) n = n * 10 + (s[p++] - '0');
    if (p == from || p >= s.size() || !blank(s[p])) return false;
    while (p < s.size() && blank(s[p])) ++p;
  }
  if (p >= s.size() || s[p] != 'R' || !ends_token(s, p + 1) || v[0] <= 0 || v[0] > INT_MAX || v[1] > 65535)
    return false;
  og = QPDFObjGen(static_cast<int>(v[0]), static_cast<int>(v[1]));
  return true;
}

// Parts of bytes read by QPDF as one input: the mapped file with a few bytes of text before or
// after it, or a part of the file again, without copying the file.
class JoinedInput : public InputSource {
public:
  // Each part: bytes of the file, or (data null) the next of texts.
  struct Part {
    const char* data = nullptr;
    size_t size = 0;
  };
  JoinedInput(std::string name, std::vector<Part> parts, std::vector<std::string> texts)
      : name_(std::move(name)), texts_(std::move(texts)) {
    size_t next_text = 0;
    for (Part p : parts) {
      if (!p.data) {
        p.data = texts_[next_text].data();
        p.size = texts_[next_text++].size();
      }
      if (p.size == 0) continue;
      starts_.push_back(total_);
      parts_.push_back(p);
      total_ += static_cast<qpdf_offset_t>(p.size);
    }
  }

  qpdf_offset_t findAndSkipNextEOL() override {
    if (cur_ >= total_) {
      last_offset = cur_ = total_;
      return total_;
    }
    qpdf_offset_t p = cur_;
    while (p < total_ && at(p) != '\r' && at(p) != '\n') ++p;
    if (p >= total_) {
      cur_ = total_;
      return total_;
    }
    cur_ = p + 1;
    while (cur_ < total_ && (at(cur_) == '\r' || at(cur_) == '\n')) ++cur_;
    return p;
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return cur_; }
  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR) to = cur_ + offset;
    else if (whence == SEEK_END) to = total_ + offset;
    if (to < 0) throw std::runtime_error(name_ + ": seek before the beginning");
    cur_ = to;
  }
  void rewind() override { cur_ = 0; }
  size_t read(char* buffer, size_t length) override {
    last_offset = cur_;
    if (cur_ >= total_) return 0;
    const size_t n = static_cast<size_t>(std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(length), total_ - cur_));
    size_t done = 0;
    for (size_t k = part_of(cur_); done < n; ++k) {
      const size_t skip = done ? 0 : static_cast<size_t>(cur_ - starts_[k]);
      const size_t take = std::min(n - done, parts_[k].size - skip);
      std::memcpy(buffer + done, parts_[k].data + skip, take);
      done += take;
    }
    cur_ += static_cast<qpdf_offset_t>(n);
    return n;
  }
  void unreadCh(char) override {
    if (cur_ > 0) --cur_;
  }

private:
  size_t part_of(qpdf_offset_t i) const {
    size_t k = 0;
    while (k + 1 < starts_.size() && starts_[k + 1] <= i) ++k;
    return k;
  }
  char at(qpdf_offset_t i) const {
    const size_t k = part_of(i);
    return parts_[k].data[static_cast<size_t>(i - starts_[k])];
  }
  std::string name_;
  std::vector<std::string> texts_;
  std::vector<Part> parts_;
  std::vector<qpdf_offset_t> starts_;  // where each part starts in the input
  qpdf_offset_t total_ = 0;
  qpdf_offset_t cur_ = 0;
};

// A reference as a trailer writes it: "N G R".
std::string ref(QPDFObjGen og) { return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R"; }

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

bool object_at_start(const char* data, size_t size) {
  return header_at(data, size) < 0 && object_first(std::string_view(data, size));
}

long long header_at(const char* data, size_t size) {
  const std::string_view s(data, size);
  // Where the pattern starts within the first kilobyte, as QPDF looks for it; a "%PDF-" without a
  // version is passed over.
  // Looked for in the first kilobyte only: a file without a header is not read through for one.
  const std::string_view head = s.substr(0, std::min<size_t>(s.size(), 1024 + 4));
  for (size_t at = head.find("%PDF-"); at != std::string_view::npos && at < 1024; at = head.find("%PDF-", at + 1)) {
    size_t p = at + 5;
    if (p >= s.size() || !digit(s[p])) continue;
    while (p < s.size() && digit(s[p])) ++p;
    if (p + 1 < s.size() && s[p] == '.' && digit(s[p + 1])) return static_cast<long long>(at);
  }
  return -1;
}

bool finds_object(const char* data, size_t size) {
  const std::string_view s(data, size);
  QPDFObjGen og;
  for (size_t at = s.find("obj"); at != std::string_view::npos; at = s.find("obj", at + 3))
    if (header_before(s, at, og)) return true;
  return false;
}

bool last_catalog(const char* data, size_t size, QPDFObjGen& catalog, LostTrailer* lost) {
  // One pass from the start: the object each "/Type /Catalog" stands in is the one whose header
  // came last, unless an "endobj" ended it; a stream's data are passed over whole (an embedded
  // PDF kept uncompressed holds a catalog of its own), by a /Length given as a number that ends
  // at "endstream", else up to the first "endstream", as readers recover such a stream. A length
  // given by reference is not followed: its object may come later. Strings and comments in objects
  // and trailers are passed over too: what they hold is text.
  const std::string_view s(data, size);
  unsigned long long& looked = read_counts().catalog_bytes;
  bool found = false;
  bool in_object = false;
  bool data_passed = false;  // the current object's stream data were passed over
  bool in_trailer = false;   // after a "trailer" keyword, outside any object
  size_t dict_from = 0;      // just past the current object's "obj"
  QPDFObjGen current;
  std::string object_id;  // an /ID in the current object's dictionary (a cross-reference stream's)
  QPDFObjGen object_encrypt;  // and its /Encrypt
  std::vector<std::pair<size_t, size_t>> object_entries;
  bool strings_close = true;  // no string has been found left open
  if (lost) {
    const QPDFObjGen find = lost->find;
    *lost = LostTrailer{};
    lost->find = find;
  }
  looked += size;  // each byte passed once, by the loop or a search for the end of a stream's data
  for (size_t at = 0; at < size;) {
    const char c = s[at];
    if (c == 'o' && s.compare(at, 3, "obj") == 0) {
      QPDFObjGen og;
      const bool ends = at >= 3 && s.compare(at - 3, 3, "end") == 0 && ends_token(s, at + 3);
      size_t from = at;
      if (ends) {
        in_object = false;
      } else if (header_before(s, at, og, &from)) {
        if (lost && og == lost->find) lost->found_at = at + 3;
        current = og;
        in_object = true;
        in_trailer = false;
        data_passed = false;
        dict_from = at + 3;
        object_id.clear();
        object_encrypt = QPDFObjGen();
        object_entries.clear();
      }
      looked += at - from;
      at += 3;
      continue;
    }
    // A string or a comment in an object or a trailer holds no header, key or keyword: "99 0 obj" in
    // a title begins no object. A string is passed over only where it closes before the next
    // "endobj" (one left open by damage does not swallow the objects after it); once one does not,
    // none is looked through again (each byte is then looked at once more at most).
    if ((c == '(' || c == '%') && ((in_object && !data_passed) || in_trailer)) {
      size_t p = at + 1;
      if (c == '%') {
        while (p < size && s[p] != '\n' && s[p] != '\r') ++p;
        at = p;
        continue;
      }
      if (strings_close) {
        int open = 1;
        for (; p < size && open > 0; ++p) {
          const char d = s[p];
          if (d == '\\') ++p;
          else if (d == '(') ++open;
          else if (d == ')') --open;
          else if (d == 'e' && s.compare(p, 6, "endobj") == 0) break;
        }
        if (open == 0) {
          at = p;
          continue;
        }
        strings_close = false;
        looked += p - at;
      }
      ++at;
      continue;
    }
    if (c == 's' && in_object && !data_passed && s.compare(at, 6, "stream") == 0 && at + 6 < size &&
        is_space(s[at + 6]) && at > 0 && (blank(s[at - 1]) || s[at - 1] == '>')) {
      data_passed = true;
      const std::string_view dict = s.substr(dict_from, at - dict_from);
      looked += dict.size();
      if (lost && dict.find("/XRef") != std::string_view::npos) {
        if (!object_id.empty()) lost->id = object_id;
        if (object_encrypt.isIndirect()) lost->named = object_encrypt;
        lost->entries.insert(lost->entries.end(), object_entries.begin(), object_entries.end());
      }
      static const std::string_view keys[] = {"/Length"};
      std::string length;
      const size_t from = static_cast<size_t>(stream_data_start(data + at + 6, data + size) - data);
      size_t to = std::string_view::npos;
      long long n = -1;
      if (raw_text_values(dict, keys, &length, 1) && !length.empty() && length.size() < 19 &&
          std::all_of(length.begin(), length.end(), digit)) {
        n = std::stoll(length);
        if (static_cast<unsigned long long>(n) <= size - from) {
          size_t after = from + static_cast<size_t>(n);
          while (after < size && is_space(s[after])) ++after;
          if (s.compare(after, 9, "endstream") == 0) to = after;
        }
      }
      if (to == std::string_view::npos) to = s.find("endstream", from);
      if (to == std::string_view::npos) to = size;
      at = to;
      continue;
    }
    if (lost && c == 't' && !in_object && s.compare(at, 7, "trailer") == 0 && ends_token(s, at + 7)) {
      in_trailer = true;
      at += 7;
      continue;
    }
    // What the trailer names for the key: its /ID, written in a trailer or a cross-reference
    // stream's dictionary (whole, though what follows it may be cut), and an object that is an
    // encryption dictionary (a standard or a public-key handler's; a signature's /Filter names
    // neither).
    if (lost && c == '/' && s.compare(at, 3, "/ID") == 0 && ends_token(s, at + 3) &&
        (in_trailer || (in_object && !data_passed))) {
      const char* p = skip_space(data + at + 3, data + size);
      const char* from = p;
      std::vector<std::string> ids;
      if (raw_value_end(p, data + size) && raw_strings(std::string_view(from, size_t(p - from)), ids) &&
          ids.size() == 2) {
        looked += size_t(p - from);
        (in_trailer ? lost->id : object_id).assign(from, size_t(p - from));
      }
      at += 3;
      continue;
    }
    if (lost && c == '/' && s.compare(at, 8, "/Encrypt") == 0 && ends_token(s, at + 8) &&
        (in_trailer || (in_object && !data_passed))) {
      size_t p = at + 8;
      while (p < size && blank(s[p])) ++p;
      looked += p - at;
      if (QPDFObjGen og; reference_at(s, p, og)) (in_trailer ? lost->named : object_encrypt) = og;
      // The entry's place, its value as far as one is written.
      const char* q = data + p;
      const size_t to = raw_value_end(q, data + size) ? size_t(q - data) : p;
      (in_trailer ? lost->entries : object_entries).emplace_back(at, to - at);
      at += 8;
      continue;
    }
    if (lost && c == '/' && in_object && !data_passed && s.compare(at, 7, "/Filter") == 0 && ends_token(s, at + 7)) {
      size_t p = at + 7;
      while (p < size && blank(s[p])) ++p;
      const bool standard = s.compare(p, 9, "/Standard") == 0 && ends_token(s, p + 9);
      const bool pubsec = s.compare(p, 13, "/Adobe.PubSec") == 0 && ends_token(s, p + 13);
      const char* q = skip_space(data + dict_from, data + size);
      const char* from = q;
      if ((standard || pubsec) && raw_value_end(q, data + size)) {
        const std::string_view dict(from, size_t(q - from));
        looked += dict.size();
        static const std::string_view keys[] = {"/O", "/U", "/SubFilter", "/Recipients", "/CF", "/R"};
        std::string v[6];
        if (dict.size() >= 2 && dict[0] == '<' && raw_text_values(dict, keys, v, 6) &&
            (standard ? !v[0].empty() && !v[1].empty() : !v[2].empty() || !v[3].empty() || !v[4].empty())) {
          lost->encrypt = current;
          lost->certificate = pubsec;
          lost->revision = v[5].size() == 1 && digit(v[5][0]) ? v[5][0] - '0' : 0;
          lost->dictionaries.emplace_back(current, lost->revision);
        }
      }
      at += 7;
      continue;
    }
    if (c == '/' && s.compare(at, 8, "/Catalog") == 0 && ends_token(s, at + 8)) {
      size_t p = at;
      while (p > 0 && blank(s[p - 1])) --p;
      looked += at - p;
      if (in_object && p >= 5 && s.compare(p - 5, 5, "/Type") == 0) {
        catalog = current;
        found = true;
      }
      at += 8;
      continue;
    }
    ++at;
  }
  return found;
}

Held held_value(const char* data, size_t size, QPDFObjGen og) {
  LostTrailer found;
  found.find = og;
  QPDFObjGen catalog;
  last_catalog(data, size, catalog, &found);
  if (found.found_at == std::string::npos) return Held::kNone;
  // A null, a number or a boolean, then the object's end.
  const char* p = skip_space(data + found.found_at, data + size);
  const char* from = p;
  while (p < data + size && is_regular(*p)) ++p;
  const std::string_view word(from, size_t(p - from));
  bool number = std::any_of(word.begin(), word.end(), digit);
  for (size_t i = 0; i < word.size(); ++i)
    number = number && (digit(word[i]) || word[i] == '.' || (i == 0 && (word[i] == '-' || word[i] == '+')));
  if (!number && word != "null" && word != "true" && word != "false") return Held::kOther;
  p = skip_space(p, data + size);
  return size_t(data + size - p) >= 6 && std::string_view(p, 6) == "endobj" ? Held::kSimple : Held::kOther;
}

std::shared_ptr<InputSource> with_trailer_for(const std::string& name, const char* data, size_t size, QPDFObjGen root,
                                              const LostTrailer* lost,
                                              const std::vector<std::pair<size_t, size_t>>* blank) {
  std::vector<JoinedInput::Part> parts{{}};
  std::vector<std::string> texts;
  // Without a header, an object at byte 0 is read as null: a header in front moves it on (QPDF
  // finds the objects where they lie, as it reconstructs anyway).
  texts.push_back(object_at_start(data, size) ? "%PDF-1.7\n" : "");
  // The file, each range to blank as as many spaces (every offset stays where it was).
  std::vector<std::pair<size_t, size_t>> ranges = blank ? *blank : std::vector<std::pair<size_t, size_t>>();
  std::sort(ranges.begin(), ranges.end());
  size_t from = 0;
  for (auto [at, n] : ranges) {
    if (at < from || at + n > size || n == 0) continue;
    parts.push_back({data + from, at - from});
    parts.push_back({});
    texts.push_back(std::string(n, ' '));
    from = at + n;
  }
  parts.push_back({data + from, size - from});
  parts.push_back({});
  std::string trailer = "\ntrailer\n<< /Root " + ref(root);
  // The file's key, where it holds what makes it.
  if (lost && lost->encrypt.isIndirect()) trailer += " /Encrypt " + ref(lost->encrypt);
  if (lost && !lost->id.empty()) trailer += " /ID " + lost->id;
  texts.push_back(trailer + " >>\n");
  return std::make_shared<JoinedInput>(name, parts, texts);
}

std::shared_ptr<InputSource> headless_input(const std::string& name, const char* data, size_t size) {
  if (!object_at_start(data, size)) return nullptr;
  XrefTable t;
  if (!read_xref(data, size, t) || t.frame != 0) return nullptr;
  // The object at byte 0, and where the next one begins (its copy ends there).
  const std::string_view s(data, size);
  size_t p = 0;
  long long n = 0, g = 0;
  while (digit(s[p])) n = n * 10 + (s[p++] - '0');
  while (blank(s[p])) ++p;
  while (digit(s[p])) g = g * 10 + (s[p++] - '0');
  if (n <= 0 || static_cast<size_t>(n) >= t.entries.size() || g > 65535) return nullptr;
  const XrefEntry& e = t.entries[static_cast<size_t>(n)];
  if (e.type() != 1 || e.where() != 0 || e.gen() != g) return nullptr;
  unsigned long long next = std::min<unsigned long long>(t.newest, size);
  for (const XrefEntry& x : t.entries)
    if (x.type() == 1 && x.where() > 0 && x.where() < next) next = x.where();
  // The newest section of the file, with the copy's place; its trailer is what the file's said.
  const unsigned long long copy_at = size + 1, section_at = copy_at + next + 1;
  char row[32];
  std::snprintf(row, sizeof row, "%010llu %05lld n \n", copy_at, g);
  std::string section = "\nxref\n" + std::to_string(n) + " 1\n" + row + "trailer\n<< /Size " +
                        std::to_string(t.entries.size()) + " /Root " + ref(t.root);
  if (t.info_sure && t.info.getObj() > 0) section += " /Info " + ref(t.info);
  if (t.has_id) section += " /ID [<" + hex(t.id[0]) + "> <" + hex(t.id[1]) + ">]";
  section += " /Prev " + std::to_string(t.newest) + " >>\nstartxref\n" + std::to_string(section_at) + "\n%%EOF\n";
  return std::make_shared<JoinedInput>(
      name, std::vector<JoinedInput::Part>{{data, size}, {}, {data, static_cast<size_t>(next)}, {}},
      std::vector<std::string>{"\n", section});
}

QString unsupported_encryption(const char* data, size_t size) {
  LostTrailer lost;
  QPDFObjGen root;
  if (data) last_catalog(data, size, root, &lost);
  if (!lost.encrypt.isIndirect()) return damaged_file();
  if (lost.certificate) return QStringLiteral("The file is encrypted for a certificate and cannot be opened.");
  return QStringLiteral("The file is encrypted in a way that cannot be opened.");
}

long long removed_header(const char* data, size_t size) {
  if (!object_at_start(data, size)) return 0;
  const std::string_view s(data, size);
  const size_t tail = std::min<size_t>(size, 1054);
  const size_t at = s.rfind("startxref");
  if (at == std::string_view::npos || at < size - tail) return 0;
  size_t p = at + 9;
  while (p < size && blank(s[p])) ++p;
  unsigned long long offset = 0;
  const size_t digits_from = p;
  while (p < size && digit(s[p]) && p - digits_from < 18) offset = offset * 10 + static_cast<unsigned>(s[p++] - '0');
  // The header is looked for in the first kilobyte: no more than that is taken to be missing. The
  // offset may then lie past the end of the file (the newest section is most often in its last
  // few hundred bytes).
  constexpr unsigned long long kMostMissing = 1024;
  if (p == digits_from || offset == 0 || offset > size + kMostMissing) return 0;
  // A section (a table or a cross-reference stream) starting at the line it names: the offsets are right.
  auto section_at = [&](size_t q) {
    return (s.compare(q, 4, "xref") == 0 && ends_token(s, q + 4)) || object_first(s.substr(q));
  };
  if (offset < size && section_at(static_cast<size_t>(offset))) return 0;
  // The nearest one that starts a line before it: what was taken off is as long as the distance.
  for (size_t q = static_cast<size_t>(std::min<unsigned long long>(offset, size)); q-- > 0 && offset - q <= kMostMissing;) {
    if ((s[q] == 'x' || digit(s[q])) && (q == 0 || s[q - 1] == '\n' || s[q - 1] == '\r') && section_at(q))
      return static_cast<long long>(offset - q);
  }
  return 0;
}

long long offsets_frame(const char* data, size_t size) {
  const long long header = header_at(data, size);
  return header > 0 ? header : header < 0 ? -removed_header(data, size) : 0;
}

QPDFObjGen object_cut_short(const char* data, size_t size) {
  const std::string_view s(data, size);
  const size_t last = s.rfind("endobj");
  QPDFObjGen og;
  for (size_t at = s.find("obj", last == std::string_view::npos ? 0 : last + 6); at != std::string_view::npos;
       at = s.find("obj", at + 3))
    if (header_before(s, at, og)) return og;
  return QPDFObjGen();
}

bool end_lost(const char* data, size_t size) {
  const std::string_view s(data, size);
  // An object after the last startxref; looked for forward from it, as a table (hundreds of
  // kilobytes on a long file) lies between the last object and its startxref.
  const size_t sx = s.rfind("startxref");
  return sx == std::string_view::npos || s.find("endobj", sx) != std::string_view::npos;
}

std::shared_ptr<InputSource> ended_input(const std::string& name, const char* data, size_t size) {
  size_t end = size;
  while (end > 0 && blank(data[end - 1])) --end;
  if (end < 6 || std::string_view(data + end - 6, 6) != "endobj") return nullptr;
  return std::make_shared<JoinedInput>(name, std::vector<JoinedInput::Part>{{data, size}, {}},
                                       std::vector<std::string>{"\n%\n"});
}

std::shared_ptr<InputSource> rebuilt_input(const std::string& name, const char* data, size_t size) {
  // QPDF looks for startxref in the last kilobyte or so: every one there is blanked.
  const std::string_view s(data, size);
  const size_t tail = size - std::min<size_t>(size, 1100);
  std::vector<JoinedInput::Part> parts;
  std::vector<std::string> texts;
  size_t from = 0;
  for (size_t at = s.find("startxref", tail); at != std::string_view::npos; at = s.find("startxref", at + 9)) {
    parts.push_back({data + from, at - from});
    parts.push_back({});
    texts.push_back(std::string(9, ' '));
    from = at + 9;
  }
  parts.push_back({data + from, size - from});
  return std::make_shared<JoinedInput>(name, parts, texts);
}

std::shared_ptr<InputSource> reheaded_input(const std::string& name, const char* data, size_t size) {
  const long long removed = header_at(data, size) < 0 ? removed_header(data, size) : 0;
  if (removed <= 0) return nullptr;
  // As long as what was taken off, so that every offset finds its object again: a header where
  // there is room for one ("%PDF-1.7", an end of line), else blanks.
  const size_t n = static_cast<size_t>(removed);
  std::string head = n >= 9 ? std::string("%PDF-1.7\n") : std::string(n, '\n');
  if (n >= 11) head += "%" + std::string(n - 11, ' ') + "\n";
  else if (n == 10) head += "\n";
  return std::make_shared<JoinedInput>(name, std::vector<JoinedInput::Part>{{}, {data, size}},
                                       std::vector<std::string>{head});
}

size_t page_tree_budget(size_t file_size) { return ObjectWalk<int>::kDefaultBudget + file_size; }

// The page list viewers show of a tree, as they read it:
// - The tree is read from the catalog's /Pages down, each node's /Kids in order, every kid taken.
// - A kid that is one of the nodes it is being read under (a branch that leads back into itself)
//   is cut where it does; the rest of the tree is read on.
// - A node or page reached again through another branch is read again: its pages are listed again
//   (a node listed twice lists its pages twice, a page listed twice is two pages).
// - Where no node is read again, every page found is a page, whatever /Count says (a loop or a
//   wrong count loses no page).
// - Where a node is read again, the tree stands for more pages than its objects: there the root's
//   /Count says how many (viewers stop there), the first pages in that order; none where it is 0
//   or less (poppler, MuPDF and QPDF show no page); all of them where it is missing, not a number
//   or more than there are.
// - Such a tree stands for at most as many pages as the file could list without reading a node
//   again: one for each six bytes of the file (the shortest a page's reference in /Kids can be
//   written), or for each reference the nodes' /Kids hold where that is more (object streams
//   compress them). One that stands for more, as its /Count or its pages say, is refused as
//   poppler refuses a /Count past the file's objects, having read no more than that.
// - The walk takes at most its budget of kids (a file's own tree takes fewer than its bytes, so only
//   reading nodes again can spend it), and no branch nests deeper than kMaxTreeDepth: past either,
//   the file is refused.
// QPDF reads a node met twice as a loop and refuses the file (getAllPages), and makes a page listed
// twice a copy of its own: the tree is laid out in QPDF's memory as read here, each node read again
// a copy of its own (listing the kids kept for that reading) and each cut kid left out, so that
// QPDF's page list is this one.
namespace {

struct TreeReach {
  QPDFObjectHandle node;                                      // as the file gives it
  QPDFObjectHandle written;                                   // laying out: the node or its copy
  std::shared_ptr<const std::vector<QPDFObjectHandle>> kids;  // its /Kids as the file gives them
  size_t next = 0;                                            // the next of them to read
  QPDFObjectHandle kept;                                      // laying out: the /Kids kept
  int depth = 1;
};

bool tree_node(QPDFObjectHandle o) { return o.isDictionary() && o.hasKey("/Kids"); }

}  // namespace

PageTreeRead read_page_tree(QPDF& pdf, size_t file_size) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  if (!root.isIndirect() || !tree_node(root)) return PageTreeRead::kRead;  // QPDF says what is wrong
  const size_t budget = page_tree_budget(file_size);
  size_t count = SIZE_MAX;
  if (QPDFObjectHandle c = root.getKey("/Count"); c.isNumber()) {
    const double n = c.getNumericValue();
    count = !(n >= 1) ? 0 : n < 1e18 ? static_cast<size_t>(n) : SIZE_MAX;
  }
  // Each node's kids as the file gives them, read before laying out changes them; the references
  // they hold, each node counted once.
  std::unordered_map<QPDFObjGen, std::shared_ptr<const std::vector<QPDFObjectHandle>>, ObjGenHash> as_written;
  size_t listed = 0;
  auto kids_of = [&](QPDFObjectHandle node) {
    auto read = [&] {
      QPDFObjectHandle kids = node.getKey("/Kids");
      return std::make_shared<const std::vector<QPDFObjectHandle>>(kids.isArray() ? kids.getArrayAsVector()
                                                                                   : std::vector<QPDFObjectHandle>());
    };
    if (!node.isIndirect()) return read();
    auto& at = as_written[node.getObjGen()];
    if (!at) {
      at = read();
      listed += at->size();
    }
    return at;
  };
  // The pages a tree that reads a node again may stand for (see above).
  constexpr size_t kShortestReference = 6;  // "1 0 R "
  auto justified = [&] { return std::max(file_size / kShortestReference, listed); };
  struct Outcome {
    PageTreeRead read = PageTreeRead::kRead;
    bool shared = false;  // a node read again
    bool cut = false;     // a loop cut
  };
  // One reading of the tree, taking at most `most` pages; laying it out, or only looking.
  auto walk_tree = [&](bool lay_out, size_t most) {
    Outcome o;
    ObjectWalk<TreeReach> walk(budget);
    size_t pages = 0;
    walk.enter(root.getObjGen());
    walk.open(root.getObjGen());
    TreeReach r{root, root, kids_of(root), 0, QPDFObjectHandle(), 1};
    if (lay_out) {
      r.kept = QPDFObjectHandle::newArray();
      root.replaceKey("/Kids", r.kept);
    }
    walk.push(std::move(r));
    while (walk.next(r)) {
      const size_t limit = o.shared ? std::min(most, count) : most;
      if (r.next == r.kids->size() || pages >= limit) {
        walk.close(r.node.getObjGen());
        continue;
      }
      QPDFObjectHandle kid = (*r.kids)[r.next++];
      ++read_counts().tree_items;
      if (r.depth + 1 > kMaxTreeDepth) {
        o.read = PageTreeRead::kTooDeep;
        return o;
      }
      if (!tree_node(kid)) {
        if (lay_out) r.kept.appendItem(kid);
        if (kid.isDictionary()) ++pages;
        if (o.shared && pages > justified()) {
          o.read = PageTreeRead::kTooLarge;
          return o;
        }
        if (!walk.push(std::move(r))) break;
        continue;
      }
      const QPDFObjGen og = kid.getObjGen();
      if (!walk.open(og)) {
        o.cut = true;  // leads back into itself
        if (!walk.push(std::move(r))) break;
        continue;
      }
      const bool again = !walk.enter(og);
      o.shared = o.shared || again;
      TreeReach below{kid, kid, kids_of(kid), 0, QPDFObjectHandle(), r.depth + 1};
      if (lay_out) {
        if (again || !kid.isIndirect()) {
          below.written = kid.shallowCopy();
          below.written.replaceKey("/Parent", r.written);
          if (kid.isIndirect()) below.written = pdf.makeIndirectObject(below.written);
        }
        below.kept = QPDFObjectHandle::newArray();
        below.written.replaceKey("/Kids", below.kept);
        r.kept.appendItem(below.written);
      }
      // The node goes back first: the kid is read before the rest of its kids.
      if (!walk.push(std::move(r)) || !walk.push(std::move(below))) break;
    }
    if (walk.cut()) o.read = PageTreeRead::kTooLarge;
    return o;
  };
  const Outcome looked = walk_tree(false, SIZE_MAX);
  if (looked.read != PageTreeRead::kRead) return looked.read;
  // A tree read once and whole, as it is written, is left as it is. Laying out takes no more than
  // looking did: it stops where looking found the pages it keeps.
  if (!looked.shared && !looked.cut) return PageTreeRead::kRead;
  return walk_tree(true, looked.shared ? count : SIZE_MAX).read;
}

namespace {

// A stream's own crypt filter (/Crypt in its /Filter, named by its /DecodeParms), where it has one,
// is /Identity: its data are in the clear whatever the file's key.
bool own_crypt_clear(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector() : std::vector{filter};
  for (size_t i = 0; i < filters.size(); ++i) {
    if (!filters[i].isNameAndEquals("/Crypt")) continue;
    QPDFObjectHandle p = parms.isArray() ? parms.getArrayItem(static_cast<int>(i)) : parms;
    QPDFObjectHandle name = p.isDictionary() ? p.getKey("/Name") : QPDFObjectHandle::newNull();
    if (!name.isNull() && !name.isNameAndEquals("/Identity")) return false;
  }
  return true;
}

}  // namespace

bool clear_without_key(QPDF& pdf) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files) || streams != QPDF::e_none || strings != QPDF::e_none)
    return false;
  // QPDF says "none" for every handler before /V 4 too (RC4 over everything): the dictionary tells.
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle encrypt = trailer.getKey("/Encrypt");
  if (!encrypt.isDictionary()) return false;
  QPDFObjectHandle version = encrypt.getKey("/V");
  if (!version.isInteger() || (version.getIntValue() != 4 && version.getIntValue() != 5)) return false;
  auto identity = [](QPDFObjectHandle name) { return name.isNull() || name.isNameAndEquals("/Identity"); };
  if (!identity(encrypt.getKey("/StmF")) || !identity(encrypt.getKey("/StrF"))) return false;
  // A filter the file defines under the reserved name is the one QPDF applies.
  if (QPDFObjectHandle cf = encrypt.getKey("/CF"); cf.isDictionary() && cf.hasKey("/Identity")) return false;
  // The object streams the objects are read from.
  std::set<int> packed;
  for (const auto& [og, entry] : pdf.getXRefTable())
    if (entry.getType() == 2) packed.insert(entry.getObjStreamNumber());
  for (int n : packed)
    if (QPDFObjectHandle s = pdf.getObject(n, 0); s.isStream() && !own_crypt_clear(s.getDict())) return false;
  // Everything reachable from the trailer but embedded files' data (the /EF of an attached file's
  // dictionary), which no job carries. A stream met both ways is read with the attachments' key: not
  // clear.
  ObjectWalk<QPDFObjectHandle> walk;
  std::set<QPDFObjGen> attached;
  walk.push(trailer);
  for (QPDFObjectHandle o; walk.next(o);) {
    QPDFObjectHandle dict = o;
    if (o.isStream()) {
      dict = o.getDict();
      if (!own_crypt_clear(dict)) return false;
    }
    std::vector<QPDFObjectHandle> values;
    if (dict.isDictionary()) {
      for (auto [key, value] : dict.ditems()) {
        if (key != "/EF") values.push_back(value);
        else if (value.isDictionary())
          for (auto [name, data] : value.ditems())
            if (data.isIndirect()) attached.insert(data.getObjGen());
      }
    } else if (dict.isArray()) {
      values = dict.getArrayAsVector();
    }
    for (QPDFObjectHandle value : values) {
      if (!value.isArray() && !value.isDictionary() && !value.isStream()) continue;
      if (value.isIndirect()) walk.push(value.getObjGen(), value);
      else walk.push(value);
      if (walk.cut()) return false;
    }
  }
  for (QPDFObjGen og : attached)
    if (walk.entered(og)) return false;
  if (walk.cut()) return false;
  if (files == QPDF::e_none) return true;
  // Attachments encrypted: a page copied whole carries what its annotations (a file attachment's
  // /FS) or its associated files reach, so no page may reach an attached file's data.
  ObjectWalk<QPDFObjectHandle> pages;
  pages.push(pdf.getRoot().getKey("/Pages"));
  for (QPDFObjectHandle o; pages.next(o);) {
    QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
    std::vector<QPDFObjectHandle> values;
    if (dict.isDictionary()) {
      if (dict.hasKey("/EF")) return false;
      for (auto [key, value] : dict.ditems())
        if (key != "/Parent") values.push_back(value);  // the tree above is walked from its root
    } else if (dict.isArray()) {
      values = dict.getArrayAsVector();
    }
    for (QPDFObjectHandle value : values) {
      if (!value.isArray() && !value.isDictionary() && !value.isStream()) continue;
      if (value.isIndirect()) pages.push(value.getObjGen(), value);
      else pages.push(value);
      if (pages.cut()) return false;
    }
  }
  return !pages.cut();
}

}  // namespace pdfimpl
