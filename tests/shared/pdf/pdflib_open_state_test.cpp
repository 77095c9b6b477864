// Pages whose content leaves its graphics state open (a q never closed, a Q too many, a bare cm, a
// q and its Q in two streams of one page): what is drawn over them lands as on a tidy page, and the
// page beneath shows as a viewer shows it alone. Checked at the layer and through the three writers
// that draw over pages: the text writer's stamp, the resize caption and the split stamp.
#include "modules/pages/resize/resize.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_balance.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/module_test.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <functional>
#include <random>
#include <set>

namespace {

// Every page draws the same: a blue square at 20,20 (50 wide) and a red one at 200,120 (60 x 50),
// on a page of 300 x 200, each in its own way.
struct Untidy {
  const char* name;
  std::string content;
  std::vector<std::string> more;  // further streams of the page
};

std::vector<Untidy> untidy_pages() {
  return {
      {"tidy", "0 0 1 rg 20 20 50 50 re f 1 0 0 rg 200 120 60 50 re f", {}},
      {"open q after cm", "2 0 0 2 0 0 cm q 0 0 1 rg 10 10 25 25 re f 1 0 0 rg 100 60 30 25 re f", {}},
      // A viewer passes over the Q that closes nothing: the red square is drawn moved by 100.
      {"extra Q", "0 0 1 rg 20 20 50 50 re f 1 0 0 1 100 0 cm Q 1 0 0 rg 100 120 60 50 re f 2 0 0 2 0 0 cm", {}},
      {"bare cm", "2 0 0 2 0 0 cm 0 0 1 rg 10 10 25 25 re f 1 0 0 rg 100 60 30 25 re f", {}},
      {"q and Q in two streams", "q 2 0 0 2 0 0 cm 0 0 1 rg", {"10 10 25 25 re f Q 1 0 0 rg 200 120 60 50 re f"}},
      // Q and q in a comment, strings and an inline image's data count for nothing.
      {"open q among strings",
       "2 0 0 2 0 0 cm q % Q Q\n/Span << /ActualText (Q\\) Q) /Alt <51> >> BDC EMC "
       "q 10 0 0 10 15 15 cm BI /W 1 /H 1 /BPC 8 /CS /G ID Q\nEI Q 0 0 1 rg 10 10 25 25 re f "
       "1 0 0 rg 100 60 30 25 re f",
       {}},
      {"ends in a text object", "2 0 0 2 0 0 cm q 0 0 1 rg 10 10 25 25 re f 1 0 0 rg 100 60 30 25 re f BT", {}},
  };
}

// The page made heavy, as a map or a drawing is: comment lines of text that compresses poorly before
// its content, so that its first stream holds twice the data a stream read for what it leaves open
// may have (it draws the same).
Untidy heavy(const Untidy& u) {
  std::mt19937 rng(7);
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
  std::string padding;
  while (padding.size() < 4 * pdfimpl::kLargestRead) {
    padding += "% ";
    for (int i = 0; i < 78; ++i) padding += kChars[rng() % 64];
    padding += '\n';
  }
  Untidy h = u;
  h.content = padding + u.content;
  return h;
}

QString write_untidy(TestDir& dir, const Untidy& u, bool is_heavy = false) {
  FixturePage p;
  p.w = 300;
  p.h = 200;
  p.markers = false;
  p.content = u.content;
  p.more_contents = u.more;
  const QString path = dir.file(QString(u.name).replace(' ', '_') + (is_heavy ? "_heavy.pdf" : ".pdf"));
  EXPECT_TRUE(write_fixture(path, {p}, true));
  return path;
}

// The words' bounds, in points from the top left (pdftotext's).
InspectRect words_box(const QString& path, int page) {
  InspectRect b{1e9, 1e9, -1e9, -1e9};
  for (const TextWord& w : pdf_words(path, page)) {
    b.llx = std::min(b.llx, w.xmin);
    b.lly = std::min(b.lly, w.ymin);
    b.urx = std::max(b.urx, w.xmax);
    b.ury = std::max(b.ury, w.ymax);
  }
  return b;
}

// Pixels of a and b that differ, outside the rectangle `skip` (pdftotext's coordinates, grown by 2 pt).
int differing_pixels(const PageRender& a, const PageRender& b, const InspectRect& skip) {
  if (a.image.size() != b.image.size()) return -1;
  const double s = a.dpi / 72;
  int n = 0;
  for (int y = 0; y < a.image.height(); ++y)
    for (int x = 0; x < a.image.width(); ++x) {
      const double px = (x + 0.5) / s, py = (y + 0.5) / s;
      if (px > skip.llx - 2 && px < skip.urx + 2 && py > skip.lly - 2 && py < skip.ury + 2) continue;
      if (!color_near(QColor(a.image.pixel(x, y)), QColor(b.image.pixel(x, y)), 24)) ++n;
    }
  return n;
}

// The streams of the file whose decoded data are exactly `data`.
int streams_with(const QString& path, const std::string& data) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  int n = 0;
  for (QPDFObjectHandle o : q.getAllObjects())
    if (o.isStream() && o.getStreamData(qpdf_dl_generalized)->getSize() == data.size() &&
        std::string(reinterpret_cast<const char*>(o.getStreamData(qpdf_dl_generalized)->getBuffer()), data.size()) ==
            data)
      ++n;
  return n;
}
bool has_stream_with(const QString& path, const std::string& data) { return streams_with(path, data) > 0; }

