// The N-up job driver: its checks, the result messages, the stop at the first failed file, the
// step chain while recording or replaying, waits, the open-result preference, and a recorded step
// replayed under another unit giving the same sheet.
#include "ups_test_support.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_step.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextStream>

namespace {

// Fixture for whole jobs: the helpers write real PDFs into the test's directory, so each test can
// judge a run by the files left there, the prompts logged and what became of Module1::files.
class UpsDriver : public UpsTest {
protected:
  void SetUp() override {
    UpsTest::SetUp();
    Module1::size_tol = 1.0;
  }
  // One upright A5 page in points (148 x 210 mm). The write is checked with EXPECT because gtest's
  // ASSERT macros return without a value and so can't be used in a function that returns a path.
  QString a5(const QString& name) {
    FixturePage p;
    p.w = 419.53;
    p.h = 595.28;
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, {p}));
    return path;
  }
  QString broken(const QString& name) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_damaged_pdf(path));
    return path;
  }
  // Drops the last four characters, so the name must end in ".pdf": "flyer.pdf" gives
  // "flyer_ups.pdf" in the same directory.
  static QString out(const QString& in) { return in.chopped(4) + "_ups.pdf"; }
};

} // namespace

TEST_F(UpsDriver, ChecksComeBeforeAnyFile) {
  // A blank size and a size of 0 get the same message. The print area may not pass the sheet by
  // even a hundredth (320.01 on 320.00), whatever size_tol allows elsewhere. The last row leaves
  // all four sizes blank: with the automatic size ticked, the missing count is reported and not
  // the missing sheet.
  struct Case {
    const char *sw, *sh, *pw, *ph;
    bool auto_size;
    const char *rows, *cols, *message;
  } cases[] = {
      {"", "475", "310", "450", false, "", "", "Please specify Sheet size and Print area"},
      {"320", "475", "310", "0", false, "", "", "Please specify Sheet size and Print area"},
      {"320.00", "475", "320.01", "450", false, "", "", "Improper Print area"},
      {"320", "475", "310", "476", false, "", "", "Improper Print area"},
      {"", "", "", "", true, "2", "0", "Auto Page Size requires both rows and columns to be specified."},
  };
  const QString in = a5("a.pdf");
  for (const Case& c : cases) {
    ups* w = open();
    w->rows->setText(c.rows);
    w->columns->setText(c.cols);
    // The box is first ticked with a valid 2 x 3, then the columns drop to 0. Enabling and ticking
    // it again makes sure the job starts with the box on and a zero count, whatever the change of
    // text did to it.
    if (c.auto_size) {
      w->rows->setText("2");
      w->columns->setText("3");
      w->auto_->setChecked(true);
      w->columns->setText(c.cols);
      w->auto_->setEnabled(true);
      w->auto_->setChecked(true);
    }
    w->sh_wd->setText(c.sw);
    w->sh_ht->setText(c.sh);
    w->prt_wd->setText(c.pw);
    w->prt_ht->setText(c.ph);
    // Cleared last, so the comparison below sees just what do_action itself reports.
    prompts.log.clear();
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(prompts.messages(), QStringList({c.message})) << c.message;
    EXPECT_EQ(Module1::files, QStringList({in}));
    EXPECT_FALSE(QFile::exists(out(in)));
    delete w;
  }
}

// The boundary of the print area check: equal sizes pass, where a hundredth more is refused.
TEST_F(UpsDriver, PrintAreaEqualToTheSheetPassesAndOneFileGivesColumnsAndRows) {
  const QString in = a5("flyer.pdf");
  ups* w = open();
  w->prt_wd->setText(w->sh_wd->text());
  w->prt_ht->setText(w->sh_ht->text());
  w->action_button_DropObject({in});
  ASSERT_TRUE(QFile::exists(out(in)));
  // Guards the message check below, which is built from the window's own counts and would
  // otherwise also match a layout of 0 columns.
  ASSERT_GT(w->ocol, 0);
  EXPECT_EQ(prompts.messages(), QStringList({QString("flyer_ups.pdf file created with %1 columns and %2 rows.")
                                                 .arg(w->ocol)
                                                 .arg(w->orow)}));
  EXPECT_EQ(w->pdf_file->text(), "");
  EXPECT_EQ(w->action_button->text(), "Impose Pages");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_EQ(Module1::files, QStringList({in}));  // interactive: the list keeps the inputs
  EXPECT_TRUE(qpdf_check(out(in)));
}

