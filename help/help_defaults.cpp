/*
 * Presents the instructions for defining named paper sizes in a help window with a single
 * registered instance, created on request by instance() and dropped from registration by forget()
 * or destruction.
 */
#include "help/help_defaults.h"

QPointer<help_defaults> help_defaults::instance_;

// Steps 9 and 11 describe two levels of saving: "Add/Update Setting" keeps a change for the
// session, "Save Defaults" makes it permanent. The quoted names refer to controls of the defaults
// window, so renaming one there means editing this text too.
const char* const help_defaults::text =
    "USES :\n"
    "\n"
    "1. Creating paper sizes of your own, each kept as a named setting that the imposition windows offer in their sheet lists.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter a name for the paper size setting in \"Name\".\n"
    "\n"
    "2. Select in \"Units\" the unit in which the values are given: \"mm\", \"cm\", \"in\" or \"pt\".\n"
    "\n"
    "3. Enter the width and height of the paper in \"Sheet Size\".\n"
    "\n"
    "4. Enter the width and height of the printable area in \"Print Size\".\n"
    "\n"
    "5. Enter the default bleed in \"Bleed\".\n"
    "\n"
    "6. Enter the length of the cut marks in \"Cut Mark Length\".\n"
    "\n"
    "7. Enter the offset of the cut marks in \"offset\".\n"
    "\n"
    "8. Select the colour of the cut marks in \"Cut Mark Color\".\n"
    "\n"
    "9. Press \"Add/Update Setting\". The changes are kept only for this session until \"Save Defaults\" is pressed.\n"
    "\n"
    "10. Any setting can be chosen in the \"Paper Size\" list on the left; its values then appear in the fields and can be changed.\n"
    "\n"
    "11. Finally, press \"Save Defaults\" to store all the changes permanently.";

help_defaults::help_defaults() : help_window(QStringLiteral("DEFAULTS - Help"), QString::fromUtf8(text), 14) {}

help_defaults::~help_defaults() {
  if (instance_ == this) instance_ = nullptr;
}

help_defaults* help_defaults::instance() {
  if (!instance_) instance_ = new help_defaults();
  return instance_;
}

// The window lives on after this call; only the lookup through instance_ loses it.
void help_defaults::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_defaults* help_defaults::existing() { return instance_; }
