// Text: measured widths equal drawn widths, fonts embedded as subsets with Unicode maps,
// clipped text filled by a shading, opacity states.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

TEST(PdfLibText, MeasuredWidthIsTheDrawnWidth) {
  TestDir dir;
  QString out = dir.file("text.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  struct Case {
    QString family;
    int64_t style;
    QString word;
  };
  // Each case is another face, so widths cannot pass by coming from a neighbour's font. The last
  // word has AV pairs and an fi, where kerning or a ligature in just one of measuring and drawing
  // would make the two widths differ.
  const Case cases[] = {{QStringLiteral("Helvetica"), PdfLib::kStyleNormal, QStringLiteral("Wavelength")},
                        {QStringLiteral("Helvetica"), PdfLib::kStyleBold, QStringLiteral("Typography")},
                        {QStringLiteral("Arial"), PdfLib::kStyleItalic, QStringLiteral("Imposition")},
                        {QStringLiteral("Courier"), PdfLib::kStyleBoldItalic, QStringLiteral("Registration")},
                        {QStringLiteral("Times"), PdfLib::kStyleRegular, QStringLiteral("AVAVAV.fi")}};
  std::vector<double> widths;
  double y = 780;
  for (const Case& c : cases) {
    ASSERT_TRUE(pdf.SetFont(c.family, c.style, 30, true, 0x27));
    // Measured before the word is drawn, with the font state the drawing uses; the widths are
    // compared with the file by index later.
    widths.push_back(pdf.GetTextWidth(c.word));
    EXPECT_GT(widths.back(), 50);
    EXPECT_GT(pdf.GetAscent(), 0);
    // Ascent and descent are counted from the baseline, so the descent is negative.
    EXPECT_LT(pdf.GetDescent(), 0);
    EXPECT_TRUE(pdf.WriteText(40, y, c.word));
    y -= 60;
  }
  // Metrics follow the size.
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 10));
  // Kept at size 10 to compare with size 20. The strict equality below means that widths scale in
  // proportion, with no rounding at the smaller size. These calls only measure, so they add no
  // words to the page.
  double a10 = pdf.GetAscent(), w10 = pdf.GetTextWidth(QStringLiteral("Wavelength"));
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 20));
  EXPECT_DOUBLE_EQ(pdf.GetAscent(), 2 * a10);
  EXPECT_DOUBLE_EQ(pdf.GetTextWidth(QStringLiteral("Wavelength")), 2 * w10);
  // A size of 0 is refused by the return value and the document can still be closed.
  EXPECT_FALSE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 0));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));

  QList<TextWord> words = pdf_words(out, 1);
  // One word for each case, in the order drawn from the top down: the index ties each word to its
  // measured width. A gap wide enough to split a word would fail here first.
  ASSERT_EQ(words.size(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].word.toStdString());
    EXPECT_EQ(words[i].text, cases[i].word);
    EXPECT_NEAR(words[i].xmin, 40, 0.01);
    // The right edge is where the last advance ends, so an error in any glyph's width adds up and
    // shows here.
    EXPECT_NEAR(words[i].xmax - words[i].xmin, widths[i], 0.01);
  }
  // The embedded glyphs draw: ink inside every word's box.
  PageRender r = render_pdf_page(out, 1, 72);
  ASSERT_TRUE(r.ok());
  for (const TextWord& w : words) {
    // Embedded fonts can have right widths and empty outlines, so the pixels are counted too. The
    // samples are 1 pt apart, which makes their number about the area of the box: a 150 x 30 box
    // has 4500 and needs more than 360 dark ones. Word boxes count y from the top and at() from
    // the bottom, hence the subtraction from the page height.
    int dark = 0;
    for (double x = w.xmin; x < w.xmax; x += 1)
      for (double y = w.ymin; y < w.ymax; y += 1)
        if (r.at(x, r.height_pt - y).lightness() < 100) ++dark;
    EXPECT_GT(dark, (w.xmax - w.xmin) * (w.ymax - w.ymin) * 0.08) << w.text.toStdString();
  }
  for (const FontInfo& f : pdf_fonts(out)) {
    SCOPED_TRACE(f.name.toStdString());
    EXPECT_TRUE(f.embedded);
    EXPECT_TRUE(f.subset);
    EXPECT_TRUE(f.unicode);
    EXPECT_TRUE(f.type.startsWith(QStringLiteral("CID"))) << f.type.toStdString();
  }
  // Five faces are drawn and the bound is four, so two of them sharing one font would still pass.
  EXPECT_GE(pdf_fonts(out).size(), 4);
}

