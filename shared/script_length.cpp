/*
 * Adds the preferred unit to a text ending in a digit; other texts, empty included, stay
 * unchanged.
 */
#include "shared/script_step.h"

#include "shared/module1.h"

namespace script_step {

QString recorded_length(const QString& text) {
  if (text.isEmpty() || !text.back().isDigit()) return text;
  return text + Module1::pref_unit;
}

}  // namespace script_step
