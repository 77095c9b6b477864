// Text laid out as a text engine lays it out: each script drawn as Qt's own text layout (HarfBuzz
// shaping, the bidirectional algorithm) draws the same text in the same font file, rendered by
// poppler (CJK fonts, CID-keyed, by every viewer); from the font that has it where the chosen one
// lacks a script; in every writer that draws text, aligned and turned; read back by pdftotext as typed.
#include "modules/imposition/ups/ups.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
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

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>

namespace {

QString font_file(const QString& family) {
  return QString::fromStdString(pdfimpl::resolve_cached(family, PdfLib::kStyleNormal)->file);
}

// The font the layer takes a text from when `family` lacks it (each text here is in one script,
// its invisible characters drawing nothing in any font), in the weight and slant of style.
std::shared_ptr<pdfimpl::FontFace> fallback_face(const QString& family, const QString& text,
                                                 int64_t style = PdfLib::kStyleNormal) {
  std::u32string chars;
  for (char32_t c : text.toUcs4())
    if (c != U' ' && QChar::category(c) != QChar::Other_Format) chars += c;
  const auto base = pdfimpl::resolve_cached(family, style);
  if (base->glyph_id(chars[0]) != 0) return base;
  return pdfimpl::fallback_for(*base, style, chars);
}

// Text without its blanks, and without the embedding marks pdftotext puts about each run of the
// other direction: the characters in the order read.
QString read_order(QString t) {
  static const QRegularExpression marks(QStringLiteral("[\\s\u202A-\u202E]"));
  return t.remove(marks);
}
// The page's text as pdftotext reads it (in reading order, as a user copies it), in read order.
QString extracted(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
  p.waitForFinished(-1);
  return read_order(QString::fromUtf8(p.readAllStandardOutput()));
}

// How far the same text drawn twice by Qt agrees, less a margin: what a drawing must reach. Text
// drawn glyph by glyph in the order typed (isolated letters, left to right) stays well below.
constexpr double kAgrees = 0.95;

// A page of width x 100 points with text at 24 points from (20, 40) in family and style, written
// to out; the characters no font had in missing.
::testing::AssertionResult write_line(const QString& out, const QString& family, int64_t style, const QString& text,
                                      QString& missing, double width = 500) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(out) || !pdf.Append()) return ::testing::AssertionFailure() << "no page";
  pdf.SetPageWidth(width);
  pdf.SetPageHeight(100);
  if (!pdf.SetFont(family, style, 24)) return ::testing::AssertionFailure() << "no font " << family.toStdString();
  if (!pdf.WriteText(20, 40, text)) return ::testing::AssertionFailure() << "not drawn";
  missing = pdf.MissingCharacters();
  if (!pdf.CloseFile()) return ::testing::AssertionFailure() << pdf.last_error().toStdString();
  return ::testing::AssertionSuccess();
}

struct Line {
  const char* name;
  const char* family;
  const char* text;
};
const Line kLines[] = {
    {"Arabic words", "DejaVu Sans", "مرحبا بالعالم"},
    {"Arabic sentence with lam-alef", "DejaVu Sans", "لا إله إلا الله والسلام عليكم"},
    {"Arabic with Latin and digits", "DejaVu Sans", "العدد 2024 من مجلة VORANTE"},
    {"Hebrew with points", "DejaVu Sans", "שָׁלוֹם עֲלֵיכֶם"},
    {"Devanagari", "Lohit Devanagari", "नमस्ते दुनिया क्षत्रिय"},
    {"Thai", "Garuda", "สวัสดีครับ น้ำ"},
    {"decomposed Latin in a font without the marks", "Helvetica", "man\u0303ana A\u030Angstro\u0308m"},
};

}  // namespace

