// Filled forms written byte by byte as their producers write them: an office suite's export (empty
// appearance streams and /NeedAppearances), a pdfTeX/hyperref form (no appearances at all), a form
// written by hand (values only in /V), widgets that are hidden or do not print, and a form saved
// with every appearance drawn. Each comes with where a viewer prints each value, so that tests can
// look for it on the sheets a job places the pages on.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

// A field value as a viewer prints it, or must not.
struct FormValue {
  int page = 0;                               // 1-based page of the widget
  QString word;                               // the value: one word, as pdftotext reads it
  double llx = 0, lly = 0, urx = 0, ury = 0;  // the widget's /Rect
  bool printed = true;                        // false: hidden or without the print flag
};

// A check box that prints as ticked: its /Yes appearance fills the box with `colour`.
struct FormTick {
  int page = 0;
  double llx = 0, lly = 0, urx = 0, ury = 0;
  QColor colour;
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
};

// An office suite's PDF export: two text fields whose /AP /N is empty (length 0, or only
// `/Tx BMC EMC`), a combo box likewise, a ticked check box with /Yes and /Off appearances;
// /NeedAppearances true, /DR with Helvetica and ZapfDingbats; a second page without fields. Its
// first text field is named "Name".
FormPdf office_form();
// A pdfTeX/hyperref form: text fields with /V and /DA and no /AP, /NeedAppearances true, every
// object but the content stream in an object stream.
FormPdf pdftex_form();
// A form written by hand: values only in /V, no /AP, no /NeedAppearances, the document's /DA; one
// field whose two widgets stand on pages 1 and 2.
FormPdf handwritten_form();
// Widgets that must not print (hidden with /F 6 or /F 2, no print flag with /F 0 or no /F), with
// and without appearances, beside one that prints; /NeedAppearances true.
FormPdf flagged_form();
// A form saved by a viewer: every value drawn in its appearance, no /NeedAppearances, a document
// /DA in Courier that one field inherits. Its text field is named "Name", as the office export's.
FormPdf drawn_form();

// The forms placed on sheets.
std::vector<FormPdf> placed_forms();
