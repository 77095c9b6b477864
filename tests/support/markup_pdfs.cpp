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
