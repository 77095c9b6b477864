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
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_walk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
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

// A root's two bits: told free of transparency (bit 0), and reaching it.
constexpr uint32_t kRootBits = clean_bit(kRoot) | used_bit(kRoot);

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
  ~TransparencyWalk() {
    // What a long category dictionary took (a shared dictionary of 100,000 images) is given back;
    // a page's few entries are kept for the next walk.
    for (size_t i = 0; i <= deepest_; ++i) {
      if (entries_at_[i].capacity() > 1024) std::vector<Entry>().swap(entries_at_[i]);
      if (last_at_[i].bucket_count() > 1024) std::unordered_map<std::string, size_t>().swap(last_at_[i]);
    }
  }

  // True where the roots reach transparency, or where that cannot be told (a walk cut short).
  bool run(const std::vector<QPDFObjectHandle>& roots) {
    // Taken last in, first out: the page's resources (the first root) first.
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
      if (r->isInitialized() && look(*r, kRoot, -1)) return used(-1);
    return finish();
  }

  // The same for resources as written in the file's bytes (a dictionary, or a reference to one):
  // false in `sure` when the bytes cannot tell (the caller walks them as parsed).
  bool run_text(std::string_view text, bool& sure) {
    sure = true;
    QPDFObjGen og;
    if (pdfimpl::raw_reference(text, og)) return look_ref(og, kRoot, -1) ? used(-1) : finish();
    const Fast r = text_of(text.data(), text.data() + text.size(), kRoot, -1, 0);
    if (r == kSlow) {
      sure = false;
      return true;
    }
    return r == kFound ? used(-1) : finish();
  }

  // The verdict is what the objects are (transparency met, or none anywhere), not a walk cut short
  // or an object that could not be read.
  bool definite() const { return definite_; }

