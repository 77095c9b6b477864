// How a form's font shows text, read as viewers read that font: which codes draw a character, and
// how far each code advances. Used to draw a field's value with the font its form names, so that the
// value prints as the form's own viewer would show it.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <string>

namespace pdfimpl {

// A PDF text string as viewers decode it: UTF-16BE after FE FF (also UTF-16LE after FF FE, UTF-8
// after EF BB BF), else PDFDocEncoding. A decoded text that is itself UTF-16 with a mark (as some
// producers write a choice value) is decoded once more: one that starts with U+00FE U+00FF and holds
// only characters below 256 is taken as bytes and decoded again; a leading U+FEFF is dropped.
// Unpaired surrogates and bytes that are not UTF-8 become U+FFFD. A string that is no text (UTF-16
// of an odd length after its mark) is empty: viewers show nothing of it.
std::u32string viewer_text(const std::string& bytes);

// How one font of a form's /DR shows text. Construction reads the font's tables once (its embedded
// program too, where glyphs must be checked); every query afterwards costs O(log n). Copies share
// what was read (and what queries learn), so a font and its copies are for one thread at a time.
class FormFont {
 public:
  // font: the font dictionary as QPDF reads it (null or anything else: a font that shows nothing).
  explicit FormFont(QPDFObjectHandle font);
  ~FormFont();
  FormFont(const FormFont&);
  FormFont& operator=(const FormFont&);

  // A simple (Type1, MMType1, TrueType, Type3) or Type0 font that was understood.
  bool usable() const;
  // Appends to codes the bytes that show cp in this font (the lowest code when several do); false,
  // codes unchanged, when the font cannot show it.
  bool encode(char32_t cp, std::string& codes) const;
  // The text codes show in this font, read as encode() writes them (a code that shows no known
  // character read as U+FFFD).
  std::u32string text(const std::string& codes) const;
  // Bytes per code: 1 for a simple font; 2 for Identity-H/V; an embedded CMap's codespace.
  int code_bytes() const;
  // The advance of one code (its code_bytes() bytes) in text space units of a size-1 font.
  double width(const std::string& code) const;
  // The family to look for an installed font near, for what this font cannot show: /BaseFont without
  // a subset tag and style suffix ("Helvetica", "Times", "DejaVuSans"); "Helvetica" when none.
  std::string family() const;

  struct Data;

 private:
  std::shared_ptr<Data> d_;
};

// The fonts of one input file's forms as read for drawing values, by object: each read once.
struct FormFontCache : std::map<QPDFObjGen, FormFont> {};

}  // namespace pdfimpl
