// Whether what a page draws uses transparency. A page group only changes how transparency
// composites: on a page with none it changes nothing on its own, but carried onto the form that
// places the page it would send the page's process colours through the group's space (an RGB group
// turns K100 into four colours on the plates). So a page's group goes onto its form only where the
// page uses transparency somewhere its content can reach: an ExtGState with /CA or /ca below 1, a
// soft mask, a blend mode other than Normal; an image with a soft mask; a form, pattern or
// appearance with a group of its own; found through resources, nested forms, patterns and Type 3
// fonts, by the layer's one walk over input objects.
//
// Every page asks, and pages share most of what they reach: pdfTeX writes a resource dictionary a
// page naming the document's fonts, office suites write resources in each page. What the walk
// learns of an object is therefore kept for the file (ImportFile::transparency_of): an object that
// reaches no transparency is not looked at again, and one that does tells the next page at once.
// The walk stops at the first transparency it meets, the page's own ExtGStates first, fonts last;
// an object read from the bytes is read for the few keys that tell (a font's /Subtype, never its
// /Widths).
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_walk.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

using Impl = PdfLib::Impl;

namespace {

using Refs = pdfimpl::RefMarks;
using pdfimpl::Val;

// What an object is looked at as. A root is a resource dictionary or a form (an appearance).
enum Role : unsigned { kRoot, kResources, kGStates, kGState, kXObjects, kXObject, kPatterns, kPattern, kFonts, kFont, kRoles };

// In ImportFile::transparency_of: learned that the object reaches no transparency (as role r), or
// that it does.
constexpr uint32_t clean_bit(Role r) { return 1u << r; }
constexpr uint32_t used_bit(Role r) { return 1u << (16 + r); }

bool category(Role r) { return r == kGStates || r == kXObjects || r == kPatterns || r == kFonts; }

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

// The keys each role is read for.
struct RoleKeys {
  const std::string_view* names;
  int count;
};
RoleKeys keys_of(Role r) {
  static const std::string_view root[] = {"/ExtGState", "/XObject", "/Pattern", "/Font",      "/Subtype",
                                          "/BBox",      "/Group",   "/SMask",   "/SMaskInData", "/Resources"};
  static const std::string_view resources[] = {"/ExtGState", "/XObject", "/Pattern", "/Font"};
  static const std::string_view gstate[] = {"/CA", "/ca", "/SMask", "/BM"};
  static const std::string_view xobject[] = {"/Subtype", "/SMask", "/SMaskInData", "/Group", "/Resources"};
  static const std::string_view pattern[] = {"/PatternType", "/ExtGState", "/Group", "/Resources"};
  static const std::string_view font[] = {"/Subtype", "/Resources"};
  switch (r) {
    case kRoot: return {root, 10};
    case kResources: return {resources, 4};
    case kGState: return {gstate, 4};
    case kXObject: return {xobject, 5};
    case kPattern: return {pattern, 4};
    case kFont: return {font, 2};
    default: return {nullptr, 0};
  }
}

// A value read from the bytes as the walk looks at it (a reference as a mark); false where the
// bytes cannot be sure of it: the whole object is read then.
bool handle_of(const Val& v, QPDFObjectHandle& h, Refs& refs) {
  switch (v.kind) {
    case Val::Name: h = QPDFObjectHandle::newName(v.name); return true;
    case Val::Ref: h = refs.make(v.ref); return true;
    case Val::Int: h = QPDFObjectHandle::newInteger(v.i); return true;
    case Val::Real: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v.num);
      h = QPDFObjectHandle::newReal(std::string(text));
      return true;
    }
    case Val::Null: h = QPDFObjectHandle::newNull(); return true;
    case Val::Other: h = QPDFObjectHandle::newString(std::string()); return true;  // a string or a boolean
    case Val::Dict: return v.has_text && pdfimpl::parse_text(v.text, h, refs.maker());
    case Val::Array: {
      // One level is kept: what a blend list needs.
      h = QPDFObjectHandle::newArray();
      for (const Val& item : v.items) {
        QPDFObjectHandle i;
        if (item.kind == Val::Array || item.kind == Val::Dict) i = QPDFObjectHandle::newString(std::string());
        else if (!handle_of(item, i, refs)) return false;
        h.appendItem(i);
      }
      return true;
    }
    default: return false;
  }
}

class TransparencyWalk {
public:
  TransparencyWalk(Impl& d, Impl::ImportFile& f, Refs& refs) : d_(d), f_(f), refs_(refs), walk_(kBudget) {}

