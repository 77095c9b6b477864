// PdfLib: fonts through fontconfig/FreeType, text drawing and subset embedding through HarfBuzz.
//
// Text is drawn glyph by glyph with two-byte codes (= glyph ids; Identity-H, or a CMap of the font's
// own where a code is no CID), without shaping or kerning where no script asks for it, so the drawn
// advance is exactly the sum of the glyph advances that GetTextWidth reports.
#include "shared/pdf/pdflib_fontface.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_shape.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <QCryptographicHash>
#include <QSet>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

using namespace std::string_view_literals;  // literals appended without measuring them

using pdfimpl::FontFace;
using pdfimpl::num;

namespace pdfimpl {

uint64_t font_advance_lookups = 0;

}  // namespace pdfimpl

namespace {

FT_Library ft_library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>& face_cache() {
  static std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> cache;
  return cache;
}

std::shared_ptr<FontFace> load_face(const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  auto& cache = face_cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FT_Library lib = ft_library();
  if (!lib) return nullptr;
  auto f = std::make_shared<FontFace>();
  f->file = file;
  f->index = index;
  if (FT_New_Face(lib, file.c_str(), index, &f->ft) != 0) {
    f->ft = nullptr;
    return nullptr;
  }
  if (!FT_IS_SFNT(f->ft) || f->ft->units_per_EM == 0) return nullptr;
  f->upem = f->ft->units_per_EM;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return nullptr;
  f->hb = hb_face_create(blob, static_cast<unsigned>(index));
  hb_blob_destroy(blob);
  hb_blob_t* cff = hb_face_reference_table(f->hb, HB_TAG('C', 'F', 'F', ' '));
  f->cff = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);
  if (f->cff) {
    // CJK OpenType fonts mostly: text still shows glyph ids as codes, the font's encoding gives
    // each its CID (see build_font).
    FT_Bool cid_keyed = 0;
    f->cid_keyed = FT_Get_CID_Is_Internally_CID_Keyed(f->ft, &cid_keyed) == 0 && cid_keyed;
  }
  if (!f->cff) {
    // Only TrueType and CFF outlines can be embedded (not CFF2 or bitmap-only fonts).
    hb_blob_t* glyf = hb_face_reference_table(f->hb, HB_TAG('g', 'l', 'y', 'f'));
    bool has_glyf = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    if (!has_glyf) return nullptr;
  }
  const char* ps = FT_Get_Postscript_Name(f->ft);
  std::string name = ps ? ps : "Font";
  for (char& c : name)
    if (c <= ' ' || c > '~' || c == '/' || c == '(' || c == ')' || c == '[' || c == ']' || c == '<' ||
        c == '>' || c == '{' || c == '}' || c == '%' || c == '#')
      c = '-';
  f->ps_name = name;
  f->italic = (f->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f->family = QString::fromUtf8(f->ft->family_name ? f->ft->family_name : "");
  cache[key] = f;
  return f;
}

// The weight and slant of a style (its weight in the bits from 20 on, italic in bit 0), as an
// OpenType weight with 1 for italic.
int style_key(int64_t style) {
  int weight = static_cast<int>((style >> 20) & 0xFFF);
  if (weight <= 0 || weight > 1000) weight = 400;
  return weight << 1 | static_cast<int>(style & 1);
}

void add_style(FcPattern* pat, int64_t style) {
  const int w = style_key(style);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(w >> 1));
  FcPatternAddInteger(pat, FC_SLANT, (w & 1) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// The font fontconfig gives for a family and style, limited to outlines that can be subset
// (TrueType and CFF; Type 1 files are skipped). match_family receives the chosen family names.
std::shared_ptr<FontFace> resolve(const QString& family, int64_t style, QStringList* strong_families = nullptr,
                                  QStringList* match_families = nullptr) {
  FcPattern* pat = FcPatternCreate();
  QByteArray fam = family.toUtf8();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.constData()));
  add_style(pat, style);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  if (strong_families) {
    // The family itself and its metric aliases are bound strongly; fallbacks weakly.
    FcValue v;
    FcValueBinding b;
    for (int i = 0; FcPatternGetWithBinding(pat, FC_FAMILY, i, &v, &b) == FcResultMatch; ++i)
      if (b != FcValueBindingWeak && v.type == FcTypeString)
        strong_families->append(QString::fromUtf8(reinterpret_cast<const char*>(v.u.s)));
  }
  std::shared_ptr<FontFace> found;
  FcResult res;
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
  if (set) {
    for (int i = 0; i < set->nfont && !found; ++i) {
      FcPattern* m = FcFontRenderPrepare(nullptr, pat, set->fonts[i]);
      if (!m) continue;
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(m, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
          FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        std::string fmt(reinterpret_cast<const char*>(format));
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        // A named instance of a variable font (index above 0xFFFF) would be measured in its own
        // weight but embedded as the default instance: pass it over.
        if ((fmt == "TrueType" || fmt == "CFF") && (index >> 16) == 0) {
          found = load_face(reinterpret_cast<const char*>(file), index);
          if (found && match_families) {
            FcChar8* f = nullptr;
            for (int k = 0; FcPatternGetString(m, FC_FAMILY, k, &f) == FcResultMatch; ++k)
              match_families->append(QString::fromUtf8(reinterpret_cast<const char*>(f)));
          }
        }
      }
      FcPatternDestroy(m);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  return found;
}

}  // namespace

namespace pdfimpl {

// Resolved fonts by (family, style), so a writer that sets the font per character pays once.
std::shared_ptr<FontFace> resolve_cached(const QString& family, int64_t style) {
  // The one asked for last, at once: writers set the font of each sheet's label again.
  static QString last_family;
  static int64_t last_style = 0;
  static std::shared_ptr<FontFace> last;
  if (last && style == last_style && family == last_family) return last;
  static std::map<std::pair<QString, int64_t>, std::shared_ptr<FontFace>> cache;
  auto key = std::make_pair(family.toLower(), style);
  auto it = cache.find(key);
  std::shared_ptr<FontFace> f = it != cache.end() ? it->second : resolve(family, style);
  if (f) {
    cache[key] = f;
    last_family = family;
    last_style = style;
    last = f;
  }
  return f;
}

// A font that has the characters the chosen font lacks (a character, or a cluster: a letter with
// its marks, a syllable), near the chosen family, in the weight and slant asked for where that
// family has them.
std::shared_ptr<FontFace> fallback_for(const FontFace& base, int64_t style, const std::u32string& chars) {
  static std::map<std::tuple<const FontFace*, int, std::u32string>, std::shared_ptr<FontFace>> cache;
  auto key = std::make_tuple(&base, style_key(style), chars);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::shared_ptr<FontFace> found;
  FcPattern* pat = FcPatternCreate();
  QByteArray fam = base.family.toUtf8();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.constData()));
  add_style(pat, style);
  FcCharSet* cs = FcCharSetCreate();
  for (char32_t cp : chars) FcCharSetAddChar(cs, cp);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
  if (set) {
    for (int i = 0; i < set->nfont && !found; ++i) {
      FcCharSet* have = nullptr;
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &have) != FcResultMatch) continue;
      bool all = true;
      for (char32_t cp : chars) all = all && FcCharSetHasChar(have, cp);
      if (!all) continue;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      std::string fmt(reinterpret_cast<const char*>(format));
      if (fmt != "TrueType" && fmt != "CFF") continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      if ((index >> 16) != 0) continue;  // a named instance of a variable font, as in resolve()
      auto f = load_face(reinterpret_cast<const char*>(file), index);
      if (!f) continue;
      for (char32_t cp : chars) all = all && f->glyph_id(cp) != 0;
      if (all) found = f;
    }
    FcFontSetDestroy(set);
  }
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  cache[key] = found;
  return found;
}

}  // namespace pdfimpl

