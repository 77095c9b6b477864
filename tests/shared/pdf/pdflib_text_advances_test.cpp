// Text written on every sheet measures each glyph of a face once: FreeType is asked for an
// advance the first time a face draws or measures that glyph, never again for that face (in this
// output or the next), and the drawn text still spans what was measured.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_fontface.h"
#include "shared/pdf/pdflib_impl.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <QSet>

namespace {

QString label(int page, int row, int col) {
  return QStringLiteral("PAGE : %1     ROW : %2     COLUMN : %3").arg(page).arg(row).arg(col);
}

// Labels on `sheets` pages, each measured and drawn; the advances FreeType was asked for.
uint64_t write_labels(const QString& out, int sheets, int64_t style, double* width_of_first = nullptr) {
  const uint64_t before = pdfimpl::font_advance_lookups;
  PdfLib pdf;
  EXPECT_TRUE(pdf.CreateNewPDF(out));
  for (int k = 0; k < sheets; ++k) {
    EXPECT_TRUE(pdf.Append());
    EXPECT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), style, 10, true, 0));
    const QString text = label(k / 4 + 1, k % 2 + 1, k % 4 / 2 + 1);
    const double w = pdf.GetTextWidth(text);
    if (k == 0 && width_of_first) *width_of_first = w;
    EXPECT_TRUE(pdf.WriteText(40, 40, text));
  }
  EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  return pdfimpl::font_advance_lookups - before;
}

}  // namespace

TEST(PdfLibTextAdvances, EachGlyphOfAFaceIsMeasuredOnceAcrossSheetsAndOutputs) {
  TestDir dir;
  QSet<QChar> distinct;
  for (int k = 0; k < 400; ++k)
    for (QChar c : label(k / 4 + 1, k % 2 + 1, k % 4 / 2 + 1)) distinct.insert(c);
  // 400 labels of 37 characters: at most one question a distinct character, and one for the
  // .notdef glyph whose advance the font's /DW gives (none when an earlier test of this process
  // measured them already).
  double first = 0;
  const uint64_t asked = write_labels(dir.file("labels.pdf"), 400, PdfLib::kStyleNormal, &first);
  EXPECT_LE(asked, static_cast<uint64_t>(distinct.size() + 1));
  // The next output, the same face: learned already.
  EXPECT_EQ(write_labels(dir.file("again.pdf"), 40, PdfLib::kStyleNormal), 0u);
  // Another face learns its own advances, and its text is as wide as its own glyphs make it.
  double bold = 0;
  const uint64_t bold_asked = write_labels(dir.file("bold.pdf"), 40, PdfLib::kStyleBold, &bold);
  EXPECT_LE(bold_asked, static_cast<uint64_t>(distinct.size() + 1));
  EXPECT_GT(bold, first);
  EXPECT_EQ(write_labels(dir.file("bold_again.pdf"), 4, PdfLib::kStyleBold), 0u);

  // What the cache gives is what is drawn: the first label spans its measured width, on the first
  // sheet and on the last.
  for (int page : {1, 400}) {
    const QList<TextWord> words = pdf_words(dir.file("labels.pdf"), page);
    ASSERT_FALSE(words.isEmpty()) << page;
    if (page == 1) {
      EXPECT_NEAR(words.last().xmax - words.first().xmin, first, 0.05);
    }
    EXPECT_EQ(words.first().text, QStringLiteral("PAGE"));
  }
  EXPECT_EQ(pdf_page_count(dir.file("labels.pdf")), 400);
  EXPECT_TRUE(qpdf_check(dir.file("labels.pdf")));
  for (const FontInfo& f : pdf_fonts(dir.file("labels.pdf"))) EXPECT_TRUE(f.embedded) << f.name.toStdString();
}
