/*
 * Explains book imposition, saddle-stitched or in sewn sections, through a help window of which
 * one at a time is registered. The text is a constant that the constructor hands to help_window
 * together with the title. The static pointer instance_ links the methods: instance() fills it,
 * existing() reads it, and forget() and the destructor empty it.
 */
#include "help/help_centre_pin.h"

QPointer<help_centre_pin> help_centre_pin::instance_;

// The compiler joins the adjacent literals into one string, so line breaks come only from the \n
// escapes: one ends a paragraph, and a piece holding nothing else makes the blank line after it. A
// piece without its \n would run into the next. The step numbers are typed by hand and need
// renumbering when a step is added or removed.
const char* const help_centre_pin::text =
    "USES :\n"
    "\n"
    "1. Imposing a saddle-stitched (centre-pinned) book.\n"
    "\n"
    "2. Imposing a section-sewn (perfect-bound) book.\n"
    "\n"
    "NOTE :\n"
    "\n"
    "When the pages of a PDF file differ in size, a message says so and the file is not imposed. Bring the pages to one size first, the largest or the smallest, with the \"SCALE\" or the \"RESIZE\" module, and then impose the resulting file again.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose the orientation of the book, horizontal or vertical. For the vertical orientation, also choose whether the last page is turned.\n"
    "\n"
    "2. For a section-sewn book, give the number of pages in each section; for a saddle-stitched book, leave it blank.\n"
    "\n"
    "3. Give the minimum number of pages of the odd section, and choose where the odd section is placed in the book.\n"
    "\n"
    "4. Give a description text if wanted; it is printed on each imposed page. It may be left blank.\n"
    "\n"
    "5. Give the bleed and the extra space wanted on every side of the page. When the input file has bleed on the inside of the page as well, tick the \"Centre\" box.\n"
    "\n"
    "6. If wanted, give a creep value to make up for the thickness of the paper. The pages are then shifted towards the spine, or scaled instead when the \"Scale\" box is ticked.\n"
    "\n"
    "7. Choose the colours of the cut marks.\n"
    "\n"
    "8. Drag and drop one or more PDF files onto the \"Impose Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "9. The output PDF file is written beside the input file and named after it, with \"_imposed\" added to the input file's name.";

help_centre_pin::help_centre_pin() : help_window(QStringLiteral("CENTRE PIN & SECTIONS- Help"), QString::fromUtf8(text), 14) {}

help_centre_pin::~help_centre_pin() {
  if (instance_ == this) instance_ = nullptr;
}

help_centre_pin* help_centre_pin::instance() {
  if (!instance_) instance_ = new help_centre_pin();
  return instance_;
}

void help_centre_pin::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_centre_pin* help_centre_pin::existing() { return instance_; }
