// Filled forms written byte by byte as their producers write them: an office suite's export (empty
// appearance streams and /NeedAppearances), a pdfTeX/hyperref form (no appearances at all), a form
// written by hand (values only in /V), widgets that are hidden or do not print, a form saved with
// every appearance drawn, and forms whose values only draw right through their own fonts'
// encodings, /DA and /Q. Each comes with where a viewer prints each value, so that tests can look
// for it on the sheets a job places the pages on.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A field value as a viewer prints it, or must not.
struct FormValue {
  int page = 0;                               // 1-based page of the widget
  QString word;                               // the value as pdftotext reads it: its words, one space apart
  double llx = 0, lly = 0, urx = 0, ury = 0;  // the widget's /Rect
  bool printed = true;                        // false: hidden or without the print flag
  // What else of the viewer's drawing a placed value is held to, against poppler's drawing of the
  // input: the height of its words (a size the form leaves to the viewer) and where its first word
  // starts (the form's /Q).
  bool viewer_size = false;
  bool viewer_x = false;
  // False where poppler draws the value otherwise than viewers do (said where the fixture is
  // made): the fixture's own expectation is then the judge.
  bool poppler_shows = true;
};

// A check box or radio button: on, a mark in the middle of its box (and, where `colour` is valid,
// the fill its on-appearance draws near the lower-left corner); off, nothing in the middle.
struct FormTick {
  int page = 0;
  double llx = 0, lly = 0, urx = 0, ury = 0;
  QColor colour;
  bool on = true;
};

// A terminal field and what it holds.
struct FormField {
  QString name;   // full name
  QString value;  // /V as PDF text: "(Hello)", "/Yes"
  QString da;     // the /DA it is drawn with: its own, inherited, or the document's
};

struct FormPdf {
  QString name;  // a file stem
  QString what;  // how the producer wrote it, for failure messages
  QByteArray bytes;
  double w = 300, h = 400;  // every page's media box [0 0 w h]
  QStringList markers;      // per page, a word its content draws at (40, h - 50), to find the page on a sheet
  QString da;               // the document's /DA
  std::vector<FormValue> values;
  std::vector<FormTick> ticks;
  std::vector<FormField> fields;  // in /Fields order (terminal fields, depth first)
  bool qpdf_reads = true;         // false: QPDF cannot read some of its objects (it warns, and reads them as null)
};

// An office suite's PDF export: two text fields whose /AP /N is empty (length 0, or only
// `/Tx BMC EMC`), a combo box likewise, a ticked check box with /Yes and /Off appearances, an
// unticked one whose /AS names no appearance (only /Yes, a cross, is drawn); /NeedAppearances
// true, /DR with Helvetica and ZapfDingbats; a second page without fields. Its first text field is
// named "Name".
FormPdf office_form();
// A pdfTeX/hyperref form: text fields with /V and /DA and no /AP, /NeedAppearances true, every
// object but the content stream in an object stream.
FormPdf pdftex_form();
// A form library's output with object streams and a cross-reference stream: two text fields with
// /V and /DA and no /AP, /NeedAppearances true; one field's /MaxLen is a whole number past 64 bits.
FormPdf huge_number_packed_form();
// A form written by hand: values only in /V, no /AP, no /NeedAppearances, the document's /DA; one
// field whose two widgets stand on pages 1 and 2.
FormPdf handwritten_form();
// Widgets that must not print (hidden with /F 6 or /F 2, no print flag with /F 0 or no /F), with
// and without appearances, beside one that prints; /NeedAppearances true.
FormPdf flagged_form();
// A form saved by a viewer: every value drawn in its appearance, no /NeedAppearances, a document
// /DA in Courier that one field inherits. Its text field is named "Name", as the office export's.
FormPdf drawn_form();

// A LaTeX/hyperref form (pdfTeX, LuaLaTeX): /NeedAppearances true, no appearance streams; /DR
// Helvetica with hyperref's PDFDocEncoding /Differences, ZapfDingbats; a text value outside ASCII
// in PDFDocEncoding, a check box and a radio group whose appearances are empty dictionaries (drawn
// from /MK /CA), a combo box whose value is UTF-16 text that is itself UTF-16, a multiline field
// in UTF-16BE; objects in object streams.
FormPdf hyperref_form();
// A ReportLab form filled in later by a tool that appends an update: new /V values and
// /NeedAppearances true, the appearance streams left showing the old values (or none); /DR
// Helvetica with ReportLab's PDFDocEncoding /Differences.
FormPdf reportlab_filled_form();
// Values drawn through their /DR fonts' own encodings: MacRoman, a base font's standard encoding,
// /Differences over MacRoman, and a WinAnsi font that lacks some of the value's characters.
FormPdf encodings_form();
// How a fixture writes a stream: the stream object's text from its data and dictionary entries.
using StreamWriter = std::function<std::string(const std::string& data, const std::string& entries)>;
// How composite_font_form writes its font's streams (as they are where not given); an encoding
// given: the font's codes read through an embedded CMap (identity) in place of /Identity-H.
struct FontStreams {
  StreamWriter program, to_unicode, encoding;
};
// A composite (Type0, Identity-H) /DR font, a subset of an installed font with Cyrillic embedded
// with /ToUnicode; the widget's own appearance draws its Cyrillic value; /NeedAppearances true.
// No bytes when no installed TrueType font has the characters.
FormPdf composite_font_form(const FontStreams& streams = {});
// A form tool's output without appearances: /DA with a comment, /DA with an operator no viewer
// knows, a value sized to its box (/DA size 0), a field without /Q in a form whose /Q centres.
FormPdf tool_form();

// Forms whose buttons, appearances and strings viewers read by rules of their own: jsPDF's unchecked
// box (/V /On, /AS /Off, only /On drawn), a LibreOffice box whose /AS /Yes names no stream (its
// streams /On and /Off), a box without /AS; an appearance stream without /Type and /Subtype, a
// signed signature and a stamp whose /AS stands beside one /AP /N stream; hyperref's combo default
// in two marks and zero bytes and strings that are no text; a form refilled with a character no
// font has over a stale appearance and over one that shows the new value; PDFKit list boxes at /DA
// size 0, one whose chosen row lies below the box's first rows, one whose /TI scrolls past its
// chosen row; PDFKit push buttons whose caption is only in /MK /CA (one filled by /MK /BG, one in
// UTF-16), without /AP or /DA of their own, the form's /DA at size 0.
std::vector<FormPdf> viewer_state_forms();
// Of them, PDFKit's push buttons: "Submit", "Reset form" (over a light blue /MK /BG) and "Zurück".
FormPdf pdfkit_button_form();
// The forms placed on sheets.
std::vector<FormPdf> placed_forms();
// Every form fixture QPDF reads whole, for jobs that copy pages whole (judged against QPDF's reading).
std::vector<FormPdf> all_forms();

// An installed TrueType font cut down as producers embed it.
// The file of the TrueType font fontconfig gives for family; empty when it gives none.
std::string installed_truetype(const char* family);
struct FontSubset {
  std::string data;                     // the font program; empty when it could not be cut
  std::string name;                     // its PostScript name ("Subset" where it has none)
  std::map<char32_t, unsigned> glyphs;  // ask's characters the font has: glyph ids in the whole font
                                        // (retain), else in the subset
  std::map<unsigned, int> width;        // those glyphs' advances, per 1000 em
};
// The font of file with only keep's glyphs; retain: glyph ids as in the whole font (the others left
// empty), else the subset's own ids; names: glyph names kept.
FontSubset subset_truetype(const std::string& file, const std::u32string& keep, const std::u32string& ask,
                           bool retain, bool names = false);
