// Reading back what script_step::length_value recorded.
#pragma once

#include <QString>

namespace script_step {

// A recorded length in the unit in force: the text as typed when its unit is the one in force,
// else converted with four decimals, so that a length recorded in millimetres gives the same
// points under inches (two decimals of an inch would not). Old steps hold a plain number in the
// unit in force and come back as they are.
QString replayed_length(const QString& value);

} // namespace script_step