namespace {

using pdfimpl::fallback_for;
using pdfimpl::resolve_cached;

struct Glyph {
  std::shared_ptr<FontFace> face;
  unsigned gid;
  char32_t cp;
  bool missing = false;  // no installed font has the character
};

// The glyphs that draw a text: the chosen font, or a fallback for characters it lacks.
std::vector<Glyph> glyphs_of(const std::shared_ptr<FontFace>& face, int64_t style, const QString& text) {
  std::vector<Glyph> out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t cp : text.toUcs4()) {
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters draw nothing
    unsigned gid = face->glyph_id(cp);
    if (gid == 0 && cp > 0x20) {
      if (auto fb = fallback_for(*face, style, std::u32string(1, cp))) {
        out.push_back({fb, fb->glyph_id(cp), cp});
        continue;
      }
      // An invisible format character (a zero-width space, a byte order mark) that no font has
      // draws nothing, as it would where a font had it.
      if (QChar::category(cp) == QChar::Other_Format) continue;
      out.push_back({face, 0, cp, true});
      continue;
    }
    out.push_back({face, gid, cp});
  }
  return out;
}

std::string hex4(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = digits[v & 0xF];
  return s;
}

std::string utf16_hex(char32_t cp) {
  if (cp < 0x10000) return hex4(cp);
  cp -= 0x10000;
  return hex4(0xD800 + (cp >> 10)) + hex4(0xDC00 + (cp & 0x3FF));
}

// The text of each code the document shows, in order of code.
std::map<unsigned, std::u32string> code_texts(const pdfimpl::FontUse& use) {
  std::map<unsigned, std::u32string> texts;
  for (auto& [gid, cp] : use.gid_to_unicode) texts.emplace(gid, std::u32string(1, char32_t(cp)));
  for (auto& [gid, text] : use.gid_text) texts.emplace(gid, text);
  for (size_t i = 0; i < use.extra.size(); ++i) texts.emplace(use.first_extra + unsigned(i), use.extra[i].second);
  return texts;
}

