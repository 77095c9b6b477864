// Tests of the script run mode (Module1::run_mode), which handlers and job drivers ask often.
#pragma once

namespace script_mode {

// True where the run mode is `mode` ("" interactive, "n" recording, "r" replaying), in either case.
bool mode_is(const char* mode);
bool replaying();
bool recording();

}  // namespace script_mode
