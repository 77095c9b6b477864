// The tiling window: its opening with and without sheet settings and under another unit, the
// presets and Switch, and the "tile" step recorded and replayed into a fresh window.
#include "tile_test_support.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/window_registry.h"
#include "shared/script_step.h"
#include "support/control_states.h"
#include "support/pdf_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextStream>

namespace {

// Joins the six size fields in a fixed order so one comparison covers them all. An empty info
// space shows as a trailing space.
QString sizes(tile* w) {
  return QStringList{w->sh_wd->text(), w->sh_ht->text(), w->prt_wd->text(), w->prt_ht->text(), w->overlap->text(),
                     w->info_space->text()}
      .join(' ');
}

}  // namespace

// Opens the window three times, deleting it in between, because the unit and the sheet settings
// have to be in place before open() for the new window to start from them.
TEST_F(TileTest, OpensWithTheFixedSizesOrTheFirstSetting) {
  tile* w = open();
  EXPECT_EQ(w->windowTitle(), "Tile Pages");
  EXPECT_EQ(w->TabPanel1->tabText(0), "TILE PAGES");
  EXPECT_EQ(w->action_button->text(), "Tile Pages");
  EXPECT_EQ(w->open_dialog_title(), "Select PDF files to insert blank pages");
  EXPECT_EQ(w->set_names->count(), 0);
  // With no setting stored, the fixed sizes appear in mm with two decimals; the info space stays
  // empty, hence the space at the end.
  EXPECT_EQ(sizes(w), "320.00 475.00 315.00 450.00 10.00 ");
  EXPECT_FALSE(w->duplex->isChecked());
  EXPECT_TRUE(w->auto_rotate->isChecked());
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_TRUE(w->unit->isHidden() && w->plate_names->isHidden());
  EXPECT_TRUE(window_registry::available("tile"));  // the launcher's "TILE" button opens it
  delete w;

  Module1::pref_unit = "in";
  w = open();
  EXPECT_EQ(w->unit_label(0)->text(), "in");
  EXPECT_EQ(w->unit_label(2)->text(), "in");
  EXPECT_EQ(w->unit_label(3), nullptr);
  // The same fixed sizes converted: 320 / 25.4 = 12.598, shown as 12.60, and the overlap 10 / 25.4
  // = 0.394, shown as 0.39.
  EXPECT_EQ(sizes(w), "12.60 18.70 12.40 17.72 0.39 ");
  delete w;

  Module1::pref_unit = "mm";
  // Stored in inches but shown in the window's mm: 12 x 25.4 = 304.80 and 17 x 25.4 = 431.80. The
  // overlap is not part of the setting and keeps its fixed 10.
  add_sheet("Inch", {"type:sheet", "pref_unit:in", "sh_wd:12", "sh_ht:18", "prt_wd:11", "prt_ht:17"});
  // The stored sizes of 1 must not turn up below; they tell the fixed sizes apart from the row's
  // own values.
  add_sheet("Custom", {"type:sheet", "pref_unit:mm", "sh_wd:1", "sh_ht:1", "prt_wd:1", "prt_ht:1"});
  w = open();
  EXPECT_EQ(w->set_names->currentText(), "Inch");
  EXPECT_EQ(sizes(w), "304.80 457.20 279.40 431.80 10.00 ");
  // A preset resets a typed overlap; "Custom" gives the fixed sizes.
  w->overlap->setText("5");
  w->info_space->setText("3");
  w->set_names->setCurrentIndex(1);
  // The info space typed before the change is still 3: choosing a preset resets the overlap but
  // not this field.
  EXPECT_EQ(sizes(w), "320.00 475.00 315.00 450.00 10.00 3");
  // Switch exchanges both pairs; twice restores them.
  w->BevelButton1_Action();
  EXPECT_EQ(sizes(w), "475.00 320.00 450.00 315.00 10.00 3");
  w->BevelButton1_Action();
  EXPECT_EQ(sizes(w), "320.00 475.00 315.00 450.00 10.00 3");
}

