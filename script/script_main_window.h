// What the script window needs of the main window, which sits in the layer above it: presses of its
// script-control buttons and the recording state of its launcher. The program installs the link
// where it puts the windows together; without it (tests of the script window alone) both do nothing.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace script_main_window {

struct hooks {
  // The main window, or nullptr when there is none. Its script-control buttons are found by their
  // names: "wait_button", "info_button", "save_button", "recall_button", "base_button", "new_button".
  std::function<QWidget*()> main_window;
  // STOP SCRIPT in red, WAIT, SAVE and RECALL shown.
  std::function<void()> show_recording_state;
};

void install(hooks h);

// Presses the main window's "wait", "info", "save", "recall", "base" or "new" button.
void press(const QString& button);
void show_recording_state();

} // namespace script_main_window