std::string to_unicode_cmap(const std::map<unsigned, std::u32string>& map) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A glyph that shows no text of its own (the second glyph of a cluster) has no entry.
  std::vector<std::pair<unsigned, const std::u32string*>> items;
  for (auto& [code, text] : map)
    if (!text.empty()) items.emplace_back(code, &text);
  for (size_t i = 0; i < items.size(); i += 100) {
    size_t n = std::min<size_t>(100, items.size() - i);
    s += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      s += "<" + hex4(items[k].first) + "> <";
      for (char32_t cp : *items[k].second) s += utf16_hex(cp);
      s += ">\n";
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

// The encoding of a font whose codes are not all its CIDs: text shows glyph ids (and codes of its
// own past them, see code_of). cids gives the CID of each glyph the document shows where the
// program is CID-keyed (its glyphs' CIDs are its charset's, not their ids); null: each glyph id is
// its own CID (as Identity-H has them, in ranges of 256 as it lists them).
std::string encoding_cmap(const pdfimpl::FontUse& use, const std::string& name,
                          const std::map<unsigned, unsigned>* cids) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "/CMapName /" + name + " def\n/CMapType 1 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto cid = [&](unsigned gid) { return cids ? cids->at(gid) : gid; };
  std::vector<std::string> ranges, chars;
  if (!cids) {
    for (unsigned from = 0; from < use.first_extra; from += 256)
      ranges.push_back("<" + hex4(from) + "> <" + hex4(std::min(from + 255, use.first_extra - 1)) + "> " +
                       std::to_string(from) + "\n");
  } else {
    // Runs of glyph ids whose CIDs run alike, as one range each (within one high byte).
    for (auto it = cids->begin(); it != cids->end();) {
      auto e = std::next(it);
      while (e != cids->end() && e->first - it->first == e->second - it->second && (e->first >> 8) == (it->first >> 8))
        ++e;
      const unsigned last = std::prev(e)->first;
      if (last == it->first)
        chars.push_back("<" + hex4(it->first) + "> " + std::to_string(it->second) + "\n");
      else
        ranges.push_back("<" + hex4(it->first) + "> <" + hex4(last) + "> " + std::to_string(it->second) + "\n");
      it = e;
    }
  }
  for (size_t k = 0; k < use.extra.size(); ++k)
    chars.push_back("<" + hex4(use.first_extra + unsigned(k)) + "> " + std::to_string(cid(use.extra[k].first)) + "\n");
  auto blocks = [&](const std::vector<std::string>& lines, const char* kind) {
    for (size_t i = 0; i < lines.size(); i += 100) {
      const size_t n = std::min<size_t>(100, lines.size() - i);
      s += std::to_string(n) + " begin" + kind + "\n";
      for (size_t k = i; k < i + n; ++k) s += lines[k];
      s += std::string("end") + kind + "\n";
    }
  };
  blocks(ranges, "cidrange");
  blocks(chars, "cidchar");
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

// The glyphs the document shows of the face, by id.
std::set<unsigned> used_glyphs(const pdfimpl::FontUse& use) {
  std::set<unsigned> g;
  for (auto& [gid, cp] : use.gid_to_unicode) g.insert(gid);
  for (auto& [gid, text] : use.gid_text) g.insert(gid);
  for (auto& [gid, text] : use.extra) g.insert(gid);
  return g;
}

std::string subset_tag(const FontFace& f, const std::set<unsigned>& glyphs) {
  QCryptographicHash h(QCryptographicHash::Md5);
  h.addData(QByteArray::fromStdString(f.ps_name));
  for (unsigned v : glyphs) h.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
  QByteArray d = h.result();
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + static_cast<unsigned char>(d[i]) % 26);
  return tag;
}

QPDFObjectHandle stream_of(QPDF& pdf, hb_blob_t* blob) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  return pdf.newStream(std::string(data ? data : "", len));
}

