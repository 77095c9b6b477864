// CID-keyed CFF OpenType fonts, the desktop's CJK fonts, in a collection and alone: named or taken
// for what the named font lacks, embedded as subsets whose codes show their own glyphs in every
// viewer, drawn as a text engine draws the same line in the same font, copied out as typed.
#include "modules/text/add_text/add_text.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_fontface.h"
#include "support/cid_fonts.h"
#include "support/module_test.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"
#include "support/text_engine.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

namespace {

// The least ink agreement with the text engine's drawing; the checks use EXPECT_GT, so a score of
// exactly 0.95 fails.
constexpr double kAgrees = 0.95;
const char kCjk[] = "中文字 日本語 かな";

// A renderer and the name that SCOPED_TRACE shows when it disagrees. The lambdas in the table
// capture nothing, which is what lets them convert to this plain function pointer.
struct Viewer {
  const char* name;
  PageRender (*render)(const QString& path);
};
const Viewer kViewers[] = {
    {"poppler", [](const QString& p) { return render_pdf_page_poppler(p, 1, 144); }},
    {"Qt PDF", [](const QString& p) { return render_pdf_page(p, 1, 144); }},
    {"MuPDF", [](const QString& p) { return render_pdf_page_mupdf(p, 1, 144); }},
    {"Ghostscript", [](const QString& p) { return render_pdf_page_gs(p, 1, 144); }},
};

// Takes out whitespace and the directional controls U+202A to U+202E, which extractors add or drop
// in their own ways, and leaves the order of the other characters alone. "日本語 第1000頁" becomes
// "日本語第1000頁". Both sides of a comparison have to pass through here.
QString read_order(QString t) {
  static const QRegularExpression marks(QStringLiteral("[\\s\u202A-\u202E]"));
  return t.remove(marks);
}
QString extracted(const QString& path) {
  QProcess p;
  // The final "-" sends the text to standard output, and the encoding asked for matches the
  // fromUtf8 below.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
  // -1 waits without a time limit. If pdftotext cannot start, the output is empty and the caller's
  // comparison fails.
  p.waitForFinished(-1);
  return read_order(QString::fromUtf8(p.readAllStandardOutput()));
}

// The face that draws text's first character the font lacks, or the font itself.
std::shared_ptr<pdfimpl::FontFace> drawing_face(const QString& family, int64_t style, const QString& text) {
  const auto base = pdfimpl::resolve_cached(family, style);
  // Spaces are left out, so the face is chosen by a character that has ink: 中 for "中文字 日本語 かな".
  std::u32string chars;
  for (char32_t c : text.toUcs4())
    if (c != U' ') chars += c;
  // Glyph 0 is .notdef, OpenType's mark for a character the font lacks. Only the first character
  // decides here, while the fallback is asked for with all of them.
  if (base->glyph_id(chars[0]) != 0) return base;
  return pdfimpl::fallback_for(*base, style, chars);
}

// How many streams of the file hold a font program.
int font_programs(const QString& path) {
  QPDF pdf;
  pdf.processFile(path.toUtf8().constData());
  int n = 0;
  // Each descriptor adds one for each font file key it has: FontFile for Type 1, FontFile2 for
  // TrueType, FontFile3 for CFF and OpenType programs.
  for (QPDFObjectHandle o : pdf.getAllObjects())
    if (o.isDictionary() && o.getKey("/Type").isNameAndEquals("/FontDescriptor"))
      n += o.hasKey("/FontFile2") + o.hasKey("/FontFile3") + o.hasKey("/FontFile");
  return n;
}

}  // namespace

