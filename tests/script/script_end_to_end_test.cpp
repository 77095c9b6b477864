// Scripts recorded from real module windows under millimetres and replayed under inches and points
// write the very same files.
#include "script_test_support.h"

#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/blank_pdf/blank_pdf.h"
#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using ScriptEndToEnd = ScriptWithWindows;

} // namespace

// Recording and replay run in one process: the recorded PDFs are read into memory first, then each
// replay writes into a folder of its own and is compared with them. The preferred unit changes
// only after recording has stopped, so a length replayed in the wrong unit would alter the sheet
// and show up as differing bytes.
TEST_F(ScriptEndToEnd, ReplayUnderAnotherUnitWritesTheRecordedBytes) {
  QDir().mkpath(file("recorded"));
  const QString in = file("recorded/flyer.pdf");
  FixturePage page;
  page.w = 419.53;  // A5
  page.h = 595.28;
  page.label = "flyer";
  ASSERT_TRUE(write_fixture(in, {page, page}));

  // Record: a new script, an N-up job on 500 x 700 mm sheets, then a single-copy job on its output.
  script* w = open();
  w->new_script->setText("sheets");
  w->add_button->click();
  w->record_button->click();
  ASSERT_EQ(Module1::run_mode, "n");

  ups* first = ups::instance();
  // The window is taken straight from instance(), so the test enters its name in openwindows
  // itself before showing it.
  Module1::openwindows << "ups";
  first->show();
  first->sh_wd->setText("500.00");
  first->sh_ht->setText("700.00");
  first->prt_wd->setText("480.00");
  first->prt_ht->setText("680.00");
  first->bleed->setText("3.00");
  first->action_button_DropObject({in});
  first->close();
  ASSERT_EQ(Module1::files.size(), 1);
  // Keep this path now: after the second job the list again holds a single entry, the new output,
  // and the first one can no longer be read from it.
  const QString first_out = Module1::files.first();

  single_copy* second = single_copy::instance();
  Module1::openwindows << "single_copy";
  second->show();
  second->sh_wd->setText("1100.00");
  second->sh_ht->setText("760.00");
  second->prt_wd->setText("1080.00");
  second->prt_ht->setText("740.00");
  prompts.yes_no_answers = {true};  // "Add 2 pages at end and proceed ?" (two-sided sheets)
  second->action_button_DropObject({first_out});
  second->close();
  ASSERT_EQ(Module1::files.size(), 1) << prompts.log.join(" / ").toStdString();
  const QString last_out = Module1::files.first();
  main_menu_stop_recording();
  // Only messages containing "Unable" fail the recording; the replays below accept no message at
  // all.
  EXPECT_TRUE(prompts.messages().filter("Unable").isEmpty()) << prompts.messages().join(" / ").toStdString();
  const QByteArray recorded_first = bytes(first_out);
  const QByteArray recorded_last = bytes(last_out);
  // Two empty arrays would compare equal, so an empty result here would make the byte comparisons
  // below meaningless.
  ASSERT_FALSE(recorded_last.isEmpty());
  // The line breaks on both sides make this match a whole line, the step's name, and not the same
  // letters inside a value.
  ASSERT_TRUE(read_script("sheets").contains("\nups\n"));
  ASSERT_TRUE(read_script("sheets").contains("\nsingle_copy\n"));
  // The typed 500.00 is stored with its unit, as 500.00mm, so the script does not depend on the
  // unit preferred at replay.
  ASSERT_TRUE(read_script("sheets").contains("sh_wd~500.00mm"));
  ASSERT_TRUE(read_script("sheets").contains("sh_wd~1100.00mm"));

  // Replay on a copy of the input under inches and under points.
  for (const char* unit : {"in", "pt"}) {
    SCOPED_TRACE(unit);
    const QString folder = file(QString("replay_") + unit);
    QDir().mkpath(folder);
    // The copy keeps the name flyer.pdf because the first job's replayed output is looked up below
    // under its recorded file name.
    const QString copy = folder + "/flyer.pdf";
    ASSERT_TRUE(QFile::copy(in, copy));
    Module1::pref_unit = unit;
    prompts.log.clear();
    prompts.yes_no_answers = {true};  // the single-copy job asks again
    // QPointer turns null if the window is deleted, which lets the test check that it outlived the
    // run before calling close().
    QPointer<script> r = open();
    select(r, "sheets");
    r->add_file_row(copy);
    r->file_list_Change();
    r->execute_button->click();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
    EXPECT_EQ(prompts.questions(), QStringList{"Add 2 pages at end and proceed ?"});
    ASSERT_EQ(Module1::files.size(), 1);
    // The file list holds only the last job's output, so the intermediate file has to be found by
    // name in the replay folder.
    const QString replayed_first = folder + "/" + QFileInfo(first_out).fileName();
    const QString replayed_last = Module1::files.first();
    EXPECT_EQ(QFileInfo(replayed_last).absolutePath(), QFileInfo(copy).absolutePath());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole PDFs, as EXPECT_EQ
    // would.
    EXPECT_TRUE(bytes(replayed_first) == recorded_first);
    EXPECT_TRUE(bytes(replayed_last) == recorded_last);
    QString check;
    EXPECT_TRUE(qpdf_check(replayed_last, &check)) << check.toStdString();
    // Running a script of millimetre values must leave the preferred unit as it was set before the
    // run.
    EXPECT_EQ(Module1::pref_unit, unit);
    EXPECT_EQ(Module1::run_mode, "");
    ASSERT_FALSE(r.isNull());
    r->close();
  }
}

