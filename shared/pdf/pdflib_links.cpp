// Links of whole-page copies. QPDF copies a page's link annotations but not the pages they lead to
// (those arrive as null, or as a copy made earlier from the same file), and it shares one set of
// annotation objects between two copies of the same page. So each copy notes where it came from,
// a page copied again gets annotations of its own, and when the output is written every link is
// pointed at the output's copy of its target page: the copy made in the same pass over that file
// when there is one, else the first; a link whose target is not in the output, or a named
// destination that cannot be found, is removed.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

namespace {

// A destination read from the source file: the target page (0-based, -1 when it cannot be
// resolved) and the view that follows the page in the destination array.
struct SourceDest {
  int page = -1;
  bool keep = false;  // not a page reference (a page number): left as it stands
  std::vector<QPDFObjectHandle> view;
};

// Scalars of the source file rebuilt in the output (a view holds numbers, names and null only).
QPDFObjectHandle local_scalar(QPDFObjectHandle o) {
  if (o.isIndirect()) return QPDFObjectHandle::newNull();
  if (o.isNumber() || o.isName() || o.isNull() || o.isBool()) return o.shallowCopy();
  return QPDFObjectHandle::newNull();
}


// A named destination read through QPDF: by name in the catalog's /Dests, by string in the /Dests
// name tree. Gives the explicit destination array, or a null.
QPDFObjectHandle qpdf_named_dest(PdfLib::Impl::ImportFile& f, QPDFObjectHandle name) {
  QPDFObjectHandle root = f.qpdf().getRoot();
  QPDFObjectHandle value;
  if (name.isName()) {
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary()) value = dests.getKey(name.getName());
  } else if (name.isString()) {
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle();
    if (tree.isDictionary()) {
      QPDFNameTreeObjectHelper helper(tree, f.qpdf());
      QPDFObjectHandle found;
      if (helper.findObject(name.getUTF8Value(), found)) value = found;
    }
  }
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
  if (d.isName() || d.isString()) {
    bool from_bytes = false;
    d = layer->named_dest(f, d, &from_bytes, &og);
    if (!from_bytes) layer = nullptr;  // read through QPDF: the file's own objects
    named = from_bytes;
  }
  if (!d.isArray() || d.getArrayNItems() < 1) return out;
  QPDFObjectHandle target = d.getArrayItem(0);
  if (target.isInteger()) {
    out.keep = true;
    return out;
  }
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
  for (int i = 1; i < d.getArrayNItems(); ++i) out.view.push_back(local_scalar(d.getArrayItem(i)));
  return out;
}

} // namespace

