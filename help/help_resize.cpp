/*
 * Supplies the help on cropping, enlarging and adding bleed, in a window of which one is recorded
 * at a time. The constructor passes the text to help_window, which does the display and calls
 * forget() on closing. After that, existing() gives nullptr and the next instance() builds a fresh
 * window.
 */
#include "help/help_resize.h"

QPointer<help_resize> help_resize::instance_;

// For point 6, with "Right,Left" a left margin of 10 and a right margin of 5 stay so on page 1 and
// become left 5 and right 10 on page 2.
const char* const help_resize::text =
    "USES :\n"
    "\n"
    "1. Cropping the pages, or enlarging them by adding white or coloured margins.\n"
    "\n"
    "2. Adding bleed to a PDF file.\n"
    "\n"
    "3. Bringing all pages of a PDF file whose pages differ in size to one size.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Tick the \"Extend as Bleed\" box to add bleed made by mirroring the edges of the page outwards.\n"
    "\n"
    "2. Tick the \"Set Size\" box to give the final page size, or to take the largest or the smallest page size of a PDF file whose pages differ in size.\n"
    "\n"
    "3. Choose the anchor point of the resizing: the point of the page that stays in place.\n"
    "\n"
    "4. Untick the \"Set Size\" box to give instead, for each side of the page, how much is cropped or added.\n"
    "\n"
    "5. Choose whether the job applies to all pages, selected pages, odd pages or even pages.\n"
    "\n"
    "6. With \"Right,Left\" or \"Bottom,Top\" as the page selection, the margins are applied alternately on odd and even pages: the left and right (or the top and bottom) margins as entered on the odd pages, and exchanged on the even pages.\n"
    "\n"
    "7. Drag and drop one or more PDF files onto the \"Resize Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "8. The output PDF file is written beside the input file and named after it, with \"_resized\" added to the input file's name, or \"_bleed\" when bleed was added.";

help_resize::help_resize() : help_window(QStringLiteral("RESIZE - Help"), QString::fromUtf8(text), 14) {}

help_resize::~help_resize() {
  if (instance_ == this) instance_ = nullptr;
}

help_resize* help_resize::instance() {
  if (!instance_) instance_ = new help_resize();
  return instance_;
}

void help_resize::forget() {
  // Clearing here, not only in the destructor, covers the time between closing and the deferred
  // deletion, when instance_ would still point to the closed window.
  if (instance_ == this) instance_ = nullptr;
}

help_resize* help_resize::existing() { return instance_; }