// "HXH" in Helvetica 20 at (120, 28.35) over the one page of in, into out.
void stamp_page(const QString& in, const QString& out) {
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  ASSERT_TRUE(pdf.EditPage(1));
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 20));
  pdf.SetFillColor(0, 0, 0, 1);
  ASSERT_TRUE(pdf.WriteText(120, 28.35, QStringLiteral("HXH")));
  ASSERT_TRUE(pdf.EndPage());
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
}

}  // namespace

TEST(PdfLibOpenState, ContentIsReadAsAViewerReadsIt) {
  struct Case {
    std::vector<std::string> streams;
    int depth, lowest;
    bool in_text;
  };
  const Case cases[] = {
      {{"q 1 0 0 1 5 5 cm 0 g 0 0 9 9 re f Q"}, 0, 0, false},
      {{"2 0 0 2 0 0 cm q 0 g"}, 1, 0, false},
      {{"q Q Q q"}, 0, -1, false},
      {{"q\n", "Q"}, 0, 0, false},
      {{"q", "q Q"}, 1, 0, false},
      {{"% q q q\nq"}, 1, 0, false},
      {{"(q \\) ( q ) Q) Tj <71> Tj /q 1 Tf /Q Do q"}, 1, 0, false},  // strings, names: not operators
      {{"BT (Q) Tj"}, 0, 0, true},
      {{"BT ET"}, 0, 0, false},
      {{"BI /W 2 /H 1 /BPC 8 /CS /G ID QQ\nEI q"}, 1, 0, false},
      {{"BI /W 4 /H 1 /BPC 8 /CS /G ID qEIq\nEI Q"}, -1, -1, false},  // an EI inside the data is not its end
      {{"BI /W 1 /H 1 /BPC 8 /CS /G ID q"}, 0, 0, false},               // data to the end
      {{"qQ q"}, 1, 0, false},                                          // one word, no operator of ours
  };
  for (const Case& c : cases) {
    pdfimpl::ContentBalance b;
    for (const std::string& s : c.streams) pdfimpl::scan_content(s, b);
    std::string all;
    for (const std::string& s : c.streams) all += s + " | ";
    EXPECT_EQ(b.in_text, c.in_text) << all;
    EXPECT_EQ(b.depth, c.depth) << all;
    EXPECT_EQ(b.lowest, c.lowest) << all;
  }
}

