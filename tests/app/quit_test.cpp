/*
 * Exercises closing the main window with module windows listed, with nothing to ask about, and
 * during a recording. The questions come in a fixed order: first whether to close the listed
 * windows, then whether to save preferences, and No to the first stops the rest. Tests that expect
 * no preference question write a pref.txt first, since a start without one always leads to it.
 */
#include "app/app_fixture.h"

#include "shared/module1.h"

#include <QPushButton>
#include <QTextStream>

namespace {
const QString kCloseQuestion = "There are Open Windows. Do you wish to close them and logout?";
}

TEST_F(AppTest, QuitClosesListedWindowsLastToFirstThenAsksAboutPreferences) {
  start();
  Module1::openwindows = {"ups", "scale"};
  // Used up in order: Yes closes the windows, No leaves the preferences unsaved.
  prompts.yes_no_answers = {true, false};
  w->PushButton1()->click();  // QUIT
  // The quit leaves the window for deferred deletion; after this w dangles and has to be cleared,
  // or later code could use it.
  flush_deletes();
  EXPECT_FALSE(main_menu::exists());
  w = nullptr;
  EXPECT_EQ(windows.closed, (QStringList{"scale", "ups"}));
  EXPECT_TRUE(Module1::openwindows.isEmpty());
  EXPECT_EQ(prompts.questions(), (QStringList{kCloseQuestion, "Save Preferences ?"}));
}

TEST_F(AppTest, NoToTheCloseQuestionKeepsEverythingOpen) {
  start();
  w->show();
  Module1::openwindows = {"ups"};
  prompts.yes_no_answers = {false};
  EXPECT_FALSE(close_window());
  EXPECT_TRUE(main_menu::exists());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Module1::openwindows, QStringList{"ups"});
  EXPECT_TRUE(windows.closed.isEmpty());
  EXPECT_EQ(prompts.questions(), QStringList{kCloseQuestion});  // no preference question follows
}

TEST_F(AppTest, QuitWithNothingOpenAndNothingChangedAsksNothing) {
  write_support_file("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  start();
  w->PushButton1()->click();
  flush_deletes();
  EXPECT_FALSE(main_menu::exists());
  w = nullptr;
  EXPECT_TRUE(prompts.log.isEmpty());
}

TEST_F(AppTest, QuitWhileRecordingKeepsEveryRecordedStep) {
  write_support_file("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  start();
  const QString path = data_home->path() + "/rec.sts";
  open_recording(path);
  w->show_recording_state();
  // A module's step, written but still in the stream's buffer.
  *Module1::script_file_out.stream << "ups\nrows~2|columns~3\n";
  // Closing the main window has to end the recording as STOP SCRIPT does, flushing the buffered
  // step to the file.
  ASSERT_TRUE(close_window());
  EXPECT_FALSE(Module1::script_file_out.is_open());
  EXPECT_TRUE(Module1::run_mode.isEmpty());
  EXPECT_EQ(read_text(path), "ups\nrows~2|columns~3\n");
}

TEST_F(AppTest, EveryListedWindowIsClosedByYes) {
  const QStringList names = {"ups",       "centre_pin", "single_copy", "tile",     "add_text",
                             "scale",     "resize",     "split",       "join",     "page",
                             "combine",   "rotate",     "blank_page",  "blank_pdf", "duplicate",
                             "list_pdf",  "pdf_info",   "defaults",    "script",   "ss_perfect"};
  write_support_file("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  start();
  Module1::openwindows = names;
  prompts.yes_no_answers = {true};
  ASSERT_TRUE(close_window());
  QStringList reversed(names.rbegin(), names.rend());
  // FakeWindows::close does not look at built, so it records names outside the four that SetUp
  // supplies. Each close also shortens openwindows, which the closing loop must cope with.
  EXPECT_EQ(windows.closed, reversed);
  EXPECT_TRUE(Module1::openwindows.isEmpty());
  EXPECT_EQ(prompts.questions(), QStringList{kCloseQuestion});
}