TEST(PdfLibText, UnicodeTextExtractsAsWritten) {
  TestDir dir;
  QString out = dir.file("text.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  // Accented letters, a dash, the euro sign and Greek go beyond any single 8-bit Latin encoding,
  // so they come back right only through the font's Unicode map.
  const QString text = QStringLiteral("Grüße – 12€ Åp ΣΩ");
  for (const char* family : {"Helvetica", "Arial"}) {
    ASSERT_TRUE(pdf.SetFont(QString::fromLatin1(family), PdfLib::kStyleNormal, 14));
    // The first letter of the family picks the line, 700 for Helvetica and 600 for Arial, so the
    // two copies do not overlap when the text is extracted.
    EXPECT_TRUE(pdf.WriteText(40, family[0] == 'H' ? 700 : 600, text));
  }
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  QString extracted = pdf_text(out, 1);
  EXPECT_EQ(extracted.count(text), 2) << extracted.toStdString();
}

TEST(PdfLibText, FontPresenceTellsAliasesFromFallbacks) {
  PdfLib pdf;
  // HasFont is asked before any document exists, so it must not depend on one.
  for (const char* present : {"Helvetica", "Arial", "Courier", "Times", "Liberation Sans", "DejaVu Sans"})
    EXPECT_TRUE(pdf.HasFont(QString::fromLatin1(present))) << present;
  for (const char* absent : {"NoSuchFontXYZ", "Comic Zzz", ""})
    EXPECT_FALSE(pdf.HasFont(QString::fromLatin1(absent))) << absent;
  // An absent family still draws, with a substitute.
  EXPECT_TRUE(pdf.CreateNewPDF());
  EXPECT_TRUE(pdf.Append());
  // SetFont succeeds for a family that HasFont has just denied. Its result therefore does not tell
  // a caller whether the wanted font is there; HasFont does.
  EXPECT_TRUE(pdf.SetFont(QStringLiteral("NoSuchFontXYZ"), PdfLib::kStyleNormal, 12));
  EXPECT_GT(pdf.GetTextWidth(QStringLiteral("abc")), 0);
}

TEST(PdfLibText, GradientFillsTextClippedCharacterByCharacter) {
  TestDir dir;
  QString out = dir.file("grad.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(400);
  pdf.SetPageHeight(200);
  // As the text writer does: turned coordinates, one character at a time in a clip mode, then the
  // shading in page coordinates.
  pdf.SaveGraphicState();
  // Moves the origin to (200, 100): the first letter at x = -150 starts at page x = 50, and the
  // baseline at y = -30 lies at page y = 70.
  pdf.TranslateCoords(200, 100);
  pdf.RotateCoords(0, 0, 0);
  // Mode 7 paints nothing and adds the glyphs to the clip. The page stays empty until the shading
  // is applied through it.
  pdf.SetTextDrawMode(7);
  double x = -150;
  const QString word = QStringLiteral("HHHH");
  for (QChar ch : word) {
    pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleBold, 80);  // set per character
    pdf.WriteText(x, -30, QString(ch));
    // Each letter starts where the measured width of the one before ends; the samples below work
    // out the letters' places in the same way.
    x += pdf.GetTextWidth(QString(ch));
  }
  int sh = pdf.CreateAxialShading(50, 0, 350, 0, 1.0, PdfLib::CMYK(255, 0, 0, 0), PdfLib::CMYK(0, 255, 0, 0),
                                  true, true);
  ASSERT_GE(sh, 0);
  EXPECT_TRUE(pdf.ApplyShading(sh));
  // No second shading exists yet, so this handle is unknown; the radial one is created later for
  // that reason.
  EXPECT_FALSE(pdf.ApplyShading(sh + 1));
  // Drops the clip, the moved origin and the text mode together.
  pdf.RestoreGraphicState();
  int radial = pdf.CreateRadialShading(10, 10, -5, 10, 10, -1, 1.0, 0, 0, false, false);  // radii clamped
  EXPECT_GE(radial, 0);
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  PageRender r = render_pdf_page(out, 1);
  ASSERT_TRUE(r.ok());
  // Inside the first and the last H stems (letters 1 and 4): cyan-ish on the left, magenta-ish on the right.
  pdf.CreateNewPDF();
  // The width of H is asked of a new document, as the first is closed; measuring needs a font but
  // no page.
  pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleBold, 80);
  double hw = pdf.GetTextWidth(QStringLiteral("H"));
  // With hw near 58, the samples are at about x = 62, in the left stem of the first H, and x =
  // 270, in the right stem of the last. The axis runs from 50 to 350, cyan to magenta, so red is
  // low at its start and high towards its end while green falls.
  QColor left = r.at(50 + hw * 0.2, 100);
  QColor right = r.at(50 + 3 * hw + hw * 0.8, 100);
  EXPECT_LT(left.red(), 120) << left.name().toStdString();
  EXPECT_GT(right.red(), 150) << right.name().toStdString();
  EXPECT_LT(right.green(), 120) << right.name().toStdString();
  // Every letter shows (the clip is the union of the letters); between letters and outside: paper.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(color_near(r.at(50 + i * hw + hw * 0.2, 100), Qt::white, 30)) << i;
  EXPECT_TRUE(color_near(r.at(50 + hw * 0.5, 100 + 10), Qt::white, 30));  // inside the H's gap, above the bar
  EXPECT_TRUE(color_near(r.at(30, 100), Qt::white, 30));
}