// Fills the Type0 font dictionary of one face with the subset of the glyphs the document uses.
void build_font(QPDF& pdf, pdfimpl::FontUse& use) {
  FontFace& f = *use.face;
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) throw std::runtime_error("cannot subset font " + f.ps_name);
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  hb_set_add(glyphs, 0);
  const std::set<unsigned> used = used_glyphs(use);
  for (unsigned gid : used) hb_set_add(glyphs, gid);
  // A CID-keyed program is drawn by CID, which its charset keeps for each glyph of the subset: its
  // glyphs need not keep their ids (tens of thousands of empty ones in a CJK font).
  hb_subset_input_set_flags(input, f.cid_keyed ? HB_SUBSET_FLAGS_NO_HINTING
                                               : HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                     HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(drop, t);
  hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(f.hb, input);
  hb_subset_input_destroy(input);
  hb_face_t* sub = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
  // A font HarfBuzz cannot subset is embedded whole rather than not at all.
  const bool subset = sub != nullptr;
  if (!sub) sub = hb_face_reference(f.hb);
  // The CID of each glyph shown, as the embedded program's charset gives it.
  std::map<unsigned, unsigned> cids;
  if (f.cid_keyed) {
    std::set<unsigned> shown = used;
    shown.insert(0);
    hb_blob_t* blob = hb_face_reference_blob(sub);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    FT_Face program = nullptr;
    if (subset && (!ft_library() || FT_New_Memory_Face(ft_library(), reinterpret_cast<const FT_Byte*>(data),
                                                       static_cast<FT_Long>(len), 0, &program) != 0))
      program = nullptr;
    const hb_map_t* new_ids = subset ? hb_subset_plan_old_to_new_glyph_mapping(plan) : nullptr;
    for (unsigned gid : shown) {
      FT_UInt cid = 0;
      const hb_codepoint_t now = new_ids ? hb_map_get(new_ids, gid) : gid;
      if (!(program && now != HB_MAP_VALUE_INVALID && FT_Get_CID_From_Glyph_Index(program, now, &cid) == 0) &&
          FT_Get_CID_From_Glyph_Index(f.ft, gid, &cid) != 0)
        cid = gid;
      cids[gid] = cid;
    }
    if (program) FT_Done_Face(program);
    hb_blob_destroy(blob);
  }
  if (plan) hb_subset_plan_destroy(plan);

  QPDFObjectHandle file;
  if (f.cff) {
    hb_blob_t* cff = hb_face_reference_table(sub, HB_TAG('C', 'F', 'F', ' '));
    file = stream_of(pdf, cff);
    hb_blob_destroy(cff);
    file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0C"));
  } else {
    hb_blob_t* all = hb_face_reference_blob(sub);
    file = stream_of(pdf, all);
    hb_blob_destroy(all);
  }
  hb_face_destroy(sub);

  const double k = 1000.0 / f.upem;
  const std::string base = subset ? "/" + subset_tag(f, used) + "+" + f.ps_name : "/" + f.ps_name;
  double cap = f.ft->ascender * 0.7;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_OS2)))
    if (os2->version >= 2 && os2->sCapHeight > 0) cap = os2->sCapHeight;
  double italic_angle = 0;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f.ft, FT_SFNT_POST)))
    italic_angle = post->italicAngle / 65536.0;
  const FT_BBox& bb = f.ft->bbox;

  QPDFObjectHandle desc = QPDFObjectHandle::parse(
      "<< /Type /FontDescriptor /FontName " + base + " /Flags " + std::to_string(f.italic ? 4 + 64 : 4) +
      " /FontBBox [" + num(bb.xMin * k) + " " + num(bb.yMin * k) + " " + num(bb.xMax * k) + " " +
      num(bb.yMax * k) + "] /ItalicAngle " + num(italic_angle) + " /Ascent " + num(f.ft->ascender * k) +
      " /Descent " + num(f.ft->descender * k) + " /CapHeight " + num(cap * k) + " /StemV 80 >>");
  desc.replaceKey(f.cff ? "/FontFile3" : "/FontFile2", file);

  // Glyphs missing from /W (only .notdef: a character no font has) take /DW, its own advance,
  // as GetTextWidth counts it. /W is by CID.
  std::string w = "[";
  if (f.cid_keyed) {
    std::map<unsigned, unsigned> by_cid;
    for (unsigned gid : used) by_cid.emplace(cids.at(gid), gid);
    for (auto [cid, gid] : by_cid) w += std::to_string(cid) + " [" + num(f.advance(gid) * k) + "] ";
  } else {
    for (unsigned gid : used) w += std::to_string(gid) + " [" + num(f.advance(gid) * k) + "] ";
  }
  w += "]";
  QPDFObjectHandle cid = QPDFObjectHandle::parse(
      std::string("<< /Type /Font /Subtype ") + (f.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " +
      base + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW " +
      num(f.advance(0) * k) + " /W " + w + " >>");
  if (!f.cff) cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
  cid.replaceKey("/FontDescriptor", pdf.makeIndirectObject(desc));

  QPDFObjectHandle& font = use.font;
  font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName(base));
  const bool codes_are_cids =
      std::all_of(cids.begin(), cids.end(), [](const std::pair<const unsigned, unsigned>& c) { return c.first == c.second; });
  if (use.extra.empty() && codes_are_cids) {
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  } else {
    const std::string name = base.substr(1) + "-H";
    QPDFObjectHandle cmap = pdf.newStream(encoding_cmap(use, name, f.cid_keyed ? &cids : nullptr));
    QPDFObjectHandle dict = cmap.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/CMap"));
    dict.replaceKey("/CMapName", QPDFObjectHandle::newName("/" + name));
    dict.replaceKey("/CIDSystemInfo",
                    QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    font.replaceKey("/Encoding", cmap);
  }
  font.replaceKey("/DescendantFonts",
                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{pdf.makeIndirectObject(cid)}));
  font.replaceKey("/ToUnicode", pdf.newStream(to_unicode_cmap(code_texts(use))));
}

