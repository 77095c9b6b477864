// The un-imposition window end to end: spreads whose halves carry book page numbers cut back into
// reading order both ways, the last-page turn and rotated spreads by rendered markers, refusals,
// the job loop in replay, and the script step.
#include "modules/imposition/ss_perfect/ss_perfect.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/module_test.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>

namespace {

class SsPerfect : public ModuleTest<ss_perfect> {
protected:
  void SetUp() override {
    ModuleTest<ss_perfect>::SetUp();
    Module1::pdfo = &pdf;
  }
  // A replayed step: the parameter line stands next in the script stream.
  void replay_line(const QString& line) { prepare_replay(QStringLiteral("ss_perfect"), line); }
  // Spreads W x H whose halves (left/right, or lower/upper) carry "P<n>" for the book pages of ipage.
  QString spreads(const QString& name, const QList<int>& ipage, bool horizontal, double W, double H) {
    std::vector<FixturePage> pages;
    for (qsizetype s = 0; s + 1 < ipage.size(); s += 2) {
      FixturePage p;
      p.w = W;
      p.h = H;
      p.markers = false;
      for (int half = 0; half < 2; ++half) {
        const double x = horizontal ? W / 4 + half * W / 2 - 20 : W / 2 - 20;
        const double y = horizontal ? H / 2 : H / 4 + half * H / 2;
        p.content += "BT /FL 24 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (P" +
                     std::to_string(ipage[s + half]) + ") Tj ET\n";
      }
      pages.push_back(p);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  // The words of an output page that lie on the page (the clip keeps the rest of the spread unseen).
  static QString shown_words(const QString& path, int page, double w, double h) {
    QStringList out;
    for (const TextWord& t : pdf_words(path, page))
      if (t.xmin >= -0.5 && t.ymin >= -0.5 && t.xmax <= w + 0.5 && t.ymax <= h + 0.5) out << t.text;
    return out.join(' ');
  }
  void set(ss_perfect* w, bool saddle, const QString& breakup, bool horizontal, bool turn) {
    w->ss_or_perfect(saddle ? 0 : 1)->setChecked(true);
    w->ex_pages->setText(breakup);
    w->hor_ver(horizontal ? 0 : 1)->setChecked(true);
    w->last_rotate->setChecked(turn);
  }
  void run(ss_perfect* w, const QStringList& files) {
    Module1::files = files;
    w->do_action();
  }
  PdfLib pdf;
};

TEST_F(SsPerfect, OpensForSaddleStitchHorizontalAndTheSelectionsDriveTheirControls) {
  ss_perfect* w = open();
  EXPECT_EQ(w->windowTitle(), "Saddle Stitch to Perfect");
  EXPECT_TRUE(w->ss_or_perfect(0)->isChecked());
  EXPECT_TRUE(w->hor_ver(0)->isChecked());
  EXPECT_TRUE(w->ex_pages->isHidden());
  EXPECT_TRUE(w->Label13->isHidden());
  EXPECT_TRUE(w->Label14->isHidden());
  EXPECT_TRUE(w->last_rotate->isHidden());
  EXPECT_FALSE(w->last_rotate->isChecked());
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_TRUE(w->script_button->isHidden());
  EXPECT_EQ(w->action_button->text(), "Saddle Stitch to Perfect");
  EXPECT_EQ(w->Label11->text(), "Drop pdf files in the above box or Select pdf files");

  w->ss_or_perfect(1)->setChecked(true);
  EXPECT_FALSE(w->ex_pages->isHidden());
  EXPECT_EQ(w->Label13->text(), "e.g. 8x16,1x8+4,1x8");
  EXPECT_FALSE(w->Label14->isHidden());
  EXPECT_EQ(w->action_button->text(), "Section Sewed Perfect to Perfect");
  EXPECT_TRUE(w->hor_ver(0)->isChecked());  // the pairs select independently
  w->ex_pages->setText("8x16");
  w->ss_or_perfect(0)->setChecked(true);
  EXPECT_TRUE(w->ex_pages->text().isEmpty());
  EXPECT_TRUE(w->ex_pages->isHidden());

  w->hor_ver(1)->setChecked(true);
  EXPECT_FALSE(w->last_rotate->isHidden());
  EXPECT_TRUE(w->last_rotate->isChecked());
  w->last_rotate->setChecked(false);
  w->hor_ver(0)->setChecked(true);
  EXPECT_TRUE(w->last_rotate->isHidden());
  w->hor_ver(1)->setChecked(true);
  EXPECT_TRUE(w->last_rotate->isChecked());
  EXPECT_TRUE(w->ss_or_perfect(0)->isChecked());
}

TEST_F(SsPerfect, BookPagesComeOutInReadingOrder) {
  ss_perfect* w = open();
  const double W = 400, H = 300;
  const struct Case {
    const char* name;
    bool saddle;
    const char* breakup;
    bool horizontal;
    QList<int> ipage;
  } cases[] = {
      {"saddle_h.pdf", true, "", true, {8, 1, 2, 7, 6, 3, 4, 5}},
      {"saddle_v.pdf", true, "", false, {1, 8, 7, 2, 3, 6, 5, 4}},
      {"sections_h.pdf", false, "2x4", true, {4, 1, 2, 3, 8, 5, 6, 7}},
      {"sections_v.pdf", false, "1x4,1x4", false, {1, 4, 3, 2, 5, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    const QString in = spreads(c.name, c.ipage, c.horizontal, W, H);
    set(w, c.saddle, c.breakup, c.horizontal, false);
    prompts.log.clear();
    run(w, {in});
    const QString out = dir.file(QFileInfo(c.name).completeBaseName() + "_perfect.pdf");
    ASSERT_EQ(pdf_page_count(out), 8) << c.name;
    const double ow = c.horizontal ? W / 2 : W, oh = c.horizontal ? H : H / 2;
    for (int i = 1; i <= 8; ++i) {
      EXPECT_EQ(shown_words(out, i, ow, oh), QString("P%1").arg(i)) << c.name << " page " << i;
      const auto box = pdf_box(out, i, "/MediaBox");
      ASSERT_TRUE(box);
      EXPECT_NEAR(box->width(), ow, 0.01);
      EXPECT_NEAR(box->height(), oh, 0.01);
    }
    EXPECT_TRUE(qpdf_check(out)) << c.name;
    // Each spread's content goes in once, shared by its two halves.
    EXPECT_LT(QFileInfo(out).size(), QFileInfo(in).size() + 8000) << c.name;
    EXPECT_EQ(prompts.messages(), QStringList{QFileInfo(out).fileName() + " file created with pages in Perfect Order."});
    EXPECT_EQ(w->ipage, c.ipage);
    EXPECT_EQ(w->action_button->text(), c.saddle ? "Saddle Stitch to Perfect" : "Section Sewed Perfect to Perfect");
  }
}

TEST_F(SsPerfect, OddSectionLeavesItsUnusedHalfAsABlankPage) {
  ss_perfect* w = open();
  const QString in = spreads("odd.pdf", {5, 1, 2, 4, 3, 0}, true, 400, 300);
  set(w, false, "1x5", true, false);
  run(w, {in});
  const QString out = dir.file("odd_perfect.pdf");
  ASSERT_EQ(pdf_page_count(out), 6);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(shown_words(out, i, 200, 300), QString("P%1").arg(i));
  EXPECT_TRUE(shown_words(out, 6, 200, 300).isEmpty());
  EXPECT_TRUE(qpdf_check(out));
}

TEST_F(SsPerfect, LastPageTurnAndRotatedSpreadsShowAsAViewerDoes) {
  // Vertical saddle stitch of one spread: page 1 the lower half, page 2 the upper half, turned on request.
  ss_perfect* w = open();
  FixturePage spread;
  spread.w = 600;
  spread.h = 400;
  spread.marker_size = 40;
  const QString in = dir.file("turn.pdf");
  ASSERT_TRUE(write_fixture(in, {spread}));
  for (bool turn : {false, true}) {
    set(w, true, "", false, turn);
    run(w, {in});
    const QString out = dir.file("turn_perfect.pdf");
    const PageRender upper = render_pdf_page(out, 2);
    ASSERT_TRUE(upper.ok());
    EXPECT_NEAR(upper.width_pt, 600, 1);
    EXPECT_NEAR(upper.height_pt, 200, 1);
    // The spread's top corners: blue left, magenta right; a half turn puts them at the bottom, swapped.
    const QColor left_top = upper.at(10, 190), right_top = upper.at(590, 190);
    const QColor left_bottom = upper.at(10, 10), right_bottom = upper.at(590, 10);
    if (!turn) {
      EXPECT_TRUE(color_near(left_top, fixture_colors::kTopLeft));
      EXPECT_TRUE(color_near(right_top, fixture_colors::kTopRight));
    } else {
      EXPECT_TRUE(color_near(right_bottom, fixture_colors::kTopLeft));
      EXPECT_TRUE(color_near(left_bottom, fixture_colors::kTopRight));
    }
    const PageRender lower = render_pdf_page(out, 1);
    EXPECT_TRUE(color_near(lower.at(10, 10), fixture_colors::kBottomLeft));
    EXPECT_TRUE(color_near(lower.at(590, 10), fixture_colors::kBottomRight));
  }

  // Spreads stored turned (/Rotate 90, -90, 180): each half shows what a viewer shows on that half.
  for (int rotate : {90, -90, 180}) {
    FixturePage p;
    const bool quarter = rotate % 180 != 0;
    p.w = quarter ? 300 : 400;
    p.h = quarter ? 400 : 300;
    p.rotate = rotate;
    p.marker_size = 30;
    const QString name = QString("rot%1.pdf").arg(rotate < 0 ? 270 : rotate);
    const QString rin = dir.file(name);
    ASSERT_TRUE(write_fixture(rin, {p}));
    set(w, true, "", true, false);
    run(w, {rin});
    const QString out = dir.file(QFileInfo(name).completeBaseName() + "_perfect.pdf");
    ASSERT_EQ(pdf_page_count(out), 2) << rotate;
    const PageRender shown = render_pdf_page(rin, 1);
    ASSERT_NEAR(shown.width_pt, 400, 1);
    const PageRender right = render_pdf_page(out, 1), left = render_pdf_page(out, 2);
    EXPECT_NEAR(right.width_pt, 200, 1) << rotate;
    EXPECT_NEAR(right.height_pt, 300, 1) << rotate;
    for (double x : {8.0, 192.0})
      for (double y : {8.0, 292.0}) {
        EXPECT_TRUE(color_near(left.at(x, y), shown.at(x, y))) << rotate << " left " << x << "," << y;
        EXPECT_TRUE(color_near(right.at(x, y), shown.at(x + 200, y))) << rotate << " right " << x << "," << y;
      }
    EXPECT_TRUE(qpdf_check(out));
  }
}

TEST_F(SsPerfect, RefusedFilesLeaveNoOutputAndLeaveTheStepChain) {
  FixturePage a, b;
  a.w = 400;
  a.h = 300;
  b = a;
  b.w = 400.01;
  const QString mixed = dir.file("mixed.pdf");
  ASSERT_TRUE(write_fixture(mixed, {a, b}));
  const QString good = spreads("good.pdf", {4, 1, 2, 3}, true, 400, 300);
  const QString damaged = dir.file("damaged.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  const QString too_short = spreads("short.pdf", {2, 1}, true, 400, 300);

  // A replay over four inputs: the size mismatch, the damaged file and the breakup needing more
  // spreads than there are each give their message and leave the list; the good file goes on.
  replay_line("ss_or_perfect~0,1|ex_pages~1x4|hor_ver~1,0|last_rotate~0");
  ss_perfect* w = open();
  run(w, {mixed, damaged, good, too_short});
  const QStringList m = prompts.messages();
  ASSERT_EQ(m.size(), 3);
  EXPECT_EQ(m[0], "Cannot impose files with different page sizes. Use Resize module to make all pages the same size.");
  EXPECT_TRUE(m[1].startsWith("Unable to open damaged.pdf\r"));
  EXPECT_TRUE(m[2].startsWith("short.pdf\rThe section breakup needs more spreads"));
  EXPECT_FALSE(QFile::exists(dir.file("mixed_perfect.pdf")));
  EXPECT_FALSE(QFile::exists(dir.file("damaged_perfect.pdf")));
  EXPECT_FALSE(QFile::exists(dir.file("short_perfect.pdf")));
  EXPECT_EQ(Module1::files, QStringList{dir.file("good_perfect.pdf")});
  EXPECT_EQ(pdf_page_count(dir.file("good_perfect.pdf")), 4);
}

TEST_F(SsPerfect, ScriptStepRoundTripsAndAWaitingReplayShowsResume) {
  // Recording: the four items, a breakup holding "|" and "~" kept whole by the codec.
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  ss_perfect* w = open();
  set(w, false, "1x4|2~x", false, false);
  w->write_script();
  Module1::script_file_out.close();
  QFile f(dir.file("rec.sts"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "ss_perfect");
  EXPECT_TRUE(lines[1].startsWith("ss_or_perfect~0,1|ex_pages~"));
  EXPECT_TRUE(lines[1].endsWith("|hor_ver~0,1|last_rotate~0"));
  delete w;

  // Replayed: the settings come back in order, the selections' own resets overridden.
  replay_line(lines[1]);
  w = open();
  EXPECT_TRUE(w->ss_or_perfect(1)->isChecked());
  EXPECT_FALSE(w->ss_or_perfect(0)->isChecked());
  EXPECT_EQ(w->ex_pages->text(), "1x4|2~x");
  EXPECT_FALSE(w->ex_pages->isHidden());
  EXPECT_TRUE(w->hor_ver(1)->isChecked());
  EXPECT_FALSE(w->last_rotate->isHidden());
  EXPECT_FALSE(w->last_rotate->isChecked());
  EXPECT_EQ(w->action_button->text(), "Section Sewed Perfect to Perfect");
  delete w;

  // Keys in capitals; an ex_pages item before the selection that empties it.
  replay_line("EX_PAGES~8x16|SS_OR_PERFECT~0,1|hor_ver~1,0|");
  w = open();
  EXPECT_TRUE(w->ss_or_perfect(1)->isChecked());
  EXPECT_TRUE(w->ex_pages->text().isEmpty());
  delete w;

  // A waiting replay with input: "RESUME", then the button runs the job without a dialog and closes.
  const QString in = spreads("wait.pdf", {2, 1}, true, 400, 300);
  replay_line("ss_or_perfect~1,0|ex_pages~|hor_ver~1,0|last_rotate~0");
  Module1::wait = true;
  Module1::files = {in};
  w = open();
  w->Timer1_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  EXPECT_TRUE(QFileInfo::exists(in));
  w->action_button->click();
  EXPECT_FALSE(prompts.log.join('|').contains("open: "));
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(w->is_closed());
  EXPECT_EQ(Module1::files, QStringList{dir.file("wait_perfect.pdf")});
  EXPECT_TRUE(prompts.messages().isEmpty());  // no message during a replay
}

}  // namespace
