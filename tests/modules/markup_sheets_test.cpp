// Markup without an appearance of its own (highlights, underlines, squiggly underlines,
// strike-outs, lines, squares, circles, polygons, polylines, ink, free text, notes, stamps, file
// attachments), as annotating tools save it, prints where its page is placed on a sheet as a viewer
// prints the page: judged by pixels against poppler's render of the input page (a highlight's
// extent against Ghostscript's print of it, whose arcs at its ends a RIP draws). Hidden and
// non-printing markup stays off the paper; broken markup draws what it can and never costs the
// page; what markup draws stays within its /Rect where that defines its shape, else as far as its
// own geometry reaches, and a page's markup draws within one budget however it is written; lines
// end as poppler ends them, and marks written inside /Annots print as their twins by reference.
// Pages copied whole keep such markup as it came.
#include "support/markup_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_bytes.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_markup.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>
#include <QFileInfo>
#include <QRectF>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kW = 300, kH = 420;  // the annotated page
const char* const kMarker = "MARKUPPAGE";
const char* const kTextMarker = "NOTESPAGE";

// What a sample point (or area) of the page must show on a sheet.
struct Probe {
  const char* what;
  double x, y;  // on the input page, points from its lower left
  enum Kind {
    AsPoppler,  // what poppler shows there in the input (and that is not blank)
    Blank,      // nothing, as in the input
    Off,        // nothing, whatever poppler shows (its screen render shows what does not print)
    Colour,     // this colour
    Ink,        // in the area to (x1, y1), what is inked in this colour lies where poppler inks it
    Printed,    // the same, where Ghostscript prints it (a highlight's ends: poppler rounds them further)
    Shows,      // in the area to (x1, y1), something shows, as poppler shows something there
  } kind;
  QColor colour = {};
  double x1 = 0, y1 = 0;
  double ends = 0;  // Ink: how much farther its left and right edges may lie from poppler's
};

// One page of markup as annotating tools save it without appearances: in an object stream with a
// cross-reference stream, each with its author, dates, name and a popup; a black bar under the
// highlight (a highlight multiplies), the page's own drawing leaving its state open.
QByteArray markup_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::vector<std::string> annots = {
      // Highlight, top edge first as most producers write it.
      "/Subtype /Highlight /F 4 /C [1 1 0] /CA 1 /Rect [16 378 144 402] /QuadPoints [20 400 140 400 20 380 140 380]",
      "/Subtype /Underline /F 4 /C [0 0 1] /Rect [19 354 141 371] /QuadPoints [20 370 140 370 20 355 140 355]",
      "/Subtype /StrikeOut /F 4 /C [1 0 0] /Rect [19 329 141 346] /QuadPoints [20 345 140 345 20 330 140 330]",
      "/Subtype /Squiggly /F 4 /C [0 0.6 0] /Rect [19 301 141 321] /QuadPoints [20 320 140 320 20 302 140 302]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [156 389 284 401] /L [160 395 280 395] /BS << /Type /Border /W 4 /S /S >>",
      "/Subtype /Square /F 4 /C [0 0 1] /IC [1 1 0] /Rect [160 300 280 370] "
      "/BS << /W 6 /S /D /D [6 3] >>",
      "/Subtype /Circle /F 4 /C [0 0 0 1] /IC [0 1 1 0] /CA 0.5 /Rect [160 200 280 280] /BS << /W 4 >>",
      "/Subtype /Polygon /F 4 /C [0.5] /IC [0 1 0] /Rect [15 195 145 295] /Vertices [20 200 140 200 80 290] "
      "/Border [0 0 3]",
      "/Subtype /PolyLine /F 4 /C [1 0 1] /IC [0 0 1] /Rect [15 145 145 195] /Vertices [20 150 80 190 140 150] "
      "/BS << /W 3 >>",
      "/Subtype /Ink /F 4 /C [0 0 1] /Rect [155 145 285 195] /InkList [[160 150 220 190 280 150] [160 170 280 170]] "
      "/BS << /W 5 >>",
      // Text running up the page: its top edge is the left one.
      "/Subtype /Highlight /F 4 /C [1 0.5 0] /Rect [283 199 297 381] /QuadPoints [284 200 284 380 296 200 296 380]",
      "/Subtype /Underline /F 4 /C [1 0 0] /Rect [1 199 15 281] /QuadPoints [2 200 2 280 14 200 14 280]",
      // Hidden, and one without the print flag (shown on screen, never printed).
      "/Subtype /Highlight /F 6 /C [1 0 0] /Rect [20 100 140 120] /QuadPoints [20 120 140 120 20 100 140 100]",
      "/Subtype /Square /C [0 1 1] /IC [0 1 1] /Rect [160 100 280 120]",
      // The corners counterclockwise from the bottom left: underlined at the bottom all the same.
      "/Subtype /Underline /F 4 /C [0 0.6 0] /Rect [19 59 141 81] /QuadPoints [20 60 140 60 140 80 20 80]",
  };
  std::string refs;
  int n = 10;
  for (const std::string& a : annots) {
    const int num = n++;
    const int popup = n++;
    b.packed(num, "<< /Type /Annot " + a + " /P 3 0 R /T (Reviewer) /NM (" + std::to_string(num) +
                      ") /M (D:20260112093000+01'00') /CreationDate (D:20260112093000+01'00') /Popup " +
                      std::to_string(popup) + " 0 R >>");
    b.packed(popup, "<< /Type /Annot /Subtype /Popup /F 28 /Open false /Parent " + std::to_string(num) +
                        " 0 R /Rect [300 300 400 400] >>");
    refs += std::to_string(num) + " 0 R " + std::to_string(popup) + " 0 R ";
  }
  const std::string content = "q 0 g 60 385 10 10 re f BT /F1 9 Tf 20 20 Td (" + std::string(kMarker) + ") Tj ET\n";
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [" + refs + "] >>");
  b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  b.end_section(true);
  return b.bytes();
}

