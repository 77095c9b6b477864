/*
 * Writes one-page PDFs, each 300 x 420, with markup annotations in the forms that different
 * producers and hostile files give them. Apart from the stamps and text widgets of
 * inline_markup_pdf, the annotations have no /AP, so their look has to be worked out from entries
 * such as /QuadPoints, /L, /BS and /LE. Object numbers are fixed by hand and cross-referenced in
 * the text, so a number changed in one place has to follow in the others. Each builder fills a
 * PdfBytes, closes its only section and returns the bytes.
 */
#include "support/markup_pdfs.h"

#include "support/pdf_bytes.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

// Asks for 200 annotations of 14 lines each, 2,800 waves in all, each 9,000,000 long. That is
// 30,000 times the width of the page, so the work is huge unless the wave is cut to what the page
// shows.
QByteArray hostile_squiggly_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string content = "BT /F1 10 Tf\n";
  for (int line = 0; line < 14; ++line)
    content += "1 0 0 1 20 " + std::to_string(402 - 28 * line) + " Tm (Text a reviewer underlined) Tj\n";
  content += "ET\n";
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots 6 0 R >>");
  b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // The content ends in a line break that /Length counts, so endstream follows it directly.
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  std::string refs;
  for (int i = 0; i < 200; ++i) {
    std::string quads;
    for (int line = 0; line < 14; ++line) {
      const std::string top = std::to_string(412 - 28 * line), bottom = std::to_string(400 - 28 * line);
      quads += "0 " + top + " 9000000 " + top + " 0 " + bottom + " 9000000 " + bottom + " ";
    }
    b.obj(10 + i, "<< /Type /Annot /Subtype /Squiggly /F 4 /C [0 0.6 0] /Rect [0 30 9000000 412] /QuadPoints [" +
                      quads + "] >>");
    refs += std::to_string(10 + i) + " 0 R ";
  }
  // Object 6 is written after the annotations because its list of references is gathered while
  // they are made.
  b.obj(6, "[" + refs + "]");
  b.end_section(false);
  return b.bytes();
}

// Keeps a few large values as objects of their own and has 3,000 annotations refer to them. The
// file stays small, but reading the values afresh for each annotation multiplies the work a
// thousandfold.
QByteArray shared_markup_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::string content = "BT /F1 12 Tf 1 0 0 1 22 384 Tm (Reviewed text) Tj ET\n0 g 20 20 40 40 re f\n";
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots 6 0 R >>");
  b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  std::string strings;
  // Strings stand where /QuadPoints should hold numbers, so no quad comes of them. A thousand
  // highlights share this array, which makes 100 million items if each reads it through.
  for (int i = 0; i < 100000; ++i) strings += "(x) ";
  b.obj(7, "[" + strings + "]");
  b.obj(8, "[(a) (b) (c) (d)]");
  std::string paths;
  // Each of the 10,000 paths is the same array of four strings, so one Ink annotation leads to
  // 40,000 items and the thousand of them to 40 million.
  for (int i = 0; i < 10000; ++i) paths += "8 0 R ";
  b.obj(9, "[" + paths + "]");
  // One unbroken word of 200,000 letters for a box 20 wide, shared by a thousand FreeText
  // annotations.
  b.obj(10, "(" + std::string(200000, 'W') + ")");
  // The one well-formed highlight, first in /Annots, over the page's text.
  b.obj(11, "<< /Type /Annot /Subtype /Highlight /F 4 /C [1 1 0] /Rect [20 380 200 400] "
            "/QuadPoints [20 400 200 400 20 380 200 380] >>");
  std::string refs = "11 0 R ";
  for (int i = 0; i < 3000; ++i) {
    const int n = 100 + i;
    // Takes the three kinds in turn, a thousand of each, as objects 100 to 3099.
    switch (i % 3) {
      case 0: b.obj(n, "<< /Type /Annot /Subtype /Highlight /F 4 /C [1 0 0] /Rect [0 0 300 420] /QuadPoints 7 0 R >>"); break;
      case 1: b.obj(n, "<< /Type /Annot /Subtype /Ink /F 4 /C [1 0 0] /Rect [0 0 300 420] /InkList 9 0 R >>"); break;
      default:
        b.obj(n, "<< /Type /Annot /Subtype /FreeText /F 4 /Rect [100 100 120 120] /DA (/Helv 10 Tf 1 0 0 rg) "
                 "/Contents 10 0 R >>");
    }
    refs += std::to_string(n) + " 0 R ";
  }
  b.obj(6, "[" + refs + "]");
  b.end_section(false);
  return b.bytes();
}