QPDFObjectHandle PdfLib::Impl::named_dest(ImportFile& f, QPDFObjectHandle name, bool* from_bytes, QPDFObjGen* target) {
  *from_bytes = false;
  *target = QPDFObjGen();
  const bool in_tree = name.isString();
  if (!in_tree && !name.isName()) return QPDFObjectHandle::newNull();
  ImportFile::NamedDests& named = in_tree ? f.named_in_tree : f.named_in_catalog;
  if (named.known == 0) {
    // Read once, from the bytes, never as QPDF's objects: a long document names tens of thousands
    // of destinations, and QPDF would keep every node it parsed for as long as the file is open.
    named.known = -1;
    static const std::string_view catalog_keys[] = {"/Names", "/Dests"};
    std::string at[2];
    if (f.index && f.root.isIndirect() && pdfimpl::raw_values(*f.index, f.root, catalog_keys, at, 2)) {
      std::string root = in_tree ? std::string() : at[1];
      bool sure = true;
      if (in_tree && !at[0].empty()) {
        // /Names: a dictionary in the catalog, or a reference to one; its /Dests is the tree.
        QPDFObjGen names;
        static const std::string_view dests_key[] = {"/Dests"};
        std::string tree[1];
        if (pdfimpl::raw_reference(at[0], names)) sure = pdfimpl::raw_values(*f.index, names, dests_key, tree, 1);
        else sure = pdfimpl::raw_name_entries(*f.index, at[0], false, [&](std::string&& key, std::string_view value) {
          if (key == "Dests") tree[0].assign(value);
        });
        root = tree[0];
      }
      bool fits = true;
      if (sure && (root.empty() ||
                   pdfimpl::raw_name_entries(*f.index, root, in_tree, [&](std::string&& key, std::string_view value) {
                     fits = fits && named.add(in_tree ? key_text(key) : key, value);
                     ++pdfimpl::read_counts().names_from_bytes;
                   })) && fits) {
        named.seal();
        named.known = 1;
      } else {
        named.clear();
      }
    }
  }
  if (named.known < 0) {
    ++pdfimpl::read_counts().names_through_qpdf;
    return qpdf_named_dest(f, name);
  }
  std::string_view found;
  if (!named.find(in_tree ? name.getUTF8Value() : name.getName().substr(1), found)) return QPDFObjectHandle::newNull();
  // References read as marked strings (no object of the output is made for them), followed here:
  // the value may be a reference to the array, or to a dictionary whose /D is one.
  std::vector<QPDFObjGen> refs;
  static const std::string kMark = std::string("\0ref\0", 5);
  auto ref = [&](QPDFObjGen r) {
    refs.push_back(r);
    return QPDFObjectHandle::newString(kMark + std::to_string(refs.size() - 1));
  };
  auto marked = [&](QPDFObjectHandle v) -> const QPDFObjGen* {
    if (!v.isString()) return nullptr;
    const std::string s = v.getStringValue();
    if (s.compare(0, kMark.size(), kMark) != 0) return nullptr;
    const size_t i = std::strtoul(s.c_str() + kMark.size(), nullptr, 10);
    return i < refs.size() ? &refs[i] : nullptr;
  };
  QPDFObjectHandle value;
  if (!pdfimpl::parse_text(found, value, ref)) return qpdf_named_dest(f, name);
  for (int hop = 0; hop < 16; ++hop) {
    const QPDFObjGen* r = marked(value);
    if (!r && value.isDictionary()) {
      value = value.getKey("/D");
      r = marked(value);
    }
    if (!r) break;
    const QPDFObjGen og = *r;
    if (!pdfimpl::parse_object(*f.index, og, value, ref, nullptr, {})) return qpdf_named_dest(f, name);
  }
  if (!value.isArray()) return QPDFObjectHandle::newNull();
  std::vector<QPDFObjectHandle> items = value.getArrayAsVector();
  if (!items.empty()) {
    if (const QPDFObjGen* r = marked(items[0])) *target = *r;
  }
  for (QPDFObjectHandle& item : items)
    if (marked(item)) item = QPDFObjectHandle::newNull();
  *from_bytes = true;
  return QPDFObjectHandle::newArray(items);
}

bool PdfLib::Impl::ImportFile::NamedDests::add(std::string_view key, std::string_view value) {
  if (text.size() + key.size() + value.size() > UINT32_MAX) return false;
  entries.push_back(Entry{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(key.size()),
                          static_cast<uint32_t>(value.size())});
  text.append(key);
  text.append(value);
  return true;
}

void PdfLib::Impl::ImportFile::NamedDests::seal() {
  auto key = [this](const Entry& e) { return std::string_view(text).substr(e.at, e.key_size); };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
  entries.erase(std::unique(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) == key(b); }),
                entries.end());
  entries.shrink_to_fit();
  text.shrink_to_fit();
}

bool PdfLib::Impl::ImportFile::NamedDests::find(std::string_view k, std::string_view& value) const {
  auto key = [this](const Entry& e) { return std::string_view(text).substr(e.at, e.key_size); };
  auto it = std::lower_bound(entries.begin(), entries.end(), k, [&](const Entry& e, std::string_view x) { return key(e) < x; });
  if (it == entries.end() || key(*it) != k) return false;
  value = std::string_view(text).substr(it->at + it->key_size, it->value_size);
  return true;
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
    if (o.copy == 0) made[InputKey{o.file, og}] = c;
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
  page.replaceKey("/Annots", QPDFObjectHandle::newArray(items));
}

