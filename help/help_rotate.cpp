/*
 * Provides the help on rotating and flipping pages through a single recorded window. instance()
 * reuses the window while it is open; closing it runs forget(), and Qt then deletes it.
 */
#include "help/help_rotate.h"

QPointer<help_rotate> help_rotate::instance_;

const char* const help_rotate::text =
    "USES :\n"
    "\n"
    "1. Rotating chosen pages of a PDF file by a chosen angle.\n"
    "\n"
    "2. Turning all pages to landscape or to portrait orientation.\n"
    "\n"
    "3. Flipping chosen pages of a PDF file horizontally or vertically.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. For rotating, choose the angle or the orientation; for flipping, choose horizontal or vertical.\n"
    "\n"
    "2. Choose the pages to be rotated or flipped.\n"
    "\n"
    "3. Drag and drop the PDF file onto the \"Rotate Pages\" button (it reads \"Flip Pages\" when flipping), or click the button to select the PDF file.\n"
    "\n"
    "4. The output PDF file is written beside the input file and named after it, with \"_rotated\" or \"_flipped\" added to the input file's name.";

help_rotate::help_rotate() : help_window(QStringLiteral("ROTATE - Help"), QString::fromUtf8(text), 14) {}

help_rotate::~help_rotate() {
  if (instance_ == this) instance_ = nullptr;
}

help_rotate* help_rotate::instance() {
  // True at the first call and again after each closing, since forget() or the destructor has
  // emptied the pointer by then. The new window is only built and recorded here, not shown.
  if (!instance_) instance_ = new help_rotate();
  return instance_;
}

void help_rotate::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_rotate* help_rotate::existing() { return instance_; }
