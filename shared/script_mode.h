// Tests of the script run mode (Module1::run_mode), which handlers and job drivers ask often, and the
// state of the running replay pass that module windows report to.
#pragma once

#include <QString>

namespace script_mode {

// True where the run mode is `mode` ("" interactive, "n" recording, "r" replaying), in either case.
bool mode_is(const char* mode);
bool replaying();
bool recording();

// The step the running replay pass is at: its row in the script's step list, from 1; 0 outside a pass.
void set_pass_step(int row);
int pass_step();

// A replayed step that stopped at a file (or handed on no file) ends the pass: its window says so here
// once it has told the user, and the pass reads no further step.
void stop_pass();
void clear_pass_stop();
bool pass_stopped();

// The line that tells where the pass stopped: "The script stopped at step 3 (ups) on c.pdf." (without
// " on " and the name when `file_name` is empty; "the step ups" when no pass is at a numbered step).
QString stop_line(const QString& step, const QString& file_name);

}  // namespace script_mode
