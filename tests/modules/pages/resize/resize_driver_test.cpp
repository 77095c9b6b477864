// The resize job driver and its refusals: checks before the first file, files that cannot be
// done (nothing written, not handed on, not counted), undeletable outputs, the script step and
// its replay, and the window's registration and help.
#include "resize_test_support.h"

#include "help/help_resize.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"
#include "shared/script_step.h"
#include "support/pdf_probe.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>

namespace {

class ResizeDriver : public ResizeTest {
protected:
  static QString out(const QString& in) { return in.chopped(4) + "_resized.pdf"; }
  // The stream writes into the file object, so the file is opened before the stream is built. A
  // failed ASSERT here only leaves this helper, not the test that called it.
  void start_recording() {
    Module1::run_mode = "n";
    Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  }
  // Closing comes first so that nothing still buffered is missing from the text read back. It also
  // ends the recording, so call this after the last drop that should be recorded.
  QString recorded() {
    Module1::script_file_out.close();
    QFile f(dir.file("rec.sts"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }
  // Opens the window as a replay does, with `line` as the step's parameter line.
  resize* replay(const QString& line) {
    QFile* f = new QFile(dir.file("play.sts"));
    f->open(QIODevice::WriteOnly);
    f->write(line.toUtf8() + "\n");
    f->close();
    // From here script_file owns the file object, and the local pointer is only borrowed. It was
    // closed after writing and is opened again so that reading starts at the first line.
    Module1::script_file.file.reset(f);
    EXPECT_TRUE(f->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(f);
    // The mode and the stream must be in place before open(), because the window takes in its
    // parameter line while it opens; the script file is closed straight afterwards.
    Module1::run_mode = "r";
    resize* w = open();
    Module1::script_file.close();
    return w;
  }
  // Runs even when a test stopped at a failed ASSERT, so both script files are closed before the
  // base fixture cleans up.
  void TearDown() override {
    Module1::script_file.close();
    Module1::script_file_out.close();
    ResizeTest::TearDown();
  }
};

} // namespace

TEST_F(ResizeDriver, RefusalsBeforeTheFirstFileWriteNothing) {
  const QString in = pages("a.pdf", 300, 400);
  struct Case {
    bool set_size;
    // The text a goes to the left field and b to the right one, so they are margins when set_size
    // is false and width and height when it is true.
    const char *a, *b, *message;
  } cases[] = {
      {false, "max", "", "Margin details not available"},
      {false, "W5", "", "Margin details not available"},
      {true, "", "", "Width and Height must be greater than 0."},
      {true, "0", "100", "Width and Height must be greater than 0."},
      {true, "100", "-5", "Width and Height must be greater than 0."},
  };
  for (const Case& c : cases) {
    resize* w = open();
    w->set_size->setChecked(c.set_size);
    w->leftm->setText(c.a);
    w->rightm->setText(c.b);
    prompts.log.clear();
    drop(w, {in});
    EXPECT_EQ(prompts.messages(), QStringList({c.message})) << c.message;
    // The input stays in the list after such a refusal, unlike the empty page selection tested at
    // the end, which clears it.
    EXPECT_EQ(Module1::files, QStringList({in}));
    EXPECT_FALSE(QFile::exists(out(in)));
    delete w;
  }
}

TEST_F(ResizeDriver, PagesThatWouldVanishStopTheirFileOnly) {
  const QString small = pages("small.pdf", 100, 100);
  const QString big = pages("big.pdf", 300, 300);
  resize* w = open();
  // Together the margins take 120 pt: the 100 pt page would end at -20 and is refused, while the
  // 300 pt page keeps 180. The refused file comes first to show that the run goes on.
  w->leftm->setText("-60");
  w->rightm->setText("-60");
  drop(w, {small, big});
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to process small.pdf\rPage 1 would have no width or height.",
                                             "Resized big_resized.pdf file created."}));
  EXPECT_FALSE(QFile::exists(out(small)));
  EXPECT_NEAR(pdf_box(out(big), 1, "/MediaBox")->width(), 180, 0.01);

  // The same for bleed.
  prompts.log.clear();
  w->as_bleed->setChecked(true);
  // -120 on the left alone already takes more than the page's 100 pt.
  w->leftm->setText("-120");
  drop(w, {small});
  EXPECT_FALSE(QFile::exists(small.chopped(4) + "_bleed.pdf"));
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to process small.pdf\rPage 1 would have no width or height."}));
}

