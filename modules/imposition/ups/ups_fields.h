// How the sheet writers read the window's number and length fields.
#pragma once

#include <optional>

class QLineEdit;

// The field's leading number, as typed.
double ups_number_of(const QLineEdit* field);
// A length field in points: the preferred unit converted, two decimals, sign dropped (a replayed
// length: its recorded size).
double ups_length_of(const QLineEdit* field);
// The same with its sign kept.
double ups_signed_length_of(const QLineEdit* field);

// The same two readings, or nothing for a blank field (a blank is "not given", not 0).
std::optional<double> blank_or_number(const QLineEdit* field);
std::optional<double> blank_or_length(const QLineEdit* field);