// A page of the markup viewers draw from its text and names: free text (wrapped in a font the file
// does not have, centred in the file's own Times, right-aligned at size 0, dashed over three
// lines), notes, file attachments and stamps, as office suites and annotating tools save them
// without appearances, in an object stream, a border and a text by reference, the page's q left
// open; the form's resources hold its fonts, unembedded as such suites write them.
QByteArray text_markup_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DA (/Helv 0 Tf 0 g) "
           "/DR << /Font << /Helv 6 0 R /TiRo 7 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::vector<std::string> annots = {
      "/Subtype /FreeText /F 4 /C [1 1 0.6] /BS 8 0 R /Rect [15 330 175 405] /DA (/Arial 12 Tf 0 0 1 rg) "
      "/Contents 9 0 R",
      "/Subtype /FreeText /F 4 /Q 1 /Rect [15 250 175 320] /DA (/TiRo 14 Tf 0.6 0 0 rg) /Contents (Centred in Times)",
      "/Subtype /FreeText /F 4 /Q 2 /Border [0 0 0] /IC [0.8 1 0.8] /Rect [15 170 175 240] /DA (/Helv 0 Tf 0 g) "
      "/Contents (Right at size 0)",
      "/Subtype /FreeText /F 4 /BS << /W 3 /S /D /D [4 2] >> /Rect [15 90 175 160] /DA (0 0 0.6 rg /Helv 11 Tf) "
      "/Contents (First line\\rSecond line\\nThird line)",
      "/Subtype /Text /F 28 /C [1 0 0] /Name /Comment /Rect [190 380 214 404] /Contents (Check)",
      "/Subtype /Text /F 4 /Rect [230 340 290 404] /Contents (A note)",
      "/Subtype /Text /F 4 /C [0 0 1] /Name /Key /Rect [190 340 206 356]",
      "/Subtype /FileAttachment /F 4 /C [0 0 1] /Name /Paperclip /Rect [190 260 230 320] /FS (proof.txt)",
      "/Subtype /FileAttachment /F 4 /C [0 0.6 0] /Name /Graph /Rect [250 290 270 320] "
      "/FS << /Type /Filespec /F (run.csv) >>",
      "/Subtype /Stamp /F 4 /Name /Approved /Rect [185 170 295 240]",
      "/Subtype /Stamp /F 4 /Name /NotApproved /Rect [185 90 295 150]",
      // Not printing: shown on screen only.
      "/Subtype /FreeText /Rect [185 20 295 60] /IC [1 0 0] /DA (/Helv 12 Tf 1 0 0 rg) /Contents (Screen only)",
  };
  std::string refs;
  int n = 10;
  for (const std::string& a : annots) {
    b.packed(n, "<< /Type /Annot " + a + " /P 3 0 R /T (Reviewer) /M (D:20260112093000+01'00') >>");
    refs += std::to_string(n++) + " 0 R ";
  }
  const std::string content = "q 0 g BT /F1 9 Tf 20 20 Td (" + std::string(kTextMarker) + ") Tj ET\n";
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 6 0 R >> >> "
           "/Contents 5 0 R /Annots [" + refs + "] >>");
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  b.packed(8, "<< /Type /Border /W 2 >>");
  b.packed(9, "(Proof the colours against the signed sample first)");
  b.end_section(true);
  return b.bytes();
}

const std::vector<Probe>& probes() {
  static const std::vector<Probe> p = {
      {"highlight", 100, 390, Probe::AsPoppler},
      {"highlight's rounded end", 18, 390, Probe::AsPoppler},
      {"highlight over the black bar", 65, 390, Probe::AsPoppler},
      {"beside the highlight", 12, 390, Probe::Blank},
      {"underline", 80, 355, Probe::AsPoppler},
      {"above the underline", 80, 362, Probe::Blank},
      {"strike-out", 80, 337.5, Probe::AsPoppler},
      {"squiggly", 81, 303.5, Probe::AsPoppler},
      {"above the squiggly", 80, 312, Probe::Blank},
      {"line", 220, 395, Probe::AsPoppler},
      {"beside the line", 220, 400, Probe::Blank},
      {"square's fill", 220, 335, Probe::AsPoppler},
      {"square's dash", 165, 303, Probe::AsPoppler},
      {"square's gap", 170.5, 301.5, Probe::Blank},
      {"circle's fill", 220, 240, Probe::AsPoppler},
      {"circle's border", 162, 240, Probe::AsPoppler},
      {"outside the circle", 165, 205, Probe::Blank},
      {"polygon's fill", 80, 230, Probe::AsPoppler},
      {"polygon's border", 80, 200, Probe::AsPoppler},
      {"polyline", 50, 170, Probe::AsPoppler},
      {"inside the polyline", 80, 160, Probe::Blank},
      {"ink", 250, 170, Probe::AsPoppler},
      {"ink's other stroke", 190, 170, Probe::AsPoppler},
      {"under the ink", 220, 155, Probe::Blank},
      {"highlight up the page", 290, 290, Probe::AsPoppler},
      {"underline up the page", 14, 240, Probe::AsPoppler},
      {"beside the underline up the page", 8, 240, Probe::Blank},
      {"hidden highlight", 80, 110, Probe::Blank},
      {"square without the print flag", 220, 110, Probe::Off},
      {"counterclockwise underline", 80, 60, Probe::Colour, QColor(0, 153, 0)},
      // Poppler takes the second pair of points for the bottom edge, whatever their order.
      {"above the counterclockwise underline", 80, 80, Probe::Off},
  };
  return p;
}

