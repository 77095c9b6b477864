// Input objects in the output: the one way every object a job uses reaches it. Each is read from
// the file's bytes where the byte reader is sure of it (located at its offset under its own header,
// a stream's data where QPDF starts them and as long as its /Length says), else as QPDF reads it,
// which repairs what it can; a page whose object neither reading gives is refused by name. QPDF keeps
// every object it parses until the file is closed, and resolving one object of an object stream
// parses all of that stream's objects, so the output holds only what the layer changes (page
// dictionaries, their resources and annotations, forms): every other input object it leads to is
// stood in for by a reserved object of the output, and the writer copies that object's value,
// references renumbered, when it writes the file (pdflib_write.cpp).
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/Pl_String.hh>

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
      if (item.isNull() || (!skip_key.empty() && key == skip_key)) continue;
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
      throw pdfimpl::Refusal(QStringLiteral("The file is damaged and cannot be repaired."));
    p->write(reinterpret_cast<const unsigned char*>(data), size);
    p->finish();
    // Read from the mapping (a page's content scanned as it is drawn on): counted, so that its
    // pages are given back as the job goes.
    if (bytes_.index) pdfimpl::done_with(*bytes_.index, data, size);
  }

private:
  Impl::StreamBytes bytes_;
};

// The still-encoded data of a stream of the output, read when the output is written.
class RawStream : public QPDFObjectHandle::StreamDataProvider {
public:
  explicit RawStream(QPDFObjectHandle src) : src_(src) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* p) override { src_.pipeStreamData(p, 0, qpdf_dl_none); }

private:
  QPDFObjectHandle src_;
};

}  // namespace

std::shared_ptr<QPDFObjectHandle::StreamDataProvider> pdfimpl::raw_data_of(QPDFObjectHandle src) {
  return std::make_shared<RawStream>(src);
}

void PdfLib::Impl::check_cut(const ImportFile& f) {
  if (f.cut()) throw pdfimpl::Refusal(pdfimpl::changed_under_job(f.path));
}

void PdfLib::Impl::unreadable(const ImportFile* f) const {
  if (f) check_cut(*f);
  if (reading_page >= 0) throw pdfimpl::Refusal(QStringLiteral("Page %1 cannot be read.").arg(reading_page + 1));
  throw pdfimpl::Refusal(QStringLiteral("The file is damaged and cannot be repaired."));
}