// What the output holds of an installed face: its font dictionary (filled when the document is
// written) and resource name, made the first time the face draws.
pdfimpl::FontUse& use_of(PdfLib::Impl& d, const std::shared_ptr<FontFace>& face) {
  auto& use = d.fonts[face.get()];
  if (!use.face) {
    use.face = face;
    use.font = d.out->makeIndirectObject(QPDFObjectHandle::newDictionary());
    use.name = "/Vf" + std::to_string(use.font.getObjectID());
  }
  return use;
}

// Text every character of which the chosen font has (or skips: control characters) and none of
// which needs shaping, written as WriteText writes it without building its glyphs: labels and page
// numbers on every sheet. False (nothing written) for any other text, which WriteText writes glyph
// by glyph, or shaped.
bool write_plain_text(PdfLib::Impl& d, double x, double y, const QString& text) {
  const FontFace& face = *d.font;
  // Two-byte codes in hex, four digits a glyph; what the text has in common with the one before
  // taken as it was.
  auto& last = d.last_plain_text;
  auto& next = d.next_plain_text;
  qsizetype same = 0;
  if (last.face == &face) {
    const qsizetype most = std::min(text.size(), last.text.size());
    const QChar* a = text.constData();
    const QChar* b = last.text.constData();
    while (same < most && a[same] == b[same]) ++same;
  }
  const size_t kept = same > 0 ? last.after[static_cast<size_t>(same - 1)] : 0;
  next.hex.assign(last.hex, 0, kept);
  next.after.assign(last.after.begin(), last.after.begin() + same);
  static const char digits[] = "0123456789ABCDEF";
  for (qsizetype i = same; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t cp = c.unicode();
    if (c.isSurrogate()) return false;
    if (cp >= 0x300 && pdfimpl::shaped_character(cp)) return false;  // laid out by the shaper
    if (cp >= 0x20 && cp != 0x7F) {  // control characters draw nothing
      const unsigned gid = face.glyph_id(cp);
      if (gid == 0 && cp > 0x20) return false;  // another font, or none, has it
      char code[4];
      for (int k = 0; k < 4; ++k) code[k] = digits[(gid >> (4 * (3 - k))) & 0xF];
      next.hex.append(code, 4);
    }
    next.after.push_back(static_cast<uint32_t>(next.hex.size()));
  }
  next.face = &face;
  next.text = text;
  std::swap(last, next);
  const std::string& hex = last.hex;
  const size_t n = hex.size();
  if (!d.text_open) {
    d.put("BT\n");
    d.text_open = true;
    d.text_font = nullptr;
  }
  std::string& c = d.content;
  c += "1 0 0 1 "sv;
  pdfimpl::append_num(c, x);
  c += ' ';
  pdfimpl::append_num(c, y);
  c += " Tm\n"sv;
  if (n == 0) return true;
  d.box_painted(0, 0, 0, 0);  // tells that something was painted
  auto& use = use_of(d, d.font);
  d.add_resource("/Font", use.name, use.font);
  if (d.text_font != &face || d.text_size != d.font_size) {
    c += use.name;
    c += ' ';
    pdfimpl::append_num(c, d.font_size);
    c += " Tf\n"sv;
    d.text_font = &face;
    d.text_size = d.font_size;
  }
  c += '<';
  c += hex;
  c += "> Tj\n"sv;
  // The characters the glyphs stand for, the first one each (for copying text out); those in
  // common with the text before are known since it was written.
  for (qsizetype i = same; i < text.size(); ++i) {
    const char16_t cp = text[i].unicode();
    if (cp < 0x20 || cp == 0x7F) continue;
    const unsigned gid = face.glyph_id(cp);
    if (gid == 0) continue;
    if (use.mapped.size() <= gid) use.mapped.resize(gid + 1);
    if (use.mapped[gid]) continue;
    use.mapped[gid] = 1;
    if (!use.gid_to_unicode.count(gid)) use.gid_to_unicode[gid] = cp;
  }
  return true;
}

// The code that shows glyph gid standing for text (see FontUse): its glyph id where that code
// stands for this text or for nothing yet that a character reaches, else a code of its own.
unsigned code_of(pdfimpl::FontUse& use, unsigned gid, const std::u32string& text) {
  const FontFace& f = *use.face;
  if (gid == 0) return 0;
  if (text.size() == 1 && f.glyph_id(text[0]) == gid) {
    if (!use.gid_to_unicode.count(gid)) use.gid_to_unicode[gid] = text[0];
    return gid;
  }
  if (!f.mapped_glyph(gid)) {
    auto [it, fresh] = use.gid_text.emplace(gid, text);
    if (fresh || it->second == text) return gid;
  }
  auto key = std::make_pair(gid, text);
  auto it = use.extra_codes.find(key);
  if (it != use.extra_codes.end()) return it->second;
  if (use.first_extra == 0) use.first_extra = static_cast<unsigned>(std::max<FT_Long>(f.ft->num_glyphs, 1));
  const unsigned code = use.first_extra + static_cast<unsigned>(use.extra.size());
  // Two-byte codes run out only in a font of some 65,000 glyphs: its glyph id then (the marked
  // run still reads as typed).
  if (code > 0xFFFF) return gid;
  use.extra_codes.emplace(key, code);
  use.extra.push_back(std::move(key));
  return code;
}