const std::vector<Probe>& text_probes() {
  const QColor blue(0, 0, 255), dark_red(153, 0, 0), navy(0, 0, 153), teal(0, 76, 110), red(191, 0, 0);
  static const std::vector<Probe> p = {
      {"free text's fill", 100, 345, Probe::AsPoppler},
      {"free text's border", 16, 370, Probe::AsPoppler},
      {"beside the free text", 12, 370, Probe::Blank},
      {"free text's lines", 18, 333, Probe::Ink, blue, 172, 402},
      {"centred free text", 17, 252, Probe::Ink, dark_red, 173, 318},
      {"centred free text's border", 15.5, 285, Probe::AsPoppler},
      {"right-aligned free text at size 0", 16, 171, Probe::Ink, Qt::black, 174, 239},
      // Poppler leaves out the interior colour.
      {"free text's interior colour", 40, 200, Probe::Colour, QColor(204, 255, 204)},
      {"free text's three lines", 19, 94, Probe::Ink, navy, 171, 156},
      {"free text's dash", 17.5, 91.5, Probe::AsPoppler},
      {"note's icon", 192.5, 401.5, Probe::AsPoppler},
      {"beside the note", 218, 392, Probe::Blank},
      {"note's icon without a colour", 230, 380, Probe::Shows, {}, 254, 404},
      {"under the note's icon", 240, 360, Probe::Blank},
      {"note in a small rectangle", 192, 353.5, Probe::AsPoppler},
      // Poppler draws a note at its own size whatever its rectangle.
      {"beyond the small note's rectangle", 210, 345, Probe::Off},
      {"file attachment's icon", 195, 314, Probe::AsPoppler},
      {"beside the file attachment", 234, 290, Probe::Blank},
      {"file attachment's other icon", 251.5, 318.5, Probe::AsPoppler},
      {"stamp's border", 186.5, 205, Probe::AsPoppler},
      {"stamp's name", 190, 180, Probe::Ink, teal, 290, 230},
      {"refusing stamp's name", 190, 100, Probe::Ink, red, 290, 142},
      {"free text that does not print", 240, 40, Probe::Off},
  };
  return p;
}

// Each line ending as poppler draws it: the red of each line's stroke, and the blue its closed
// endings are filled with, inked as far as poppler inks them (without the endings, only the bare
// line's band); the polyline's green stroke and yellow circle alike.
const std::vector<Probe>& ending_probes() {
  static const std::vector<Probe> p = [] {
    struct Row {
      const char *stroke, *fill;  // no fill: an open ending
    };
    static const Row rows[] = {{"open arrows", nullptr},
                               {"closed arrows", "closed arrows' fill"},
                               {"circles", "circles' fill"},
                               {"squares", "squares' fill"},
                               {"diamonds", "diamonds' fill"},
                               {"butts", nullptr},
                               {"slashes", nullptr},
                               {"reversed open arrows", nullptr},
                               {"reversed closed arrows", "reversed closed arrows' fill"}};
    std::vector<Probe> v;
    for (int i = 0; i < 9; ++i) {
      const double y = 392 - 34 * i;
      v.push_back({rows[i].stroke, 40, y - 15, Probe::Ink, QColor(255, 0, 0), 260, y + 15});
      if (rows[i].fill) v.push_back({rows[i].fill, 40, y - 15, Probe::Ink, QColor(0, 0, 255), 260, y + 15});
    }
    v.push_back({"polyline with an arrow", 5, 35, Probe::Ink, QColor(0, 153, 0), 295, 100});
    v.push_back({"polyline's filled circle", 5, 35, Probe::Ink, QColor(255, 255, 0), 295, 100});
    return v;
  }();
  return p;
}

// The marks of the inline page, by reference at the left and written inside /Annots at the right,
// each as poppler prints it.
const std::vector<Probe>& inline_probes() {
  static const std::vector<Probe> p = [] {
    struct Side {
      double x;
      const char *highlight, *over_bar, *line, *line_fill, *square, *border, *text, *ink, *stamp, *widget, *hidden;
    };
    const Side sides[] = {
        {10, "highlight", "highlight over the bar", "line", "line's ending filled", "square's fill", "square's border",
         "free text", "ink", "stamp's appearance", "widget's appearance", "hidden highlight"},
        {160, "inline highlight", "inline highlight over the bar", "inline line", "inline line's ending filled",
         "inline square's fill", "inline square's border", "inline free text", "inline ink",
         "inline stamp's appearance", "inline widget's appearance", "inline hidden highlight"}};
    std::vector<Probe> v;
    for (const Side& s : sides) {
      const double x = s.x;
      v.push_back({s.highlight, x - 4, 376, Probe::Printed, QColor(255, 255, 0), x + 124, 404});
      v.push_back({s.over_bar, x + 30, 390, Probe::AsPoppler});
      v.push_back({s.line, x - 4, 336, Probe::Ink, QColor(255, 0, 0), x + 124, 364});
      v.push_back({s.line_fill, x - 4, 336, Probe::Ink, QColor(0, 0, 255), x + 124, 364});
      v.push_back({s.square, x + 60, 310, Probe::AsPoppler});
      v.push_back({s.border, x - 4, 286, Probe::Ink, QColor(0, 153, 0), x + 124, 334});
      v.push_back({s.text, x, 240, Probe::Ink, QColor(0, 0, 255), x + 120, 275});
      v.push_back({s.ink, x - 4, 180, Probe::Ink, QColor(255, 0, 255), x + 124, 236});
      v.push_back({s.stamp, x + 5, 135, Probe::AsPoppler});
      v.push_back({s.widget, x + 60, 95, Probe::AsPoppler});
      v.push_back({s.hidden, x + 60, 60, Probe::Blank});
    }
    return v;
  }();
  return p;
}