// Changes every control from its opening state before recording, so that a value the replay failed
// to restore would show up as the opening one.
TEST_F(TileTest, StepRecordedAndReplayedIntoAFreshWindow) {
  add_sheet("A3", {"type:sheet", "pref_unit:mm", "sh_wd:297", "sh_ht:420", "prt_wd:287", "prt_ht:410"});
  add_sheet("B3", {"type:sheet", "pref_unit:mm", "sh_wd:353", "sh_ht:500", "prt_wd:343", "prt_ht:490"});
  tile* w = open();
  w->set_names->setCurrentIndex(1);
  // Differs from the 353 of the chosen B3 row, so the replay also proves that selecting the preset
  // does not overwrite a recorded size.
  w->sh_wd->setText("400");
  w->overlap->setText("7.5");
  w->info_space->setText("12");
  w->duplex->setChecked(true);
  w->auto_rotate->setChecked(false);
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  // The stream holds a plain pointer to the file, so the file is created and opened first and must
  // outlive it.
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  w->write_script();
  // Text may still sit in the stream's buffer; closing comes before the file is read back.
  Module1::script_file_out.close();
  delete w;
  QFile f(dir.file("rec.sts"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // Field text is recorded as it stands with the unit added: the typed 400 gives 400mm, the
  // untouched height 500.00mm.
  EXPECT_EQ(text.toStdString(),
            "tile\nset_names~1|sh_wd~400mm|sh_ht~500.00mm|prt_wd~343.00mm|prt_ht~490.00mm|overlap~7.5mm|"
            "info_space~12mm|duplex~1|auto_rotate~0\n");

  // Replayed under inches: the same sizes, every control as recorded.
  for (const char* unit : {"mm", "in"}) {
    Module1::pref_unit = unit;
    Module1::run_mode = "r";
    Module1::script_file.file = std::make_unique<QFile>(dir.file("rec.sts"));
    ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    // The step has to be read before open(), which applies it to the new window.
    script_step::read_line(*Module1::script_file.stream);
    w = open();
    EXPECT_EQ(w->set_names->currentIndex(), 1);
    // Recorded sizes carry their unit, so under inches 400 mm becomes 400 / 25.4 = 15.75 and 7.5
    // mm becomes 0.30.
    EXPECT_EQ(sizes(w), QString(unit) == "mm" ? "400.00 500.00 343.00 490.00 7.50 12.00"
                                              : "15.75 19.69 13.50 19.29 0.30 0.47");
    EXPECT_TRUE(w->duplex->isChecked());
    EXPECT_FALSE(w->auto_rotate->isChecked());
    delete w;
    Module1::script_file.close();
    // The second pass starts with no window listed from the first.
    Module1::openwindows.clear();
  }

  // An old step without units reads as before; a preset index with no such row selects nothing.
  Module1::pref_unit = "mm";
  QFile old(dir.file("old.sts"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("tile\nset_names~5|sh_wd~{w}|auto_rotate~0\n");
  old.close();
  // Keys and values pair up by position: {w} in the step becomes 333. SetUp clears both lists, so
  // they do not reach another test.
  Module1::script_key = {"w"};
  Module1::script_var = {"333"};
  Module1::script_file.file = std::make_unique<QFile>(dir.file("old.sts"));
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  script_step::read_line(*Module1::script_file.stream);
  w = open();
  // Only rows 0 and 1 exist, so index 5 ends as -1 rather than keeping row 0 from the opening.
  EXPECT_EQ(w->set_names->currentIndex(), -1);
  // Without a unit the value goes in as written, not reformatted to 333.00.
  EXPECT_EQ(w->sh_wd->text(), "333");
  EXPECT_EQ(w->sh_ht->text(), "420.00");  // the first setting, applied at opening
  EXPECT_FALSE(w->auto_rotate->isChecked());
}

// Drives a replayed step from input list to output list; run_mode and files are set before the
// window opens, as the job takes its input from files.
TEST_F(TileTest, ReplayRunsTheJobAndCloses) {
  const QString in = dir.file("big.pdf");
  FixturePage p;
  // In points, and larger than the fixed print area either way round: 315 x 450 mm is about 893 x
  // 1276 pt, so there is something to tile.
  p.w = 3000;
  p.h = 2000;
  ASSERT_TRUE(write_fixture(in, {p}));
  QFile s(dir.file("s.sts"));
  ASSERT_TRUE(s.open(QIODevice::WriteOnly));
  s.write("tile\nset_names~-1|auto_rotate~1\n");
  s.close();
  Module1::run_mode = "r";
  Module1::files = {in};
  Module1::script_file.file = std::make_unique<QFile>(dir.file("s.sts"));
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  script_step::read_line(*Module1::script_file.stream);
  // The window may be deleted when it closes; QPointer then turns null, and the check below
  // accepts either a deleted or a hidden window.
  QPointer<tile> w = open();
  w->script_button_Action();
  EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
  // The output takes the input's place in the list, ready for a following step.
  EXPECT_EQ(Module1::files, QStringList({dir.file("big_tile.pdf")}));
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_FALSE(Module1::openwindows.contains("tile"));
}