void PdfLib::Impl::resolve_links() {
  first_copy_at.clear();
  later_copy_at.clear();
  if (!out || !has_annotations) return;
  // Where each source page's copies stand in the output.
  for (const QPDFObjectHandle& pg : out->getAllPages()) {
    const Source* o = source_of(pg);
    if (!o || !o->is_page()) continue;
    if (o->copy > 0) {
      later_copy_at[{o->file, o->page, o->copy}] = pg.getObjGen();
      continue;
    }
    std::vector<QPDFObjGen>& first = first_copy_at[o->file];
    if (first.empty()) first.resize(o->file->pages.size());
    first[static_cast<size_t>(o->page)] = pg.getObjGen();
  }
  // The pages' links are pointed at these copies as each page is written (see relink_page).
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

// An annotation of a copied page (made the output's, its references to the input stood in for)
// pointed at the output's pages. False for a link that leads to a page not in the output: it is
// left out, as it would lead nowhere (another annotation loses only that destination).
bool PdfLib::Impl::relink(QPDFObjectHandle a, const Source& o) {
  // The output page a destination leads to from a page of the given origin: the copy made in the
  // same pass over its file, else the first; null when none.
  auto target_of = [&](const SourceDest& d) -> QPDFObjectHandle {
    if (d.page < 0) return QPDFObjectHandle();
    if (o.copy > 0) {
      auto same = later_copy_at.find({o.file, d.page, o.copy});
      if (same != later_copy_at.end()) return out->getObject(same->second);
    }
    auto first = first_copy_at.find(o.file);
    if (first == first_copy_at.end() || static_cast<size_t>(d.page) >= first->second.size()) return QPDFObjectHandle();
    const QPDFObjGen og = first->second[static_cast<size_t>(d.page)];
    return og.isIndirect() ? out->getObject(og) : QPDFObjectHandle();
  };
  auto dest_array = [](QPDFObjectHandle page, const SourceDest& d) {
    std::vector<QPDFObjectHandle> items{page};
    for (const QPDFObjectHandle& v : d.view) items.push_back(v);
    return QPDFObjectHandle::newArray(items);
  };
  if (!a.isDictionary()) return true;
  bool lost = false;
  // New objects replace the old ones: two copies of a page may still share direct parts.
  if (a.hasKey("/Dest")) {
    const SourceDest d = read_dest(*o.file, a.getKey("/Dest"), this);
    QPDFObjectHandle target = target_of(d);
    if (target.isInitialized()) {
      a.replaceKey("/Dest", dest_array(target, d));
    } else if (!d.keep) {
      a.removeKey("/Dest");
      lost = true;
    }
  }
  // An action given by reference is read as it is in the input.
  QPDFObjectHandle action = resolved(a.getKey("/A"));
  if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) {
    const SourceDest d = read_dest(*o.file, action.getKey("/D"), this);
    QPDFObjectHandle target = target_of(d);
    if (target.isInitialized()) {
      QPDFObjectHandle copy = action.shallowCopy();
      copy.replaceKey("/D", dest_array(target, d));
      a.replaceKey("/A", copy);
    } else if (!d.keep) {
      a.removeKey("/A");
      lost = true;
    }
  }
  return !(lost && a.getKey("/Subtype").isNameAndEquals("/Link"));
}

