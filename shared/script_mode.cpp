#include "shared/script_mode.h"

#include "shared/module1.h"

namespace script_mode {

bool mode_is(const char* mode) {
  return Module1::run_mode.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0;
}

bool replaying() { return mode_is("r"); }

bool recording() { return mode_is("n"); }

}  // namespace script_mode
