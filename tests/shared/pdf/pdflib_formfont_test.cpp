// A form's fonts read as viewers read them: which codes show a value's characters, how far each
// advances, and text strings decoded as viewers decode them. Checked against pdftotext where a
// viewer can say.
#include "shared/pdf/pdflib_formfont.h"
#include "support/form_pdfs.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <map>
#include <string>

using pdfimpl::FormFont;
using pdfimpl::viewer_text;

namespace {

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string utf8(const std::u32string& s) { return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString(); }

// The codes of a whole text, "-" for the first character the font cannot show.
std::string codes_of(const FormFont& f, const std::u32string& text) {
  std::string codes;
  for (char32_t c : text)
    if (!f.encode(c, codes)) return "-" + utf8(std::u32string(1, c));
  return hex(codes);
}

QPDFObjectHandle stream(QPDF& q, const std::string& data) { return QPDFObjectHandle::newStream(&q, data); }

// As hyperref and ReportLab give their /Helv: Standard under a /Differences in PDFDocEncoding order.
const char* const kHyperrefHelv =
    "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Name/Helv/Encoding<</Type/Encoding/Differences[24/breve/caron"
    "/circumflex/dotaccent/hungarumlaut/ogonek/ring/tilde 39/quotesingle 96/grave 128/bullet/dagger/daggerdbl"
    "/ellipsis/emdash/endash/florin/fraction/guilsinglleft/guilsinglright/minus/perthousand/quotedblbase"
    "/quotedblleft/quotedblright/quoteleft/quoteright/quotesinglbase/trademark/fi/fl/Lslash/OE/Scaron/Ydieresis"
    "/Zcaron/dotlessi/lslash/oe/scaron/zcaron 160/Euro 164/currency 166/brokenbar 168/dieresis/copyright"
    "/ordfeminine 172/logicalnot/.notdef/registered/macron/degree/plusminus/twosuperior/threesuperior/acute/mu"
    " 183/periodcentered/cedilla/onesuperior/ordmasculine 188/onequarter/onehalf/threequarters 192/Agrave/Aacute"
    "/Acircumflex/Atilde/Adieresis/Aring/AE/Ccedilla/Egrave/Eacute/Ecircumflex/Edieresis/Igrave/Iacute"
    "/Icircumflex/Idieresis/Eth/Ntilde/Ograve/Oacute/Ocircumflex/Otilde/Odieresis/multiply/Oslash/Ugrave/Uacute"
    "/Ucircumflex/Udieresis/Yacute/Thorn/germandbls/agrave/aacute/acircumflex/atilde/adieresis/aring/ae/ccedilla"
    "/egrave/eacute/ecircumflex/edieresis/igrave/iacute/icircumflex/idieresis/eth/ntilde/ograve/oacute"
    "/ocircumflex/otilde/odieresis/divide/oslash/ugrave/uacute/ucircumflex/udieresis/yacute/thorn/ydieresis]>>>>";

// ---- Installed fonts as producers embed them (TrueType subsets: support/form_pdfs.h).

// The font with its cmap replaced by a symbolic one, (3,0), codes first... mapped to gids in order,
// as fonts of pictures and symbols are built.
std::string with_symbol_cmap(const std::string& font, unsigned first, const std::vector<unsigned>& gids) {
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(font[at]) << 8 | static_cast<unsigned char>(font[at + 1])); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  auto put16 = [](std::string& s, unsigned v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  };
  auto put32 = [&](std::string& s, unsigned v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
  };
  std::string cmap;
  for (unsigned v : {0u, 1u, 3u, 0u}) put16(cmap, v);
  put32(cmap, 12);
  for (unsigned v : {6u, static_cast<unsigned>(10 + 2 * gids.size()), 0u, first, static_cast<unsigned>(gids.size())})
    put16(cmap, v);
  for (unsigned g : gids) put16(cmap, g);
  const unsigned n = u16(4);
  std::string head = font.substr(0, 12), records, data;
  size_t at = 12 + 16 * size_t(n);
  for (unsigned i = 0; i < n; ++i) {
    const size_t rec = 12 + 16 * size_t(i);
    const std::string tag = font.substr(rec, 4);
    std::string table = tag == "cmap" ? cmap : font.substr(u32(rec + 8), u32(rec + 12));
    records += tag;
    put32(records, 0);
    put32(records, static_cast<unsigned>(at + data.size()));
    put32(records, static_cast<unsigned>(table.size()));
    data += table;
    data.append((4 - table.size() % 4) % 4, '\0');
  }
  return head + records + data;
}

