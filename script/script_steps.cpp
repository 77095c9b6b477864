// Step editing in the window (the script file is left as it is) and export and import of scripts.
#include "script/script.h"

#include "script/script_text.h"
#include "shared/file_types.h"
#include "shared/module1.h"
#include "shared/output_file.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

// ---------------------------------------------------------------- step editing

bool script::sequence_CellClick(int row, int) {
  // The two move handlers start from this row; removal goes by the table's selection instead.
  scrow = row;
  return false;
}

bool script::sequence_HeaderPressed(int) { return true; }  // the steps keep the script's order

// The table cell, seq_name and seq_params describe one step at the same index and must move
// together. The cell may hold a shortened line, so the full text is the one in seq_name. Callers
// check both indexes against the table and the two lists, as swapItemsAt needs them in range.
void script::swap_steps(int a, int b) {
  QTableWidgetItem* x = sequence->takeItem(a, 0);
  QTableWidgetItem* y = sequence->takeItem(b, 0);
  sequence->setItem(a, 0, y);
  sequence->setItem(b, 0, x);
  seq_name.swapItemsAt(a, b);
  seq_params.swapItemsAt(a, b);
}

void script::PushButton6_Action() {
  const QModelIndexList chosen = sequence->selectionModel()->selectedRows();
  const int i = chosen.isEmpty() ? -1 : chosen.first().row();
  if (i < 0 || i >= sequence->rowCount()) return;
  sequence->removeRow(i);
  // Later steps move up by one in both lists, as they do in the table, so the indexes stay
  // matched.
  if (i < seq_name.size()) seq_name.removeAt(i);
  if (i < seq_params.size()) seq_params.removeAt(i);
  sequence->clearSelection();
}

void script::PushButton8_Action() {
  const int k = scrow;
  const int n = sequence->rowCount();
  // Row 0 has nothing above it. For k = 2 the step trades places with row 1 and scrow follows to
  // 1, so repeated presses carry the same step upward.
  if (k < 1 || k > n - 1 || k >= seq_name.size() || k >= seq_params.size()) return;
  swap_steps(k, k - 1);
  scrow = k - 1;
  sequence->selectRow(scrow);
}

void script::PushButton7_Action() {
  const int k = scrow;
  const int n = sequence->rowCount();
  if (k < 0 || k >= n - 1 || k + 1 >= seq_name.size() || k + 1 >= seq_params.size()) return;
  swap_steps(k, k + 1);
  scrow = k + 1;
  sequence->selectRow(scrow);
}

// ---------------------------------------------------------------- export and import

void script::write_script_Action() {
  if (Module1::script_name.isEmpty()) return;
  const QString file_name = QFileInfo(Module1::script_name).fileName();
  const QString target = Module1::choose_save_file(QStringLiteral("Export Script"), FileTypes1::text_filter(),
                                                   QDir(Module1::desktop_folder()).filePath(file_name));
  if (target.isEmpty()) return;
  QString text = script_text::description_line(description->toPlainText()) + u'\n';
  // The text comes from seq_name, not from the table, where a long line is cut short. A parameter
  // line follows just those steps that take one, so edits made in the window reach the export with
  // each step and its parameters still paired.
  for (qsizetype i = 0; i < seq_name.size(); ++i) {
    text += seq_name[i] + u'\n';
    if (script_text::takes_second_line(seq_name[i])) text += seq_params.value(i) + u'\n';
  }
  QString reason;
  if (!write_file_safely(target, text.toUtf8(), &reason)) {
    Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(target).fileName() + QStringLiteral("\r") + reason);
    return;
  }
  Module1::msgbox(QStringLiteral("Modified script file ") + file_name + QStringLiteral(" created."));
}

void script::import_button_Action() {
  const QString name = new_script->text();
  if (!script_text::valid_script_name(name)) {
    Module1::msgbox(QStringLiteral("Unable to create script file."));
    return;
  }
  Module1::scripts_folder = Module1::support_folder() + QStringLiteral("/scripts");
  const QString target = QDir(Module1::scripts_folder).filePath(name + QStringLiteral(".sts"));
  // A listed script (or a file of that name) is never overwritten by an import.
  if (script_array.contains(name, Qt::CaseInsensitive) || QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    Module1::msgbox(name + QStringLiteral(" script already exists."));
    return;
  }
  const QStringList chosen = Module1::choose_open_files(QStringLiteral("Select a script file to import"),
                                                        FileTypes1::script_import_filter(),
                                                        Module1::desktop_folder(), false);
  if (chosen.isEmpty()) return;
  const QString source = chosen.first();
  const QString source_name = QFileInfo(source).fileName();
  // The file is read and checked as a replay would; what is stored is what was checked.
  const script_text::file_text file = script_text::read_file(source);
  const QString reason = file.ok ? script_text::cut_short(file.lines) : file.reason;
  if (!reason.isEmpty()) {
    Module1::msgbox(QStringLiteral("Unable to import script file ") + source_name + QStringLiteral("\r") + reason);
    return;
  }
  QString write_reason;
  // The folder is made first; when that fails, the write is not tried and write_reason stays
  // empty, so the message ends after the file name.
  if (!QDir().mkpath(Module1::scripts_folder) || !write_file_safely(target, file.bytes, &write_reason)) {
    Module1::msgbox(QStringLiteral("Unable to import script file ") + source_name +
                    (write_reason.isEmpty() ? QString() : QStringLiteral("\r") + write_reason));
    return;
  }
  Module1::msgbox(QStringLiteral("Script file ") + name + QStringLiteral(" imported."));
  // script_array and the box must grow together: the box starts with a heading entry, so
  // script_array index k is box row k + 1, which chain relies on.
  script_array << name;
  // Adding the entry raises no change signal; select_script then does the loading.
  scripts->blockSignals(true);
  scripts->addItem(name);
  scripts->blockSignals(false);
  // Cleared before the selection, because new_script_TextChange hides the description on empty
  // text and select_script leads to its being shown again.
  new_script->setText(QString());
  select_script(scripts->count() - 1);
}
