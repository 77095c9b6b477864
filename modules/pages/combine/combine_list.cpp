// The combining window's file list: rows of a file's name and native path, added by a drop or the
// file dialog, sorted by name, removed, moved, cleared, and marked as constant files.
#include "modules/pages/combine/combine.h"

#include "shared/file_types.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

int combine::row_count() const { return file_list->topLevelItemCount(); }

// topLevelItem gives null for a row outside the list, so such a row reads as an empty name instead
// of crashing; row_path and row_bold guard the same way.
QString combine::row_name(int row) const {
  QTreeWidgetItem* it = file_list->topLevelItem(row);
  return it ? it->text(0) : QString();
}

QString combine::row_path(int row) const {
  QTreeWidgetItem* it = file_list->topLevelItem(row);
  return it ? it->text(1) : QString();
}

bool combine::row_bold(int row) const {
  QTreeWidgetItem* it = file_list->topLevelItem(row);
  return it && it->font(0).bold();
}

// The bold font of the name cell is where the constant mark is stored, and row_bold reads it back
// from there.
void combine::set_row_bold(int row, bool bold) {
  QTreeWidgetItem* it = file_list->topLevelItem(row);
  if (!it) return;
  QFont f = it->font(0);
  f.setBold(bold);
  it->setFont(0, f);
}

// The tree takes ownership of the item and deletes it when the list is cleared.
void combine::add_row(const QString& name, const QString& path) {
  auto* it = new QTreeWidgetItem(QStringList{name, path});
  file_list->addTopLevelItem(it);
}

void combine::add_file_row(const QString& path) {
  const QFileInfo fi(path);
  add_row(fi.fileName(), QDir::toNativeSeparators(fi.absoluteFilePath()));
}

QStringList combine::input_paths() const {
  QStringList paths;
  for (int i = 0; i < row_count(); ++i) paths << QDir::fromNativeSeparators(row_path(i));
  return paths;
}

// Ascending by name: Unicode order of the names as they stand (so upper case before lower case,
// digits before letters); rows with equal names keep their order.
void combine::sort_rows() {
  // The items are taken out and put back, not rebuilt, so their bold marks travel with them. Until
  // they are added again, only this list holds them.
  QList<QTreeWidgetItem*> items;
  while (file_list->topLevelItemCount() > 0) items << file_list->takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(),
                   [](QTreeWidgetItem* a, QTreeWidgetItem* b) { return a->text(0) < b->text(0); });
  file_list->addTopLevelItems(items);
}

void combine::file_list_DropObject(const QStringList& files) {
  for (const QString& f : files) add_file_row(f);
  // An empty list gives -1, which the row buttons reject. A sort afterwards moves the files but
  // not this number.
  crow = row_count() - 1;
  if (name_sort->isChecked()) sort_rows();
  do_clear();
}

bool combine::file_list_CellClick(int row, int column) {
  if (row < 0 || row >= row_count()) return false;
  crow = row;
  if (constant->isChecked()) {
    if (row_bold(row)) {
      set_row_bold(row, false);
      --file_count;
    } else {
      set_row_bold(row, true);
      ++file_count;
    }
  }
  return false;
}

void combine::PushButton1_Action() {
  // crow can point past the end once rows are gone, so it is checked at each press. It stays put
  // after a removal: with rows A, B, C and crow 1, the first press removes B, the second C, and a
  // third does nothing.
  if (crow < 0 || crow >= row_count()) return;
  // Taking an item out hands its ownership to the caller, so it must be deleted here.
  delete file_list->takeTopLevelItem(crow);
}

void combine::PushButton2_Action() {
  // The top row is refused as well, having no place above it.
  if (crow <= 0 || crow >= row_count()) return;
  QTreeWidgetItem* it = file_list->takeTopLevelItem(crow);
  --crow;
  file_list->insertTopLevelItem(crow, it);
  file_list->setCurrentItem(it);
}

void combine::PushButton3_Action() {
  if (crow < 0 || crow >= row_count() - 1) return;
  QTreeWidgetItem* it = file_list->takeTopLevelItem(crow);
  // The removal has already moved the next row up into crow, so the item goes in one further: A,
  // B, C with crow 0 becomes B, C and then B, A, C.
  ++crow;
  file_list->insertTopLevelItem(crow, it);
  file_list->setCurrentItem(it);
}

void combine::PushButton4_Action() {
  const QStringList chosen = Module1::choose_open_files(QStringLiteral("Select PDF files to combine"),
                                                        FileTypes1::pdf_filter(), Module1::desktop_folder(), true);
  // An empty selection adds no row, but the options are still reset below.
  for (const QString& f : chosen) add_file_row(f);
  if (name_sort->isChecked()) sort_rows();
  do_clear();
}

void combine::PushButton5_Action() {
  file_list->clear();
  odd_even->setChecked(false);
  last_pdf->setChecked(false);
  last_insert->setChecked(false);
  after->clear();
  last_replace->setChecked(false);
  replace_page->clear();
}
