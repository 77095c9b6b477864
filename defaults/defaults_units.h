// Length texts of the defaults window: a typed length with a unit suffix into the preferred unit,
// numbers in the two-decimal form, leading numbers (C locale throughout).
#pragma once

#include <QString>

namespace defaults_units {

// The number a text begins with (optional sign, digits, optional fraction); 0 when none.
double leading_number(const QString& text);
// The "-0.00" form; a value that rounds to zero is written "0.00".
QString fixed2(double value);
// A typed length ("12", "12.5 in", "1mm") as text in the unit `pref`: the two-decimal form, or "0"
// for an unknown suffix, or the empty text for a unit alone or an unknown preferred unit.
QString convert_units(const QString& text, const QString& pref);

} // namespace defaults_units
