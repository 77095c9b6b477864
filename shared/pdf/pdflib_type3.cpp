// Type 3 fonts without resources of their own. Under the older rule their glyphs draw with the
// resources of the page the font is used on, and viewers draw them so on the page. Once that page is
// a form placed on a sheet, a reader looks the glyphs' images and fonts up in the sheet's resources,
// which hold none of them (Ghostscript prints no glyph). Such a font therefore reaches the form as a
// copy of the output that carries the page's resources; the input stays as it was, and a font with
// resources of its own is left as it is.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_raw.h"

#include <string>
#include <vector>

using Impl = PdfLib::Impl;

namespace {

using pdfimpl::trimmed;

// Whether font og of f may be a Type 3 font without resources, learned once a file: from its bytes
// where they say plainly, else true until the layer's reading tells.
bool may_borrow(Impl::ImportFile& f, QPDFObjGen og) {
  auto [known, added] = f.glyphs_of_page.try_emplace(og, true);
  if (added && f.index) {
    static const std::string_view keys[] = {"/Subtype", "/Resources"};
    std::string v[2];
    known->second = !pdfimpl::raw_values(*f.index, og, keys, v, 2) ||
                    (trimmed(v[0]) == "/Type3" && trimmed(v[1]).empty()) || trimmed(v[0]).substr(0, 1) != "/";
  }
  return known->second;
}

// Whether a /Font value as written (a dictionary in place, or a reference to one) may name such a
// font. Pages that each have resources of their own mostly list the same fonts (pdfTeX's): the
// answer is kept by the text.
bool font_list_may_borrow(Impl::ImportFile& f, std::string_view fonts) {
  const std::string_view list = trimmed(fonts);
  auto [known, added] = f.glyphs_of_font_list.try_emplace(std::string(list), false);
  if (added) {
    // Each font by its object: one given in place is not that plain.
    bool may = false;
    auto entry = [&](std::string_view, std::string_view value) {
      QPDFObjGen font;
      may = !pdfimpl::raw_reference(trimmed(value), font) || may_borrow(f, font);
      return !may;
    };
    QPDFObjGen at;
    if (!list.empty() && !(pdfimpl::raw_reference(list, at) ? pdfimpl::raw_entries(*f.index, at, entry)
                                                            : pdfimpl::raw_text_entries(list, entry)))
      may = true;
    known->second = may;
  }
  return known->second;
}

const std::string_view kFontKey[] = {"/Font"};

// The same for the resource dictionary object r: pages mostly share their resources, so its answer
// is kept for the file.
bool resources_may_borrow(Impl::ImportFile& f, QPDFObjGen r) {
  if (auto known = f.glyphs_of_page.find(r); known != f.glyphs_of_page.end()) return known->second;
  std::string fonts[1];
  const bool may = !pdfimpl::raw_values(*f.index, r, kFontKey, fonts, 1) || font_list_may_borrow(f, fonts[0]);
  f.glyphs_of_page[r] = may;
  return may;
}

}  // namespace

bool PdfLib::Impl::glyphs_use_page_resources(ImportFile& f, std::string_view resources) {
  if (!f.index) return true;
  const std::string_view res = trimmed(resources);
  if (res.empty()) return false;
  if (QPDFObjGen r; pdfimpl::raw_reference(res, r)) return resources_may_borrow(f, r);
  std::string fonts[1];
  return !pdfimpl::raw_text_values(res, kFontKey, fonts, 1) || font_list_may_borrow(f, fonts[0]);
}

QPDFObjectHandle PdfLib::Impl::with_glyph_resources(ImportFile& f, QPDFObjectHandle res) {
  const Source* from = source_of(res);
  const bool shared = from && from->kind == Source::kStandIn && from->file == &f;
  if (shared)
    if (auto known = glyph_resources.find({&f, from->og}); known != glyph_resources.end())
      return known->second.isInitialized() ? known->second : res;
  QPDFObjectHandle carried;  // the resources the form draws with, where they differ from res
  // Resources the file's bytes tell free of such fonts are not read.
  if (shared && f.index && !resources_may_borrow(f, from->og)) {
    glyph_resources[{&f, from->og}] = carried;
    return res;
  }
  QPDFObjectHandle r = resolved(res);
  QPDFObjectHandle fonts = r.isDictionary() ? resolved(r.getKey("/Font")) : QPDFObjectHandle();
  if (fonts.isDictionary()) {
    // The fonts' copies draw with the resources the form draws with, which name them in turn.
    QPDFObjectHandle copies;
    for (const std::string& key : fonts.getKeys()) {
      QPDFObjectHandle v = fonts.getKey(key);
      const Source* s = source_of(v);
      const bool by_ref = s && s->kind == Source::kStandIn && s->file == &f;
      // A font the file's bytes or an earlier page told plain is not read again.
      if (by_ref && !may_borrow(f, s->og)) continue;
      QPDFObjectHandle font = resolved(v);
      const bool borrows = font.isDictionary() && resolved(font.getKey("/Subtype")).isNameAndEquals("/Type3") &&
                           !resolved(font.getKey("/Resources")).isDictionary();
      if (by_ref) f.glyphs_of_page[s->og] = borrows;
      if (!borrows) continue;
      if (!copies.isInitialized()) {
        copies = out->makeIndirectObject(fonts.shallowCopy());
        carried = r.shallowCopy();
        carried.replaceKey("/Font", copies);
        carried = out->makeIndirectObject(carried);
      }
      QPDFObjectHandle copy = font.shallowCopy();
      copy.replaceKey("/Resources", carried);
      copies.replaceKey(key, out->makeIndirectObject(copy));
    }
  }
  if (shared) glyph_resources[{&f, from->og}] = carried;
  return carried.isInitialized() ? carried : res;
}
