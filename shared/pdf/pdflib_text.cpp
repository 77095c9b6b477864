// PdfLib: fonts through fontconfig/FreeType, text drawing and subset embedding through HarfBuzz.
//
// Text is drawn glyph by glyph with Identity-H codes (= glyph ids), without shaping or kerning, so
// the drawn advance is exactly the sum of the glyph advances that GetTextWidth reports.
#include "shared/pdf/pdflib_impl.h"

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
#include <unordered_map>

using pdfimpl::FontFace;
using pdfimpl::num;

namespace pdfimpl {

struct FontFace {
  std::string file;
  int index = 0;
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;
  bool cff = false;
  bool italic = false;
  std::string ps_name;
  QString family;
  double upem = 1000;
  ~FontFace() {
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
};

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
    // Text is written with glyph ids as codes; a CID-keyed CFF would read them as CIDs and show
    // other glyphs. Such fonts (CJK OpenType fonts mostly) are passed over for the next match.
    FT_Bool cid_keyed = 0;
    if (FT_Get_CID_Is_Internally_CID_Keyed(f->ft, &cid_keyed) == 0 && cid_keyed) return nullptr;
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

// The font fontconfig gives for a family and style, limited to outlines that can be subset
// (TrueType and CFF; Type 1 files are skipped). match_family receives the chosen family names.
std::shared_ptr<FontFace> resolve(const QString& family, int64_t style, QStringList* strong_families = nullptr,
                                  QStringList* match_families = nullptr) {
  FcPattern* pat = FcPatternCreate();
  QByteArray fam = family.toUtf8();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.constData()));
  int weight = static_cast<int>((style >> 20) & 0xFFF);
  if (weight <= 0 || weight > 1000) weight = 400;
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, (style & 1) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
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

// A font that has a character the chosen font lacks, near the chosen family.
std::shared_ptr<FontFace> fallback_for(const FontFace& base, char32_t cp) {
  static std::map<std::pair<const FontFace*, char32_t>, std::shared_ptr<FontFace>> cache;
  auto key = std::make_pair(&base, cp);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::shared_ptr<FontFace> found;
  FcPattern* pat = FcPatternCreate();
  QByteArray fam = base.family.toUtf8();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.constData()));
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, cp);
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
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &have) != FcResultMatch || !FcCharSetHasChar(have, cp))
        continue;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      std::string fmt(reinterpret_cast<const char*>(format));
      if (fmt != "TrueType" && fmt != "CFF") continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      if ((index >> 16) != 0) continue;  // a named instance of a variable font, as in resolve()
      auto f = load_face(reinterpret_cast<const char*>(file), index);
      if (f && f->glyph_id(cp) != 0) found = f;
    }
    FcFontSetDestroy(set);
  }
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  cache[key] = found;
  return found;
}

struct Glyph {
  std::shared_ptr<FontFace> face;
  unsigned gid;
  char32_t cp;
  bool missing = false;  // no installed font has the character
};

