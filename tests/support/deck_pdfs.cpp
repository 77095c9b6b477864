/*
 * Writes a slide deck as PDF objects and counts its shared resource dictionaries in a finished
 * file. presentation_deck fixes the object numbers first by arithmetic, so the page tree and the
 * one resource dictionary can name pages, pictures and charts before those are written. Each slide
 * then adds four objects in a row. deck_dictionaries reads a file back with QPDF and recognises
 * the deck's dictionary by its count of XObjects.
 */
#include "support/deck_pdfs.h"

#include "support/pdf_bytes.h"

#include <qpdf/QPDF.hh>

#include <QFile>

#include <cstdio>
#include <string>

namespace {

// /Length counts data alone, without the line end before endstream. Entries bring their own
// leading space.
std::string stream(const std::string& dict_entries, const std::string& data) {
  return "<<" + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An RGB image of w x h pixels of one colour.
std::string image(int w, int h, const QColor& c) {
  std::string px;
  for (int i = 0; i < w * h; ++i) {
    px += static_cast<char>(c.red());
    px += static_cast<char>(c.green());
    px += static_cast<char>(c.blue());
  }
  return stream(" /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                    " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                px);
}

std::string widths(int n, int seed) {
  std::string w = "[";
  // Widths run from 250 to 949, and seed shifts them so that fonts differ: for i = 1 and seed 2 it
  // is 250 + (37 + 22) % 700 = 309.
  for (int i = 0; i < n; ++i) w += std::to_string(250 + (i * 37 + seed * 11) % 700) + (i + 1 < n ? " " : "");
  return w + "]";
}

}  // namespace

QColor deck_picture_colour(int slide) {
  static const QColor kColours[] = {{230, 30, 30}, {30, 170, 60}, {30, 60, 220}, {245, 150, 20}, {150, 40, 190}};
  // The colours repeat after five slides: slide 1 takes index 1 and slide 5 index 0. The slide
  // number must not be negative.
  return kColours[slide % 5];
}

QByteArray presentation_deck(const DeckOptions& o) {
  // 1 catalog, 2 pages, 3 the deck's resources, 4-5 states, 6 logo, 7-9 fonts and 10-12 their
  // descriptors, 13-14 the Type 3 font and its glyph; then slide k: page, content, picture, chart;
  // then the backdrops.
  const int first = 20;
  // Slide 1 has page 20, content 21, picture 22 and chart 23, and slide 2 starts at 24. With 10
  // slides the backdrops start at page_of(11) = 60.
  auto page_of = [&](int k) { return first + 4 * (k - 1); };
  auto backdrop_of = [&](int b) { return page_of(o.slides + 1) + b; };
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int k = 1; k <= o.slides; ++k) kids += std::to_string(page_of(k)) + " 0 R ";
  pdf.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(o.slides) + " >>");

  std::string fonts = "/TT1 7 0 R /TT2 8 0 R /TT3 9 0 R";
  if (o.type3) fonts += " /T3 13 0 R";
  // Ten slides without backdrops make 1 + 2 * 10 = 21 entries, more than the slide count, which
  // deck_dictionaries looks for.
  std::string xobjects = "/Im0 6 0 R";
  for (int k = 1; k <= o.slides; ++k)
    xobjects += " /Im" + std::to_string(k) + " " + std::to_string(page_of(k) + 2) + " 0 R /Fm" + std::to_string(k) + " " +
                std::to_string(page_of(k) + 3) + " 0 R";
  for (int b = 0; b < o.backdrops; ++b) xobjects += " /Bd" + std::to_string(b) + " " + std::to_string(backdrop_of(b)) + " 0 R";
  pdf.obj(3, "<< /ProcSet [/PDF /Text /ImageB /ImageC /ImageI] /ExtGState << /Gs1 4 0 R /Gs2 5 0 R >> /Font << " + fonts +
                 " >> /XObject << " + xobjects + " >> >>");
  pdf.obj(4, "<< /Type /ExtGState /ca 1 /CA 1 >>");
  const std::string alpha = QByteArray::number(o.shadow_alpha).toStdString();
  pdf.obj(5, "<< /Type /ExtGState /ca " + alpha + " /CA " + alpha + " >>");
  pdf.obj(6, image(4, 2, QColor(20, 20, 120)));
  const char* faces[] = {"ABCDEE+Helvetica", "ABCDEF+Helvetica-Bold", "ABCDEG+Helvetica-Oblique"};
  for (int f = 0; f < 3; ++f) {
    pdf.obj(7 + f, "<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(faces[f]) +
                       " /FirstChar 32 /LastChar 126 /Widths " + widths(95, f) + " /FontDescriptor " +
                       std::to_string(10 + f) + " 0 R /Encoding /MacRomanEncoding >>");
    pdf.obj(10 + f, "<< /Type /FontDescriptor /FontName /" + std::string(faces[f]) +
                        " /Flags 32 /FontBBox [-951 -481 1445 1122] /ItalicAngle 0 /Ascent 770 /Descent -230"
                        " /CapHeight 717 /StemV 98 >>");
  }
  if (o.type3) {
    // One glyph, "a": the deck's logo, drawn from the resources of the page it is shown on.
    pdf.obj(13, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /logo 14 0 R >> /Encoding << /Type /Encoding /Differences [97 /logo] >> "
                "/FirstChar 97 /LastChar 97 /Widths [1000] >>");
    // Im0 fills 1000 x 500 glyph units; the font matrix and the size of 40 turn that into 40 x 20
    // on the slide.
    pdf.obj(14, stream("", "1000 0 0 0 1000 1000 d0 q 1000 0 0 500 0 0 cm /Im0 Do Q"));
  }
  for (int k = 1; k <= o.slides; ++k) {
    const int p = page_of(k);
    const std::string s = std::to_string(k);
    // Later pieces cover earlier ones. The shadow is drawn before the title box and lies 6 units
    // right of it and 6 below, so its edge shows. A deck without backdrops skips the remainder by
    // zero.
    std::string content =
        "q 0.96 0.96 0.94 rg 0 0 960 540 re f Q\n" +
        (o.backdrops ? "q 960 0 0 540 0 0 cm /Bd" + std::to_string(k % o.backdrops) + " Do Q\n" : std::string()) +
        "q 120 0 0 40 800 480 cm /Im0 Do Q\n"
        "q /Gs2 gs 0 0 0 rg 86 374 800 100 re f Q\n"
        "q /Gs1 gs 0.2 0.3 0.6 rg 80 380 800 100 re f Q\n"
        "BT 1 1 1 rg /TT2 40 Tf 100 415 Td (Slide " + s + ") Tj ET\n"
        "BT 0.1 0.1 0.1 rg /TT1 24 Tf 100 320 Td (The first point of slide " + s + ") Tj 0 -36 Td "
        "(and the second) Tj /TT3 20 Tf 0 -36 Td (said in passing) Tj ET\n"
        "q 360 0 0 240 540 60 cm /Im" + s + " Do Q\n"
        "q 1 0 0 1 80 60 cm /Fm" + s + " Do Q\n";
    if (o.type3) content += "BT /T3 40 Tf 20 490 Td (a) Tj ET\n";
    pdf.obj(p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 960 540] /Resources 3 0 R /Contents " +
                   std::to_string(p + 1) + " 0 R /Group << /Type /Group /S /Transparency /CS /DeviceRGB /I true >> >>");
    pdf.obj(p + 1, stream("", content));
    pdf.obj(p + 2, image(8, 6, deck_picture_colour(k)));
    std::string chart = "0.3 0.3 0.3 RG 1 w 0 0 m 0 200 l 400 0 m 0 0 l S\n";
    // Bar heights follow the slide number: for slide 1 they are 60, 90, 120 and 150. The tallest,
    // 150, stays inside the /BBox height of 240.
    for (int b = 0; b < 4; ++b)
      chart += "0." + std::to_string(2 + b) + " 0.5 0.7 rg " + std::to_string(20 + b * 90) + " 0 60 " +
               std::to_string(30 * ((k + b) % 5 + 1)) + " re f\n";
    pdf.obj(p + 3, stream(" /Type /XObject /Subtype /Form /BBox [0 0 400 240] /Resources << /ExtGState << /Gs1 4 0 R >> >>",
                          "/Gs1 gs " + chart));
  }
  for (int b = 0; b < o.backdrops; ++b) pdf.obj(backdrop_of(b), image(2, 1, QColor(200 - b % 50, 220, 240 - b % 90)));
  pdf.end_section(false);
  return pdf.bytes();
}

int deck_dictionaries(const QString& pdf, int slides) {
  QPDF q;
  q.processFile(QFile::encodeName(pdf).constData());
  int n = 0;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
    if (!d.isDictionary()) continue;
    // The object itself, and resources written in it.
    for (QPDFObjectHandle res : {d, d.getKey("/Resources")}) {
      // An indirect /Resources is passed over here, because it is counted when getAllObjects gives
      // it as its own object. Otherwise a dictionary shared by ten pages would count ten times.
      if (!res.isDictionary() || (res.isIndirect() && res.getObjGen() != o.getObjGen())) continue;
      QPDFObjectHandle xo = res.getKey("/XObject");
      if (xo.isDictionary() && xo.getKeys().size() > size_t(slides)) ++n;
    }
  }
  return n;
}
