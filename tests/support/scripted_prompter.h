// A prompter for tests: answers come from queues the test fills; every prompt is recorded in order.
// Installed for the lifetime of the object.
#pragma once

#include "shared/prompter.h"

#include <QList>
#include <QStringList>

class ScriptedPrompter final : public Prompter {
public:
  ScriptedPrompter();
  ~ScriptedPrompter() override;

  // Answers, taken in order; when a queue is empty: No, no files, no save path, no folder.
  QList<bool> yes_no_answers;
  QList<QStringList> open_answers;
  QStringList save_answers;
  QStringList folder_answers;

  // What was asked, in order. Each entry is prefixed with its kind:
  // "msg: ", "ask: ", "open: " (the title), "save: ", "folder: ", "doc: " (the opened path).
  QStringList log;
  // The name filter of each file chooser, in the order they were shown.
  QStringList filters;
  // The path each save dialog suggested, in order.
  QStringList suggested;
  QStringList messages() const;   // the texts of the message boxes only
  QStringList questions() const;  // the texts of the Yes/No questions only
  QStringList opened() const;     // documents opened in their default application

  void message(const QString& text) override;
  bool yes_no(const QString& question) override;
  QStringList open_files(const QString& title, const QString& name_filter, const QString& start_folder,
                         bool multiple) override;
  QString save_file(const QString& title, const QString& name_filter, const QString& suggested_path) override;
  QString folder(const QString& title, const QString& start_folder) override;
  void open_document(const QString& path) override;

private:
  QStringList with_prefix(const QString& prefix) const;
};