TEST(PdfLibShaping, EachScriptIsDrawnAsATextEngineDrawsItAndExtractsAsTyped) {
  TestDir dir;
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    const QString text = QString::fromUtf8(l.text);
    const QString out = dir.file("line.pdf");
    QString missing;
    ASSERT_TRUE(write_line(out, QString::fromUtf8(l.family), PdfLib::kStyleNormal, text, missing));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_TRUE(qpdf_check(out));
    for (const FontInfo& f : pdf_fonts(out)) EXPECT_TRUE(f.embedded && f.subset) << f.name.toStdString();

    const PageRender r = render_pdf_page_poppler(out, 1, 144);
    ASSERT_TRUE(r.ok());
    const Ink ours = ink_of(r.image);
    const QString file = font_file(QString::fromUtf8(l.family));
    const Ink engine = engine_ink(file, 48, text);
    EXPECT_GT(ink_agreement(ours, engine), kAgrees);
    EXPECT_EQ(extracted(out), read_order(text));
    EXPECT_EQ(read_order(pdf_text_qt(out, 1)), read_order(text)) << "as Qt PDF reads it";
  }
  // Text that needs no shaping is drawn glyph for glyph as it always was: one glyph a character,
  // its own, no pair kerning or ligature of the font (DejaVu Sans has both for these).
  {
    const QString out = dir.file("latin.pdf");
    PdfLib pdf;
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("DejaVu Sans"), PdfLib::kStyleNormal, 24));
    ASSERT_TRUE(pdf.WriteText(20, 40, QStringLiteral("AVAV fi Ωж")));
    ASSERT_TRUE(pdf.CloseFile());
    const auto face = pdfimpl::resolve_cached(QStringLiteral("DejaVu Sans"), PdfLib::kStyleNormal);
    QString codes;
    for (char32_t c : QStringLiteral("AVAV fi Ωж").toUcs4()) codes += QStringLiteral("%1").arg(face->glyph_id(c), 4, 16, QLatin1Char('0')).toUpper();
    const QString content = QString::fromLatin1(pdf_page_content(out, 1));
    EXPECT_TRUE(content.contains("<" + codes + "> Tj")) << content.toStdString();
    EXPECT_FALSE(content.contains("TJ") || content.contains("ActualText")) << content.toStdString();
  }
  // A mark no letter of the font composes with, and that the font lacks: the letter and its mark
  // are drawn from one fallback font, the mark placed by that font on its letter.
  {
    const QString out = dir.file("marks.pdf");
    PdfLib pdf;
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 24));
    const QString text = QStringLiteral("aq\u0303");
    ASSERT_TRUE(pdf.WriteText(20, 40, text));
    ASSERT_TRUE(pdf.CloseFile());
    const QString content = QString::fromLatin1(pdf_page_content(out, 1));
    EXPECT_EQ(content.count(QStringLiteral(" Tf")), 2) << "the a in Helvetica, q with its mark in one other font: " << content.toStdString();
    EXPECT_EQ(pdf_fonts(out).size(), 2);
    EXPECT_EQ(extracted(out), text);
  }
  // The agreement tells a shaped line from one drawn glyph by glyph in the order typed.
  const QString arabic = QString::fromUtf8(kLines[0].text);
  const QString dejavu = font_file(QStringLiteral("DejaVu Sans"));
  EXPECT_LT(ink_agreement(engine_ink(dejavu, 48, arabic, 0, true), engine_ink(dejavu, 48, arabic)), kAgrees);
}