// An installed Type 1 font (PFB), as PDF embeds one: clear text, then the binary eexec text, then zeros.
std::string installed_type1(const char* family, QPDF& q, QPDFObjectHandle& stream_out) {
  std::string file;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::string data;
  for (int i = 0; set && i < set->nfont && data.empty(); ++i) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch) continue;
    QFile in(QString::fromUtf8(reinterpret_cast<const char*>(f)));
    if (!in.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = in.readAll();
    if (bytes.size() > 6 && static_cast<unsigned char>(bytes[0]) == 0x80 && bytes[1] == 1)
      data = bytes.toStdString();
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::string pdf;
  std::vector<size_t> lengths;
  for (size_t i = 0; i + 6 <= data.size() && static_cast<unsigned char>(data[i]) == 0x80 && data[i + 1] != 3;) {
    const size_t n = static_cast<unsigned char>(data[i + 2]) | static_cast<unsigned char>(data[i + 3]) << 8 |
                     static_cast<unsigned char>(data[i + 4]) << 16 | size_t(static_cast<unsigned char>(data[i + 5])) << 24;
    pdf += data.substr(i + 6, n);
    lengths.push_back(n);
    i += 6 + n;
  }
  stream_out = QPDFObjectHandle::newStream(&q, pdf);
  for (size_t k = 0; k < lengths.size() && k < 3; ++k)
    stream_out.getDict().replaceKey("/Length" + std::to_string(k + 1), QPDFObjectHandle::newInteger(static_cast<long long>(lengths[k])));
  return pdf;
}

std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// A Type0 font as office suites embed one: Identity-H, glyph ids as codes, a subset of DejaVu Sans
// holding "Пр и" of the Cyrillic its /ToUnicode names (Ж and Щ left out).
struct CyrillicFont {
  QPDFObjectHandle font;
  std::map<char32_t, unsigned> gid;
};

CyrillicFont cyrillic_type0(QPDF& q, bool embed) {
  CyrillicFont c;
  const std::string file = installed_truetype("DejaVu Sans");
  EXPECT_FALSE(file.empty());
  const FontSubset s = subset_truetype(file, U"Пр и", U"Пр иЖЩ", true);
  c.gid = s.glyphs;
  EXPECT_EQ(c.gid.size(), 6u);
  std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n5 beginbfchar\n";
  for (char32_t ch : std::u32string(U"Пр иЖ")) cmap += "<" + hex4(c.gid[ch]) + "> <" + hex4(ch) + ">\n";
  cmap += "endbfchar\n1 beginbfrange\n<" + hex4(c.gid[U'Щ']) + "> <" + hex4(c.gid[U'Щ']) + "> [<0429>]\nendbfrange\n";
  cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  c.font = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H /DescendantFonts [ << /Type "
      "/Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /CIDToGIDMap /Identity /DW 1000 /W [ " +
      std::to_string(c.gid[U'П']) + " [ 752 ] ] /FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans "
      "/Flags 32 /FontBBox [ -1021 -463 1793 1232 ] /ItalicAngle 0 /Ascent 760 /Descent -240 /CapHeight 729 /StemV 80 >> "
      ">> ] >>");
  c.font.replaceKey("/ToUnicode", stream(q, cmap));
  if (embed) c.font.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor").replaceKey("/FontFile2", stream(q, s.data));
  return c;
}

}  // namespace