// Columns times rows can't describe a mixed sheet, since a turned block is added: 3 x 8 upright
// plus 1 x 5 turned makes 29 cards, so the message gives the total.
TEST_F(UpsDriver, MixedLayoutReportsCards) {
  const QString in = a5("cards.pdf");
  ups* w = open();
  w->mixed->setChecked(true);
  w->action_button_DropObject({in});
  EXPECT_EQ(prompts.messages(), QStringList({QString("cards_ups.pdf file created with %1 cards.").arg(w->total)}));
}

TEST_F(UpsDriver, SeveralFilesOneMessageAndTheLastOutputOpens) {
  Module1::view_imposed = true;
  const QStringList ins = {a5("a.pdf"), a5("b.pdf"), a5("c.pdf")};
  ups* w = open();
  w->action_button_DropObject(ins);
  EXPECT_EQ(prompts.messages(), QStringList({"3 files imposed."}));
  EXPECT_EQ(prompts.opened(), QStringList({out(ins[2])}));
  for (const QString& in : ins) EXPECT_TRUE(QFile::exists(out(in)));
}

// The good file before the damaged one keeps its output, and the one after it is never started.
// With view_imposed on, a failed job must still open nothing.
TEST_F(UpsDriver, StopsAtTheFirstFailedFileWhileRecording) {
  const QStringList ins = {a5("one.pdf"), broken("two.pdf"), a5("three.pdf")};
  Module1::view_imposed = true;
  ups* w = open();
  start_recording();
  Module1::files = ins;
  w->action_button_Action();  // nothing waits: the dialog is asked
  // Queued after the first press, so the second press is the one that gets the files. Had the
  // first press run the waiting list, the damaged file would have logged a second message.
  prompts.open_answers << ins;
  w->action_button_Action();
  EXPECT_TRUE(QFile::exists(out(ins[0])));
  EXPECT_FALSE(QFile::exists(out(ins[1])));
  EXPECT_FALSE(QFile::exists(out(ins[2])));
  // Only the writer's own message: no result message.
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open two.pdf")) << prompts.messages()[0].toStdString();
  // The failed file is no longer listed; the first became its output, the third was never done.
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), ins[2]}));
  EXPECT_TRUE(prompts.opened().isEmpty());
  EXPECT_EQ(w->pdf_file->text(), "two.pdf");
  EXPECT_EQ(w->action_button->text(), "Impose Pages");
  EXPECT_EQ(recorded(), "");  // no step for a failed job
}

TEST_F(UpsDriver, RecordingChainsOutputsAndWritesOneStep) {
  const QStringList ins = {a5("a.pdf"), a5("b.pdf")};
  ups* w = open();
  start_recording();
  w->action_button_DropObject(ins);
  EXPECT_EQ(prompts.messages(), QStringList({"2 files imposed."}));
  // While recording, each input is replaced by its output, so the next recorded step works on the
  // imposed files. An interactive run leaves the list alone.
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  const QString text = recorded();
  // The step describes the settings and not the files, so two files still give one step.
  EXPECT_EQ(text.count("ups\n"), 1);
  EXPECT_TRUE(text.startsWith("ups\nplate_names~0|"));
  EXPECT_TRUE(w->isVisible());
}

TEST_F(UpsDriver, ReplayRunsQuietlyAndClosesTheWindow) {
  const QStringList ins = {a5("a.pdf"), a5("b.pdf")};
  QFile script(dir.file("s.sts"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // A step is its name on one line, then name~value pairs, each ended by a bar.
  script.write("ups\nrows~2|columns~1|\n");
  script.close();
  Module1::run_mode = "r";
  Module1::files = ins;
  Module1::script_file.file = std::make_unique<QFile>(dir.file("s.sts"));
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  // Takes the step's name before the window opens. Once open() returns, rows already holds the
  // step's value.
  script_step::read_line(*Module1::script_file.stream);
  QPointer<ups> w = open();
  EXPECT_EQ(w->rows->text(), "2");
  w->script_button_Action();  // what the timer does
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(Module1::openwindows.contains("ups"));
}

TEST_F(UpsDriver, ResumedReplayClosesOnSuccessAndWaitsAgainOnFailure) {
  const QString bad = broken("bad.pdf");
  const QString good = a5("good.pdf");
  Module1::run_mode = "r";
  Module1::wait = true;
  ups* w = open();
  Module1::files = {bad};
  // With wait set, the replay does not run the job but offers RESUME.
  w->script_button_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  w->action_button_Action();  // resume: no dialog, the job fails
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty());
  // A failed job sets the wait up again and keeps the window open, so the user can supply another
  // file. The bad file has left the list, which is now empty.
  EXPECT_TRUE(Module1::wait);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Module1::files.isEmpty());

  w->action_button_DropObject({good});  // a drop always runs the job
  EXPECT_FALSE(Module1::wait);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Module1::files, QStringList({out(good)}));
}