namespace {

// Lines in a font without their script: each cluster as the shaper forms it (a letter with the
// invisible characters beside it, a consonant with its medials and asat, a vowel drawn before its
// letter) drawn whole from one font that has it, in the weight and slant asked for.
struct FallbackLine {
  const char* name;
  const char* family;
  int64_t style;
  const char* text;
};
const FallbackLine kFallbackLines[] = {
    {"Persian with zero-width non-joiners", "Helvetica", PdfLib::kStyleNormal, "می\u200Cخواهم نمی\u200Cشود"},
    {"Hebrew with right-to-left marks", "Helvetica", PdfLib::kStyleNormal, "שלום\u200Fעולם \u200Fאבג"},
    {"Arabic with a joiner, a letter mark, a byte order mark, a soft hyphen and a word joiner", "Helvetica",
     PdfLib::kStyleNormal, "كتاب\u200Dمكتبة \u061Cقلم\uFEFFعلم\u00ADكتب\u2060درس"},
    {"Hebrew with a left-to-right mark and points", "Helvetica", PdfLib::kStyleNormal, "שָׁלוֹם\u200Eעוֹלָם"},
    {"Myanmar medials and asat", "Khmer OS", PdfLib::kStyleNormal, "မြန်မာ ကြေး ပြည်"},
    {"Thai leading vowels", "Helvetica", PdfLib::kStyleNormal, "เมื่อไม่แล้วโต๊ะใจ"},
    {"Lao leading vowels", "Helvetica", PdfLib::kStyleNormal, "ເມືອງແລະໂຕໄປ"},
    {"Khmer subscripts and vowels", "Helvetica", PdfLib::kStyleNormal, "ភាសាខ្មែរ ស្ត្រី"},
    {"Arabic in bold", "Helvetica", PdfLib::kStyleBold, "مرحبا بالعالم"},
    {"Hebrew in italic", "Helvetica", PdfLib::kStyleItalic, "שלום עולם"},
};

}  // namespace

TEST(PdfLibShaping, ClustersTheFontLacksAreDrawnWholeFromOneFontInTheAskedWeightAndSlant) {
  TestDir dir;
  for (const FallbackLine& l : kFallbackLines) {
    SCOPED_TRACE(l.name);
    const QString text = QString::fromUtf8(l.text), family = QString::fromUtf8(l.family);
    const auto fb = fallback_face(family, text, l.style);
    if (!fb) {
      ADD_FAILURE() << "no installed font has the script (see scripts/install-deps)";
      continue;
    }
    const QString out = dir.file("line.pdf");
    QString missing;
    ASSERT_TRUE(write_line(out, family, l.style, text, missing));
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
    EXPECT_TRUE(qpdf_check(out));
    // The letters from the one fallback font; the spaces, where there are some, from the font asked for.
    const QList<FontInfo> fonts = pdf_fonts(out);
    QStringList names;
    for (const FontInfo& f : fonts) {
      EXPECT_TRUE(f.embedded && f.subset) << f.name.toStdString();
      names << f.name.section('+', 1);
    }
    EXPECT_TRUE(names.contains(QString::fromStdString(fb->ps_name))) << names.join(' ').toStdString();
    EXPECT_LE(fonts.size(), text.contains(' ') ? 2 : 1) << names.join(' ').toStdString();
    const char* face_style = l.style == PdfLib::kStyleBold ? "Bold" : l.style == PdfLib::kStyleItalic ? "Italic" : "";
    for (const QString& n : names) EXPECT_TRUE(n.contains(QLatin1String(face_style))) << n.toStdString();

    const PageRender r = render_pdf_page_poppler(out, 1, 144);
    ASSERT_TRUE(r.ok());
    const Ink ours = ink_of(r.image);
    const Ink engine = engine_ink(EngineFace{QString::fromStdString(fb->file), fb->family, l.style == PdfLib::kStyleBold,
                                             l.style == PdfLib::kStyleItalic,
                                             pdfimpl::resolve_cached(family, l.style)->family},
                                  48, text);
    EXPECT_GT(ink_agreement(ours, engine), kAgrees);
    // As much ink as the text engine's, not a lighter weight's.
    EXPECT_NEAR(double(ours.count) / engine.count, 1.05, 0.2) << ours.count << " " << engine.count;
    EXPECT_EQ(extracted(out), read_order(text));
  }
}

