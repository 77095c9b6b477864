// Input objects in the output: the one way every object a job uses reaches it. Each is read from
// the file's bytes where the byte reader is sure of it (located at its offset under its own header,
// a stream's data where QPDF starts them and as long as its /Length says), else as QPDF reads it,
// which repairs what it can; a page whose object neither reading gives is refused by name. QPDF keeps
// every object it parses until the file is closed, and resolving one object of an object stream
// parses all of that stream's objects, so the output holds only what the layer changes (page
// dictionaries, their resources and annotations, forms): every other input object it leads to is
// stood in for by a reserved object of the output, and the writer copies that object's value,
// references renumbered, when it writes the file (pdflib_write.cpp).
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_walk.h"
#include "shared/pdf/pdflib_write.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Count.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_set>

using Impl = PdfLib::Impl;

namespace {

// What the output holds for an input object it does not change: a reference to its stand-in.
QPDFObjectHandle value_of(Impl& d, Impl::ImportFile& f, QPDFObjectHandle v, std::string_view skip_key, int depth) {
  // At the top, the object's own value; below it, what it refers to stood in for.
  if (depth > 0 && v.isIndirect()) return d.stand_in(f, v.getObjGen());
  // QPDF's parser nests values no deeper than this either.
  if (depth > 500) return QPDFObjectHandle::newNull();
  if (v.isArray()) {
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle item : v.getArrayAsVector()) items.push_back(value_of(d, f, item, {}, depth + 1));
    return QPDFObjectHandle::newArray(items);
  }
  if (v.isDictionary()) {
    QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
    for (auto& [key, item] : v.getDictAsMap()) {
      // A reference stays one, whatever QPDF reads it as (a stream it cannot give is read otherwise),
      // as the bytes give it.
      if ((item.isNull() && !item.isIndirect()) || (!skip_key.empty() && key == skip_key)) continue;
      out.replaceKey(key, value_of(d, f, item, {}, depth + 1));
    }
    return out;
  }
  if (v.isNull() || !v.isInitialized()) return QPDFObjectHandle::newNull();
  return v.shallowCopy();
}

// Stream data of the output read when it is written: an input stream's encoded data as they are.
class InputBytes : public QPDFObjectHandle::StreamDataProvider {
public:
  explicit InputBytes(Impl::StreamBytes bytes) : bytes_(std::move(bytes)) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override {
    std::string held;
    const char* data = nullptr;
    size_t size = 0;
    if (!Impl::read_bytes(bytes_, held, data, size))
      throw pdfimpl::Refusal(pdfimpl::damaged_file());
    p->write(reinterpret_cast<const unsigned char*>(data), size);
    p->finish();
    // Read from the mapping (a page's content scanned as it is drawn on): counted, so that its
    // pages are given back as the job goes.
    if (bytes_.index) pdfimpl::done_with(*bytes_.index, bytes_.data, bytes_.size);
  }

private:
  Impl::StreamBytes bytes_;
};

}  // namespace

std::shared_ptr<QPDFObjectHandle::StreamDataProvider> PdfLib::Impl::input_bytes(StreamBytes bytes) {
  return std::make_shared<InputBytes>(std::move(bytes));
}

void PdfLib::Impl::check_cut(const ImportFile& f) {
  if (f.cut()) throw pdfimpl::Refusal(pdfimpl::changed_under_job(f.path));
}

void PdfLib::Impl::unreadable(const ImportFile* f) const {
  if (f) check_cut(*f);
  if (reading_page >= 0) throw pdfimpl::Refusal(QStringLiteral("Page %1 cannot be read.").arg(reading_page + 1));
  throw pdfimpl::Refusal(pdfimpl::damaged_file());
}

const Impl::Source* PdfLib::Impl::source_of(QPDFObjectHandle o) const {
  if (!o.isIndirect()) return nullptr;
  auto it = sources.find(o.getObjGen());
  if (it != sources.end()) return &it->second;
  const uint32_t slot = pages.slot_of(o.getObjGen());
  return slot != kNoSlot && pages.slot(slot).is_copy() ? &pages.slot(slot).source : nullptr;
}

bool PdfLib::Impl::is_stand_in(QPDFObjectHandle o, const Source** src) const {
  const Source* s = source_of(o);
  if (!s || s->kind != Source::kStandIn) return false;
  if (src) *src = s;
  return true;
}

QPDFObjectHandle PdfLib::Impl::made_of(const ImportFile& f, QPDFObjGen og) const {
  auto it = made.find(InputKey{&f, og});
  return it == made.end() ? QPDFObjectHandle() : it->second;
}

