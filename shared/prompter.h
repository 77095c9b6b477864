// The one place where the program talks to the user through modal boxes. The Qt form shows real
// dialogs; tests install a scripted form so that nothing ever blocks on a modal box.
#pragma once

#include <QString>
#include <QStringList>

class Prompter {
public:
  virtual ~Prompter() = default;
  virtual void message(const QString& text) = 0;
  virtual bool yes_no(const QString& question) = 0;
  virtual QStringList open_files(const QString& title, const QString& name_filter,
                                 const QString& start_folder, bool multiple) = 0;
  virtual QString save_file(const QString& title, const QString& name_filter, const QString& suggested_path) = 0;
  virtual QString folder(const QString& title, const QString& start_folder) = 0;
  virtual void open_document(const QString& path) = 0;
};

// The prompter in use; the Qt form unless a test installed another. Ownership stays with the caller.
Prompter& prompter();
void set_prompter(Prompter* p);   // nullptr restores the Qt form
// Installs `p` as set_prompter does and gives back what was installed before (nullptr: the Qt form),
// for putting it back.
Prompter* exchange_prompter(Prompter* p);