namespace {

const char kCjk[] = "中文字 日本語 かな";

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

// The installed Noto Sans CJK JP (fonts-noto-cjk): the desktop's CJK font, CID-keyed, in a collection.
std::shared_ptr<pdfimpl::FontFace> noto_cjk(int64_t style = PdfLib::kStyleNormal) {
  const auto f = pdfimpl::resolve_cached(QStringLiteral("Noto Sans CJK JP"), style);
  return f && f->family == QStringLiteral("Noto Sans CJK JP") ? f : nullptr;
}

// How many font programs the file holds.
int font_programs(const QString& path) {
  QPDF pdf;
  pdf.processFile(path.toUtf8().constData());
  int n = 0;
  for (QPDFObjectHandle o : pdf.getAllObjects())
    if (o.isDictionary() && o.getKey("/Type").isNameAndEquals("/FontDescriptor"))
      n += o.hasKey("/FontFile2") + o.hasKey("/FontFile3") + o.hasKey("/FontFile");
  return n;
}

}  // namespace

TEST(PdfLibShaping, CjkFontsAreEmbeddedWithTheirOwnGlyphsAndDrawnByEveryViewerAsATextEngineDrawsThem) {
  const auto noto = noto_cjk();
  ASSERT_TRUE(noto && noto->cid_keyed) << "Noto Sans CJK JP (scripts/install-deps)";
  TestDir dir;
  // A CJK font cut to a few characters, as font tools leave one: its glyphs renumbered, each keeping
  // its CID, so that a glyph id written as a CID shows another glyph or none.
  const QString cut_text = QStringLiteral("Page 12 ") + QString::fromUtf8(kCjk);
  const QString cut = dir.file("cut.otf");
  ASSERT_TRUE(write_cut_cid_font(QString::fromStdString(noto->file), noto->index, cut, QStringLiteral("Vorante Cut CJK"),
                                 cut_text));
  ASSERT_TRUE(cids_differ_from_glyph_ids(cut, 0, cut_text));
  ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(cut.toUtf8().constData())));

  struct Case {
    const char* name;
    const char* family;
    int64_t style;
    QString text;
  };
  const QString cjk = QString::fromUtf8(kCjk), kana = QString::fromUtf8("日本語かな");
  const Case cases[] = {
      {"a collection's face", "Noto Sans CJK JP", PdfLib::kStyleNormal, cjk},
      {"its bold face", "Noto Sans CJK JP", PdfLib::kStyleBold, cjk},
      {"a font alone whose CIDs are not its glyph ids", "Vorante Cut CJK", PdfLib::kStyleNormal, cut_text},
      {"taken for what Helvetica lacks", "Helvetica", PdfLib::kStyleNormal, kana},
      {"taken for what Helvetica Bold lacks, in its bold face", "Helvetica", PdfLib::kStyleBold, kana},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString family = QString::fromUtf8(c.family);
    const QString out = dir.file("line.pdf");
    QString missing;
    ASSERT_TRUE(write_line(out, family, c.style, c.text, missing, 400));
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
    EXPECT_TRUE(qpdf_check(out));

    const auto face = fallback_face(family, c.text, c.style);
    ASSERT_TRUE(face && face->cid_keyed);
    const QList<FontInfo> fonts = pdf_fonts(out);
    ASSERT_EQ(fonts.size(), 1) << "the whole line from the CJK font";
    EXPECT_TRUE(fonts[0].embedded && fonts[0].subset);
    EXPECT_EQ(fonts[0].name.section('+', 1).toStdString(), face->ps_name);
    EXPECT_EQ(fonts[0].type, QStringLiteral("CID Type 0C"));

    const bool bold = c.style == PdfLib::kStyleBold;
    const Ink engine = engine_ink(EngineFace{QString::fromStdString(face->file), face->family, bold, false}, 48, c.text);
    for (const Viewer& v : kViewers) {
      SCOPED_TRACE(v.name);
      const PageRender r = v.render(out);
      ASSERT_TRUE(r.ok());
      const Ink ours = ink_of(r.image);
      EXPECT_GT(ink_agreement(ours, engine), kAgrees);
      EXPECT_NEAR(double(ours.count) / engine.count, 1.1, 0.2) << "as much ink as the engine's, not a lighter weight's";
    }
    EXPECT_EQ(extracted(out), read_order(c.text));
    EXPECT_EQ(read_order(pdf_text_qt(out, 1)), read_order(c.text)) << "as Qt PDF reads it";
  }
  FcConfigAppFontClear(nullptr);
}