// pdfcomment's markup (point /Rects), a line at /Rect [0 0 0 0], a highlight placed only by its
// /QuadPoints, a stroke and a highlight's ends past a tight /Rect: each printed as far as its own
// geometry reaches, as poppler prints it; beside them the hostile shapes held to the page and to
// their /Rect.
const std::vector<Probe>& pdfcomment_probes() {
  static const std::vector<Probe> p = {
      // (Ghostscript prints nothing of it: its ends are drawn as a RIP draws them, poppler's rounder.)
      {"highlight at a point /Rect", 0, 378, Probe::Ink, QColor(255, 255, 0), 150, 402, 20.0 / 16},
      {"highlight over its text", 80, 390, Probe::AsPoppler},
      {"underline at a point /Rect", 10, 352, Probe::Ink, QColor(0, 0, 255), 150, 358},
      {"strike-out at a point /Rect", 10, 335, Probe::Ink, QColor(255, 0, 0), 150, 340},
      {"squiggly at a point /Rect", 10, 299, Probe::Ink, QColor(0, 153, 0), 150, 307},
      {"side line at a point /Rect", 146, 296, Probe::Ink, QColor(255, 0, 255), 154, 406},
      {"line at /Rect [0 0 0 0]", 150, 390, Probe::Ink, QColor(255, 0, 0), 290, 400},
      {"beside the line", 220, 400, Probe::Blank},
      {"highlight placed by its /QuadPoints alone", 150, 345, Probe::Ink, QColor(255, 128, 0), 290, 375},
      {"thick line's ends past its /Rect", 150, 290, Probe::Ink, QColor(0, 0, 255), 290, 350},
      {"highlight's rounded ends past its /Rect", 150, 245, Probe::Ink, QColor(0, 255, 255), 290, 275},
      {"beside the rounded end", 158, 260, Probe::Blank},
      {"square's border within its /Rect", 240, 85, Probe::AsPoppler},
      {"text beside the square", 100, 72, Probe::AsPoppler},
      {"above the square", 240, 110, Probe::Blank},
      {"beside the square", 290, 85, Probe::Blank},
      {"underline beyond any page", 0, 38, Probe::Ink, QColor(0, 153, 0), 300, 46},
  };
  return p;
}

// pypdf's lines, polyline and ink with a /Rect of no height or width and its polygon at a point
// /Rect, as poppler prints them; beside them the hostile shapes held to the page and to their /Rect.
const std::vector<Probe>& pypdf_probes() {
  static const std::vector<Probe> p = {
      {"horizontal line at a /Rect of no height", 10, 385, Probe::Ink, QColor(255, 0, 0), 146, 405},
      {"vertical line at a /Rect of no width", 140, 240, Probe::Ink, QColor(0, 0, 255), 160, 410},
      {"polyline at a /Rect of no height", 10, 345, Probe::Ink, QColor(255, 0, 255), 146, 355},
      {"ink at a /Rect of no height", 10, 300, Probe::Ink, QColor(0, 153, 0), 146, 320},
      {"polygon at a point /Rect", 160, 265, Probe::Ink, QColor(0, 0, 255), 290, 375},
      {"inside the polygon", 220, 300, Probe::Blank},
      {"highlight beyond any page", 250, 72, Probe::AsPoppler},
      {"highlight over its text", 100, 72, Probe::AsPoppler},
      {"square's border within its /Rect", 240, 115, Probe::AsPoppler},
      {"text beside the square", 100, 112, Probe::AsPoppler},
      {"above the square", 240, 140, Probe::Blank},
  };
  return p;
}

// The darkest pixel within a point of (x, y) (points from the render's lower left).
QColor darkest(const PageRender& r, double x, double y) {
  QColor best(Qt::white);
  for (double dx = -1; dx <= 1.001; dx += 0.5)
    for (double dy = -1; dy <= 1.001; dy += 0.5) {
      const QColor c = r.at(x + dx, y + dy);
      if (c.red() + c.green() + c.blue() < best.red() + best.green() + best.blue()) best = c;
    }
  return best;
}

bool blank(const QColor& c) { return color_near(c, Qt::white, 12); }

QString name_of(const QColor& c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

QString box_name(const QRectF& b) {
  return b.isNull() ? QStringLiteral("nothing")
                    : QStringLiteral("%1,%2 to %3,%4").arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom());
}

// Every place the annotated page shows in `out` (found by its marker word; placed as it is, neither
// scaled nor turned) shows each probe as it should; the page shows somewhere.
void expect_markup_printed(const QString& in, const QString& out, const std::string& where, const char* marker,
                           const std::vector<Probe>& probes) {
  const PageRender input = render_pdf_page_poppler(in, 1);
  ASSERT_TRUE(input.ok());
  const PageRender printed = render_pdf_page_gs(in, 1);
  ASSERT_TRUE(printed.ok());
  TextWord at;
  for (const TextWord& w : pdf_words(in, 1))
    if (w.text == marker) at = w;
  ASSERT_GT(at.xmax, 0) << "no marker on the input page";
  const int count = pdf_page_count(out);
  ASSERT_GT(count, 0) << where << ": the output cannot be read";
  int placed = 0;
  for (int o = 1; o <= count; ++o) {
    PageRender sheet;
    for (const TextWord& m : pdf_words(out, o)) {
      if (m.text != marker) continue;
      ASSERT_NEAR(m.xmax - m.xmin, at.xmax - at.xmin, 1) << where << ": the page is placed scaled or turned";
      if (!sheet.ok()) sheet = render_pdf_page_poppler(out, o);
      ASSERT_TRUE(sheet.ok()) << where << ": output page " << o << " does not render";
      ++placed;
      const double tx = m.xmin - at.xmin, ty = m.ymin - at.ymin;  // pdftotext's coordinates, y down
      QStringList faults;
      for (const Probe& p : probes) {
        const double dx = tx, dy = sheet.height_pt - (kH + ty);  // from the input page to the sheet
        if (p.kind == Probe::Ink || p.kind == Probe::Printed || p.kind == Probe::Shows) {
          const QRectF want = ink_box(p.kind == Probe::Printed ? printed : input, p.x, p.y, p.x1, p.y1, p.colour);
          const QRectF got = ink_box(sheet, p.x + dx, p.y + dy, p.x1 + dx, p.y1 + dy, p.colour).translated(-dx, -dy);
          const bool near = std::abs(got.left() - want.left()) <= 1.5 + p.ends &&
                            std::abs(got.right() - want.right()) <= 1.5 + p.ends &&
                            std::abs(got.top() - want.top()) <= 1.5 && std::abs(got.bottom() - want.bottom()) <= 1.5;
          const char* viewer = p.kind == Probe::Printed ? "Ghostscript" : "poppler";
          if (want.isNull()) faults << QStringLiteral("%1: %2 shows nothing there").arg(p.what, viewer);
          else if (got.isNull() || (p.kind != Probe::Shows && !near))
            faults << QStringLiteral("%1 inked at %2 where %3 inks %4").arg(p.what, box_name(got), viewer, box_name(want));
          continue;
        }
        const QColor want = darkest(input, p.x, p.y);
        const QColor got = darkest(sheet, p.x + dx, p.y + dy);
        const QString said = QStringLiteral("%1 at %2,%3 shows %4").arg(p.what).arg(p.x).arg(p.y).arg(name_of(got));
        switch (p.kind) {
          case Probe::AsPoppler:
            if (blank(want)) faults << QStringLiteral("%1: poppler shows nothing there").arg(p.what);
            else if (!color_near(got, want)) faults << said + QStringLiteral(" where poppler shows ") + name_of(want);
            break;
          case Probe::Blank:
            if (!blank(want)) faults << QStringLiteral("%1: poppler shows %2 there").arg(p.what, name_of(want));
            else if (!blank(got)) faults << said + QStringLiteral(" where poppler shows nothing");
            break;
          case Probe::Off:
            if (!blank(got)) faults << said + QStringLiteral(", which does not print");
            break;
          case Probe::Colour:
            if (!color_near(got, p.colour)) faults << said + QStringLiteral(" for ") + name_of(p.colour);
            break;
          default:
            break;
        }
      }
      EXPECT_TRUE(faults.isEmpty()) << where << ", output page " << o << ": " << faults.join("; ").toStdString();
    }
  }
  EXPECT_GT(placed, 0) << where << ": the annotated page is on no output page";
}