namespace {

// Lines of text (black bars, as filled glyphs print) under markup, and a marker word.
std::string marked_text(const std::vector<std::pair<double, double>>& bars, const char* marker) {
  // A pair gives a bar's lower edge and its right edge; its left edge is 22. So {387, 138} is a
  // bar 116 wide and 6 high, from y = 387 to 393.
  std::string content;
  for (const auto& [y, x1] : bars)
    content += "0 g 22 " + std::to_string(y) + " " + std::to_string(x1 - 22) + " 6 re f\n";
  return content + "BT /F1 9 Tf 20 20 Td (" + marker + ") Tj ET\n";
}

}  // namespace

QByteArray pdfcomment_markup_pdf() {
  PdfBytes b("%PDF-1.5\n%\xd0\xd4\xc5\xd8\n");
  // pdfTeX's text: a q the page never closes, a bar where each commented line's words stand.
  const std::string content =
      "q 1 0 0 1 0 0 cm\n" + marked_text({{387, 138}, {360, 138}, {335, 138}, {308, 138}, {44, 280}, {70, 190}}, "MARKUPLATEX");
  // A stream can't be held in an object stream, so the content is the one object written plainly;
  // the others are packed.
  b.obj(3, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  b.packed(2, "<<\n/Type /Page\n/Contents 3 0 R\n/Resources 1 0 R\n/MediaBox [0 0 300 420]\n/Parent 8 0 R\n"
              "/Annots [ 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R ]\n>>");
  b.packed(1, "<<\n/Font << /F1 4 0 R >>\n/ProcSet [ /PDF /Text ]\n>>");
  b.packed(4, "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>");
  // pdfcomment's dictionary, then what pdfTeX adds: the /Rect of the zero-sized box it was set in.
  auto comment = [&](int num, const std::string& entries, const std::string& rect) {
    // The entries follow /Subtype directly and so have to begin with the type's name, as in
    // /Highlight. The /Rect comes separately because it often disagrees with the geometry in the
    // entries.
    b.packed(num, "<<\n/Type /Annot\n/Subtype" + entries +
                      "/T(Reviewer)/Subj(Comment)/Contents(Please check)/M(D:20260112093000+01'00')"
                      "/CreationDate(D:20260112093000+01'00')/F 4\n/Rect [" + rect + "]\n>>");
  };
  // The /Rect is a single point, so the marked area can only be taken from /QuadPoints.
  comment(10, "/Highlight/QuadPoints[20.004 400.004 140.004 400.004 20.004 380.004 140.004 380.004]/C[1 1 0]/CA 1",
          "20.004 384.104 20.004 384.104");
  comment(11, "/Underline/QuadPoints[20.004 370.004 140.004 370.004 20.004 355.004 140.004 355.004]/C[0 0 1]",
          "20.004 357.104 20.004 357.104");
  comment(12, "/StrikeOut/QuadPoints[20.004 345.004 140.004 345.004 20.004 330.004 140.004 330.004]/C[1 0 0]",
          "20.004 332.104 20.004 332.104");
  comment(13, "/Squiggly/QuadPoints[20.004 320.004 140.004 320.004 20.004 302.004 140.004 302.004]/C[0 0.6 0]",
          "20.004 305.104 20.004 305.104");
  // The side line beside the commented lines.
  comment(14, "/Line/L[150.004 302.004 150.004 400.004]/LE[/None/None]/BS<</W 2/S/S>>/C[1 0 1]",
          "150.004 302.004 150.004 302.004");
  // From here on the /Rect varies: all zeros, then all -1, then the line's end points without room
  // for its stroke of 8, then one that matches the quad exactly.
  comment(15, "/Line/L[160 395 280 395]/BS<</W 4/S/S>>/C[1 0 0]", "0 0 0 0");
  comment(16, "/Highlight/QuadPoints[160 370 280 370 160 350 280 350]/C[1 0.5 0]", "-1 -1 -1 -1");
  comment(17, "/Line/L[165 305 275 335]/BS<</W 8/S/S>>/C[0 0 1]", "165 305 275 335");
  comment(18, "/Highlight/QuadPoints[165 270 275 270 165 250 275 250]/C[0 1 1]", "165 250 275 270");
  // What attackers add: an underline far wider than any page, a square's border wider than its box.
  comment(19, "/Underline/QuadPoints[-9000000 52 9000000 52 -9000000 42 9000000 42]/C[0 0.6 0]",
          "-9000000 42 9000000 52");
  // The box is 80 x 40 and the border 5000. The bar at y = 70 ends at x = 190, ten short of the
  // box, so a border that spills over would reach it.
  comment(20, "/Square/BS<</W 5000/S/S>>/C[1 0 0]", "200 65 280 105");
  b.packed(8, "<<\n/Type /Pages\n/Count 1\n/Kids [ 2 0 R ]\n>>");
  b.packed(9, "<<\n/Type /Catalog\n/Pages 8 0 R\n>>");
  // The catalog is object 9 here, not 1 as in the builders that set no root, because object 1
  // holds the page's resources.
  b.root(9);
  b.end_section(true);
  return b.bytes();
}

QByteArray pypdf_markup_pdf() {
  PdfBytes b("%PDF-1.3\n%\xe2\xe3\xcf\xd3\n");
  b.obj(1, "<<\n/Producer (pypdf)\n>>");
  b.obj(2, "<<\n/Type /Pages\n/Count 1\n/Kids [ 4 0 R ]\n>>");
  b.obj(3, "<<\n/Type /Catalog\n/Pages 2 0 R\n>>");
  b.root(3);
  const std::string content = marked_text({{70, 190}, {110, 190}}, "MARKUPPYPDF");
  b.obj(4, "<<\n/Type /Page\n/Resources <<\n/Font <<\n/F1 6 0 R\n>>\n>>\n/MediaBox [ 0 0 300 420 ]\n"
           "/Contents 5 0 R\n/Parent 2 0 R\n/Annots [ 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R ]\n>>");
  b.obj(5, "<<\n/Length " + std::to_string(content.size()) + "\n>>\nstream\n" + content + "endstream");
  b.obj(6, "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>");
  // Its annotation classes' entries, a print flag and colour set by the caller.
  auto annot = [&](int num, const std::string& entries) {
    b.obj(num, "<<\n/Type /Annot\n" + entries + "\n/F 4\n>>");
  };
  // The /Rect follows the end points exactly, so it has no height for this level line and no width
  // for the upright one after it. Neither leaves room for the stroke.
  annot(7, "/Subtype /Line\n/Rect [ 20 395 140 395 ]\n/L [ 20 395 140 395 ]\n/LE [ /None /None ]\n"
           "/IC [ 0.5 0.5 0.5 ]\n/Contents ()\n/C [ 1 0 0 ]\n/BS <<\n/W 3\n>>");
  annot(8, "/Subtype /Line\n/Rect [ 150 250 150 400 ]\n/L [ 150 250 150 400 ]\n/LE [ /None /None ]\n"
           "/IC [ 0.5 0.5 0.5 ]\n/Contents ()\n/C [ 0 0 1 ]\n/BS <<\n/W 2\n>>");
  // Has no /BS, so the standard border width of 1 applies.
  annot(9, "/Subtype /PolyLine\n/Vertices [ 20 350 80 350 140 350 ]\n/Rect [ 20 350 140 350 ]\n/C [ 1 0 1 ]");
  annot(10, "/Subtype /Ink\n/InkList [ [ 20 310 80 310 140 310 ] ]\n/Rect [ 20 310 140 310 ]\n/C [ 0 0.6 0 ]\n"
            "/BS <<\n/W 3\n>>");
  // The /Rect is only the first vertex, while the polygon reaches x = 275 and y = 370.
  annot(11, "/Subtype /Polygon\n/Vertices [ 165 270 275 270 220 370 ]\n/IT /PolygonCloud\n/Rect [ 165 270 165 270 ]\n"
            "/C [ 0 0 1 ]");
  // What attackers add.
  annot(12, "/Subtype /Highlight\n/QuadPoints [ -9000000 76 9000000 76 -9000000 68 9000000 68 ]\n"
            "/Rect [ -9000000 68 9000000 76 ]\n/C [ 1 1 0 ]");
  // The bar at y = 110 ends at x = 190, left of this box, and shows whether the border stays
  // inside it.
  annot(13, "/Subtype /Square\n/Rect [ 200 95 280 135 ]\n/C [ 1 0 0 ]\n/BS <<\n/W 5000\n>>");
  b.end_section(false);
  return b.bytes();
}

namespace {

// An annotation's entries with each "$n" made the number x + n.
std::string at_x(const std::string& entries, int x) {
  // With x = 160, "[$0 380 $120 400]" becomes "[160 380 280 400]". Numbers without a $ stay as
  // they are, so heights are written plainly. At least one digit has to follow each $, or
  // std::stoi throws.
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] != '$') {
      out += entries[i];
      continue;
    }
    size_t end = i + 1;
    while (end < entries.size() && std::isdigit(static_cast<unsigned char>(entries[end]))) ++end;
    out += std::to_string(x + std::stoi(entries.substr(i + 1, end - i - 1)));
    // Stops on the last digit, since the loop's own step moves past it.
    i = end - 1;
  }
  return out;
}

