/*
 * Fills a combo box from two parallel lists, names and values, whose positions must match because
 * color_value uses one index for both; set_color and set_row only move the selection, and the
 * caller asks color_value for the result.
 */
#include "shared/controls/color_picker.h"

#include "shared/dialogs/cmyk_values.h"
#include "shared/module1.h"

#include <QSignalBlocker>

color_picker::color_picker(QWidget* parent) : QComboBox(parent) { Event_Open(); }

void color_picker::Event_Open() {
  cname = {"None", "Black", "White", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Custom",
           "Gradient", "Random"};
  cvalue = {"None", "0 0 0 1", "0 0 0 0", "0 1 1 0", "1 0 1 0", "1 1 0 0", "1 0 0 0", "0 1 0 0",
            "0 0 1 0", "", "Gradient", "Random"};
  {
    const QSignalBlocker block(this);
    clear();
    addItems(cname);
  }
  setCurrentIndex(0);
}

QString color_picker::color_value(int index) {
  if (index < 0 || index >= cname.size()) return QStringLiteral("None");
  if (cname[index] != QLatin1String("Custom")) return cvalue[index];
  if (Module1::run_mode.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0) return QString();
  // exec returns once the dialog is closed, so Module1::cmyk is read after the user has finished
  // there.
  cmyk_values::instance()->exec();
  return Module1::cmyk;
}

void color_picker::set_color(const QString& name) {
  for (int i = 0; i < cname.size(); ++i) {
    if (cname[i].compare(name, Qt::CaseInsensitive) == 0) {
      setCurrentIndex(i);
      return;
    }
  }
}

void color_picker::set_row(qint64 row) {
  if (row >= 0 && row < count()) setCurrentIndex(int(row));
}