TEST(FormFontText, StringsDecodeAsViewersDecodeThem) {
  struct Case {
    const char* bytes;  // hex
    std::u32string text;
  };
  const Case cases[] = {
      {"48656C6C6F", U"Hello"},
      // PDFDocEncoding's own characters, 0x9F undefined (shown as is), the Euro at 0xA0.
      {"808D8E909F9618A0AD", U"•“”’\u009FŒ˘€\u00AD"},
      {"FEFF00480416D83DDE00", U"HЖ😀"},
      {"FFFE48001604", U"HЖ"},
      {"FEFFD8000041", U"\uFFFDA"},
      {"FEFF0041DC00", U"A\uFFFD"},
      {"FEFF0041", U"A"},
      // No text: UTF-16 of an odd length (hyperref's choice bytes among them) shows nothing.
      {"FEFF004100", U""},
      {"FEFFFEFF00004300006F0000610000740000650000640020000031000033000035", U""},
      // UTF-16 whose characters are the bytes of UTF-16 with a mark, and UTF-16 with its mark twice.
      {"FEFF00FE00FF0000005000000061", U"Pa"},
      {"FEFFFEFF00500061", U"Pa"},
      // þÿ leading a text that holds more than bytes stays as it is.
      {"FEFF00FE00FF0410", U"þÿА"},
      {"", U""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(viewer_text(unhex(c.bytes))), utf8(c.text)) << c.bytes;
  }
  // UTF-8 after its mark, a broken sequence as one replacement.
  EXPECT_EQ(utf8(viewer_text("\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x82\xAC")), "Café €");
  EXPECT_EQ(utf8(viewer_text("\xEF\xBB\xBF" "a\xC3")), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8(viewer_text("\xEF\xBB\xBF" "\xC0\xAF")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
}

TEST(FormFontEncode, SimpleFontsShowTheCodesTheirEncodingNames) {
  struct Case {
    const char* font;
    std::u32string text;
    const char* codes;  // hex, or "-" and the first character not shown
  };
  const Case cases[] = {
      // hyperref's /Helv: PDFDocEncoding codes, not WinAnsi's.
      {kHyperrefHelv, U"O’Brien – “quoted” Œuvre €9 ‰",
       "4F 90 42 72 69 65 6E 20 85 20 8D 71 75 6F 74 65 64 8E 20 96 75 76 72 65 20 A0 39 20 8B"},
      {kHyperrefHelv, U"'`¤ÿ", "2760A4FF"},
      {kHyperrefHelv, U"Ω", "-Ω"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", U"Café Ñandú",
       "43 61 66 8E 20 84 61 6E 64 9C"},
      // The Mac OS characters that MacRomanEncoding leaves out; its 0xDB is the currency sign.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", U"¤", "DB"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", U"≠", "-≠"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", U"€", "-€"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", U"€ – ‘x’ Ÿ\u00A0",
       "80209620917892209F20"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", U"•", "95"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", U"Ж", "-Ж"},
      // No /Encoding: a non-symbolic Type 1 font shows StandardEncoding.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", U"’‘ﬁ–", "2760AEB1"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", U"é", "-é"},
      // A TrueType font not marked nonsymbolic: WinAnsi, as viewers take it; Arial is Helvetica's.
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana >>", U"’", "92"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FontDescriptor << /Flags 32 >> >>", U"’", "27"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>", U"’", "27"},
      // The standard symbolic fonts by their own encodings.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", U"✔●", "346C"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", U"A", "-A"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", U"αΩ∑", "6157E5"},
      // /Differences names by the glyph list, uniXXXX, uXXXXX, afii and suffixed names.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
       "/Differences [ 1 /uni0416 /u1F600 /afii10017 /Ydieresis.sc /a20 65 /g123 ] >> >>",
       U"Ж😀АŸ✔B", "0102030405 42"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
       "/Differences [ 65 /g123 ] >> >>",
       U"A", "-A"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /PDFDocEncoding >>", U"€’", "A090"},
      // Not a font.
      {"<< /Type /Font /Subtype /Image >>", U"A", "-A"},
      {"42", U"A", "-A"},
  };
  for (const Case& c : cases) {
    const FormFont f(QPDFObjectHandle::parse(c.font));
    std::string want = c.codes;
    want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
    EXPECT_EQ(codes_of(f, c.text), want) << c.font << "\n" << utf8(c.text);
    EXPECT_EQ(f.code_bytes(), 1);
  }
  EXPECT_TRUE(FormFont(QPDFObjectHandle::parse(kHyperrefHelv)).usable());
  EXPECT_FALSE(FormFont(QPDFObjectHandle::parse("<< /Subtype /Image >>")).usable());
  EXPECT_FALSE(FormFont(QPDFObjectHandle::newNull()).usable());
  EXPECT_FALSE(FormFont(QPDFObjectHandle()).usable());
}

TEST(FormFontEncode, ToUnicodeSpeaksOnlyForCodesTheEncodingDoesNotName) {
  QPDF q;
  q.emptyPDF();
  // A symbolic font the viewer substitutes: codes 1-3 named by nothing, 0x41 named B.
  QPDFObjectHandle font = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /PiFont /FontDescriptor << /Flags 4 >> "
      "/Encoding << /Differences [ 65 /B ] >> >>");
  font.replaceKey("/ToUnicode", stream(q, "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                          "2 beginbfchar <01> <263A> <41> <0041> endbfchar\n"
                                          "1 beginbfrange <02> <03> <2660> endbfrange\n"));
  const FormFont f(font);
  EXPECT_EQ(codes_of(f, U"☺B♠♡"), "01410203");
  EXPECT_EQ(codes_of(f, U"A"), "-A");

  // Type 3: a code shows only where /CharProcs draws its name; widths through /FontMatrix.
  QPDFObjectHandle t3 = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 1 "
      "/LastChar 2 /Widths [50 80] /Encoding << /Type /Encoding /Differences [1 /bullet /dagger] >> >>");
  QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
  procs.replaceKey("/bullet", stream(q, "50 0 d0 25 25 m 75 75 l f"));
  t3.replaceKey("/CharProcs", procs);
  const FormFont g(t3);
  EXPECT_EQ(codes_of(g, U"•"), "01");
  EXPECT_EQ(codes_of(g, U"†"), "-†");
  EXPECT_DOUBLE_EQ(g.width("\x01"), 0.5);
  EXPECT_DOUBLE_EQ(g.width("\x02"), 0.8);
}