// A 300 x 420 page (object 3) of `content` (object 5) in Helvetica as /F1 (object 4), under `annots`.
void page_objects(PdfBytes& b, const std::string& content, const std::string& annots) {
  // Takes objects 3, 4 and 5 and expects the caller to write 1 and 2. The content has to end in a
  // line break, because endstream follows it directly.
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [" + annots + "] >>");
  b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
}

}  // namespace

QByteArray line_endings_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::string content = "BT /F1 9 Tf 20 20 Td (MARKUPENDS) Tj ET\n";
  std::string refs;
  // PyMuPDF's lines once their appearance was removed: its layout, its /NM, a /Rect around the
  // line grown by the ends it drew.
  const char* const fitz[] = {"OpenArrow", "ClosedArrow", "Circle"};
  for (int i = 0; i < 3; ++i) {
    // Rows stand 34 apart from y = 392 down. The /Rect is the line from 60 to 240 grown by 8 on
    // each side, so row 0 has 52 384 248 400.
    const std::string y = std::to_string(392 - 34 * i), lo = std::to_string(392 - 34 * i - 8),
                      hi = std::to_string(392 - 34 * i + 8), le = fitz[i];
    b.obj(10 + i, "<</Type/Annot/Subtype/Line/Rect[52 " + lo + " 248 " + hi + "]/BS<</W 2/S/S>>/C[1 0 0]/IC[0 0 1]"
                  "/F 4/L[60 " + y + " 240 " + y + "]/LE[/" + le + "/" + le + "]/NM(fitz-L" + std::to_string(i) +
                  ")/P 3 0 R/M(D:20260112093000+01'00')>>");
    refs += std::to_string(10 + i) + " 0 R ";
  }
  // Lines written by hand: a point /Rect, the width in /Border, a dash, /LE by reference.
  const char* const hand[] = {"Square", "Diamond", "Butt", "Slash", "ROpenArrow", "RClosedArrow"};
  // Starts at 3 to carry on the rows and the numbers of the loop above: objects 13 to 18, with the
  // last row at y = 120.
  for (int i = 3; i < 9; ++i) {
    const std::string y = std::to_string(392 - 34 * i), le = hand[i - 3];
    // Row 5 (Butt) is dashed, row 4 (Diamond) gives a plain /Border, and the rest use /BS. The
    // width is 2 in each case, so only the way it is written differs.
    const std::string border = i == 5 ? "/Border [0 0 2 [6 2]]" : i == 4 ? "/Border [0 0 2]" : "/BS << /W 2 >>";
    // Row 6 takes its endings from object 30, so its own name in the list goes unused here; the
    // Slash at its end comes from that object.
    const std::string ends = i == 6 ? "/LE 30 0 R" : "/LE [/" + le + " /" + le + "]";
    b.obj(10 + i, "<< /Type /Annot /Subtype /Line /F 4 /C [1 0 0] /IC [0 0 1] " + border + " " + ends +
                      " /L [60 " + y + " 240 " + y + "] /Rect [60 " + y + " 60 " + y + "] >>");
    refs += std::to_string(10 + i) + " 0 R ";
  }
  // Its start is the array itself (an object that refers to itself): no ending there, as viewers take it.
  b.obj(30, "[30 0 R /Slash]");
  // pdfcomment's polyline comment: filled circle where it starts, its arrow where it ends.
  b.obj(20, "<</Type/Annot/Subtype/PolyLine/Vertices[20 45 100 85 180 50 270 80]/LE[/Circle/OpenArrow]/IC[1 1 0]"
            "/BS<</W 1.5/S/S>>/C[0 0.6 0]/T(Reviewer)/Contents(Path)/F 4\n/Rect [20 45 20 45]>>");
  refs += "20 0 R";
  page_objects(b, content, refs);
  b.end_section(false);
  return b.bytes();
}


