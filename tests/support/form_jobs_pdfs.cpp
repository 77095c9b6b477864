#include "support/form_jobs_pdfs.h"

#include "support/pdf_bytes.h"

#include <string>

namespace {

std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

const std::string kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

}  // namespace

FormPdf dingbats_missing_form() {
  FormPdf f;
  f.name = "dingbats_missing_form";
  f.what = "form tool: a ticked box drawn from /MK /CA, no /ZaDb in /DR";
  f.markers = {"Checklist"};
  f.da = "/Helv 0 Tf 0 g";
  f.ticks = {{1, 40, 200, 70, 230, QColor(), true}};
  f.fields = {{"done", "/Yes", "/ZaDb 0 Tf 0 g"}};
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [7 0 R] >>");
  b.obj(4, kHelv);
  b.obj(5, stream("BT /F1 20 Tf 40 350 Td (Checklist) Tj ET\n"));
  b.obj(6, "<< /Fields [7 0 R] /NeedAppearances true /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
  b.obj(7, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [40 200 70 230] /FT /Btn /T (done) /V /Yes /AS /Yes "
           "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> /P 3 0 R >>");
  b.end_section(false);
  f.bytes = b.bytes();
  return f;
}
