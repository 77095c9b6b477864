// Executing a script: the checks before anything runs, the batches, the replay pass, chains.
#include "script/script.h"

#include "script/script_file_table.h"
#include "script/script_main_window.h"
#include "script/script_text.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/window_registry.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>

#include <exception>

namespace {

// The scripts of the executions under way, outermost first: a chain back to one of them would never end.
QStringList& running() {
  static QStringList names;
  return names;
}

QString script_name_of(const QString& path) {
  QString name = QFileInfo(path).fileName();
  if (name.endsWith(QLatin1String(".sts"), Qt::CaseInsensitive)) name.chop(4);
  return name;
}

// Reads the script and checks it whole, as a replay walks it; says why when it cannot run.
bool read_checked(const QString& path, script_text::file_text& file) {
  const QString name = script_name_of(path);
  file = script_text::read_file(path);
  const QString reason = file.ok ? script_text::cut_short(file.lines) : file.reason;
  if (!reason.isEmpty()) {
    Module1::msgbox(script_text::unreadable_message(name, reason));
    return false;
  }
  const QString missing =
      script_text::unavailable_keyword(file.lines, [](const QString& k) { return window_registry::available(k); });
  if (!missing.isEmpty()) {
    Module1::msgbox(script_text::unavailable_message(missing));
    return false;
  }
  return true;
}

bool is_word(const QString& line, const char* word) {
  return line.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Whatever way a pass ends, the run mode, the open-result preference and the unit are put back and
// the replay stream is closed.
struct pass_state {
  bool view_imposed = Module1::view_imposed;
  QString unit = Module1::pref_unit;
  ~pass_state() {
    Module1::script_file.close();
    Module1::run_mode.clear();
    Module1::view_imposed = view_imposed;
    Module1::pref_unit = unit;
  }
};

} // namespace

// ---------------------------------------------------------------- the Execute button

void script::refresh_execute() {
  const int rows = file_list->rowCount();
  execute_button->setEnabled(rows > 0);
  execute_button->setText(script_text::execute_caption(rows, no_files->text()));
}

void script::file_list_Change() { refresh_execute(); }

void script::no_files_TextChange(const QString&) { refresh_execute(); }

void script::execute_button_Action() {
  const bool chained = chained_press_;
  chained_press_ = false;
  if (scripts->currentIndex() <= 0) {
    Module1::msgbox(QStringLiteral("Please select a script to execute."));
    return;
  }
  try {
    run_execution(chained);
  } catch (const std::exception& e) {
    Module1::msgbox(QStringLiteral("Unable to run script ") + script_name_of(Module1::script_name) +
                    QStringLiteral("\r") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    Module1::msgbox(QStringLiteral("Unable to run script ") + script_name_of(Module1::script_name) +
                    QStringLiteral("\rUnexpected error"));
  }
}

void script::do_script() { run_execution(false); }

bool script::run_execution(bool chained) {
  const QString path = Module1::script_name;
  const QString name = script_name_of(path);
  if (path.isEmpty()) {
    Module1::msgbox(QStringLiteral("Please select a script to execute."));
    return false;
  }
  // The whole script is read and checked before anything runs or changes.
  script_text::file_text file;
  if (!read_checked(path, file)) return false;
  const script_text::batch_plan plan = script_text::plan_batches(file_list->rowCount(), no_files->text());
  if (!plan.valid) {
    Module1::msgbox(script_text::invalid_batch_message(no_files->text()));
    return false;
  }
  // The rows as they stand now: a chain that refills the list does not change this execution's batches.
  const QStringList rows = file_paths();

  Module1::script_var.clear();
  Module1::script_key.clear();
  Module1::files.clear();
  Module1::script_temp.clear();
  for (int r = 0; r < var_list->rowCount(); ++r) {
    const QTableWidgetItem* key = var_list->item(r, 0);
    const QTableWidgetItem* value = var_list->item(r, 1);
    Module1::script_key << (key ? key->text() : QString());
    Module1::script_var << (value ? value->text() : QString());
  }
  if (rows.size() == 1)
    Module1::base_file = rows.first();
  else if (!chained)
    Module1::base_file.clear();  // an earlier run's base file is no base of this one

  running() << name;
  struct unlist {
    ~unlist() { running().removeLast(); }
  } unlist_on_exit;
  for (const QList<int>& pass : plan.passes) {
    Module1::files.clear();
    Module1::script_temp.clear();
    for (int r : pass) Module1::files << rows.value(r);
    Module1::wait = false;
    pass_path_ = path;
    pass_bytes_ = file.bytes;
    pass_set_ = true;
    do_action();
  }
  return true;
}

// ---------------------------------------------------------------- the replay pass

void script::do_action() {
  QString path = pass_path_;
  QByteArray bytes = pass_bytes_;
  if (!pass_set_) {
    // Called on its own: the script loaded last, under the same checks as an execution.
    path = Module1::script_name;
    script_text::file_text file;
    if (!read_checked(path, file)) return;
    bytes = file.bytes;
  }
  pass_set_ = false;
  run_pass(path, bytes);
  if (!next_script.isEmpty()) chain();
}

void script::run_pass(const QString& path, const QByteArray& bytes) {
  pass_state state;
  Module1::view_imposed = false;
  Module1::run_mode = QStringLiteral("r");
  next_script.clear();
  Module1::script_file.close();
  // The steps are read from the bytes that were checked; the file stays open beside them so that the
  // replay stream reads as open to the step windows.
  Module1::script_file.file = std::make_unique<QFile>(path);
  Module1::script_file.file->open(QIODevice::ReadOnly);
  Module1::script_file.stream = std::make_unique<QTextStream>(bytes);
  QTextStream& in = *Module1::script_file.stream;

  while (!in.atEnd()) {
    const QString line = script_step::read_line(in);
    if (is_word(line, "info") || is_word(line, "wait")) {
      QString message = script_step::read_line(in);
      if (!message.isEmpty()) Module1::msgbox(message.replace(u'|', u'\n'));
      script_main_window::press(line.toLower());
      continue;
    }
    if (script_text::is_bare_command(line)) {
      script_main_window::press(line.toLower());
      continue;
    }
    if (is_word(line, "continue")) {
      next_script = script_step::read_line(in);
      file_list->setRowCount(0);
      for (const QString& f : Module1::files) add_file_row(f);
      file_list_Change();
      continue;
    }
    const QString key = script_text::module_keyword(line);
    if (key.isEmpty()) continue;  // description, empty and unknown lines
    const qint64 before = in.pos();
    if (Module1::openwindows.contains(key, Qt::CaseInsensitive)) {
      script_step::read_line(in);  // its window is open already: the step's parameters are passed over
      continue;
    }
    // The step runs in the unit its lengths were recorded in, so that they reach the job unrounded.
    const QString unit = script_text::recorded_unit(script_step::read_line(in));
    in.seek(before);
    Module1::pref_unit = unit.isEmpty() ? state.unit : unit;
    Module1::openwindows << key;
    window_registry::open(key);
    // A window that did not read its line (or did not unlist itself) must not upset the next step.
    if (in.pos() == before) script_step::read_line(in);
    Module1::openwindows.removeAll(key);
    Module1::pref_unit = state.unit;
  }
}

void script::chain() {
  const QString target = next_script.section(u'|', 0, 0);
  const QString at_a_time = next_script.section(u'|', 1, 1);
  qsizetype k = -1;
  for (qsizetype i = 0; i < script_array.size(); ++i)
    if (script_array[i].compare(target, Qt::CaseInsensitive) == 0) {
      k = i;
      break;
    }
  if (k < 0) {
    Module1::msgbox(QStringLiteral("This script does not exist."));
    return;
  }
  if (running().contains(script_array[k], Qt::CaseInsensitive)) {
    Module1::msgbox(QStringLiteral("Script chain stopped: ") + script_array[k] + QStringLiteral(" is already running."));
    return;
  }
  select_script(int(k) + 1);
  if (!loaded_) return;  // its load has said why
  no_files->setText(at_a_time);
  execute_button->setEnabled(true);
  chained_press_ = true;
  execute_button->click();
  chained_press_ = false;
}