private:
  enum Fast { kFound, kDone, kSlow };

  bool finish() {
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
        if (f_.index) {
          const Fast r = object_text(at.og, role, above);
          if (r == kFound) return used(above);
          if (r == kDone) continue;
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
    definite_ = true;
    return false;
  }

  // ---- From the bytes: an object's text looked at where it lies, nothing made of it. Values
  // written in it are looked at at once (the text is good until another object is located);
  // objects it refers to are pushed. Anything the text alone cannot tell (a value the role needs
  // given by reference, a number the reader is not sure of, an object that does not end where it
  // should) leaves the object to the reading above (kSlow), which reads it again.

  // The keys the roles read, where a dictionary's text gives them.
  enum Key { kExtGStateK, kXObjectK, kPatternK, kFontK, kSubtypeK, kBBoxK, kGroupK, kSMaskK, kSMaskInDataK, kResourcesK,
             kCAK, kcaK, kBMK, kPatternTypeK, kSK, kKeys };
  struct Span {
    const char* from = nullptr;
    const char* to = nullptr;
    bool given() const { return from != nullptr; }
  };
  struct Entry {
    std::string key;
    Span value;
  };

  static int key_index(std::string_view k) {
    static constexpr std::string_view names[kKeys] = {"/ExtGState", "/XObject", "/Pattern", "/Font", "/Subtype",
                                                      "/BBox", "/Group", "/SMask", "/SMaskInData", "/Resources",
                                                      "/CA", "/ca", "/BM", "/PatternType", "/S"};
    for (int i = 0; i < kKeys; ++i)
      if (k.size() == names[i].size() && k == names[i]) return i;
    return -1;
  }

  // A value that is what it is as written: false for a reference (or what the reader is not sure of).
  static bool scalar(const Span& s, Val& v) {
    v.reset();
    if (!s.given()) return true;
    pdfimpl::Reader r(s.from, s.to);
    return r.value_of(v) && v.kind != Val::Ref && v.kind != Val::Odd;
  }
  static bool number_below_one(const Val& v) {
    return (v.kind == Val::Int && v.i < 1) || (v.kind == Val::Real && v.num < 1);
  }
  static bool plain_blend(const std::string& n) { return n == "/Normal" || n == "/Compatible"; }

  Fast object_text(QPDFObjGen og, Role role, int above) {
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (!pdfimpl::locate_object(*f_.index, og, b, e, top)) return kSlow;
    const char* end = nullptr;
    const Fast r = text_of(b, e, role, above, 0, &end);
    if (r != kDone || !top || !end) return r;
    // The object ends where it should, or it is not what QPDF reads.
    pdfimpl::Reader after(end, e);
    const std::string_view w = after.word_after_space();
    return w == "endobj" || w == "stream" ? kDone : kSlow;
  }

  // A value that leads on (a dictionary written here, or an object referred to), looked at as role.
  Fast lead(const Span& s, Role role, int above, int depth) {
    if (!s.given()) return kDone;
    if (s.to - s.from >= 2 && s.from[0] == '<' && s.from[1] == '<') return text_of(s.from, s.to, role, above, depth + 1);
    Val v;
    pdfimpl::Reader r(s.from, s.to);
    if (!r.value_of(v) || v.kind == Val::Odd) return kSlow;
    if (v.kind == Val::Ref) return look_ref(v.ref, role, above) ? kFound : kDone;
    if (v.kind == Val::Dict) return text_of(s.from, s.to, role, above, depth + 1);
    return kDone;
  }

  // The dictionary whose text starts at b, looked at as role; *end set past it.
  Fast text_of(const char* b, const char* e, Role role, int above, int depth, const char** end = nullptr) {
    if (depth > pdfimpl::kMaxValueDepth) return kSlow;
    // A value written in place counts as an item, as the reading above pushes it (an object was
    // counted when it was pushed).
    if (depth > 0 && !walk_.spend()) return kDone;  // the walk is cut: it cannot tell
    pdfimpl::Reader r(b, e);
    if (!r.open_dict()) return kSlow;
    deepest_ = std::max(deepest_, static_cast<size_t>(depth));
    std::vector<Entry>& list = entries_at_[static_cast<size_t>(depth)];
    size_t n = 0;
    Span spans[kKeys];
    const bool members = category(role);
    std::string key;
    for (;;) {
      const char* from = nullptr;
      const char* to = nullptr;
      const int got = r.entry(key, from, to);
      if (got < 0) return kSlow;
      if (got == 0) break;
      if (members) {
        if (list.size() <= n) list.emplace_back();
        list[n].key.assign(key);
        list[n].value = Span{from, to};
        ++n;
      } else if (const int k = key_index(key); k >= 0) {
        spans[k] = Span{from, to};  // a key given twice: the last value, as QPDF reads it
      }
    }
    if (end) *end = r.pos();
    if (members) {
      const Role member = member_of(role);
      // A key given twice counts once, with its last value: told by looking further along a short
      // list, by a map of a long one.
      std::unordered_map<std::string, size_t>& last = last_at_[static_cast<size_t>(depth)];
      const bool long_list = n > 64;
      if (long_list) {
        last.clear();
        for (size_t j = 0; j < n; ++j) last[list[j].key] = j;
      }
      for (size_t i = 0; i < n; ++i) {
        bool later = false;
        if (long_list) later = last[list[i].key] != i;
        else
          for (size_t j = i + 1; j < n && !later; ++j) later = list[j].key == list[i].key;
        if (later) continue;
        const Fast f = lead(list[i].value, member, above, depth);
        if (f != kDone) return f;
      }
      return kDone;
    }
    Val v;
    if (role == kRoot) {
      if (!scalar(spans[kSubtypeK], v)) return kSlow;
      Val box;
      if (!scalar(spans[kBBoxK], box) && box.kind != Val::Ref) return kSlow;
      const bool form = (v.kind == Val::Name && v.name == "/Form") || (box.kind != Val::None && box.kind != Val::Null);
      role = form ? kXObject : kResources;
    }
    switch (role) {
      case kResources:
        // Taken last in, first out: ExtGStates first, fonts last.
        for (Key k : {kFontK, kPatternK, kXObjectK, kExtGStateK}) {
          static const Role member[] = {kGStates, kXObjects, kPatterns, kFonts};
          const Fast f = lead(spans[k], member[k], above, depth);
          if (f != kDone) return f;
        }
        return kDone;
      case kGState: {
        for (Key k : {kCAK, kcaK}) {
          if (!scalar(spans[k], v)) return kSlow;
          if (number_below_one(v)) return kFound;
        }
        if (!scalar(spans[kSMaskK], v)) return kSlow;
        if (v.kind != Val::None && v.kind != Val::Null && !(v.kind == Val::Name && v.name == "/None")) return kFound;
        if (!scalar(spans[kBMK], v)) return kSlow;
        if (v.kind == Val::Name) return plain_blend(v.name) ? kDone : kFound;
        if (v.kind == Val::Array) {
          std::vector<Val> items;
          pdfimpl::Reader a(spans[kBMK].from, spans[kBMK].to);
          if (!a.items(items)) return kSlow;
          for (const Val& i : items) {
            if (i.kind == Val::Odd) return kSlow;
            if (i.kind == Val::Name && !plain_blend(i.name)) return kFound;
          }
        }
        return kDone;
      }
      case kXObject:
      case kPattern: {
        if (role == kXObject) {
          if (!scalar(spans[kSubtypeK], v)) return kSlow;
          if (v.kind == Val::Name && v.name == "/Image") {
            if (!scalar(spans[kSMaskK], v)) return kSlow;
            if (v.kind != Val::None && v.kind != Val::Null) return kFound;
            if (!scalar(spans[kSMaskInDataK], v)) return kSlow;
            return (v.kind == Val::Int && v.i != 0) || (v.kind == Val::Real && v.num != 0) ? kFound : kDone;
          }
        } else {
          if (!scalar(spans[kPatternTypeK], v)) return kSlow;
          if (v.kind == Val::Int && v.i == 2) return lead(spans[kExtGStateK], kGState, above, depth);
        }
        if (spans[kGroupK].given()) {
          pdfimpl::Reader g(spans[kGroupK].from, spans[kGroupK].to);
          if (!g.value_of(v) || v.kind == Val::Ref || v.kind == Val::Odd) return kSlow;
          if (v.kind == Val::Dict) {
            const Fast f = group_text(spans[kGroupK], depth);
            if (f != kDone) return f;
          }
        }
        return lead(spans[kResourcesK], kResources, above, depth);
      }
      case kFont:
        if (!scalar(spans[kSubtypeK], v)) return kSlow;
        if (v.kind == Val::Name && v.name == "/Type3") return lead(spans[kResourcesK], kResources, above, depth);
        return kDone;
      default:
        return kSlow;
    }
  }

  // A group written in place: found where it is a transparency group.
  Fast group_text(const Span& s, int depth) {
    if (depth + 1 > pdfimpl::kMaxValueDepth) return kSlow;
    static const std::string_view names[] = {"/S"};
    Val type[1];
    pdfimpl::Reader r(s.from, s.to);
    if (!r.dict(pdfimpl::Keys{names, 1}, type) || type[0].kind == Val::Ref || type[0].kind == Val::Odd) return kSlow;
    return type[0].kind == Val::Name && type[0].name == "/Transparency" ? kFound : kDone;
  }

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
    definite_ = true;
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
  bool definite_ = false;
  size_t deepest_ = 0;  // the deepest slot this walk used
  // A category dictionary's entries by depth, and where each key is given last: kept from walk to
  // walk (the layer is used from one thread), as every page walks. One slot for every depth the
  // text is read to, made once: a list in use stays where it is while a value inside it is read
  // at the next depth.
  static inline std::array<std::vector<Entry>, pdfimpl::kMaxValueDepth + 1> entries_at_;
  static inline std::array<std::unordered_map<std::string, size_t>, pdfimpl::kMaxValueDepth + 1> last_at_;
};