TEST(FormFontEncode, Type0FontsShowWhatToUnicodeNamesWhereTheyHoldTheGlyph) {
  QPDF q;
  q.emptyPDF();
  const CyrillicFont c = cyrillic_type0(q, true);
  const FormFont f(c.font);
  ASSERT_TRUE(f.usable());
  EXPECT_EQ(f.code_bytes(), 2);
  EXPECT_EQ(codes_of(f, U"При"), hex4(c.gid.at(U'П')) + hex4(c.gid.at(U'р')) + hex4(c.gid.at(U'и')));
  EXPECT_EQ(codes_of(f, U" "), hex4(c.gid.at(U' ')));  // an empty glyph that is a space
  EXPECT_EQ(codes_of(f, U"Ж"), "-Ж");                   // named, but left out of the subset
  EXPECT_EQ(codes_of(f, U"Щ"), "-Щ");
  EXPECT_EQ(codes_of(f, U"A"), "-A");
  EXPECT_EQ(f.family(), "DejaVuSans");
  // /W for П, /DW for the rest, nothing for a code of the wrong length.
  EXPECT_DOUBLE_EQ(f.width(unhex(hex4(c.gid.at(U'П')))), 0.752);
  EXPECT_DOUBLE_EQ(f.width(unhex(hex4(c.gid.at(U'р')))), 1.0);
  EXPECT_DOUBLE_EQ(f.width("\x01"), 0.0);

  // Without the program the viewer draws whatever /ToUnicode names.
  const CyrillicFont bare = cyrillic_type0(q, false);
  EXPECT_EQ(codes_of(FormFont(bare.font), U"Ж"), hex4(bare.gid.at(U'Ж')));

  // A /CIDToGIDMap stream: CIDs 1-4 are П р и Ж's glyphs; the lowest code that shows a character.
  QPDFObjectHandle mapped = cyrillic_type0(q, true).font;
  std::string map(10, '\0');
  const char32_t order[] = {U'П', U'р', U'и', U'Ж'};
  for (int k = 0; k < 4; ++k) {
    map[2 * (k + 1)] = static_cast<char>(c.gid.at(order[k]) >> 8);
    map[2 * (k + 1) + 1] = static_cast<char>(c.gid.at(order[k]) & 0xFF);
  }
  QPDFObjectHandle cid_font = mapped.getKey("/DescendantFonts").getArrayItem(0);
  cid_font.replaceKey("/CIDToGIDMap", stream(q, map));
  cid_font.replaceKey("/W", QPDFObjectHandle::parse("[ 1 [ 600 700 ] 3 4 800 ]"));
  mapped.replaceKey("/ToUnicode", stream(q, "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                            "1 beginbfrange <0001> <0004> [<041F> <0440> <0438> <0416>] endbfrange\n"
                                            "1 beginbfchar <0009> <0438> endbfchar\n"));
  const FormFont m(mapped);
  EXPECT_EQ(codes_of(m, U"При"), "000100020003");
  EXPECT_EQ(codes_of(m, U"Ж"), "-Ж");
  EXPECT_DOUBLE_EQ(m.width(std::string("\0\x02", 2)), 0.7);
  EXPECT_DOUBLE_EQ(m.width(std::string("\0\x04", 2)), 0.8);
  EXPECT_DOUBLE_EQ(m.width(std::string("\0\x05", 2)), 1.0);
}

