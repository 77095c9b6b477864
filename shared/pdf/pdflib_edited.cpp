// What a job draws over a page copied whole (a stamp, page numbers): the resources it draws with
// put beside the page's own. (Over a page whose transparency group composites apart from the
// press's inks, the page is drawn as a placed copy is: see draw_outside_group, pdflib_paper.cpp.)
//
// Presentation suites name one resource dictionary, listing every slide's pictures, from every
// slide: a stamped page's resources are therefore never a copy of its own dictionary made for the
// page. Where neighbouring pages name the same dictionary, it goes into the output once: its
// categories become objects of their own, and the stamped pages share one dictionary that names
// them beside what the job drew with.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_raw.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <string>
#include <vector>

using Impl = PdfLib::Impl;
using pdfimpl::ImportFile;

namespace {

// Memos of one output past this many entries start again (a job stamping a book of a page's own
// dictionaries asks each once).
constexpr size_t kMostKept = 4096;
// A category of the page's resources with more entries than this, given by reference, is merged
// with what the job drew with once for every page naming it.
constexpr size_t kLargeCategory = 64;

template <class Map>
void bound(Map& m) {
  if (m.size() >= kMostKept) m.clear();
}

}  // namespace

// Whether the resource dictionary og of page index is one its neighbour in the file (the page
// before it, the first page's after it) names as well, as its own or inherited from the page tree.
// Decks name one dictionary from every slide; a page sharing it with pages farther off only misses
// the one copy they would share.
static bool neighbour_names(Impl& d, ImportFile& f, int index, QPDFObjGen og) {
  static const std::string_view keys[] = {"/Resources"};
  const int i = index > 0 ? index - 1 : index + 1;
  if (i < 0 || static_cast<size_t>(i) >= f.pages.size()) return false;
  if (f.index) {
    std::string v[1];
    QPDFObjGen r;
    if (pdfimpl::raw_values(*f.index, f.pages[static_cast<size_t>(i)], keys, v, 1) &&
        (!v[0].empty() || d.inherited_resources(f, i, v[0])))
      return pdfimpl::raw_reference(v[0], r) && r == og;
  }
  try {
    d.check_cut(f);
    QPDFObjectHandle pg = f.qpdf().getObject(f.pages[static_cast<size_t>(i)]);
    QPDFObjectHandle res = pg.isDictionary() ? QPDFPageObjectHelper(pg).getAttribute("/Resources", false) : QPDFObjectHandle();
    return res.isIndirect() && res.getObjGen() == og;
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    return false;  // a neighbour that cannot be read names nothing
  }
}

QPDFObjectHandle PdfLib::Impl::edited_resources(ImportFile* f, int index, QPDFObjectHandle own, bool& clash) {
  clash = false;
  if (!page_added.isInitialized()) return own;
  const Source* s = nullptr;
  const bool by_ref = is_stand_in(own, &s);
  if (!by_ref && !own.isDictionary()) return page_added;  // none of its own a viewer reads
  // Pages that name one dictionary share its copy with what the job drew with beside it.
  std::string key;
  QPDFObjectHandle base;
  if (by_ref && f && s->file == f && index >= 0) {
    bound(resources_shared);
    auto [known, added] = resources_shared.try_emplace({f, s->og}, false);
    if (added) known->second = neighbour_names(*this, *f, index, s->og);
    if (known->second) {
      key = std::to_string(reinterpret_cast<uintptr_t>(f)) + " " + std::to_string(s->og.getObj()) + " " +
            std::to_string(s->og.getGen()) + " " + page_added.unparse();
      if (auto it = merged_resources.find(key); it != merged_resources.end()) {
        clash = it->second.second;
        return it->second.first;
      }
      bound(shared_resources);
      auto [shared, first] = shared_resources.try_emplace({f, s->og});
      if (first) {
        // Its categories written in it become objects of the output, written once whatever the
        // pages' dictionaries that name them.
        QPDFObjectHandle d = resolved(own);
        if (d.isDictionary()) {
          for (const std::string& cat : d.getKeys()) {
            QPDFObjectHandle v = d.getKey(cat);
            if (v.isDictionary() && !v.isIndirect()) d.replaceKey(cat, out->makeIndirectObject(v));
          }
        }
        shared->second = d;
      }
      base = shared->second;
    }
  }
  // What is read for this page alone (its own dictionary, or the file's object read again) is the
  // page's to change; a dictionary others name (the output's, shared) is changed in a copy.
  const bool fresh = !base.isInitialized() && (by_ref || !own.isIndirect());
  if (!base.isInitialized()) base = by_ref ? resolved(own) : own;
  QPDFObjectHandle both;
  if (!base.isDictionary()) {
    both = page_added;
  } else {
    both = fresh ? base : base.shallowCopy();
    for (const std::string& cat : page_added.getKeys()) {
      QPDFObjectHandle mine = page_added.getKey(cat);
      QPDFObjectHandle theirs = both.getKey(cat);
      QPDFObjectHandle listed = theirs.isNull() ? theirs : resolved(theirs);
      if (!listed.isDictionary()) {
        both.replaceKey(cat, mine);
        continue;
      }
      // A large category given by reference (a dictionary of the document's fonts), merged once.
      std::string cat_key;
      if (theirs.isIndirect()) {
        cat_key = std::to_string(theirs.getObjectID()) + " " + std::to_string(theirs.getGeneration()) + " " + mine.unparse();
        if (auto it = merged_categories.find(cat_key); it != merged_categories.end()) {
          both.replaceKey(cat, it->second.first);
          clash = clash || it->second.second;
          continue;
        }
      }
      // Read for this page where written in its dictionary or given by reference to the file's.
      QPDFObjectHandle merged = theirs.isIndirect() && !is_stand_in(theirs) ? listed.shallowCopy() : listed;
      bool here = false;
      for (const std::string& name : mine.getKeys()) {
        QPDFObjectHandle obj = mine.getKey(name);
        if (merged.hasKey(name)) {
          QPDFObjectHandle there = merged.getKey(name);
          here = here || !there.isIndirect() || there.getObjGen() != obj.getObjGen();
          continue;
        }
        merged.replaceKey(name, obj);
      }
      clash = clash || here;
      if (!cat_key.empty() && merged.getDictAsMap().size() > kLargeCategory) {
        merged = out->makeIndirectObject(merged);
        bound(merged_categories);
        merged_categories.emplace(cat_key, std::make_pair(merged, here));
      }
      both.replaceKey(cat, merged);
    }
  }
  if (!key.empty()) {
    both = out->makeIndirectObject(both);
    bound(merged_resources);
    merged_resources.emplace(key, std::make_pair(both, clash));
  }
  return both;
}

QPDFObjectHandle PdfLib::Impl::added_with_form(const std::string& name, QPDFObjectHandle form) {
  // What the page drew with is its own: the form is named beside it.
  QPDFObjectHandle res = page_added.isInitialized() ? page_added : QPDFObjectHandle::newDictionary();
  QPDFObjectHandle xo = res.getKey("/XObject");
  if (!xo.isDictionary()) {
    xo = QPDFObjectHandle::newDictionary();
    res.replaceKey("/XObject", xo);
  }
  xo.replaceKey(name, form);
  return res;
}