TEST(PdfLibText, OpacityStatesAreSharedAndGroupThePage) {
  TestDir dir;
  QString out = dir.file("alpha.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  PdfExtGState gs;
  gs.FillAlpha = 0.5;
  gs.StrokeAlpha = 1.5;  // clamped to 1
  // Equal settings give the same handle, so repeated use does not add objects. The next state
  // differs in one value and must get a handle of its own.
  int a = pdf.CreateExtGState(gs);
  int b = pdf.CreateExtGState(gs);
  EXPECT_EQ(a, b);
  gs.FillAlpha = 0.3;
  EXPECT_NE(pdf.CreateExtGState(gs), a);
  pdf.Rectangle(0, 0, 100, 100, PdfLib::kFill);  // black
  pdf.SaveGraphicState();
  // Set inside a save and restore, which ends both the opacity and the cyan: the square at (200,
  // 200) must come out black and solid with neither of them reset by hand.
  EXPECT_TRUE(pdf.SetExtGState(a));
  pdf.SetFillColor(1, 0, 0, 0);
  pdf.Rectangle(50, 50, 100, 100, PdfLib::kFill);
  pdf.RestoreGraphicState();
  pdf.Rectangle(200, 200, 50, 50, PdfLib::kFill);  // opaque again
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  QByteArray c = pdf_page_content(out, 1);
  // One operator although two different states were created: a state reaches the page when it is
  // set, not when it is made.
  EXPECT_EQ(c.count(" gs"), 1);
  PageRender r = render_pdf_page(out, 1);
  // The cyan square spans 50 to 150, the black one 0 to 100. (120, 120) is over paper and (75, 75)
  // in the overlap, where half of the black must still darken the cyan.
  QColor over_paper = r.at(120, 120), over_black = r.at(75, 75);
  EXPECT_GT(over_paper.red(), 100);   // half-tint cyan on white
  EXPECT_GT(over_paper.blue(), 200);
  EXPECT_LT(over_black.red() + over_black.green() + over_black.blue(), 300);
  EXPECT_TRUE(color_near(r.at(225, 225), Qt::black, 60));
  QString group = pdf_page_key(out, 1, QStringLiteral("/Group"));
  EXPECT_TRUE(group.contains(QStringLiteral("/Transparency")) && group.contains(QStringLiteral("/DeviceCMYK")))
      << group.toStdString();
}

TEST(PdfLibText, CharactersNoFontHasKeepTheMeasuredAdvance) {
  TestDir dir;
  QString out = dir.file("notdef.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 30));
  // Private-use characters: drawn as the font's missing-glyph box.
  const QString text = QStringLiteral("AB") + QChar(0xE000) + QChar(0xE001) + QStringLiteral("CD");
  double width = pdf.GetTextWidth(text);
  // The two extra characters must have a width of their own; counting them as 0 would make both
  // strings equally long.
  EXPECT_GT(width, pdf.GetTextWidth(QStringLiteral("ABCD")));
  ASSERT_TRUE(pdf.WriteText(10, 700, text));
  ASSERT_TRUE(pdf.CloseFile());
  QList<TextWord> words = pdf_words(out, 1);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_NEAR(words.first().xmin, 10, 0.01);
  // The span runs from the first word to the last, as the boxes may split the text. CD follows the
  // missing glyphs, so if these were drawn with another advance than measured, the right edge of D
  // would move.
  EXPECT_NEAR(words.last().xmax - words.first().xmin, width, 0.01);
  EXPECT_TRUE(qpdf_check(out));
}
