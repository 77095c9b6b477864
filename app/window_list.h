// Where the program is put together: fills the window registry with every window it has.
#pragma once

// Adds every module window and the help windows to shared/window_registry.h. Called once at start
// (and by the tests); calling it again changes nothing.
void register_windows();
