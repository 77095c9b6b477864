/*
 * Loads, tracks and saves the unit, the size tolerance and the view choice. read_preferences
 * parses one line of key~value items joined by "|" and keeps start copies in Module1, while the
 * change handlers touch only the live values. At closing, save_preferences_step compares the two
 * and rewrites the line if the user agrees. Reading must come before fill_unit_menu, which selects
 * the loaded unit.
 */
#include "app/main_menu.h"

#include "shared/module1.h"
#include "shared/output_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Spelled as in Module1::unit_array, where fill_unit_menu looks the unit up by exact text.
const QStringList kUnits = {QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm"), QStringLiteral("pt")};

// The first line of the file, whatever its line end.
QString first_line(QFile& file) {
  // A first line longer than 64 KiB is cut there; without a line end the whole block is used.
  const QByteArray head = file.read(64 * 1024);
  int end = head.size();
  for (int i = 0; i < head.size(); ++i) {
    if (head[i] == '\n' || head[i] == '\r') {
      end = i;
      break;
    }
  }
  return QString::fromUtf8(head.left(end));
}

} // namespace

void main_menu::read_preferences() {
  // The field shows the tolerance in effect from the start, so a save never stores a value that
  // was not in force.
  Module1::pref_unit = QStringLiteral("mm");
  tolerance_->setText(QStringLiteral("1.00"));
  // Set directly as well, because setText emits no signal when the field already holds this text.
  Module1::size_tol = 1.0;

  QFile file(Module1::pref_folder);
  if (QFileInfo::exists(Module1::pref_folder) && file.open(QIODevice::ReadOnly)) {
    const QStringList items = first_line(file).split(QLatin1Char('|'));
    for (const QString& item : items) {
      const QStringList parts = item.split(QLatin1Char('~'));
      const QString key = parts.value(0);
      // An item without "~" gives an empty value here, which leaves the unit and tolerance at
      // their defaults.
      const QString value = parts.value(1);
      if (key.compare(QStringLiteral("view_imposed"), Qt::CaseInsensitive) == 0) {
        const bool on = Module1::true_false(value);
        view_imposed_pdf_->setChecked(on);
        Module1::view_imposed = on;
      } else if (key.compare(QStringLiteral("pref_unit"), Qt::CaseInsensitive) == 0) {
        if (value.isEmpty()) continue;
        // Lengths are shown in one of the four units only; anything else reads as millimetres.
        const int known = kUnits.indexOf(value.trimmed().toLower());
        Module1::pref_unit = known >= 0 ? kUnits[known] : QStringLiteral("mm");
      } else if (key.compare(QStringLiteral("tolerance"), Qt::CaseInsensitive) == 0) {
        if (value.isEmpty()) continue;
        Module1::size_tol = Module1::leading_number(value);
        // Comes after size_tol is set because the handler may replace it: a stored "5mm" ends as
        // about 14.17 points, not 5.
        tolerance_->setText(value);
      }
    }
    file.close();
    Module1::start_units = Module1::pref_unit;
    Module1::start_view_imposed = Module1::view_imposed;
  } else {
    view_imposed_pdf_->setChecked(false);
    Module1::view_imposed = false;
    Module1::start_view_imposed = false;
    Module1::pref_unit = QStringLiteral("mm");
    // An empty start unit differs from "mm", so without a readable file the closing step offers to
    // save even if nothing was changed.
    Module1::start_units.clear();
  }
  Module1::start_tol = Module1::size_tol;
}

void main_menu::unit_menu_Change(int index) {
  if (index < 0) return;
  const QString chosen = unit_menu_->itemText(index);
  // The first test also ends the nested call made by the reset below: the restored unit equals
  // pref_unit, so no second message appears.
  if (chosen.compare(Module1::pref_unit, Qt::CaseInsensitive) == 0 || Module1::openwindows.isEmpty()) {
    Module1::pref_unit = chosen;
    return;
  }
  Module1::msgbox(QStringLiteral("Please close all open windows before changing units."));
  unit_menu_->setCurrentIndex(Module1::unit_array.indexOf(Module1::pref_unit));
}

void main_menu::tolerance_TextChange(const QString& text) {
  const QString suffix = text.right(2).toLower();
  double points = 0;
  bool convert = true;
  // For text under two characters the negative length makes left() return all of it; no suffix
  // matches then, so v is not used.
  const double v = Module1::leading_number(text.left(text.size() - 2));
  // An inch has 72 points, so "10mm" becomes 10 / 25.4 * 72, shown as 28.35.
  if (suffix == QStringLiteral("mm")) points = v / 25.4 * 72;
  else if (suffix == QStringLiteral("cm")) points = v / 2.54 * 72;
  else if (suffix == QStringLiteral("in")) points = v * 72;
  else convert = false;
  if (convert) {
    // Runs this handler again on the converted text, which sets the tolerance.
    tolerance_->setText(Module1::format_fixed(points, 2));
    return;
  }
  Module1::size_tol = Module1::leading_number(tolerance_->text());
}

void main_menu::view_imposed_pdf_Action(bool checked) { Module1::view_imposed = checked; }

void main_menu::save_preferences_step() {
  Module1::pref_change = false;
  const bool changed = Module1::pref_unit.compare(Module1::start_units, Qt::CaseInsensitive) != 0 ||
                       view_imposed_pdf_->isChecked() != Module1::start_view_imposed ||
                       Module1::size_tol != Module1::start_tol;
  if (changed && Module1::confirm(QStringLiteral("Save Preferences ?"))) Module1::pref_change = true;
  if (Module1::pref_change) write_preferences();
}

// The caller ignores the result: after a failed write the user sees the message and the window
// still closes.
bool main_menu::write_preferences() {
  // Keys and separators must match read_preferences. An empty tolerance field is stored as an
  // empty value, which the reader skips, so 1.00 applies next time.
  const QString line = QStringLiteral("pref_unit~") + Module1::pref_unit + QStringLiteral("|tolerance~") +
                       tolerance_->text() + QStringLiteral("|view_imposed~") +
                       Module1::one_zero(Module1::view_imposed) + QLatin1Char('\n');
  // Written beside the old file and renamed over it: the old preferences stay until the new ones are complete.
  QString reason;
  if (write_file_safely(Module1::pref_folder, line.toUtf8(), &reason)) return true;
  Module1::msgbox(QStringLiteral("Unable to write ") + Module1::pref_folder + QLatin1Char('\n') + reason);
  return false;
}
