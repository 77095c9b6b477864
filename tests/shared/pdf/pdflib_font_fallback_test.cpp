// Characters the chosen font lacks: drawn from an installed font that has them, embedded and subset
// like the chosen one; characters that no installed font has are named to the user by every writer
// that draws text, never left as a silent blank.
#include "modules/imposition/ups/ups.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/pdf/pdflib.h"
#include "support/module_test.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <functional>

namespace {

// A code point of the last private use plane: no font that a system installs covers it.
constexpr char32_t kNoFont = 0x10FFFD;

bool some_font_has(char32_t c) {
  FcPattern* pat = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, c);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  return found;
}

QString ucs(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

TEST(PdfLibFallback, ACharacterTheFontLacksIsDrawnFromAnotherInstalledFont) {
  // A check mark: not in the Helvetica and Arial stand-ins, in DejaVu Sans and the URW dingbats.
  ASSERT_TRUE(some_font_has(0x2713));
  TestDir dir;
  const QString out = dir.file("check.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(300));
  ASSERT_TRUE(pdf.SetPageHeight(200));
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 80));
  pdf.SetFillColor(0, 0, 0, 1);
  const double a = pdf.GetTextWidth(QStringLiteral("a"));
  ASSERT_TRUE(pdf.WriteText(50, 60, QStringLiteral("a\u2713")));
  EXPECT_TRUE(pdf.MissingCharacters().isEmpty());
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));
  // The check mark is drawn where the "a" ends.
  const PageRender r = render_pdf_page(out, 1, 144);
  ASSERT_TRUE(r.ok());
  int ink = 0;
  for (double x = 50 + a + 2; x < 50 + a + 70; x += 1)
    for (double y = 62; y < 130; y += 1) ink += r.at(x, y).lightness() < 100;
  EXPECT_GT(ink, 200);
  // Both faces embedded as subsets.
  const QList<FontInfo> fonts = pdf_fonts(out);
  ASSERT_EQ(fonts.size(), 2);
  for (const FontInfo& f : fonts) {
    EXPECT_TRUE(f.embedded) << f.name.toStdString();
    EXPECT_TRUE(f.subset) << f.name.toStdString();
  }
  EXPECT_NE(fonts[0].name.section('+', 1), fonts[1].name.section('+', 1));
}

TEST(PdfLibFallback, CharactersNoInstalledFontHasAreNamed) {
  if (some_font_has(kNoFont)) GTEST_SKIP() << "a font on this system covers U+10FFFD";
  TestDir dir;
  const QString out = dir.file("missing.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 20));
  // A zero-width space no font has draws nothing and is no loss.
  EXPECT_EQ(pdf.GetTextWidth(QStringLiteral("\u200B")), 0.0);
  const QString text = "A" + ucs(kNoFont) + "B\u200B" + ucs(kNoFont) + "C";
  ASSERT_TRUE(pdf.WriteText(50, 700, text));
  ASSERT_TRUE(pdf.WriteText(50, 600, QStringLiteral("plain")));
  // Beside an invisible character and within a line from a fallback font, only what no font has is
  // named.
  ASSERT_TRUE(pdf.WriteText(50, 500, QString::fromUtf8("می\u200C") + ucs(kNoFont) + QString::fromUtf8("\u200Cخواهم نمی\u200Cشود")));
  ASSERT_TRUE(pdf.WriteText(50, 400, QString::fromUtf8("שלום\u200F") + ucs(kNoFont) + QString::fromUtf8("\u200Fעולם")));
  EXPECT_EQ(pdf.MissingCharacters(), ucs(kNoFont));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  pdf.FreePDF();
  EXPECT_EQ(pdf.MissingCharacters(), ucs(kNoFont)) << "kept for the job to report";
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_TRUE(pdf_text(out, 1).contains(QStringLiteral("plain")));
  ASSERT_TRUE(pdf.CreateNewPDF());
  EXPECT_TRUE(pdf.MissingCharacters().isEmpty());
}

using FallbackWriters = ModulesTest<add_text, resize, split, ups>;

TEST_F(FallbackWriters, EveryWriterThatDrawsTextNamesTheCharactersNoFontHas) {
  if (some_font_has(kNoFont)) GTEST_SKIP() << "a font on this system covers U+10FFFD";
  Module1::pref_unit = QStringLiteral("mm");
  Module1::size_tol = 1.0;
  Module1::fonts = {QStringLiteral("Helvetica")};
  Module1::font_types = {QStringLiteral("Normal")};
  Module1::unit_array = {"mm", "in", "cm", "pt"};
  struct Writer {
    const char* name;
    const char* suffix;
    std::function<void(const QString& in, const QString& text)> run;
  };
  const Writer writers[] = {
      {"text", "_text.pdf",
       [&](const QString& in, const QString& text) {
         add_text* w = open<add_text>();
         w->prefix_text->setText(text);
         w->num_start->setText("");
         Module1::files = QStringList{in};
         w->do_action();
       }},
      {"split stamp", "_split.pdf",
       [&](const QString& in, const QString& text) {
         split* w = open<split>();
         w->margin->setText("10");
         w->desc->setText(text);
         w->action_button_DropObject({in});
       }},
      {"resize caption", "_resized.pdf",
       [&](const QString& in, const QString& text) {
         resize* w = open<resize>();
         w->bottomm->setText("10");
         w->desc->setText(text);
         w->action_button_DropObject({in});
       }},
      {"sheet description", "_ups.pdf",
       [&](const QString& in, const QString& text) {
         ups* w = open<ups>();
         w->job_desc->setText(text);
         w->action_button_DropObject({in});
       }},
  };
  const QString in = plain_pages("in.pdf", 1, 300, 200);
  for (const Writer& wr : writers) {
    SCOPED_TRACE(wr.name);
    const QString out = in.chopped(4) + wr.suffix;
    // Greek, Cyrillic and a check mark come from the fonts that have them: nothing to tell.
    prompts.log.clear();
    wr.run(in, QStringLiteral("\u03A9\u0416\u2713 Ok"));
    ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
    for (const QString& m : prompts.messages()) EXPECT_FALSE(m.startsWith("Some characters")) << m.toStdString();
    EXPECT_TRUE(pdf_text(out, 1).contains(QStringLiteral("\u03A9\u0416\u2713"))) << pdf_text(out, 1).toStdString();
    QFile::remove(out);
    // One no font has: the output is written, and the user is told which character is missing.
    prompts.log.clear();
    wr.run(in, "Ok" + ucs(kNoFont) + ucs(kNoFont) + "!");
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_TRUE(prompts.messages().contains("Some characters could not be shown in " + QFileInfo(out).fileName() +
                                            "\rNo installed font has " + ucs(kNoFont) + " (U+10FFFD)."))
        << prompts.messages().join("|").toStdString();
    // A control character no font has is named by its code alone, never put raw into the message.
    if (!some_font_has(0x96)) {
      prompts.log.clear();
      wr.run(in, QStringLiteral("Ok\u0096!"));
      EXPECT_TRUE(prompts.messages().contains("Some characters could not be shown in " + QFileInfo(out).fileName() +
                                              "\rNo installed font has U+0096."))
          << prompts.messages().join("|").toStdString();
    }
  }
}