bool walk(Impl& d, Impl::ImportFile& f, const std::vector<QPDFObjectHandle>& roots, Refs& refs,
          std::string_view text = {}, bool* definite = nullptr) {
  try {
    if (!text.empty()) {
      bool sure = false;
      TransparencyWalk w(d, f, refs);
      const bool uses = w.run_text(text, sure);
      if (sure) {
        if (definite) *definite = w.definite();
        return uses;
      }
      QPDFObjectHandle v;
      if (!pdfimpl::parse_text(text, v, refs.maker())) return true;
      TransparencyWalk again(d, f, refs);
      const bool parsed = again.run({v});
      if (definite) *definite = again.definite();
      return parsed;
    }
    return TransparencyWalk(d, f, refs).run(roots);
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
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
  if (f.index) {
    // Resources written alike reach the same objects: pages whose resources are written in each of
    // them, or as a dictionary object a page, are told by the text once.
    const std::string_view text = pdfimpl::trimmed(resources);
    std::string key(text);
    QPDFObjGen og;
    if (pdfimpl::raw_reference(text, og)) {
      if (auto known = f.transparency_of.find(og); known != f.transparency_of.end() && (known->second & kRootBits))
        return (known->second & used_bit(kRoot)) != 0;
      const char* b = nullptr;
      const char* e = nullptr;
      bool top = false;
      key.clear();
      if (pdfimpl::locate_object(*f.index, og, b, e, top)) {
        const char* from = pdfimpl::skip_space(b, e);
        if (const char* to = pdfimpl::dictionary_end(from, e)) {
          pdfimpl::Reader r(to, e);
          const std::string_view w = r.word_after_space();
          if (!top || w == "endobj" || w == "stream") key.assign(from, static_cast<size_t>(to - from));
        }
      }
    }
    if (!key.empty())
      if (auto known = f.transparency_of_text.find(key); known != f.transparency_of_text.end()) return known->second;
    bool definite = false;
    const bool uses = walk(*this, f, {}, refs, text, &definite);
    if (definite && !key.empty()) f.transparency_of_text.emplace(std::move(key), uses);
    return uses;
  }
  QPDFObjectHandle v;
  if (!pdfimpl::parse_text(pdfimpl::trimmed(resources), v, refs.maker())) return true;
  return walk(*this, f, {v}, refs);
}
