/*
 * Shows how scripts are recorded and replayed, in a window kept unique by instance_. Because the
 * constructor is private, outside code has to go through instance(), which returns the recorded
 * window or makes one. Closing empties the record first and deletes the window afterwards.
 */
#include "help/help_script.h"

QPointer<help_script> help_script::instance_;

// The button captions quoted here are plain text with no link to the buttons themselves, so a
// renamed button has to be changed here by hand.
const char* const help_script::text =
    "USES :\n"
    "\n"
    "1. Recording actions as a script.\n"
    "\n"
    "2. Replaying a recorded script whenever it is needed.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter the name of a new script and press \"Add Script\", or select a script that was recorded before.\n"
    "\n"
    "2. When a recorded script is selected, the actions recorded in it are listed in the \"Script Sequence\" box.\n"
    "\n"
    "3. \"Delete\" deletes the selected script.\n"
    "\n"
    "4. To record a script, click \"Record Script\": the script window closes and the main window is shown. Perform the actions in the order wanted, then press \"STOP SCRIPT\" on the main window to stop recording.\n"
    "\n"
    "5. While recording, \"WAIT\" makes the replay stop at that point and wait for the user's input; \"SAVE\" keeps the names of the output PDF files so that they can be recalled later; \"RECALL\" brings back all the PDF files saved before.\n"
    "\n"
    "6. To execute a script, drag and drop the PDF files onto the \"Files to Process\" box, or select them with the \"Select files to Process\" button above it, then click \"Execute Script\".";

help_script::help_script() : help_window(QStringLiteral("SCRIPTS - Help"), QString::fromUtf8(text), 14) {}

help_script::~help_script() {
  if (instance_ == this) instance_ = nullptr;
}

help_script* help_script::instance() {
  if (!instance_) instance_ = new help_script();
  return instance_;
}

void help_script::forget() {
  // Called from help_window::closeEvent(); an instance() call made right after closing therefore
  // gets a new window instead of the one waiting for deletion.
  if (instance_ == this) instance_ = nullptr;
}

help_script* help_script::existing() { return instance_; }
