// Starting a recording from the script window: new and appended scripts, the questions, the
// description line, the main window's recording state, and files that cannot be written.
#include "script_test_support.h"

#include "app/main_menu.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "support/modal_driver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QCoreApplication>

namespace {

class ScriptRecord : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    start_main_window();
  }
  void TearDown() override {
    ScriptTest::TearDown();
    stop_main_window();
  }
  // What a module window appends after a job.
  static void append_step() { script_step::write_step("ups", {{"rows", "2"}}, true); }
};

} // namespace

TEST_F(ScriptRecord, StartingARecording) {
  struct Case {
    const char* name;
    QByteArray before;
    QList<bool> answers;
    const char* description;  // typed before pressing Record; nullptr: as loaded
    const char* questions;
    bool recording;
    QByteArray after;  // the file once a step has been appended and the recording stopped
  } cases[] = {
      {"new script", "", {}, nullptr, "", true, "Description~No description available\nups\nrows~2|\n"},
      {"typed description", "", {}, "a\nb\r\nc", "", true, "Description~a|b|c\nups\nrows~2|\n"},
      {"replace", "Description~old\nsave\n", {true}, nullptr, "Replace existing script ?", true,
       "Description~old\nups\nrows~2|\n"},
      {"append", "Description~old\nsave\n", {false, true}, "edited", "Replace existing script ?|Append to existing script ?",
       true, "Description~old\nsave\nups\nrows~2|\n"},
      {"append after a last line without its end", "save", {false, true}, nullptr,
       "Replace existing script ?|Append to existing script ?", true, "save\nups\nrows~2|\n"},
      {"two Noes", "save\n", {false, false}, nullptr, "Replace existing script ?|Append to existing script ?", false,
       "save\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_script("job", c.before);
    prompts.log.clear();
    prompts.yes_no_answers = c.answers;
    script* w = open();
    select(w, "job");
    if (c.description) w->description->setPlainText(QString::fromUtf8(c.description));
    w->record_button->click();
    EXPECT_EQ(prompts.questions().join("|"), c.questions);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(Module1::run_mode, c.recording ? "n" : "");
    EXPECT_EQ(script::existing() == nullptr, c.recording);  // the window closes once recording
    EXPECT_EQ(Module1::openwindows.contains("script"), !c.recording);
    EXPECT_EQ(main_menu::instance()->menu(199)->text(), c.recording ? "STOP SCRIPT" : "SCRIPT");
    if (c.recording) {
      append_step();
      main_menu::instance()->menu(199)->click();  // STOP SCRIPT
    } else {
      w->close();
    }
    EXPECT_EQ(read_script("job"), c.after);
    EXPECT_EQ(Module1::run_mode, "");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A script whose load was refused shows no step, but its file is there: Record asks before it goes.
TEST_F(ScriptRecord, ADamagedScriptIsReplacedOnlyAfterTheQuestion) {
  const QByteArray damaged("ups\np\0\n", 7);
  struct {
    const char* name;
    QList<bool> answers;
    const char* questions;
    QByteArray after;
  } cases[] = {
      {"two Noes keep it", {false, false}, "Replace existing script ?|Append to existing script ?", damaged},
      {"Yes replaces it", {true}, "Replace existing script ?", "Description~No description available\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_script("job", damaged);
    script* w = open();
    select(w, "job");
    ASSERT_EQ(w->sequence->rowCount(), 0);
    prompts.log.clear();
    prompts.yes_no_answers = c.answers;
    w->description->setPlainText("No description available");
    w->record_button->click();
    EXPECT_EQ(prompts.questions().join("|"), c.questions);
    main_menu_stop_recording();
    EXPECT_EQ(read_script("job"), c.after);
    if (script* still = script::existing()) still->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ScriptRecord, NoScriptSelected) {
  script* w = open();
  w->record_button->setEnabled(true);
  w->record_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"First select a script to record."});
  EXPECT_EQ(Module1::run_mode, "");
}

TEST_F(ScriptRecord, SaveThenWaitWhileRecording) {
  write_script("job", "");
  script* w = open();
  select(w, "job");
  w->description->setPlainText("");
  w->record_button->click();
  ASSERT_EQ(Module1::run_mode, "n");
  prompts.yes_no_answers = {true};
  when_modal([](QWidget* dialog) {
    if (auto* text = dialog->findChild<QTextEdit*>()) text->setPlainText("turn the stack|over");
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "OK") click(b);
  });
  main_menu::instance()->save_button()->click();
  main_menu::instance()->menu(199)->click();
  EXPECT_EQ(prompts.questions(), QStringList{"Wait for user input ?"});
  EXPECT_EQ(read_script("job"), "Description~\nsave\nwait\nturn the stack|over\n");
}

TEST_F(ScriptRecord, AFileThatCannotBeWrittenStartsNoRecording) {
  write_script("job", "save\n");
  write_script("other", "");
  // The script's file is a folder: it can be neither replaced nor appended to.
  script* w = open();
  QFile::remove(script_path("other"));
  QDir().mkpath(script_path("other"));
  for (QList<bool> answers : {QList<bool>{}, QList<bool>{false, true}}) {
    select(w, "other");  // its load says it cannot be read
    prompts.log.clear();
    prompts.yes_no_answers = answers;
    if (!answers.isEmpty()) w->sequence->insertRow(0);  // as if it held steps: the questions come
    w->record_button->click();
    EXPECT_EQ(prompts.messages(), QStringList{"Unable to create script file."});
    EXPECT_EQ(Module1::run_mode, "");
    EXPECT_FALSE(Module1::script_file_out.is_open());
    EXPECT_NE(script::existing(), nullptr);
    EXPECT_EQ(main_menu::instance()->menu(199)->text(), "SCRIPT");
  }

  // The scripts folder gone and a file in its place.
  select(w, "job");
  ASSERT_TRUE(QDir(scripts_folder()).removeRecursively());
  QFile blocker(scripts_folder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  prompts.log.clear();
  prompts.yes_no_answers = {true};
  w->record_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"Unable to create script file."});
  EXPECT_EQ(Module1::run_mode, "");
}
