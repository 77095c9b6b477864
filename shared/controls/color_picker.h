// Colour chooser: a pop-up of twelve named colours whose values are CMYK strings or the words
// "None", "Gradient" and "Random". "Custom" asks for a colour in the CMYK dialog.
#pragma once

#include <QComboBox>
#include <QStringList>

class color_picker : public QComboBox {
  Q_OBJECT
public:
  explicit color_picker(QWidget* parent = nullptr);

  QStringList cname;   // row names, in row order
  QStringList cvalue;  // the value of each row

  // Fills both lists and the rows, and selects "None".
  void Event_Open();

  // The value of row `index`. For "Custom" the CMYK dialog is shown and the colour it leaves in
  // Module1::cmyk is given; while a script is replayed nothing is shown and the result is empty.
  // An index outside the rows gives "None".
  QString color_value(int index);

  // Selects the row of that name (case ignored). An unknown name keeps the current row.
  void set_color(const QString& name);

  // Selects a row by number, as a replayed script step does. A number outside the rows keeps the
  // current row.
  void set_row(qint64 row);
};