// A text string of PDF (UTF-16BE with its byte order mark) in hex.
std::string text_string_hex(const char32_t* s, size_t n) {
  std::string h = "<FEFF";
  for (size_t i = 0; i < n; ++i) h += utf16_hex(s[i]);
  return h + ">";
}

// Glyphs [first, first + count) of a shaped line drawn with the line's origin at origin (em from its
// own) placed at (x, y): runs of one font on one baseline in a TJ whose numbers move each glyph
// from where the font's advance leaves it to where the layout puts it; a glyph raised or lowered
// (a mark) on a baseline of its own. A piece of several glyphs drawn left to right is marked with
// its characters as typed (right to left, viewers read the glyphs' own characters in order).
void write_shaped(PdfLib::Impl& d, double x, double y, const pdfimpl::ShapedLine& line, uint32_t first,
                  uint32_t count, double origin) {
  const double size = d.font_size;
  const uint32_t end = first + count;
  if (!d.text_open) {
    d.put("BT\n");
    d.text_open = true;
    d.text_font = nullptr;
  }
  if (d.track_paint && !d.page_edit) {
    const double half = std::max(d.line_width, 0.0) / 2;
    for (uint32_t i = first; i < end; ++i) {
      const auto& g = line.glyphs[i];
      const FontFace& face = *line.faces[g.face];
      const double k = size / face.upem;
      const double gx = x + (g.x - origin) * size, gy = y + g.y * size;
      std::array<double, 4> b;
      if (face.box(g.gid, b)) d.box_painted(gx + b[0] * k - half, gy + b[1] * k - half, gx + b[2] * k + half, gy + b[3] * k + half);
    }
  } else if (count > 0) {
    d.box_painted(0, 0, 0, 0);  // tells that something was painted
  }
  std::string& c = d.content;
  bool in_array = false;
  bool placed = false;
  double line_y = 0, cur = 0;
  auto close = [&] {
    if (in_array) c += "] TJ\n";
    in_array = false;
  };
  // Pieces in the order drawn: the one that begins at glyph i, if it is marked.
  auto piece = std::lower_bound(line.pieces.begin(), line.pieces.end(), first,
                                [](const pdfimpl::ShapedLine::Piece& p, uint32_t g) { return p.first < g; });
  uint32_t marked_end = 0;
  auto mark = [&](const std::u32string& text) { c += "/Span <</ActualText " + text_string_hex(text.data(), text.size()) + ">> BDC\n"; };
  // What a viewer would read apart is marked with its text. A line drawn whole, left to right, with
  // a cluster of several glyphs (a vowel drawn before its letter, a mark on a baseline of its own):
  // the line as typed (viewers order the glyphs of each by where they stand). A right-to-left run
  // with such a cluster: its text from the left as drawn, as viewers read a right-to-left word
  // (they reverse it). Elsewhere each such cluster left to right.
  const bool whole = first == 0 && end == line.glyphs.size() && end > 0 &&
                     std::none_of(line.pieces.begin(), line.pieces.end(), [](const auto& p) { return p.rtl; }) &&
                     std::any_of(line.pieces.begin(), line.pieces.end(), [](const auto& p) { return p.count > 1; });
  if (whole) mark(line.chars);
  auto place = [&](double gx) {
    c += "1 0 0 1 ";
    pdfimpl::append_num(c, x + gx);
    c += ' ';
    pdfimpl::append_num(c, y);
    c += " Tm\n";
    cur = gx;
  };
  for (uint32_t i = first; i < end; ++i) {
    for (; piece != line.pieces.end() && piece->first <= i; ++piece) {
      if (whole || marked_end != 0 || piece->first != i || piece->first + piece->count > end) continue;
      if (!piece->rtl) {
        if (piece->count > 1) {
          close();
          mark(std::u32string(line.chars, piece->text_at, piece->text_len));
          marked_end = i + piece->count;
        }
        continue;
      }
      auto run_end = piece;
      bool clustered = false;
      uint32_t lo = piece->text_at, hi = piece->text_at + piece->text_len;
      for (; run_end != line.pieces.end() && run_end->rtl && run_end->first + run_end->count <= end; ++run_end) {
        clustered = clustered || run_end->count > 1;
        lo = std::min(lo, run_end->text_at);
        hi = std::max(hi, run_end->text_at + run_end->text_len);
      }
      if (!clustered) continue;
      close();
      std::u32string drawn(line.chars, lo, hi - lo);
      std::reverse(drawn.begin(), drawn.end());
      mark(drawn);
      marked_end = std::prev(run_end)->first + std::prev(run_end)->count;
    }
    const auto& g = line.glyphs[i];
    const std::shared_ptr<FontFace>& face = line.faces[g.face];
    auto& use = use_of(d, face);
    d.add_resource("/Font", use.name, use.font);
    if (d.text_font != face.get() || d.text_size != size) {
      close();
      c += use.name;
      c += ' ';
      pdfimpl::append_num(c, size);
      c += " Tf\n";
      d.text_font = face.get();
      d.text_size = size;
    }
    const double gx = (g.x - origin) * size, gy = g.y * size;
    if (gy != line_y) {
      close();
      pdfimpl::append_num(c, gy);
      c += " Ts\n";
      line_y = gy;
    }
    if (!in_array) {
      // Each text operator starts where its first glyph stands: a viewer that orders a line's text
      // by where its operators start (PDFium) would otherwise read a mark on a baseline of its own
      // after the letter that follows it.
      if (!placed || std::abs(cur - gx) > 1e-9) place(gx);
      placed = true;
      c += '[';
      in_array = true;
    }
    const double move = std::round((cur - gx) * 1000 / size * 1000) / 1000;
    if (move != 0) {
      pdfimpl::append_num(c, move, 3);
      c += ' ';
      cur -= move * size / 1000;
    }
    c += '<';
    c += hex4(code_of(use, g.gid, g.text));
    c += '>';
    cur += face->advance(g.gid) / face->upem * size;
    if (marked_end != 0 && i + 1 == marked_end) {
      close();
      c += "EMC\n";
      marked_end = 0;
    }
  }
  close();
  if (line_y != 0) c += "0 Ts\n";
  if (whole) c += "EMC\n";
}

}  // namespace