namespace {

using CjkStamps = ModuleTest<add_text>;

}  // namespace

TEST_F(CjkStamps, ACjkStampWithPageNumbersOnAThousandPagesEmbedsTheFontsSubsetOnce) {
  const auto noto = noto_cjk();
  ASSERT_TRUE(noto) << "Noto Sans CJK JP (scripts/install-deps)";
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
  EXPECT_EQ(font_programs(out), 1);
  // The last page's number, drawn in the same font.
  EXPECT_TRUE(read_order(pdf_text(out, 1000)).contains(QString::fromUtf8("日本語第1000頁"))) << pdf_text(out, 1000).toStdString();
  const PageRender with = render_pdf_page_poppler(out, 1000, 144), without = render_pdf_page_poppler(in, 1000, 144);
  ASSERT_TRUE(with.ok() && without.ok());
  const Ink engine = engine_ink(EngineFace{QString::fromStdString(noto->file), noto->family}, 32, QString::fromUtf8("日本語 第1000頁"));
  EXPECT_GT(ink_agreement(added_ink(with.image, without.image), engine), kAgrees);
}

namespace {

// The size of the last font set on the page.
double last_font_size(const QString& path) {
  const QString content = QString::fromLatin1(pdf_page_content(path, 1));
  double size = 0;
  for (const auto& m : QRegularExpression(QStringLiteral("([0-9.]+) Tf")).globalMatch(content)) size = m.captured(1).toDouble();
  return size;
}

// One script each, in a font the writers' own lacks: drawn from the font the layer falls back to.
struct Script {
  const char* text;
  const char* family = "Helvetica";  // the writers' own font
};

class ShapedWriters : public ModulesTest<add_text, resize, split, ups> {
protected:
  void each_writer_draws(std::initializer_list<Script> scripts);
};

}  // namespace

TEST_F(ShapedWriters, EveryWriterDrawsEachScriptShapedAndItExtractsAsTyped) {
  each_writer_draws({{"مرحبا بالعالم"}, {"שָׁלוֹם עֲלֵיכֶם"}, {"नमस्ते दुनिया"}, {"สวัสดีครับ"}});
}

TEST_F(ShapedWriters, EveryWriterDrawsInvisibleCharactersSyllablesAndCjkFromOneFallbackFont) {
  each_writer_draws({{"می\u200Cخواهم نمی\u200Cشود"}, {"שלום\u200Fעולם \u200Fאבג"}, {"日本語かな"}, {"မြန်မာ ကြေး ပြည်", "Khmer OS"}});
}

