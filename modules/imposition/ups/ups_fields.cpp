#include "modules/imposition/ups/ups_fields.h"

#include "shared/module1.h"

#include <QLineEdit>

double ups_number_of(const QLineEdit* field) { return Module1::leading_number(field->text()); }

double ups_length_of(const QLineEdit* field) {
  return Module1::leading_number(Module1::points(ups_number_of(field)));
}

double ups_signed_length_of(const QLineEdit* field) {
  return Module1::leading_number(Module1::spoints(ups_number_of(field)));
}

std::optional<double> blank_or_number(const QLineEdit* field) {
  if (field->text().isEmpty()) return std::nullopt;
  return ups_number_of(field);
}

std::optional<double> blank_or_length(const QLineEdit* field) {
  if (field->text().isEmpty()) return std::nullopt;
  return ups_length_of(field);
}
