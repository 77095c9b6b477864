// Executing a script: the checks before anything runs, the batches, the replay pass, chains.
#include "script/script.h"

#include "script/script_file_table.h"
#include "script/script_main_window.h"
#include "script/script_text.h"
#include "shared/failure_reason.h"
#include "shared/module1.h"
#include "shared/script_mode.h"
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
bool read_checked(const QString& path, QList<script_text::step>& steps) {
  const QString name = script_name_of(path);
  const script_text::file_text file = script_text::read_file(path);
  steps = script_text::read_steps(file.lines).steps;
  const QString reason = file.ok ? script_text::cut_short(steps) : file.reason;
  if (!reason.isEmpty()) {
    Module1::msgbox(script_text::unreadable_message(name, reason));
    return false;
  }
  const QString missing =
      script_text::unavailable_keyword(steps, [](const QString& k) { return window_registry::available(k); });
  if (!missing.isEmpty()) {
    Module1::msgbox(script_text::unavailable_message(missing));
    return false;
  }
  const QString unknown = script_text::unknown_step(steps);
  if (!unknown.isEmpty()) {
    Module1::msgbox(script_text::unknown_step_message(unknown));
    return false;
  }
  return true;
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
    script_mode::set_pass_step(0);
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
                    QStringLiteral("\r") + failure_reason(e));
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
  QList<script_text::step> steps;
  if (!read_checked(path, steps)) return false;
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
    pass_steps_ = steps;
    pass_set_ = true;
    do_action();
    // A step stopped: what it did not process goes no further, in this batch or any other.
    if (script_mode::pass_stopped()) break;
  }
  return true;
}

// ---------------------------------------------------------------- the replay pass

void script::do_action() {
  QString path = pass_path_;
  QList<script_text::step> steps = pass_steps_;
  if (!pass_set_) {
    // Called on its own: the script loaded last, under the same checks as an execution.
    path = Module1::script_name;
    if (!read_checked(path, steps)) return;
  }
  pass_set_ = false;
  pass_steps_.clear();
  run_pass(path, steps);
  if (!next_script.isEmpty() && !script_mode::pass_stopped()) chain();
}

void script::run_pass(const QString& path, const QList<script_text::step>& steps) {
  pass_state state;
  Module1::view_imposed = false;
  Module1::run_mode = QStringLiteral("r");
  next_script.clear();
  script_mode::clear_pass_stop();
  Module1::script_file.close();
  // The steps are those that were checked (and that the step list shows); the file stays open beside
  // them so that the replay stream reads as open to the step windows.
  Module1::script_file.file = std::make_unique<QFile>(path);
  Module1::script_file.file->open(QIODevice::ReadOnly);

  for (qsizetype n = 0; n < steps.size(); ++n) {
    const script_text::step& s = steps[n];
    script_mode::set_pass_step(int(n) + 1);
    if (s.keyword == QLatin1String("info") || s.keyword == QLatin1String("wait")) {
      QString message = s.second;
      if (!message.isEmpty()) Module1::msgbox(message.replace(u'|', u'\n'));
      script_main_window::press(s.keyword);
      continue;
    }
    if (script_text::is_bare_command(s.line)) {
      script_main_window::press(s.keyword);
      continue;
    }
    if (s.keyword == QLatin1String("continue")) {
      next_script = s.second;
      file_list->setRowCount(0);
      for (const QString& f : Module1::files) add_file_row(f);
      file_list_Change();
      continue;
    }
    const QString key = script_text::module_keyword(s.line);
    if (key.isEmpty()) continue;  // empty and unknown lines
    // Its window is open already: the step is passed over.
    if (Module1::openwindows.contains(key, Qt::CaseInsensitive)) continue;
    // The window reads its parameter line from the replay stream, which holds that line alone.
    step_line_ = s.second;
    Module1::script_file.stream = std::make_unique<QTextStream>(&step_line_, QIODevice::ReadOnly);
    // The step runs in the unit its lengths were recorded in, so that they reach the job unrounded.
    const QString unit = script_text::recorded_unit(s.second);
    Module1::pref_unit = unit.isEmpty() ? state.unit : unit;
    Module1::openwindows << key;
    window_registry::open(key);
    Module1::openwindows.removeAll(key);
    Module1::pref_unit = state.unit;
    Module1::script_file.stream.reset();
    // The step stopped at a file and has said where: no later step runs on what it left.
    if (script_mode::pass_stopped()) break;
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