// A page placed by the layer as imposition places it: on a sheet of its own, off the origin.
QString placed_by_layer(const QString& in, const QString& out) { return placed_on_sheets(in, out, 250, 40); }

// A page of `content` under one annotation object for each of `annots` (an annotation
// dictionary's entries), its /Annots a reference as some producers write it.
QByteArray annotated_page(const std::string& content, const std::vector<std::string>& annots) {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Annots 5 0 R >>");
  b.obj(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  std::string refs;
  for (size_t i = 0; i < annots.size(); ++i) {
    b.obj(int(10 + i), "<< /Type /Annot " + annots[i] + " >>");
    refs += std::to_string(10 + i) + " 0 R ";
  }
  b.obj(5, "[" + refs + "]");
  b.end_section(false);
  return b.bytes();
}

struct Spot {
  const char* what;
  double x, y;
  QColor colour;  // white: nothing there
};

// `in` placed by the layer in both readings: the output passes qpdf --check, stays small however
// far the markup reaches, and shows each spot in its colour (the darkest pixel within a point of it
// where `around`, the pixel itself otherwise).
void expect_spots_placed(const QString& in, const QString& folder, const std::vector<Spot>& spots, bool around) {
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const QString sub = QStringLiteral("%1-%2").arg(folder).arg(through_qpdf);
    QDir().mkpath(sub);
    const QString out = placed_by_layer(in, sub + "/placed.pdf");
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    EXPECT_LT(QFileInfo(out).size(), 1 << 20) << where;
    const PageRender sheet = render_pdf_page_poppler(out, 1);
    ASSERT_TRUE(sheet.ok()) << where;
    for (const Spot& e : spots) {
      const QColor got = around ? darkest(sheet, 250 + e.x, 40 + e.y) : sheet.at(250 + e.x, 40 + e.y);
      EXPECT_TRUE(e.colour == Qt::white ? blank(got) : color_near(got, e.colour))
          << where << ": " << e.what << " shows " << name_of(got).toStdString() << " for " << name_of(e.colour).toStdString();
    }
  }
}

class MarkupSheets : public HelperRunsTest {
 protected:
  // What `job` makes of the page in `in` (its bytes), in a folder of the test's named `sub`: the one
  // PDF a window's job writes, or the page placed by the layer as imposition places it (job "layer").
  QString sheets(const char* job, const QString& in, const QByteArray& bytes, const QString& sub,
                 const std::string& where) {
    return job_output(job, helper, prompts, dir.file(sub), QFileInfo(in).fileName(), bytes, 250, 40, where);
  }
};

// Through N-up, booklet and single copy, and placed by the layer, in both readings: the shapes and
// lines, and what viewers draw from text and names (its fonts embedded where they are the layer's).
TEST_F(MarkupSheets, MarkupPrintsWhereItsPageIsPlaced) {
  struct Page {
    const char* name;
    QByteArray bytes;
    const char* marker;
    const std::vector<Probe>& probes;
  };
  const Page pages[] = {{"markup", markup_pdf(), kMarker, probes()},
                        {"text markup", text_markup_pdf(), kTextMarker, text_probes()},
                        {"line endings", line_endings_pdf(), "MARKUPENDS", ending_probes()}};
  for (const Page& page : pages) {
    const QString in = dir.file(QStringLiteral("%1.pdf").arg(page.name));
    ASSERT_TRUE(write_bytes(in, page.bytes));
    QString check;
    ASSERT_TRUE(qpdf_check(in, &check)) << check.toStdString();
    QStringList input_fonts;
    for (const FontInfo& f : pdf_fonts(in)) input_fonts << f.name;
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const char* job : {"ups", "centre_pin", "single_copy", "layer"}) {
        const std::string where = std::string(page.name) + ", " + job + ", " + reading_name(through_qpdf);
        const QString sub = QStringLiteral("%1-%2-%3").arg(page.name).arg(job).arg(through_qpdf);
        const QString out = sheets(job, in, page.bytes, sub, where);
        if (out.isEmpty()) continue;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        for (const FontInfo& f : pdf_fonts(out))
          if (!input_fonts.contains(f.name)) {
            EXPECT_TRUE(f.embedded) << where << ": " << f.name.toStdString();
          }
        expect_markup_printed(in, out, where, page.marker, page.probes);
      }
    }
  }
}

