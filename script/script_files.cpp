// The Files to Process list: adding by dialog or drop, moving, removing and clearing rows.
#include "script/script.h"

#include "script/script_file_table.h"
#include "shared/file_types.h"
#include "shared/module1.h"

#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

void script::add_file_row(const QString& path) {
  const QFileInfo fi(path);
  const int row = file_list->rowCount();
  file_list->insertRow(row);
  file_list->setItem(row, 0, new QTableWidgetItem(fi.fileName()));
  file_list->setItem(row, 1, new QTableWidgetItem(QDir::toNativeSeparators(fi.absoluteFilePath())));
}

// Gives one entry for each row, empty where the cell is missing, so that index r here is row r of
// the table; run_execution picks its batches by that index.
QStringList script::file_paths() const {
  QStringList out;
  for (int r = 0; r < file_list->rowCount(); ++r) {
    const QTableWidgetItem* item = file_list->item(r, 1);
    out << (item ? QDir::fromNativeSeparators(item->text()) : QString());
  }
  return out;
}

void script::select_file_row(int row) {
  if (row >= 0 && row < file_list->rowCount())
    file_list->selectRow(row);
  else
    file_list->clearSelection();
}

void script::PushButton4_Action() {
  const QStringList chosen = Module1::choose_open_files(QStringLiteral("Select PDF files to combine"),
                                                        FileTypes1::pdf_filter(), Module1::desktop_folder(), true);
  if (chosen.isEmpty()) return;
  for (const QString& f : chosen) add_file_row(f);
  crow = file_list->rowCount() - 1;
  select_file_row(crow);
  file_list_Change();
}

void script::file_list_DropObject(const QStringList& files) {
  for (const QString& f : files) add_file_row(f);
  crow = file_list->rowCount() - 1;
  select_file_row(crow);
  file_list_Change();
}

bool script::file_list_CellClick(int row, int) {
  crow = row;
  return false;
}

// Both items are taken out before either is put back: takeItem hands over ownership, whereas
// setItem on a filled cell would delete the item there.
void script::swap_files(int a, int b) {
  for (int c = 0; c < 2; ++c) {
    QTableWidgetItem* x = file_list->takeItem(a, c);
    QTableWidgetItem* y = file_list->takeItem(b, c);
    file_list->setItem(a, c, y);
    file_list->setItem(b, c, x);
  }
}

// With three rows and crow at 1, rows 1 and 2 change places and crow becomes 2; the next press
// stops at the check, since 2 >= 3 - 1.
void script::PushButton3_Action() {
  if (crow < 0 || crow >= file_list->rowCount() - 1) return;
  swap_files(crow, crow + 1);
  ++crow;
  select_file_row(crow);
  file_list_Change();
}

void script::PushButton2_Action() {
  if (crow <= 0 || crow >= file_list->rowCount()) return;
  swap_files(crow, crow - 1);
  --crow;
  select_file_row(crow);
  file_list_Change();
}

void script::PushButton1_Action() {
  const int n = file_list->rowCount();
  if (n == 0 || crow < 0 || crow >= n) return;
  file_list->removeRow(crow);
  if (file_list->rowCount() > 0) {
    // Removing the last of three rows leaves crow at 2 with two rows, so it steps back to 1;
    // otherwise crow stays and names the row that moved up.
    if (crow > file_list->rowCount() - 1) crow = file_list->rowCount() - 1;
    select_file_row(crow);
  } else {
    crow = -1;
    file_list->clearSelection();
  }
  file_list_Change();
}

void script::PushButton5_Action() {
  // crow keeps its old value, which the range checks of the move and remove handlers refuse while
  // the list is empty.
  file_list->setRowCount(0);
  file_list_Change();
}