TEST_F(ResizeDriver, BadFilesAreNotWrittenHandedOnOrCounted) {
  const QString a = pages("a.pdf", 300, 400);
  const QString bad = dir.file("bad.pdf");
  ASSERT_TRUE(write_damaged_pdf(bad));
  const QString c = pages("c.pdf", 300, 400);
  const QString empty = dir.file("empty.pdf");
  {
    QFile f(empty);
    // Opening for writing and closing at the end of the block leaves a file of zero bytes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  FixturePage flat;
  flat.w = 300;
  // A zero height makes a file that can be written but has no usable page size, which gives a
  // different message from the damaged one.
  flat.h = 0;
  flat.markers = false;
  const QString sizeless = dir.file("sizeless.pdf");
  ASSERT_TRUE(write_fixture(sizeless, {flat}));
  start_recording();
  resize* w = open();
  w->leftm->setText("10");
  // The two bad files stand between good ones, so the run has to carry on past a failure for c to
  // be done.
  drop(w, {a, bad, sizeless, c});
  ASSERT_EQ(prompts.messages().size(), 3);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open bad.pdf\r"));
  EXPECT_EQ(prompts.messages()[1], "Unable to open sizeless.pdf\rPage 1 has no usable size.");
  EXPECT_EQ(prompts.messages()[2], "2 files resized");
  EXPECT_FALSE(QFile::exists(out(sizeless)));
  EXPECT_FALSE(QFile::exists(out(bad)));
  EXPECT_EQ(Module1::files, QStringList({out(a), out(c)}));
  // Two line ends are one step, its name and its parameter line, however many files were dropped.
  EXPECT_EQ(recorded().count("\n"), 2);

  // The last file failing: no end message, nothing opened.
  Module1::run_mode.clear();
  Module1::view_imposed = true;
  prompts.log.clear();
  drop(w, {a, empty});
  EXPECT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open empty.pdf\r"));
  // The output of a is still opened, although the file after it fails.
  EXPECT_EQ(prompts.opened(), QStringList({out(a)}));
  EXPECT_FALSE(QFile::exists(out(empty)));
}

TEST_F(ResizeDriver, UndeletableOutputIsReported) {
  const QString in = pages("a.pdf", 300, 400);
  // A folder that holds another folder cannot be removed like a file, so deleting the old output
  // is bound to fail.
  ASSERT_TRUE(QDir().mkpath(out(in) + "/inside"));  // a folder where the output should go
  resize* w = open();
  drop(w, {in});
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to delete existing a_resized.pdf\rI/O Error Code : "));
  EXPECT_TRUE(QFileInfo(out(in)).isDir());
}

TEST_F(ResizeDriver, RecordedStepLine) {
  Module1::pref_unit = "mm";
  const QString in = pages("a.pdf", 300, 400);
  start_recording();
  resize* w = open();
  w->topm->setText("12.50");
  w->fill_color_picker->set_color("Blue");
  w->desc->setText("a|b~c");
  w->cut_mark_length->setText("3");
  drop(w, {in});
  // Fields are divided by "|" and names from values by "~", so those characters inside the caption
  // are written as the escape character 0x1b followed by p or t. Empty measures still carry their
  // unit, which lets a replay convert them under another one.
  EXPECT_EQ(recorded(),
            "resize\n"
            "as_bleed~0|set_size~0|max~0|min~0|topm~12.50mm|leftm~mm|rightm~mm|bottomm~mm|cut_mark_length~3mm|"
            "fill_color_picker~5|fill_col~1 1 0 0|font_size~10|desc~a\x1bpb\x1btc|anchor~0,0,0,0,1,0,0,0,0|"
            "sides~0,0,1,0|pg_no~\n");
}

TEST_F(ResizeDriver, ReplayUnderAnotherUnitGivesTheSamePages) {
  Module1::pref_unit = "in";
  const QString in = pages("a.pdf", 300, 400);
  // A replayed job takes its input from this list instead of from a drop, so it is filled before
  // the window runs.
  Module1::files = {in};
  resize* w = replay(
      "as_bleed~0|set_size~0|max~0|min~0|topm~10.00mm|leftm~10.00mm|rightm~mm|bottomm~mm|cut_mark_length~mm|"
      "fill_color_picker~9|fill_col~0.1 0.2 0.3 0.4|font_size~10|desc~x\x1bpy|anchor~0,0,0,0,1,0,0,0,0|"
      "sides~0,0,0,1|pg_no~1,5-10");
  // 10 / 25.4 is 0.3937, shown with two decimals. Computed from the field, the margin would be
  // 0.39 * 72 = 28.08 pt, which the width check at the end would reject.
  EXPECT_EQ(w->topm->text(), "0.39");
  EXPECT_EQ(w->rightm->text(), "");
  EXPECT_EQ(w->fill_color_picker->currentText(), "Custom");
  EXPECT_EQ(w->fill_col->text(), "0.1 0.2 0.3 0.4");
  EXPECT_EQ(w->desc->text(), "x|y");
  EXPECT_TRUE(w->sides(3)->isChecked());
  // The file has a single page, and the range 5-10 beyond its end does not get the selection
  // refused because page 1 is in it.
  EXPECT_EQ(w->pg_no->text(), "1,5-10");
  EXPECT_TRUE(prompts.log.isEmpty()) << "no colour dialog, no message";
  w->script_button_Action();
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(Module1::files, QStringList({out(in)}));
  // The field shows 0.39 in, but the job keeps the recorded 10 mm (28.35 pt) on the left; the
  // right margin was recorded empty.
  EXPECT_NEAR(pdf_box(out(in), 1, "/MediaBox")->width(), 300 + 28.35, 0.001);
}

TEST_F(ResizeDriver, AWaitingReplayResumesWithoutADialog) {
  const QString in = pages("a.pdf", 300, 400);
  Module1::files = {in};
  Module1::wait = true;
  resize* w = replay("leftm~10pt");
  // With wait set, this does not run the job; it only turns the action button into RESUME, and
  // pressing that does the work on the listed files.
  w->script_button_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  w->action_button_Action();
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty()) << "no file dialog";
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_NEAR(pdf_box(out(in), 1, "/MediaBox")->width(), 310, 0.001);
  EXPECT_FALSE(Module1::wait);
  // The window closes itself after the resumed run, so w must not be used from here on.
  EXPECT_EQ(resize::existing(), nullptr);
}