// Writes each mark twice: as an object of its own in a column from x = 10, and directly inside
// /Annots in a column from x = 160. The two columns should look alike, so a difference shows a
// mark lost for the way it was written.
QByteArray inline_markup_pdf() {
  PdfBytes b;
  const std::vector<std::string> marks = {
      "/Subtype /Highlight /F 4 /C [1 1 0] /Rect [$0 380 $120 400] /QuadPoints [$0 400 $120 400 $0 380 $120 380]",
      "/Subtype /Line /F 4 /C [1 0 0] /IC [0 0 1] /BS << /W 2 >> /LE [/ClosedArrow /Circle] /L [$10 350 $110 350] "
      "/Rect [$0 340 $120 360]",
      "/Subtype /Square /F 4 /C [0 0.6 0] /IC [1 0.8 0.8] /BS << /W 3 >> /Rect [$0 290 $120 330]",
      "/Subtype /FreeText /F 4 /DA (/Helv 10 Tf 0 0 1 rg) /Contents (Check the bleed) /Rect [$0 240 $120 275]",
      "/Subtype /Ink /F 4 /C [1 0 1] /BS << /W 3 >> /InkList [[$5 190 $60 225 $115 190]] /Rect [$0 185 $120 230]",
      // Their own appearances, by reference: a stamp, a text widget.
      "/Subtype /Stamp /F 4 /Name /Approved /AP << /N 6 0 R >> /Rect [$0 130 $120 170]",
      "/Subtype /Widget /FT /Tx /T (note$0) /V (Kept) /F 4 /AP << /N 7 0 R >> /Rect [$0 80 $120 110]",
      // Hidden: stays off.
      "/Subtype /Highlight /F 6 /C [1 0 0] /Rect [$0 50 $120 70] /QuadPoints [$0 70 $120 70 $0 50 $120 50]",
  };
  std::string annots;
  for (size_t i = 0; i < marks.size(); ++i) {
    // The objects run from 20 in the order of marks, which makes the text widget 26, the number
    // /AcroForm lists in /Fields. Moving a mark means changing that number too.
    b.obj(int(20 + i), "<< /Type /Annot " + at_x(marks[i], 10) + " /P 3 0 R >>");
    annots += std::to_string(20 + i) + " 0 R ";
  }
  // These copies have no object number and no /P. The widget's name holds a $0 as well, so the
  // fields are note10 and note160 and don't clash.
  for (const std::string& mark : marks) annots += "<< /Type /Annot " + at_x(mark, 160) + " >> ";
  // Puts a black box under the highlight in each column, so that a highlight painted over the page
  // instead of multiplied would hide it.
  const std::string content = "0 g 30 385 20 10 re f 180 385 20 10 re f BT /F1 9 Tf 20 20 Td (INLINEMARKS) Tj ET\n";
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [26 0 R] /DA (/Helv 0 Tf 0 g) "
           "/DR << /Font << /Helv 4 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  page_objects(b, content, annots);
  const std::string stamp = "0 0.5 0 rg 0 0 120 40 re f 1 g 10 10 100 20 re f";
  // The /BBox has the same size as the stamp's /Rect, 120 x 40, so the form is placed without
  // scaling; the widget's form below matches its 120 x 30 in the same way. Both columns share the
  // two forms.
  b.obj(6, "<< /Type /XObject /Subtype /Form /BBox [0 0 120 40] /Length " + std::to_string(stamp.size()) +
               " >>\nstream\n" + stamp + "\nendstream");
  const std::string field = "/Tx BMC 1 0 1 rg 2 2 116 26 re f EMC";
  b.obj(7, "<< /Type /XObject /Subtype /Form /BBox [0 0 120 30] /Length " + std::to_string(field.size()) +
               " >>\nstream\n" + field + "\nendstream");
  b.end_section(false);
  return b.bytes();
}