// Markup gone wrong as files in the wild have it (odd coordinates, strings for numbers, numbers
// beyond any page or any integer, a quadrilateral millions of points long, a reversed rectangle, a
// free text's look and text, a note's and a stamp's name of the wrong type),
// beside sound markup, behind /Annots given by reference: the page is placed, what can be drawn is
// drawn, the rest is not, and what is drawn stays in bounds.
TEST_F(MarkupSheets, BrokenMarkupDrawsWhatItCan) {
  const std::string far = "1" + std::string(30, '0') + ".0", huge = "1" + std::string(308, '0') + ".0";
  const std::vector<std::string> annots = {
      "/Subtype /Polygon /F 4 /C [1 0 0] /Rect [10 10 110 30] /Vertices [20 20 100 20 60]",
      "/Subtype /Ink /F 4 /C [0 0 1] /Rect [10 40 290 90] /InkList [[20 50 (x) 60] 5 [20 80 [3] 40] [150 60 290 60]] "
      "/BS << /W 6 >>",
      "/Subtype /Squiggly /F 4 /C [0 0.6 0] /Rect [0 280 300 310] "
      "/QuadPoints [-9999999 300 9999999 300 -9999999 290 9999999 290]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [0 0 300 420] /L [0 200 " + far + " 200]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [0 0 10 10] /L [-5000000 -5000000 -4000000 -5000000] /BS << /W " +
          huge + " >>",
      "/Subtype /Highlight /F 4 /C [1 0 0] /Rect [20 100 140 120] /QuadPoints [1 2 3]",
      "/Subtype /Highlight /F 4 /C [1 0 0 0 0 0] /Rect [20 130 140 150] /QuadPoints [20 150 140 150 20 130 140 130]",
      "/Subtype /Highlight /F 99999999999999999999 /C [1 0 0] /Rect [20 160 140 180] "
      "/QuadPoints [20 180 140 180 20 160 140 160]",
      "/Subtype /Square /F 4 /C [1 0 0] /IC [1 0 0] /Rect [150 100 (x) 180]",
      "/Subtype /Square /F 4 /C [0 0 1] /IC [0 0 1] /CA (half) /Rect [200 330 280 400]",
      "/Subtype /Circle /F 4 /C [1 0 0] /IC [1 0 0] /Rect [280 240 200 160] /BS << /W 2 /S /D /D [-1 2] >>",
      "/Subtype /FreeText /F 4 /IC [0 0 1] /Border [0 0 0] /Rect [150 330 190 400] /DA 7 /Contents 12 /Q 1.5",
      "/Subtype /Text /F 4 /C [1 0 0] /Name (Comment) /Rect [150 250 174 274]",
      "/Subtype /Stamp /F 4 /Name 5 /Rect [20 190 140 230]",
  };
  const QString in = dir.file("broken.pdf");
  ASSERT_TRUE(write_bytes(in, annotated_page("0 0 m S\n", annots)));
  const std::vector<Spot> expected = {
      {"the polygon's whole points", 60, 20, Qt::red},
      {"the sound ink stroke", 220, 60, Qt::blue},
      {"the broken ink strokes", 20, 55, Qt::white},
      {"the squiggly", 150, 291, QColor(0, 153, 0)},
      {"a line beyond the page", 150, 200, Qt::white},
      {"a highlight of three numbers", 80, 110, Qt::white},
      {"a highlight of six components", 80, 140, Qt::white},
      {"a highlight whose flags no integer holds", 80, 170, Qt::white},
      {"a square with a string in its rectangle", 165, 140, Qt::white},
      {"a square whose opacity is a string", 240, 365, Qt::blue},
      {"a circle in a reversed rectangle", 240, 200, Qt::red},
      {"a free text of no text or look", 170, 365, Qt::blue},
      {"a note named by a string", 152.5, 271.5, Qt::red},
      {"a stamp named by a number", 24, 210, QColor(54, 54, 54)},
  };
  expect_spots_placed(in, dir.file("broken"), expected, true);
}

// Borders wider than their rectangles (at the width drawn at most and beyond it), beside text the
// page draws (black squares): each paints within its /Rect and nowhere else, as viewers keep a
// square, a circle or a free text there (what its own geometry bounds is judged with the markup
// printed as far as that reaches, below).
TEST_F(MarkupSheets, MarkupStaysWithinItsRect) {
  const std::vector<std::string> annots = {
      "/Subtype /Square /F 4 /C [1 0 0] /BS << /W 5000 >> /Rect [100 300 200 400]",
      "/Subtype /Circle /F 4 /C [0 0 1] /BS << /W 100000 >> /Rect [100 150 200 250]",
      "/Subtype /FreeText /F 4 /BS << /W 5000 >> /DA (/Helv 10 Tf 0 0.6 0 rg) /Rect [100 30 200 100] /Contents (x)",
  };
  const std::string content = "0 g 50 340 20 20 re f 50 190 20 20 re f 50 55 20 20 re f 150 5 20 20 re f\n";
  const QString in = dir.file("wide.pdf");
  ASSERT_TRUE(write_bytes(in, annotated_page(content, annots)));
  const std::vector<Spot> expected = {
      {"the square's border over its rectangle", 150, 350, Qt::red},
      {"the text beside the square", 60, 350, Qt::black},
      {"above the square", 150, 408, Qt::white},
      {"the circle's border over its rectangle", 110, 160, Qt::blue},
      {"the text beside the circle", 60, 200, Qt::black},
      {"the free text's border over its rectangle", 150, 65, QColor(0, 153, 0)},
      {"the text beside the free text", 60, 65, Qt::black},
      {"the text under the free text", 160, 15, Qt::black},
  };
  expect_spots_placed(in, dir.file("wide"), expected, false);
}