TEST(FormFontEncode, EmbeddedEncodingCMapsGiveTheirCodeLength) {
  QPDF q;
  q.emptyPDF();
  auto type0 = [&](const std::string& cmap, const std::string& tounicode) {
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Pi /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 "
        "/BaseFont /Pi /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [ 40 [ 250 ] ] >> ] >>");
    font.replaceKey("/Encoding", cmap.empty() ? QPDFObjectHandle::newName("/UniJIS-UCS2-H") : stream(q, cmap));
    font.replaceKey("/ToUnicode", stream(q, tounicode));
    return FormFont(font);
  };
  // One-byte codes, CIDs through cidrange and cidchar.
  const FormFont one = type0("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Pi-H def\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "1 begincidrange <20> <7E> 1 endcidrange 1 begincidchar <80> 40 endcidchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end",
                             "1 beginbfrange <41> <5A> <0041> endbfrange 1 beginbfchar <80> <263A> endbfchar");
  ASSERT_TRUE(one.usable());
  EXPECT_EQ(one.code_bytes(), 1);
  EXPECT_EQ(codes_of(one, U"AZ☺"), "415A80");
  EXPECT_DOUBLE_EQ(one.width("\x80"), 0.25);  // CID 40
  EXPECT_DOUBLE_EQ(one.width("A"), 1.0);
  // Codes of mixed lengths, and a predefined CMap, are not read.
  EXPECT_FALSE(type0("2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange", "").usable());
  EXPECT_FALSE(type0("", "").usable());
  // Under Identity-H: codes it does not name keep their CIDs.
  const FormFont under = type0("/Identity-H usecmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                               "1 begincidchar <0041> 40 endcidchar",
                               "1 beginbfchar <0041> <0041> <0042> <0042> endbfchar");
  ASSERT_TRUE(under.usable());
  EXPECT_EQ(codes_of(under, U"AB"), "00410042");
  EXPECT_DOUBLE_EQ(under.width(std::string("\0A", 2)), 0.25);
}

TEST(FormFontEncode, AnEmbeddedSimpleFontShowsOnlyTheGlyphsItHolds) {
  QPDF q;
  q.emptyPDF();
  const std::string file = installed_truetype("DejaVu Sans");
  ASSERT_FALSE(file.empty());
  const FontSubset s = subset_truetype(file, U"Helo €", U"", false);
  ASSERT_FALSE(s.data.empty());
  QPDFObjectHandle font = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /Encoding /WinAnsiEncoding /FirstChar 32 "
      "/LastChar 32 /Widths [318] /FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>");
  font.getKey("/FontDescriptor").replaceKey("/FontFile2", stream(q, s.data));
  const FormFont f(font);
  EXPECT_EQ(codes_of(f, U"Hello €"), "48656C6C6F2080");
  EXPECT_EQ(codes_of(f, U"Z"), "-Z");
  EXPECT_EQ(codes_of(f, U"\u00A0"), "20");
  EXPECT_DOUBLE_EQ(f.width(" "), 0.318);
  EXPECT_DOUBLE_EQ(f.width("H"), 0.5);  // no /Widths entry, no /MissingWidth

  // A program that cannot be read: the font is taken as the viewer would substitute it.
  font.getKey("/FontDescriptor").replaceKey("/FontFile2", stream(q, "not a font"));
  EXPECT_EQ(codes_of(FormFont(font), U"Z"), "5A");
}