void ShapedWriters::each_writer_draws(std::initializer_list<Script> scripts) {
  Module1::size_tol = 1.0;
  Module1::fonts = {QStringLiteral("Helvetica")};
  Module1::font_types = {QStringLiteral("Normal")};
  Module1::unit_array = {"mm", "in", "cm", "pt"};
  struct Writer {
    const char* name;
    double degrees;  // how the writer turns its line
    // Each writer given the text (none: the same job without it) gives its output and the line it
    // drew.
    std::function<QString(const QString& text, QString& drawn)> run;
  };
  auto input = [&](const QString& name) { return plain_pages(name, 1, 300, 200); };
  const Writer writers[] = {
      {"stamp", 0,
       [&](const QString& text, QString& drawn) {
         const QString in = input("in.pdf");
         add_text* w = open<add_text>();
         w->prefix_text->setText(text);
         w->num_start->setText("");
         w->text_size->setText("16");
         Module1::files = QStringList{in};
         w->do_action();
         drawn = text;
         return in.chopped(4) + "_text.pdf";
       }},
      {"data-file field", 0,
       [&](const QString& text, QString& drawn) {
         const QString in = input("in.pdf");
         QFile data(dir.file("d.txt"));
         EXPECT_TRUE(data.open(QIODevice::WriteOnly));
         data.write(("x\t" + text + "\t1\n").toUtf8());
         data.close();
         add_text* w = open<add_text>();
         w->d_page->setText("3");
         EXPECT_TRUE(w->load_data_file(dir.file("d.txt")));
         w->field->setText("2");
         w->prefix_text->setText("");
         w->num_start->setText("");
         w->text_size->setText("16");
         Module1::files = QStringList{in};
         w->do_action();
         w->PushButton4_Action();
         drawn = text;
         return in.chopped(4) + "_text.pdf";
       }},
      {"split stamp", 0,
       [&](const QString& text, QString& drawn) {
         const QString in = input("in.pdf");
         split* w = open<split>();
         w->margin->setText("10");
         w->desc->setText(text);
         w->action_button_DropObject({in});
         drawn = text;
         return in.chopped(4) + "_split.pdf";
       }},
      {"resize caption", 0,
       [&](const QString& text, QString& drawn) {
         const QString in = input("in.pdf");
         resize* w = open<resize>();
         w->bottomm->setText("10");
         w->desc->setText(text);
         w->action_button_DropObject({in});
         drawn = text;
         return in.chopped(4) + "_resized.pdf";
       }},
      {"file name in a caption", 0,
       [&](const QString& text, QString& drawn) {
         const QString in = input((text.isEmpty() ? QStringLiteral("in") : text) + ".pdf");
         resize* w = open<resize>();
         w->bottomm->setText("10");
         w->desc->setText(text.isEmpty() ? QString() : QStringLiteral("[filename]"));
         w->action_button_DropObject({in});
         drawn = text + ".pdf";
         return in.chopped(4) + "_resized.pdf";
       }},
      {"sheet description", 90,
       [&](const QString& text, QString& drawn) {
         const QString in = input("in.pdf");
         ups* w = open<ups>();
         w->job_desc->setText(text);
         w->action_button_DropObject({in});
         drawn = text;
         return in.chopped(4) + "_ups.pdf";
       }},
  };
  for (const Writer& wr : writers) {
    SCOPED_TRACE(wr.name);
    QString none;
    Module1::fonts = {QStringLiteral("Helvetica")};
    Module1::default_font = QStringLiteral("Helvetica");
    const QString plain = wr.run(QString(), none);
    const PageRender without = render_pdf_page_poppler(plain, 1, 144);
    ASSERT_TRUE(without.ok()) << prompts.messages().join("|").toStdString();
    QFile::rename(plain, dir.file("without.pdf"));
    for (const Script& script : scripts) {
      const QString text = QString::fromUtf8(script.text), family = QString::fromUtf8(script.family);
      SCOPED_TRACE(script.text);
      Module1::fonts = {family};
      Module1::default_font = family;
      prompts.log.clear();
      QString drawn;
      const QString out = wr.run(text, drawn);
      ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
      EXPECT_TRUE(prompts.messages().filter("Some characters").isEmpty()) << prompts.messages().join("|").toStdString();
      EXPECT_TRUE(qpdf_check(out));
      // Where viewers put the dot of an extension beside a right-to-left name is theirs to choose.
      EXPECT_TRUE(extracted(out).contains(read_order(text))) << extracted(out).toStdString();
      const PageRender with = render_pdf_page_poppler(out, 1, 144);
      ASSERT_TRUE(with.ok());
      const double size = last_font_size(out);
      // The spaces (and an extension's letters) from the writers' own font, as a text engine draws them.
      const auto fb = fallback_face(family, drawn);
      ASSERT_TRUE(fb);
      const EngineFace face{QString::fromStdString(fb->file), fb->family, false, false,
                            pdfimpl::resolve_cached(family, PdfLib::kStyleNormal)->family};
      const Ink engine = engine_ink(face, qRound(size * 2), drawn, wr.degrees);
      EXPECT_GT(ink_agreement(added_ink(with.image, without.image), engine), kAgrees) << size;
      QFile::remove(out);
    }
  }
}

