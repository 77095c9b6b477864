// Shared set-up of the main-window tests: a fresh support folder, reset globals, scripted prompts,
// stand-in module windows, and helpers to start and close the main window.
#pragma once

#include "app/launcher_windows.h"
#include "app/main_menu.h"
#include "support/scripted_prompter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Module windows that "open" and close at once, recording what was asked of them.
class FakeWindows final : public LauncherWindows {
public:
  QStringList built;        // names that count as part of the build
  QStringList opened;       // in order
  QStringList closed;       // in order
  QStringList listed_while_open;  // Module1::openwindows as seen by each opened window
  bool keep_listed = false;  // an opened window stays open (its entry stays listed)

  bool available(const QString& name) override { return built.contains(name); }
  bool open(const QString& name) override;
  void close(const QString& name) override;
};

class AppTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program's main window (its opening runs here).
  main_menu* start();
  // Sends a close request as the close box does; true when the window closed.
  bool close_window();
  // Deletes what a close left for deletion.
  static void flush_deletes();

  QString support() const;
  QString support_file(const QString& name) const;
  void write_support_file(const QString& name, const QByteArray& bytes);
  QByteArray read_support_file(const QString& name) const;

  std::unique_ptr<QTemporaryDir> data_home;
  ScriptedPrompter prompts;
  FakeWindows windows;
  main_menu* w = nullptr;
};

// Opens Module1::script_file_out on a file, as the script window's record button does.
void open_recording(const QString& path);
QString read_text(const QString& path);
