// Markup without an appearance of its own, drawn as viewers draw it (pdflib_markup.cpp).
#pragma once

#include "shared/pdf/pdflib_forms.h"
#include "shared/pdf/pdflib_impl.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pdfimpl {

// Whether an annotation without an appearance may print as markup the layer draws (pdflib_markup.cpp),
// told from its /Subtype and /F as written: true where they do not say plainly.
bool markup_may_print(std::string_view subtype, std::string_view flags);
// Whether markup of that subtype drawn without an appearance blends into what lies under it, as
// viewers and Ghostscript draw it (a highlight multiplies).
bool markup_blends(std::string_view subtype);
// What the markup of one page draws at most (points of its paths, a zigzag's steps, glyphs of its
// text, over all its annotations): what lies beyond is left out, whole shapes at a time.
constexpr size_t kMarkupPoints = size_t(1) << 18;
// The content markup a (a highlight, line, square, ink, free text, note and the like) draws where
// it has no appearance of its own, in the page's space (within its /Rect where that defines its
// shape, else as far as its own geometry reaches); empty where it draws nothing. Its text shows
// only the colour it paints (the grey-page test reads no more). budget: what the page's markup may
// still draw, less what this draws.
std::string markup_content(QPDFObjectHandle a, size_t& budget);
// Text that markup shows (a free text's contents, a stamp's name), laid out as viewers lay out a
// free text: in lines broken where the text breaks them or where they do not fit (at a space, else
// anywhere), the first a size below the box's top, each next a size lower, placed by the quadding.
// Coordinates are the box's own (its lower left at 0 0).
struct MarkupText {
  DefaultAppearance da;   // font, size (0: 10) and colour
  bool file_font = true;  // the /DA font the file's form has (/DR) where it has it; else a standard one
  std::u32string text;
  double width = 0, height = 0;
  int q = 0;          // 0 left, 1 centred, 2 right
  size_t most = 0;    // glyphs shown at most
};
struct MarkupTextShown {
  std::string content;  // text operators, BT to ET
  double widest = 0;    // the advance of its widest line
  size_t glyphs = 0;    // glyphs shown
};
using MarkupTextFn = std::function<MarkupTextShown(const MarkupText&)>;

}  // namespace pdfimpl
