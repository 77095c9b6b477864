// The defaults window's file side: saving, reading, clearing, export and import.
#include "defaults/defaults.h"
#include "defaults/defaults_text.h"
#include "shared/file_types.h"
#include "shared/module1.h"
#include "shared/user_file.h"
#include "shared/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QWidget>

namespace {

// Module1::defaults_folder, when it is not empty, is returned as it stands and used as the path of
// the file itself; no file name is added to it.
QString defaults_path() {
  if (!Module1::defaults_folder.isEmpty()) return Module1::defaults_folder;
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/VORANTE/defaults.txt");
}

// The whole text of a file, or false (after a message) when it cannot be read.
bool read_text(const QString& path, QString* text) {
  QByteArray bytes;
  QString reason;
  if (!read_user_file(path, &bytes, &reason)) {
    Module1::msgbox(QStringLiteral("Unable to open ") + QFileInfo(path).fileName() + u'\n' + reason);
    return false;
  }
  *text = QString::fromUtf8(bytes);
  return true;
}

} // namespace

// Shows its own message on failure, so save_defaults, clear_button_Action and export_button_Action
// just stop when it returns false.
bool defaults::write_file(const QString& path, const QByteArray& bytes) {
  // Written beside the target and renamed over it, so a failure leaves the old file whole.
  QString reason;
  if (!write_file_safely(path, bytes, &reason)) {
    Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(path).fileName() + u'\n' + reason);
    return false;
  }
  return true;
}

// Appends rows without clearing, so both callers run empty_lists first. Rows and global lists are
// filled from the same names in the same order; del_paper_Action and the arrow handlers rely on
// that when they use a row number as an index into the globals.
void defaults::fill_lists(const DefaultsFile& c) {
  Module1::default_group_name = c.group_name;
  Module1::default_group_val = c.group_val;
  Module1::default_plate_name = c.plate_name;
  Module1::default_plate_val = c.plate_val;
  for (const QString& n : c.group_name) paper_names->addTopLevelItem(new QTreeWidgetItem(QStringList{n}));
  for (const QString& n : c.plate_name) plate_names->addTopLevelItem(new QTreeWidgetItem(QStringList{n}));
  // Text without a font line leaves the font, style and size already in force.
  if (c.has_font_line) {
    Module1::default_font = c.font;
    Module1::default_style = c.style;
    Module1::default_size = c.size;
  }
}

// The global lists and the visible rows are emptied together, so a row number cannot outlive the
// entry it stands for. The default font, style and size are not touched.
static void empty_lists(QTreeWidget* paper, QTreeWidget* plate) {
  Module1::default_group_name.clear();
  Module1::default_group_val.clear();
  Module1::default_plate_name.clear();
  Module1::default_plate_val.clear();
  for (QTreeWidget* list : {paper, plate}) {
    // With signals blocked, clearing cannot run the selection handlers against lists that are
    // already empty.
    QSignalBlocker block(list);
    list->clear();
  }
}

// The bytes come from the global lists, not from the fields on screen: an edit reaches the file
// after add_setting has stored it.
bool defaults::save_defaults() {
  return write_file(defaults_path(), defaults_text::write(Module1::default_font, Module1::default_style,
                                                          Module1::default_size, Module1::default_group_val,
                                                          Module1::default_plate_val));
}

void defaults::read_defaults() {
  // Emptying comes first, so a missing file (no message) and an unreadable one (message from
  // read_text) both leave empty lists behind.
  empty_lists(paper_names, plate_names);
  const QString path = defaults_path();
  if (!QFileInfo::exists(path)) return;
  QString text;
  if (!read_text(path, &text)) return;
  fill_lists(parse_defaults(text));
}

void defaults::save_button_Action() {
  if (!save_defaults()) return;  // the changes stay unsaved, and Save stays enabled
  save_button->setEnabled(false);
  // add_button_Action switches the arrows off; a successful save switches them on again.
  UpDownArrows1->setEnabled(true);
}

void defaults::clear_button_Action() {
  if (!Module1::confirm(QStringLiteral("Clear all Defaults sizes ?"))) return;
  // The file is emptied before the window's own state, so a failed write leaves the lists and
  // fields as they were.
  if (!write_file(defaults_path(), QByteArray())) return;
  empty_lists(paper_names, plate_names);
  clear_fields();
  set_name->setFocus();
}

void defaults::export_button_Action() {
  QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
  const QString path = Module1::choose_save_file(QStringLiteral("Export Defaults"), FileTypes1::text_filter(),
                                                 QDir(start).filePath(QStringLiteral("vorante defaults.txt")));
  if (path.isEmpty()) return;
  // Built from memory, so settings added but not yet saved are part of the export.
  const QByteArray bytes = defaults_text::write(Module1::default_font, Module1::default_style, Module1::default_size,
                                                Module1::default_group_val, Module1::default_plate_val, true);
  if (!write_file(path, bytes)) return;
  Module1::msgbox(QStringLiteral("Defaults saved as ") + QFileInfo(path).fileName());
}

void defaults::import_button_Action() {
  const QStringList chosen = Module1::choose_open_files(QStringLiteral("Import Defaults"), FileTypes1::text_filter(),
                                                        QDir::homePath(), false);
  if (chosen.isEmpty()) return;
  QString text;
  if (!read_text(chosen.first(), &text)) return;
  // The header is checked before anything is replaced: a refused file leaves every setting in place.
  QString rest;
  if (!defaults_text::split_export(text, &rest)) {
    Module1::msgbox(QStringLiteral("Invalid Default File"));
    return;
  }
  // Only the lists in memory are replaced; the defaults file keeps its old content until Save is
  // clicked, which is why Save is enabled below.
  const DefaultsFile content = parse_defaults(rest);
  empty_lists(paper_names, plate_names);
  fill_lists(content);
  save_button->setEnabled(true);
  Module1::msgbox(QStringLiteral("Defaults imported.\nClick the Save Defaults Button to confirm."));
}