namespace {

class ShapedStamps : public ModuleTest<add_text> {
protected:
  void SetUp() override {
    ModuleTest<add_text>::SetUp();
    Module1::fonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica")};
    Module1::font_types = {QStringLiteral("Normal")};
    Module1::cmyk.clear();
  }
  // A stamp of text on a blank 400 x 300 page, the window set by setup.
  QString stamp(const QString& text, const std::function<void(add_text*)>& setup) {
    const QString in = dir.file("in.pdf");
    if (!QFile::exists(in)) {
      FixturePage p;
      p.w = 400;
      p.h = 300;
      p.markers = false;
      EXPECT_TRUE(write_fixture(in, {p}));
    }
    if (add_text* old = add_text::existing()) delete old;
    add_text* w = open();
    w->font_name->setCurrentText(QStringLiteral("DejaVu Sans"));
    w->prefix_text->setText(text);
    w->num_start->setText("");
    w->text_size->setText("20");
    setup(w);
    Module1::files = QStringList{in};
    w->do_action();
    return in.chopped(4) + "_text.pdf";
  }
  // The codes a page's text shows, in the order drawn.
  static QStringList shown_codes(const QString& path) {
    QStringList codes;
    const QString content = QString::fromLatin1(pdf_page_content(path, 1));
    for (const auto& m : QRegularExpression(QStringLiteral("<([0-9A-F]{4})>")).globalMatch(content)) codes << m.captured(1);
    return codes;
  }
};

// Arabic and Latin with digits: its paragraph right to left.
const char kMixed[] = "العدد 2024 من مجلة VORANTE";

}  // namespace

TEST_F(ShapedStamps, AlignedAndTurnedLinesStandWhereLatinOnesWouldAndKeepTheirShapes) {
  const QString text = QString::fromUtf8(kMixed);
  const QString dejavu = font_file(QStringLiteral("DejaVu Sans"));
  struct Case {
    const char* align;
    const char* x;
    const char* rot;
    std::function<void(add_text*)> paint = {};
    double agrees = kAgrees;  // an outline's stroke widens each glyph by a pixel
  };
  auto gradient = [](add_text* w) {  // black to a dark blue, along the line
    w->text_color_picker->set_color("Gradient");
    w->stroke_color_picker->set_color("None");
    new QTreeWidgetItem(w->gradient_box, {"0 0 0 1", "0"});
    new QTreeWidgetItem(w->gradient_box, {"1 1 0 0.4", "1"});
    w->linear->setChecked(true);
  };
  auto outline = [](add_text* w) {
    w->text_color_picker->set_color("None");
    w->stroke_color_picker->set_color("Black");
    w->stroke_width->setText("1");
  };
  // 10 mm from the left, from the right, about the centre, turned, and as a gradient and an outline.
  const Case cases[] = {{"Left", "10", ""},       {"Right", "-10", ""},          {"Centre", "", ""},
                        {"Centre", "", "90"},     {"Left", "10", "30"},          {"Right", "-10", "", gradient},
                        {"Centre", "", "", outline, 0.9}};
  const double mm10 = 28.35;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + c.rot);
    const QString out = stamp(text, [&](add_text* w) {
      w->text_align->setCurrentText(c.align);
      w->p_x->setText(c.x);
      w->p_y->setText(*c.x ? "10" : "");
      w->rot->setText(c.rot);
      if (c.paint) c.paint(w);
    });
    ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
    const PageRender r = render_pdf_page_poppler(out, 1, 144);
    ASSERT_TRUE(r.ok());
    const Ink ours = ink_of(r.image);
    EXPECT_GT(ink_agreement(ours, engine_ink(dejavu, 40, text, QString(c.rot).toDouble())), c.agrees);
    // pdftotext reads lines turned by a quarter, not others.
    if (QString(c.rot).toInt() % 90 == 0) {
      EXPECT_EQ(extracted(out), read_order(text));
    }
    if (*c.rot) continue;
    const QRectF box = ink_box(r, 0, 0, 400, 300, QColor());
    ASSERT_FALSE(box.isEmpty());
    // Within the glyphs' side bearings.
    if (QString(c.align) == "Left") {
      EXPECT_NEAR(box.left(), mm10, 2.5);
    }
    if (QString(c.align) == "Right") {
      EXPECT_NEAR(box.right(), 400 - mm10, 2.5);
    }
    if (QString(c.align) == "Centre") {
      EXPECT_NEAR(box.center().x(), 200, 1.5);
    }
  }
}