TEST(PdfLibOpenState, DrawingOverAPageStartsFromItsInitialState) {
  TestDir dir;
  std::vector<Untidy> pages = untidy_pages();
  QString tidy_out;
  InspectRect tidy_words;
  PageRender tidy_render;
  for (const Untidy& u : pages) {
    SCOPED_TRACE(u.name);
    const QString in = write_untidy(dir, u), out = dir.file(QString("out_%1.pdf").arg(&u - &pages[0]));
    stamp_page(in, out);
    EXPECT_TRUE(qpdf_check(out));
    const InspectRect words = words_box(out, 1);
    const PageRender r = render_pdf_page(out, 1, 144);
    ASSERT_TRUE(r.ok());
    // The page's own content is in the output byte for byte (decoded).
    EXPECT_TRUE(has_stream_with(out, u.content + "\n"));
    if (!tidy_out.isEmpty()) {
      EXPECT_NEAR(words.llx, tidy_words.llx, 0.5);
      EXPECT_NEAR(words.urx, tidy_words.urx, 0.5);
      EXPECT_NEAR(words.lly, tidy_words.lly, 0.5);
      EXPECT_NEAR(words.ury, tidy_words.ury, 0.5);
      EXPECT_EQ(differing_pixels(r, tidy_render, words), 0);
    } else {
      tidy_out = out;
      tidy_words = words;
      tidy_render = r;
      EXPECT_NEAR(words.llx, 120, 2);
      EXPECT_TRUE(color_near(r.at(45, 45), QColor(0, 0, 255)));
      EXPECT_TRUE(color_near(r.at(230, 145), QColor(255, 0, 0)));
      EXPECT_TRUE(color_near(r.at(130, 145), Qt::white));
      // A tidy page is drawn over as it always was: saved before its content, restored after.
      EXPECT_TRUE(pdf_page_content(out, 1).startsWith("q\n"));
    }
  }
}

TEST(PdfLibOpenState, HeavyContentIsDrawnOverUnread) {
  // A page whose one content stream is large is drawn through a form of it, never decoded: the
  // stamp lands as on the tidy page and the page shows as alone, whatever its content leaves open,
  // as the same page read through draws; its data are in the output once. A page of several streams still has them read, once each.
  TestDir dir;
  const std::vector<Untidy> pages = untidy_pages();
  const QString tidy_out = dir.file("tidy_out.pdf");
  stamp_page(write_untidy(dir, pages[0]), tidy_out);
  const InspectRect tidy_words = words_box(tidy_out, 1);
  const PageRender tidy_render = render_pdf_page(tidy_out, 1, 144);
  ASSERT_TRUE(tidy_render.ok());
  for (const Untidy& small : pages) {
    SCOPED_TRACE(small.name);
    const Untidy u = heavy(small);
    const QString in = write_untidy(dir, u, true), out = dir.file("heavy_out.pdf");
    ASSERT_GT(QFileInfo(in).size(), static_cast<qint64>(2 * pdfimpl::kLargestRead));
    const unsigned long long read_before = pdfimpl::read_counts().contents_read;
    stamp_page(in, out);
    const unsigned long long read = pdfimpl::read_counts().contents_read - read_before;
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_EQ(streams_with(out, u.content + "\n"), 1);
    if (u.more.empty()) {
      EXPECT_EQ(read, 0u);
      EXPECT_TRUE(pdf_page_content(out, 1).startsWith("q /Vc"));
    } else {
      EXPECT_EQ(read, 1 + u.more.size());
    }
    const InspectRect words = words_box(out, 1);
    EXPECT_NEAR(words.llx, tidy_words.llx, 0.5);
    EXPECT_NEAR(words.urx, tidy_words.urx, 0.5);
    EXPECT_NEAR(words.lly, tidy_words.lly, 0.5);
    EXPECT_NEAR(words.ury, tidy_words.ury, 0.5);
    const PageRender r = render_pdf_page(out, 1, 144);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(differing_pixels(r, tidy_render, words), 0);
    // And as the same page's content read for what it leaves open draws, stamp and all.
    const QString small_out = dir.file("small_out.pdf");
    stamp_page(write_untidy(dir, small), small_out);
    const PageRender read_render = render_pdf_page(small_out, 1, 144);
    ASSERT_TRUE(read_render.ok());
    EXPECT_EQ(differing_pixels(r, read_render, InspectRect{1e9, 1e9, -1e9, -1e9}), 0);
  }
}

