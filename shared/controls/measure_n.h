// Signed length field: a length field whose zero keeps the sign typed ("-0" leaves "-0.00") and
// whose empty text stays empty on leaving.
#pragma once

#include "shared/controls/measure.h"

class measure_n : public measure {
  Q_OBJECT
public:
  explicit measure_n(QWidget* parent = nullptr);

  QString Event_LostFocus(const QString& text) const override;
};
