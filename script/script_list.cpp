// Listing the scripts folder, loading the selected script, and adding and deleting scripts.
#include "script/script.h"

#include "script/script_text.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/window_registry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString scripts_folder_path() { return Module1::support_folder() + QStringLiteral("/scripts"); }

QString script_file_path(const QString& name) {
  return QDir(Module1::scripts_folder).filePath(name + QStringLiteral(".sts"));
}

} // namespace

void script::get_scripts() {
  Module1::scripts_folder = scripts_folder_path();
  // A stable order (the file system gives none): by name, letter case ignored.
  const QStringList entries =
      QDir(Module1::scripts_folder)
          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDir::Name | QDir::IgnoreCase);
  script_array.clear();
  scripts->blockSignals(true);
  scripts->clear();
  scripts->addItem(QStringLiteral("Select a Script"));
  for (const QString& entry : entries) {
    // The list assumes the ending ".sts"; a name too short to carry one is shown whole.
    const QString name = entry.size() > 4 ? entry.left(entry.size() - 4) : entry;
    scripts->addItem(name);
    script_array << name;
  }
  scripts->blockSignals(false);
  select_script(0);
}

void script::select_script(int row) {
  scripts->blockSignals(true);
  scripts->setCurrentIndex(row);
  scripts->blockSignals(false);
  scripts_Change();
}

void script::load_script() {
  loaded_ = false;
  QStringList names_seen;
  const QString name = scripts->currentText();
  Module1::script_name = script_file_path(name);
  if (!QFileInfo::exists(Module1::script_name)) {
    Module1::msgbox(QStringLiteral("This script does not exist."));
    return;
  }
  // The whole file is read and checked first: a damaged file changes nothing in the window.
  const script_text::file_text file = script_text::read_file(Module1::script_name);
  // The steps as the replay reads them, so that the list shows what a run does.
  const script_text::script_steps read = script_text::read_steps(file.lines);
  QString reason = file.ok ? script_text::cut_short(read.steps) : file.reason;
  if (!reason.isEmpty()) {
    Module1::msgbox(script_text::unreadable_message(name, reason));
    return;
  }

  seq_name.clear();
  seq_params.clear();
  var_list->setRowCount(0);
  sequence->setRowCount(0);
  description->show();
  description->setPlainText(read.has_description ? script_text::description_text(read.description_line)
                                                 : QStringLiteral("No description available"));
  execute_button->setEnabled(false);
  no_files->setText(QString());

  sequence->setRowCount(int(read.steps.size()));
  for (qsizetype row = 0; row < read.steps.size(); ++row) {
    const script_text::step& s = read.steps[row];
    // A long line is shown cut short: drawing megabytes of text on every redraw would stall the window.
    sequence->setItem(int(row), 0, new QTableWidgetItem(script_text::shown_step_line(s.line)));
    seq_name << s.line;
    seq_params << s.second;
    if (row == 0 && (s.keyword == QLatin1String("wait") || s.keyword == QLatin1String("blank_pdf")))
      execute_button->setEnabled(true);  // such a script can start without input files
    if (!script_text::takes_second_line(s.line)) continue;
    QStringList found = names_seen;
    script_text::collect_names(s.second, found);
    for (qsizetype k = names_seen.size(); k < found.size(); ++k) {
      const int v = var_list->rowCount();
      var_list->insertRow(v);
      var_list->setItem(v, 0, new QTableWidgetItem(found[k]));
      var_list->setItem(v, 1, new QTableWidgetItem(QString()));
    }
    names_seen = found;
  }
  loaded_ = true;
}

void script::scripts_Change() {
  sequence->setRowCount(0);
  if (scripts->currentIndex() > 0) {
    load_script();
    record_button->setEnabled(true);
    // A script that could not be read shows no steps of its own: there is nothing to export.
    write_script->setEnabled(loaded_);
    description->show();
  } else {
    record_button->setEnabled(false);
    write_script->setEnabled(false);
    description->hide();
  }
}

void script::new_script_TextChange(const QString& text) {
  if (!text.isEmpty()) {
    add_button->setEnabled(true);
    import_button->setEnabled(true);
    description->hide();
    select_script(0);
  } else {
    add_button->setEnabled(false);
    import_button->setEnabled(false);
    description->hide();
  }
}

void script::add_button_Action() {
  const QString name = new_script->text();
  // A name that is no plain file name would leave the scripts folder or hide the script.
  if (!script_text::valid_script_name(name)) {
    Module1::msgbox(QStringLiteral("Unable to create script file."));
    return;
  }
  Module1::scripts_folder = scripts_folder_path();
  const QString path = script_file_path(name);
  if (script_array.contains(name, Qt::CaseInsensitive) || QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    Module1::msgbox(name + QStringLiteral(" script already exists."));
    return;
  }
  QDir().mkpath(Module1::scripts_folder);  // the program makes it at start; it may have gone since
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    Module1::msgbox(QStringLiteral("Unable to create script file."));
    return;
  }
  f.close();
  Module1::script_name = path;
  script_array << name;
  scripts->blockSignals(true);
  scripts->addItem(name);
  scripts->blockSignals(false);
  select_script(scripts->count() - 1);
}

void script::delete_button_Action() {
  if (scripts->currentIndex() <= 0) {
    Module1::msgbox(QStringLiteral("Please select a script to delete."));
    return;
  }
  // A link goes, never what it points to; a folder is never removed.
  const QFileInfo fi(Module1::script_name);
  if (fi.exists() || fi.isSymLink()) remove_output(Module1::script_name);
  sequence->setRowCount(0);
  description->hide();
  get_scripts();
}

void script::PushButton9_Action() {
  if (!Module1::confirm(QStringLiteral("Delete all available scritps ?"))) return;
  Module1::scripts_folder = scripts_folder_path();
  QDir folder(Module1::scripts_folder);
  const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& entry : entries) remove_output(folder.filePath(entry));  // links, not their targets
  Module1::msgbox(QStringLiteral("All scripts deleted."));
  get_scripts();
}

void script::help_button_Action() { window_registry::open_help(QStringLiteral("script")); }
