// A font face as the text code holds it (pdflib_text.cpp finds and embeds faces, pdflib_shape.cpp
// lays text out in them). Internal to shared/pdf/.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <QString>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pdfimpl {

// Glyph advances asked of FreeType so far, all faces together (each glyph of a face once).
extern uint64_t font_advance_lookups;

struct FontFace {
  std::string file;
  int index = 0;
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;
  bool cff = false;
  bool cid_keyed = false;  // a CID-keyed CFF: its glyphs are CIDs in the program (see build_font)
  bool italic = false;
  std::string ps_name;
  QString family;
  double upem = 1000;
  ~FontFace() {
    if (hb_shaper) hb_font_destroy(hb_shaper);
    if (hb) hb_face_destroy(hb);
    if (ft) FT_Done_Face(ft);
  }
  // A glyph's advance in font units and a character's glyph, each asked of FreeType once and kept
  // with the face: text on every sheet (labels, page numbers) measures the same few glyphs again
  // and again.
  double advance(unsigned gid) const {
    auto it = advances.find(gid);
    if (it != advances.end()) return it->second;
    ++font_advance_lookups;
    FT_Fixed adv = 0;
    const double v = FT_Get_Advance(ft, gid, FT_LOAD_NO_SCALE, &adv) == 0 ? static_cast<double>(adv) : 0;
    advances.emplace(gid, v);
    return v;
  }
  unsigned glyph_id(char32_t cp) const {
    if (cp < kLatin) {
      if (latin[cp] == kUnknown) latin[cp] = lookup_glyph(cp);
      return latin[cp];
    }
    return lookup_glyph(cp);
  }
  unsigned lookup_glyph(char32_t cp) const {
    auto it = glyph_ids.find(cp);
    if (it != glyph_ids.end()) return it->second;
    const auto gid = static_cast<unsigned>(FT_Get_Char_Index(ft, cp));
    glyph_ids.emplace(cp, gid);
    return gid;
  }
  mutable std::unordered_map<unsigned, double> advances;
  mutable std::unordered_map<char32_t, unsigned> glyph_ids;
  // The first characters' glyphs at hand, without a lookup.
  static constexpr char32_t kLatin = 256;
  static constexpr unsigned kUnknown = ~0u;
  mutable std::array<unsigned, kLatin> latin = [] {
    std::array<unsigned, kLatin> a;
    a.fill(kUnknown);
    return a;
  }();
  // The glyph's outline box from its origin, in font units (the face's box where the glyph cannot
  // be read); false for a glyph that draws nothing. Kept by glyph, as marks repeat their digits.
  bool box(unsigned gid, std::array<double, 4>& b) const {
    auto it = boxes.find(gid);
    if (it == boxes.end()) {
      std::array<double, 4> v{double(ft->bbox.xMin), double(ft->bbox.yMin), double(ft->bbox.xMax),
                              double(ft->bbox.yMax)};
      if (FT_Load_Glyph(ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        const FT_Glyph_Metrics& m = ft->glyph->metrics;
        v = {double(m.horiBearingX), double(m.horiBearingY - m.height), double(m.horiBearingX + m.width),
             double(m.horiBearingY)};
      }
      it = boxes.emplace(gid, v).first;
    }
    b = it->second;
    return b[2] > b[0] && b[3] > b[1];
  }
  mutable std::unordered_map<unsigned, std::array<double, 4>> boxes;

  // What shaping asks of the face, made when text first needs it: HarfBuzz's font (in font units)
  // and which glyphs the character map reaches (a glyph only shaping reaches, a joining form or a
  // ligature, can take the code of its glyph id for whatever text it stands for).
  hb_font_t* shaper() const {
    if (!hb_shaper) hb_shaper = hb_font_create(hb);
    return hb_shaper;
  }
  bool mapped_glyph(unsigned gid) const {
    if (cmap_glyphs.empty()) {
      cmap_glyphs.assign(static_cast<size_t>(ft->num_glyphs) + 1, false);
      FT_UInt g = 0;
      for (FT_ULong c = FT_Get_First_Char(ft, &g); g != 0; c = FT_Get_Next_Char(ft, c, &g))
        if (g < cmap_glyphs.size()) cmap_glyphs[g] = true;
    }
    return gid < cmap_glyphs.size() && cmap_glyphs[gid];
  }
  mutable hb_font_t* hb_shaper = nullptr;
  mutable std::vector<bool> cmap_glyphs;
};

// The installed font fontconfig gives for a family and style (cached), and one near base's family
// in that style's weight and slant that has every character of chars (none: null); both only fonts
// that can be embedded.
std::shared_ptr<FontFace> resolve_cached(const QString& family, int64_t style);
std::shared_ptr<FontFace> fallback_for(const FontFace& base, int64_t style, const std::u32string& chars);

}  // namespace pdfimpl
