/*
 * Tests the script-control buttons in three states: recording, where they write steps to the
 * script file; replay, where they move names between files, script_temp and base_file; and
 * neither, where they leave things alone. Module1::run_mode selects the state, "n" for recording
 * and "r" for replay. In replay, wait marks a pause that recall, new and base end.
 */
#include "app/app_fixture.h"

#include "shared/module1.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

// Types a message into the message dialog once it is shown, then presses its OK (looking again
// every 10 ms until it shows; each attempt holds only the text, so nothing outlives the test).
void answer_message_dialog(const QString& text, int delay = 0) {
  // Has to be called before the click that opens the dialog: that click does not return until the
  // dialog closes, so the answer must come from a timer running in the dialog's own event loop.
  QTimer::singleShot(delay, [text] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
      answer_message_dialog(text, 10);
      return;
    }
    if (auto* plain = dialog->findChild<QPlainTextEdit*>()) plain->setPlainText(text);
    else if (auto* rich = dialog->findChild<QTextEdit*>()) rich->setPlainText(text);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
}

} // namespace

TEST(MessageLine, LineBreaksBecomeOneBar) {
  // The results fit turning each CR and LF into a bar and then each pair of bars into one:
  // "a\r\n\r\nb" gives four bars, then two, while "a\n\nb" gives two, then one.
  const struct { const char* typed; const char* line; } cases[] = {
      {"", ""},
      {"a\r\nb", "a|b"},
      {"a\n\nb", "a|b"},
      {"a\r\n\r\nb", "a||b"},
      {"end\n", "end|"},
      {"typed || bars", "typed | bars"},
      {"a\rb", "a|b"},
  };
  for (const auto& c : cases) EXPECT_EQ(main_menu::message_line(c.typed), c.line) << c.typed;
}

TEST_F(AppTest, RecordingWaitSaveAndRecallWriteTheirSteps) {
  start();
  const QString path = data_home->path() + "/rec.sts";
  open_recording(path);
  w->show_recording_state();

  // The line break typed here reaches user_input and the file as a bar, since a step takes one
  // line.
  answer_message_dialog("first\nsecond");
  w->wait_button()->click();
  EXPECT_EQ(Module1::user_input, "first|second");

  // No makes save write its own line alone; the Yes given to recall below adds a wait step with
  // its message.
  prompts.yes_no_answers = {false};
  w->save_button()->click();

  prompts.yes_no_answers = {true};
  answer_message_dialog("");
  w->recall_button()->click();

  EXPECT_EQ(prompts.questions(), (QStringList{"Wait for user input ?", "Wait for user input ?"}));
  Module1::script_file_out.close();
  // The last two breaks are the end of the "wait" line and the empty message, which still takes a
  // line of its own.
  EXPECT_EQ(read_text(path), "wait\nfirst|second\nsave\nrecall\nwait\n\n");
}

TEST_F(AppTest, ReplayedStepsMoveFilesBetweenTheLists) {
  start();
  Module1::run_mode = "r";
  Module1::files = {"A", "B"};
  w->save_button()->click();
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_EQ(Module1::script_temp, (QStringList{"A", "B"}));

  Module1::files = {"C1"};
  // script_temp now holds A, B, C1; recall puts these in front of the D1 already in files and
  // empties it.
  w->save_button()->click();  // a second set goes behind the first
  Module1::files = {"D1"};
  Module1::wait = true;
  w->recall_button()->click();
  EXPECT_EQ(Module1::files, (QStringList{"A", "B", "C1", "D1"}));
  EXPECT_TRUE(Module1::script_temp.isEmpty());
  EXPECT_FALSE(Module1::wait);

  w->wait_button()->click();
  EXPECT_TRUE(Module1::wait);
  w->recall_button()->click();  // nothing put aside
  EXPECT_EQ(Module1::files, (QStringList{"A", "B", "C1", "D1"}));
  EXPECT_FALSE(Module1::wait);

  Module1::files = {"X", "Y"};
  Module1::wait = true;
  // New takes the first file as the base and leaves the list as it is.
  w->new_button()->click();
  EXPECT_EQ(Module1::base_file, "X");
  EXPECT_EQ(Module1::files, (QStringList{"X", "Y"}));
  EXPECT_FALSE(Module1::wait);

  Module1::files = {"Z"};
  Module1::wait = true;
  w->base_button()->click();
  // Base puts the remembered "X" in front of the current files.
  EXPECT_EQ(Module1::files, (QStringList{"X", "Z"}));
  EXPECT_FALSE(Module1::wait);

  Module1::wait = true;
  w->info_button()->click();
  EXPECT_TRUE(Module1::wait);  // INFO changes nothing
  EXPECT_TRUE(prompts.log.isEmpty());
}

TEST_F(AppTest, ReplayedNewWithoutFilesAndBaseWithoutBaseFileOnlyClearWait) {
  start();
  Module1::run_mode = "r";
  Module1::base_file.clear();
  Module1::files = {"F"};
  Module1::wait = true;
  w->base_button()->click();
  EXPECT_EQ(Module1::files, QStringList{"F"});  // no empty entry
  EXPECT_FALSE(Module1::wait);

  Module1::base_file = "B0";
  Module1::files.clear();
  Module1::wait = true;
  w->new_button()->click();
  EXPECT_EQ(Module1::base_file, "B0");
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_FALSE(Module1::wait);
}

TEST_F(AppTest, ScriptButtonsDoNothingOutsideScripts) {
  start();
  // SetUp has emptied run_mode, so neither recording nor replay is on; the filled lists would show
  // any stray move.
  Module1::files = {"A"};
  Module1::base_file = "B";
  for (QPushButton* b : {w->wait_button(), w->save_button(), w->recall_button(), w->info_button(),
                         w->base_button(), w->new_button()})
    b->click();
  EXPECT_EQ(Module1::files, QStringList{"A"});
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(prompts.log.isEmpty());
}
