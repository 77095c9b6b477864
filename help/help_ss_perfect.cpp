/*
 * Explains how saddle-stitched or section-sewn spreads are turned back into single pages in
 * reading order, using one recorded help window. instance() builds or reuses it, help_window
 * displays the text, and forget() drops the record on closing, ahead of the deletion.
 */
#include "help/help_ss_perfect.h"

QPointer<help_ss_perfect> help_ss_perfect::instance_;

// The section breakup of point 2 multiplies and adds up: "8x16,1x8" stands for 8 times 16 plus 1
// times 8, which is 136 pages.
const char* const help_ss_perfect::text =
    "USES :\n"
    "\n"
    "1. Reordering the pages of saddle-stitch spreads into single pages in reading order (\"Perfect Order\").\n"
    "\n"
    "2. Reordering the pages of section-sewn perfect-bound spreads into single pages in reading order.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose the type of the spreads: \"Saddle Stitch\" or \"Section Sewed Perfect\".\n"
    "\n"
    "2. For section-sewn spreads, enter the section breakup: items separated by commas, each being a number of sections, \"x\", and the number of pages in each of those sections. For example, \"8x16,1x8\" means eight sections of 16 pages each, followed by one section of 8 pages.\n"
    "\n"
    "3. Choose the orientation of the spreads, \"Horizontal\" or \"Vertical\". For vertical spreads, also choose with the \"Last Page Rotate\" box whether the last page is turned.\n"
    "\n"
    "4. Drag and drop the PDF file onto the action button, which reads \"Saddle Stitch to Perfect\" or \"Section Sewed Perfect to Perfect\" after the chosen type, or click the button to select the PDF file.\n"
    "\n"
    "5. The output PDF file is written beside the input file and named after it, with \"_perfect\" added to the input file's name.";

help_ss_perfect::help_ss_perfect() : help_window(QStringLiteral("EXTRACT - Help"), QString::fromUtf8(text), 14) {}

help_ss_perfect::~help_ss_perfect() {
  if (instance_ == this) instance_ = nullptr;
}

help_ss_perfect* help_ss_perfect::instance() {
  // The window is created without a parent and is deleted by its own closing, so the caller gets a
  // pointer that is good only while the window is open.
  if (!instance_) instance_ = new help_ss_perfect();
  return instance_;
}

void help_ss_perfect::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_ss_perfect* help_ss_perfect::existing() { return instance_; }