// The points (path points: each a line's or a move's end) the page content of `path` draws, over
// its forms too.
size_t drawn_points(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  size_t n = 0;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isStream()) continue;
    const std::shared_ptr<Buffer> data = o.getStreamData(qpdf_dl_generalized);
    const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    for (size_t at = text.find(" l\n"); at != std::string_view::npos; at = text.find(" l\n", at + 1)) ++n;
    for (size_t at = text.find(" m\n"); at != std::string_view::npos; at = text.find(" m\n", at + 1)) ++n;
  }
  return n;
}

// 200 squiggly underlines of 14 quadrilaterals nine million points wide: each zigzag is drawn as
// far as the page shows it, and all of them within the one budget of the page's markup (drawn per
// annotation, they drew a hundred times as much). The page's lines show their zigzags; the grey
// page test reads the page within the same budget.
TEST_F(MarkupSheets, HostileSquigglyDrawsWithinThePageBudget) {
  const QByteArray bytes = hostile_squiggly_pdf();
  EXPECT_NEAR(bytes.size(), 124 * 1024, 16 * 1024);
  const QString in = dir.file("squiggly.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const QString folder = dir.file(QStringLiteral("squiggly-%1").arg(through_qpdf));
    QDir().mkpath(folder);
    const QString out = placed_by_layer(in, folder + "/placed.pdf");
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    const size_t points = drawn_points(out);
    EXPECT_LE(points, pdfimpl::kMarkupPoints) << where;
    EXPECT_GT(points, pdfimpl::kMarkupPoints / 2) << where << ": the zigzags were not drawn";
    const PageRender sheet = render_pdf_page_poppler(out, 1);
    ASSERT_TRUE(sheet.ok()) << where;
    for (int line = 0; line < 14; ++line) {
      const double y = 400 - 28 * line;
      EXPECT_TRUE(color_near(darkest(sheet, 250 + 150, 40 + y + 1), QColor(0, 153, 0)))
          << where << ": no zigzag under line " << line << ": " << name_of(darkest(sheet, 400, 40 + y + 1)).toStdString();
    }
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF());
    ASSERT_EQ(pdf.ImportPDFFile(1), 1);
    EXPECT_FALSE(pdf.IsGreyPage(1)) << where;
  }
}

// Thousands of annotations sharing by reference what cannot be drawn (a long array of strings for
// quadrilaterals, an ink list of one broken path listed again and again, a long text in a tiny box):
// what is read for them is charged to the page's one budget, so the page costs a few budgets of
// reading however many share it (charged only for what was drawn, it read some 10^8 items). The
// sound highlight before them and the page's own content print; the grey test is bounded alike.
TEST_F(MarkupSheets, MarkupSharingWhatCannotBeDrawnReadsWithinThePageBudget) {
  const QString in = dir.file("shared.pdf");
  ASSERT_TRUE(write_bytes(in, shared_markup_pdf()));
  const unsigned long long most = 4 * pdfimpl::kMarkupPoints;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const QString folder = dir.file(QStringLiteral("shared-%1").arg(through_qpdf));
    QDir().mkpath(folder);
    const unsigned long long before = pdfimpl::read_counts().markup_items;
    const QString out = placed_by_layer(in, folder + "/placed.pdf");
    EXPECT_LE(pdfimpl::read_counts().markup_items - before, most) << where;
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    const PageRender sheet = render_pdf_page_poppler(out, 1);
    ASSERT_TRUE(sheet.ok()) << where;
    EXPECT_TRUE(color_near(sheet.at(250 + 150, 40 + 395), Qt::yellow)) << where << ": the sound highlight";
    EXPECT_TRUE(color_near(sheet.at(250 + 40, 40 + 40), Qt::black)) << where << ": the page's content";
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF());
    ASSERT_EQ(pdf.ImportPDFFile(1), 1);
    const unsigned long long grey_before = pdfimpl::read_counts().markup_items;
    EXPECT_FALSE(pdf.IsGreyPage(1)) << where << ": the yellow highlight";
    EXPECT_LE(pdfimpl::read_counts().markup_items - grey_before, most) << where;
  }
}

// Markup as LaTeX's pdfcomment and pypdf write it, its /Rect a point, a line of no height or width,
// [0 0 0 0], [-1 -1 -1 -1] or too tight for its ends: printed as far as its own geometry reaches,
// as poppler prints it, through N-up, combine's merge and join and placed by the layer, in both
// readings; beside it the hostile shapes of the same pages stay bounded: a square's border wider
// than its /Rect paints only that, and a quadrilateral nine million points wide is drawn in a box
// the page holds.
TEST_F(MarkupSheets, MarkupPrintsAsFarAsItsOwnGeometry) {
  struct Page {
    const char* name;
    QByteArray bytes;
    const char* marker;
    const std::vector<Probe>& probes;
  };
  const Page pages[] = {{"pdfcomment", pdfcomment_markup_pdf(), "MARKUPLATEX", pdfcomment_probes()},
                        {"pypdf", pypdf_markup_pdf(), "MARKUPPYPDF", pypdf_probes()}};
  for (const Page& page : pages) {
    const QString in = dir.file(QStringLiteral("%1.pdf").arg(page.name));
    ASSERT_TRUE(write_bytes(in, page.bytes));
    QString check;
    ASSERT_TRUE(qpdf_check(in, &check)) << check.toStdString();
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const char* job : {"ups", "combine merge", "combine attach", "layer"}) {
        const std::string where = std::string(page.name) + ", " + job + ", " + reading_name(through_qpdf);
        const QString sub = QStringLiteral("%1-%2-%3").arg(page.name).arg(job).arg(through_qpdf);
        const QString out = sheets(job, in, page.bytes, sub, where);
        if (out.isEmpty()) continue;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        EXPECT_LT(QFileInfo(out).size(), 1 << 20) << where;
        expect_markup_printed(in, out, where, page.marker, page.probes);
        if (QByteArray(job) != "layer") continue;
        // Each form the layer drew stays within the page it was drawn for.
        QPDF q;
        q.processFile(QFile::encodeName(out).constData());
        for (QPDFObjectHandle o : q.getAllObjects()) {
          if (!o.isStream() || !o.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
          const QPDFObjectHandle::Rectangle b = o.getDict().getKey("/BBox").getArrayAsRectangle();
          EXPECT_TRUE(b.llx >= 0 && b.lly >= 0 && b.urx <= kW && b.ury <= kH)
              << where << ": a form's box " << o.getDict().getKey("/BBox").unparse();
        }
      }
    }
  }
}

