/*
 * Describes how PDF files are combined, interleaved, merged, joined, inserted and replaced, and
 * passes the description to a window that is reused while instance_ points to it. The constructor
 * is private, so outside callers go through instance(), or through existing() when no window
 * should be created as a side effect. Once forget() or the destructor has cleared the pointer, a
 * later request gets a new object.
 */
#include "help/help_combine.h"

QPointer<help_combine> help_combine::instance_;

// As use 3 describes it, with a two-page background, pages 1 and 3 of a three-page file get the
// first background page and page 2 gets the second. Step 6 names one suffix for plain combining
// and nine for inserting, replacing, merging and joining; the list has to stay in step with the
// names the combine window really produces.
const char* const help_combine::text =
    "USES :\n"
    "\n"
    "1. Combining two or more PDF files into one.\n"
    "\n"
    "2. Interleaving two or more PDF files page by page.\n"
    "\n"
    "3. Merging the last PDF file, as a background, with the pages of each of the other PDF files. When the last PDF file has two pages, its first page is the background of the front sides (the odd pages) and its second page the background of the back sides (the even pages).\n"
    "\n"
    "4. Merging the last PDF file, as a foreground, with the pages of each of the other PDF files. When the last PDF file has two pages, its first page is the foreground of the front sides and its second page the foreground of the back sides.\n"
    "\n"
    "5. Joining each page of the PDF files side by side, horizontally or vertically.\n"
    "\n"
    "6. Joining the page of the last PDF file on the left, right, top or bottom side of the pages of each of the other PDF files.\n"
    "\n"
    "7. Combining each of the chosen PDF files with the last PDF file.\n"
    "\n"
    "8. Combining one PDF file several times, to get that many copies in one file: put the file into the list that many times.\n"
    "\n"
    "9. Inserting the second PDF file after a chosen page of the first PDF file.\n"
    "\n"
    "10. Replacing chosen pages of the first PDF file with the second PDF file.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Drag and drop the PDF files to be combined into the list box headed \"Files to combine\", or choose them with the \"Select files to combine\" button.\n"
    "\n"
    "2. Reorder the PDF files with the up and down arrow buttons (\"^\" and \"v\"); the \"-\" button deletes the selected file from the list.\n"
    "\n"
    "3. While a script is being recorded, tick the \"Constant Files\" box to mark the PDF files that are always to be combined: with the box ticked, clicking a file's name marks it as a constant file, shown in bold, and clicking it again makes it an ordinary file again. When the script is replayed, the constant files are put into their places in the list automatically.\n"
    "\n"
    "4. Tick the wanted way of combining the chosen PDF files.\n"
    "\n"
    "5. With nothing ticked, all the chosen PDF files are combined into one PDF file.\n"
    "\n"
    "6. Click the \"Combine PDF\" button. The output PDF file is named after the input file, with \"_Combined\" added to its name; inserting, replacing, merging and joining add \"_Inserted\", \"_Replaced\", \"_Merged\", \"_Join_left\", \"_Join_right\", \"_Join_top\", \"_Join_bottom\", \"_Join_Hor\" or \"_Join_Ver\" instead.";

help_combine::help_combine() : help_window(QStringLiteral("COMBINE - Help"), QString::fromUtf8(text), 14) {}

help_combine::~help_combine() {
  if (instance_ == this) instance_ = nullptr;
}

help_combine* help_combine::instance() {
  // The pointer is set only after the constructor has returned. During construction existing()
  // still gives null, and a call to instance() from there would start another construction.
  if (!instance_) instance_ = new help_combine();
  return instance_;
}

void help_combine::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_combine* help_combine::existing() { return instance_; }
