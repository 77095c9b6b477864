// Links of whole-page copies. QPDF copies a page's link annotations but not the pages they lead to
// (those arrive as null, or as a copy made earlier from the same file), and it shares one set of
// annotation objects between two copies of the same page. So each copy notes where it came from,
// a page copied again gets annotations of its own, and when the output is written every link is
// pointed at the output's copy of its target page: the copy made in the same pass over that file
// when there is one, else the first; a link whose target is not in the output, or a named
// destination that cannot be found, is removed. A target given by its page number is the page of
// that 0-based index in the file, as viewers read it, and is pointed at by reference like any other.
#include "shared/pdf/pdflib_impl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>

namespace {

// A destination read from the source file: the target page (0-based, -1 when it cannot be
// resolved) and the view that follows the page in the destination array.
struct SourceDest {
  int page = -1;
  std::vector<QPDFObjectHandle> view;
};

// A page given by its number, as some producers write local links: viewers take it as the page's
// 0-based index in the file. -1 when the file has no such page.
int numbered_page(const PdfLib::Impl::ImportFile& f, QPDFObjectHandle n) {
  const long long i = n.getIntValue();
  return i >= 0 && i < static_cast<long long>(f.pages.size()) ? static_cast<int>(i) : -1;
}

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
    std::vector<QPDFObjectHandle> todo;
    if (tree.isDictionary()) todo.push_back(tree);
    std::set<QPDFObjGen> seen;
    for (size_t nodes = 0; !todo.empty() && nodes < 1000000; ++nodes) {
      QPDFObjectHandle node = todo.back();
      todo.pop_back();
      if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) continue;
      QPDFObjectHandle kids = node.getKey("/Kids");
      if (kids.isArray()) {
        const std::vector<QPDFObjectHandle> all = kids.getArrayAsVector();
        todo.insert(todo.end(), all.rbegin(), all.rend());  // the first kid read first
      }
      QPDFObjectHandle list = node.getKey("/Names");
      if (!list.isArray()) continue;
      std::vector<QPDFObjectHandle> items = list.getArrayAsVector();
      for (size_t k = 0; k + 1 < items.size(); k += 2)
        if (items[k].isString()) names.values.emplace(items[k].getUTF8Value(), items[k + 1]);
    }
  } catch (const std::exception&) {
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

// A name tree's key as QPDF compares it: as UTF-8 (the bytes themselves when they are plain ASCII).
std::string key_text(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 || c > 0x7e) return QPDFObjectHandle::newString(bytes).getUTF8Value();
  return bytes;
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

// References read as marked strings: parsing a value makes no object of the output for them.
struct Marks {
  std::vector<QPDFObjGen> refs;
  QPDFObjectHandle make(QPDFObjGen r) {
    refs.push_back(r);
    return QPDFObjectHandle::newString(mark() + std::to_string(refs.size() - 1));
  }
  const QPDFObjGen* of(QPDFObjectHandle v) const {
    if (!v.isString()) return nullptr;
    const std::string s = v.getStringValue();
    if (s.compare(0, mark().size(), mark()) != 0) return nullptr;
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

// A destination from its text in a link read from the bytes: a name or string (read as read_dest
// reads it), or an explicit destination (its page and view). sure is false for anything the
// reading through QPDF should decide (a destination given by reference).
SourceDest text_dest(PdfLib::Impl::ImportFile& f, std::string_view text, PdfLib::Impl* layer, bool& sure) {
  SourceDest out;
  sure = true;
  if (text.empty()) return out;
  Marks marks;
  QPDFObjectHandle d;
  if (!pdfimpl::parse_text(text, d, marks.maker()) || marks.of(d)) {
    sure = false;
    return out;
  }
  if (d.isName() || d.isString()) return read_dest(f, d, layer);
  if (!d.isArray() || d.getArrayNItems() < 1) return out;
  QPDFObjectHandle first = d.getArrayItem(0);
  if (first.isInteger()) {
    out.page = numbered_page(f, first);
  } else {
    const QPDFObjGen* page = marks.of(first);
    if (!page) return out;
    out.page = f.index_of(*page);
  }
  // A view keeps numbers, names and null (a reference, read as a marked string, becomes null).
  for (int i = 1; i < d.getArrayNItems(); ++i) out.view.push_back(local_scalar(d.getArrayItem(i)));
  return out;
}

} // namespace

QPDFObjectHandle PdfLib::Impl::named_dest(ImportFile& f, QPDFObjectHandle name, bool* from_bytes, QPDFObjGen* target) {
  *from_bytes = false;
  *target = QPDFObjGen();
  const bool in_tree = name.isString();
  if (!in_tree && !name.isName()) return QPDFObjectHandle::newNull();
  using NamedDests = ImportFile::NamedDests;
  NamedDests& named = in_tree ? f.named_in_tree : f.named_in_catalog;
  if (named.known == 0) {
    named.known = -1;
    if (read_named_dests(f, in_tree, named)) named.known = 1;
    else named.clear();
  }
  if (named.known < 0) {
    ++pdfimpl::read_counts().names_through_qpdf;
    return qpdf_named_dest(f, name);
  }
  const NamedDests::Dest* d = named.find(in_tree ? name.getUTF8Value() : name.getName().substr(1));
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
  // Values that are references wait, their object's number held where the destination will be,
  // to be followed in the file's order.
  size_t waiting = 0;
  const bool sure = pdfimpl::raw_name_entries(*f.index, root, in_tree, [&](std::string&& key, std::string_view value) {
    ++pdfimpl::read_counts().names_from_bytes;
    if (named.full || !named.add(in_tree ? key_text(key) : key)) return;
    const size_t i = named.size() - 1;
    QPDFObjGen og;
    if (pdfimpl::raw_reference(value, og) && og.getGen() == 0 && og.getObj() > 0) {
      named.wait(i, static_cast<uint32_t>(og.getObj()));
      ++waiting;
      return;
    }
    marks.refs.clear();
    QPDFObjectHandle v;
    if (pdfimpl::parse_text(value, v, ref)) settle(i, v);
    else named.set(i, NamedDests::kAskQpdf, 0, {});
  });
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
    marks.refs.clear();
    settle(i, ref(QPDFObjGen(static_cast<int>(obj_of(i)), 0)));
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

size_t read_varint(std::string_view s, size_t& at) {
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
  if (!dests.empty() && key == last) return false;
  if (keys.size() + key.size() + 20 > UINT32_MAX || dests.size() + 1 >= UINT32_MAX) {
    full = true;
    return false;
  }
  if (!dests.empty() && key < std::string_view(last)) sorted = false;
  size_t shared = 0;
  if (dests.size() % 16 == 0) {
    blocks.push_back(static_cast<uint32_t>(keys.size()));
  } else {
    const size_t most = std::min(key.size(), last.size());
    while (shared < most && key[shared] == last[shared]) ++shared;
  }
  put_varint(keys, shared);
  put_varint(keys, key.size() - shared);
  keys.append(key.substr(shared));
  last.assign(key);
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

void PdfLib::Impl::ImportFile::NamedDests::set(size_t i, uint32_t obj, uint32_t gen, std::string_view view) {
  Dest& d = dests[i];
  d.obj = obj;
  d.view = 0;
  if (obj == kNone || obj == kAskQpdf) return;
  std::string entry;
  put_varint(entry, gen);
  put_varint(entry, view.size());
  entry.append(view);
  auto [it, added] = view_at.try_emplace(entry, static_cast<uint32_t>(views.size()));
  if (added) {
    if (views.size() + entry.size() > UINT32_MAX) {
      view_at.erase(it);
      full = true;
      return;
    }
    views.append(entry);
  }
  d.view = it->second;
}

namespace {

// Each key of a run of front-coded keys in turn, whole in key; false past the run's end.
struct KeyReader {
  std::string_view keys;
  size_t at;
  std::string key;
  bool next() {
    if (at >= keys.size()) return false;
    const size_t shared = read_varint(keys, at);
    const size_t rest = read_varint(keys, at);
    key.resize(std::min(shared, key.size()));
    key.append(keys.substr(at, rest));
    at += rest;
    return true;
  }
};

} // namespace

void PdfLib::Impl::ImportFile::NamedDests::seal() {
  std::unordered_map<std::string, uint32_t>().swap(view_at);
  std::string().swap(last);
  if (!sorted) {
    // Keys came out of order (a tree whose nodes are not sorted): sorted here, the first of equal
    // keys kept, as a map that keeps the first would.
    std::vector<std::pair<std::string, uint32_t>> all;
    all.reserve(dests.size());
    KeyReader r{keys, 0, {}};
    while (r.next()) all.emplace_back(r.key, static_cast<uint32_t>(all.size()));
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    all.erase(std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              all.end());
    std::vector<Dest> old;
    old.swap(dests);
    keys.clear();
    blocks.clear();
    sorted = true;
    for (const auto& [key, i] : all) {
      add(key);
      dests.back() = old[i];
    }
    std::string().swap(last);
  }
  keys.shrink_to_fit();
  blocks.shrink_to_fit();
  dests.shrink_to_fit();
  views.shrink_to_fit();
}

const PdfLib::Impl::ImportFile::NamedDests::Dest* PdfLib::Impl::ImportFile::NamedDests::find(std::string_view k) const {
  // The last block whose first key is not after k, then its keys in turn.
  auto first_key = [this](uint32_t at) {
    size_t p = at;
    read_varint(keys, p);
    const size_t n = read_varint(keys, p);
    return std::string_view(keys).substr(p, n);
  };
  auto b = std::upper_bound(blocks.begin(), blocks.end(), k,
                            [&](std::string_view x, uint32_t at) { return x < first_key(at); });
  if (b == blocks.begin()) return nullptr;
  --b;
  const size_t block = static_cast<size_t>(b - blocks.begin());
  const size_t end = b + 1 == blocks.end() ? keys.size() : *(b + 1);
  KeyReader r{std::string_view(keys).substr(0, end), *b, {}};
  for (size_t i = block * 16; r.next(); ++i) {
    const int c = std::string_view(r.key).compare(k);
    if (c == 0) return &dests[i];
    if (c > 0) break;
  }
  return nullptr;
}

std::string_view PdfLib::Impl::ImportFile::NamedDests::view_of(const Dest& d, uint32_t& gen) const {
  size_t at = d.view;
  gen = static_cast<uint32_t>(read_varint(views, at));
  const size_t n = read_varint(views, at);
  return std::string_view(views).substr(at, n);
}

int PdfLib::Impl::ImportFile::index_of(QPDFObjGen og) {
  if (page_number.empty() && !pages.empty()) {
    page_number.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) page_number.emplace_back(pages[i], static_cast<int>(i));
    std::sort(page_number.begin(), page_number.end());
  }
  auto it = std::lower_bound(page_number.begin(), page_number.end(), std::make_pair(og, -1));
  return it != page_number.end() && it->first == og ? it->second : -1;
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
  const uint32_t slot = pages.slot_of(page.getObjGen());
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

// An action of a copied page's annotation and the actions its /Next chains to (one, or an array),
// as the output writes them, appended to out: each GoTo pointed at the output's page carrying its
// target, or, leading to none, left out with what it chains to in its place; an action with no
// GoTo in its chain stays as it stands. False when nothing of it changed. budget bounds the
// actions read (a chain may lead back to itself).
bool chained_actions(PdfLib::Impl& d, QPDFObjectHandle action, const PdfLib::Impl::Source& o, int& budget,
                     std::vector<QPDFObjectHandle>& out) {
  QPDFObjectHandle v = d.resolved(action);
  if (!v.isDictionary() || --budget < 0) {
    out.push_back(action);
    return false;
  }
  QPDFObjectHandle next = v.getKey("/Next");
  QPDFObjectHandle list = d.resolved(next);
  std::vector<QPDFObjectHandle> chained;
  bool changed = false;
  if (list.isArray()) {
    for (QPDFObjectHandle item : list.getArrayAsVector()) changed |= chained_actions(d, item, o, budget, chained);
  } else if (!next.isNull()) {
    changed = chained_actions(d, next, o, budget, chained);
  }
  const bool go_to = v.getKey("/S").isNameAndEquals("/GoTo");
  if (!changed && !go_to) {
    out.push_back(action);
    return false;
  }
  QPDFObjectHandle copy = v.shallowCopy();
  if (changed) {
    if (chained.empty()) {
      copy.removeKey("/Next");
    } else {
      copy.replaceKey("/Next", list.isArray() || chained.size() > 1 ? QPDFObjectHandle::newArray(chained) : chained[0]);
    }
  }
  if (go_to) {
    const SourceDest dest = read_dest(*o.file, copy.getKey("/D"), &d);
    const uint32_t target = d.link_target(o, dest.page);
    if (target == PdfLib::Impl::kNoSlot) {
      out.insert(out.end(), chained.begin(), chained.end());
      return true;
    }
    copy.replaceKey("/D", dest_array(d.pages.ref(target), dest));
  }
  out.push_back(copy);
  return true;
}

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
  // An action given by reference is read as it is in the input.
  QPDFObjectHandle action = resolved(a.getKey("/A"));
  if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo") &&
      link_target(o, read_dest(*o.file, action.getKey("/D"), this).page) == kNoSlot) {
    a.removeKey("/A");
    lost = true;
  } else if (action.isDictionary()) {
    // Every GoTo of the chain follows its page, as the first does.
    int budget = 10000;
    std::vector<QPDFObjectHandle> chain;
    if (chained_actions(*this, a.getKey("/A"), o, budget, chain) && !chain.empty()) a.replaceKey("/A", chain.front());
  }
  return !(lost && a.getKey("/Subtype").isNameAndEquals("/Link"));
}

uint32_t PdfLib::Impl::link_target(const Source& o, int page) {
  return page < 0 ? kNoSlot : pages.copy_in_pass(o.file, page, o.copy);
}

// As relink, for a link read as text: a long document has ten links a page, and parsing each into
// QPDF's objects to write it again was most of the allocator's work of a whole-document job.
int PdfLib::Impl::relink_text(ImportFile& f, QPDFObjGen og, const Source& o, uint32_t page, TextLink& link,
                              const std::function<std::string(uint32_t)>& page_ref) {
  using Entry = TextLink::Entry;
  link.entries.clear();
  if (!f.index) return -1;
  const bool read = pdfimpl::raw_entries(*f.index, og, [&](std::string_view key, std::string_view value) {
    if (key.find('#') != std::string_view::npos) return false;  // spelled with escapes
    for (const Entry& e : link.entries)
      if (e.key == key) return false;  // a key given twice: as QPDF reads it
    link.entries.push_back(Entry{std::string(key), std::string(pdfimpl::trimmed(value)), Entry::kRaw, {}});
    return true;
  });
  if (!read) return -1;
  auto find = [&](std::string_view key) -> Entry* {
    for (Entry& e : link.entries)
      if (e.key == key) return &e;
    return nullptr;
  };
  const Entry* subtype = find("/Subtype");
  if (!subtype || subtype->value != "/Link") return -1;  // other annotations: through QPDF
  auto dest_text = [&](uint32_t target, const SourceDest& d) {
    std::string t = "[" + page_ref(target);
    for (QPDFObjectHandle v : d.view) t += v.unparse() + " ";
    return t + "]";
  };
  if (Entry* p = find("/P")) {
    p->value = page_ref(page);
    p->kind = Entry::kFinal;
  }
  // A destination (of /Dest, or of a GoTo action) made the output's: the entry given its new text,
  // or dropped when it leads to no page of the output. False when QPDF's reading should decide.
  bool lost = false;
  auto settle = [&](Entry& e, std::string_view text, Entry::Kind kind, std::string& to) {
    bool sure = true;
    const SourceDest d = text_dest(f, text, this, sure);
    if (!sure) return false;
    const uint32_t target = link_target(o, d.page);
    if (target != kNoSlot) {
      to = dest_text(target, d);
      e.kind = kind;
    } else {
      e.kind = Entry::kDropped;
      lost = true;
    }
    return true;
  };
  if (Entry* dest = find("/Dest"); dest && !settle(*dest, std::string(dest->value), Entry::kFinal, dest->value))
    return -1;
  if (Entry* action = find("/A")) {
    if (action->value.compare(0, 2, "<<") != 0) return -1;  // given by reference: through QPDF
    static const std::string_view keys[] = {"/S", "/D", "/Next"};
    std::string v[3];
    if (!pdfimpl::raw_text_values(action->value, keys, v, 3)) return -1;
    // A chain that may hold a GoTo is relinked through QPDF: only one action after this one that
    // is none and ends the chain is written as it stands.
    if (const std::string_view next = pdfimpl::trimmed(v[2]); !next.empty()) {
      static const std::string_view next_keys[] = {"/S", "/Next"};
      std::string n[2];
      QPDFObjGen r;
      if (!pdfimpl::raw_reference(next, r) || !pdfimpl::raw_values(*f.index, r, next_keys, n, 2) ||
          pdfimpl::trimmed(n[0]) == "/GoTo" || !n[1].empty())
        return -1;
    }
    if (pdfimpl::trimmed(v[0]) == "/GoTo" &&
        !settle(*action, pdfimpl::trimmed(v[1]), Entry::kAction, action->dest))
      return -1;
  }
  ++pdfimpl::read_counts().links_as_text;
  return lost ? 0 : 1;  // a link that lost where it leads is left out
}
