// The blank PDF window: default size per unit, page counts, refusals, what each run mode leaves
// in Module1::files, and its step replayed under another unit.
#include "modules/pages/blank_pdf/blank_pdf.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTextStream>

namespace {

// The window reads its unit, run mode, scripts and file list from Module1's static members, which
// outlive a test. SetUp therefore puts them in a known state before a window opens, and TearDown
// undoes what a test left there.
class BlankPdf : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = "mm";
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    Module1::view_imposed = false;
    // Module1 only borrows this pointer; the object belongs to the fixture, so TearDown must clear
    // it before the fixture is destroyed.
    Module1::pdfo = &pdf;
  }
  void TearDown() override {
    // The window goes first, while the streams and the PDF object it may use are still in place. A
    // test that has no window left gets null here.
    if (blank_pdf* w = blank_pdf::existing()) delete w;
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  blank_pdf* open() {
    blank_pdf* w = blank_pdf::instance();
    w->show();
    return w;
  }
  TestDir dir;
  PdfLib pdf;
  // Answers save dialogs from save_answers and keeps what was shown in log. An answer must be
  // queued before the click that opens the dialog.
  ScriptedPrompter prompts;
};

TEST_F(BlankPdf, DefaultSizePerUnitAndPageCounts) {
  struct Unit { const char* unit; const char* w; const char* h; double pw, ph; };
  // The size comes from the field's two decimals, not from the millimetre default behind it: 320
  // mm is 320 / 25.4 * 72 = 907.09 pt, but in inches the field shows 12.60, and 12.60 * 72 = 907.2
  // pt.
  const Unit units[] = {{"mm", "320.00", "475.00", 907.09, 1346.46},
                        {"cm", "32.00", "47.50", 907.09, 1346.46},
                        {"pt", "907.09", "1346.46", 907.09, 1346.46},
                        {"in", "12.60", "18.70", 907.2, 1346.4}};
  for (const Unit& u : units) {
    // The unit must be set before the window opens, because the default texts and the unit label
    // follow it.
    Module1::pref_unit = u.unit;
    blank_pdf* w = open();
    EXPECT_EQ(w->page_width->text(), u.w);
    EXPECT_EQ(w->page_height->text(), u.h);
    EXPECT_EQ(w->Label16->text(), u.unit);
    const QString out = dir.file(QString("blank_%1.pdf").arg(u.unit));
    prompts.save_answers << out;
    w->action_button->click();
    const auto box = pdf_box(out, 1, "/MediaBox");
    ASSERT_TRUE(box) << u.unit;
    // The tolerance covers rounding to two decimals, yet still tells 907.09 from the 907.2 of the
    // inch row.
    EXPECT_NEAR(box->urx - box->llx, u.pw, 0.005) << u.unit;
    EXPECT_NEAR(box->ury - box->lly, u.ph, 0.005) << u.unit;
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_EQ(prompts.messages().last(), QString("PDF %1 file created.").arg(QFileInfo(out).fileName()));
    EXPECT_TRUE(Module1::files.isEmpty());  // interactive: nothing handed on
    w->close();
  }

  Module1::pref_unit = "mm";
  blank_pdf* w = open();
  // The count is read from the leading number and cut to a whole one: "2.5" gives 2 pages and "3x"
  // gives 3.
  const struct { const char* text; int pages; } counts[] = {{"3", 3}, {"2.5", 2}, {"3x", 3}};
  for (const auto& c : counts) {
    w->page_nos->setText(c.text);
    const QString out = dir.file(QString("n%1.pdf").arg(c.pages));
    prompts.save_answers << out;
    w->action_button->click();
    EXPECT_EQ(pdf_page_count(out), c.pages) << c.text;
  }
  // A negative width loses its sign: -100 mm becomes 100 / 25.4 * 72 = 283.46 pt.
  w->page_width->setText("-100");
  w->page_nos->setText("1");
  prompts.save_answers << dir.file("neg.pdf");
  w->action_button->click();
  EXPECT_NEAR(pdf_box(dir.file("neg.pdf"), 1, "/MediaBox")->urx, 283.46, 0.005);
}

