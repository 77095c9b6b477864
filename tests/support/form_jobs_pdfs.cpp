/*
 * Builds small PDFs in memory: one-page forms that each carry the habits of one kind of form tool,
 * and a three-page file whose links chain several actions. A form function fills a FormPdf with
 * two accounts of the same form, the markers, values, ticks and fields to be found in it and the
 * bytes themselves, so a changed name, value or rectangle has to change in both. The objects are
 * numbered by hand and refer to each other by those numbers; they go into a PdfBytes, whose
 * section is ended before its bytes are taken. f0_form, one_page and order_form hold what several
 * forms have in common.
 */
#include "support/form_jobs_pdfs.h"

#include "support/pdf_bytes.h"

#include <string>

namespace {

// /Length counts `data` alone, not the line breaks that set it off from the stream and endstream
// keywords; empty data gives /Length 0. `extra` lands directly after the number, so it must start
// with a space or a delimiter such as the slash of a name.
std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Serves as the page's /F1 and, in several forms, as the /Helv of /DR too, both pointing at object
// 4.
const std::string kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

}  // namespace

FormPdf dingbats_missing_form() {
  FormPdf f;
  f.name = "dingbats_missing_form";
  f.what = "form tool: a ticked box drawn from /MK /CA, no /ZaDb in /DR";
  f.markers = {"Checklist"};
  f.da = "/Helv 0 Tf 0 g";
  // The same box and state as object 7's /Rect [40 200 70 230] and /AS /Yes.
  f.ticks = {{1, 40, 200, 70, 230, QColor(), true}};
  // The field's /T, its /V and its own /DA, as object 7 writes them.
  f.fields = {{"done", "/Yes", "/ZaDb 0 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [7 0 R] >>");
  b.obj(4, kHelv);
  b.obj(5, stream("BT /F1 20 Tf 40 350 Td (Checklist) Tj ET\n"));
  // /DR offers /Helv only, while the box's /DA asks for /ZaDb: a reader has to supply that font
  // itself. Adding it here would take away what this form is for.
  b.obj(6, "<< /Fields [7 0 R] /NeedAppearances true /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  // Field and widget in one object, so both /Fields and /Annots name it. It has no /AP: /AS /Yes
  // names a state without a drawing, and the tick can come only from the caption 4, a check mark
  // in ZapfDingbats.
  b.obj(7, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 200 70 230] /FT /Btn /T (done) /V /Yes /AS /Yes "
           "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> /P 3 0 R >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

namespace {

// A one-page form: its page draws `marker` in /F1 and lists annots; objects from 10 on are the
// form's (the /AcroForm is object 9).
PdfBytes one_page(const FormPdf& f, const std::string& annots, const std::string& acroform) {
  // Writes objects 1 to 5 and 9 and leaves the section open: the caller adds the objects that
  // `annots` and `acroform` refer to, then ends the section. Numbers 6 to 8 stay unused.
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots " + annots + " >>");
  b.obj(4, kHelv);
  // The caller must have set f.markers before the call, as the first one is read here. It goes
  // into the literal string unescaped, so a backslash or an unbalanced parenthesis in it would
  // spoil the content.
  b.obj(5, stream("BT /F1 20 Tf 40 350 Td (" + f.markers[0].toStdString() + ") Tj ET\n"));
  b.obj(9, acroform);
  return b;
}

// Makes forms alike but for the font behind the name /F0, so that a reader going by the resource
// name, and not by the font it leads to, can be told apart. `value` is written between parentheses
// unescaped, both in the expected field and in /V.
FormPdf f0_form(const QString& name, const QString& marker, const std::string& font, const QString& value) {
  FormPdf f;
  f.name = name;
  f.what = QString::fromStdString("a form tool's output: /DR /F0 " + font + ", values without appearances");
  f.markers = {marker};
  f.da = "/F0 12 Tf 0 g";
  const FormValue v{1, value, 40, 250, 260, 274};
  f.values = {v};
  f.fields = {{"greeting", "(" + value + ")", "/F0 12 Tf 0 g"}};
  PdfBytes b = one_page(f, "[10 0 R]", "<< /Fields [10 0 R] /NeedAppearances true /DR << /Font << /F0 11 0 R >> >> "
                                      "/DA (/F0 12 Tf 0 g) >>");
  b.obj(10, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 250 260 274] /FT /Tx /P 3 0 R /T (greeting) /V (" +
                value.toStdString() + ") /DA (/F0 12 Tf 0 g) >>");
  // Symbol is left with its built-in encoding: WinAnsiEncoding would map the codes to Latin glyph
  // names which that font lacks.
  b.obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + (font == "Helvetica" ? " /Encoding /WinAnsiEncoding" : "") + " >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

}  // namespace

// Under Symbol's own encoding the Latin letters of the value select Greek glyphs, while under
// Helvetica they show as written.
FormPdf symbol_f0_form() { return f0_form("symbol_f0_form", "Alpha", "Symbol", "Hello A"); }
FormPdf helvetica_f0_form() { return f0_form("helvetica_f0_form", "Beta", "Helvetica", "Hello B"); }

FormPdf pymupdf_radio_form() {
  FormPdf f;
  f.name = "pymupdf_radio_form";
  f.what = "PyMuPDF: a radio group of three same-named fields";
  f.markers = {"Sizes"};
  f.ticks = {{1, 40, 250, 60, 270, QColor(), false}, {1, 80, 250, 100, 270, QColor(), true},
             {1, 120, 250, 140, 270, QColor(), false}};
  // One entry for each widget, in the order of /Fields: the three are root fields without a common
  // /Parent, so each has a /V of its own and the name alone doesn't tell them apart.
  f.fields = {{"rSize", "/Off", ""}, {"rSize", "/M", ""}, {"rSize", "/Off", ""}};
  // No /NeedAppearances here, as every button brings drawings for both of its states.
  PdfBytes b = one_page(f, "[10 0 R 11 0 R 12 0 R]", "<< /Fields [10 0 R 11 0 R 12 0 R] /DR << /Font << /Helv 4 0 R "
                                                     "/ZaDb 13 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  const char* states[] = {"S", "M", "L"};
  for (int i = 0; i < 3; ++i) {
    // Buttons 20 wide at steps of 40: i = 1 gives x from 80 to 100, the second entry of f.ticks.
    const std::string x = std::to_string(40 + 40 * i), x2 = std::to_string(60 + 40 * i), on = states[i];
    // Only the middle button is on. /V and /AS take the same name, and it must be the on state's
    // key in that button's /N, here /M.
    const std::string as = i == 1 ? "/M" : "/Off";
    // Button i is object 10 + i, its on drawing 20 + 2i and its off drawing 21 + 2i: for i = 2
    // these are 12, 24 and 25, clear of the font at 13. /Ff 49152 is 32768 + 16384, the radio flag
    // and the one that keeps a chosen button from being switched off by a click.
    b.obj(10 + i, "<<\n/Type /Annot\n/Subtype /Widget\n/Rect [" + x + " 250 " + x2 + " 270]\n/FT /Btn\n/Ff 49152\n"
                  "/T (rSize)\n/V " + as + "\n/AS " + as + "\n/F 4\n/P 3 0 R\n/DA (0 g /ZaDb 0 Tf)\n/MK << /CA (l) >>\n"
                  "/AP << /N << /" + on + " " + std::to_string(20 + 2 * i) + " 0 R /Off " + std::to_string(21 + 2 * i) +
                  " 0 R >> >>\n>>");
    // On: a filled disc of radius 10 made of four curves, touching all sides of the 20 x 20 box.
    b.obj(20 + 2 * i, stream("q 0 g 10 10 m 10 15.5 14.5 20 10 20 c 4.5 20 0 15.5 0 10 c 0 4.5 4.5 0 10 0 c "
                             "15.5 0 20 4.5 20 10 c f Q\n", " /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >>"));
    // Off: a ring of radius 9.5 stroked 1 wide, so that its outer edge reaches 10 and isn't
    // clipped by the /BBox.
    b.obj(21 + 2 * i, stream("q 0 G 1 w 10 19.5 m 15.2 19.5 19.5 15.2 19.5 10 c 19.5 4.8 15.2 0.5 10 0.5 c 4.8 0.5 0.5 4.8 "
                             "0.5 10 c 0.5 15.2 4.8 19.5 10 19.5 c s Q\n",
                             " /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >>"));
  }
  b.obj(13, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

FormPdf flat_dotted_form() {
  FormPdf f;
  f.name = "flat_dotted_form";
  f.what = "a flat field whose name holds a period";
  f.markers = {"Flat"};
  const FormValue v{1, "Pebble", 40, 250, 260, 274};
  f.values = {v};
  // The same full name as in dotted_tree_form, but here a.b is the /T of a single root field:
  // splitting the name at the period would look for a parent that doesn't exist.
  f.fields = {{"a.b", "(Pebble)", "/Helv 12 Tf 0 g"}};
  PdfBytes b = one_page(f, "[10 0 R]", "<< /Fields [10 0 R] /NeedAppearances true /DR << /Font << /Helv 4 0 R >> >> "
                                      "/DA (/Helv 12 Tf 0 g) >>");
  b.obj(10, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 250 260 274] /FT /Tx /P 3 0 R /T (a.b) /V (Pebble) "
            "/DA (/Helv 12 Tf 0 g) >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

FormPdf dotted_tree_form() {
  FormPdf f;
  f.name = "dotted_tree_form";
  f.what = "a field a with a kid b";
  f.markers = {"Tree"};
  const FormValue v{1, "Boulder", 40, 200, 260, 224};
  f.values = {v};
  f.fields = {{"a.b", "(Boulder)", "/Helv 12 Tf 0 g"}};
  // /Fields lists the parent, object 10, and /Annots the kid, object 11: only the kid has a place
  // on the page.
  PdfBytes b = one_page(f, "[11 0 R]", "<< /Fields [10 0 R] /NeedAppearances true /DR << /Font << /Helv 4 0 R >> >> "
                                      "/DA (/Helv 12 Tf 0 g) >>");
  // The parent has neither type nor value, only a name; joined to the kid's /T by a period it
  // makes a.b.
  b.obj(10, "<< /T (a) /Kids [11 0 R] >>");
  b.obj(11, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 200 260 224] /FT /Tx /P 3 0 R /Parent 10 0 R /T (b) "
            "/V (Boulder) /DA (/Helv 12 Tf 0 g) >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

FormPdf libreoffice_indirect_dr_form() {
  FormPdf f;
  f.name = "libreoffice_indirect_dr_form";
  f.what = "LibreOffice export: an indirect /DR, a box with its own on value";
  f.markers = {"Survey"};
  f.ticks = {{1, 40, 250, 60, 270, QColor(), true}};
  f.fields = {{"Check Box 1", "/Yes", "/ZaDb 0 Tf 0 0 0 rg"}};
  // The form has no /DA, and its /DR is a reference that must be followed before its fonts can be
  // read. Those (object 14) don't include the /ZaDb the box's /DA names; only the on drawing's own
  // resources do.
  PdfBytes b = one_page(f, "[10 0 R]", "<</Fields[10 0 R]/DR 14 0 R/NeedAppearances true>>");
  // /V and /AS say /Yes, but the drawings are keyed /On and /Off, so looking up /AS in /N finds
  // nothing although the box counts as ticked.
  b.obj(10, "<</Type/Annot/Subtype/Widget/F 4/Rect[40 250 60 270]/FT/Btn/P 3 0 R/T(Check Box 1)/TU(Agreed)"
            "/V/Yes/DV/Off/MK<</BG[1 1 1]/BC[0.5 0.5 0.5]/CA(8)>>/AS/Yes/DA(/ZaDb 0 Tf 0 0 0 rg)"
            "/AP<</N<</On 11 0 R/Off 12 0 R>>/D<</On 11 0 R/Off 12 0 R>>>>>>");
  b.obj(11, stream("1 1 1 rg 0 0 20 20 re f 0.5 0.5 0.5 RG 0.5 0.5 19 19 re s 0 0 0 rg BT /ZaDb 16 Tf 3 4 Td (8) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<</Font<</ZaDb 13 0 R>>>>"));
  b.obj(12, stream("1 1 1 rg 0 0 20 20 re f 0.5 0.5 0.5 RG 0.5 0.5 19 19 re s",
                   "/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<<>>"));
  b.obj(13, "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>");
  b.obj(14, "<</Font<</F4 4 0 R>>>>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

namespace {

// Where the order form's fields stand.
const FormValue kCustomer{1, "Ingrid Solberg", 40, 290, 260, 314};
const FormValue kFinish{1, "", 40, 200, 160, 270};
const FormTick kExpress{1, 200, 230, 230, 260, QColor(), true};

// The fractions are cut off, so the boxes above must keep whole numbers for /Rect to equal them:
// kExpress gives [200 230 230 260].
std::string box_of(double llx, double lly, double urx, double ury) {
  return "[" + std::to_string(int(llx)) + " " + std::to_string(int(lly)) + " " + std::to_string(int(urx)) + " " +
         std::to_string(int(ury)) + "]";
}

// The form's page, its content as given; the fields' objects are 10 (name), 11 (box), 12 (list).
FormPdf order_form(const QString& name, const QString& marker, bool ticked, const QString& chosen) {
  // Fills in only what is to be found in the form; the caller writes the objects to match, and
  // sets `what`, `da` and `bytes`.
  FormPdf f;
  f.name = name;
  f.markers = {marker};
  f.values = {kCustomer};
  FormValue finish = kFinish;
  finish.word = chosen;
  f.ticks = {kExpress};
  // kExpress is stored as ticked, so its copy takes the state from `ticked`, the same flag that
  // picks /Yes or /Off for the field below.
  f.ticks[0].on = ticked;
  f.fields = {{"Customer", "(Ingrid Solberg)", ""}, {"Express", ticked ? "/Yes" : "/Off", ""}, {"Finish", "", ""}};
  return f;
}

// These are computed at start-up from kCustomer, kFinish and kExpress, and must stay below them:
// within a file such constants are initialised in the order they are defined.
const std::string kCustomerRect = box_of(kCustomer.llx, kCustomer.lly, kCustomer.urx, kCustomer.ury);
const std::string kFinishRect = box_of(kFinish.llx, kFinish.lly, kFinish.urx, kFinish.ury);
const std::string kExpressRect = box_of(kExpress.llx, kExpress.lly, kExpress.urx, kExpress.ury);
const std::string kFinishes = "[(Matt) (Gloss) (Satin) (Silk)]";

}  // namespace

FormPdf viewer_saved_order_form() {
  FormPdf f = order_form("viewer_saved_order_form", "Statement", true, "Gloss Silk");
  f.what = "a viewer's save: every field drawn in its own style, no /NeedAppearances, shared resources";
  f.da = "/Helv 0 Tf 0 g";
  PdfBytes b;
  // Written out in full because one_page can't give the page this content; the numbering is the
  // same, with the form at 9.
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [10 0 R 11 0 R 12 0 R] >>");
  b.obj(4, kHelv);
  // The content leaves its q open, as some producers end a page.
  b.obj(5, stream("q 0.85 g 30 20 240 300 re f 0 g BT /F1 20 Tf 40 350 Td (Statement) Tj ET\n"));
  b.obj(9, "<< /Fields [10 0 R 11 0 R 12 0 R] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  // Ends at the /BBox key: each use must append the box. The resources are one object, 20, shared
  // by all the drawings.
  const std::string form = " /Type /XObject /Subtype /Form /Resources 20 0 R /BBox ";
  b.obj(10, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kCustomerRect +
                " /FT /Tx /P 3 0 R /T (Customer) /V (Ingrid Solberg) /DA (/Helv 0 Tf 0 0 0.6 rg) /MK << >> "
                "/AP << /N 21 0 R >> >>");
  // Pressed, the box shows the bare frame (object 23) in either state.
  b.obj(11, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kExpressRect +
                " /FT /Btn /P 3 0 R /T (Express) /V /Yes /AS /Yes /DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] >> "
                "/AP << /N << /Yes 22 0 R /Off 23 0 R >> /D << /Yes 23 0 R /Off 23 0 R >> >> >>");
  // /I counts from 0 in /Opt, so [1 3] is Gloss and Silk and must agree with /V. /Ff 2097152 is
  // the flag that allows more than one choice.
  b.obj(12, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kFinishRect +
                " /FT /Ch /Ff 2097152 /P 3 0 R /T (Finish) /Opt " + kFinishes +
                " /V [(Gloss) (Silk)] /I [1 3] /DA (/Helv 11 Tf 0 g) /MK << >> /AP << /N 24 0 R >> >>");
  b.obj(20, "<< /Font << /Helv 4 0 R >> /ProcSet [/PDF /Text] >>");
  // The /BBox is the size of the field's /Rect, 260 - 40 by 314 - 290, so the drawing isn't
  // scaled. The /DA leaves the font size open with 0; 10 is the size settled on here.
  b.obj(21, stream("/Tx BMC\nq 1 1 218 22 re W n\nBT /Helv 10 Tf 0 0 0.6 rg 2 8.5 Td (Ingrid Solberg) Tj ET\nQ\nEMC\n",
                   form + "[0 0 220 24]"));
  b.obj(22, stream("0 G 1 w 0.5 0.5 29 29 re S\nq 2 w 0 G 7 7 m 23 23 l S 7 23 m 23 7 l S Q\n", form + "[0 0 30 30]"));
  b.obj(23, stream("0 G 1 w 0.5 0.5 29 29 re S\n", form + "[0 0 30 30]"));
  // Rows are 12.1 high. The bars of the chosen rows start at 44.5 and, two rows down, at 44.5 -
  // 24.2 = 20.3; the baselines of Gloss and Silk are 59 - 12.1 = 46.9 and 59 - 36.3 = 22.7, each
  // 2.4 above its bar's foot. The bars come first, or they would cover the words.
  b.obj(24, stream("/Tx BMC\nq 1 1 118 68 re W n\n0.6 0.75 0.85 rg 1 44.5 118 12.1 re f 1 20.3 118 12.1 re f\n"
                   "BT /Helv 11 Tf 0 g 2 59 Td (Matt) Tj 0 -12.1 Td (Gloss) Tj 0 -12.1 Td (Satin) Tj 0 -12.1 Td (Silk) Tj ET\n"
                   "Q\nEMC\n",
                   form + "[0 0 120 70]"));
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

FormPdf hyperref_order_form() {
  FormPdf f = order_form("hyperref_order_form", "Seminar", true, "Satin");
  f.what = "hyperref: /NeedAppearances, no appearances, an empty appearance dictionary for the box, object streams";
  f.da = "/Helv 10 Tf 0 g";
  PdfBytes b;
  b.packed(1, "<<\n/Type /Catalog\n/Pages 2 0 R\n/AcroForm 9 0 R\n>>");
  b.packed(2, "<<\n/Type /Pages\n/Count 1\n/Kids [3 0 R]\n>>");
  b.packed(3, "<<\n/Type /Page\n/Contents 5 0 R\n/Resources << /Font << /F1 4 0 R >> /ProcSet [ /PDF /Text ] >>\n"
              "/MediaBox [0 0 300 400]\n/Parent 2 0 R\n/Annots [ 10 0 R 11 0 R 12 0 R ]\n>>");
  b.packed(4, kHelv);
  // Written on its own, as a stream can't be stored inside an object stream.
  b.obj(5, stream("BT /F1 20 Tf 40 350 Td (Seminar) Tj ET\n"));
  b.packed(9, "<</Fields[10 0 R 11 0 R 12 0 R]/NeedAppearances true/DR<</Font<</ZaDb 13 0 R/Helv 14 0 R>>>>"
              "/DA(/Helv 10 Tf 0 g)>>");
  // None of the three widgets has a /P, so the page they stand on is known only from that page's
  // /Annots.
  b.packed(10, "<<\n/Type /Annot\n/Subtype/Widget/F 4/T(Customer)/FT/Tx/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/MK<</BC[1 0 0]>>"
               "/V(Ingrid Solberg)/DV(Ingrid Solberg)/BS<</W 1/S/S>>/Ff 0\n/Rect " + kCustomerRect + "\n>>");
  // The /Yes state exists but is an empty dictionary and not a stream: finding the key doesn't
  // mean there is something to draw. What the tick looks like has to come from /MK and /DA.
  b.packed(11, "<<\n/Type /Annot\n/Subtype/Widget/F 4/T(Express)/FT/Btn/Q 0/DA(/ZaDb 0 Tf 0 g)/MK<</BC[1 0 0]/CA(4)>>"
               "/V/Yes/AS/Yes/AP<</N<</Yes<<>>>>>>/BS<</W 1/S/S>>/Ff 0\n/Rect " + kExpressRect + "\n>>");
  b.packed(12, "<<\n/Type /Annot\n/Subtype/Widget/F 4/T(Finish)/FT/Ch/Ff 0/Q 0/DA(/Helv 10 Tf 0 0 0 rg)/MK<</BC[1 0 0]>>"
               "/Opt" + kFinishes + "/V(Satin)/DV(Satin)/BS<</W 1/S/S>>\n/Rect " + kFinishRect + "\n>>");
  b.packed(13, "<< /Type /Font /Subtype /Type1 /Name /ZaDb /BaseFont /ZapfDingbats >>");
  b.packed(14, "<< /Type /Font /Subtype /Type1 /Name /Helv /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // True only here, the one file with packed objects.
  b.end_section(true);
  f.bytes = b.bytes();
  return f;
}

FormPdf office_order_form() {
  FormPdf f = order_form("office_order_form", "Quotation", false, "Gloss");
  f.what = "office-suite export: /NeedAppearances, one empty appearance stream for the name and the list";
  f.da = "/Helv 0 Tf 0 g";
  PdfBytes b = one_page(f, "[10 0 R 11 0 R 12 0 R]",
                        "<< /Fields [10 0 R 11 0 R 12 0 R] /NeedAppearances true /DR << /Font << /Helv 13 0 R /ZaDb 14 0 R >> >> "
                        "/DA (/Helv 0 Tf 0 g) >>");
  // The value is set but /N is the empty object 20, so an appearance being there doesn't mean that
  // the value is shown.
  b.obj(10, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kCustomerRect +
                " /FT /Tx /P 3 0 R /T (Customer) /Ff 0 /V (Ingrid Solberg) /DV () /DA (/Helv 12 Tf 0 g) "
                "/AP << /N 20 0 R >> /MK << >> >>");
  // Off by /V, /AS and the `ticked` given to order_form, though a drawing for /Yes is at hand.
  b.obj(11, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kExpressRect +
                " /FT /Btn /P 3 0 R /T (Express) /V /Off /DV /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) /MK << /CA (8) >> "
                "/AP << /N << /Yes 21 0 R /Off 20 0 R >> >> >>");
  // /DV differs from /V: Matt is what a reset returns to, Gloss what is chosen now.
  b.obj(12, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + kFinishRect +
                " /FT /Ch /Ff 0 /P 3 0 R /T (Finish) /Opt " + kFinishes +
                " /V (Gloss) /DV (Matt) /DA (/Helv 12 Tf 0 g) /AP << /N 20 0 R >> /MK << >> >>");
  b.obj(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.obj(14, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Name /ZaDb >>");
  // Shared by the name, the list and the box's /Off state. Its /BBox has the size of the name
  // field only; the list is 120 x 70.
  b.obj(20, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 220 24] /Resources << >>"));
  b.obj(21, stream("BT /ZaDb 24 Tf 0 g 4 5 Td (8) Tj ET\n",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 14 0 R >> >>"));
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

QByteArray chained_links_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 300 400] >>");
  const char* words[] = {"One", "Two", "Three"};
  for (int i = 0; i < 3; ++i) {
    // Page i is object 3 + 2i with its content at 4 + 2i, so the pages are 3, 5 and 7, and the
    // font follows at 9. Only the first page has links; the page size is inherited from object 2.
    b.obj(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents " +
                         std::to_string(4 + 2 * i) + " 0 R" + (i == 0 ? " /Annots [10 0 R 11 0 R 13 0 R]" : "") + " >>");
    b.obj(4 + 2 * i, stream("BT /F1 20 Tf 40 350 Td (" + std::string(words[i]) + ") Tj ET\n"));
  }
  b.obj(9, kHelv);
  // A web address followed by an array of two further actions. The page in /D is a number counted
  // from 0, so 1 and 2 mean the second and third pages; such numbers go stale when pages are moved
  // or removed, with no reference to follow.
  b.obj(10, "<< /Type /Annot /Subtype /Link /Rect [40 200 120 220] /Border [0 0 0] /A << /S /URI "
            "/URI (https://example.org/) /Next [<< /S /GoTo /D [1 /Fit] >> << /S /GoTo /D [2 /Fit] >>] >> >>");
  // Three jumps in a row that name their targets in different ways: the second page by reference,
  // the third by number, then a last action held in an object of its own.
  b.obj(11, "<< /Type /Annot /Subtype /Link /Rect [40 160 120 180] /Border [0 0 0] /A << /S /GoTo /D [5 0 R /Fit] "
            "/Next << /S /GoTo /D [2 /XYZ null null 0] /Next 12 0 R >> >> >>");
  // No annotation, and so not in /Annots: it is reached only through the end of object 11's chain.
  b.obj(12, "<< /S /GoTo /D [1 /FitH 300] >>");
  // A GoTo to page 3 between two URIs, all given directly.
  b.obj(13, "<< /Type /Annot /Subtype /Link /Rect [40 120 120 140] /Border [0 0 0] /A << /S /URI /URI (https://example.org/a) "
            "/Next << /S /GoTo /D [2 /Fit] /Next << /S /URI /URI (https://example.org/b) >> >> >> >>");
  b.end_section(false);
  return b.bytes();
}