bool PdfLib::Impl::installed_glyph(const QString& family, char32_t cp, InstalledGlyph& g, int64_t style) {
  auto base = resolve_cached(family, style);
  if (!base) base = resolve_cached(QStringLiteral("Helvetica"), PdfLib::kStyleNormal);
  if (!base) return false;
  // Found as stamped text finds it: the font near family, else one that has the character.
  const std::vector<Glyph> found = glyphs_of(base, style, QString::fromUcs4(&cp, 1));
  if (found.size() != 1 || found[0].missing || found[0].gid == 0) return false;
  auto& use = use_of(*this, found[0].face);
  if (!use.gid_to_unicode.count(found[0].gid)) use.gid_to_unicode[found[0].gid] = cp;
  g.use = &use;
  g.code = hex4(found[0].gid);
  g.advance = found[0].face->advance(found[0].gid) / found[0].face->upem;
  return true;
}

void PdfLib::Impl::build_fonts() {
  if (!out) return;
  for (auto& [face, use] : fonts)
    if (use.face) build_font(*out, use);
}

bool PdfLib::SetFont(const QString& family, int64_t style, double size, bool, int) {
  return pdf_guard(*d, false, [&] {
    if (!(size > 0) || !std::isfinite(size)) {
      d->error = QStringLiteral("font size must be positive");
      return false;
    }
    auto f = resolve_cached(family, style);
    if (!f) {
      d->error = QStringLiteral("no usable font for %1").arg(family);
      return false;
    }
    d->font = f;
    d->font_style = style;
    d->font_size = size;
    return true;
  });
}