void PdfLib::Impl::carry_form_fields() {
  if (!out || !has_annotations || out->getRoot().hasKey("/AcroForm")) return;
  // The widgets on each file's copied pages, by file.
  std::map<ImportFile*, std::set<QPDFObjGen>> widgets;
  for (const QPDFObjectHandle& pg : out->getAllPages()) {
    const Source* s = source_of(pg);
    if (!s || (s->kind != Source::kPage && s->kind != Source::kShell)) continue;
    ImportFile& f = *s->file;
    if (!widgets.count(&f)) {
      // Most files have no form: told from the catalog's bytes.
      if (f.index && f.root.isIndirect() && pdfimpl::has_key(*f.index, f.root, "/AcroForm") == 0) continue;
      QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
      if (!form.isDictionary()) continue;
    }
    std::set<QPDFObjGen>& on_pages = widgets[&f];
    std::vector<QPDFObjGen> refs;
    if (f.index && pdfimpl::refs_of(*f.index, s->og, "/Annots", refs)) {
      on_pages.insert(refs.begin(), refs.end());
    } else if (QPDFObjectHandle annots = f.qpdf().getObject(s->og).getKey("/Annots"); annots.isArray()) {
      for (QPDFObjectHandle a : annots.getArrayAsVector())
        if (a.isIndirect()) on_pages.insert(a.getObjGen());
    }
  }
  QPDFObjectHandle fields = QPDFObjectHandle::newArray();
  QPDFObjectHandle acro = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  bool need_appearances = false;
  for (auto& [file, on_pages] : widgets) {
    if (on_pages.empty()) continue;
    ImportFile& f = *file;
    QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
    QPDFObjectHandle list = form.getKey("/Fields");
    if (!list.isArray()) continue;
    // A field goes along with the widgets of it that are on copied pages (the field itself, or
    // ones below it): one whose widgets are all left behind stays behind, and a field some of
    // whose widgets stay behind is written with only the others.
    std::set<QPDFObjGen> seen;
    std::function<QPDFObjectHandle(QPDFObjectHandle, int)> carry = [&](QPDFObjectHandle node, int depth) {
      if (!node.isIndirect() || !node.isDictionary() || depth > 32 || !seen.insert(node.getObjGen()).second)
        return QPDFObjectHandle();
      const QPDFObjGen og = node.getObjGen();
      if (on_pages.count(og)) return stand_in(f, og);
      QPDFObjectHandle kids = node.getKey("/Kids");
      if (!kids.isArray()) return QPDFObjectHandle();
      std::vector<QPDFObjectHandle> kept;
      const std::vector<QPDFObjectHandle> all = kids.getArrayAsVector();
      for (QPDFObjectHandle kid : all) {
        QPDFObjectHandle k = carry(kid, depth + 1);
        if (k.isInitialized()) kept.push_back(k);
      }
      if (kept.empty()) return QPDFObjectHandle();
      if (kept.size() == all.size()) return stand_in(f, og);
      QPDFObjectHandle value = input_value(f, og);
      if (!value.isDictionary()) return QPDFObjectHandle();
      value.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
      // What the field's kids name as their /Parent leads to this one.
      QPDFObjectHandle pruned = out->makeIndirectObject(value);
      made[InputKey{&f, og}] = pruned;
      return pruned;
    };
    bool carried = false;
    for (QPDFObjectHandle field : list.getArrayAsVector()) {
      QPDFObjectHandle c = carry(field, 0);
      if (!c.isInitialized()) continue;
      fields.appendItem(c);
      carried = true;
    }
    if (!carried) continue;
    if (form.getKey("/NeedAppearances").isBool() && form.getKey("/NeedAppearances").getBoolValue()) need_appearances = true;
    for (const char* key : {"/DA", "/Q"})
      if (!acro.hasKey(key) && (form.getKey(key).isString() || form.getKey(key).isInteger()))
        acro.replaceKey(key, form.getKey(key).shallowCopy());
    // Resources the fields' appearances are made with: the first file's, and the fonts the others
    // add under names not taken.
    QPDFObjectHandle dr = form.getKey("/DR");
    if (!dr.isDictionary()) continue;
    for (auto& [key, value] : dr.getDictAsMap()) {
      if (key != "/Font") {
        if (!resources.hasKey(key)) resources.replaceKey(key, import_object(f, value));
      } else if (value.isDictionary()) {
        for (auto& [name, font] : value.getDictAsMap())
          if (!fonts.hasKey(name)) fonts.replaceKey(name, import_object(f, font));
      }
    }
  }
  if (fields.getArrayNItems() == 0) return;
  acro.replaceKey("/Fields", fields);
  if (need_appearances) acro.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  if (!fonts.getKeys().empty()) resources.replaceKey("/Font", fonts);
  if (!resources.getKeys().empty()) acro.replaceKey("/DR", resources);
  // Written after the pages, whose annotations the fields are (see OutputWriter::number_of).
  acroform = out->makeIndirectObject(acro);
  out->getRoot().replaceKey("/AcroForm", acroform);
}