const Impl::Source* PdfLib::Impl::source_of(QPDFObjectHandle o) const {
  if (!o.isIndirect()) return nullptr;
  auto it = sources.find(o.getObjGen());
  return it == sources.end() ? nullptr : &it->second;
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
  if (!added) return it->second;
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

void PdfLib::Impl::retire_stand_ins(const std::vector<QPDFObjectHandle>& fresh, QPDFObjectHandle page) {
  if (fresh.empty()) return;
  std::unordered_set<QPDFObjGen, pdfimpl::ObjGenHash> used;
  std::vector<QPDFObjectHandle> todo{page};
  while (!todo.empty()) {
    QPDFObjectHandle o = todo.back();
    todo.pop_back();
    if (o.isIndirect()) {
      used.insert(o.getObjGen());
      continue;  // what it leads to was not made by the page's parse
    }
    if (o.isDictionary()) {
      for (auto& [key, v] : o.ditems()) todo.push_back(v);
    } else if (o.isArray()) {
      for (QPDFObjectHandle v : o.aitems()) todo.push_back(v);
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

QPDFObjectHandle PdfLib::Impl::input_value(ImportFile& f, QPDFObjGen og, bool* stream, std::string_view skip_key) {
  check_cut(f);
  if (stream) *stream = false;
  QPDFObjectHandle v;
  if (f.index && pdfimpl::parse_object(*f.index, og, v, [&](QPDFObjGen r) { return stand_in(f, r); }, stream, skip_key))
    return v;
  // QPDF's reading, which finds misplaced objects again and reads what the byte reader declined.
  QPDFObjectHandle o = f.qpdf().getObject(og);
  if (o.isNull()) return QPDFObjectHandle();
  if (o.isStream()) {
    if (stream) *stream = true;
    o = o.getDict();
  }
  return value_of(*this, f, o, skip_key, 0);
}

bool PdfLib::Impl::stream_bytes(ImportFile& f, QPDFObjGen og, StreamBytes& out) {
  check_cut(f);
  out = StreamBytes{};
  if (f.index && pdfimpl::stream_data(*f.index, og, out.data, out.size)) {
    out.index = f.index;
    return true;
  }
  QPDFObjectHandle s = f.qpdf().getObject(og);
  if (!s.isStream()) return false;
  out.qpdf = s;
  return true;
}

bool PdfLib::Impl::read_bytes(const StreamBytes& b, std::string& held, const char*& data, size_t& size) {
  if (!b.from_qpdf()) {
    data = b.data;
    size = b.size;
    return true;
  }
  held.clear();
  try {
    Pl_String sink("input stream", nullptr, held);
    QPDFObjectHandle stream = b.qpdf;
    stream.pipeStreamData(&sink, 0, qpdf_dl_none);
  } catch (const std::exception&) {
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
  Source from;
  from.file = &f;
  from.og = og;
  from.kind = Source::kStream;
  sources.emplace(s.getObjGen(), from);
  stream_data.emplace(s.getObjGen(), std::move(bytes));
  return s;
}

QPDFObjectHandle PdfLib::Impl::stream_copy(ImportFile& f, QPDFObjGen og) {
  QPDFObjectHandle held = made_of(f, og);
  if (held.isInitialized() && !is_stand_in(held)) return held;
  QPDFObjectHandle s = raw_stream(f, og, true);
  if (!s.isInitialized()) return held.isInitialized() ? held : stand_in(f, og);  // no stream: as it is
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
    if (!d.isInitialized()) d = input_value(f, node, nullptr, "/Kids");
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

QPDFObjectHandle PdfLib::Impl::resolved(QPDFObjectHandle v) {
  const Source* s = nullptr;
  if (!is_stand_in(v, &s)) return v;
  QPDFObjectHandle got = input_value(*s->file, s->og);
  return got.isInitialized() ? got : QPDFObjectHandle::newNull();
}

QPDFObjectHandle PdfLib::Impl::raw_page(ImportFile& f, int index, bool annotations, bool own_resources) {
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
    if (own_resources) fresh_stand_ins = &fresh;
    page = input_value(f, og, nullptr, annotations ? std::string_view() : "/Annots");
  }
  if (!page.isDictionary()) unreadable(&f);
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
  if (own_resources) page.replaceKey("/Contents", contents_copy(f, page.getKey("/Contents"), true));
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (is_stand_in(annots)) page.replaceKey("/Annots", resolved(annots));
  retire_stand_ins(fresh, page);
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
  auto streams_of = [&](QPDFObjectHandle list) {
    std::vector<QPDFObjectHandle> streams;
    if (written_now(list.getArrayAsVector(), streams)) return QPDFObjectHandle::newArray(streams);
    for (QPDFObjectHandle item : list.getArrayAsVector()) {
      QPDFObjGen og;
      if (input_of(item, og)) streams.push_back(stream_copy(f, og));
      else if (item.isStream() || in_file(item)) streams.push_back(item);
    }
    return QPDFObjectHandle::newArray(streams);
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
  unpack_page(page);
  auto it = sources.find(page.getObjGen());
  if (it == sources.end() || it->second.kind != Source::kShell) return false;
  it->second.kind = Source::kPage;
  ImportFile* file = it->second.file;
  const int index = it->second.page;
  // A turn set on the shell goes into the page's dictionary.
  const bool turned = it->second.turned;
  const int turn = it->second.turn;
  it->second.turned = false;
  std::vector<QPDFObjGen> refs;
  std::vector<QPDFObjGen>* list = annots ? annots : (mode == Annotations::kInBytes ? &refs : nullptr);
  const bool listed =
      list && file->index && pdfimpl::refs_of(*file->index, file->pages[static_cast<size_t>(index)], "/Annots", *list);
  if (listed && !annots) it->second.annots_in_bytes = !refs.empty();
  QPDFObjectHandle whole = raw_page(*file, index, !listed);
  whole.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  for (auto& [key, value] : whole.getDictAsMap())
    if (!page.hasKey(key)) page.replaceKey(key, value);
  if (turned) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(turn));
  ensure_media_box(page);
  return listed && annots;
}

void PdfLib::Impl::annotations_back(QPDFObjectHandle page) {
  unpack_page(page);
  auto it = sources.find(page.getObjGen());
  if (it == sources.end() || !it->second.annots_in_bytes) return;
  it->second.annots_in_bytes = false;
  // As the page's whole reading gives them (an array, or the array a reference leads to).
  QPDFObjectHandle v = input_value(*it->second.file, it->second.og);
  QPDFObjectHandle annots = v.isDictionary() ? resolved(v.getKey("/Annots")) : QPDFObjectHandle();
  if (annots.isArray()) page.replaceKey("/Annots", annots);
}

// A whole page copied. A page the page list read as it stands is copied as a shell, with no object
// of the output until one is needed (see page_object; drawn on, it is made whole) or written
// (straight from its bytes): a copy of a long document holds some bytes a page, not its values.
QPDFObjGen PdfLib::Impl::raw_import_page(ImportFile& f, int index) {
  const size_t i = static_cast<size_t>(index);
  const bool shell = f.known[i] && !f.parents.empty();
  std::vector<int>& copies = copies_made[&f];
  if (copies.empty()) copies.resize(f.pages.size());
  Source s;
  s.file = &f;
  s.og = f.pages[i];
  s.page = index;
  s.copy = copies[i];
  s.kind = shell ? Source::kShell : Source::kPage;
  s.plain = true;
  if (shell) {
    // Known by a number of its own until something needs an object of it (see page_object).
    if (f.info.get(i).annots) has_annotations = true;
    if (lazy_sources.size() >= static_cast<size_t>(INT_MAX - 1)) throw std::length_error("too many pages");
    lazy_sources.push_back(s);
    const QPDFObjGen id(static_cast<int>(lazy_sources.size()), kLazyGen);
    ++copies[i];
    // References to the page (its annotations' /P, links) lead to its first copy.
    auto held = made.find(InputKey{&f, f.pages[i]});
    if (held == made.end() || is_stand_in(held->second)) {
      std::vector<QPDFObjGen>& first = lazy_first[&f];
      if (first.empty()) first.resize(f.pages.size());
      if (!first[i].isIndirect()) first[i] = id;
    }
    return id;
  }
  QPDFObjectHandle dict = raw_page(f, index);
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  if (dict.hasKey("/Annots")) has_annotations = true;
  QPDFObjectHandle page = out->makeIndirectObject(dict);
  ++copies[i];
  sources.emplace(page.getObjGen(), s);
  if (!lazy_copy_of(f, f.pages[i]).isIndirect()) {
    auto [at, added] = made.try_emplace(InputKey{&f, f.pages[i]}, page);
    if (!added && is_stand_in(at->second)) at->second = page;
  }
  return page.getObjGen();
}

Impl::Source* PdfLib::Impl::source_at(QPDFObjGen id) {
  if (is_lazy(id)) {
    const size_t i = static_cast<size_t>(id.getObj()) - 1;
    return i < lazy_sources.size() ? &lazy_sources[i] : nullptr;
  }
  if (is_packed(id)) {
    const size_t i = static_cast<size_t>(id.getObj()) - 1;
    return i < packed_copies.size() ? &packed_copies[i].source : nullptr;
  }
  auto it = sources.find(id);
  return it == sources.end() ? nullptr : &it->second;
}

QPDFObjGen PdfLib::Impl::lazy_copy_of(ImportFile& f, QPDFObjGen og) const {
  auto it = lazy_first.find(&f);
  if (it == lazy_first.end()) return QPDFObjGen();
  const int i = f.index_of(og);
  return i >= 0 && static_cast<size_t>(i) < it->second.size() ? it->second[static_cast<size_t>(i)] : QPDFObjGen();
}

QPDFObjectHandle PdfLib::Impl::page_object(size_t place) {
  const QPDFObjGen id = out_pages[place];
  if (has_object(id)) return out->getObject(id);
  const Source s = *source_at(id);
  QPDFObjectHandle page;
  if (spare_pages.empty()) {
    page = out->makeIndirectObject(QPDFObjectHandle::newDictionary());
  } else {
    page = spare_pages.back();
    spare_pages.pop_back();
  }
  sources.emplace(page.getObjGen(), s);
  if (is_packed(id)) {
    // Its text back where the page's object is looked for (unpack_page, the writer).
    PackedCopy& held = packed_copies[static_cast<size_t>(id.getObj()) - 1];
    packed_pages[page.getObjGen()] = expanded(held);
    held.packed = PackedPage();
  }
  out_pages[place] = page.getObjGen();
  if (lazy_page == id) {
    lazy_page = QPDFObjGen();
    if (page_open) this->page = page;
  }
  auto first = lazy_first.find(s.file);
  if (first != lazy_first.end() && first->second[static_cast<size_t>(s.page)] == id) {
    first->second[static_cast<size_t>(s.page)] = QPDFObjGen();
    auto [at, added] = made.try_emplace(InputKey{s.file, s.og}, page);
    if (!added && is_stand_in(at->second)) at->second = page;
  }
  return page;
}

void PdfLib::Impl::pages_made_objects() {
  for (size_t i = 0; i < out_pages.size(); ++i)
    if (!has_object(out_pages[i])) page_object(i);
}

void PdfLib::Impl::pack_copy(QPDFObjectHandle page) {
  const QPDFObjGen og = page.getObjGen();
  auto src = sources.find(og);
  auto packed = packed_pages.find(og);
  if (src == sources.end() || src->second.kind != Source::kPage || packed == packed_pages.end()) return;
  // Only an object nothing else refers to is let go of: one the writer has not numbered (a copy of
  // the output mid-job numbers every page); a copy packed has no annotations of the output's.
  if (!writer || writer_numbered(og)) return;
  const size_t place = place_of(og);
  if (place == out_pages.size()) return;
  if (packed_copies.size() >= static_cast<size_t>(INT_MAX - 1)) return;
  packed_copies.push_back(PackedCopy{src->second, std::move(packed->second)});
  compact(packed_copies.back());
  const QPDFObjGen id(static_cast<int>(packed_copies.size()), kPackedGen);
  const Source& s = packed_copies.back().source;
  out_pages[place] = id;
  sources.erase(src);
  packed_pages.erase(packed);
  // References to its input page lead to it as they led to its object.
  auto m = made.find(InputKey{s.file, s.og});
  if (m != made.end() && m->second.getObjGen() == og) {
    made.erase(m);
    std::vector<QPDFObjGen>& first = lazy_first[s.file];
    if (first.empty()) first.resize(s.file->pages.size());
    first[static_cast<size_t>(s.page)] = id;
  }
  spare_pages.push_back(page);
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
  auto it = sources.find(page.getObjGen());
  if (it != sources.end()) it->second.plain = false;
}

void PdfLib::Impl::compact(PackedCopy& c) {
  std::string rest;
  std::string_view contents;
  auto same = [](QPDFObjGen r) { return std::to_string(r.getObj()) + " " + std::to_string(r.getGen()) + " R"; };
  if (!pdfimpl::raw_copy_text_skipping(c.packed.text, rest, same, "/Contents", &contents) || rest.size() < 4) return;
  auto known = rest_index.find(rest);
  if (known == rest_index.end()) {
    if (rest_index.size() >= 4096) return;
    known = rest_index.emplace(std::move(rest), static_cast<uint32_t>(packed_rests.size())).first;
    packed_rests.push_back(&known->first);
  }
  c.rest = known->second;
  std::string entry(pdfimpl::trimmed(contents));
  c.packed.text.swap(entry);
  c.packed.text.shrink_to_fit();
}

PdfLib::Impl::PackedPage PdfLib::Impl::expanded(const PackedCopy& c) const {
  if (c.rest == UINT32_MAX) return c.packed;
  PackedPage whole;
  whole.contents = c.packed.contents;
  whole.text = *packed_rests[c.rest];
  if (!c.packed.text.empty()) whole.text.insert(whole.text.size() - 2, "/Contents " + c.packed.text + " ");
  return whole;
}

void PdfLib::Impl::forget_page(QPDFObjGen page) {
  const Source* s = source_at(page);
  if (!s || !s->is_page()) return;
  if (is_packed(page)) {
    packed_copies[static_cast<size_t>(page.getObj()) - 1].packed = PackedPage();
    packed_copies[static_cast<size_t>(page.getObj()) - 1].rest = UINT32_MAX;
  }
  if (!has_object(page)) {
    auto first = lazy_first.find(s->file);
    if (first != lazy_first.end() && first->second[static_cast<size_t>(s->page)] == page)
      first->second[static_cast<size_t>(s->page)] = QPDFObjGen();
    return;
  }
  auto m = made.find(InputKey{s->file, s->og});
  if (m != made.end() && m->second.getObjGen() == page) made.erase(m);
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

QPDFObjectHandle PdfLib::Impl::import_object(ImportFile& f, QPDFObjectHandle o) {
  if (!o.isInitialized()) return QPDFObjectHandle::newNull();
  if (o.isIndirect()) return stand_in(f, o.getObjGen());
  return value_of(*this, f, o, {}, 0);
}