QPDFObjectHandle PdfLib::Impl::stand_in(ImportFile& f, QPDFObjGen og) {
  auto [it, added] = made.try_emplace(InputKey{&f, og});
  if (!added) {
    // Named again: no longer named once only (see single_use), nor fresh for the page being read
    // if it was made for it (the page names it twice).
    auto again = [&](std::vector<QPDFObjectHandle>& v) {
      for (size_t i = 0; i < v.size(); ++i)
        if (v[i].getObjGen() == it->second.getObjGen()) {
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
    };
    if (!single_use.empty()) again(single_use);
    if (fresh_stand_ins) named_again.push_back(it->second.getObjGen());
    return it->second;
  }
  if (spare_stand_ins.empty()) {
    it->second = QPDFObjectHandle::newReserved(out.get());
  } else {
    it->second = spare_stand_ins.back();
    spare_stand_ins.pop_back();
  }
  Source s;
  s.file = &f;
  s.og = og;
  sources.emplace(it->second.getObjGen(), s);
  if (fresh_stand_ins) fresh_stand_ins->push_back(it->second);
  return it->second;
}

bool PdfLib::Impl::single_use_of(QPDFObjectHandle page, QPDFObjectHandle h) const {
  return single_use_page == page.getObjGen() && h.isIndirect() &&
         std::any_of(single_use.begin(), single_use.end(),
                     [&](const QPDFObjectHandle& u) { return u.getObjGen() == h.getObjGen(); });
}

void PdfLib::Impl::retire_single_use(QPDFObjectHandle page, QPDFObjectHandle h) {
  if (!single_use_of(page, h)) return;
  for (size_t i = 0; i < single_use.size(); ++i) {
    if (single_use[i].getObjGen() != h.getObjGen()) continue;
    single_use.erase(single_use.begin() + static_cast<std::ptrdiff_t>(i));
    retire_stand_ins({h}, QPDFObjectHandle::newNull());
    return;
  }
}

void PdfLib::Impl::retire_stand_ins(const std::vector<QPDFObjectHandle>& fresh, QPDFObjectHandle page) {
  if (fresh.empty()) return;
  std::unordered_set<QPDFObjGen, pdfimpl::ObjGenHash> used;
  std::vector<QPDFObjectHandle> todo;
  // A reference is used (what it leads to was not made by the page's parse); a dictionary or array
  // written in place is looked into; anything else holds none.
  auto take = [&](QPDFObjectHandle v) {
    if (v.isIndirect()) used.insert(v.getObjGen());
    else if (v.isDictionary() || v.isArray()) todo.push_back(v);
  };
  take(page);
  while (!todo.empty()) {
    QPDFObjectHandle o = todo.back();
    todo.pop_back();
    if (o.isDictionary()) {
      for (auto& [key, v] : o.getDictAsMap()) take(v);
    } else {
      const int n = o.getArrayNItems();
      for (int i = 0; i < n; ++i) take(o.getArrayItem(i));
    }
  }
  for (QPDFObjectHandle h : fresh) {
    const QPDFObjGen og = h.getObjGen();
    if (used.count(og)) continue;
    auto s = sources.find(og);
    if (s == sources.end() || s->second.kind != Source::kStandIn) continue;
    auto m = made.find(InputKey{s->second.file, s->second.og});
    if (m != made.end() && m->second.getObjGen() == og) made.erase(m);
    sources.erase(s);
    spare_stand_ins.push_back(h);
  }
}

QPDFObjectHandle PdfLib::Impl::input_value(ImportFile& f, QPDFObjGen og, bool* stream, std::string_view skip_key,
                                           pdfimpl::SharedValues* shared) {
  check_cut(f);
  // What the file's end cuts short was lost with the rest: never read as far as it goes.
  if (f.cut_short_is(og)) lost(f);
  if (stream) *stream = false;
  QPDFObjectHandle v;
  if (f.index &&
      pdfimpl::parse_object(*f.index, og, v, [&](QPDFObjGen r) { return stand_in(f, r); }, stream, skip_key, shared))
    return v;
  if (shared) shared->told_read = false;
  // QPDF's reading, which finds misplaced objects again and reads what the byte reader declined.
  QPDFObjectHandle o = f.qpdf().getObject(og);
  if (o.isNull() && f.mend_packed(og)) o = f.qpdf().getObject(og);
  if (o.isNull()) {
    // QPDF reads as null a stream whose /Length it cannot resolve (it refers to the stream itself),
    // and an object holding a whole number beyond 64 bits; viewers read the stream up to its
    // "endstream" and the number as a real, and so does the layer.
    const char* b = nullptr;
    const char* e = nullptr;
    const char* data = nullptr;
    size_t size = 0;
    QPDFObjectHandle value;
    bool is_stream = false;
    if (object_bytes(f, og, b, e) &&
        pdfimpl::parse_top_object(b, e, value, [&](QPDFObjGen r) { return stand_in(f, r); }, &is_stream, skip_key) &&
        !value.isNull() && (!is_stream || pdfimpl::raw_stream_to_endstream(b, e, data, size))) {
      if (stream) *stream = is_stream;
      return value;
    }
    return QPDFObjectHandle();
  }
  if (o.isStream()) {
    if (stream) *stream = true;
    o = o.getDict();
  }
  return value_of(*this, f, o, skip_key, 0);
}

void PdfLib::Impl::lost(const ImportFile& f) const {
  check_cut(f);
  // Said of the file, whichever reading met it first (a page's dictionary, or what it refers to as
  // the output is written).
  f.lost_seen = true;
  throw pdfimpl::Refusal(pdfimpl::damaged_file());
}

bool PdfLib::Impl::lost_with_cut(ImportFile& f, QPDFObjGen og) {
  // The object the file's end cuts short, whatever QPDF makes of it; what the file reads as
  // nothing: neither QPDF nor the bytes give a value (an object written as a null is one). One the
  // table gives as free is a null by the table's word, not something a cut took.
  if (f.cut_short_is(og)) return true;
  if (!f.end_cut || f.freed(og)) return false;
  if (input_value(f, og).isInitialized()) return false;
  return !f.data || pdfimpl::held_value(f.data, f.size, og) != pdfimpl::Held::kSimple;
}

bool PdfLib::Impl::stream_bytes(ImportFile& f, QPDFObjGen og, StreamBytes& out) {
  check_cut(f);
  out = StreamBytes{};
  if (f.index && pdfimpl::stream_data(*f.index, og, out.data, out.size, &out.key)) {
    out.index = f.index;
    return true;
  }
  QPDFObjectHandle s = f.qpdf().getObject(og);
  const char* b = nullptr;
  const char* e = nullptr;
  if (s.isStream()) {
    // Where its /Length is wrong, QPDF ends the data at the first "endstream" it meets, one within
    // the data too (a content stream's string holding the word): the page would lose the rest.
    // Viewers read on to the one that ends the object, and so does the layer where QPDF stops short.
    // Where /Length is right and the keyword after it damaged, QPDF takes in what follows up to
    // "endobj"; viewers end the data at /Length, and so does the layer.
    out.qpdf = s;
    QPDFObjectHandle length_value = s.getDict().getKey("/Length");
    const long long length = length_value.isInteger() ? length_value.getIntValue() : -1;
    const char* data = nullptr;
    size_t size = 0;
    bool by_length = false;
    const int told = object_bytes(f, og, b, e) ? pdfimpl::raw_length_told(b, e, length) : -1;
    if (told > 0) {
      out.expected = length;  // what QPDF's reading must give
    } else if (told == 0 && pdfimpl::raw_stream_to_endstream(b, e, data, size, length, &by_length)) {
      if (by_length) {
        out = StreamBytes{data, size, {}, f.index, -1, {}};
        return true;
      }
      // Counted as QPDF reads them, not held.
      size_t qpdf_size = 0;
      try {
        Pl_Discard none;
        Pl_Count count("stream length", &none);
        if (pipe_raw(s, &count)) qpdf_size = static_cast<size_t>(count.getCount());
      } catch (const std::exception&) {
        rethrow_out_of_memory();
      }
      if (qpdf_size < size) out = StreamBytes{data, size, {}, f.index, -1, {}};
    }
    return true;
  }
  // Neither reading gives it (its /Length refers to the stream itself, say): up to its
  // "endstream", as viewers read it, rather than drawn as nothing.
  if (!object_bytes(f, og, b, e) || !pdfimpl::raw_stream_to_endstream(b, e, out.data, out.size)) return false;
  out.index = f.index;
  return true;
}

bool PdfLib::Impl::object_bytes(ImportFile& f, QPDFObjGen og, const char*& b, const char*& e) {
  check_cut(f);
  // An encrypted file's bytes are no stream's data as they stand (and its objects are read as
  // QPDF reads them where the byte reader declined them).
  if (f.index && pdfimpl::index_keyed(*f.index)) return false;
  if (f.index) {
    bool top = false;
    return pdfimpl::locate_object(*f.index, og, b, e, top) && top;
  }
  // An encrypted file's bytes are no stream's data as they stand.
  if (!f.data || f.qpdf().isEncrypted()) return false;
  if (!f.qpdf_offsets_read) {
    f.qpdf_offsets_read = true;
    try {
      // QPDF counts offsets from the header, wherever it stands (or stood).
      const long long frame = pdfimpl::offsets_frame(f.data, f.size);
      for (const auto& [at, entry] : f.qpdf().getXRefTable())
        if (entry.getType() == 1) f.qpdf_offsets.emplace(at, entry.getOffset() + frame);
    } catch (const std::exception& e) {
      f.qpdf_offsets.clear();
      if (out_of_memory(e)) {
        f.qpdf_offsets_read = false;  // read again by a job with the room
        throw;
      }
    }
  }
  auto it = f.qpdf_offsets.find(og);
  if (it == f.qpdf_offsets.end() || it->second < 0) return false;
  b = pdfimpl::raw_object_at(f.data, f.size, static_cast<unsigned long long>(it->second), og);
  e = f.data + f.size;
  return b != nullptr;
}

namespace {

// A stream's own crypt filter whose parameters name no filter (none given, or no /Name) is
// /Identity, its data in the clear, as the format has it and viewers read it; QPDF decrypts such
// data with the file's own filter, and reads a named one only from parameters that give their
// /Type. In QPDF's reading of an encrypted file, the parameters are given both, so that it reads
// the data as the stream says.
void crypt_filter_named(QPDFObjectHandle s) {
  QPDF* owner = s.getOwningQPDF();
  if (!owner || !owner->isEncrypted()) return;
  QPDFObjectHandle dict = s.getDict();
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (!filter.isNameAndEquals("/Crypt") && !filter.isArray()) return;
  std::vector<QPDFObjectHandle> names = filter.isArray() ? filter.getArrayAsVector() : std::vector{filter};
  const auto at = std::find_if(names.begin(), names.end(), [](QPDFObjectHandle n) { return n.isNameAndEquals("/Crypt"); });
  if (at == names.end()) return;
  const size_t i = static_cast<size_t>(at - names.begin());
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  auto named = [](QPDFObjectHandle given, bool typed) {
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle name = given.isDictionary() ? given.getKey("/Name") : QPDFObjectHandle::newNull();
    if (typed) p.replaceKey("/Type", QPDFObjectHandle::newName("/CryptFilterDecodeParms"));
    p.replaceKey("/Name", name.isName() ? name : QPDFObjectHandle::newName("/Identity"));
    return p;
  };
  if (names.size() == 1 && !parms.isArray()) {
    QPDFObjectHandle own = named(parms, true);
    if (!parms.isDictionary() || parms.unparseResolved() != own.unparseResolved()) dict.replaceKey("/DecodeParms", own);
    return;
  }
  if (parms.isDictionary()) return;  // one dictionary for several filters: no reading of it is sure
  // One parameter each filter: the crypt filter's with its name.
  std::vector<QPDFObjectHandle> each = parms.isArray() ? parms.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
  each.resize(names.size(), QPDFObjectHandle::newNull());
  QPDFObjectHandle name = each[i].isDictionary() ? each[i].getKey("/Name") : QPDFObjectHandle::newNull();
  if (name.isName()) return;
  each[i] = named(each[i], false);
  dict.replaceKey("/DecodeParms", QPDFObjectHandle::newArray(each));
}

}  // namespace

bool pdfimpl::pipe_stream(QPDFObjectHandle s, Pipeline* p, bool* filtered, qpdf_stream_decode_level_e level,
                          bool suppress_warnings) {
  crypt_filter_named(s);
  const unsigned long long failures = memory_failures();
  try {
    const bool whole = s.pipeStreamData(p, filtered, 0, level, suppress_warnings, false);
    if (memory_failures() != failures) throw std::bad_alloc();
    return whole;
  } catch (const std::exception& e) {
    // Whatever QPDF made of memory running out (damage, say) is memory running out.
    if (!out_of_memory(e) && memory_failures() != failures) throw std::bad_alloc();
    throw;
  }
}

bool pdfimpl::decode_within(QPDFObjectHandle s, size_t most, std::string& out, qpdf_stream_decode_level_e level,
                            bool& over) {
  out.clear();
  Pl_String sink("bounded stream", nullptr, out);
  DecodeBound bound(&sink, most);
  bool filtered = false;
  try {
    pipe_stream(s, &bound, &filtered, level, true);
  } catch (const std::exception&) {
    // QPDF passes on what stops the bound where it reads the data itself; else it ends here.
    if (!bound.over()) throw;
  }
  over = bound.over();
  // Stopped, QPDF has not said yet whether it undoes them: what passed was decoded.
  return filtered || over;
}

double pdfimpl::decode_growth(QPDFObjectHandle filter, size_t stages) {
  std::vector<QPDFObjectHandle> names = filter.isArray() ? filter.getArrayAsVector() : std::vector<QPDFObjectHandle>{filter};
  double g = 1;
  for (size_t i = 0; i < names.size() && i < stages; ++i) {
    const std::string n = names[i].isName() ? names[i].getName() : std::string();
    if (n == "/FlateDecode" || n == "/Fl") g *= 1032;
    else if (n == "/LZWDecode" || n == "/LZW") g *= 4096.0 * 8 / 9;
    else if (n == "/RunLengthDecode" || n == "/RL") g *= 64;
    else if (n == "/ASCII85Decode" || n == "/A85") g *= 4;
  }
  return g;
}

size_t pdfimpl::object_stream_bound(size_t file_size) { return std::max(size_t(64) << 20, file_size); }

bool PdfLib::Impl::pipe_raw(QPDFObjectHandle s, Pipeline* p) {
  bool filtered = false;
  return pdfimpl::pipe_stream(s, p, &filtered, qpdf_dl_none);
}

bool PdfLib::Impl::read_bytes(const StreamBytes& b, std::string& held, const char*& data, size_t& size) {
  if (!b.from_qpdf() && b.key.clear()) {
    data = b.data;
    size = b.size;
    return true;
  }
  if (!b.from_qpdf()) {
    // Data of an encrypted file, decrypted (stream_data found them to decrypt whole).
    if (!pdfimpl::decrypt(b.key, b.data, b.size, held)) {
      std::string().swap(held);
      return false;
    }
    ++pdfimpl::read_counts().streams_decrypted;
    data = held.data();
    size = held.size();
    return true;
  }
  held.clear();
  bool whole = false;
  try {
    Pl_String sink("input stream", nullptr, held);
    whole = pipe_raw(b.qpdf, &sink);
  } catch (const std::exception&) {
    rethrow_out_of_memory();
  }
  // As long as the file's bytes show the stream is, or it is not the stream.
  if (whole && b.expected >= 0 && held.size() != static_cast<unsigned long long>(b.expected)) whole = false;
  if (!whole) {
    // Never the part read before the reading failed.
    std::string().swap(held);
    return false;
  }
  data = held.data();
  size = held.size();
  return true;
}

QPDFObjectHandle PdfLib::Impl::raw_stream(ImportFile& f, QPDFObjGen og, bool keep_dict) {
  bool is_stream = false;
  QPDFObjectHandle dict = input_value(f, og, &is_stream);
  StreamBytes bytes;
  if (!dict.isDictionary() || !is_stream || !stream_bytes(f, og, bytes)) return QPDFObjectHandle();
  QPDFObjectHandle s = out->newStream();
  if (keep_dict) {
    QPDFObjectHandle sd = s.getDict();
    for (auto& [key, v] : dict.getDictAsMap())
      if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") sd.replaceKey(key, v);
  }
  s.replaceStreamData(std::make_shared<InputBytes>(bytes), dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
  // Where it came from, for as long as the output lives: written to the file and emptied, it is
  // read again there by whoever needs its data.
  Source from;
  from.file = &f;
  from.og = og;
  from.kind = Source::kStream;
  sources.emplace(s.getObjGen(), from);
  return s;
}

QPDFObjectHandle PdfLib::Impl::stream_copy(ImportFile& f, QPDFObjGen og, bool* none) {
  if (none) *none = false;
  QPDFObjectHandle held = made_of(f, og);
  if (held.isInitialized() && !is_stand_in(held)) return held;
  QPDFObjectHandle s = raw_stream(f, og, true);
  if (!s.isInitialized()) {
    if (none) *none = true;
    return held.isInitialized() ? held : stand_in(f, og);  // no stream: as it is
  }
  // A stand-in handed out before leads to the copy from here on.
  made[InputKey{&f, og}] = s;
  return s;
}

namespace {
// Pages are mostly read in order, so the nodes above them are met one run after another: a few
// hundred kept serve a long document, which may have a node for every few pages.
constexpr size_t kNodesKept = 512;
}  // namespace

// The value of a page's key, the page's own or inherited from the nodes above it, along the page
// tree's /Kids by which the page was reached (as QPDF pushes inherited values down), whatever the
// nodes' /Parent say.
QPDFObjectHandle PdfLib::Impl::raw_attribute(ImportFile& f, int index, QPDFObjectHandle page, const char* key) {
  QPDFObjectHandle v = page.getKey(key);
  if (!v.isNull() || f.parents.empty()) return v;
  QPDFObjGen node = f.parents[static_cast<size_t>(index)];
  for (int guard = 0; guard < 5000 && node.isIndirect(); ++guard) {
    if (tree_nodes.size() >= kNodesKept && !tree_nodes.count({&f, node})) tree_nodes.clear();
    QPDFObjectHandle& d = tree_nodes[{&f, node}];
    if (!d.isInitialized()) {
      d = input_value(f, node, nullptr, "/Kids");
      // Kept for the pages below: as values, not what stands for them now (a stand-in no page
      // names again comes to stand for another object).
      if (d.isDictionary()) resolve_geometry(d);
    }
    if (d.isDictionary()) {
      QPDFObjectHandle here = d.getKey(key);
      if (!here.isNull()) return here;
    }
    auto up = f.node_parent.find(node);
    if (up == f.node_parent.end()) break;
    node = up->second;
  }
  return QPDFObjectHandle::newNull();
}

void PdfLib::Impl::resolve_geometry(QPDFObjectHandle dict) {
  static const std::string keys[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate"};
  for (const std::string& key : keys) {
    if (!dict.hasKey(key)) continue;
    QPDFObjectHandle v = dict.getKey(key);
    if (v.isIndirect() && is_stand_in(v)) dict.replaceKey(key, v = resolved(v));
    // A box whose numbers are given by reference, one by one: the numbers, as viewers read them.
    if (v.getTypeCode() != ::ot_array) continue;
    bool by_reference = false;
    for (QPDFObjectHandle n : v.aitems()) by_reference = by_reference || n.isIndirect();
    if (!by_reference) continue;
    std::vector<QPDFObjectHandle> numbers = v.getArrayAsVector();
    for (QPDFObjectHandle& n : numbers)
      if (is_stand_in(n)) n = resolved(n);
    dict.replaceKey(key, QPDFObjectHandle::newArray(numbers));
  }
}

QPDFObjectHandle PdfLib::Impl::resolved(QPDFObjectHandle v) {
  const Source* s = nullptr;
  if (!is_stand_in(v, &s)) return v;
  QPDFObjectHandle got = input_value(*s->file, s->og);
  return got.isInitialized() ? got : QPDFObjectHandle::newNull();
}

bool PdfLib::Impl::resolves_to_dictionary(QPDFObjectHandle v) {
  const Source* s = nullptr;
  if (!is_stand_in(v, &s)) return v.isDictionary();
  auto [known, added] = s->file->read_as_dictionary.try_emplace(s->og, false);
  if (added) {
    ++pdfimpl::read_counts().kinds_read;
    known->second = resolved(v).isDictionary();
  }
  return known->second;
}

QPDFObjectHandle PdfLib::Impl::raw_page(ImportFile& f, int index, bool annotations, bool own_resources,
                                        const std::vector<QPDFObjGen>* listed) {
  const int was = reading_page;
  reading_page = index;
  const QPDFObjGen og = f.pages[static_cast<size_t>(index)];
  std::vector<QPDFObjectHandle> fresh;
  QPDFObjectHandle page;
  {
    struct Noting {
      std::vector<QPDFObjectHandle>*& at;
      ~Noting() { at = nullptr; }
    } noting{fresh_stand_ins};
    if (own_resources) {
      fresh_stand_ins = &fresh;
      named_again.clear();
    }
    page = input_value(f, og, nullptr, annotations ? std::string_view() : "/Annots", &page_groups);
  }
  // What the bytes gave of a grouped page's /Resources, taken before anything else is read.
  std::string resources_text;
  const bool resources_read = own_resources && page_groups.told_read && page_groups.met;
  if (resources_read) resources_text.assign(page_groups.told);
  if (!page.isDictionary()) unreadable(&f);
  page.removeKey("/Parent");
  for (const char* key : {"/MediaBox", "/CropBox", "/Resources", "/Rotate"}) {
    if (!page.getKey(key).isNull()) continue;
    QPDFObjectHandle inherited = raw_attribute(f, index, page, key);
    if (!inherited.isNull()) page.replaceKey(key, inherited);
  }
  resolve_geometry(page);
  // Its resources stay as the file gives them (pages may share one dictionary): what is drawn over
  // the page is put beside them when it is finished (see edited_resources).
  if (own_resources) {
    // A page whose group composites apart and that uses transparency itself is drawn over outside
    // that group, its content then drawn by a form (see draw_outside_group): it is not written as
    // the page's content yet. (Asked of the input page once for the page: see finish_page.)
    QPDFObjectHandle group = page.getKey("/Group");
    bool apart = !group.isNull() && page_group_apart(group);
    if (apart) {
      told_page = {&f, index};
      told_uses = page_uses_transparency(f, index, page, annotations ? nullptr : listed,
                                         resources_read ? &resources_text : nullptr);
      apart = told_uses;
    }
    page.replaceKey("/Contents", contents_copy(f, page.getKey("/Contents"), !apart));
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (is_stand_in(annots)) page.replaceKey("/Annots", resolved(annots));
  retire_stand_ins(fresh, page);
  if (own_resources) {
    single_use.clear();
    for (QPDFObjectHandle h : fresh)
      if (is_stand_in(h) && std::find(named_again.begin(), named_again.end(), h.getObjGen()) == named_again.end())
        single_use.push_back(h);
  }
  reading_page = was;
  return page;
}

// Each item of a page's /Contents is the output's stream for that input stream, however the item
// was reached: a stream drawn by several pages (a shared header in their /Contents arrays) is one
// stream of the output, read once and referred to by every page that draws it.
QPDFObjectHandle PdfLib::Impl::contents_copy(ImportFile& f, QPDFObjectHandle contents, bool drawn_on) {
  auto input_of = [&](QPDFObjectHandle h, QPDFObjGen& og) {
    const Source* s = source_of(h);
    if (!s || (s->kind != Source::kStandIn && s->kind != Source::kStream)) return false;
    og = s->og;
    return true;
  };
  // Written now when every item is an input stream not copied before.
  auto written_now = [&](const std::vector<QPDFObjectHandle>& items, std::vector<QPDFObjectHandle>& streams) {
    if (!drawn_on || items.empty()) return false;
    std::vector<QPDFObjGen> ogs;
    for (QPDFObjectHandle item : items) {
      QPDFObjGen og;
      if (!is_stand_in(item) || !input_of(item, og)) return false;
      ogs.push_back(og);
    }
    return contents_written_now(f, ogs, streams);
  };
  // What cannot be read of a page's content is left out, so that what can be read prints in every
  // viewer (poppler draws a page blank whose array holds anything but streams); a page none of whose
  // content can be read keeps what it names, read as the file reads it (lost with a cut, the page is
  // refused when it is written).
  auto streams_of = [&](QPDFObjectHandle list) {
    std::vector<QPDFObjectHandle> streams, unread;
    if (written_now(list.getArrayAsVector(), streams)) return QPDFObjectHandle::newArray(streams);
    for (QPDFObjectHandle item : list.getArrayAsVector()) {
      QPDFObjGen og;
      if (input_of(item, og)) {
        bool none = false;
        QPDFObjectHandle copy = stream_copy(f, og, &none);
        if (none && lost_with_cut(f, og)) lost(f);  // what the cut took is no damage to leave out
        (!none && (copy.isStream() || in_file(copy)) ? streams : unread).push_back(copy);
      } else if (item.isStream() || in_file(item)) {
        streams.push_back(item);
      }
    }
    return QPDFObjectHandle::newArray(streams.empty() ? unread : streams);
  };
  QPDFObjGen og;
  if (is_stand_in(contents) && input_of(contents, og)) {
    bool is_stream = false;
    QPDFObjectHandle v = input_value(f, og, &is_stream);
    std::vector<QPDFObjectHandle> one;
    if (is_stream && written_now({contents}, one)) return one.front();
    if (is_stream) return stream_copy(f, og);
    if (v.isArray()) return streams_of(v);
  } else if (contents.isArray()) {
    return streams_of(contents);
  }
  return contents;
}

bool PdfLib::Impl::full_page(QPDFObjectHandle page, std::vector<QPDFObjGen>* annots, Annotations mode) {
  if (!page.isIndirect()) return false;
  Source* src = source_of(page);
  if (!src || src->kind != Source::kShell) return false;
  src->kind = Source::kPage;
  ImportFile* file = src->file;
  const int index = src->page;
  // A turn set on the record goes into the page's dictionary.
  const bool turned = src->turned;
  const int turn = src->turn;
  src->turned = false;
  std::vector<QPDFObjGen> refs;
  std::vector<QPDFObjGen>* list = annots ? annots : (mode == Annotations::kInBytes ? &refs : nullptr);
  const bool listed =
      list && file->index && pdfimpl::refs_of(*file->index, file->pages[static_cast<size_t>(index)], "/Annots", *list);
  if (listed && !annots) src->annots_in_bytes = !refs.empty();
  QPDFObjectHandle whole = raw_page(*file, index, !listed, true, listed ? list : nullptr);
  single_use_page = page.getObjGen();
  whole.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  for (auto& [key, value] : whole.getDictAsMap())
    if (!page.hasKey(key)) page.replaceKey(key, value);
  if (turned) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(turn));
  ensure_media_box(page);
  return listed && annots;
}

void PdfLib::Impl::annotations_back(QPDFObjectHandle page) {
  Source* src = page.isIndirect() ? source_of(page) : nullptr;
  if (!src || !src->annots_in_bytes) return;
  src->annots_in_bytes = false;
  // As the page's whole reading gives them (an array, or the array a reference leads to).
  QPDFObjectHandle v = input_value(*src->file, src->og);
  QPDFObjectHandle annots = v.isDictionary() ? resolved(v.getKey("/Annots")) : QPDFObjectHandle();
  if (annots.isArray()) page.replaceKey("/Annots", annots);
}

// A whole page copied. A page the page list read as it stands is copied as a record, with no
// object of the output until one is needed (drawn on, it is made whole) or written (straight from
// its bytes): a copy of a long document holds some bytes a page, not its values.
uint32_t PdfLib::Impl::raw_import_page(ImportFile& f, int index) {
  const size_t i = static_cast<size_t>(index);
  const bool record = f.known[i] && !f.parents.empty();
  Source s;
  s.file = &f;
  s.og = f.pages[i];
  s.page = index;
  s.kind = record ? Source::kShell : Source::kPage;
  s.plain = true;
  if (record) {
    // A page whose content the file's end cuts short is refused here, as reading it whole refuses
    // it (only a file cut short asks).
    f.read_end();
    if (f.end_cut && f.cut_short.isIndirect() && f.index) {
      static const std::string_view keys[] = {"/Contents"};
      std::string v[1];
      std::vector<QPDFObjGen> refs;
      QPDFObjGen one;
      if (pdfimpl::raw_values(*f.index, s.og, keys, v, 1)) {
        if (pdfimpl::raw_reference(v[0], one)) refs.push_back(one);
        else pdfimpl::raw_ref_list(*f.index, v[0], refs, true);
      }
      if (std::find(refs.begin(), refs.end(), f.cut_short) != refs.end()) lost(f);
    }
    if (f.info.get(i).annots) has_annotations = true;
    return pages.add_copy(s, QPDFObjectHandle());
  }
  QPDFObjectHandle dict = raw_page(f, index);
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  ensure_media_box(dict);
  if (dict.hasKey("/Annots")) has_annotations = true;
  return pages.add_copy(s, dict);
}

const PdfLib::Impl::NodeValues& PdfLib::Impl::inheritable(ImportFile& f, QPDFObjGen node) {
  if (node_values.size() >= kNodesKept && !node_values.count({&f, node})) node_values.clear();
  auto [it, added] = node_values.try_emplace({&f, node});
  if (added && f.index) {
    static const std::string_view keys[] = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};
    it->second.known = pdfimpl::raw_values(*f.index, node, keys, it->second.value, 4);
  }
  return it->second;
}

void PdfLib::Impl::page_changed(QPDFObjectHandle page) {
  if (Source* s = source_of(page)) s->plain = false;
}

std::string PdfLib::Impl::stream_text(QPDFObjectHandle stream) {
  std::string s;
  Pl_String p("stream", nullptr, s);
  // Never what was read before the reading failed, written as if it were all.
  if (!pipe_raw(stream, &p)) throw pdfimpl::Refusal(pdfimpl::damaged_file());
  return s;
}

void PdfLib::Impl::make_real(QPDFObjectHandle root) {
  struct Frame {
    QPDFObjectHandle obj;
    int depth;
  };
  // The layer's one walk over what the value leads to: each object once, within its budget (past
  // it, what is left stays stood in for, which the writer copies as it is).
  pdfimpl::ObjectWalk<Frame> todo;
  todo.push(root.isIndirect() ? root.getObjGen() : QPDFObjGen(), Frame{root, 0});
  // What stands in for an object: the object itself, made the output's.
  auto real = [&](QPDFObjectHandle v) -> QPDFObjectHandle {
    const Source* s = nullptr;
    if (!is_stand_in(v, &s)) return v;
    ImportFile& f = *s->file;
    const QPDFObjGen og = s->og;
    QPDFObjectHandle held = made_of(f, og);
    if (held.isInitialized() && !is_stand_in(held)) return held;
    // A page (or node) is never copied as a part: the writer leads the stand-in to the page's copy.
    if (std::binary_search(f.tree.begin(), f.tree.end(), og)) return v;
    bool is_stream = false;
    QPDFObjectHandle value = input_value(f, og, &is_stream);
    if (is_stream) return stream_copy(f, og);
    if (!value.isInitialized()) return v;
    out->replaceObject(v.getObjGen(), value);
    sources.erase(v.getObjGen());  // now an object the output holds, under the same number
    return v;
  };
  // Deeper than 64 a value is made real but not looked into; it is not entered there either, so
  // that where it is reached less deep, it is.
  for (Frame f; todo.next(f);) {
    QPDFObjectHandle o = f.obj;
    if (o.isStream()) o = o.getDict();
    if (o.isDictionary()) {
      for (const std::string& key : o.getKeys()) {
        if (key == "/Parent" || key == "/P") continue;
        QPDFObjectHandle v = o.getKey(key);
        QPDFObjectHandle rv = real(v);
        if (rv.getObjGen() != v.getObjGen()) o.replaceKey(key, rv);
        if (f.depth < 64 && (rv.isDictionary() || rv.isArray() || rv.isStream()))
          todo.push(rv.isIndirect() ? rv.getObjGen() : QPDFObjGen(), Frame{rv, f.depth + 1});
      }
    } else if (o.isArray()) {
      const int n = o.getArrayNItems();
      for (int i = 0; i < n; ++i) {
        QPDFObjectHandle v = o.getArrayItem(i);
        QPDFObjectHandle rv = real(v);
        if (rv.getObjGen() != v.getObjGen()) o.setArrayItem(i, rv);
        if (f.depth < 64 && (rv.isDictionary() || rv.isArray() || rv.isStream()))
          todo.push(rv.isIndirect() ? rv.getObjGen() : QPDFObjGen(), Frame{rv, f.depth + 1});
      }
    }
  }
}

QPDFObjectHandle PdfLib::Impl::import_object(ImportFile& f, QPDFObjectHandle o) {
  if (!o.isInitialized()) return QPDFObjectHandle::newNull();
  if (o.isIndirect()) return stand_in(f, o.getObjGen());
  return value_of(*this, f, o, {}, 0);
}