TEST(FormFontEncode, AnEmbeddedSymbolicFontShowsItsOwnEncoding) {
  QPDF q;
  q.emptyPDF();
  // A Type 1 program's built-in encoding, under a name that is not a standard font's.
  QPDFObjectHandle program;
  ASSERT_FALSE(installed_type1("D050000L", q, program).empty());
  QPDFObjectHandle dingbats = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Dingbats /FontDescriptor << /Type /FontDescriptor /Flags 4 >> "
      "/Encoding << /Differences [ 65 /a71 /Euro ] >> >>");
  dingbats.getKey("/FontDescriptor").replaceKey("/FontFile", program);
  const FormFont d(dingbats);
  EXPECT_EQ(codes_of(d, U"✔●"), "3441");
  EXPECT_EQ(codes_of(d, U"€"), "-€");  // named, but not in the program
  EXPECT_EQ(codes_of(d, U"4"), "-4");

  // A symbolic TrueType: codes at 0xF000 + code in its (3,0) cmap, characters by its glyph names
  // or, where it has none, by /ToUnicode.
  const std::string file = installed_truetype("DejaVu Sans");
  ASSERT_FALSE(file.empty());
  for (const bool names : {true, false}) {
    const FontSubset s = subset_truetype(file, U"★☎", U"★☎", false, names);
    ASSERT_EQ(s.glyphs.size(), 2u);
    QPDFObjectHandle tt = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Pictures /FirstChar 65 /LastChar 66 /Widths [ 838 838 ] "
        "/FontDescriptor << /Type /FontDescriptor /Flags 4 >> >>");
    const std::vector<unsigned> gids = {s.glyphs.at(U'★'), s.glyphs.at(U'☎')};
    tt.getKey("/FontDescriptor").replaceKey("/FontFile2", stream(q, with_symbol_cmap(s.data, 0xF041, gids)));
    // Where the glyphs have names, they speak over /ToUnicode.
    tt.replaceKey("/ToUnicode", stream(q, names ? "1 beginbfrange <41> <43> [<0058> <0059> <2660>] endbfrange"
                                                : "1 beginbfrange <41> <43> [<2605> <260E> <2660>] endbfrange"));
    const FormFont f(tt);
    EXPECT_EQ(codes_of(f, U"★☎"), "4142") << names;
    EXPECT_EQ(codes_of(f, U"X"), "-X") << names;
    EXPECT_EQ(codes_of(f, U"♠"), "-♠") << names;  // code 0x43 has no glyph
    EXPECT_DOUBLE_EQ(f.width("B"), 0.838);
  }
}

TEST(FormFontWidth, StandardFontsWithoutWidthsTakeTheStandardMetrics) {
  struct Case {
    const char* base_font;
    const char* code;
    double width;
  };
  const Case cases[] = {
      {"Helvetica", "W", 0.944},        {"Helvetica-Bold", "i", 0.278},  {"Helvetica", "i", 0.222},
      {"Arial,Bold", "i", 0.278},       {"ArialMT", "i", 0.222},         {"Times-Roman", "a", 0.444},
      {"TimesNewRoman", "a", 0.444},    {"Times-Bold", "a", 0.5},        {"Courier", "W", 0.6},
      {"CourierNew,BoldItalic", "i", 0.6}, {"ABCDEF+Courier-Oblique", "i", 0.6}, {"Symbol", "a", 0.631},
  };
  for (const Case& c : cases) {
    const std::string base = c.base_font;
    const FormFont f(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /" + base +
                                             (base == "Symbol" ? "" : " /Encoding /WinAnsiEncoding") + " >>"));
    EXPECT_NEAR(f.width(c.code), c.width, 1e-9) << c.base_font << " " << c.code;
  }
  // /Widths first; /MissingWidth, then a typical width, where neither /Widths nor metrics speak.
  auto width = [](const std::string& font, const char* code) { return FormFont(QPDFObjectHandle::parse(font)).width(code); };
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 87 /Widths [123] >>", "W"), 0.123);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 87 /Widths [123] >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FontDescriptor << /MissingWidth 250 >> >>", "A"), 0.25);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /TrueType /BaseFont /Pi >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Courier /FirstChar 0 /Widths [] >>", "A"), 0.6);
}

