/*
 * Reads the window's text fields as numbers or points; the two blank_or functions test for an
 * empty text first, then hand over to the plain readers.
 */
#include "modules/imposition/ups/ups_fields.h"

#include "shared/module1.h"
#include "shared/script_step.h"

#include <QLineEdit>
#include <cmath>

double ups_number_of(const QLineEdit* field) { return Module1::leading_number(field->text()); }

double ups_length_of(const QLineEdit* field) { return std::fabs(script_step::length_points(field)); }

double ups_signed_length_of(const QLineEdit* field) { return script_step::length_points(field); }

std::optional<double> blank_or_number(const QLineEdit* field) {
  // A typed 0 passes as a number; just an empty text gives nothing.
  if (field->text().isEmpty()) return std::nullopt;
  return ups_number_of(field);
}

std::optional<double> blank_or_length(const QLineEdit* field) {
  if (field->text().isEmpty()) return std::nullopt;
  return ups_length_of(field);
}