TEST(PdfLibOpenState, CopiesOfAPageShareWhatIsReadOfIt) {
  // Three copies of each page, stamped one after another: every stamp where it belongs, each
  // stream read once, and the copies of a page that closes too much (or of a heavy page) draw its
  // content through one form.
  TestDir dir;
  for (const bool is_heavy : {false, true})
  for (const Untidy& small : untidy_pages()) {
    const Untidy u = is_heavy ? heavy(small) : small;
    SCOPED_TRACE(std::string(u.name) + (is_heavy ? ", heavy" : ""));
    const QString in = write_untidy(dir, u, is_heavy), out = dir.file("copies.pdf");
    const unsigned long long read_before = pdfimpl::read_counts().contents_read;
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int k = 0; k < 3; ++k) ASSERT_EQ(pdf.ImportPDFPage(1), k + 1);
    for (int k = 1; k <= 3; ++k) {
      ASSERT_TRUE(pdf.EditPage(k));
      ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 20));
      ASSERT_TRUE(pdf.WriteText(120, 28.35, QStringLiteral("HXH")));
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    std::set<QPDFObjGen> forms;
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    for (QPDFObjectHandle pg : q.getAllPages()) {
      QPDFObjectHandle xo = pg.getKey("/Resources").getKey("/XObject");
      if (xo.isDictionary())
        for (auto& [name, form] : xo.getDictAsMap()) forms.insert(form.getObjGen());
    }
    const bool closes_too_much = std::string(u.name) == "extra Q" || std::string(u.name) == "ends in a text object";
    const bool unread = is_heavy && u.more.empty();
    EXPECT_EQ(forms.size(), closes_too_much || unread ? 1u : 0u);
    EXPECT_EQ(pdfimpl::read_counts().contents_read - read_before, unread ? 0u : 1 + u.more.size());
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(words_box(out, k).llx, 120, 2) << k;
  }
}

using OpenStateWriters = ModulesTest<add_text, resize, split>;

TEST_F(OpenStateWriters, StampsCaptionsAndSplitStampsLandAsOnATidyPage) {
  Module1::pref_unit = QStringLiteral("mm");
  Module1::fonts = {QStringLiteral("Helvetica")};
  Module1::font_types = {QStringLiteral("Normal")};
  struct Writer {
    const char* name;
    std::function<QString(const QString&)> run;  // input -> output
  };
  const Writer writers[] = {
      {"text",
       [&](const QString& in) {
         add_text* w = open<add_text>();
         w->prefix_text->setText("HXH");
         w->num_start->setText("");
         w->text_size->setText("20");
         w->p_x->setText("10");
         w->p_y->setText("10");
         w->text_align->setCurrentText("Left");
         Module1::files = QStringList{in};
         w->do_action();
         return in.chopped(4) + "_text.pdf";
       }},
      {"resize caption",
       [&](const QString& in) {
         resize* w = open<resize>();
         for (QLineEdit* m : std::initializer_list<QLineEdit*>{w->leftm, w->rightm, w->topm, w->bottomm}) m->setText("10");
         w->desc->setText("HXH");
         w->font_size->setText("12");
         w->action_button_DropObject({in});
         return in.chopped(4) + "_resized.pdf";
       }},
      {"split stamp",
       [&](const QString& in) {
         split* w = open<split>();
         w->margin->setText("10");
         w->desc->setText("HXH");
         w->font_size->setText("12");
         w->pdf_in = in;
         EXPECT_TRUE(w->write_pdf()) << prompts.messages().join("|").toStdString();
         return w->pdf_out;
       }},
  };
  const std::vector<Untidy> pages = untidy_pages();
  for (const Writer& wr : writers) {
    SCOPED_TRACE(wr.name);
    InspectRect tidy_words;
    PageRender tidy_render;
    for (const Untidy& u : pages) {
      SCOPED_TRACE(u.name);
      const QString out = wr.run(write_untidy(dir, u));
      ASSERT_TRUE(QFile::exists(out)) << prompts.messages().join("|").toStdString();
      EXPECT_TRUE(qpdf_check(out));
      const InspectRect words = words_box(out, 1);
      ASSERT_LT(words.llx, words.urx);
      const PageRender r = render_pdf_page(out, 1, 144);
      ASSERT_TRUE(r.ok());
      if (&u == &pages[0]) {
        tidy_words = words;
        tidy_render = r;
        continue;
      }
      EXPECT_NEAR(words.llx, tidy_words.llx, 0.5);
      EXPECT_NEAR(words.urx, tidy_words.urx, 0.5);
      EXPECT_NEAR(words.lly, tidy_words.lly, 0.5);
      EXPECT_NEAR(words.ury, tidy_words.ury, 0.5);
      EXPECT_EQ(differing_pixels(r, tidy_render, words), 0);
    }
  }
}
