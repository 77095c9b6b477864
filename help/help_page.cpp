/*
 * Keeps one help window on extracting, reordering and splitting PDF pages, built on demand and
 * dropped when closed. instance() creates it through the private constructor, which hands title,
 * text and text position to help_window, and records it in instance_. On closing,
 * help_window::closeEvent() calls forget(), so the record is gone before Qt deletes the window.
 * The destructor clears the record of a window that is destroyed without being closed.
 */
#include "help/help_page.h"

QPointer<help_page> help_page::instance_;

// The adjacent literals are joined into one string, so a line break exists only where \n is
// written. Option h) refers to point 4 under "USES :", so renumbering that list means changing h)
// as well. As an example of d), 8 pages in 2 sections come out as 1, 5, 2, 6, 3, 7, 4, 8.
const char* const help_page::text =
    "USES :\n"
    "\n"
    "1. Extracting the wanted pages of a PDF file, or reordering its pages.\n"
    "\n"
    "2. Replacing, deleting or inserting pages.\n"
    "\n"
    "3. Splitting a PDF file into two or more PDF files.\n"
    "\n"
    "4. Reordering pages in calendar duplex order, that is \"Jan, Dec, Feb, Nov, Mar, Oct, Apr, Sep, May, Aug, Jun, Jul\", or \"Jan-Feb, Nov-Dec, Mar-Apr, Sep-Oct, May-Jun, Jul-Aug\".\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose the wanted option:\n"
    "\n"
    "   a) \"Even Pages\" extracts all the even pages.\n"
    "\n"
    "   b) \"Odd Pages\" extracts all the odd pages.\n"
    "\n"
    "   c) \"Reverse Pages\" reverses the order of the pages; useful when imposing books in Arabic.\n"
    "\n"
    "   d) \"Interleave\" puts the last page after every page (with \"Last Page\" ticked), or interleaves the pages after dividing them into the number of sections given in \"Sections\": with 2 sections the first half becomes the odd pages and the second half the even pages; with 3, three pages are interleaved instead of two.\n"
    "\n"
    "   e) \"Select Pages\" extracts only the pages given. For example, \"1,5-7,10\" extracts 5 pages: page 1, pages 5 to 7 and page 10. With the \"Include Back\" box ticked, the back side of each chosen page is taken too. \"Select Pages\" also reorders pages: \"1,3,2,4\" reorders pages 1 to 4.\n"
    "\n"
    "   f) \"Delete Pages\" deletes only the pages given.\n"
    "\n"
    "   g) \"Split into N Files\" makes separate PDF files with the given number of pages in each. The pages field takes:\n"
    "      1. \"30\": files of 30 pages each;\n"
    "      2. \"1-20,35-60,70-80\": three files, one for each range;\n"
    "      3. \"Sn\" to split an interleaved file into n files: for example, \"S2\" splits it into the odd and the even pages, and \"S3\" splits a file interleaved from 3 files back into those 3 files;\n"
    "      4. \"PL\": one file of the portrait pages and one of the landscape pages.\n"
    "\n"
    "   h) \"Calendar Order\" reorders the pages for a duplex flip calendar, in either of the two orders of point 4 under \"USES :\"; \"Sections\" 1 gives the first order and 2 the second.\n"
    "\n"
    "   i) \"Separate B&W and Color Pages\" writes the pages without colour into one file (\"_Black\") and the pages with colour into another (\"_Color\"); with \"Include Back\" ticked, the two sides of a sheet stay together.\n"
    "\n"
    "2. Drag and drop one or more PDF files onto the \"Extract PDF\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "3. The output PDF file is written beside the input file and named after it, with a suffix that names the option added to the input file's name: \"_Even\", \"_Odd\", \"_Reverse\", \"_Interleave\", \"_Selected\", \"_Deleted\" or \"_Calendar\". Split files are named after the input file with an underscore and the file's number added, and are written into a new folder named \"Pages from \" followed by the input file's name.";

help_page::help_page() : help_window(QStringLiteral("PAGES - Help"), QString::fromUtf8(text), 14) {}

help_page::~help_page() {
  // The comparison protects a successor: Qt deletes a closed window later, and by then instance()
  // may already have recorded a new one.
  if (instance_ == this) instance_ = nullptr;
}

help_page* help_page::instance() {
  // The window has no parent and deletes itself on closing, so a plain pointer kept beyond that
  // point dangles.
  if (!instance_) instance_ = new help_page();
  return instance_;
}

void help_page::forget() {
  // Runs while the closing window is still alive, when the QPointer has not yet cleared itself.
  if (instance_ == this) instance_ = nullptr;
}

help_page* help_page::existing() { return instance_; }
