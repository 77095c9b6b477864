/*
 * Gives the help on splitting each page into parts, in a window that lives from the first
 * instance() call until it is closed. The text and title go to help_window, which builds the
 * controls. Closing runs forget() before the window is deleted, so existing() stops returning it
 * at once.
 */
#include "help/help_split.h"

QPointer<help_split> help_split::instance_;

// For point 5, "25,50,25" as percentages cuts a width of 400 into 100, 200 and 100; written as
// "25,-50,25", it leaves the middle 200 out and keeps the two outer parts.
const char* const help_split::text =
    "USES :\n"
    "\n"
    "1. Splitting each page of a PDF file into as many parts as needed; useful above all for splitting a facing-page design into its two pages for saddle-stitched imposition.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose horizontal or vertical splitting.\n"
    "\n"
    "2. Choose the direction of the splitting: left to right or right to left, or top to bottom or bottom to top.\n"
    "\n"
    "3. If the first page is the cover of a saddle-stitched (centre-pinned) book, tick the \"Begins with Cover\" box.\n"
    "\n"
    "4. Choose the type of the split values: parts, percentage or value (a length).\n"
    "\n"
    "5. Enter the split values, one for each part: the \"+\" button adds a part, the \"-\" button removes a part and the \"C\" button clears the entries. With parts, every part is equal: \"1,1\" splits the page into two halves and \"1,1,1\" into three equal parts; for parts of other sizes choose percentage (\"25,50,25\") or value. A value that begins with \"-\" leaves its part out of the split file.\n"
    "\n"
    "6. When a page is split into two parts, an overlap length in the middle can also be given.\n"
    "\n"
    "7. Choose the pages to be split. When only some pages are chosen, tick the \"Delete other pages\" box to leave the others out of the split file.\n"
    "\n"
    "8. Drag and drop one or more PDF files onto the \"Split Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "9. The output PDF file is written beside the input file and named after it, with \"_split\" added to the input file's name.";

help_split::help_split() : help_window(QStringLiteral("SPLIT - Help"), QString::fromUtf8(text), 14) {}

help_split::~help_split() {
  // Clears the record only if it still names this window, because the deletion after a closing may
  // come when a new window is already open.
  if (instance_ == this) instance_ = nullptr;
}

help_split* help_split::instance() {
  if (!instance_) instance_ = new help_split();
  return instance_;
}

void help_split::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_split* help_split::existing() { return instance_; }
