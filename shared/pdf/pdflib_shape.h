// Text laid out as a text engine lays it out (pdflib_shape.cpp): the line's bidirectional order
// (FriBidi), shaping for its scripts (HarfBuzz), a fallback font for each cluster its font cannot
// show. Internal to shared/pdf/.
#pragma once

#include "shared/pdf/pdflib_fontface.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfimpl {

// Whether a character at or above U+0300 asks for the shaper: a mark, a right-to-left or bidi
// control character, an invisible format character, or a script whose letters change with their
// neighbours. Below U+0300 nothing does (Latin, its punctuation and digits are drawn glyph for glyph).
bool shaped_character(char32_t cp);

inline bool needs_shaping(const QString& text) {
  const qsizetype n = text.size();
  const QChar* s = text.constData();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = s[i].unicode();
    if (u < 0x300) continue;
    char32_t cp = u;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode()))
      cp = QChar::surrogateToUcs4(u, s[++i].unicode());
    if (shaped_character(cp)) return true;
  }
  return false;
}

// A line laid out: its glyphs from the left as drawn, in em (units of the font size) from the
// line's origin on its baseline, y up.
struct ShapedLine {
  struct Glyph {
    uint32_t face;     // in faces
    unsigned gid;
    double x, y;       // where the glyph's origin stands
    double advance;    // how far the pen moves past it
    std::u32string text;  // the characters it stands for (see lay_out)
  };
  // What letter spacing sets apart: a character, or a cluster (a letter with its marks, a
  // ligature, an Indic syllable's reordered part): text's UTF-16 range and its glyphs. A piece of
  // several glyphs left to right is marked with its characters for viewers (their order by
  // position would put a mark drawn past the next letter's origin after that letter).
  struct Piece {
    int start, length;
    uint32_t first, count;
    double x, advance;
    uint32_t text_at, text_len;  // its characters, in chars
    bool rtl;
  };
  std::u32string chars;  // the characters laid out, as typed (control characters left out)
  std::vector<std::shared_ptr<FontFace>> faces;
  std::vector<Glyph> glyphs;
  std::vector<Piece> pieces;
  std::u32string missing;  // characters no installed font has, drawn as the font's missing glyph
  double advance = 0;
};

// The layout of text in base, asked for in style (a fallback font's weight and slant), kept for
// the texts laid out last: a stamp measures a line, then draws it, and the same description goes
// on every sheet.
std::shared_ptr<const ShapedLine> shape_line(const std::shared_ptr<FontFace>& base, int64_t style, const QString& text);

}  // namespace pdfimpl