  // True where the roots reach transparency, or where that cannot be told (a walk cut short).
  bool run(const std::vector<QPDFObjectHandle>& roots) {
    // Taken last in, first out: the page's resources (the first root) first.
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
      if (r->isInitialized() && look(*r, kRoot, -1)) return true;
    Look at;
    while (walk_.next(at)) {
      int above = at.above;
      QPDFObjectHandle dict = at.v;
      Role role = at.role;
      if (!dict.isInitialized()) {
        above = static_cast<int>(read_.size());
        read_.push_back(Met{at.og, at.role, at.above});
        ++pdfimpl::read_counts().transparency_reads;
        d_.check_cut(f_);
        if (category(role) && f_.index) {
          const int listed = entries_from_bytes(at.og, member_of(role), above);
          if (listed > 0) return used(above);
          if (listed == 0) continue;
        }
        dict = read(at.og, role);
        if (!dict.isDictionary()) continue;
      }
      if (role == kRoot) {
        const bool form = value(dict.getKey("/Subtype")).isNameAndEquals("/Form") || dict.hasKey("/BBox");
        role = form ? kXObject : kResources;
      }
      if (examine(dict, role, above)) return used(above);
    }
    // A walk cut short cannot tell; one that ends has looked at everything it entered.
    if (walk_.cut()) return true;
    for (const Met& m : read_) f_.transparency_of[m.og] |= clean_bit(m.role);
    return false;
  }

private:
  struct Look {
    QPDFObjectHandle v;  // a dictionary in hand (a stream's); uninitialized: object og, read when taken
    QPDFObjGen og;
    Role role = kResources;
    int above = -1;  // the object read last above it (in read_), -1 for none
  };
  struct Met {
    QPDFObjGen og;
    Role role;
    int above;
  };

  static Role member_of(Role r) {
    switch (r) {
      case kGStates: return kGState;
      case kXObjects: return kXObject;
      case kPatterns: return kPattern;
      default: return kFont;
    }
  }

  bool ref_of(QPDFObjectHandle v, QPDFObjGen& og) { return input_ref(d_, f_, refs_, v, og); }

  // Transparency was met below read_[above]: every object on the way to it reaches it.
  bool used(int above) {
    for (int i = above; i >= 0; i = read_[static_cast<size_t>(i)].above) {
      const Met& m = read_[static_cast<size_t>(i)];
      f_.transparency_of[m.og] |= used_bit(m.role);
    }
    return true;
  }

  // Object og, to be looked at as role; true where the file is known to reach transparency there.
  bool look_ref(QPDFObjGen og, Role role, int above) {
    if (auto known = f_.transparency_of.find(og); known != f_.transparency_of.end()) {
      if (known->second & used_bit(role)) return true;
      if (known->second & clean_bit(role)) return false;
    }
    // Entered once a walk in each role it is met in.
    const QPDFObjGen as(og.getObj(), static_cast<int>((static_cast<unsigned>(og.getGen()) * kRoles + role) & 0x7fffffffu));
    if (walk_.enter(as)) walk_.push(Look{QPDFObjectHandle(), og, role, above});
    return false;
  }

  bool look(QPDFObjectHandle v, Role role, int above) {
    QPDFObjGen og;
    if (ref_of(v, og)) return look_ref(og, role, above);
    if (v.isStream()) v = v.getDict();
    if (v.isDictionary()) walk_.push(Look{v, QPDFObjGen(), role, above});
    return false;
  }

  // An input object read whole for looking at: from the bytes where sure (references marked), else
  // as QPDF reads it; a stream as its dictionary.
  QPDFObjectHandle peek(QPDFObjGen og) {
    d_.check_cut(f_);
    QPDFObjectHandle v;
    bool stream = false;
    if (f_.index && pdfimpl::parse_object(*f_.index, og, v, refs_.maker(), &stream)) return v;
    QPDFObjectHandle o = f_.qpdf().getObject(og);
    return o.isStream() ? o.getDict() : o;
  }