// A script that starts from no input: a blank PDF, then an N-up job on it. Execute needs no file.
TEST_F(ScriptEndToEnd, BlankPdfThenNupFromNoInput) {
  QDir().mkpath(file("recorded"));
  script* w = open();
  w->new_script->setText("from blank");
  w->add_button->click();
  w->record_button->click();
  ASSERT_EQ(Module1::run_mode, "n");

  blank_pdf* blank = blank_pdf::instance();
  Module1::openwindows << "blank_pdf";
  blank->show();
  blank->page_width->setText("297.00");
  blank->page_height->setText("210.00");
  blank->page_nos->setText("3");
  prompts.save_answers = {file("recorded/blank.pdf")};
  blank->action_button->click();
  blank->close();
  ASSERT_EQ(names(Module1::files), "blank.pdf");

  ups* nup = ups::instance();
  Module1::openwindows << "ups";
  nup->show();
  nup->sh_wd->setText("640.00");
  nup->sh_ht->setText("450.00");
  nup->prt_wd->setText("620.00");
  nup->prt_ht->setText("440.00");
  // The blank PDF just written is the input here; on replay no file is given, so this step has to
  // pick up the previous step's output.
  nup->action_button_DropObject({Module1::files.first()});
  nup->close();
  main_menu_stop_recording();
  ASSERT_EQ(names(Module1::files), "blank_ups.pdf");
  const QByteArray recorded_blank = bytes(file("recorded/blank.pdf"));
  const QByteArray recorded_sheet = bytes(file("recorded/blank_ups.pdf"));
  ASSERT_FALSE(recorded_sheet.isEmpty());
  // This fixes the order from the top of the script: description line, step name, then fields,
  // with 297.00 stored as 297.00mm and ended by a bar.
  ASSERT_TRUE(read_script("from blank").startsWith("Description~No description available\nblank_pdf\npage_width~297.00mm|"));

  Module1::pref_unit = "in";
  QDir().mkpath(file("replay"));
  prompts.log.clear();
  // The replay asks for a save path again; another folder keeps the recorded files intact for the
  // page count comparison below.
  prompts.save_answers = {file("replay/blank.pdf")};
  script* r = open();
  select(r, "from blank");
  EXPECT_TRUE(r->execute_button->isEnabled());  // no file needed
  r->execute_button->click();
  EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
  // Only the final output is listed, so the replayed blank.pdf is checked on disk instead.
  EXPECT_EQ(Module1::files, QStringList{file("replay/blank_ups.pdf")});
  EXPECT_TRUE(bytes(file("replay/blank.pdf")) == recorded_blank);
  EXPECT_TRUE(bytes(file("replay/blank_ups.pdf")) == recorded_sheet);
  EXPECT_EQ(pdf_page_count(file("replay/blank_ups.pdf")), pdf_page_count(file("recorded/blank_ups.pdf")));
  QString check;
  EXPECT_TRUE(qpdf_check(file("replay/blank_ups.pdf"), &check)) << check.toStdString();
  EXPECT_EQ(Module1::pref_unit, "in");
}
