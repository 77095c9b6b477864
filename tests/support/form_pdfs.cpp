/*
 * Builds small PDF forms in memory, each paired with a record of what a reader should find in it:
 * marker words, drawn values with their boxes, ticks, and fields with their raw /V and /DA. A
 * builder fills that record first, then writes numbered objects into a PdfBytes from the same
 * values, closes the section and stores the bytes. References such as "10 0 R" are literal text,
 * so an object's number has to change together with every string that names it. Shared helpers
 * write streams, rectangles and pages, and two font functions supply the embedded subset for the
 * composite font form. Three functions at two levels gather the forms into lists.
 */
#include "support/form_pdfs.h"

#include "support/pdf_bytes.h"

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// /Length counts the data alone: the line break before endstream is not part of it, so empty data
// gives /Length 0. `extra` lands directly behind the number, which is why callers start it with a
// space.
std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// std::to_string writes six decimals, and the zeros are then stripped from the right. The point
// stops the loop, so zeros of the whole part survive: 100 goes from "100.000000" to "100." to
// "100", and 0.5 stays "0.5".
std::string num(double v) {
  std::string s = std::to_string(v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string rect(const FormValue& v) {
  return "[" + num(v.llx) + " " + num(v.lly) + " " + num(v.urx) + " " + num(v.ury) + "]";
}

// A widget's form XObject of its rectangle's size.
std::string appearance(const FormValue& v, const std::string& data, const std::string& resources = "<< >>") {
  // The box starts at 0 0, so drawing commands count from the widget's lower left corner and not
  // from the page's. A widget made by row() gets /BBox [0 0 220 24], the same size as its /Rect,
  // so nothing is scaled.
  return stream(data, " /Type /XObject /Subtype /Form /BBox [0 0 " + num(v.urx - v.llx) + " " + num(v.ury - v.lly) +
                          "] /Resources " + resources);
}

// What a viewer draws for a text value: the value on the left of the box, as form fillers write it.
std::string drawn_value(const FormValue& v, const std::string& font, double size) {
  // Clips one unit inside the box and sets the baseline from height and size: 12 points in a box
  // 24 high give (24 - 12) / 2 + 2 = 8, 11 points give 8.5. The word enters a literal string as it
  // is, so it must be ASCII without parentheses or backslashes. /Tx BMC to EMC encloses the part a
  // viewer replaces when it draws the value anew.
  return "/Tx BMC\nq 1 1 " + num(v.urx - v.llx - 2) + " " + num(v.ury - v.lly - 2) + " re W n\nBT " + font + " " +
         num(size) + " Tf 0 g 2 " + num((v.ury - v.lly - size) / 2 + 2) + " Td (" + v.word.toStdString() +
         ") Tj ET\nQ\nEMC\n";
}

// A page's content: its marker word in the upper left, in /F1.
std::string marker_content(const FormPdf& f, int page) {
  // `page` counts from 1, so f.markers must already hold a word for that page when this is called.
  return "BT /F1 20 Tf 40 " + num(f.h - 50) + " Td (" + f.markers[page - 1].toStdString() + ") Tj ET\n";
}

// The parent is fixed as object 2, so a form using this helper keeps its page tree there.
// `contents` is a reference, `annots` a whole array, and `res` either a dictionary or a reference
// to one.
std::string page(const FormPdf& f, const std::string& contents, const std::string& annots, const std::string& res) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(f.w) + " " + num(f.h) + "] /Resources " + res +
         " /Contents " + contents + " /Annots " + annots + " >>";
}

const std::string kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// No /Encoding, because ZapfDingbats has codes of its own: (4) is a check mark and (8) a cross. A
// Latin encoding would name letters this font does not have.
const std::string kZaDb = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>";
const std::string kCour = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";

// Rows of a page where widgets stand, from the top.
FormValue row(int page, int i, const QString& word, bool printed = true) {
  // Boxes are 24 high and start 40 apart, which leaves 16 between them: row 0 spans 290 to 314,
  // row 1 spans 250 to 274, row 5 spans 90 to 114. Forms that mix rows with boxes of their own
  // have to keep clear of these spans.
  const double top = 314 - 40 * i;
  return {page, word, 40, top - 24, 260, top, printed};
}

}  // namespace

