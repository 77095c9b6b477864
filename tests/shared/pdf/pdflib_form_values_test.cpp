// A value the form leaves viewers to draw (/NeedAppearances) is drawn by the layer where its page is
// placed on a sheet, over whatever its producer drew before the value changed, also where a character
// of the value is in no font the layer has (drawn as "?"): an appearance that shows another value
// does not stand for this one.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_fontface.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"
#include "support/text_engine.h"

#include <string>

namespace {

std::string text_stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Two text fields with appearances their producer drew ("Stale", "Drawn"), filled later: the first
// with "Fresh", the second with a value holding an Egyptian hieroglyph (U+13000), which no font here
// has; a third, without an appearance, holds Japanese, which only the desktop's CJK font (CID-keyed)
// has. UTF-16BE values.
QByteArray refilled_form() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R] /NeedAppearances true "
           "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << >> "
           "/Annots [10 0 R 11 0 R 12 0 R] >>");
  b.obj(4, text_stream("0 0 1 rg 20 260 20 20 re f"));
  b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const std::string form = " /Type /XObject /Subtype /Form /BBox [0 0 200 24] /Resources << /Font << /Helv 5 0 R >> >>";
  b.obj(6, text_stream("/Tx BMC BT /Helv 12 Tf 0 g 2 7 Td (Stale) Tj ET EMC", form));
  b.obj(7, text_stream("/Tx BMC BT /Helv 12 Tf 0 g 2 7 Td (Drawn) Tj ET EMC", form));
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (first) /F 4 /P 3 0 R /Rect [20 200 220 224] "
            "/DA (/Helv 12 Tf 0 g) /V <FEFF00460072006500730068> /AP << /N 6 0 R >> >>");
  b.obj(11, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (second) /F 4 /P 3 0 R /Rect [20 150 220 174] "
            "/DA (/Helv 12 Tf 0 g) /V <FEFF0041D80CDC00> /AP << /N 7 0 R >> >>");
  b.obj(12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (third) /F 4 /P 3 0 R /Rect [20 100 220 124] "
            "/DA (/Helv 12 Tf 0 g) /V <FEFF65E5672C8A9E> >>");
  b.end_section(false);
  return b.bytes();
}

TEST(PdfLibFormValues, StaleAppearancesGiveWayToTheValueEvenWhereNoFontHasACharacterOfIt) {
  TestDir dir;
  const QString in = dir.file("refilled.pdf");
  ASSERT_TRUE(write_bytes(in, refilled_form()));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string how = through_qpdf ? "through QPDF" : "from the bytes";
    const QString out = dir.file(QStringLiteral("placed-%1.pdf").arg(through_qpdf));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    const int t = pdf.ImportPage(1);
    ASSERT_GE(t, 0) << how << ": " << pdf.last_error().toStdString();
    EXPECT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
    EXPECT_TRUE(pdf.EndPage());
    ASSERT_TRUE(pdf.CloseFile()) << how << ": " << pdf.last_error().toStdString();
    QStringList words;
    for (const TextWord& w : pdf_words(out, 1)) words << w.text;
    EXPECT_TRUE(words.contains("Fresh")) << how << ": the new value is not drawn: " << words.join(' ').toStdString();
    EXPECT_FALSE(words.contains("Stale")) << how << ": the old appearance shows under the new value";
    EXPECT_FALSE(words.contains("Drawn")) << how << ": the producer's old appearance shows for a new value";
    EXPECT_TRUE(words.contains("A?")) << how << ": the new value is not drawn: " << words.join(' ').toStdString();
    EXPECT_TRUE(words.contains(QString::fromUtf8("日本語"))) << how << ": " << words.join(' ').toStdString();
    bool cjk = false;
    for (const FontInfo& f : pdf_fonts(out)) cjk = cjk || (f.type == QStringLiteral("CID Type 0C") && f.embedded);
    EXPECT_TRUE(cjk) << how << ": the Japanese not from an embedded CJK font";
    // Its own glyphs, as a text engine draws them in that font.
    const auto base = pdfimpl::resolve_cached(QStringLiteral("Helvetica"), PdfLib::kStyleNormal);
    const auto cjk_face = pdfimpl::fallback_for(*base, PdfLib::kStyleNormal, U"日本語");
    ASSERT_TRUE(cjk_face);
    const PageRender r = render_pdf_page(out, 1, 144);
    ASSERT_TRUE(r.ok());
    const Ink engine = engine_ink(EngineFace{QString::fromStdString(cjk_face->file), cjk_face->family}, 24, QString::fromUtf8("日本語"));
    const QRect field(40, r.image.height() - 124 * 2, 400, 48);  // the field, at 2 pixels a point
    EXPECT_GT(ink_agreement(ink_of(r.image, field), engine), 0.95) << how;
  }
}

}  // namespace
