#include "support/form_pdfs.h"

#include "support/pdf_bytes.h"

#include <string>

namespace {

std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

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
  return stream(data, " /Type /XObject /Subtype /Form /BBox [0 0 " + num(v.urx - v.llx) + " " + num(v.ury - v.lly) +
                          "] /Resources " + resources);
}

// What a viewer draws for a text value: the value on the left of the box, as form fillers write it.
std::string drawn_value(const FormValue& v, const std::string& font, double size) {
  return "/Tx BMC\nq 1 1 " + num(v.urx - v.llx - 2) + " " + num(v.ury - v.lly - 2) + " re W n\nBT " + font + " " +
         num(size) + " Tf 0 g 2 " + num((v.ury - v.lly - size) / 2 + 2) + " Td (" + v.word.toStdString() +
         ") Tj ET\nQ\nEMC\n";
}

// A page's content: its marker word in the upper left, in /F1.
std::string marker_content(const FormPdf& f, int page) {
  return "BT /F1 20 Tf 40 " + num(f.h - 50) + " Td (" + f.markers[page - 1].toStdString() + ") Tj ET\n";
}

std::string page(const FormPdf& f, const std::string& contents, const std::string& annots, const std::string& res) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(f.w) + " " + num(f.h) + "] /Resources " + res +
         " /Contents " + contents + " /Annots " + annots + " >>";
}

const std::string kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const std::string kZaDb = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>";
const std::string kCour = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";

// Rows of a page where widgets stand, from the top.
FormValue row(int page, int i, const QString& word, bool printed = true) {
  const double top = 314 - 40 * i;
  return {page, word, 40, top - 24, 260, top, printed};
}

}  // namespace

FormPdf office_form() {
  FormPdf f;
  f.name = "office_form";
  f.what = "office-suite export: empty appearance streams, /NeedAppearances true";
  f.markers = {"Applicant", "Remarks"};
  f.da = "/Helv 0 Tf 0 g";
  const FormValue name = row(1, 0, "Margarethe"), city = row(1, 1, "Ravenna"), colour = row(1, 2, "Cobalt");
  const FormTick tick{1, 40, 120, 70, 150, QColor(20, 170, 170)};
  f.values = {name, city, colour};
  f.ticks = {tick};
  f.fields = {{"Name", "(Margarethe)", "/Helv 12 Tf 0 g"},
              {"City", "(Ravenna)", "/Helv 12 Tf 0 g"},
              {"Colour", "(Cobalt)", "/Helv 12 Tf 0 g"},
              {"Agree", "/Yes", "/ZaDb 0 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 30 0 R /Lang (en-GB) >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  b.obj(3, page(f, "4 0 R", "[10 0 R 12 0 R 14 0 R 16 0 R]", "<< /Font << /F1 5 0 R >> >>"));
  b.obj(4, stream(marker_content(f, 1)));
  b.obj(5, kHelv);
  // A page without fields.
  b.obj(6,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 7 0 R >>");
  b.obj(7, stream(marker_content(f, 2)));
  auto text = [&](int n, const FormValue& v, const std::string& name, const std::string& extra) {
    return "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + rect(v) + " /FT /Tx /P 3 0 R /T (" + name + ") /Ff 0 /V (" +
           v.word.toStdString() + ") /DV () /DA (/Helv 12 Tf 0 g) /AP << /N " + std::to_string(n + 1) +
           " 0 R >> /MK << >>" + extra + " >>";
  };
  b.obj(10, text(10, name, "Name", ""));
  b.obj(11, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 220 24] /Resources << >>"));
  b.obj(12, text(12, city, "City", ""));
  b.obj(13, appearance(city, "/Tx BMC\nEMC\n"));
  b.obj(14, "<< /Type /Annot /Subtype /Widget /F 4 /Rect " + rect(colour) +
                " /FT /Ch /Ff 131072 /P 3 0 R /T (Colour) /Opt [(Cobalt) (Saffron) (Umber)] /V (Cobalt) /DV (Saffron) "
                "/DA (/Helv 12 Tf 0 g) /AP << /N 15 0 R >> /MK << >> >>");
  b.obj(15, appearance(colour, "/Tx BMC\nEMC\n"));
  b.obj(16,
        "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 120 70 150] /FT /Btn /P 3 0 R /T (Agree) /V /Yes /DV /Off "
        "/AS /Yes /DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 17 0 R /Off 18 0 R >> >> /MK << /CA (4) >> >>");
  b.obj(17, stream("q 0.078 0.667 0.667 rg 0 0 30 30 re f Q\nBT /ZaDb 20 Tf 0 g 6 8 Td (4) Tj ET\n",
                   " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /ZaDb 32 0 R >> >>"));
  b.obj(18, stream("", " /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << >>"));
  b.obj(30,
        "<< /Fields [10 0 R 12 0 R 14 0 R 16 0 R] /NeedAppearances true "
        "/DR << /Font << /Helv 31 0 R /ZaDb 32 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(31, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>");
  b.obj(32, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Name /ZaDb >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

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
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (surname) /V (Kowalczyk) /Rect " + rect(surname) +
                " /F 4 /P 3 0 R >>");
  b.obj(11, "<< /FT /Tx /T (total) /V (Quarante) /Kids [12 0 R 13 0 R] >>");
  b.obj(12, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect " + rect(first) + " /F 4 /P 3 0 R >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect " + rect(second) + " /F 4 /P 5 0 R >>");
  b.obj(20, "<< /Fields [10 0 R 11 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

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
  b.obj(11, widget(hidden, "hidden", " /F 6"));
  b.obj(12, widget(veiled, "veiled", " /F 2 /AP << /N 13 0 R >>"));
  b.obj(13, appearance(veiled, drawn_value(veiled, "/Helv", 12), res));
  b.obj(14, widget(screen, "screen", " /F 0 /AP << /N 15 0 R >>"));
  b.obj(15, appearance(screen, drawn_value(screen, "/Helv", 12), res));
  b.obj(16, widget(unprinted, "unprinted", ""));
  b.obj(30,
        "<< /Fields [10 0 R 11 0 R 12 0 R 14 0 R 16 0 R] /NeedAppearances true /DR << /Font << /Helv 31 0 R >> >> "
        "/DA (/Helv 0 Tf 0 g) >>");
  b.obj(31, kHelv);
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}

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

std::vector<FormPdf> placed_forms() { return {office_form(), pdftex_form(), handwritten_form(), flagged_form()}; }