TEST_F(ResizeDriver, ReplayedSetSizeSteps) {
  // The line contradicts itself on purpose: set_size wins over as_bleed and min over max. The
  // anchor list has eleven flags for nine buttons and sides has five; the surplus ones must be
  // ignored, leaving anchor 8 and side 2.
  resize* w = replay("as_bleed~1|set_size~1|max~1|min~1|anchor~0,0,0,0,0,0,0,0,1,1,1|sides~0,0,1,0,1");
  EXPECT_TRUE(w->set_size->isChecked());
  EXPECT_FALSE(w->as_bleed->isChecked());
  EXPECT_TRUE(w->min->isChecked());
  EXPECT_FALSE(w->max->isChecked());
  EXPECT_EQ(w->leftm->text(), "min");
  EXPECT_TRUE(w->anchor(8)->isChecked());
  EXPECT_EQ(w->anchor_index, 8);
  EXPECT_TRUE(w->sides(2)->isChecked());
}

TEST_F(ResizeDriver, RegisteredWithHelpThatNamesTheCaptions) {
  EXPECT_TRUE(window_registry::available("resize"));
  resize* w = open();
  EXPECT_EQ(w->windowTitle(), "Resize Pages");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(w->open_dialog_title(), "Select PDF files to resize");
  const QString help = QString::fromUtf8(help_resize::text);
  // The captions are read from the window, so renaming a button without changing the help text
  // fails here.
  for (const QString& caption : {w->as_bleed->text(), w->set_size->text(), w->action_button->text()})
    EXPECT_TRUE(help.contains(caption)) << caption.toStdString();
}

TEST_F(ResizeDriver, ASelectionWithoutAPageIsRefusedAndWritesNothing) {
  const QString in = pages("four.pdf", 300, 400, 4);
  // The three rows select the margin, set-size and bleed writers in turn.
  const struct {
    bool set_size, as_bleed;
  } writers[] = {{false, false}, {true, false}, {false, true}};
  for (const auto& k : writers) {
    resize* w = open();
    w->set_size->setChecked(k.set_size);
    w->as_bleed->setChecked(k.as_bleed);
    w->leftm->setText("10");
    // 10 and 20 are valid both as margins and as a width and height, so the page selection is the
    // only reason left for a refusal.
    w->rightm->setText("20");
    w->sides(3)->setChecked(true);
    w->pg_no->setText("6-4");
    prompts.log.clear();
    drop(w, {in});
    // value(0) yields an empty string when there was no message, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(prompts.messages().value(0), "No page of the file is selected by \"6-4\".");
    EXPECT_FALSE(QFile::exists(out(in)));
    EXPECT_FALSE(QFile::exists(in.chopped(4) + "_bleed.pdf"));
    EXPECT_TRUE(Module1::files.isEmpty());
    delete w;
  }
}
