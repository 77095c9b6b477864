/*
 * Supplies the help text on adding page numbers and other text to a PDF, and keeps one current
 * window for it. Callers get the window through instance(), which builds it on first use, while
 * existing() looks it up without building. Both forget() and the destructor empty the shared
 * pointer instance_, after which the next instance() call builds a fresh window.
 */
#include "help/help_add_text.h"

// QPointer does not own the window: emptying it deletes nothing, and it turns null by itself once
// the QObject is gone.
QPointer<help_add_text> help_add_text::instance_;

const char* const help_add_text::text =
    "USES :\n"
    "\n"
    "1. Adding page numbers to PDF files.\n"
    "\n"
    "2. Adding text to one page or to selected pages of a PDF file.\n"
    "\n"
    "3. Adding text taken from an external data file (\"VDP\").\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter the starting page number, or leave it empty when no page number is wanted. To take the text from an external tab-delimited file, click \"Data File\", choose the file and give the number of the field to print. When each line of the data file carries the number of the page that it belongs to, enter the number of that field in the page box before clicking \"Data File\".\n"
    "\n"
    "2. Tick \"of pages\" to get page numbers such as \"1 of 120\".\n"
    "\n"
    "3. Enter the number of digits; leading zeros are added to the number to fill them.\n"
    "\n"
    "4. Enter the text that is to stand before the page number.\n"
    "\n"
    "5. Enter the location of the text, its alignment and its angle of rotation. An empty X value places the text at the horizontal centre of the page and an empty Y value at the vertical centre; a negative value is measured from the right or the top edge of the page.\n"
    "\n"
    "6. The leading, the kern value and the alignment of the text lines can also be given.\n"
    "\n"
    "7. A \"$\" in the text starts a new line; the lines are spaced by the given leading.\n"
    "\n"
    "8. Choose the font, size and angle of the text, its colour and opacity, and the colour, width and opacity of its stroke.\n"
    "\n"
    "9. Choose whether the text goes on all pages, on odd pages, on even pages or on selected pages.\n"
    "\n"
    "10. With \"Right,Left\" or \"Bottom,Top\" as the page selection, the text is placed at the given location and at its mirror-image location, alternately on odd and even pages.\n"
    "\n"
    "11. Drag and drop the PDF file onto the \"Add Text\" button, or click the button to select the PDF file.\n"
    "\n"
    "12. The output PDF file is written beside the input file and named after it, with \"_text\" added to the input file's name.";

help_add_text::help_add_text() : help_window(QStringLiteral("ADD TEXT - Help"), QString::fromUtf8(text), 14) {}

help_add_text::~help_add_text() {
  // QPointer resets itself only when the QObject base is destroyed, which comes after this body,
  // so clearing it here keeps existing() from handing out a half-destroyed window in between. The
  // comparison matters when forget() has run and instance() has since made a second window:
  // destroying the first must leave the pointer to the second.
  if (instance_ == this) instance_ = nullptr;
}

help_add_text* help_add_text::instance() {
  if (!instance_) instance_ = new help_add_text();
  return instance_;
}

void help_add_text::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_add_text* help_add_text::existing() { return instance_; }
