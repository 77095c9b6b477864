// The script window in tests: a fresh support folder, reset globals, scripted prompts, script files
// written by the test, and stand-in module windows registered by name that log what a replay asks.
#pragma once

#include "script/script.h"
#include "shared/pdf/pdflib.h"
#include "shared/module1_test_print.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Module windows that open and close at once: each reads its parameter line from the replay stream,
// logs "name [line] files", replaces every file f of the step chain by "f>name", and waits (logs
// "name waits", changes nothing) when Module1::wait is set or the chain is empty.
class StandIns {
public:
  explicit StandIns(const QStringList& names);
  ~StandIns();
  QStringList log;
  QStringList listed_while_open;  // Module1::openwindows seen by each opening
  QStringList units;              // Module1::pref_unit seen by each opening

private:
  QStringList names_;
};

class ScriptTest : public ::testing::Test {
public:
  // File names without their folder, joined by ",".
  static QString names(const QStringList& paths);

protected:
  void SetUp() override;
  void TearDown() override;

  QString scripts_folder() const;
  QString script_path(const QString& name) const;
  void write_script(const QString& name, const QByteArray& text);
  QByteArray read_script(const QString& name) const;
  // A file path in the test's own folder (outside the support folder).
  QString file(const QString& name) const;

  // Opens the script window (its opening lists the folder).
  script* open();
  // Selects the script of that name in the pop-up, as a user would.
  void select(script* w, const QString& name);
  // The rows of the script pop-up, the steps shown, the files listed.
  static QStringList popup_rows(script* w);
  static QStringList step_rows(script* w);
  static QStringList file_rows(script* w);

  // The program's main window, whose script-control buttons the command steps press.
  void start_main_window();
  void stop_main_window();
  // What the main window's STOP SCRIPT does.
  void main_menu_stop_recording();

  std::unique_ptr<QTemporaryDir> data_home;
  std::unique_ptr<QTemporaryDir> work;
  ScriptedPrompter prompts;
};

// The script window with the program's own module windows: a PDF object, the defaults those windows
// read, and the main window for command steps.
class ScriptWithWindows : public ScriptTest {
protected:
  void SetUp() override;
  void TearDown() override;
  static QByteArray bytes(const QString& path);
  std::unique_ptr<PdfLib> pdf_;
};
