// A file's cross-reference read straight from its bytes, so that a plain file is opened without
// QPDF: QPDF keeps some 64 bytes for every object the table lists, which on a long document is
// more than the job holds for its pages. The reader takes only what it is sure of: tables and
// cross-reference streams of the usual forms, chained by /Prev. A file with anything else (a hybrid
// file, encryption, a table that does not parse, an entry beyond /Size, a loop) is opened by QPDF, as
// is any file once the job asks QPDF for one of its objects.
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_xref.h"

#include <set>

namespace pdfimpl {
namespace {

// An unsigned number written in digits at p.
bool number(const char*& p, const char* end, unsigned long long& v) {
  const char* s = p;
  v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (p - s >= 18) return false;
    v = v * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  return p > s && (p == end || !is_regular(*p));
}

bool keyword(const char*& p, const char* end, std::string_view w) {
  if (static_cast<size_t>(end - p) < w.size() || std::string_view(p, w.size()) != w) return false;
  if (p + w.size() < end && is_regular(p[w.size()])) return false;
  p += w.size();
  return true;
}

struct Section {
  std::string trailer;  // the dictionary's text
  std::vector<std::pair<unsigned long long, XrefEntry>> entries;  // in the order the section gives them
  bool past_bound = false;  // a cross-reference stream that decodes past what its entries hold
};

// A classic table from just past its "xref" keyword, and its trailer.
bool read_table(const char* p, const char* end, Section& s) {
  for (;;) {
    p = skip_space(p, end);
    if (keyword(p, end, "trailer")) break;
    unsigned long long first = 0, count = 0;
    if (!number(p, end, first)) return false;
    p = skip_space(p, end);
    if (!number(p, end, count) || count > 10000000) return false;
    // Room for the subsection's rows, as many as its bytes hold at twenty a row: a long table grown
    // by doubling touched twice its size of fresh memory.
    const size_t want = s.entries.size() + std::min<size_t>(count, static_cast<size_t>(end - p) / 20 + 1);
    if (want > s.entries.capacity()) s.entries.reserve(std::max(want, 2 * s.entries.capacity()));
    for (unsigned long long k = 0; k < count; ++k) {
      unsigned long long offset = 0, gen = 0;
      p = skip_space(p, end);
      if (!number(p, end, offset)) return false;
      p = skip_space(p, end);
      if (!number(p, end, gen) || gen > 65535) return false;
      p = skip_space(p, end);
      if (p >= end || (*p != 'n' && *p != 'f')) return false;
      XrefEntry e;
      e.set_offset(*p == 'n' ? 1 : 3, offset, static_cast<unsigned short>(gen));
      ++p;
      if (p < end && is_regular(*p)) return false;
      s.entries.emplace_back(first + k, e);
    }
  }
  p = skip_space(p, end);
  const char* from = p;
  if (!raw_value_end(p, end)) return false;
  s.trailer.assign(from, static_cast<size_t>(p - from));
  return s.trailer.size() >= 2 && s.trailer[0] == '<' && s.trailer[1] == '<';
}

// Rows of a cross-reference stream undone from the PNG predictors (one filter byte a row).
bool unpredict(std::string& data, size_t columns) {
  const size_t row = columns + 1;
  if (columns == 0 || data.size() % row != 0) return false;
  std::string out;
  out.reserve(data.size() / row * columns);
  std::string previous(columns, '\0');
  for (size_t at = 0; at < data.size(); at += row) {
    const unsigned char filter = static_cast<unsigned char>(data[at]);
    std::string cur(data, at + 1, columns);
    for (size_t i = 0; i < columns; ++i) {
      const int a = i > 0 ? static_cast<unsigned char>(cur[i - 1]) : 0;
      const int b = static_cast<unsigned char>(previous[i]);
      const int c = i > 0 ? static_cast<unsigned char>(previous[i - 1]) : 0;
      int x = static_cast<unsigned char>(cur[i]);
      switch (filter) {
        case 0: break;
        case 1: x += a; break;
        case 2: x += b; break;
        case 3: x += (a + b) / 2; break;
        case 4: {
          const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
          x += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return false;
      }
      cur[i] = static_cast<char>(x & 0xff);
    }
    out += cur;
    previous.swap(cur);
  }
  data.swap(out);
  return true;
}

long long integer_of(const std::string& text, bool& ok) {
  const char* p = text.data();
  const char* end = p + text.size();
  p = skip_space(p, end);
  unsigned long long v = 0;
  ok = number(p, end, v) && skip_space(p, end) == end;
  return static_cast<long long>(v);
}

// What a cross-reference stream's data may decode to (v as for past_its_entries below): its
// entries, and a megabyte beside them.
unsigned long long entries_bound(const std::string* v) {
  std::vector<unsigned long long> w, index;
  unsigned long long width = 0, entries = 0;
  if (raw_numbers(v[1], w))
    for (unsigned long long x : w) width += std::min<unsigned long long>(x, 8);
  bool ok = false;
  if (!v[2].empty() && raw_numbers(v[2], index))
    for (size_t k = 1; k < index.size(); k += 2) entries += std::min<unsigned long long>(index[k], 50000000);
  else if (const long long n = integer_of(v[3], ok); ok && n > 0)
    entries = static_cast<unsigned long long>(std::min(n, 50000000LL));
  return width * entries + (1u << 20);
}

// Whether the data of a cross-reference stream from p (its dictionary's values v: /Type, /W, /Index,
// /Size, /Filter, /DecodeParms, /Length; length: its /Length where that is a number within the
// file) decode past what its entries hold, a megabyte beside them for what writers leave after:
// QPDF decodes such a stream whole before it reads an entry (a few bytes of chained filters can
// stand for petabytes), where viewers read its entries alone. Decoded only where its filters could
// make that much of its stored bytes (those up to its endstream where /Length is not found).
bool past_its_entries(const char* p, const char* end, long long length, const std::string* v) {
  if (v[4].empty()) return false;
  const unsigned long long most = entries_bound(v);
  size_t stored = 0;
  const char* after = length >= 0 ? skip_space(p + length, end) : end;
  if (length >= 0 && keyword(after, end, "endstream")) {
    stored = static_cast<size_t>(length);
  } else {
    const size_t at = std::string_view(p, static_cast<size_t>(end - p)).find("endstream");
    stored = at == std::string_view::npos ? static_cast<size_t>(end - p) : at;
  }
  QPDFObjectHandle filter, parms;
  try {
    filter = QPDFObjectHandle::parse(v[4]);
    parms = v[5].empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::parse(v[5]);
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
    return false;  // nothing QPDF decodes either
  }
  if (static_cast<double>(stored) * decode_growth(filter) <= static_cast<double>(most)) return false;
  // Decoded by QPDF's filters, as QPDF decodes it, in a document of the reader's own (the layer is
  // used from one thread).
  static QPDF* scratch = [] {
    auto* q = new QPDF;
    q->emptyPDF();
    return q;
  }();
  static QPDFObjectHandle stream = scratch->newStream();
  stream.replaceStreamData(std::string(p, stored), filter, parms);
  DecodeBound bound(nullptr, static_cast<size_t>(most));
  bool filtered = false;
  try {
    pipe_stream(stream, &bound, &filtered, qpdf_dl_specialized, true);
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
  }
  stream.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return bound.over();
}

// A cross-reference stream at p ("N G obj" onwards): its entries and its dictionary.
bool read_stream(const char* p, const char* end, Section& s) {
  unsigned long long n = 0, g = 0;
  p = skip_space(p, end);
  if (!number(p, end, n)) return false;
  p = skip_space(p, end);
  if (!number(p, end, g)) return false;
  p = skip_space(p, end);
  if (!keyword(p, end, "obj")) return false;
  p = skip_space(p, end);
  const char* from = p;
  if (!raw_value_end(p, end)) return false;
  s.trailer.assign(from, static_cast<size_t>(p - from));
  static const std::string_view keys[] = {"/Type", "/W", "/Index", "/Size", "/Filter", "/DecodeParms", "/Length"};
  std::string v[7];
  if (!raw_text_values(s.trailer, keys, v, 7)) return false;
  if (v[0] != "/XRef") return false;
  p = skip_space(p, end);
  if (!keyword(p, end, "stream")) return false;
  bool ok = false;
  const long long length = integer_of(v[6], ok);  // a reference would need this table to read
  p = stream_data_start(p, end);
  const bool sound = ok && length >= 0 && length <= end - p;
  const bool flate = v[4] == "/FlateDecode" || v[4] == "[/FlateDecode ]" || v[4] == "[/FlateDecode]";
  std::string data;
  // Flate data of a sound length that inflate whole within what past_its_entries weighs are within
  // it: inflated once (QPDF's decoding for the weighing cost as much again), and read where they
  // were inflated.
  Bytes inflated_data;
  bool inflated = false;
  if (flate && sound) {
    const char* after = skip_space(p + length, end);
    inflated = keyword(after, end, "endstream") &&
               inflate_bytes(p, static_cast<size_t>(length), inflated_data, entries_bound(v));
  }
  if (!inflated && past_its_entries(p, end, sound ? length : -1, v)) {
    s.past_bound = true;
    return false;
  }
  if (!sound) return false;
  const char* after = skip_space(p + length, end);
  if (!keyword(after, end, "endstream")) return false;
  if (!inflated) {
    data.assign(p, static_cast<size_t>(length));
    if (!v[4].empty()) {
      if (!flate) return false;
      std::string whole;
      if (!inflate_data(data.data(), data.size(), whole)) return false;
      data.swap(whole);
    }
  }
  std::string_view rows = inflated ? std::string_view(inflated_data.data(), inflated_data.size()) : std::string_view(data);
  // The widths of the three fields.
  std::vector<unsigned long long> w;
  if (!raw_numbers(v[1], w) || w.size() != 3) return false;
  size_t width = 0;
  for (unsigned long long x : w) {
    if (x > 8) return false;
    width += static_cast<size_t>(x);
  }
  if (width == 0) return false;
  if (!v[5].empty()) {
    static const std::string_view parm_keys[] = {"/Predictor", "/Columns", "/Colors", "/BitsPerComponent"};
    std::string parm[4];
    if (!raw_text_values(v[5], parm_keys, parm, 4)) return false;
    bool okp = true;
    const long long predictor = parm[0].empty() ? 1 : integer_of(parm[0], okp);
    const long long columns = parm[1].empty() ? 1 : integer_of(parm[1], okp);
    if (!okp || (!parm[2].empty() && parm[2] != "1") || (!parm[3].empty() && parm[3] != "8")) return false;
    if (predictor >= 10) {
      if (inflated) data.assign(rows);
      if (static_cast<size_t>(columns) != width || !unpredict(data, width)) return false;
      rows = data;
    } else if (predictor != 1) {
      return false;
    }
  }
  const long long size = integer_of(v[3], ok);
  if (!ok || size <= 0 || size > 50000000) return false;
  std::vector<unsigned long long> index;
  if (v[2].empty()) index = {0, static_cast<unsigned long long>(size)};
  else if (!raw_numbers(v[2], index) || index.size() % 2 != 0) return false;
  size_t at = 0;
  auto field = [&](unsigned long long bytes, unsigned long long fallback) {
    if (bytes == 0) return fallback;
    unsigned long long x = 0;
    for (unsigned long long k = 0; k < bytes; ++k) x = (x << 8) | static_cast<unsigned char>(rows[at++]);
    return x;
  };
  // The entries taken at their count (no more than the data hold): a book's table grown by
  // doubling touched twice its size of fresh memory.
  unsigned long long listed = 0;
  for (size_t k = 1; k < index.size(); k += 2) listed += std::min<unsigned long long>(index[k], 50000000);
  s.entries.reserve(static_cast<size_t>(std::min<unsigned long long>(listed, rows.size() / width)));
  for (size_t k = 0; k < index.size(); k += 2) {
    if (index[k + 1] > 50000000) return false;
    for (unsigned long long i = 0; i < index[k + 1]; ++i) {
      if (rows.size() - at < width) return false;
      const unsigned long long type = field(w[0], 1), f1 = field(w[1], 0), f2 = field(w[2], 0);
      XrefEntry e;
      if (type == 0) {
        e.set_type(3);
      } else if (type == 1) {
        if (f2 > 65535) return false;
        e.set_offset(1, f1, static_cast<unsigned short>(f2));
      } else if (type == 2) {
        if (f2 > 0xffffffffu) return false;
        e.set_in_stream(f1, f2);
      } else {
        return false;  // QPDF stops at a type it does not know
      }
      s.entries.emplace_back(index[k] + i, e);
    }
  }
  return true;
}

// The generation the bytes give object n where a table puts it (`at`, in the bytes): that of the
// header "n G obj" standing there, -1 where none of n does.
long long header_generation(const char* data, size_t size, long long at, unsigned long long n) {
  if (at < 0 || static_cast<unsigned long long>(at) >= size) return -1;
  const char* p = data + at;
  const char* const end = data + size;
  unsigned long long num = 0, gen = 0;
  if (!number(p, end, num) || num != n) return -1;
  p = skip_space(p, end);
  if (!number(p, end, gen)) return -1;
  p = skip_space(p, end);
  return keyword(p, end, "obj") ? static_cast<long long>(gen) : -1;
}

// The table of the bytes, its offsets counted from `frame` (where offset 0 lies: the header's
// place, or before the file's start when its header was taken off).
bool read_table_at(const char* data, size_t size, long long frame, XrefTable& out, bool* encrypted = nullptr) {
  const char* const end = data + size;
  // "startxref" within the file's last kilobyte or so, as QPDF looks for it.
  const size_t tail = std::min<size_t>(size, 1054);
  const std::string_view last(end - tail, tail);
  const size_t at = last.rfind("startxref");
  if (at == std::string_view::npos) return false;
  const char* p = skip_space(last.data() + at + 9, end);
  unsigned long long offset = 0;
  if (!number(p, end, offset)) return false;
  out.newest = offset;
  std::set<unsigned long long> seen;
  // Every section first, newest first: the table is then sized by the objects they list, not by
  // what /Size claims.
  std::vector<Section> sections;
  long long size_limit = -1;
  for (;;) {
    const long long here = static_cast<long long>(offset) + frame;
    if (offset == 0 || here <= 0 || here >= static_cast<long long>(size) || !seen.insert(offset).second ||
        seen.size() > 1000)
      return false;
    const char* q = skip_space(data + here, end);
    Section s;
    if (keyword(q, end, "xref")) {
      if (!read_table(q, end, s)) return false;
    } else if (!read_stream(data + here, end, s)) {
      out.past_bound = s.past_bound;
      return false;
    }
    static const std::string_view keys[] = {"/Size", "/Root", "/Prev", "/XRefStm", "/Encrypt", "/ID", "/Info"};
    std::string v[7];
    if (!raw_text_values(s.trailer, keys, v, 7)) return false;
    // A hybrid file and an encrypted one are QPDF's to read; what a section names as /Encrypt, the
    // newest or an older one, is kept: where the file holds it, its objects need its key.
    if (!v[4].empty() && !(encrypted && *encrypted)) {
      QPDFObjGen named;
      out.encrypt_named.push_back(raw_reference(v[4], named) ? named : QPDFObjGen());
    }
    if (!v[3].empty()) {
      // A hybrid file's stream of entries, which QPDF reads as well.
      unsigned long long stm = 0;
      const char* at = v[3].data();
      const long long from = number(at, v[3].data() + v[3].size(), stm) ? static_cast<long long>(stm) + frame : -1;
      Section hidden;
      if (from > 0 && from < static_cast<long long>(size) && !read_stream(data + from, end, hidden))
        out.past_bound = hidden.past_bound;
      return false;
    }
    if (!v[4].empty() && !encrypted) return false;
    // Where asked for, an encrypted file's table is read on: the names above are what a plain
    // reading gives (it ends at the first).
    if (!v[4].empty()) *encrypted = true;
    bool ok = false;
    const long long size_here = integer_of(v[0], ok);
    if (!ok || size_here <= 0 || size_here > 50000000) return false;
    if (sections.empty()) {
      // The newest section's trailer is the document's.
      out.encrypt_text = v[4];
      size_limit = size_here;
      if (!raw_reference(v[1], out.root)) return false;
      // The document information: a reference, or none; anything else is QPDF's to read.
      out.info_sure = v[6].empty() || raw_reference(v[6], out.info);
      if (!v[5].empty()) {
        std::vector<std::string> ids;
        if (!raw_strings(v[5], ids)) return false;
        if (ids.size() == 2) {
          out.id[0] = ids[0];
          out.id[1] = ids[1];
          out.has_id = true;
        }
      }
    }
    sections.push_back(std::move(s));
    if (v[2].empty()) break;
    const long long prev = integer_of(v[2], ok);
    if (!ok) return false;
    offset = static_cast<unsigned long long>(prev);
  }
  size_t listed = 0;
  unsigned long long highest = 0;
  for (const Section& s : sections)
    for (const auto& [number, e] : s.entries) {
      // An entry beyond the document's size: QPDF may read it otherwise.
      if (number >= static_cast<unsigned long long>(size_limit)) return false;
      ++listed;
      if (e.type() != 3) highest = std::max(highest, number);
    }
  // Indexed by object number: numbers far sparser than the entries listing them (a damaged or
  // hostile table) are left to QPDF rather than given a vector of that length.
  if (highest > 4 * listed + 4096) return false;
  std::vector<XrefEntry> entries(static_cast<size_t>(highest) + 1);
  std::vector<char> taken(entries.size(), 0);  // an object number a newer section already gave (or freed)
  std::set<unsigned long long> freed_above;     // numbers past the highest in use that a section frees
  std::vector<size_t> generations;              // entries in use under a generation other than 0
  for (const Section& s : sections)
    for (const auto& [number, e] : s.entries) {
      if (number == 0) continue;
      if (number > highest) {
        if (e.type() == 3) freed_above.insert(number);
        continue;
      }
      if (taken[number]) continue;  // a newer section has it: that one counts
      taken[number] = 1;
      if (e.type() == 3) {
        out.freed.push_back(static_cast<int>(number));
        continue;
      }
      entries[number] = e;
      if (e.type() == 1 && e.gen() != 0) generations.push_back(static_cast<size_t>(number));
    }
  std::sort(out.freed.begin(), out.freed.end());
  for (unsigned long long n : freed_above) out.freed.push_back(static_cast<int>(n));
  // A generation other than 0 is rare (a number used again after its object was deleted): where
  // the object at such an entry's offset is written under another one, the table's generations
  // are not the file's (writers that number them apart from the objects), and viewers read the file
  // by the objects they find. So is it read then: rebuilt from its objects (see generations_lie).
  for (size_t n : generations) {
    const XrefEntry& e = entries[n];
    const long long gen = header_generation(data, size, static_cast<long long>(e.where()) + frame, n);
    if (gen >= 0 && gen != e.gen()) {
      out.generations_lie = true;
      return false;
    }
  }
  out.entries = std::move(entries);
  return true;
}

}  // namespace

bool read_xref(const char* data, size_t size, XrefTable& out, XrefTable* encrypted_table) {
  out.encrypt_named.clear();
  out.freed.clear();
  out.generations_lie = false;
  out.past_bound = false;
  if (encrypted_table) encrypted_table->entries.clear(), encrypted_table->freed.clear();
  // One reading at frame into t: true where it is a plain file's. An encrypted file's table, where
  // asked for, goes to encrypted_table (the first read so), t left as a refused reading leaves it.
  bool kept = false;
  auto read_at = [&](long long frame, XrefTable& t) {
    bool encrypted = false;
    if (!read_table_at(data, size, frame, t, encrypted_table ? &encrypted : nullptr)) return false;
    if (!encrypted) return true;
    if (!kept) {
      encrypted_table->entries = std::move(t.entries);
      encrypted_table->freed = std::move(t.freed);
      encrypted_table->frame = frame;
      encrypted_table->newest = t.newest;
      encrypted_table->encrypt_text = std::move(t.encrypt_text);
      encrypted_table->root = t.root;
      encrypted_table->has_id = t.has_id;
      encrypted_table->id[0] = t.id[0];
      encrypted_table->id[1] = t.id[1];
      encrypted_table->info = t.info;
      encrypted_table->info_sure = t.info_sure;
      kept = true;
    }
    t.entries.clear();
    t.freed.clear();
    return false;
  };
  // Offsets count from the header, as QPDF reads them; where they do not fit so (they count from
  // the file's start), as they stand, as before.
  const long long header = header_at(data, size);
  if (header > 0) {
    XrefTable shifted;
    if (read_at(header, shifted)) {
      shifted.frame = header;
      out = std::move(shifted);
      return true;
    }
    out.encrypt_named = std::move(shifted.encrypt_named);
    if (shifted.generations_lie || shifted.past_bound) {
      out.generations_lie = shifted.generations_lie;
      out.past_bound = shifted.past_bound;
      return false;
    }
  }
  // A file whose header was taken off (a mail or transfer tool's doing): every offset misses its
  // object by the header's length.
  out.frame = header < 0 ? -removed_header(data, size) : 0;
  return read_at(out.frame, out);
}

}  // namespace pdfimpl
