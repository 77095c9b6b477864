/*
 * Drives the launcher buttons of the main window against FakeWindows and checks which names get
 * opened. Each click should list the name in Module1::openwindows before opening, and a name
 * already listed blocks a second opening. The script button has a second role: during a recording
 * it stops the recording instead of opening a window.
 */
#include "app/app_fixture.h"

#include "shared/module1.h"

#include <QFile>
#include <QPushButton>

TEST_F(AppTest, LauncherListsTheWindowWhileItIsOpenAndGuardsAgainstASecondOpening) {
  start();
  w->menu(1)->click();  // MULTIPLE COPIES
  EXPECT_EQ(windows.opened, QStringList{"ups"});
  EXPECT_EQ(windows.listed_while_open, QStringList{"ups"});
  EXPECT_TRUE(Module1::openwindows.isEmpty());  // its close handler unlisted it
  EXPECT_FALSE(Module1::filter_warning);

  w->menu(1)->click();  // a new opening
  EXPECT_EQ(windows.opened, (QStringList{"ups", "ups"}));

  Module1::openwindows = {"ups"};
  w->menu(1)->click();
  EXPECT_EQ(windows.opened.size(), 2);  // nothing opened
  EXPECT_TRUE(prompts.log.isEmpty());    // and nothing said

  w->menu(6)->click();  // another window is not blocked by it
  EXPECT_EQ(windows.opened.last(), "scale");
}

TEST_F(AppTest, EveryIndexOpensItsOwnWindowAndNoneTheUnimpositionWindow) {
  const QMap<int, QString> expected = {
      {1, "ups"},       {2, "centre_pin"},  {3, "single_copy"}, {4, "tile"},        {5, "add_text"},
      {6, "scale"},     {7, "resize"},      {8, "split"},       {9, "join"},        {10, "page"},
      {11, "combine"},  {12, "rotate"},     {13, "blank_page"}, {14, "blank_pdf"},  {15, "duplicate"},
      {16, "list_pdf"}, {100, "pdf_info"},  {101, "defaults"},  {199, "script"}};
  QStringList all(expected.begin(), expected.end());
  // Index 17 has no button, so the extra window is marked as built to show that its absence from
  // the build is not what keeps it closed.
  windows.built = all << "ss_perfect";
  start();
  for (int index : w->menu_indices()) {
    windows.opened.clear();
    w->menu(index)->click();
    // For an index missing from the table value() gives an empty string, and a list holding one
    // empty string differs from an empty list, so an unexpected button fails here either way.
    EXPECT_EQ(windows.opened, QStringList{expected.value(index)}) << index;
  }
  EXPECT_TRUE(main_menu::window_for_index(17).isEmpty());
}

TEST_F(AppTest, ScriptButtonStartsAndStopsARecording) {
  start();
  QPushButton* script = w->menu(199);
  EXPECT_EQ(script->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  script->click();
  EXPECT_EQ(windows.opened, QStringList{"script"});

  // The script window's record button.
  const QString path = data_home->path() + "/rec.sts";
  open_recording(path);
  *Module1::script_file_out.stream << "ups\n";
  // open_recording changes just the globals; this call brings the buttons into line with them.
  w->show_recording_state();
  EXPECT_EQ(script->text(), "STOP SCRIPT");
  EXPECT_EQ(script->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_FALSE(w->wait_button()->isHidden());
  EXPECT_FALSE(w->save_button()->isHidden());
  EXPECT_FALSE(w->recall_button()->isHidden());
  EXPECT_TRUE(w->info_button()->isHidden());
  EXPECT_TRUE(w->base_button()->isHidden());
  EXPECT_TRUE(w->new_button()->isHidden());

  windows.opened.clear();
  script->click();  // STOP SCRIPT
  EXPECT_TRUE(windows.opened.isEmpty());
  EXPECT_TRUE(Module1::run_mode.isEmpty());
  EXPECT_FALSE(Module1::script_file_out.is_open());
  // The step was still in the stream's buffer when STOP SCRIPT was pressed, so finding it in the
  // file proves that stopping flushes before closing.
  EXPECT_EQ(read_text(path), "ups\n");
  EXPECT_EQ(script->text(), "SCRIPT");
  EXPECT_EQ(script->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  for (QPushButton* b : {w->info_button(), w->wait_button(), w->save_button(), w->recall_button(),
                         w->base_button(), w->new_button()})
    EXPECT_TRUE(b->isHidden());

  // A second recording shows the three buttons again.
  open_recording(path);
  // Guards against the stop leaving the buttons hidden for good.
  w->show_recording_state();
  EXPECT_FALSE(w->wait_button()->isHidden());
}
