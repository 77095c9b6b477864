// Links of whole-page copies. QPDF copies a page's link annotations but not the pages they lead to
// (those arrive as null, or as a copy made earlier from the same file), and it shares one set of
// annotation objects between two copies of the same page. So each copy notes where it came from,
// a page copied again gets annotations of its own, and when the output is written every link is
// pointed at the output's copy of its target page: the copy made in the same pass over that file
// when there is one, else the first; a link whose target is not in the output, or a named
// destination that cannot be found, is removed.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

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
  if (o.isNumber() || o.isName() || o.isNull() || o.isBool()) return QPDFObjectHandle::parse(o.unparse());
  return QPDFObjectHandle::newNull();
}

int page_index(PdfLib::Impl::ImportFile& f, QPDFObjGen og) {
  for (size_t i = 0; i < f.pages.size(); ++i)
    if (f.pages[i] == og) return static_cast<int>(i);
  return -1;
}

// A named destination of the source file: by name in the catalog's /Dests, by string in the
// /Dests name tree. Gives the explicit destination array, or a null.
QPDFObjectHandle named_dest(PdfLib::Impl::ImportFile& f, QPDFObjectHandle name) {
  QPDFObjectHandle root = f.pdf->getRoot();
  QPDFObjectHandle value;
  if (name.isName()) {
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary()) value = dests.getKey(name.getName());
  } else if (name.isString()) {
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle();
    if (tree.isDictionary()) {
      QPDFNameTreeObjectHelper helper(tree, *f.pdf);
      QPDFObjectHandle found;
      if (helper.findObject(name.getUTF8Value(), found)) value = found;
    }
  }
  if (value.isDictionary()) value = value.getKey("/D");
  return value.isArray() ? value : QPDFObjectHandle::newNull();
}

SourceDest read_dest(PdfLib::Impl::ImportFile& f, QPDFObjectHandle d) {
  SourceDest out;
  if (d.isName() || d.isString()) d = named_dest(f, d);
  if (!d.isArray() || d.getArrayNItems() < 1) return out;
  QPDFObjectHandle target = d.getArrayItem(0);
  if (target.isInteger()) {
    out.keep = true;
    return out;
  }
  if (!target.isIndirect()) return out;
  out.page = page_index(f, target.getObjGen());
  for (int i = 1; i < d.getArrayNItems(); ++i) out.view.push_back(local_scalar(d.getArrayItem(i)));
  return out;
}

} // namespace

void PdfLib::Impl::note_copy(QPDFObjectHandle out_page, int index) {
  if (!current) return;
  int& made = copies_made[{current.get(), index}];
  link_origin[out_page.getObjGen()] = {current, index, made};
  ++made;
  if (made == 1) return;
  // A further copy of the same page shares its annotation objects with the first: give it its own.
  QPDFObjectHandle annots = out_page.getKey("/Annots");
  if (!annots.isArray()) return;
  std::map<QPDFObjGen, QPDFObjectHandle> fresh_of;
  std::vector<QPDFObjectHandle> fresh;
  for (QPDFObjectHandle a : annots.aitems()) {
    if (!a.isDictionary()) {
      fresh.push_back(a);
      continue;
    }
    QPDFObjectHandle c = a.shallowCopy();
    if (a.isIndirect()) {
      c = out->makeIndirectObject(c);
      fresh_of[a.getObjGen()] = c;
    }
    if (c.hasKey("/P")) c.replaceKey("/P", out_page);
    fresh.push_back(c);
  }
  // Pop-ups and their parents lead to each other: keep those pairs within the new set.
  for (QPDFObjectHandle c : fresh) {
    if (!c.isDictionary()) continue;
    for (const char* key : {"/Popup", "/Parent", "/IRT"}) {
      QPDFObjectHandle ref = c.getKey(key);
      if (!ref.isIndirect()) continue;
      auto it = fresh_of.find(ref.getObjGen());
      if (it != fresh_of.end()) c.replaceKey(key, it->second);
    }
  }
  out_page.replaceKey("/Annots", QPDFObjectHandle::newArray(fresh));
}

void PdfLib::Impl::resolve_links() {
  if (!out || !has_annotations || link_origin.empty()) return;
  const std::vector<QPDFObjectHandle>& pages = out->getAllPages();
  // Where each source page's copies stand in the output.
  std::map<std::tuple<const ImportFile*, int, int>, QPDFObjectHandle> copy_at;
  std::map<std::pair<const ImportFile*, int>, QPDFObjectHandle> first_at;
  for (const QPDFObjectHandle& pg : pages) {
    auto it = link_origin.find(pg.getObjGen());
    if (it == link_origin.end()) continue;
    const LinkOrigin& o = it->second;
    copy_at[{o.file.get(), o.page, o.copy}] = pg;
    first_at.emplace(std::make_pair(o.file.get(), o.page), pg);
  }
  // The output page a destination leads to from a page of the given origin; null when none.
  auto target_of = [&](const LinkOrigin& o, const SourceDest& d) -> QPDFObjectHandle {
    if (d.page < 0) return QPDFObjectHandle();
    auto same = copy_at.find({o.file.get(), d.page, o.copy});
    if (same != copy_at.end()) return same->second;
    auto first = first_at.find({o.file.get(), d.page});
    return first != first_at.end() ? first->second : QPDFObjectHandle();
  };
  auto dest_array = [](QPDFObjectHandle page, const SourceDest& d) {
    std::vector<QPDFObjectHandle> items{page};
    for (const QPDFObjectHandle& v : d.view) items.push_back(v);
    return QPDFObjectHandle::newArray(items);
  };

  for (const QPDFObjectHandle& cpg : pages) {
    QPDFObjectHandle pg = cpg;
    auto it = link_origin.find(pg.getObjGen());
    if (it == link_origin.end()) continue;
    const LinkOrigin& o = it->second;
    QPDFObjectHandle out_annots = pg.getKey("/Annots");
    QPDFObjectHandle src_annots = o.file->page(o.page).getKey("/Annots");
    if (!out_annots.isArray() || !src_annots.isArray()) continue;
    const int n = std::min(out_annots.getArrayNItems(), src_annots.getArrayNItems());
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle oa = out_annots.getArrayItem(i), sa = src_annots.getArrayItem(i);
      if (!oa.isDictionary() || !sa.isDictionary()) continue;
      // New objects replace the old ones: two copies of a page may still share direct parts.
      if (sa.hasKey("/Dest")) {
        const SourceDest d = read_dest(*o.file, sa.getKey("/Dest"));
        QPDFObjectHandle target = target_of(o, d);
        if (!target.isInitialized()) {
          if (!d.keep) oa.removeKey("/Dest");
        } else {
          oa.replaceKey("/Dest", dest_array(target, d));
        }
      }
      QPDFObjectHandle sact = sa.getKey("/A");
      QPDFObjectHandle oact = oa.getKey("/A");
      if (sact.isDictionary() && oact.isDictionary() && sact.getKey("/S").isNameAndEquals("/GoTo")) {
        const SourceDest d = read_dest(*o.file, sact.getKey("/D"));
        QPDFObjectHandle target = target_of(o, d);
        if (!target.isInitialized()) {
          if (!d.keep) oa.removeKey("/A");
        } else {
          QPDFObjectHandle action = oact.shallowCopy();
          action.replaceKey("/D", dest_array(target, d));
          oa.replaceKey("/A", action);
        }
      }
    }
  }
}
