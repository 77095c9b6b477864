/*
 * Keeps the help on duplicating pages together with the one window registered for it; instance()
 * creates or reuses that window, and forget() or destruction makes the next call create another.
 */
#include "help/help_duplicate.h"

QPointer<help_duplicate> help_duplicate::instance_;

// The "times" value counts the original as well: "1,5-7,10" chooses five pages, so with 2 times
// and "Delete other pages" ticked the described result has ten pages, five originals and five
// copies.
const char* const help_duplicate::text =
    "USES :\n"
    "\n"
    "1. Duplicating chosen pages of a PDF file, so that each appears a chosen number of times.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter the pages to be duplicated in the \"Duplicate pages\" field, for example \"1,5-7,10\", \"Odd\" or \"Even\"; to duplicate all pages of the PDF file, leave the field empty. When pages are given, tick the \"Delete other pages\" option if the pages that are not chosen are to be left out.\n"
    "\n"
    "2. Enter in the \"times\" field how many times in all each chosen page is to appear: \"2\" gives each page twice, that is the page and one copy.\n"
    "\n"
    "3. Tick the \"Page Wise\" box to have each page followed at once by its copies (1, 1, 2, 2, ...); unticked, the pages are repeated as a whole that number of times (1, 2, ..., 1, 2, ...), the pages that are not chosen appearing only once.\n"
    "\n"
    "4. Drag and drop the PDF file onto the \"Duplicate Pages\" button, or click the button to select the PDF file.\n"
    "\n"
    "5. The output PDF file is written beside the input file and named after it, with \"_duplicated\" added to the input file's name.";

help_duplicate::help_duplicate() : help_window(QStringLiteral("DUPLICATE - Help"), QString::fromUtf8(text), 14) {}

help_duplicate::~help_duplicate() {
  // After forget() the pointer is already null or refers to a newer window, so the comparison
  // fails and nothing changes.
  if (instance_ == this) instance_ = nullptr;
}

help_duplicate* help_duplicate::instance() {
  if (!instance_) instance_ = new help_duplicate();
  return instance_;
}

void help_duplicate::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_duplicate* help_duplicate::existing() { return instance_; }
