// The page duplication window: opening state and the selection rule, the job end to end with both
// writers, turned pages, refusals, and the script step.
#include "modules/pages/duplicate/duplicate.h"

#include "app/window_list.h"
#include "help/help_blank.h"
#include "help/help_duplicate.h"
#include "help/help_ss_perfect.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/window_registry.h"

#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/module_test.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>

namespace {

// Owns the PdfLib that the global Module1::pdfo points at, so every test begins with a library
// object of its own. The pointer is good only while the fixture lives, so nothing may use it after
// the test ends.
class Duplicate : public ModuleTest<duplicate> {
protected:
  // The base set-up runs first, so whatever it does to the globals cannot undo the pointer stored
  // here.
  void SetUp() override {
    ModuleTest<duplicate>::SetUp();
    Module1::pdfo = &pdf;
  }
  // A replayed step: the parameter line stands next in the script stream.
  void replay_line(const QString& line) { prepare_replay(QStringLiteral("duplicate"), line); }
  // Writes n pages of 300 x 400, page i carrying only the text "P" and its number, so that
  // page_texts can read the order of pages back from an output. The check is an EXPECT because a
  // gtest ASSERT returns without a value and cannot stand in a function that returns a string.
  QString labelled(const QString& name, int n) {
    std::vector<FixturePage> pages;
    for (int i = 1; i <= n; ++i) {
      FixturePage p;
      p.w = 300;
      p.h = 400;
      p.markers = false;
      p.label = QString("P%1").arg(i);
      pages.push_back(p);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  // Drops the leading "P" of each page's text and joins the rest with blanks: pages P2, P4, P2
  // read "2 4 2". A page without text still adds an empty item, which shows as a doubled blank
  // rather than vanishing from the comparison.
  static QString page_texts(const QString& path) {
    QStringList out;
    for (int i = 1; i <= pdf_page_count(path); ++i) out << pdf_text(path, i).trimmed().mid(1);
    return out.join(' ');
  }
  PdfLib pdf;
};

TEST_F(Duplicate, OpensWithTimesFocusedAndTheSelectionRule) {
  duplicate* w = open();
  EXPECT_EQ(w->windowTitle(), "Duplicate Page");
  EXPECT_EQ(w->times->text(), "2");
  // The whole default is selected, so typing a number replaces the 2 instead of adding to it.
  EXPECT_EQ(w->times->selectedText(), "2");
  EXPECT_TRUE(w->pg_no->text().isEmpty());
  EXPECT_FALSE(w->delete_others->isEnabled());
  EXPECT_FALSE(w->delete_others->isChecked());
  EXPECT_FALSE(w->page_wise->isChecked());
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_EQ(w->action_button->text(), "Duplicate Pages");
  EXPECT_EQ(w->open_dialog_title(), "Select PDF files to duplicate pages");

  // The box needs a selection to act on: text enables it, each change of the text unticks it, and
  // clearing the text disables it as well.
  w->pg_no->setText("1,3");
  EXPECT_TRUE(w->delete_others->isEnabled());
  w->delete_others->setChecked(true);
  w->pg_no->setText("1,3,5");
  EXPECT_FALSE(w->delete_others->isChecked());
  // Ticked again so that the last check proves that clearing unticks the box; without this it
  // would still be off from the change to "1,3,5".
  w->delete_others->setChecked(true);
  w->pg_no->clear();
  EXPECT_FALSE(w->delete_others->isEnabled());
  EXPECT_FALSE(w->delete_others->isChecked());
}

TEST_F(Duplicate, BothWritersWriteTheWorkedExample) {
  duplicate* w = open();
  const QString in = labelled("flyer.pdf", 5);
  const QString out = dir.file("flyer_duplicated.pdf");
  const struct Case { bool wise, drop; const char* pages; const char* caption; } cases[] = {
      {false, false, "1 2 3 4 5 2 4 2 4", "Duplicate Pages"},
      {false, true, "2 4 2 4 2 4", "Duplicate Pages"},
      {true, false, "1 2 2 2 3 4 4 4 5", "Duplicate Pages"},
      {true, true, "2 2 2 4 4 4", "Duplicate Pages"},
  };
  // One window serves all four rows, and each row overwrites the same output file. The selection
  // has to be set before the delete box, because a change of the selection unticks that box.
  for (const Case& c : cases) {
    w->pg_no->setText("2,4");
    w->times->setText("3");
    w->page_wise->setChecked(c.wise);
    w->delete_others->setChecked(c.drop);
    prompts.log.clear();
    // The list is filled anew for each run because the job changes it: refused files are dropped
    // from it, and a script step leaves its output names there.
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(page_texts(out), c.pages) << c.wise << c.drop;
    EXPECT_TRUE(qpdf_check(out));
    // Every copy shares its page's content.
    EXPECT_LT(QFileInfo(out).size(), QFileInfo(in).size() + 6000);
    EXPECT_EQ(prompts.messages(), QStringList{"flyer_duplicated.pdf file created with page duplicated 3 times."});
    EXPECT_EQ(w->action_button->text(), c.caption);
    EXPECT_TRUE(w->progress->isHidden());
  }
  // The empty selection, and the count in the message as typed.
  w->pg_no->clear();
  // A fraction is cut off, so 2.9 writes two copies. With no selection the copies are of the whole
  // file, and the delete box, ticked by the last row, has been switched off by clearing the
  // selection.
  w->times->setText("2.9");
  w->page_wise->setChecked(false);
  prompts.log.clear();
  // Two files give one closing message with the number of files, where a single file is named
  // together with its count.
  Module1::files = {in, labelled("second.pdf", 2)};
  w->do_action();
  EXPECT_EQ(page_texts(out), "1 2 3 4 5 1 2 3 4 5");
  EXPECT_EQ(page_texts(dir.file("second_duplicated.pdf")), "1 2 1 2");
  EXPECT_EQ(prompts.messages(), QStringList{"Pages duplicated from 2 files."});
}

TEST_F(Duplicate, TurnedPagesComeOutTheRightWayUp) {
  duplicate* w = open();
  std::vector<FixturePage> pages(3);
  pages[0].w = 300;
  pages[0].h = 400;
  pages[0].rotate = 90;
  pages[1].w = 300;
  pages[1].h = 400;
  pages[1].rotate = 180;
  pages[2].w = 300;
  pages[2].h = 400;
  pages[2].rotate = -90;
  for (FixturePage& p : pages) p.marker_size = 30;
  const QString in = dir.file("turned.pdf");
  ASSERT_TRUE(write_fixture(in, pages));
  // One copy of everything leaves three pages in their old order, so page p of the output can be
  // compared with page p of the input.
  w->times->setText("1");
  for (bool wise : {false, true}) {
    w->page_wise->setChecked(wise);
    Module1::files = {in};
    w->do_action();
    const QString out = dir.file("turned_duplicated.pdf");
    ASSERT_EQ(pdf_page_count(out), 3);
    for (int p = 1; p <= 3; ++p) {
      const PageRender shown = render_pdf_page(in, p), copy = render_pdf_page(out, p);
      ASSERT_TRUE(shown.ok() && copy.ok());
      EXPECT_NEAR(copy.width_pt, shown.width_pt, 0.5) << p;
      EXPECT_NEAR(copy.height_pt, shown.height_pt, 0.5) << p;
      // The turn must be drawn into the page and not carried over as a rotation entry: a 300 x 400
      // page turned by 90 comes out as a plain 400 x 300 page. A page without the entry counts as
      // 0.
      EXPECT_EQ(pdf_rotate(out, p).value_or(0), 0);
      // Compares the colours 6 points in from all four corners. The size checks above cannot tell
      // a page from the same page upside down, which matters most for the one turned by 180.
      for (double x : {6.0, shown.width_pt - 6})
        for (double y : {6.0, shown.height_pt - 6})
          EXPECT_TRUE(color_near(copy.at(x, y), shown.at(x, y))) << "page " << p << " at " << x << "," << y;
    }
    EXPECT_TRUE(qpdf_check(out));
  }
}

TEST_F(Duplicate, NothingToWriteAndUnreadableFilesAreRefused) {
  duplicate* w = open();
  const QString in = labelled("few.pdf", 2);
  const QString damaged = dir.file("damaged.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  w->times->setText("0");
  Module1::run_mode = "n";
  Module1::files = {in, damaged};
  // Each file gets its own message and the first refusal does not stop the job, so the damaged
  // file is still tried. No closing message follows, as exactly two are expected.
  w->do_action();
  const QStringList m = prompts.messages();
  ASSERT_EQ(m.size(), 2);
  EXPECT_TRUE(m[0].startsWith("No pages to write for few.pdf"));
  EXPECT_TRUE(m[1].startsWith("Unable to open damaged.pdf\r"));
  EXPECT_FALSE(QFile::exists(dir.file("few_duplicated.pdf")));
  EXPECT_FALSE(QFile::exists(dir.file("damaged_duplicated.pdf")));
  EXPECT_TRUE(Module1::files.isEmpty());  // neither is handed on
}

TEST_F(Duplicate, ScriptStepRoundTripsAndAWaitingReplayShowsResume) {
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  duplicate* w = open();
  // The selection holds "|" and "~", the very characters that separate items and values in a step,
  // so it comes back whole only if the writer encodes them and the replay decodes them.
  w->pg_no->setText("2|4~5");
  w->delete_others->setChecked(true);
  w->times->setText("3");
  w->write_script();
  // Closing flushes the text stream; the file is read back right after and could otherwise be
  // short.
  Module1::script_file_out.close();
  QFile f(dir.file("rec.sts"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  EXPECT_EQ(lines[0], "duplicate");
  // Only the key is compared, as the encoded form of the value is left open; the replay below
  // checks the value itself.
  EXPECT_TRUE(lines[1].startsWith("pg_no~"));
  EXPECT_TRUE(lines[1].endsWith("|delete_others~1|times~3|page_wise~0"));
  // The recording window goes first, so what the next one shows can come only from the replayed
  // line.
  delete w;

  replay_line(lines[1]);
  w = open();
  EXPECT_EQ(w->pg_no->text(), "2|4~5");
  EXPECT_TRUE(w->delete_others->isChecked());
  EXPECT_EQ(w->times->text(), "3");
  delete w;

  // Items in another order: the selection after the box unticks it; keys in capitals; a bare key.
  replay_line("DELETE_OTHERS~1|PG_NO~1|page_wise~1|times");
  // Items are applied in the order they stand. The bare "times" empties the field and does not
  // leave the opening 2.
  w = open();
  EXPECT_FALSE(w->delete_others->isChecked());
  EXPECT_TRUE(w->page_wise->isChecked());
  EXPECT_TRUE(w->times->text().isEmpty());
  delete w;

  const QString in = labelled("chain.pdf", 2);
  replay_line("pg_no~|delete_others~0|times~2|page_wise~0");
  Module1::wait = true;
  Module1::files = {in};
  w = open();
  // Called directly in place of waiting for the timer. With a wait pending it only offers
  // "RESUME"; the click then runs the job on the files already listed, without an open dialog,
  // clears the wait and closes the window.
  w->Timer1_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  w->action_button->click();
  EXPECT_FALSE(prompts.log.join('|').contains("open: "));
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(w->is_closed());
  // The list now holds the output in place of the input, which is how the next step of a script
  // receives its files.
  EXPECT_EQ(Module1::files, QStringList{dir.file("chain_duplicated.pdf")});
  EXPECT_EQ(pdf_page_count(dir.file("chain_duplicated.pdf")), 4);
}

TEST(PageJobWindows, RegisteredAndTheirHelpTextsNameTheirControls) {
  register_windows();
  for (const char* name : {"ss_perfect", "blank_page", "duplicate"})
    EXPECT_TRUE(window_registry::available(name)) << name;
  // The captions are literals here, so renaming a control means changing both its help text and
  // this list.
  const QString perfect = QString::fromUtf8(help_ss_perfect::text);
  for (const char* caption : {"Saddle Stitch", "Section Sewed Perfect", "Horizontal", "Vertical", "Last Page Rotate",
                              "Saddle Stitch to Perfect", "Section Sewed Perfect to Perfect", "_perfect"})
    EXPECT_TRUE(perfect.contains(caption)) << caption;
  const QString blank = QString::fromUtf8(help_blank::text);
  for (const char* caption : {"Add Blank Pages", "_blank"}) EXPECT_TRUE(blank.contains(caption)) << caption;
  const QString dup = QString::fromUtf8(help_duplicate::text);
  for (const char* caption : {"Duplicate pages", "Delete other pages", "times", "Page Wise", "Duplicate Pages",
                              "_duplicated"})
    EXPECT_TRUE(dup.contains(caption)) << caption;
}

}  // namespace

// The fixture's unnamed namespace has closed, but its names stay visible to the end of this source
// file. The writers are called directly, with the input set by hand, so the refusal is shown to
// come from them and not from do_action.
TEST_F(Duplicate, RunawayCountsAndEmptySelectionsAreRefusedBeforeAnyOutput) {
  const QString in = labelled("few.pdf", 3);
  const struct {
    const char* times;
    const char* selection;
    const char* message;
  } cases[] = {
      {"1e12", "", "Please enter a number of times that keeps the file to 100000 pages or fewer."},
      {"40000", "1-3", "Please enter a number of times that keeps the file to 100000 pages or fewer."},
      {"3", "6-4", "No page of the file is selected by \"6-4\"."},
  };
  for (const auto& c : cases) {
    for (bool page_wise : {false, true}) {
      // A new window for each pass gives the button and the bar their opening state, so any change
      // seen below was made by this one call.
      duplicate* w = open();
      prompts.log.clear();
      w->times->setText(c.times);
      w->pg_no->setText(c.selection);
      w->pdf_in = in;
      EXPECT_FALSE(page_wise ? w->write_pdf_pages() : w->write_pdf());
      EXPECT_EQ(prompts.messages(), QStringList({c.message})) << c.times << " " << page_wise;
      // The writer names its phase on the button (and shows the bar, page-wise) as it starts the
      // output: a refusal from the counts alone leaves the button at rest.
      EXPECT_EQ(w->action_button->text(), "Duplicate Pages") << c.times << " " << page_wise;
      EXPECT_TRUE(w->progress->isHidden()) << c.times << " " << page_wise;
      EXPECT_FALSE(QFile::exists(dir.file("few_duplicated.pdf")));
      w->close();
    }
  }
}
