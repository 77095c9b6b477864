/*
 * Formats the number of a field being left, passing keywords and empty text through and reading a
 * zero's sign from the text.
 */
#include "shared/controls/measure_n.h"

#include "shared/module1.h"

measure_n::measure_n(QWidget* parent) : measure(parent) {}

QString measure_n::Event_LostFocus(const QString& text) const {
  if (is_keyword(text) || text.isEmpty()) return text;
  const double value = Module1::leading_number(text);
  if (value != 0) return Module1::format_fixed(value, 2);
  return text.startsWith(QLatin1Char('-')) ? QStringLiteral("-0.00") : QStringLiteral("0.00");
}
