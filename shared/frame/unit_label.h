// One label of a window's unit-label set: the set's members are told apart by their index.
#pragma once

#include <QLabel>

class unit_label : public QLabel {
  Q_OBJECT
public:
  explicit unit_label(int index, const QString& text = QStringLiteral("mm"), QWidget* parent = nullptr)
      : QLabel(text, parent), Index(index) {}
  const int Index;
};