TEST_F(UpsDriver, MillimetreStepReplayedUnderInchesGivesTheSameSheet) {
  const QString in = a5("size.pdf");
  ups* w = open();
  w->sh_wd->setText("500.00");
  w->sh_ht->setText("700.00");
  w->prt_wd->setText("480.00");
  w->prt_ht->setText("680.00");
  start_recording();
  w->action_button_DropObject({in});
  const std::optional<InspectRect> recorded_box = pdf_box(out(in), 1, "/MediaBox");
  ASSERT_TRUE(recorded_box);
  const QString step = recorded();
  delete w;

  // Without this, a replay that wrote nothing would be measured against the first run's own
  // output.
  QFile::remove(out(in));
  QFile script(dir.file("rec.sts"));
  Module1::pref_unit = "in";
  Module1::run_mode = "r";
  Module1::files = {in};
  Module1::script_file.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "ups");
  ups* r = open();
  // 500 mm / 25.4 = 19.685 in, shown with two decimals.
  EXPECT_EQ(r->sh_wd->text(), "19.69");
  r->script_button_Action();
  const std::optional<InspectRect> replayed_box = pdf_box(out(in), 1, "/MediaBox");
  ASSERT_TRUE(replayed_box);
  // The rounding to hundredths of an inch costs a little: 19.69 in is 1417.68 points against
  // 1417.32 for 500 mm, so a difference of 0.36 has to pass.
  EXPECT_NEAR(replayed_box->width(), recorded_box->width(), 1.0);
  EXPECT_NEAR(replayed_box->height(), recorded_box->height(), 1.0);
  EXPECT_NEAR(recorded_box->width(), 500 / 25.4 * 72, 0.5);
}

// A job recorded and then replayed from its step into a fresh window writes the same sheets.
TEST_F(UpsDriver, ReplayedStepsWriteWhatTheRecordedJobWrote) {
  // The settings are applied to the recording window alone. The replaying window can get them only
  // from the step, so a setting the step fails to carry shows up as different bytes.
  struct Case {
    const char* name;
    std::function<void(ups*)> set;
  } cases[] = {
      {"turn, head unticked", [](ups* w) { w->turn->setChecked(true); w->head->setChecked(false); }},
      {"tumble", [](ups* w) { w->tumble->setChecked(true); }},
      {"auto sheet size", [](ups* w) {
         w->rows->setText("2");
         w->columns->setText("3");
         w->auto_->setChecked(true);
       }},
      {"centred, inner marks", [](ups* w) { w->centre_page->setChecked(true); w->fold_h->setText("1"); }},
  };
  FixturePage p;
  p.w = 595.28;  // landscape: the turning writers lay it on its side, where Head-Head counts
  p.h = 419.53;
  const QString in = dir.file("pair.pdf");
  ASSERT_TRUE(write_fixture(in, {p, p}));
  for (const Case& c : cases) {
    Module1::openwindows.clear();
    ups* w = open();
    c.set(w);
    start_recording();
    Module1::files = {in};
    w->do_action();
    QFile first(out(in));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly)) << c.name;
    const QByteArray recorded_bytes = first.readAll();
    first.close();
    recorded();
    delete w;
    QFile::remove(out(in));

    Module1::openwindows.clear();
    Module1::run_mode = "r";
    // Recording has put the output in the list, so the input must be named again or the replay
    // would impose the imposed file.
    Module1::files = {in};
    Module1::script_file.file = std::make_unique<QFile>(dir.file("rec.sts"));
    ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    script_step::read_line(*Module1::script_file.stream);
    ups* r = open();
    r->script_button_Action();
    Module1::script_file.close();
    QFile second(out(in));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly)) << c.name;
    // Compared inside EXPECT_TRUE so that a failure prints the case's name and not two whole PDFs.
    // Equal bytes also require that nothing in the output, such as a creation time, varies between
    // the runs.
    EXPECT_TRUE(second.readAll() == recorded_bytes) << c.name;
    second.close();
    QFile::remove(out(in));
    // Leaves replay mode before the next case opens its recording window.
    Module1::run_mode.clear();
  }
  // Looks through the messages of all the cases together for a file that could not be opened.
  EXPECT_TRUE(prompts.messages().filter("Unable").isEmpty()) << prompts.messages().join(" / ").toStdString();
}