// Five widgets on the first page, numbered so that each one's first appearance stream follows it
// directly. The values stand in /V while the text and choice streams draw nothing, so a reader
// that trusts the streams despite /NeedAppearances shows empty boxes.
FormPdf office_form() {
  FormPdf f;
  f.name = "office_form";
  f.what = "office-suite export: empty appearance streams, /NeedAppearances true";
  f.markers = {"Applicant", "Remarks"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue name = row(1, 0, "Margarethe"), city = row(1, 1, "Ravenna"), colour = row(1, 2, "Cobalt");
  // The colour is the fill that shows behind a tick, and the closing false says that no mark may
  // show. Both boxes are listed so that a mark appearing in the unticked one can be noticed too.
  const FormTick tick{1, 40, 120, 70, 150, QColor(20, 170, 170)}, unticked{1, 100, 120, 130, 150, QColor(), false};
  f.values = {name, city, colour};
  f.ticks = {tick, unticked};
  // Values are kept as PDF source, not as text: strings with their parentheses, button states as
  // names with a slash. They must match what the widgets below write in /V.
  f.fields = {{"Name", "(Margarethe)", "/Helv 12 Tf 0 g"},
              {"City", "(Ravenna)", "/Helv 12 Tf 0 g"},
              {"Colour", "(Cobalt)", "/Helv 12 Tf 0 g"},
              {"Agree", "/Yes", "/ZaDb 0 Tf 0 g"},
              {"Subscribe", "/Off", "/ZaDb 0 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 30 0 R /Lang (en-GB) >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R 14 0 R 16 0 R 19 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  // A page without fields.
  b.obj(6,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 7 0 R >>");
  b.obj(7, stream(marker_content(f, 2)));
  // The appearance is referenced as n + 1: widget 10 points to stream 11, widget 12 to stream 13.
  // Whoever adds a text widget has to leave the next number free for its stream.
  auto text = [&](int n, const FormValue& v, const std::string& name, const std::string& extra) {
    return "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + rect(v) + " /FT /Tx /P 3 0 R /T (" + name + ") /Ff 0 /V (" +
           v.word.toStdString() + ") /DV () /DA (/Helv 12 Tf 0 g) /AP << /N " + std::to_string(n + 1) +
           " 0 R >> /MK << >>" + extra + " >>";
  };
  b.obj(10, text(10, name, "Name", ""));
  // Two ways of being empty are covered: this stream has no bytes at all, while the next two hold
  // an empty /Tx BMC ... EMC pair. A test of the stream's length alone would take those for drawn.
  b.obj(11, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 220 24] /Resources << >>"));
  b.obj(12, text(12, city, "City", ""));
  b.obj(13, appearance(city, "/Tx BMC\nEMC\n"));
  // /Ff 131072 is 2 to the 17th, the flag that makes a choice field a combo box. /DV differs from
  // /V, so a reader that takes the default shows "Saffron" where "Cobalt" is expected.
  b.obj(14, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + rect(colour) +
                " /FT /Ch /Ff 131072 /P 3 0 R /T (Colour) /Opt [(Cobalt) (Saffron) (Umber)] /V (Cobalt) /DV (Saffron) "
                "/DA (/Helv 12 Tf 0 g) /AP << /N 15 0 R >> /MK << >> >>");
  b.obj(15, appearance(colour, "/Tx BMC\nEMC\n"));
  b.obj(16,
        "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 120 70 150] /FT /Btn /P 3 0 R /T (Agree) /V /Yes /DV /Off "
        "/AS /Yes /DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 17 0 R /Off 18 0 R >> >> /MK << /CA (4) >> >>");
  // The fill is the colour expected of the first tick: 0.078 * 255 is 19.9 and 0.667 * 255 is
  // 170.1, so 20, 170, 170. Changing one side requires changing the other.
  b.obj(17, stream("q 0.078 0.667 0.667 rg 0 0 30 30 re f Q\nBT /ZaDb 20 Tf 0 g 6 8 Td (4) Tj ET\n",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 32 0 R >> >>"));
  b.obj(18, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << >>"));
  // Unticked, and only its ticked state drawn (a cross): /AS names no appearance, so nothing shows.
  b.obj(19,
        "<< /Type /Annot /Subtype /Widget /F 4 /Rect [100 120 130 150] /FT /Btn /P 3 0 R /T (Subscribe) /V /Off "
        "/DV /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 20 0 R >> >> /MK << /CA (8) >> >>");
  b.obj(20, stream("BT /ZaDb 24 Tf 0 g 4 5 Td (8) Tj ET\n",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 32 0 R >> >>"));
  // Each field here is merged with its single widget, so /Fields lists the same objects as the
  // page's /Annots. The /DR fonts are objects apart from the page's /F1, found under the names
  // that the /DA strings use.
  b.obj(30,
        "<< /Fields [10 0 R 12 0 R 14 0 R 16 0 R 19 0 R] /NeedAppearances true "
        "/DR << /Font << /Helv 31 0 R /ZaDb 32 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(31, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.obj(32, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Name /ZaDb >>");
  // The flag is true in the builders that put objects in with packed() and false in those that use
  // obj() alone. The bytes are taken after the section is closed.
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// The content stream is the one object written with obj(), since a stream cannot stand inside an
// object stream. Neither widget has an /AP, so the values can be seen only by drawing them from /V
// and /DA. The widgets' own /DA gives 10 points and takes precedence over the form's size 0.
FormPdf pdftex_form() {
  FormPdf f;
  f.name = "pdftex_form";
  f.what = "pdfTeX/hyperref form: no appearances, /NeedAppearances true, object streams";
  f.markers = {"Registration"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue surname = row(1, 0, "Lindqvist"), town = row(1, 1, "Trondheim");
  f.values = {surname, town};
  f.fields = {{"surname", "(Lindqvist)", "/Helv 10 Tf 0 0 0 rg"}, {"town", "(Trondheim)", "/Helv 10 Tf 0 0 0 rg"}};
  PdfBytes b;
  b.packed(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
  b.packed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.packed(3, page(f, "4 0 R", "[7 0 R 8 0 R]", "<< /Font << /F1 5 0 R >> /ProcSet [/PDF /Text] >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.packed(5, kHelv);
  // Tokens run together without spaces, as in /T(surname). That is valid because slashes, brackets
  // and parentheses end a token themselves, and it exercises readers that expect white space.
  auto widget = [](const FormValue& v, const std::string& name) {
    return "<< /Type/Annot /Subtype/Widget /T(" + name + ") /FT/Tx /Q 0 /DA(/Helv 10 Tf 0 0 0 rg) /V(" +
           v.word.toStdString() + ") /DV(" + v.word.toStdString() + ") /Rect " + rect(v) +
           " /F 4 /Border[0 0 1] /MK<</BC[1 0 0]>> >>";
  };
  b.packed(7, widget(surname, "surname"));
  b.packed(8, widget(town, "town"));
  b.packed(9,
           "<< /Fields[7 0 R 8 0 R] /DR<</Font<</ZaDb 10 0 R /Helv 11 0 R>>>> /DA(/Helv 0 Tf 0 g) "
           "/NeedAppearances true >>");
  b.packed(10, "<< /Type/Font /Subtype/Type1 /Name/ZaDb /BaseFont/ZapfDingbats >>");
  b.packed(11, "<< /Type/Font /Subtype/Type1 /Name/Helv /BaseFont/Helvetica /Encoding/WinAnsiEncoding >>");
  b.end_section(true);
  f.bytes = b.bytes();
  return f;
}

// The /MaxLen of the field "code" is 18446744073709551616, 2 to the 64th, one more than an
// unsigned 64-bit integer can hold. The damage reaches further than that field, because the number
// stands in an object stream ahead of the page, the form and the catalog. Both values are still
// expected to be found.
FormPdf huge_number_packed_form() {
  FormPdf f;
  f.name = "huge_number_packed_form";
  f.what = "form library output: every object but the content in an object stream, one field's /MaxLen past 64 bits";
  f.markers = {"Subscription"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue member = row(1, 0, "Haraldsen"), code = row(1, 1, "Bergen");
  f.values = {member, code};
  f.fields = {{"member", "(Haraldsen)", "0 g /Helv 12 Tf"}, {"code", "(Bergen)", "0 g /Helv 12 Tf"}};
  // Numbered as the library numbers them: the widgets first, the catalog last, so that every
  // object from the widget holding the number on is one QPDF reads as null, the catalog too.
  PdfBytes b;
  b.obj(4, stream(marker_content(f, 1)));
  // A whole number no 64-bit integer holds.
  b.packed(6, "<<\n/Type /Annot\n/Subtype /Widget\n/FT /Tx\n/T (code)\n/MaxLen 18446744073709551616\n"
              "/DA (0 g /Helv 12 Tf)\n/F 4\n/Rect " + rect(code) + "\n/V (Bergen)\n/P 8 0 R\n>>");
  b.packed(7, "<<\n/Type /Annot\n/Subtype /Widget\n/FT /Tx\n/T (member)\n/DA (0 g /Helv 12 Tf)\n/F 4\n/Rect " +
                  rect(member) + "\n/V (Haraldsen)\n/P 8 0 R\n>>");
  // Written out here because page() would name object 2 as the parent, and the page tree is object
  // 11 in this form. /Annots lists member before code although code has the lower number.
  b.packed(8, "<<\n/Type /Page\n/Parent 11 0 R\n/MediaBox [ 0 0 " + std::to_string(int(f.w)) + " " +
                  std::to_string(int(f.h)) + " ]\n/Contents 4 0 R\n/Annots [ 7 0 R 6 0 R ]\n"
                  "/Resources <<\n/Font << /F1 10 0 R >>\n>>\n>>");
  b.packed(9, "<<\n/Fields [ 7 0 R 6 0 R ]\n/DR << /Font << /Helv 10 0 R >> >>\n/DA (/Helv 0 Tf 0 g)\n"
              "/NeedAppearances true\n>>");
  b.packed(10, "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>");
  b.packed(11, "<<\n/Type /Pages\n/Kids [ 8 0 R ]\n/Count 1\n>>");
  b.packed(12, "<<\n/Type /Catalog\n/Pages 11 0 R\n/AcroForm 9 0 R\n>>");
  // The catalog has to be named here, being object 12. The other builders keep theirs in object 1
  // and make no such call.
  b.root(12);
  b.end_section(true);
  f.bytes = b.bytes();
  // all_forms() drops forms with this flag cleared, while placed_forms() keeps them.
  f.qpdf_reads = false;
  return f;
}

// Nothing here asks viewers to draw: no /AP and no /NeedAppearances. Three values stand for two
// fields, since "Quarante" is expected at both widgets of the field "total".
FormPdf handwritten_form() {
  FormPdf f;
  f.name = "handwritten_form";
  f.what = "form written by hand: values only in /V, a field on two pages";
  f.markers = {"Declaration", "Continued"};
  f.da = "/Helv 12 Tf 0 g";
  const FormValue surname = row(1, 0, "Kowalczyk"), first = row(1, 2, "Quarante"),
                  second{2, "Quarante", 100, 120, 260, 144};
  f.values = {surname, first, second};
  f.fields = {{"surname", "(Kowalczyk)", f.da}, {"total", "(Quarante)", f.da}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R]", "7 0 R"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, page(f, "6 0 R", "[13 0 R]", "7 0 R"));
  b.obj(6, stream(marker_content(f, 2)));
  b.obj(7, "<< /Font << /F1 8 0 R >> >>");
  b.obj(8, kHelv);
  // Without a /DA of its own the widget takes the form's, 12 points in /Helv, which is why f.da is
  // also recorded as this field's /DA.
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (surname) /V (Kowalczyk) /Rect " + rect(surname) +
                " /F 4 /P 3 0 R >>");
  // The field carries type, name and value, and its two widgets, one on each page, carry only
  // their places. A reader that comes from the page has to climb /Parent to learn that 12 and 13
  // are text fields showing "Quarante". /Fields therefore lists 11, while the pages list 12 and
  // 13.
  b.obj(11, "<< /FT /Tx /T (total) /V (Quarante) /Kids [12 0 R 13 0 R] >>");
  b.obj(12, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect " + rect(first) + " /F 4 /P 3 0 R >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect " + rect(second) + " /F 4 /P 5 0 R >>");
  b.obj(20, "<< /Fields [10 0 R 11 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Five text widgets that differ in /F, where 2 is the hidden flag and 4 the print flag. Only the
// first is expected on paper; the others are recorded with `printed` false, so that a value which
// prints by mistake can be noticed.
FormPdf flagged_form() {
  FormPdf f;
  f.name = "flagged_form";
  f.what = "hidden and non-printing widgets beside a printing one";
  f.markers = {"Preferences"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue shown = row(1, 0, "Visible"), hidden = row(1, 1, "Concealed", false),
                  veiled = row(1, 2, "Veiled", false), screen = row(1, 3, "Screenonly", false),
                  unprinted = row(1, 4, "Unprinted", false);
  f.values = {shown, hidden, veiled, screen, unprinted};
  f.fields = {{"shown", "(Visible)", "/Helv 12 Tf 0 g"},
              {"hidden", "(Concealed)", "/Helv 12 Tf 0 g"},
              {"veiled", "(Veiled)", "/Helv 12 Tf 0 g"},
              {"screen", "(Screenonly)", "/Helv 12 Tf 0 g"},
              {"unprinted", "(Unprinted)", "/Helv 12 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 30 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 11 0 R 12 0 R 14 0 R 16 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  auto widget = [](const FormValue& v, const std::string& name, const std::string& extra) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /V (" + v.word.toStdString() + ") /Rect " +
           rect(v) + " /DA (/Helv 12 Tf 0 g) /P 3 0 R" + extra + " >>";
  };
  const std::string res = "<< /Font << /Helv 31 0 R >> >>";
  b.obj(10, widget(shown, "shown", " /F 4"));
  // 6 is 2 + 4, hidden and print together. Hidden prevails, so the print flag alone must not
  // decide.
  b.obj(11, widget(hidden, "hidden", " /F 6"));
  // Hidden, but with a finished appearance. Together with the one before it this covers both
  // routes by which a hidden value could show: being drawn from /V, and being copied from its
  // stream.
  b.obj(12, widget(veiled, "veiled", " /F 2 /AP << /N 13 0 R >>"));
  b.obj(13, appearance(veiled, drawn_value(veiled, "/Helv", 12), res));
  // /F 0 means visible on screen but not on paper, and the widget has an appearance that must stay
  // off the print.
  b.obj(14, widget(screen, "screen", " /F 0 /AP << /N 15 0 R >>"));
  b.obj(15, appearance(screen, drawn_value(screen, "/Helv", 12), res));
  // No /F entry at all, which the PDF standard reads as 0. The result has to be the same as for
  // the widget before it.
  b.obj(16, widget(unprinted, "unprinted", ""));
  b.obj(30,
        "<< /Fields [10 0 R 11 0 R 12 0 R 14 0 R 16 0 R] /NeedAppearances true /DR << /Font << /Helv 31 0 R >> >> "
        "/DA (/Helv 0 Tf 0 g) >>");
  b.obj(31, kHelv);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Both appearances are complete and /NeedAppearances is absent, so the streams can be used as they
// are. "Ref" has no /DA and takes the form's Courier at 11 points, the font its stream draws with
// as well. The form is not part of placed_forms(); all_forms() adds it.
FormPdf drawn_form() {
  FormPdf f;
  f.name = "drawn_form";
  f.what = "form saved with every appearance drawn";
  f.markers = {"Statement"};
  f.da = "/Cour 11 Tf 0 g";
  const FormValue name = row(1, 0, "Bartholomew"), ref = row(1, 1, "Zeta");
  f.values = {name, ref};
  f.fields = {{"Name", "(Bartholomew)", "/Helv 12 Tf 0 g"}, {"Ref", "(Zeta)", f.da}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 30 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Bartholomew) /DA (/Helv 12 Tf 0 g) /Rect " +
                rect(name) + " /F 4 /P 3 0 R /AP << /N 11 0 R >> >>");
  b.obj(11, appearance(name, drawn_value(name, "/Helv", 12), "<< /Font << /Helv 31 0 R >> >>"));
  b.obj(12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Ref) /V (Zeta) /Rect " + rect(ref) +
                " /F 4 /P 3 0 R /AP << /N 13 0 R >> >>");
  b.obj(13, appearance(ref, drawn_value(ref, "/Cour", 11), "<< /Font << /Cour 32 0 R >> >>"));
  b.obj(30, "<< /Fields [10 0 R 12 0 R] /DR << /Font << /Helv 31 0 R /Cour 32 0 R >> >> /DA (/Cour 11 Tf 0 g) >>");
  b.obj(31, kHelv);
  b.obj(32, kCour);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

namespace {

// Text as a PDF text string in UTF-16BE with its byte order mark, written in hex.
std::string utf16_hex(const QString& text) {
  // Goes through UTF-16 units and not through characters, so a letter beyond U+FFFF comes out as
  // its two surrogates, eight digits in all. Four digits and the closing zero fill the buffer
  // exactly. Empty text gives "<FEFF>", the mark alone.
  std::string s = "<FEFF";
  for (const QChar c : text) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", c.unicode());
    s += hex;
  }
  return s + ">";
}

// The PDFDocEncoding glyph names from 24 on, as hyperref and ReportLab write them into /Differences
// (the euro at 160, where PDFDocEncoding has it).
std::string pdfdoc_differences() {
  // A number sets the code of the name behind it, and each further name takes the next code. From
  // /bullet at 128, /quoteright is sixteen names on, at 144, which is octal 220 as the values
  // write it. Adding or dropping a name shifts the rest of its run; /.notdef holds 173 so that
  // /registered lands on 174.
  return std::string("[24 /breve /caron /circumflex /dotaccent /hungarumlaut /ogonek /ring /tilde 39 /quotesingle 96 "
                     "/grave 128 /bullet /dagger /daggerdbl /ellipsis /emdash /endash /florin /fraction "
                     "/guilsinglleft /guilsinglright /minus /perthousand /quotedblbase /quotedblleft /quotedblright "
                     "/quoteleft /quoteright /quotesinglbase /trademark /fi /fl /Lslash /OE /Scaron /Ydieresis "
                     "/Zcaron /dotlessi /lslash /oe /scaron /zcaron 160 /Euro ") +
         "164 /currency 166 /brokenbar 168 /dieresis /copyright /ordfeminine 172 /logicalnot /.notdef /registered "
         "/macron /degree /plusminus /twosuperior /threesuperior /acute /mu 183 /periodcentered /cedilla "
         "/onesuperior /ordmasculine 188 /onequarter /onehalf /threequarters 192 /Agrave /Aacute /Acircumflex "
         "/Atilde /Adieresis /Aring /AE /Ccedilla /Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute "
         "/Icircumflex /Idieresis /Eth /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /multiply /Oslash "
         "/Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn /germandbls /agrave /aacute /acircumflex /atilde "
         "/adieresis /aring /ae /ccedilla /egrave /eacute /ecircumflex /edieresis /igrave /iacute /icircumflex "
         "/idieresis /eth /ntilde /ograve /oacute /ocircumflex /otilde /odieresis /divide /oslash /ugrave /uacute "
         "/ucircumflex /udieresis /yacute /thorn /ydieresis]";
}

}  // namespace

// Covers three spellings of /V (PDFDocEncoding bytes, a string converted twice, and UTF-16 with a
// line break) and buttons that name an on state without drawing it. Everything but the page
// content is packed.
FormPdf hyperref_form() {
  FormPdf f;
  f.name = "hyperref_form";
  f.what = "hyperref form: /NeedAppearances, PDFDocEncoding /Differences, empty button appearances, object streams";
  f.markers = {"Enrolment"};
  f.da = "/Helv 10 Tf 0 g";
  // PDFDocEncoding bytes: 220 quoteright, 205 endash, 215/216 the double quotes, 226 OE, 240 Euro,
  // 213 perthousand.
  const std::string quote = "(O\\220Brien \\205 \\215quoted\\216 \\226uvre \\2409 \\213)";
  // The word is the decoded form of the bytes above. An octal escape ends after three digits, so
  // \2409 is code 240, the euro, followed by the digit 9.
  FormValue text = row(1, 0, QStringLiteral("O\u2019Brien \u2013 \u201Cquoted\u201D \u0152uvre \u20AC9 \u2030"));
  // UTF-16 whose text is UTF-16 again (a string converted twice): viewers read "Palm". Poppler
  // 22 reads the outer text only, so the fixture's word is the judge.
  FormValue tree = row(1, 1, QStringLiteral("Palm"));
  // The flag tells users of the fixture not to ask poppler about this value; f.values still holds
  // what has to appear.
  tree.poppler_shows = false;
  const std::string palm = "<FEFF00FE00FF00000050000000610000006C0000006D>";
  // The file separates the two lines with a carriage return, while the expected word has a space
  // there. The box is 54 high to give both lines room.
  const FormValue lines{1, QStringLiteral("Gr\u00FC\u00DFe aus K\u00F6ln"), 40, 180, 260, 234};
  const FormTick agree{1, 40, 130, 60, 150, QColor()}, apple{1, 100, 130, 120, 150, QColor()}, pear{1, 140, 130, 160, 150, QColor(), false};
  f.values = {text, tree, lines};
  f.ticks = {agree, apple, pear};
  // Order matters here: the widget for "lines" below reads its /V from the third entry. The radio
  // group is one field with one value, although it has two buttons.
  f.fields = {{"quote", QString::fromStdString(quote), "/Helv 10 Tf 0 0 0 rg"},
              {"tree", QString::fromStdString(palm), "/Helv 10 Tf 0 0 0 rg"},
              {"lines", QString::fromStdString(utf16_hex(QStringLiteral("Gr\u00FC\u00DFe aus\rK\u00F6ln"))),
               "/Helv 10 Tf 0 0 0 rg"},
              {"agree", "/Yes", "/ZaDb 0 Tf 0 g"},
              {"fruit", "/apple", f.da}};
  PdfBytes b;
  b.packed(1, "<<\n/Type /Catalog\n/Pages 2 0 R\n/AcroForm 20 0 R\n>>");
  b.packed(2, "<<\n/Type /Pages\n/Count 1\n/Kids [3 0 R]\n>>");
  b.packed(3, "<<\n/Type /Page\n/Contents 4 0 R\n/Resources 6 0 R\n/MediaBox [0 0 300 400]\n/Parent 2 0 R\n"
              "/Annots [ 10 0 R 11 0 R 12 0 R 13 0 R 15 0 R 16 0 R ]\n>>");
  b.obj(4, stream(marker_content(f, 1)));
  b.packed(5, kHelv);
  b.packed(6, "<<\n/Font << /F1 5 0 R >>\n/ProcSet [ /PDF /Text ]\n>>");
  auto widget = [](const FormValue& v, const std::string& fields) {
    return "<<\n/Type /Annot\n/Subtype/Widget/F 4" + fields + "\n/Rect " + rect(v) + "\n>>";
  };
  auto box = [](const FormTick& t) { return "[" + num(t.llx) + " " + num(t.lly) + " " + num(t.urx) + " " + num(t.ury) + "]"; };
  b.packed(10, widget(text, "/T(quote)/FT/Tx/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/DV" + quote +
                                "/MK<</BC[1 0 0]>>/V" + quote + "/BS<</W 1/S/S>>/Ff 0"));
  // /V spells the chosen option differently from /Opt. After the outer mark its units are 00FE,
  // 00FF, 0000, 0050 and so on; their low bytes FE FF 00 50 00 61 00 6C 00 6D are again UTF-16
  // with a mark, reading "Palm", the second option.
  b.packed(11, widget(tree, "/T(tree)/FT/Ch/Ff 131072/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/MK<</BC[1 0 0]>>"
                            "/Opt[(Oak)(Palm)(Pine)]/V" + palm + "/DV" + palm + "/BS<</W 1/S/S>>"));
  // /Ff 4096 makes the field multiline. Without it a viewer would set both lines as one.
  b.packed(12, widget(lines, "/T(lines)/FT/Tx/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/MK<</BC[1 0 0]>>/V" +
                                 f.fields[2].value.toStdString() + "/BS<</W 1/S/S>>/Ff 4096"));
  // The on state is an empty dictionary where a stream belongs, so there is a state to select but
  // nothing to draw. The mark has to come from /MK /CA (4) in the font that /DA names.
  b.packed(13, "<<\n/Type /Annot\n/Subtype/Widget/F 4/T(agree)/FT/Btn/Q 0/DA(/ZaDb 0 Tf 0 g)/MK<</BC[1 0 0]/CA(4)>>"
               "/V/Yes/AS/Yes/AP<</N<</Yes<<>>>>>>/BS<</W 1/S/S>>/Ff 0\n/Rect " + box(agree) + "\n>>");
  // The radio group: a field above its two buttons.
  b.packed(14, "<< /FT/Btn/T(fruit)/Ff 49152/V/apple/Kids[15 0 R 16 0 R] >>");
  // Each button calls its on state by its own name, and the one whose name equals the group's /V
  // is on: "apple" here. The other has /AS /Off, a state its /N does not contain. The group,
  // object 14, is a field without a place, so it stands in /Fields, while 15 and 16 stand in
  // /Annots. Its /Ff 49152 is 32768 (radio) + 16384 (one button stays on).
  auto radio = [&](const FormTick& t, const std::string& state, bool on) {
    return "<<\n/Type /Annot\n/Subtype/Widget/F 4/Parent 14 0 R/DA(/ZaDb 0 Tf 0 g)/MK<</BC[1 0 0]/CA(l)>>/AS/" +
           (on ? state : std::string("Off")) + "/AP<</N<</" + state + "<<>>>>>>/BS<</W 1/S/S>>\n/Rect " + box(t) +
           "\n>>";
  };
  b.packed(15, radio(apple, "apple", true));
  b.packed(16, radio(pear, "pear", false));
  b.packed(20, "<</Fields[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]/NeedAppearances true/DR<</Font<</ZaDb 30 0 R/Helv 31 0 R>>>>"
               "/DA(/Helv 10 Tf 0 g)>>");
  b.packed(30, "<< /Type /Font /Subtype /Type1 /Name /ZaDb /BaseFont /ZapfDingbats >>");
  b.packed(31, "<< /Type /Font /Subtype /Type1 /Name /Helv /BaseFont /Helvetica /Encoding << /Type /Encoding /Differences " +
               pdfdoc_differences() + " >> >>");
  b.end_section(true);
  f.bytes = b.bytes();
  return f;
}

// Two sections make up the file: a complete form with "Smith", an empty city and an unticked box,
// then an update that writes objects 7, 9, 11 and 14 again. A later definition replaces an earlier
// one with the same number, so a reader that stops at the first section sees the old values.
FormPdf reportlab_filled_form() {
  FormPdf f;
  f.name = "reportlab_filled_form";
  f.what = "ReportLab form filled in by an appended update: /NeedAppearances, appearances showing old values";
  f.markers = {"Booking"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue name = row(1, 0, QStringLiteral("M\u00FCller\u2019s")),
                  city = row(1, 1, QStringLiteral("Gen\u00E8ve \u2022 Z\u00FCrich"));
  // The colour is the box's background from check_ap: 0.8 * 255 = 204, 0.843 * 255 = 215, 1 * 255
  // = 255.
  const FormTick paid{1, 40, 190, 60, 210, QColor(204, 215, 255)};
  f.values = {name, city};
  f.ticks = {paid};
  // As the filling tool writes /V: PDFDocEncoding (quoteright 220, bullet 200).
  const std::string name_v = "(M\\374ller\\220s)", city_v = "(Gen\\350ve \\200 Z\\374rich)";
  // These are the values after the update. "paid" has no /DA in its widget, so the form's is
  // recorded for it.
  f.fields = {{"name", QString::fromStdString(name_v), "/Helv 12 Tf 0 0 1 rg"},
              {"city", QString::fromStdString(city_v), "/Helv 12 Tf 0 0 1 rg"},
              {"paid", "/Yes", "/Helv 0 Tf 0 g"}};
  // An empty value leaves out the move and the text but keeps background, border and the BT ... ET
  // pair. The stream of "city" therefore looks drawn and yet lacks the text its later value needs.
  auto text_ap = [](const std::string& value) {
    std::string c = "0.8 0.843 1 rg\n0 0 220 24 re\nf\n0.1 0.1 0.1 RG\n1 w\n0.5 0.5 219 23 re\ns\n/Tx BMC \nq\n2 2 216 20 re\nW\nn\n0 g\n0 G\nBT\n/Helv 12 Tf\n0.1 0.1 0.1 rg\n";
    if (!value.empty()) c += "4 10 Td\n(" + value + ") Tj\n";
    c += "ET\nQ\nEMC\n";
    return stream(c, " /BBox [ 0 0 220 24 ] /FormType 1 /Matrix [ 1 0 0 1 0 0 ] /Resources << /ProcSet [/PDF /Text] "
                     "/Font <</Helv 5 0 R>> >> /Subtype /Form /Type /XObject");
  };
  // The mark is a filled path and needs no font. Its colour and the background are part of the
  // stream, so using the stream and redrawing from /MK can be told apart.
  auto check_ap = [](bool on) {
    std::string c = "q\n1 g 1 G 0.8 0.843 1 rg 0 0 20 20 re f\n0.1 0.1 0.1 RG 1 w 0.5 0.5 19 19 re s\nQ";
    if (on) c += "\nq 0.1 0.1 0.1 rg 0.1 0.1 0.1 RG\n3 10 m 8 3 l 17 17 l 15 18 l 8 7 l 5 12 l h f\nQ";
    return stream(c, " /BBox [ 0 0 20 20 ] /FormType 1 /Matrix [ 1 0 0 1 0 0 ] /Resources << /ProcSet [/PDF] >> "
                     "/Subtype /Form /Type /XObject");
  };
  // `value` is a finished PDF token with its parentheses, so escaped bytes pass through untouched.
  // `ap` stays the same in both sections, which is how a new value comes to stand beside an old
  // drawing.
  auto text_widget = [&](const FormValue& v, const std::string& name, const std::string& value, int ap) {
    return "<< /AP << /N " + std::to_string(ap) +
           " 0 R >> /BS << /S /S /W 1 >> /DA (/Helv 12 Tf 0 0 1 rg) /DV () /F 4 /FT /Tx /MK << /BC [ 0.1 0.1 0.1 ] "
           "/BG [ 0.8 0.843 1 ] >> /MaxLen 100 /P 3 0 R /Rect [ " + num(v.llx) + " " + num(v.lly) + " " + num(v.urx) + " " +
           num(v.ury) + " ] /Subtype /Widget /T (" + name + ") /Type /Annot /V " + value + " >>";
  };
  // The state goes into /AS and /V alike, and both states are drawn from the start. After the
  // update the box is therefore right as it stands: /AS /Yes selects stream 12, and only the text
  // fields are out of date.
  auto check_widget = [](const std::string& state) {
    return "<< /AP << /D << /Off 13 0 R /Yes 12 0 R >> /N << /Off 13 0 R /Yes 12 0 R >> >> /AS /" + state +
           " /BS << /S /S /W 1 >> /F 4 /FT /Btn /Ff 2 /H /N /MK << /BC [ 0.1 0.1 0.1 ] /BG [ 0.8 0.843 1 ] /CA (4) >> "
           "/P 3 0 R /Rect [ 40 190 60 210 ] /Subtype /Widget /T (paid) /Type /Annot /V /" + state + " >>";
  };
  // The two sections differ in this one entry. Without /NeedAppearances in the second, nothing in
  // the form would say that the streams no longer match the values.
  auto acroform = [](bool need) {
    return std::string("<< /DA (/Helv 0 Tf 0 g) /DR << /Encoding\n<<\n/RLAFencoding\n6 0 R\n>>\n/Font << /Helv 5 0 R >>\n"
                       ">> /Fields [ 7 0 R 9 0 R 11 0 R ]") + (need ? " /NeedAppearances true" : "") + " >>";
  };
  PdfBytes b;
  b.obj(1, "<< /AcroForm 14 0 R /Pages 2 0 R /Type /Catalog >>");
  b.obj(2, "<< /Count 1 /Kids [ 3 0 R ] /Type /Pages >>");
  b.obj(3, "<< /Annots [ 7 0 R 9 0 R 11 0 R ] /Contents 15 0 R /MediaBox [ 0 0 300 400 ] /Parent 2 0 R /Resources << "
           "/Font << /F1 4 0 R >> /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >> /Rotate 0 /Trans << >> /Type /Page >>");
  b.obj(4, "<< /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /F1 /Subtype /Type1 /Type /Font >>");
  b.obj(5, "<< /BaseFont /Helvetica /Subtype /Type1 /Name /Helv /Type /Font /Encoding 6 0 R >>");
  b.obj(6, "<</Type /Encoding /Differences " + pdfdoc_differences() + ">>");
  b.obj(7, text_widget(name, "name", "(Smith)", 8));
  b.obj(8, text_ap("Smith"));
  b.obj(9, text_widget(city, "city", "()", 10));
  b.obj(10, text_ap(""));
  b.obj(11, check_widget("Off"));
  b.obj(12, check_ap(true));
  b.obj(13, check_ap(false));
  b.obj(14, acroform(false));
  b.obj(15, stream(marker_content(f, 1)));
  // Closes the form as first saved. Objects written after this point belong to the update, so the
  // calls below must not move above it.
  b.end_section(false);
  // Filled in: new values, the old appearances left, viewers asked to draw the values.
  b.obj(7, text_widget(name, "name", name_v, 8));
  b.obj(9, text_widget(city, "city", city_v, 10));
  b.obj(11, check_widget("Yes"));
  b.obj(14, acroform(true));
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// The /V bytes are in PDFDocEncoding or UTF-16, whatever the font's encoding, so they cannot be
// passed on to the font unchanged. The é of "Café" is 233 in the value but 142 in MacRoman, and
// the quoteright is 144 in the value but 39 in Helvetica's own standard encoding.
FormPdf encodings_form() {
  FormPdf f;
  f.name = "encodings_form";
  f.what = "/DR fonts in MacRoman, standard encoding, /Differences over MacRoman, and WinAnsi lacking letters";
  f.markers = {"Provenance"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue cafe = row(1, 0, QStringLiteral("Caf\u00E9 \u00D1and\u00FA")), name = row(1, 1, QStringLiteral("D\u2019Arcy\u2019s")),
                  price = row(1, 2, QStringLiteral("No\u00EBl \u20AC5"));
  // Two letters the WinAnsi font has no code for: viewers draw them from another font. Poppler
  // 22 leaves them out, so the fixture's words are the judge.
  FormValue city = row(1, 3, QStringLiteral("\u0141\u00F3d\u017A"));
  city.poppler_shows = false;
  f.values = {cafe, name, price, city};
  f.fields = {{"cafe", "(Caf\\351 \\321and\\372)", "/TiMa 12 Tf 0 g"},
              {"name", "(D\\220Arcy\\220s)", "/HeSt 12 Tf 0 g"},
              {"price", "(No\\353l \\2405)", "/HeMd 12 Tf 0 g"},
              {"city", QString::fromStdString(utf16_hex(city.word)), "/Helv 12 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 11 0 R 12 0 R 13 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  // Three orders have to agree: entry i here, entry i of f.fields and object 10 + i. A field added
  // to one has to be added to the others, and to /Annots and /Fields.
  const FormValue* at[] = {&cafe, &name, &price, &city};
  for (int i = 0; i < 4; ++i)
    b.obj(10 + i, "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /P 3 0 R /T (" + f.fields[size_t(i)].name.toStdString() +
                      ") /V " + f.fields[size_t(i)].value.toStdString() + " /DA (" + f.fields[size_t(i)].da.toStdString() +
                      ") /Rect " + rect(*at[i]) + " >>");
  b.obj(20, "<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << "
            "/TiMa 21 0 R /HeSt 22 0 R /HeMd 23 0 R /Helv 24 0 R >> >> >>");
  b.obj(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>");
  b.obj(22, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // Code 219 is the currency sign in MacRoman, and /Differences puts the euro in its place. The
  // euro of "€5" is found only if /Differences is applied on top of the base encoding.
  b.obj(23, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
            "/MacRomanEncoding /Differences [219 /Euro] >> >>");
  b.obj(24, kHelv);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Returns the path of a TrueType file for the family, or an empty string. Fontconfig answers with
// its nearest match when the family is not installed, so the file may belong to another family,
// and callers have to check that it has their letters.
std::string installed_truetype(const char* family) {
  std::string file;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // Both substitutions have to come before the match: they apply the configuration's rules and
  // fill in the defaults that matching relies on.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  if (FcPattern* m = FcFontMatch(nullptr, pat, &res)) {
    FcChar8* f = nullptr;
    FcChar8* format = nullptr;
    // Other formats are refused because the font is embedded as /FontFile2, which takes TrueType
    // programs. Both strings belong to the pattern `m`, so the path is copied into `file` before
    // `m` is destroyed.
    if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch &&
        FcPatternGetString(m, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(format)) == "TrueType")
      file = reinterpret_cast<const char*>(f);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return file;
}

// Cuts the font down to the letters of `keep` and reports, for those of `ask`, glyph number and
// width in the result. With `retain` the glyphs keep the numbers they have in the full font. An
// unreadable file or a failed cut leaves `data` empty, and that is what callers must test.
FontSubset subset_truetype(const std::string& file, const std::u32string& keep, const std::u32string& ask,
                           bool retain, bool names) {
  FontSubset s;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return s;
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  // A letter the font lacks gets no entry, so comparing the number of entries with the number of
  // distinct letters tells whether all were found.
  for (char32_t c : ask) {
    hb_codepoint_t g = 0;
    if (hb_font_get_nominal_glyph(font, c, &g)) s.glyphs[c] = g;
  }
  hb_subset_input_t* in = hb_subset_input_create_or_fail();
  for (char32_t c : keep) hb_set_add(hb_subset_input_unicode_set(in), c);
  hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_NO_HINTING | (retain ? HB_SUBSET_FLAGS_RETAIN_GIDS : 0) |
                                    (names ? HB_SUBSET_FLAGS_GLYPH_NAMES : 0));
  // The glyph numbers collected so far are those of the full font. If the cut fails they stay in
  // `glyphs`, so a filled map is no sign of success.
  if (hb_face_t* sub = hb_subset_or_fail(face, in)) {
    hb_blob_t* out = hb_face_reference_blob(sub);
    unsigned n = 0;
    const char* d = hb_blob_get_data(out, &n);
    // Copies the bytes, since `d` points into the blob that is released further down.
    s.data.assign(d, n);
    hb_font_t* sub_font = hb_font_create(sub);
    const double upem = hb_face_get_upem(sub);
    // `g` is a reference into the map. Without `retain` the subset numbers its glyphs anew, so
    // each letter is looked up again in the subset and its entry overwritten before the width is
    // filed under the new number.
    for (auto& [c, g] : s.glyphs) {
      if (!retain) hb_font_get_nominal_glyph(sub_font, c, &g);
      // PDF widths count in thousandths of the font size, while the font counts in its own units
      // per em. At 2048 units an advance of 1229 gives 600.1; adding 0.5 before the cast rounds it
      // to 600.
      s.width[g] = static_cast<int>(hb_font_get_glyph_h_advance(sub_font, g) * 1000 / upem + 0.5);
    }
    char name[128] = {0};
    unsigned size = sizeof name;
    hb_ot_name_get_utf8(sub, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    // The font dictionaries need a name, so a font without a PostScript name gets a fixed one.
    s.name = name[0] ? name : "Subset";
    hb_font_destroy(sub_font);
    hb_blob_destroy(out);
    hb_face_destroy(sub);
  }
  hb_subset_input_destroy(in);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return s;
}

// Returns early when no suitable font is installed or letters are missing. Name, values and fields
// are filled by then but no bytes are written, so callers must look at f.bytes before using the
// form. `streams` lets a caller encode the font's streams in its own way.
FormPdf composite_font_form(const FontStreams& streams) {
  FormPdf f;
  f.name = "composite_font_form";
  f.what = "Type0 /DR font with /ToUnicode, the widget's own appearance drawing a Cyrillic value, /NeedAppearances";
  f.markers = {"Anketa"};
  f.da = "/Helv 0 Tf 0 g";
  const QString word = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
  const FormValue greeting = row(1, 0, word);
  f.values = {greeting};
  f.fields = {{"greeting", QString::fromStdString(utf16_hex(word)), "/DejaVu 12 Tf 0 g"}};
  const std::u32string chars = word.toStdU32String();
  const std::string file = installed_truetype("DejaVu Sans");
  if (file.empty()) return f;
  FontSubset font = subset_truetype(file, chars, chars, false);
  // Glyphs are kept once per letter, so the count is compared with the set of distinct letters and
  // not with the word's length. A word with a repeated letter would otherwise be refused.
  if (font.data.empty() || font.glyphs.size() != std::set<char32_t>(chars.begin(), chars.end()).size()) return f;
  // One number serves in three places: it is the two-byte code in the drawn string, the key in /W
  // and the left side of a /ToUnicode line. That works because the encoding and /CIDToGIDMap are
  // both identities, so code, CID and glyph are equal.
  std::string codes = "<", widths = "[", cmap;
  for (char32_t c : chars) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", font.glyphs[c]);
    codes += hex;
  }
  codes += ">";
  for (const auto& [g, w] : font.width) widths += std::to_string(g) + " [" + std::to_string(w) + "] ";
  widths += "]";
  // Leads from the code back to the letter, the one place in the font dictionaries that says which
  // text the glyphs stand for. Four digits suffice as long as the word stays below U+10000.
  for (const auto& [c, g] : font.glyphs) {
    char line[32];
    std::snprintf(line, sizeof line, "<%04X> <%04X>\n", g, static_cast<unsigned>(c));
    cmap += line;
  }
  // Six capitals and a plus sign mark a font name as that of a subset. The same name has to stand
  // in the font, its descendant and the descriptor.
  const std::string base = "/QWERTY+" + font.name;
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /P 3 0 R /T (greeting) /V " + f.fields[0].value.toStdString() +
                " /DA (/DejaVu 12 Tf 0 g) /Rect " + rect(greeting) + " /AP << /N 11 0 R >> >>");
  b.obj(11, appearance(greeting, "/Tx BMC\nq 1 1 218 22 re W n\nBT /DejaVu 12 Tf 0 g 2 8 Td " + codes + " Tj ET\nQ\nEMC\n",
                       "<< /Font << /DejaVu 21 0 R >> >>"));
  b.obj(20, "<< /Fields [10 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /DejaVu 21 0 R >> >> >>");
  // An unset writer means a plain stream. A writer gets the raw data and the further entries, and
  // must return the whole stream object as text.
  auto write = [](const StreamWriter& w, const std::string& data, const std::string& entries) {
    return w ? w(data, entries) : stream(data, entries);
  };
  // Refers to object 26 only when a writer for the encoding is given, the same condition under
  // which that object is written below. The two tests have to stay alike, or the reference would
  // lead nowhere.
  b.obj(21, "<< /Type /Font /Subtype /Type0 /BaseFont " + base + " /Encoding " +
                (streams.encoding ? "26 0 R" : "/Identity-H") + " /DescendantFonts [22 0 R] /ToUnicode 23 0 R >>");
  b.obj(22, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base +
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 24 0 R "
                "/DW 600 /W " + widths + " /CIDToGIDMap /Identity >>");
  const std::string cmap_start = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << ";
  const std::string cmap_end = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const std::string codes_space = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // The count before beginbfchar has to equal the number of lines in `cmap`; both come from
  // font.glyphs. One block may hold at most 100 lines, which a single word does not reach.
  b.obj(23, write(streams.to_unicode,
                  cmap_start + "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n"
                  "/CMapType 2 def\n" + codes_space + std::to_string(font.glyphs.size()) + " beginbfchar\n" + cmap +
                  "endbfchar\n" + cmap_end, ""));
  b.obj(24, "<< /Type /FontDescriptor /FontName " + base +
                " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 "
                "/StemV 80 /FontFile2 25 0 R >>");
  // /Length1 is the size of the font program once decoded, so it is taken from the raw data
  // however the writer encodes the stream.
  b.obj(25, write(streams.program, font.data, " /Length1 " + std::to_string(font.data.size())));
  // This CMap maps 0000 to FFFF onto CIDs from 0 up, the same as /Identity-H. The drawn string
  // thus stays valid, but a reader has to parse the CMap and cannot rely on a known name.
  if (streams.encoding)
    b.obj(26, write(streams.encoding,
                    cmap_start + "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n/CMapName /Form-H def\n"
                    "/CMapType 1 def\n" + codes_space + "1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n" + cmap_end,
                    " /Type /CMap /CMapName /Form-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                    "/Supplement 0 >>"));
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Five text fields without appearances and without /NeedAppearances, each testing one point of /DA
// or /Q. The /DA texts stand both in f.fields and in the widgets below and have to be changed
// together.
FormPdf tool_form() {
  FormPdf f;
  f.name = "tool_form";
  f.what = "form tool: /DA with a comment and an unknown operator, /DA size 0, the form's /Q";
  f.markers = {"Survey"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue remark = row(1, 0, "Annotated"), unusual = row(1, 1, "Unusual");
  FormValue fitted{1, "Zed", 40, 160, 200, 196}, centred = row(1, 4, "Middle"), flush = row(1, 5, "Flush");
  // Size 0 leaves the text size to the viewer, and for centred or right-aligned text the start
  // depends on measured widths. These flags mark the values whose size or left edge cannot be
  // compared with a fixed number.
  fitted.viewer_size = true;
  centred.viewer_x = flush.viewer_x = true;
  f.values = {remark, unusual, fitted, centred, flush};
  f.fields = {{"remark", "(Annotated)", "/Helv 12 Tf % chosen by the form tool\n0 g"},
              {"unusual", "(Unusual)", "/Helv 12 Tf 0 g 3 Xq"},
              {"fitted", "(Zed)", "/Helv 0 Tf 0 g"},
              {"centred", "(Middle)", "/Helv 12 Tf 0 g"},
              {"flush", "(Flush)", "/Helv 12 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  auto widget = [](const FormValue& v, const std::string& name, const std::string& da, const std::string& extra) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /P 3 0 R /T (" + name + ") /V (" + v.word.toStdString() +
           ") /DA (" + da + ") /Rect " + rect(v) + extra + " >>";
  };
  // A comment in /DA runs to the end of its line. The line break after "tool" is what brings "0 g"
  // back into effect; with a space there, the colour would be part of the comment.
  b.obj(10, widget(remark, "remark", "/Helv 12 Tf % chosen by the form tool\n0 g", " /Q 0"));
  b.obj(11, widget(unusual, "unusual", "/Helv 12 Tf 0 g 3 Xq", " /Q 0"));
  b.obj(12, widget(fitted, "fitted", "/Helv 0 Tf 0 g", " /Q 0"));
  // Without /Q the field takes the form's, which is 1, centred. The first three widgets state /Q 0
  // to stay at the left despite that, and the last overrides it with 2, right-aligned.
  b.obj(13, widget(centred, "centred", "/Helv 12 Tf 0 g", ""));
  b.obj(14, widget(flush, "flush", "/Helv 12 Tf 0 g", " /Q 2"));
  b.obj(20, "<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] /DA (/Helv 0 Tf 0 g) /Q 1 /DR << /Font << /Helv 21 0 R >> >> >>");
  b.obj(21, kHelv);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Ten forms named here, then those of viewer_state_forms(), moved to the end in their order.
// composite_font_form() takes its place even when it could not write any bytes.
std::vector<FormPdf> placed_forms() {
  std::vector<FormPdf> forms = {office_form(),     pdftex_form(),           handwritten_form(), flagged_form(),
                                hyperref_form(),   reportlab_filled_form(), encodings_form(),   composite_font_form(),
                                tool_form(),       huge_number_packed_form()};
  for (FormPdf& f : viewer_state_forms()) forms.push_back(std::move(f));
  return forms;
}

// Starts from placed_forms(), takes out what QPDF cannot read, at present
// huge_number_packed_form(), and adds drawn_form(). A new form put into either list above arrives
// here without further changes.
std::vector<FormPdf> all_forms() {
  std::vector<FormPdf> all = placed_forms();
  std::erase_if(all, [](const FormPdf& f) { return !f.qpdf_reads; });
  all.push_back(drawn_form());
  return all;
}

// Three boxes where /V and the drawn state disagree or one of them is missing. The first is off
// because /AS says so, whatever /V names. The second is on although no stream bears the name in
// /AS. The third has no /AS and counts as off although /V names its on state.
FormPdf button_state_form() {
  FormPdf f;
  f.name = "button_state_form";
  f.what = "jsPDF unchecked box (/V /On /AS /Off, only /On drawn), LibreOffice box with its own on value "
           "(/AS /Yes, streams /On and /Off), a box without /AS";
  f.markers = {"Checklist"};
  f.da = "/Helv 0 Tf 0 g";
  const FormTick jspdf{1, 40, 300, 60, 320, QColor(), false}, office{1, 100, 300, 120, 320, QColor()},
      bare{1, 160, 300, 180, 320, QColor(), false};
  f.ticks = {jspdf, office, bare};
  f.fields = {{"CheckBox1", "/On", "/ZaDb 0 Tf 0 g"}, {"Reference", "/Yes", "/ZaDb 0 Tf 0 g"},
              {"Plain", "/Yes", "/ZaDb 0 Tf 0 g"}};
  auto box = [](const FormTick& t) { return "[" + num(t.llx) + " " + num(t.lly) + " " + num(t.urx) + " " + num(t.ury) + "]"; };
  // Entries common to the seven button streams, with a /BBox that matches the 20 by 20 boxes
  // above.
  const std::string form = " /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /ZaDb 21 0 R >> >>";
  PdfBytes b;
  b.obj(1, "<<\n/Type /Catalog\n/Pages 2 0 R\n/AcroForm 20 0 R\n>>");
  b.obj(2, "<<\n/Type /Pages\n/Kids [3 0 R]\n/Count 1\n>>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 14 0 R 17 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  // jsPDF: the field's value names the on state, its /AS says off, and only the on state is drawn.
  b.obj(10, "<<\n/Type /Annot\n/Subtype /Widget\n/Rect " + box(jspdf) +
                "\n/F 4\n/FT /Btn\n/T (CheckBox1)\n/DA (/ZaDb 0 Tf 0 g)\n/MK <<\n/CA (3)\n>>\n/V /On\n/AS /Off\n"
                "/AP << /N << /On 11 0 R >> /D << /On 12 0 R /Off 13 0 R >> >>\n>>");
  b.obj(11, stream("q\n0 g\nBT\n/ZaDb 16 Tf\n3 4 Td\n(3) Tj\nET\nQ", form));
  // Streams 12 and 13 stand under /D, shown while the button is pressed. Their grey background
  // gives them away if a reader takes them in place of /N.
  b.obj(12, stream("q\n0.749 g\n0 0 20 20 re\nf\n0 g\nBT\n/ZaDb 16 Tf\n3 4 Td\n(3) Tj\nET\nQ", form));
  b.obj(13, stream("q\n0.749 g\n0 0 20 20 re\nf\nQ", form));
  // LibreOffice, the author's reference value "Yes": /AS names a state no stream draws.
  b.obj(14, "<</Type/Annot/Subtype/Widget/F 4/Rect" + box(office) +
                "/FT/Btn/P 3 0 R/T(Reference)/TU(Reference)/V/Yes/DV/Yes/AS/Yes/DA(0 0 0 rg /ZaDb 0 Tf)"
                "/MK<</BC[0 0 0]/CA(8)>>/AP<</N<</On 15 0 R/Off 16 0 R>>/D<</On 15 0 R/Off 16 0 R>>>>>>");
  // States On and Off share the frame and differ in the cross alone, so finding a frame does not
  // show that the box is ticked.
  b.obj(15, stream("0 0 0 RG 0.5 0.5 19 19 re S\nBT /ZaDb 14 Tf 0 g 4 5 Td (8) Tj ET", form));
  b.obj(16, stream("0 0 0 RG 0.5 0.5 19 19 re S", form));
  // A box without /AS whose value names its on state: viewers show it off.
  b.obj(17, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + box(bare) +
                " /FT /Btn /P 3 0 R /T (Plain) /V /Yes /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> "
                "/AP << /N << /Yes 18 0 R /Off 19 0 R >> >> >>");
  b.obj(18, stream("BT /ZaDb 14 Tf 0 g 4 5 Td (4) Tj ET", form));
  b.obj(19, stream("", form));
  b.obj(20, "<< /Fields [10 0 R 14 0 R 17 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R /ZaDb 21 0 R >> >> >>");
  b.obj(21, kZaDb);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Four drawn annotations but two recorded fields: the stamp is no form field, and the push button
// has no value. All four have to show what their streams draw.
FormPdf appearance_kinds_form() {
  FormPdf f;
  f.name = "appearance_kinds_form";
  f.what = "an appearance stream without /Type and /Subtype, a signed signature, a stamp and a push button "
           "whose /AS stands beside one /AP /N stream";
  f.markers = {"Contract"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue bare = row(1, 0, "Unmarked"), signature = row(1, 1, "Approved"), stamp = row(1, 2, "Stamped"),
                  push = row(1, 3, "Send");
  f.values = {bare, signature, stamp, push};
  f.fields = {{"client", "(Unmarked)", "/Helv 12 Tf 0 g"}, {"Signature1", "50 0 R", "/Helv 0 Tf 0 g"}};
  const std::string res = "<< /Font << /Helv 5 0 R >> >>";
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 12 0 R 16 0 R] /SigFlags 3 /DA (/Helv 0 Tf 0 g) "
           "/DR << /Font << /Helv 5 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R 14 0 R 16 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (client) /V (Unmarked) /DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R "
            "/Rect " + rect(bare) + " /AP << /N 11 0 R >> >>");
  // Only its box and resources: no /Type, no /Subtype.
  b.obj(11, stream(drawn_value(bare, "/Helv", 12), " /BBox [0 0 220 24] /Resources " + res));
  // /N is a single stream here and not a dictionary of states, so /AS has nothing to select and
  // must not keep the stream from showing. /F 132 is 4 (print) + 128 (locked), which means a test
  // for exactly 4 would miss it.
  b.obj(12, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /V 50 0 R /F 132 /P 3 0 R /Rect " +
                rect(signature) + " /AS /N /AP << /N 13 0 R >> >>");
  b.obj(13, appearance(signature, "q 0 0 0.6 rg BT /Helv 12 Tf 4 8 Td (Approved) Tj ET Q", res));
  // Listed in the page's /Annots but not in /Fields, so going through the form's fields does not
  // reach it.
  b.obj(14, "<< /Type /Annot /Subtype /Stamp /Name /Approved /F 4 /P 3 0 R /Rect " + rect(stamp) +
                " /AS /On /AP << /N 15 0 R >> >>");
  b.obj(15, appearance(stamp, "q 0.8 0 0 rg BT /Helv 12 Tf 4 8 Td (Stamped) Tj ET Q", res));
  // /Ff 65536 marks a push button. /AS /Off beside one stream is meant to catch readers that take
  // "Off" as a sign to draw nothing.
  b.obj(16, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) /F 4 /P 3 0 R /Rect " + rect(push) +
                " /DA (/Helv 12 Tf 0 g) /MK << /CA (Send) >> /AS /Off /AP << /N 17 0 R >> >>");
  b.obj(17, appearance(push, "q 0.9 g 0 0 220 24 re f Q BT /Helv 12 Tf 0 g 4 8 Td (Send) Tj ET", res));
  b.obj(50, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Hollis) "
            "/M (D:20240105101500+01'00') /ByteRange [0 0 0 0] /Contents <" + std::string(64, '0') + "> >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Three /V strings that do not decode cleanly as UTF-16. Since the expected words are chosen by
// hand and not derived from the bytes, word and hex string must be changed together.
FormPdf choice_bytes_form() {
  FormPdf f;
  f.name = "choice_bytes_form";
  f.what = "hyperref combo default written with two marks and zero bytes; strings that are no text";
  f.markers = {"Printing"};
  f.da = "/Helv 10 Tf 0 g";
  // hyperref's bytes: poppler shows nothing, viewers that match them to an option that option.
  FormValue paper = row(1, 0, "Coated 135");
  paper.poppler_shows = false;
  // No text, an odd length after the mark: nothing prints. A mark inside is a character that shows
  // nothing.
  const FormValue odd = row(1, 1, ""), inside = row(1, 2, "AB");
  f.values = {paper, odd, inside};
  // Leaving out both marks and the zero bytes gives "Coated 135", the first entry of /Opt. The
  // space before the last two digits changes nothing, as white space within a hex string is
  // skipped.
  const std::string hyperref = "<FEFFFEFF00004300006F00006100007400006500006400200000310000330000 35>";
  f.fields = {{"paper", QString::fromStdString(hyperref), "/Helv 10 Tf 0 0 0 rg"},
              {"odd", "<FEFF0041004200>", "/Helv 10 Tf 0 0 0 rg"},
              {"inside", "<FEFF0041FEFF0042>", "/Helv 10 Tf 0 0 0 rg"}};
  PdfBytes b;
  b.packed(1, "<<\n/Type /Catalog\n/Pages 2 0 R\n/AcroForm 20 0 R\n>>");
  b.packed(2, "<<\n/Type /Pages\n/Count 1\n/Kids [3 0 R]\n>>");
  b.packed(3, "<<\n/Type /Page\n/Contents 4 0 R\n/Resources 6 0 R\n/MediaBox [0 0 300 400]\n/Parent 2 0 R\n"
              "/Annots [ 10 0 R 11 0 R 12 0 R ]\n>>");
  b.obj(4, stream(marker_content(f, 1)));
  b.packed(5, kHelv);
  b.packed(6, "<<\n/Font << /F1 5 0 R >>\n/ProcSet [ /PDF /Text ]\n>>");
  auto widget = [](const FormValue& v, const std::string& fields) {
    return "<<\n/Type /Annot\n/Subtype/Widget/F 4" + fields + "\n/Rect " + rect(v) + "\n>>";
  };
  b.packed(10, widget(paper, "/T(paper)/FT/Ch/Ff 131072/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/MK<</BC[1 0 0]>>"
                             "/Opt[(Coated 135)(Uncoated 90)]/V" + hyperref + "/DV" + hyperref + "/BS<</W 1/S/S>>"));
  // Five bytes follow the mark, so the last unit is half a unit. This widget and the next write /V
  // as literals, which have to be kept equal to the entries in f.fields.
  b.packed(11, widget(odd, "/T(odd)/FT/Tx/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/V<FEFF0041004200>/BS<</W 1/S/S>>/Ff 0"));
  b.packed(12, widget(inside, "/T(inside)/FT/Tx/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/V<FEFF0041FEFF0042>/BS<</W 1/S/S>>/Ff 0"));
  b.packed(20, "<</Fields[10 0 R 11 0 R 12 0 R]/NeedAppearances true/DR<</Font<</Helv 31 0 R>>>>/DA(/Helv 10 Tf 0 g)>>");
  b.packed(31, "<< /Type /Font /Subtype /Type1 /Name /Helv /BaseFont /Helvetica /Encoding << /Type /Encoding /Differences " +
               pdfdoc_differences() + " >> >>");
  b.end_section(true);
  f.bytes = b.bytes();
  return f;
}

// Both fields end in U+13000, written as the surrogates D80C DC00: 13000 less 10000 is 3000 hex,
// whose upper ten bits are 0C and lower ten 0. They differ in whether the existing stream already
// shows the value, and this decides whether it is replaced or stays.
FormPdf stale_refill_form() {
  FormPdf f;
  f.name = "stale_refill_form";
  f.what = "refilled without appearances: /NeedAppearances, new values holding a character no font has (U+13000), "
           "one appearance showing the old value, one showing the new one through its own font";
  f.markers = {"Inventory"};
  f.da = "/Helv 0 Tf 0 g";
  // No font has the hieroglyph: the new value is drawn, with "?" for it (poppler leaves it out).
  FormValue stale = row(1, 0, "Fresh?");
  stale.poppler_shows = false;
  // The producer drew this value, the hieroglyph through its font's /ToUnicode: it stays. Poppler
  // redraws it without the hieroglyph.
  FormValue kept = row(1, 1, QString::fromUcs4(U"Kept\U00013000"));
  // Here the expected word contains the hieroglyph itself, while the other field expects "?" in
  // its place. The word thus shows whether the producer's stream was left alone.
  kept.poppler_shows = false;
  f.values = {stale, kept};
  f.fields = {{"stale", "<FEFF00460072006500730068D80CDC00>", "/Helv 12 Tf 0 g"},
              {"kept", "<FEFF004B006500700074D80CDC00>", "/Helv 12 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (stale) /F 4 /P 3 0 R /Rect " + rect(stale) +
                " /DA (/Helv 12 Tf 0 g) /V (Stale) /AP << /N 11 0 R >> >>");
  b.obj(11, appearance(stale, "/Tx BMC q BT /Helv 12 Tf 0 g 2 7 Td (Stale) Tj ET Q EMC", "<< /Font << /Helv 5 0 R >> >>"));
  b.obj(12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (kept) /F 4 /P 3 0 R /Rect " + rect(kept) +
                " /DA (/Helv 12 Tf 0 g) /V " + f.fields[1].value.toStdString() + " /AP << /N 13 0 R >> >>");
  // Five codes, which object 16 maps to K, e, p, t and U+13000. Reading the stream through its
  // font's /ToUnicode gives exactly the text of /V, and so proves the appearance current.
  b.obj(13, appearance(kept, "/Tx BMC q BT /Uni 12 Tf 0 g 2 7 Td <00010002000300040005> Tj ET Q EMC",
                       "<< /Font << /Uni 14 0 R >> >>"));
  b.obj(14, "<< /Type /Font /Subtype /Type0 /BaseFont /NotoSansEgyptianHieroglyphs /Encoding /Identity-H "
            "/DescendantFonts [15 0 R] /ToUnicode 16 0 R >>");
  b.obj(15, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NotoSansEgyptianHieroglyphs /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /CIDToGIDMap /Identity /FontDescriptor 17 0 R >>");
  b.obj(16, stream("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n5 beginbfchar\n<0001> <004B>\n"
                   "<0002> <0065>\n<0003> <0070>\n<0004> <0074>\n<0005> <D80CDC00>\nendbfchar\nendcmap\n"
                   "CMapName currentdict /CMap defineresource pop\nend\nend\n"));
  // The descriptor names no font file, so the glyphs are not in the document. What the codes mean
  // can be learned from /ToUnicode alone.
  b.obj(17, "<< /Type /FontDescriptor /FontName /NotoSansEgyptianHieroglyphs /Flags 4 /FontBBox [0 -200 1000 800] "
            "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
  b.obj(20, "<< /Fields [10 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >>");
  // Ends the form as first saved, with "Stale" both in /V and in stream 11. The update below
  // writes the widget and the form dictionary again, but leaves stream 11 and the field "kept" as
  // they are.
  b.end_section(false);
  // Filled in later: new values, the appearances left, viewers asked to draw.
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (stale) /F 4 /P 3 0 R /Rect " + rect(stale) +
                " /DA (/Helv 12 Tf 0 g) /V " + f.fields[0].value.toStdString() + " /AP << /N 11 0 R >> >>");
  b.obj(20, "<< /Fields [10 0 R 12 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

namespace {

// A page as PDFKit writes it, its widgets `widgets` (objects 7 on, written by the caller), the
// document's font Helvetica as /F1, and PDFKit's form over them: /NeedAppearances, its /DA at size 0.
void pdfkit_page(PdfBytes& b, const FormPdf& f, const std::string& widgets) {
  // Takes objects 1 to 6 and 8, so callers number their widgets 7, 9, 10 and on. The same text
  // serves as /Annots and /Fields, since each widget is its own field. f.markers has to be set
  // beforehand, and the caller adds the widgets and closes the section itself.
  b.obj(1, "<<\n/Type /Catalog\n/Pages 2 0 R\n/AcroForm 8 0 R\n>>");
  b.obj(2, "<<\n/Type /Pages\n/Count 1\n/Kids [3 0 R]\n>>");
  b.obj(3, "<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 300 400]\n/Contents 4 0 R\n/Resources 5 0 R\n"
           "/Annots [" + widgets + "]\n>>");
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, "<<\n/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\n/Font <<\n/F1 6 0 R\n>>\n>>");
  b.obj(6, "<<\n/Type /Font\n/BaseFont /Helvetica\n/Subtype /Type1\n/Encoding /WinAnsiEncoding\n>>");
  b.obj(8, "<<\n/Fields [" + widgets + "]\n/NeedAppearances true\n/DA (/F1 0 Tf 0 g)\n/DR <<\n/Font <<\n"
           "/F1 6 0 R\n>>\n>>\n>>");
}

}  // namespace

FormPdf pdfkit_list_form() {
  FormPdf f;
  f.name = "pdfkit_list_form";
  f.what = "PDFKit list boxes at /DA size 0, no appearance: the fifth option chosen, and the first chosen with /TI 2";
  f.markers = {"Palette"};
  f.da = "/F1 0 Tf 0 g";
  // Rows at 12 pt, the list scrolled to the chosen row: it and the row below it show.
  FormValue list{1, "Green Blue", 40, 250, 200, 280};
  list.poppler_shows = false;
  // /TI gives the top row, whatever is chosen.
  FormValue top{1, "Yellow Violet", 40, 200, 200, 230};
  top.poppler_shows = false;
  f.values = {list, top};
  f.fields = {{"colour", "(Green)", "/F1 0 Tf 0 g"}, {"shade", "(Red)", "/F1 0 Tf 0 g"}};
  PdfBytes b;
  pdfkit_page(b, f, "7 0 R 9 0 R");
  b.obj(7, "<<\n/FT /Ch\n/Ff 0\n/Opt [(Red) (Orange) (Yellow) (Violet) (Green) (Blue)]\n/V (Green)\n/T (colour)\n"
           "/DA (/F1 0 Tf 0 g)\n/Subtype /Widget\n/Rect " + rect(list) + "\n/F 4\n/Type /Annot\n/P 3 0 R\n>>");
  b.obj(9, "<<\n/FT /Ch\n/Ff 0\n/Opt [(Red) (Orange) (Yellow) (Violet) (Green) (Blue)]\n/V (Red)\n/TI 2\n/T (shade)\n"
           "/DA (/F1 0 Tf 0 g)\n/Subtype /Widget\n/Rect " + rect(top) + "\n/F 4\n/Type /Annot\n/P 3 0 R\n>>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

FormPdf pdfkit_button_form() {
  FormPdf f;
  f.name = "pdfkit_button_form";
  f.what = "PDFKit push buttons: a caption only in /MK /CA, no /AP or /DA of their own, the form's /DA at size 0";
  f.markers = {"Actions"};
  f.da = "/F1 0 Tf 0 g";
  // The caption's UTF-8 is split into two literals because a hex escape takes in every hex digit
  // that follows: the "c" of "ck" would otherwise become part of \xbc.
  FormValue submit{1, "Submit", 40, 290, 200, 330}, reset{1, "Reset form", 40, 230, 140, 260},
      back{1, QString::fromUtf8("Zur\xc3\xbc" "ck"), 160, 230, 260, 250};
  // With /DA at size 0 and captions centred by the viewer, neither size nor left edge is fixed by
  // the file, so both are left open for all three.
  for (FormValue* v : {&submit, &reset, &back}) v->viewer_size = v->viewer_x = true;
  f.values = {submit, reset, back};
  // Push buttons hold no value and these have no /DA, so both entries are empty. The captions are
  // expected through f.values alone.
  f.fields = {{"submit", "", ""}, {"reset", "", ""}, {"back", "", ""}};
  PdfBytes b;
  pdfkit_page(b, f, "7 0 R 9 0 R 10 0 R");
  // Its widget dictionary: the field's entries, then the annotation's (a /Border of no width, /C).
  auto button = [&](int num, const FormValue& v, const std::string& name, const std::string& mk) {
    // `mk` goes in byte for byte. The last caption contains zero bytes, so its std::string is
    // built with an explicit length of 12, two bytes for each of the six letters of "Zurück"; as a
    // plain literal it would end at its first byte.
    b.obj(num, "<<\n/FT /Btn\n/Ff 65536\n/MK <<\n" + mk + "\n>>\n/T (" + name + ")\n/Subtype /Widget\n/F 4\n"
               "/Type /Annot\n/Rect " + rect(v) + "\n/Border [0 0 0]\n/C [0 0 0]\n/P 3 0 R\n>>");
  };
  button(7, submit, "submit", "/CA (Submit)");
  button(9, reset, "reset", "/BG [0.8 0.8 1]\n/CA (Reset form)");
  // A caption outside ASCII: UTF-16BE with its mark, the bytes as they are.
  button(10, back, "back", "/CA (\xfe\xff" + std::string("\0Z\0u\0r\0\xfc\0c\0k", 12) + ")");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

// Forms whose outcome depends on how viewers treat states, odd strings and missing appearances.
// placed_forms() takes this list in, so a form added here also reaches all_forms() and must not be
// named again there.
std::vector<FormPdf> viewer_state_forms() {
  return {button_state_form(), appearance_kinds_form(), choice_bytes_form(),
          stale_refill_form(), pdfkit_list_form(),      pdfkit_button_form()};
}