// Each case writes one line to a PDF, then works out separately which face should have drawn it.
// That face gives the expected font name and the engine's ink, against which the file's font list,
// four renderings and two text extractions are checked.
TEST(PdfLibCidFonts, CjkLinesAreDrawnByEveryViewerAsATextEngineDrawsThemAndCopyAsTyped) {
  if (installed_face(QStringLiteral("Noto Sans CJK JP")).file.isEmpty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  TestDir dir;
  // A CJK font cut to a few characters, as font tools leave one: its glyphs renumbered, each keeping
  // its CID, so that a glyph id written as a CID shows another glyph or none.
  const QString cut_text = QStringLiteral("Page 12 ") + QString::fromUtf8(kCjk);
  const QString cut = dir.file("cut.otf");
  ASSERT_TRUE(write_cut_cid_font(cut, QStringLiteral("Vorante Cut CJK"), cut_text));
  // Guards the premise of the cut font's case: if CIDs and glyph ids were equal, mixing them up
  // would still draw the right glyphs.
  ASSERT_TRUE(cids_differ_from_glyph_ids(cut, 0, cut_text));
  // Adds the file to fontconfig's current configuration, so that the family name can be found;
  // this has to come before SetFont asks for it.
  ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(cut.toUtf8().constData())));

  struct Case {
    const char* name;
    const char* family;
    int64_t style;
    QString text;
  };
  const QString cjk = QString::fromUtf8(kCjk);
  const Case cases[] = {
      {"a collection's face", "Noto Sans CJK JP", PdfLib::kStyleNormal, cjk},
      {"its bold face", "Noto Sans CJK JP", PdfLib::kStyleBold, cjk},
      {"a font alone whose CIDs are not its glyph ids", "Vorante Cut CJK", PdfLib::kStyleNormal, cut_text},
      {"taken for what Helvetica lacks", "Helvetica", PdfLib::kStyleNormal, QString::fromUtf8("日本語かな")},
      {"taken for what Helvetica Bold lacks, in its bold face", "Helvetica", PdfLib::kStyleBold,
       QString::fromUtf8("日本語かな")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString family = QString::fromUtf8(c.family);
    const QString out = dir.file("line.pdf");
    PdfLib pdf;
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    pdf.SetPageWidth(400);
    pdf.SetPageHeight(100);
    ASSERT_TRUE(pdf.SetFont(family, c.style, 24));
    ASSERT_TRUE(pdf.WriteText(20, 40, c.text));
    EXPECT_TRUE(pdf.MissingCharacters().isEmpty()) << pdf.MissingCharacters().toStdString();
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));

    const auto face = drawing_face(family, c.style, c.text);
    ASSERT_TRUE(face && face->cid_keyed);
    const QList<FontInfo> fonts = pdf_fonts(out);
    // A second font would mean the line was split, for example "Page 12 " drawn from a font other
    // than the one used for the characters after it.
    ASSERT_EQ(fonts.size(), 1) << "the whole line from the CJK font";
    EXPECT_TRUE(fonts[0].embedded && fonts[0].subset);
    // A subset's name has a tag before a plus sign, as in ABCDEF+Name; section('+', 1) keeps what
    // follows it.
    EXPECT_EQ(fonts[0].name.section('+', 1).toStdString(), face->ps_name);
    EXPECT_EQ(fonts[0].type, QStringLiteral("CID Type 0C"));

    // The viewers render at 144 dots per inch, twice PDF's 72 points, so 24-point text is compared
    // with the engine's at 48 pixels.
    const Ink engine = engine_ink(EngineFace{QString::fromStdString(face->file), face->family,
                                             c.style == PdfLib::kStyleBold, false},
                                  48, c.text);
    for (const Viewer& v : kViewers) {
      SCOPED_TRACE(v.name);
      const PageRender r = v.render(out);
      ASSERT_TRUE(r.ok());
      EXPECT_GT(ink_agreement(ink_of(r.image), engine), kAgrees);
    }
    EXPECT_EQ(extracted(out), read_order(c.text));
    EXPECT_EQ(read_order(pdf_text_qt(out, 1)), read_order(c.text)) << "as Qt PDF reads it";
  }
  FcConfigAppFontClear(nullptr);
}

namespace {

using CjkStamps = ModuleTest<add_text>;

}  // namespace

// Runs the stamping module as a user would, through its widgets, with a prefix, a running number
// from 1 and a suffix, then checks the saved file's fonts and its last page.
TEST_F(CjkStamps, ACjkStampWithPageNumbersOnAThousandPagesEmbedsTheFontsSubsetOnce) {
  if (installed_face(QStringLiteral("Noto Sans CJK JP")).file.isEmpty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  Module1::fonts = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Helvetica")};
  Module1::font_types = {QStringLiteral("Normal")};
  const QString in = plain_pages("in.pdf", 1000, 300, 200);
  add_text* w = open();
  w->font_name->setCurrentText(QStringLiteral("Noto Sans CJK JP"));
  w->prefix_text->setText(QString::fromUtf8("日本語 第"));
  w->suffix_text->setText(QString::fromUtf8("頁"));
  w->num_start->setText("1");
  w->text_size->setText("16");
  Module1::files = QStringList{in};
  w->do_action();
  // Dropping the four characters of ".pdf" turns in.pdf into in_text.pdf.
  const QString out = in.chopped(4) + "_text.pdf";
  ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
  EXPECT_TRUE(prompts.messages().filter("Some characters").isEmpty()) << prompts.messages().join("|").toStdString();
  EXPECT_EQ(pdf_page_count(out), 1000);
  EXPECT_TRUE(qpdf_check(out));
  QList<FontInfo> fonts = pdf_fonts(out);
  fonts.removeIf([](const FontInfo& f) { return f.name == QStringLiteral("Helvetica"); });  // the input's own
  ASSERT_EQ(fonts.size(), 1);
  EXPECT_TRUE(fonts[0].embedded && fonts[0].subset);
  EXPECT_EQ(fonts[0].type, QStringLiteral("CID Type 0C"));
  // Counted over the whole file, so a font program embedded anew for each page would show here as
  // many.
  EXPECT_EQ(font_programs(out), 1);
  // The last page's number, drawn in the same font.
  EXPECT_TRUE(read_order(pdf_text(out, 1000)).contains(QString::fromUtf8("日本語第1000頁"))) << pdf_text(out, 1000).toStdString();
  // The same page with and without the stamp: added_ink takes both, so that the page's own content
  // stays out of the comparison.
  const PageRender with = render_pdf_page_poppler(out, 1000, 144), without = render_pdf_page_poppler(in, 1000, 144);
  ASSERT_TRUE(with.ok() && without.ok());
  const auto face = pdfimpl::resolve_cached(QStringLiteral("Noto Sans CJK JP"), PdfLib::kStyleNormal);
  // Size 16 at 144 dots per inch is 32 pixels, and the expected text is the prefix, the number
  // 1000 and the suffix joined.
  EXPECT_GT(ink_agreement(added_ink(with.image, without.image), engine_ink(EngineFace{QString::fromStdString(face->file), face->family},
                                                       32, QString::fromUtf8("日本語 第1000頁"))),
            kAgrees);
}