TEST(FormFontBounds, NumbersOfAnySizeAreCheckedBeforeUse) {
  auto width = [](const std::string& font, const std::string& code) {
    return FormFont(QPDFObjectHandle::parse(font)).width(code);
  };
  const std::string huge = "1000000000000000000000000000000.0";  // 1e30
  const std::string big = "10000000000000000000.0";
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar -2147483648 /Widths [600 700] >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar " + huge + " /Widths [600] >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar -" + huge + " /Widths [600] >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar 65 /LastChar " + big + " /Widths [700 " + huge +
                             "] >>", "A"), 0.7);
  // A /LastChar out of range is passed over, as viewers pass it over.
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar 65 /LastChar -" + big + " /Widths [700] >>", "A"), 0.7);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar 65 /LastChar 64.0 /Widths [700] >>", "A"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FirstChar 65 /Widths [700 " + huge + "] >>", "B"), 0.5);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type1 /BaseFont /Pi /FontDescriptor << /MissingWidth " + huge + " >> >>", "A"), 0.5);
  // /Flags and /Differences codes out of range are passed over.
  const FormFont flags(QPDFObjectHandle::parse("<< /Subtype /Type1 /BaseFont /Pi /FontDescriptor << /Flags " + huge +
                                               " >> /Encoding << /Differences [ " + big + " /Adieresis -2147483648 /Aring "
                                               "65 /C 9223372036854775807 /Ccedilla ] >> >>"));
  EXPECT_EQ(codes_of(flags, U"C"), "41");
  EXPECT_EQ(codes_of(flags, U"A"), "-A");
  EXPECT_EQ(codes_of(flags, U"Ä"), "-Ä");
  EXPECT_EQ(codes_of(flags, U"Å"), "-Å");
  EXPECT_EQ(codes_of(flags, U"Ç"), "-Ç");
  // A /Widths of a million entries: only the codes that exist are read.
  std::string million = "<< /Subtype /Type1 /BaseFont /Pi /FirstChar 0 /Widths [";
  for (int i = 0; i < 1000000; ++i) million += "250 ";
  EXPECT_DOUBLE_EQ(width(million + "] >>", "\xFF"), 0.25);

  // /W ranges over every CID are kept as ranges; /DW out of range gives the default.
  const std::string type0 =
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [ << /Subtype /CIDFontType2 /DW " + huge +
      " /W [ 0 [ 500 ] 4294967295 [ 600 700 ] -1 5 300 " + huge + " 20 300 10 4294967295 800 5 9 " + huge + " 3 [ " +
      huge + " 450 ] 4294967296 4294967296 100 ] >> ] >>";
  EXPECT_DOUBLE_EQ(width(type0, std::string("\0\0", 2)), 0.5);
  EXPECT_DOUBLE_EQ(width(type0, std::string("\0\x03", 2)), 1.0);  // a width out of range: the default
  EXPECT_DOUBLE_EQ(width(type0, std::string("\0\x04", 2)), 0.45);
  EXPECT_DOUBLE_EQ(width(type0, std::string("\0\x06", 2)), 1.0);
  EXPECT_DOUBLE_EQ(width(type0, std::string("\x10\x00", 2)), 0.8);
  EXPECT_DOUBLE_EQ(width(type0, std::string("\xFF\xFF", 2)), 0.8);
  EXPECT_DOUBLE_EQ(width("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [ << /Subtype /CIDFontType2 "
                         "/W [ 0 65535 300 ] >> ] >>",
                         std::string("\xAB\xCD", 2)),
                   0.3);

  // A ToUnicode range over a whole 4-byte space, and CIDs past 32 bits.
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle wide = QPDFObjectHandle::parse(
      "<< /Subtype /Type0 /DescendantFonts [ << /Subtype /CIDFontType0 >> ] >>");
  wide.replaceKey("/Encoding", stream(q, "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
                                         "2 begincidrange <00000000> <FFFFFFFF> 0 <00000100> <00000200> 99999999999 "
                                         "endcidrange"));
  wide.replaceKey("/ToUnicode", stream(q, "1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange\n"
                                          "1 beginbfrange <00000000> <FFFFFFFF> [<0061> <0062>] endbfrange"));
  const FormFont w(wide);
  ASSERT_TRUE(w.usable());
  EXPECT_EQ(w.code_bytes(), 4);
  // The later range takes codes 0 and 1; the first stops after 65536 codes.
  EXPECT_EQ(codes_of(w, U"baC\U00010040"), "0000000100000000000000020000FFFF");
  EXPECT_EQ(codes_of(w, U"B"), "-B");
  EXPECT_EQ(codes_of(w, U"\U00010041"), "-\U00010041");
}

