/*
 * Follows the preferences from pref.txt through the controls and globals of the main window and
 * back to the file on closing. Each test writes the file before start(), because it is read while
 * the window opens. The closing question depends on whether the settings differ from those read at
 * the start, so the tests check both the prompts and the bytes left on disk.
 */
#include "app/app_fixture.h"

#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

// Without a file start_units stays empty, and the close asks although nobody touched a control.
TEST_F(AppTest, WithoutPreferencesFileTheFieldShowsTheToleranceInEffectAndFirstCloseAsks) {
  start();
  EXPECT_EQ(Module1::pref_unit, "mm");
  EXPECT_DOUBLE_EQ(Module1::size_tol, 1.0);
  EXPECT_EQ(w->tolerance()->text(), "1.00");
  EXPECT_FALSE(w->view_imposed_pdf()->isChecked());
  EXPECT_FALSE(Module1::view_imposed);
  EXPECT_TRUE(Module1::start_units.isEmpty());

  prompts.yes_no_answers = {true};
  ASSERT_TRUE(close_window());
  EXPECT_EQ(prompts.questions(), QStringList{"Save Preferences ?"});
  EXPECT_TRUE(Module1::pref_change);
  EXPECT_EQ(read_support_file("pref.txt"), QByteArray("pref_unit~mm|tolerance~1.00|view_imposed~0\n"));
  // Written through a temporary file: nothing else is left in the folder.
  EXPECT_EQ(QDir(support()).entryList(QDir::Files), (QStringList{"pref.txt", "start_pdfo.pdf"}));
}

TEST_F(AppTest, StoredPreferencesAreReadAndAnUnchangedCloseAsksNothing) {
  // The tolerance has one decimal, unlike the default "1.00", so any reformatting on reading or
  // closing would show in the field or the file.
  const QByteArray stored = "pref_unit~cm|tolerance~2.5|view_imposed~1\n";
  write_support_file("pref.txt", stored);
  start();
  EXPECT_EQ(Module1::pref_unit, "cm");
  EXPECT_DOUBLE_EQ(Module1::size_tol, 2.5);
  EXPECT_EQ(w->tolerance()->text(), "2.5");
  EXPECT_TRUE(w->view_imposed_pdf()->isChecked());
  EXPECT_TRUE(Module1::view_imposed);
  EXPECT_EQ(w->unit_menu()->currentText(), "cm");
  EXPECT_EQ(Module1::start_units, "cm");

  ASSERT_TRUE(close_window());
  EXPECT_TRUE(prompts.log.isEmpty());
  EXPECT_EQ(read_support_file("pref.txt"), stored);
}

TEST_F(AppTest, PreferenceFileReadingCases) {
  struct Case {
    const char* file;
    const char* unit;
    double tol;
    const char* field;
    bool view;
  };
  // Units match in either case, and "true" does not count as 1. The 2mm item is converted to
  // points and rounded: 2 * 72 / 25.4 = 5.669, shown and stored as 5.67. In the third case the
  // first line is empty, so the defaults stand.
  const Case cases[] = {
      {"pref_unit~km|tolerance~2|view_imposed~0", "mm", 2, "2", false},      // unknown unit reads as mm
      {"pref_unit~IN|tolerance~3pt|view_imposed~true", "in", 3, "3pt", false},
      {"\npref_unit~cm|tolerance~4|view_imposed~1", "mm", 1, "1.00", false},  // only the first line counts
      {"view_imposed~1|pref_unit~pt|other~x|tolerance~2mm", "pt", 5.67, "5.67", true},
      {"pref_unit~|tolerance~|view_imposed~", "mm", 1, "1.00", false},         // empty values ignored
      {"tolerance~1|tolerance~6\r\nignored", "mm", 6, "6", false},            // later item wins
      {"", "mm", 1, "1.00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_support_file("pref.txt", c.file);
    // The fourth case sets this to true, and the fifth has an empty value that is ignored; without
    // the reset the old value would carry over.
    Module1::view_imposed = false;
    start();
    EXPECT_EQ(Module1::pref_unit, c.unit);
    EXPECT_NEAR(Module1::size_tol, c.tol, 1e-9);
    EXPECT_EQ(w->tolerance()->text(), c.field);
    EXPECT_EQ(w->view_imposed_pdf()->isChecked(), c.view);
    EXPECT_EQ(w->unit_menu()->currentText(), c.unit);
    // Deleting the window directly skips the closing question and lets the next start() build a
    // new one that reads the next file.
    delete w;
    w = nullptr;
  }
}

TEST_F(AppTest, ToleranceFieldConvertsUnitSuffixesToPoints) {
  start();
  struct Case { const char* typed; const char* shown; double points; };
  // Text with mm, cm or in is replaced by points with two decimals: 1cm is 72 / 2.54 = 28.346,
  // shown as 28.35. Plain numbers and pt keep their text, and text without a number counts as 0.
  const Case cases[] = {{"2mm", "5.67", 5.67}, {"1cm", "28.35", 28.35}, {"0.5in", "36.00", 36.0},
                        {"2MM", "5.67", 5.67}, {"3pt", "3pt", 3.0},     {"abc", "abc", 0.0},
                        {"", "", 0.0},         {"2.5", "2.5", 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w->tolerance()->setText(c.typed);
    EXPECT_EQ(w->tolerance()->text(), c.shown);
    // The narrow margin shows that the global holds the rounded figure, 5.67 and not 5.66929.
    EXPECT_NEAR(Module1::size_tol, c.points, 1e-9);
  }
}

TEST_F(AppTest, UnitChangeIsRefusedWhileAModuleWindowIsOpen) {
  write_support_file("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  start();
  Module1::openwindows = {"ups"};
  w->unit_menu()->setCurrentIndex(1);  // "in"
  // Exactly one message: putting the menu back to "mm" must not raise a second.
  EXPECT_EQ(prompts.messages(), QStringList{"Please close all open windows before changing units."});
  EXPECT_EQ(Module1::pref_unit, "mm");
  EXPECT_EQ(w->unit_menu()->currentText(), "mm");

  Module1::openwindows.clear();
  // QComboBox signals a change of index, so this second try takes effect because the refusal had
  // moved the menu back to row 0.
  w->unit_menu()->setCurrentIndex(1);
  EXPECT_EQ(Module1::pref_unit, "in");
  EXPECT_EQ(prompts.messages().size(), 1);

  prompts.yes_no_answers = {false};  // No: nothing written
  ASSERT_TRUE(close_window());
  EXPECT_EQ(prompts.questions(), QStringList{"Save Preferences ?"});
  EXPECT_EQ(read_support_file("pref.txt"), QByteArray("pref_unit~mm|tolerance~1|view_imposed~0\n"));
}

TEST_F(AppTest, ChangesAreSavedAndAChangeUndoneCountsAsNone) {
  write_support_file("pref.txt", "pref_unit~mm|tolerance~1.0|view_imposed~0\n");
  start();
  w->tolerance()->setText("2");
  // Typing the stored text again makes the settings equal to the file, so the close asks nothing.
  w->tolerance()->setText("1.0");
  ASSERT_TRUE(close_window());
  EXPECT_TRUE(prompts.log.isEmpty());

  start();
  w->unit_menu()->setCurrentIndex(1);
  w->tolerance()->setText("2.50");
  w->view_imposed_pdf()->setChecked(true);
  EXPECT_TRUE(Module1::view_imposed);
  prompts.yes_no_answers = {true};
  ASSERT_TRUE(close_window());
  EXPECT_EQ(read_support_file("pref.txt"), QByteArray("pref_unit~in|tolerance~2.50|view_imposed~1\n"));
}