TEST_F(BlankPdf, NoPagesOrNoSizeIsRefusedBeforeTheDialog) {
  blank_pdf* w = open();
  // Either field alone is enough for a refusal: a count below 1 or no number, or a width that is
  // zero or no number.
  const struct { const char* w; const char* n; } cases[] = {{"320", "0"}, {"320", "-2"}, {"320", "x"},
                                                            {"0", "1"}, {"abc", "1"}};
  for (const auto& c : cases) {
    prompts.log.clear();
    w->page_width->setText(c.w);
    w->page_nos->setText(c.n);
    // Assigned rather than appended, since a refused case never uses its answer and the queue
    // would grow from case to case.
    prompts.save_answers = {dir.file("never.pdf")};
    w->action_button->click();
    EXPECT_EQ(prompts.messages().size(), 1) << c.w << " " << c.n;
    EXPECT_FALSE(prompts.log.join("|").contains("save: ")) << c.w << " " << c.n;
    EXPECT_FALSE(QFile::exists(dir.file("never.pdf")));
  }
  // A cancelled dialog: no file, no message, nothing handed on.
  w->page_width->setText("320");
  w->page_nos->setText("1");
  prompts.log.clear();
  // With no answer queued, the save dialog counts as cancelled.
  prompts.save_answers.clear();
  w->action_button->click();
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_TRUE(w->isVisible());
}

TEST_F(BlankPdf, RecordedStepReplaysTheSameSizeUnderAnotherUnit) {
  // Record in millimetres.
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  // The stream writes through the file that script_file_out owns, so the file has to be in place
  // and open first.
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  blank_pdf* w = open();
  w->page_nos->setText("2");
  const QString recorded_out = dir.file("rec.pdf");
  prompts.save_answers << recorded_out;
  w->action_button->click();
  // While recording, the new file is handed on to the next step; the interactive run above leaves
  // the list empty.
  EXPECT_EQ(Module1::files, QStringList{recorded_out});
  w->close();
  // Closing brings the buffered text to disk, so that the step can be read back.
  Module1::script_file_out.close();
  QFile f(dir.file("rec.sts"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString step = QString::fromUtf8(f.readAll());
  // Lengths are stored with their unit, which lets the step keep its size when the preference
  // changes.
  EXPECT_EQ(step, "blank_pdf\npage_width~320.00mm|page_height~475.00mm|page_nos~2\n");

  // Replay in inches, the parameter line standing next, as the script window leaves it.
  Module1::run_mode = "r";
  Module1::pref_unit = "in";
  // A file from an earlier step, so that the check on Module1::files below shows the list is
  // replaced and not added to.
  Module1::files = {dir.file("earlier.pdf")};
  QFile* in = new QFile(dir.file("rec.sts"));
  ASSERT_TRUE(in->open(QIODevice::ReadOnly));
  Module1::script_file.file.reset(in);
  Module1::script_file.stream = std::make_unique<QTextStream>(in);
  // Takes the line with the step's name, leaving the parameter line as the next one to read.
  Module1::script_file.stream->readLine();
  const QString replay_out = dir.file("replay.pdf");
  prompts.save_answers << replay_out;
  prompts.log.clear();
  blank_pdf* r = open();
  EXPECT_EQ(r->page_width->text(), "12.60");
  r->script_button->click();
  EXPECT_TRUE(prompts.messages().isEmpty());  // no message while replaying
  EXPECT_EQ(Module1::files, QStringList{replay_out});
  EXPECT_FALSE(r->isVisible());
  EXPECT_EQ(pdf_page_count(replay_out), 2);
  // 320 mm exactly as recorded (907.09 pt), not two decimals of an inch (12.60 in = 907.2 pt).
  EXPECT_NEAR(pdf_box(replay_out, 1, "/MediaBox")->urx, 907.09, 1e-9);
  // The height tells the two readings apart as well: 18.70 in would give 1346.4 pt.
  EXPECT_NEAR(pdf_box(replay_out, 1, "/MediaBox")->ury, 1346.46, 1e-9);

  // Old steps without a unit read as numbers in the unit in force; keys in capitals are taken.
  const QString old = "blank_pdf\nPAGE_NOS~5|page_width~100|other~1\n";
  QFile* o = new QFile(dir.file("old.sts"));
  ASSERT_TRUE(o->open(QIODevice::WriteOnly));
  o->write(old.toUtf8());
  o->close();
  ASSERT_TRUE(o->open(QIODevice::ReadOnly));
  Module1::script_file.file.reset(o);
  Module1::script_file.stream = std::make_unique<QTextStream>(o);
  Module1::script_file.stream->readLine();
  // Set before the window opens. With it on, the script button only turns the action button into
  // RESUME, and the job runs on that second click, which also clears the flag.
  Module1::wait = true;  // waits for the user
  blank_pdf* old_w = open();
  EXPECT_EQ(old_w->page_nos->text(), "5");
  EXPECT_EQ(old_w->page_width->text(), "100");
  old_w->script_button->click();
  EXPECT_EQ(old_w->action_button->text(), "RESUME");
  prompts.save_answers << dir.file("after_wait.pdf");
  old_w->action_button->click();
  EXPECT_FALSE(Module1::wait);
  EXPECT_EQ(pdf_page_count(dir.file("after_wait.pdf")), 5);
}

}  // namespace
