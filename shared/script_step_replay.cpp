/*
 * Brings a recorded length into the unit in force, cutting off a matching unit and converting
 * another.
 */
#include "shared/script_step_replay.h"

#include "shared/module1.h"

namespace script_step {

QString replayed_length(const QString& value) {
  const QString tail = value.right(2);
  for (const char* unit : {"mm", "cm", "in", "pt"})
    if (value.size() > 2 && tail.compare(QLatin1String(unit), Qt::CaseInsensitive) == 0) {
      // Under mm, "6mm" gives "6" without any rounding.
      if (tail.compare(Module1::pref_unit, Qt::CaseInsensitive) == 0) return value.chopped(2);
      return Module1::convert_unitsd(value, 4);
    }
  return value;
}

} // namespace script_step