bool PdfLib::HasFont(const QString& family) const {
  return pdf_guard(*d, false, [&] {
    if (family.trimmed().isEmpty()) return false;
    QStringList strong, matched;
    if (!resolve(family, kStyleNormal, &strong, &matched)) return false;
    for (const QString& m : matched)
      for (const QString& s : strong)
        if (m.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
  });
}

namespace {

// What drawing text needs: an open page, a font, a place.
bool ready_to_write(PdfLib::Impl& d, const char* op, double x, double y) {
  if (!d.need_page(op)) return false;
  if (!d.font || !(d.font_size > 0)) {
    d.error = QStringLiteral("%1: no font set").arg(QLatin1String(op));
    return false;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  d.drop_path(op);
  return true;
}

void note_missing(PdfLib::Impl& d, char32_t cp) {
  if (d.missing_chars.find(cp) == std::u32string::npos) d.missing_chars += cp;
}

}  // namespace

bool PdfLib::WriteText(double x, double y, const QString& text) {
  return pdf_guard(*d, false, [&] {
    if (!ready_to_write(*d, "WriteText", x, y)) return false;
    // Glyph by glyph only where a sheet's painted area is kept: an edited page asks no glyph's box.
    if ((!d->track_paint || d->page_edit) && write_plain_text(*d, x, y, text)) return true;
    if (pdfimpl::needs_shaping(text)) {
      const auto line = pdfimpl::shape_line(d->font, d->font_style, text);
      for (char32_t cp : line->missing) note_missing(*d, cp);
      write_shaped(*d, x, y, *line, 0, static_cast<uint32_t>(line->glyphs.size()), 0);
      return true;
    }
    std::vector<Glyph> glyphs = glyphs_of(d->font, d->font_style, text);
    for (const Glyph& g : glyphs)
      if (g.missing) note_missing(*d, g.cp);
    if (!d->text_open) {
      d->put("BT\n");
      d->text_open = true;
      d->text_font = nullptr;
    }
    d->put("1 0 0 1 " + num(x) + " " + num(y) + " Tm\n");
    // (An edited page's own content lies beneath whatever is drawn on it: nothing there stands on
    // the bare paper, and the glyphs' boxes would not be asked for.)
    if (d->track_paint && !d->page_edit) {
      // Each glyph's own box, by half the line beyond it for a text mode that strokes.
      double pen = x;
      const double half = std::max(d->line_width, 0.0) / 2;
      for (const Glyph& g : glyphs) {
        const double k = d->font_size / g.face->upem;
        std::array<double, 4> b;
        if (g.face->box(g.gid, b))
          d->box_painted(pen + b[0] * k - half, y + b[1] * k - half, pen + b[2] * k + half, y + b[3] * k + half);
        pen += g.face->advance(g.gid) * k;
      }
    } else if (!glyphs.empty()) {
      d->box_painted(0, 0, 0, 0);  // tells that something was painted
    }
    // Runs of glyphs from one face; a fallback face gets its own Tf.
    size_t i = 0;
    while (i < glyphs.size()) {
      const FontFace* face = glyphs[i].face.get();
      auto& use = use_of(*d, glyphs[i].face);
      d->add_resource("/Font", use.name, use.font);
      if (d->text_font != face || d->text_size != d->font_size) {
        d->put(use.name + " " + num(d->font_size) + " Tf\n");
        d->text_font = face;
        d->text_size = d->font_size;
      }
      std::string hex;
      for (; i < glyphs.size() && glyphs[i].face.get() == face; ++i) {
        hex += hex4(glyphs[i].gid);
        if (glyphs[i].gid != 0 && !use.gid_to_unicode.count(glyphs[i].gid))
          use.gid_to_unicode[glyphs[i].gid] = glyphs[i].cp;
      }
      d->put("<" + hex + "> Tj\n");
    }
    return true;
  });
}

double PdfLib::GetTextWidth(const QString& text) const {
  return pdf_guard(*d, 0.0, [&] {
    if (!d->font) return 0.0;
    if (pdfimpl::needs_shaping(text)) return pdfimpl::shape_line(d->font, d->font_style, text)->advance * d->font_size;
    double w = 0;
    for (const Glyph& g : glyphs_of(d->font, d->font_style, text)) w += g.face->advance(g.gid) * d->font_size / g.face->upem;
    return w;
  });
}

QList<PdfLib::TextPiece> PdfLib::GetTextPieces(const QString& text) const {
  return pdf_guard(*d, QList<TextPiece>(), [&] {
    QList<TextPiece> pieces;
    if (d->font && pdfimpl::needs_shaping(text)) {
      for (const auto& p : pdfimpl::shape_line(d->font, d->font_style, text)->pieces) pieces.append({p.start, p.length});
      return pieces;
    }
    for (int i = 0; i < text.size(); ++i) {
      const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
      pieces.append({i, pair ? 2 : 1});
      if (pair) ++i;
    }
    return pieces;
  });
}

double PdfLib::GetTextPieceWidth(const QString& text, int piece) const {
  return pdf_guard(*d, 0.0, [&] {
    if (!d->font || !pdfimpl::needs_shaping(text)) {
      const TextPiece p = GetTextPieces(text).value(piece);
      return p.length > 0 ? GetTextWidth(text.mid(p.start, p.length)) : 0.0;
    }
    const auto line = pdfimpl::shape_line(d->font, d->font_style, text);
    if (piece < 0 || static_cast<size_t>(piece) >= line->pieces.size()) return 0.0;
    return line->pieces[static_cast<size_t>(piece)].advance * d->font_size;
  });
}

bool PdfLib::WriteTextPiece(double x, double y, const QString& text, int piece) {
  return pdf_guard(*d, false, [&] {
    if (!d->font || !pdfimpl::needs_shaping(text)) {
      const TextPiece p = GetTextPieces(text).value(piece);
      return p.length > 0 && WriteText(x, y, text.mid(p.start, p.length));
    }
    if (!ready_to_write(*d, "WriteTextPiece", x, y)) return false;
    const auto line = pdfimpl::shape_line(d->font, d->font_style, text);
    if (piece < 0 || static_cast<size_t>(piece) >= line->pieces.size()) return false;
    const auto& p = line->pieces[static_cast<size_t>(piece)];
    const QString shown = text.mid(p.start, p.length);
    for (char32_t cp : line->missing)
      if (shown.contains(QString::fromUcs4(&cp, 1))) note_missing(*d, cp);
    write_shaped(*d, x, y, *line, p.first, p.count, p.x);
    return true;
  });
}

double PdfLib::GetAscent() const {
  return d->font ? d->font->ft->ascender * d->font_size / d->font->upem : 0.0;
}

double PdfLib::GetDescent() const {
  return d->font ? d->font->ft->descender * d->font_size / d->font->upem : 0.0;
}

QString PdfLib::MissingCharacters() const {
  return QString::fromUcs4(d->missing_chars.data(), static_cast<qsizetype>(d->missing_chars.size()));
}