// Printing marks written as dictionaries inside /Annots (not as PDF asks, but as producers write
// them and viewers draw them) print on sheets as their twins given by reference print, as poppler
// prints both, through the jobs that place pages and placed by the layer, in both readings.
TEST_F(MarkupSheets, InlineMarksPrintAsTheirTwinsByReference) {
  const QByteArray bytes = inline_markup_pdf();
  const QString in = dir.file("inline.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  QString check;
  ASSERT_TRUE(qpdf_check(in, &check)) << check.toStdString();
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "centre_pin", "single_copy", "join", "combine merge", "layer"}) {
      const std::string where = std::string("inline marks, ") + job + ", " + reading_name(through_qpdf);
      const QString out = sheets(job, in, bytes, QStringLiteral("inline-%1-%2").arg(job).arg(through_qpdf), where);
      if (out.isEmpty()) continue;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      expect_markup_printed(in, out, where, "INLINEMARKS", inline_probes());
    }
  }
}

// The grey-page test reads markup by the same geometry: a page whose only colour is a highlight or
// a line at a point /Rect (as pdfcomment writes them) is in colour; beside it, the same markup
// hidden leaves the page grey.
TEST_F(MarkupSheets, GreyPageTestSeesMarkupBeyondItsRect) {
  struct Case {
    const char* what;
    std::string annot;
    bool grey;
  };
  const Case cases[] = {
      {"highlight at a point /Rect",
       "/Subtype/Highlight/QuadPoints[20 400 140 400 20 380 140 380]/C[1 1 0]/F 4 /Rect [20 384 20 384]", false},
      {"line at /Rect [0 0 0 0]", "/Subtype/Line/L[160 395 280 395]/C[1 0 0]/F 4 /Rect [0 0 0 0]", false},
      {"hidden highlight at a point /Rect",
       "/Subtype/Highlight/QuadPoints[20 400 140 400 20 380 140 380]/C[1 1 0]/F 6 /Rect [20 384 20 384]", true},
  };
  for (const Case& c : cases) {
    const QString in = dir.file("grey.pdf");
    ASSERT_TRUE(write_bytes(in, annotated_page("0 g 20 20 40 40 re f\n", {c.annot})));
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CreateNewPDF());
      ASSERT_EQ(pdf.ImportPDFFile(1), 1);
      EXPECT_EQ(pdf.IsGreyPage(1), c.grey) << c.what << ", " << reading_name(through_qpdf);
    }
  }
}

// Pages copied whole (reversed by the layer and by the page window) keep their markup as it came
// (by reference or written inside /Annots), left to viewers to draw: no appearance added, nothing
// drawn into the page.
TEST_F(MarkupSheets, WholePageCopiesKeepMarkupAsItCame) {
  // Each annotation's entries that say what it is and where, and whether it has an appearance.
  auto annotations = [](const QString& path) {
    QPDF q;
    q.processFile(QFile::encodeName(path).constData());
    std::vector<std::string> v;
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle annots = page.getKey("/Annots");
    for (QPDFObjectHandle a : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
      std::string s;
      for (const char* key : {"/Subtype", "/F", "/C", "/IC", "/CA", "/BS", "/Border", "/Rect", "/QuadPoints", "/L",
                              "/Vertices", "/InkList", "/DA", "/Q", "/Contents", "/Name", "/AP"})
        if (a.hasKey(key)) {
          // An appearance by what it draws: a copy numbers its objects anew.
          QPDFObjectHandle v = a.getKey(key);
          QPDFObjectHandle n = std::string(key) == "/AP" && v.isDictionary() ? v.getKey("/N") : QPDFObjectHandle();
          std::string value = v.unparseResolved();
          if (n.isInitialized() && n.isStream()) {
            const std::shared_ptr<Buffer> data = n.getStreamData(qpdf_dl_generalized);
            value = "<< /N " + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) + " >>";
          }
          s += std::string(key) + " " + value + " ";
        }
      v.push_back(s);
    }
    return v;
  };
  const std::pair<QByteArray, size_t> files[] = {
      {markup_pdf(), 30}, {text_markup_pdf(), 12}, {inline_markup_pdf(), 16}};
  for (const auto& [bytes, count] : files) {
    const QString in = dir.file("markup.pdf");
    ASSERT_TRUE(write_bytes(in, bytes));
    const std::vector<std::string> want = annotations(in);
    ASSERT_EQ(want.size(), count);
    const QByteArray content = pdf_page_content(in, 1);
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const bool by_window : {false, true}) {
        const std::string where = std::to_string(count) + " annotations, " +
                                  (by_window ? "page reverse" : "the layer") + ", " + reading_name(through_qpdf);
        const QString folder = dir.file(QStringLiteral("copy-%1-%2-%3").arg(count).arg(by_window).arg(through_qpdf));
        QString out;
        if (by_window) {
          std::unique_ptr<ModuleRun> r = module_run("page reverse", in);
          ASSERT_TRUE(r);
          const QStringList left = run_in_folder(*r, prompts, folder, "markup.pdf", bytes);
          ASSERT_EQ(left.size(), 1) << where << ": " << prompts.messages().join(" | ").toStdString();
          out = left.first();
        } else {
          QDir().mkpath(folder);
          out = folder + "/copied.pdf";
          PdfLib pdf;
          ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
          ASSERT_TRUE(pdf.CreateNewPDF(out));
          ASSERT_GT(pdf.ImportPDFPage(1), 0) << pdf.last_error().toStdString();
          ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
        }
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        EXPECT_EQ(annotations(out), want) << where;
        EXPECT_EQ(pdf_page_content(out, 1), content) << where;
      }
    }
  }
}

}  // namespace
