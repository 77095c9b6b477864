// Whether what a page draws uses transparency. A page group only changes how transparency
// composites: on a page with none it changes nothing on its own, but carried onto the form that
// places the page it would send the page's process colours through the group's space (an RGB group
// turns K100 into four colours on the plates). So a page's group goes onto its form only where the
// page uses transparency somewhere its content can reach: an ExtGState with /CA or /ca below 1, a
// soft mask, a blend mode other than Normal; an image with a soft mask; a form, pattern or
// appearance with a group of its own; found through resources, nested forms, patterns and Type 3
// fonts, by the layer's one walk over input objects.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_walk.h"

#include <string>
#include <vector>

using Impl = PdfLib::Impl;

namespace {

using Refs = pdfimpl::RefMarks;

enum class Role { kResources, kGStates, kGState, kXObjects, kXObject, kPatterns, kPattern, kFonts, kFont };

struct Look {
  QPDFObjectHandle v;  // a dictionary (a stream's)
  Role role = Role::kResources;
};

// Items a page's resources reach in a real file are counted in hundreds; this bounds a hostile one.
constexpr size_t kBudget = 200'000;

bool blends(QPDFObjectHandle bm) {
  auto plain = [](QPDFObjectHandle n) { return n.isNameAndEquals("/Normal") || n.isNameAndEquals("/Compatible"); };
  if (bm.isName()) return !plain(bm);
  if (bm.isArray()) {
    // The first blend mode a reader knows is used: any other than Normal may be that one.
    for (QPDFObjectHandle n : bm.aitems())
      if (n.isName() && !plain(n)) return true;
  }
  return false;
}

// Where a value refers to an input object: a mark of this walk, a stand-in or stream copy of the
// output, or QPDF's own reading of the input.
bool input_ref(Impl& d, const Impl::ImportFile& f, const Refs& refs, QPDFObjectHandle v, QPDFObjGen& og) {
  using Source = Impl::Source;
  if (const QPDFObjGen* r = refs.of(v)) {
    og = *r;
    return true;
  }
  if (!v.isIndirect()) return false;
  if (v.getOwningQPDF() != d.out.get()) {
    og = v.getObjGen();
    return true;
  }
  if (const Source* s = d.source_of(v); s && s->file == &f && (s->kind == Source::kStandIn || s->kind == Source::kStream)) {
    og = s->og;
    return true;
  }
  return false;
}

bool transparency_walk(Impl& d, Impl::ImportFile& f, const std::vector<QPDFObjectHandle>& roots, Refs& refs) {
  pdfimpl::ObjectWalk<Look> walk(kBudget);
  auto ref_of = [&](QPDFObjectHandle v, QPDFObjGen& og) { return input_ref(d, f, refs, v, og); };
  // An input object read for looking at: from the bytes where sure (references marked), else as
  // QPDF reads it; a stream as its dictionary.
  auto peek = [&](QPDFObjGen og) {
    d.check_cut(f);
    QPDFObjectHandle v;
    bool stream = false;
    if (f.index && pdfimpl::parse_object(*f.index, og, v, refs.maker(), &stream))
      return v;
    QPDFObjectHandle o = f.qpdf().getObject(og);
    return o.isStream() ? o.getDict() : o;
  };
  // A value as what it is: one reference followed (a number or name given by reference).
  auto value = [&](QPDFObjectHandle v) {
    QPDFObjGen og;
    if (!ref_of(v, og)) return v.isStream() ? v.getDict() : v;
    if (!walk.spend()) return QPDFObjectHandle::newNull();
    return peek(og);
  };
  auto look = [&](QPDFObjectHandle v, Role role) {
    QPDFObjGen og;
    if (ref_of(v, og)) {
      if (!walk.enter(og)) return;
      v = peek(og);
    } else if (v.isStream()) {
      v = v.getDict();
    }
    if (v.isDictionary()) walk.push(Look{v, role});
  };
  auto entries = [&](QPDFObjectHandle dict, Role role) {
    for (const std::string& key : dict.getKeys()) look(dict.getKey(key), role);
  };
  auto transparent_group = [&](QPDFObjectHandle x) {
    QPDFObjectHandle g = value(x.getKey("/Group"));
    return g.isDictionary() && value(g.getKey("/S")).isNameAndEquals("/Transparency");
  };
  try {
    for (QPDFObjectHandle r : roots) {
      if (!r.isInitialized()) continue;
      // A root is a resource dictionary, or a form (an appearance) whose own group and resources
      // count as the page's.
      QPDFObjGen og;
      QPDFObjectHandle top;
      if (ref_of(r, og)) {
        if (walk.enter(og)) top = peek(og);
      } else {
        top = r.isStream() ? r.getDict() : r;
      }
      if (!top.isInitialized() || !top.isDictionary()) continue;
      const bool form = value(top.getKey("/Subtype")).isNameAndEquals("/Form") || top.hasKey("/BBox");
      walk.push(Look{top, form ? Role::kXObject : Role::kResources});
    }
    Look at;
    while (walk.next(at)) {
      QPDFObjectHandle dict = at.v;
      switch (at.role) {
        case Role::kResources: {
          static const std::pair<const char*, Role> categories[] = {
              {"/ExtGState", Role::kGStates}, {"/XObject", Role::kXObjects}, {"/Pattern", Role::kPatterns},
              {"/Font", Role::kFonts}};
          for (const auto& [key, role] : categories) look(dict.getKey(key), role);
          break;
        }
        case Role::kGStates: entries(dict, Role::kGState); break;
        case Role::kXObjects: entries(dict, Role::kXObject); break;
        case Role::kPatterns: entries(dict, Role::kPattern); break;
        case Role::kFonts: entries(dict, Role::kFont); break;
        case Role::kGState: {
          for (const char* key : {"/CA", "/ca"}) {
            QPDFObjectHandle a = value(dict.getKey(key));
            if (a.isNumber() && a.getNumericValue() < 1) return true;
          }
          QPDFObjectHandle mask = value(dict.getKey("/SMask"));
          if (!mask.isNull() && !mask.isNameAndEquals("/None")) return true;
          if (blends(value(dict.getKey("/BM")))) return true;
          break;
        }
        case Role::kXObject: {
          if (value(dict.getKey("/Subtype")).isNameAndEquals("/Image")) {
            if (!value(dict.getKey("/SMask")).isNull()) return true;
            QPDFObjectHandle in_data = value(dict.getKey("/SMaskInData"));
            if (in_data.isNumber() && in_data.getNumericValue() != 0) return true;
          } else {
            if (transparent_group(dict)) return true;
            look(dict.getKey("/Resources"), Role::kResources);
          }
          break;
        }
        case Role::kPattern: {
          QPDFObjectHandle type = value(dict.getKey("/PatternType"));
          if (type.isInteger() && type.getIntValue() == 2) {
            look(dict.getKey("/ExtGState"), Role::kGState);
          } else {
            if (transparent_group(dict)) return true;
            look(dict.getKey("/Resources"), Role::kResources);
          }
          break;
        }
        case Role::kFont:
          if (value(dict.getKey("/Subtype")).isNameAndEquals("/Type3")) look(dict.getKey("/Resources"), Role::kResources);
          break;
      }
    }
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    // What cannot be read cannot be told: the group is carried, as it always was.
    return true;
  }
  // A walk cut short cannot tell either.
  return walk.cut();
}

// Pages mostly share their resources (by reference): what those reach is told once a file.
bool cached_walk(Impl& d, Impl::ImportFile& f, const std::vector<QPDFObjectHandle>& roots, Refs& refs) {
  QPDFObjGen key;
  const bool by_reference = roots.size() == 1 && input_ref(d, f, refs, roots.front(), key);
  if (by_reference)
    if (auto known = f.transparency_of.find(key); known != f.transparency_of.end()) return known->second;
  const bool uses = transparency_walk(d, f, roots, refs);
  if (by_reference) f.transparency_of.emplace(key, uses);
  return uses;
}

}  // namespace

bool PdfLib::Impl::uses_transparency(ImportFile& f, const std::vector<QPDFObjectHandle>& roots) {
  Refs refs;
  return cached_walk(*this, f, roots, refs);
}

bool PdfLib::Impl::resources_use_transparency(ImportFile& f, std::string_view resources) {
  if (pdfimpl::trimmed(resources).empty()) return false;
  Refs refs;
  QPDFObjectHandle v;
  if (!pdfimpl::parse_text(pdfimpl::trimmed(resources), v, refs.maker())) return true;
  return cached_walk(*this, f, {v}, refs);
}