TEST_F(ShapedStamps, LetterSpacingAndGrowingSizesSetClustersApartInTheirJoinedForms) {
  const QString text = QString::fromUtf8("مرحبا");
  const QString whole = stamp(text, [](add_text*) {});
  const QStringList joined = shown_codes(whole);
  ASSERT_EQ(joined.size(), 5);
  struct Case {
    const char* name;
    const char* kern;
    const char* growth;
  };
  const Case cases[] = {{"letter spacing", "5", ""}, {"growing sizes", "", "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = stamp(text, [&](add_text* w) {
      w->p_kern->setText(c.kern);
      w->increase_by->setText(c.growth);
    });
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(shown_codes(out), joined) << "each letter in the form it takes in the whole word, from the left as drawn";
    EXPECT_EQ(extracted(out), read_order(text));
  }
}

TEST_F(ShapedStamps, ABoldStampDrawsWhatItsFontLacksFromTheFallbacksBoldFace) {
  Module1::font_types = {QStringLiteral("Normal"), QStringLiteral("Bold")};
  const QString text = QString::fromUtf8("مرحبا بالعالم");
  const QString out = stamp(text, [](add_text* w) {
    w->font_name->setCurrentText(QStringLiteral("Helvetica"));
    w->font_type->setCurrentText(QStringLiteral("Bold"));
  });
  ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
  EXPECT_TRUE(prompts.messages().filter("Some characters").isEmpty()) << prompts.messages().join("|").toStdString();
  const auto fb = fallback_face(QStringLiteral("Helvetica"), text, PdfLib::kStyleBold);
  ASSERT_TRUE(fb);
  QStringList names;
  for (const FontInfo& f : pdf_fonts(out))
    if (f.embedded) names << f.name.section('+', 1);  // (the page's own fonts are not)
  EXPECT_TRUE(names.contains(QString::fromStdString(fb->ps_name))) << names.join(' ').toStdString();
  for (const QString& n : names) EXPECT_TRUE(n.contains(QLatin1String("Bold"))) << names.join('|').toStdString();
  const PageRender r = render_pdf_page_poppler(out, 1, 144);
  ASSERT_TRUE(r.ok());
  const Ink ours = ink_of(r.image);
  const Ink engine = engine_ink(EngineFace{QString::fromStdString(fb->file), fb->family, true, false,
                                           pdfimpl::resolve_cached(QStringLiteral("Helvetica"), PdfLib::kStyleBold)->family},
                                40, text);
  EXPECT_GT(ink_agreement(ours, engine), kAgrees);
  EXPECT_NEAR(double(ours.count) / engine.count, 1.05, 0.2) << "the bold weight's ink";
  EXPECT_EQ(extracted(out), read_order(text));
}