  // Object og as role reads it: only the keys that tell, from the bytes where they can be sure.
  QPDFObjectHandle read(QPDFObjGen og, Role role) {
    const RoleKeys k = keys_of(role);
    if (f_.index && k.count) {
      Val vals[10];
      bool stream = false;
      if (pdfimpl::read_keys(*f_.index, og, pdfimpl::Keys{k.names, k.count}, vals, &stream)) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        bool sure = true;
        for (int i = 0; i < k.count && sure; ++i) {
          if (!pdfimpl::present(vals[i])) continue;
          QPDFObjectHandle h;
          sure = handle_of(vals[i], h, refs_);
          if (sure) dict.replaceKey(std::string(k.names[i]), h);
        }
        if (sure) return dict;
      }
    }
    return peek(og);
  }

  // The members of category dictionary og from the bytes: 1 where one is known to reach
  // transparency, 0 when all are taken, -1 when the bytes cannot be sure of them.
  int entries_from_bytes(QPDFObjGen og, Role member, int above) {
    entries_.clear();
    bool plain = true;
    const bool read = pdfimpl::raw_entries(*f_.index, og, [&](std::string_view key, std::string_view value) {
      if (key.find('#') != std::string_view::npos) return plain = false;
      entries_.emplace_back(key, value);
      return true;
    });
    if (!read || !plain) return -1;
    // A key given twice counts once, with its last value, as QPDF reads it. (The texts stay good
    // while no other object is located.)
    std::unordered_set<std::string_view> seen;
    const bool twice_possible = entries_.size() > 1;
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      if (twice_possible && !seen.insert(e->first).second) continue;
      QPDFObjGen r;
      if (pdfimpl::raw_reference(e->second, r)) {
        if (look_ref(r, member, above)) return 1;
        continue;
      }
      QPDFObjectHandle h;
      if (!pdfimpl::parse_text(e->second, h, refs_.maker())) return -1;
      if (look(h, member, above)) return 1;
    }
    return 0;
  }

  // A value as what it is: one reference followed (a number or name given by reference).
  QPDFObjectHandle value(QPDFObjectHandle v) {
    QPDFObjGen og;
    if (!ref_of(v, og)) return v.isStream() ? v.getDict() : v;
    if (!walk_.spend()) return QPDFObjectHandle::newNull();
    return peek(og);
  }

  bool transparent_group(QPDFObjectHandle x) {
    QPDFObjectHandle g = value(x.getKey("/Group"));
    return g.isDictionary() && value(g.getKey("/S")).isNameAndEquals("/Transparency");
  }

  bool entries(QPDFObjectHandle dict, Role role, int above) {
    for (const std::string& key : dict.getKeys())
      if (look(dict.getKey(key), role, above)) return true;
    return false;
  }

  // What dict (looked at as role) tells at once; what it leads to is pushed. True: transparency.
  bool examine(QPDFObjectHandle dict, Role role, int above) {
    switch (role) {
      case kRoot:
      case kRoles:
        return false;
      case kResources: {
        // Taken last in, first out: ExtGStates first, fonts last.
        static const std::pair<const char*, Role> categories[] = {
            {"/Font", kFonts}, {"/Pattern", kPatterns}, {"/XObject", kXObjects}, {"/ExtGState", kGStates}};
        for (const auto& [key, member] : categories)
          if (look(dict.getKey(key), member, above)) return true;
        return false;
      }
      case kGStates: return entries(dict, kGState, above);
      case kXObjects: return entries(dict, kXObject, above);
      case kPatterns: return entries(dict, kPattern, above);
      case kFonts: return entries(dict, kFont, above);
      case kGState: {
        for (const char* key : {"/CA", "/ca"}) {
          QPDFObjectHandle a = value(dict.getKey(key));
          if (a.isNumber() && a.getNumericValue() < 1) return true;
        }
        QPDFObjectHandle mask = value(dict.getKey("/SMask"));
        if (!mask.isNull() && !mask.isNameAndEquals("/None")) return true;
        return blends(value(dict.getKey("/BM")));
      }
      case kXObject: {
        if (value(dict.getKey("/Subtype")).isNameAndEquals("/Image")) {
          if (!value(dict.getKey("/SMask")).isNull()) return true;
          QPDFObjectHandle in_data = value(dict.getKey("/SMaskInData"));
          return in_data.isNumber() && in_data.getNumericValue() != 0;
        }
        if (transparent_group(dict)) return true;
        return look(dict.getKey("/Resources"), kResources, above);
      }
      case kPattern: {
        QPDFObjectHandle type = value(dict.getKey("/PatternType"));
        if (type.isInteger() && type.getIntValue() == 2) return look(dict.getKey("/ExtGState"), kGState, above);
        if (transparent_group(dict)) return true;
        return look(dict.getKey("/Resources"), kResources, above);
      }
      case kFont:
        if (value(dict.getKey("/Subtype")).isNameAndEquals("/Type3"))
          return look(dict.getKey("/Resources"), kResources, above);
        return false;
    }
    return false;
  }

  Impl& d_;
  Impl::ImportFile& f_;
  Refs& refs_;
  pdfimpl::ObjectWalk<Look> walk_;
  std::vector<Met> read_;  // the objects read, in order
  std::vector<std::pair<std::string_view, std::string_view>> entries_;
};

bool walk(Impl& d, Impl::ImportFile& f, const std::vector<QPDFObjectHandle>& roots, Refs& refs) {
  try {
    return TransparencyWalk(d, f, refs).run(roots);
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    // What cannot be read cannot be told: the group is carried, as it always was.
    return true;
  }
}

}  // namespace

bool PdfLib::Impl::uses_transparency(ImportFile& f, const std::vector<QPDFObjectHandle>& roots) {
  Refs refs;
  return walk(*this, f, roots, refs);
}

bool PdfLib::Impl::resources_use_transparency(ImportFile& f, std::string_view resources) {
  if (pdfimpl::trimmed(resources).empty()) return false;
  Refs refs;
  QPDFObjectHandle v;
  if (!pdfimpl::parse_text(pdfimpl::trimmed(resources), v, refs.maker())) return true;
  return walk(*this, f, {v}, refs);
}