TEST(FormFontFamily, BaseFontWithoutTagAndStyle) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Helvetica", "Helvetica"},         {"/Times-Roman", "Times"},       {"/ABCDEF+DejaVuSans-Bold", "DejaVuSans"},
      {"/Arial,BoldItalic", "Arial"},      {"/ArialMT", "Arial"},           {"/TimesNewRomanPS-BoldMT", "TimesNewRoman"},
      {"/Times#20New#20Roman,Bold", "Times New Roman"}, {"/abcdef+Pi", "abcdef+Pi"}, {"()", "Helvetica"},
  };
  for (const auto& [base, family] : cases)
    EXPECT_EQ(FormFont(QPDFObjectHandle::parse(std::string("<< /Subtype /Type1 /BaseFont ") + base + " >>")).family(),
              family)
        << base;
  EXPECT_EQ(FormFont(QPDFObjectHandle()).family(), "Helvetica");
}

// What poppler reads from the codes the encoder gives, in each of these fonts, is the text meant.
TEST(FormFontViewer, PdftotextReadsTheTextBack) {
  TestDir dir;
  const QString path = dir.file("fonts.pdf");
  QPDF q;
  q.emptyPDF();
  const CyrillicFont cyr = cyrillic_type0(q, true);
  struct Line {
    QPDFObjectHandle font;
    std::u32string text;
  };
  const Line lines[] = {
      {QPDFObjectHandle::parse(kHyperrefHelv), U"O’Brien – “quoted” Œuvre €9 ‰"},
      {QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>"),
       U"Café Ñandú"},
      {QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"), U"‘quoted’ – dash"},
      {QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"), U"✔●"},
      {cyr.font, U"При"},
  };
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  std::string content;
  std::string expected;
  double y = 760;
  int n = 0;
  for (const Line& l : lines) {
    const std::string name = "/F" + std::to_string(++n);
    fonts.replaceKey(name, q.makeIndirectObject(l.font));
    const FormFont f(l.font);
    std::string codes;
    for (char32_t c : l.text) ASSERT_TRUE(f.encode(c, codes)) << utf8(l.text);
    content += "BT " + name + " 14 Tf 40 " + std::to_string(y) + " Td <" + hex(codes) + "> Tj ET\n";
    expected += utf8(l.text) + "\n";
    y -= 30;
  }
  QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 800] >>"));
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  res.replaceKey("/Font", fonts);
  page.replaceKey("/Resources", res);
  page.replaceKey("/Contents", q.makeIndirectObject(stream(q, content)));
  q.addPage(page, false);
  const std::string file = path.toStdString();
  QPDFWriter w(q, file.c_str());
  w.write();
  EXPECT_EQ(pdf_text(path, 1).trimmed().toStdString() + "\n", expected);
}
