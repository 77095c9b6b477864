#include "support/markup_pdfs.h"

#include "support/pdf_bytes.h"

#include <string>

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
  b.obj(6, "[" + refs + "]");
  b.end_section(false);
  return b.bytes();
}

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
  for (int i = 0; i < 100000; ++i) strings += "(x) ";
  b.obj(7, "[" + strings + "]");
  b.obj(8, "[(a) (b) (c) (d)]");
  std::string paths;
  for (int i = 0; i < 10000; ++i) paths += "8 0 R ";
  b.obj(9, "[" + paths + "]");
  b.obj(10, "(" + std::string(200000, 'W') + ")");
  b.obj(11, "<< /Type /Annot /Subtype /Highlight /F 4 /C [1 1 0] /Rect [20 380 200 400] "
            "/QuadPoints [20 400 200 400 20 380 200 380] >>");
  std::string refs = "11 0 R ";
  for (int i = 0; i < 3000; ++i) {
    const int n = 100 + i;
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
