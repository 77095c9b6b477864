/*
 * Compares the run mode with short codes and keeps the replay pass's state in two file-level
 * variables, the step row and a stop flag. The flag stays set until clear_pass_stop, so it has to
 * be cleared before a new pass relies on pass_stopped.
 */
#include "shared/script_mode.h"

#include "shared/module1.h"

namespace script_mode {

namespace {
int step_row = 0;
bool stopped = false;
} // namespace

bool mode_is(const char* mode) {
  return Module1::run_mode.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0;
}

bool replaying() { return mode_is("r"); }

bool recording() { return mode_is("n"); }

void set_pass_step(int row) { step_row = row; }
int pass_step() { return step_row; }

void stop_pass() { stopped = true; }
void clear_pass_stop() { stopped = false; }
bool pass_stopped() { return stopped; }

// Reads the current step_row, so call it before the row is set back to 0, or the number is missing
// from the line.
QString stop_line(const QString& step, const QString& file_name) {
  QString line = QStringLiteral("The script stopped at ");
  if (step_row > 0)
    line += QStringLiteral("step ") + QString::number(step_row) + QStringLiteral(" (") + step + u')';
  else
    line += QStringLiteral("the step ") + step;
  if (!file_name.isEmpty()) line += QStringLiteral(" on ") + file_name;
  return line + u'.';
}

}  // namespace script_mode
