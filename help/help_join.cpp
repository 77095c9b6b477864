/*
 * Offers the help on joining several pages onto one, in a window that instance() creates when none
 * is registered and returns again until forget() or the destructor clears instance_.
 */
#include "help/help_join.h"

QPointer<help_join> help_join::instance_;

const char* const help_join::text =
    "USES :\n"
    "\n"
    "1. Joining every two or more pages of a PDF file onto a single page. For example, a file of 10 pages joined every 2 pages gives a file of 5 pages.\n"
    "\n"
    "2. Joining chosen pages of a PDF file onto one or more pages; each output page is given the same number of pages to join.\n"
    "\n"
    "3. Joining every two pages so that they are seen as facing pages.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter in the \"Join pages\" field the number of pages to be joined onto one page; leave it empty to join all pages onto one page.\n"
    "\n"
    "2. Tick the \"Facing Pages\" option if facing pages are wanted.\n"
    "\n"
    "3. With \"Facing Pages\" ticked, tick \"Cover included\" if the first and the last page of the PDF file are its wrapper or cover.\n"
    "\n"
    "4. Choose whether the pages are joined side by side or one above the other (\"Horizontal\" or \"Vertical\").\n"
    "\n"
    "5. Enter the space between the joined pages in \"Gutter\".\n"
    "\n"
    "6. Enter the bleed that the pages carry in \"Bleed\".\n"
    "\n"
    "7. For cut marks, enter a \"Mark Length\" other than 0 and choose their \"Color\"; with a length of 0 no cut marks are drawn.\n"
    "\n"
    "8. Drag and drop one or more PDF files onto the \"Join Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "9. The output PDF file is written beside the input file and named after it, with \"_joined\" added to the input file's name.";

// QStringLiteral accepts only a literal and builds the title at compile time, whereas text is a
// pointer and is decoded at run time by fromUtf8(), up to its terminating zero. The third argument
// is 20 here, while the sibling help windows pass 14, so this line cannot be copied between them
// unchanged.
help_join::help_join() : help_window(QStringLiteral("JOIN - Help"), QString::fromUtf8(text), 20) {}

help_join::~help_join() {
  if (instance_ == this) instance_ = nullptr;
}

help_join* help_join::instance() {
  if (!instance_) instance_ = new help_join();
  return instance_;
}

void help_join::forget() {
  if (instance_ == this) instance_ = nullptr;
}

// The result is a plain pointer, which does not turn null when the window is destroyed later, so
// call this again instead of storing what it returned.
help_join* help_join::existing() { return instance_; }