// The glyphs that draw a text: the chosen font, or a fallback for characters it lacks.
std::vector<Glyph> glyphs_of(const std::shared_ptr<FontFace>& face, const QString& text) {
  std::vector<Glyph> out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t cp : text.toUcs4()) {
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters draw nothing
    unsigned gid = face->glyph_id(cp);
    if (gid == 0 && cp > 0x20) {
      if (auto fb = fallback_for(*face, cp)) {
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

std::string to_unicode_cmap(const std::map<unsigned, unsigned>& map) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<unsigned, unsigned>> items(map.begin(), map.end());
  for (size_t i = 0; i < items.size(); i += 100) {
    size_t n = std::min<size_t>(100, items.size() - i);
    s += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) s += "<" + hex4(items[k].first) + "> <" + utf16_hex(items[k].second) + ">\n";
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

std::string subset_tag(const FontFace& f, const std::map<unsigned, unsigned>& map) {
  QCryptographicHash h(QCryptographicHash::Md5);
  h.addData(QByteArray::fromStdString(f.ps_name));
  for (auto& [gid, cp] : map) {
    unsigned v = gid;
    h.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
  }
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
  for (auto& [gid, cp] : use.gid_to_unicode) hb_set_add(glyphs, gid);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                     HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(drop, t);
  hb_face_t* sub = hb_subset_or_fail(f.hb, input);
  hb_subset_input_destroy(input);
  // A font HarfBuzz cannot subset is embedded whole rather than not at all.
  const bool subset = sub != nullptr;
  if (!sub) sub = hb_face_reference(f.hb);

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
  const std::string base = subset ? "/" + subset_tag(f, use.gid_to_unicode) + "+" + f.ps_name : "/" + f.ps_name;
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
  // as GetTextWidth counts it.
  std::string w = "[";
  for (auto& [gid, cp] : use.gid_to_unicode) w += std::to_string(gid) + " [" + num(f.advance(gid) * k) + "] ";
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
  font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  font.replaceKey("/DescendantFonts",
                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{pdf.makeIndirectObject(cid)}));
  font.replaceKey("/ToUnicode", pdf.newStream(to_unicode_cmap(use.gid_to_unicode)));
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

// Text every character of which the chosen font has (or skips: control characters), written as
// WriteText writes it without building its glyphs: labels and page numbers on every sheet. False
// (nothing written) for any other text, which WriteText writes glyph by glyph.
bool write_plain_text(PdfLib::Impl& d, double x, double y, const QString& text) {
  const FontFace& face = *d.font;
  // Two-byte codes in hex, four digits a glyph; what the text has in common with the one before
  // taken as it was.
  auto& last = d.last_plain_text;
  auto& next = d.next_plain_text;
  qsizetype same = 0;
  if (last.face == &face) {
    const qsizetype most = std::min(text.size(), last.text.size());
    while (same < most && text[same] == last.text[same]) ++same;
  }
  const size_t kept = same > 0 ? last.after[static_cast<size_t>(same - 1)] : 0;
  next.hex.assign(last.hex, 0, kept);
  next.after.assign(last.after.begin(), last.after.begin() + same);
  static const char digits[] = "0123456789ABCDEF";
  for (qsizetype i = same; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t cp = c.unicode();
    if (c.isSurrogate()) return false;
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
  c += "1 0 0 1 ";
  pdfimpl::append_num(c, x);
  c += ' ';
  pdfimpl::append_num(c, y);
  c += " Tm\n";
  if (n == 0) return true;
  d.box_painted(0, 0, 0, 0);  // tells that something was painted
  auto& use = use_of(d, d.font);
  d.add_resource("/Font", use.name, use.font);
  if (d.text_font != &face || d.text_size != d.font_size) {
    c += use.name;
    c += ' ';
    pdfimpl::append_num(c, d.font_size);
    c += " Tf\n";
    d.text_font = &face;
    d.text_size = d.font_size;
  }
  c += '<';
  c += hex;
  c += "> Tj\n";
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

}  // namespace

bool PdfLib::Impl::installed_glyph(const QString& family, char32_t cp, InstalledGlyph& g, int64_t style) {
  auto base = resolve_cached(family, style);
  if (!base) base = resolve_cached(QStringLiteral("Helvetica"), PdfLib::kStyleNormal);
  if (!base) return false;
  // Found as stamped text finds it: the font near family, else one that has the character.
  const std::vector<Glyph> found = glyphs_of(base, QString::fromUcs4(&cp, 1));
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

bool PdfLib::WriteText(double x, double y, const QString& text) {
  return pdf_guard(*d, false, [&] {
    if (!d->need_page("WriteText")) return false;
    if (!d->font || !(d->font_size > 0)) {
      d->error = QStringLiteral("WriteText: no font set");
      return false;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    d->drop_path("WriteText");
    // Glyph by glyph only where a sheet's painted area is kept: an edited page asks no glyph's box.
    if ((!d->track_paint || d->page_edit) && write_plain_text(*d, x, y, text)) return true;
    std::vector<Glyph> glyphs = glyphs_of(d->font, text);
    for (const Glyph& g : glyphs)
      if (g.missing && d->missing_chars.find(g.cp) == std::u32string::npos) d->missing_chars += g.cp;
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
    double w = 0;
    for (const Glyph& g : glyphs_of(d->font, text)) w += g.face->advance(g.gid) * d->font_size / g.face->upem;
    return w;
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
