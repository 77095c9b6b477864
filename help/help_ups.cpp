/*
 * Serves the help on placing many copies of a page or book on one sheet. The class contributes the
 * text, the title and the record of its open window; help_window contributes the frame and the
 * event handling. instance() and existing() both read instance_, but only instance() fills it. The
 * record is emptied by forget() on closing, or by the destructor when no closing took place.
 */
#include "help/help_ups.h"

QPointer<help_ups> help_ups::instance_;

// The text is UTF-8 for fromUtf8() in the constructor, so a character outside ASCII added here
// must be stored in that encoding.
const char* const help_ups::text =
    "USES :\n"
    "\n"
    "1. Making many copies of every page of a PDF file on one sheet (step and repeat).\n"
    "\n"
    "2. Imposing many copies of a perfect-bound book.\n"
    "\n"
    "3. Making many copies of a centre-pinned book.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose a sheet from the list, or enter the sheet size and the print size. Values may be given in millimetres, centimetres or inches and are entered in the selected unit; to enter a value in another unit, type it followed by \"mm\", \"cm\" or \"in\" and it is converted at once.\n"
    "\n"
    "2. Give the length and the colour of the cut marks. For fold marks, give the number of horizontal and vertical folds.\n"
    "\n"
    "3. Give the number of columns and rows. Left blank, they are made as large as the sheet allows.\n"
    "\n"
    "4. Give the scaling, either as values or as a percentage.\n"
    "\n"
    "5. Give the left and bottom margins and the X and Y gutters.\n"
    "\n"
    "6. Tick the \"Center Individual page\" option to have equal margins around the printed area; tick the \"Equal Margins\" option to make the horizontal and vertical gutters equal.\n"
    "\n"
    "7. Tick the \"Duplex\" option when the PDF file is to be printed on both sides. To change the orientation of the back side, also tick the \"Flip Back Side\" box.\n"
    "\n"
    "8. For a mixed layout, tick the \"Mixed Layout\" box.\n"
    "\n"
    "9. Tick the \"Auto Rotate\" option to turn the page wherever that fits more columns and rows on the sheet; untick it to keep the pages as they are.\n"
    "\n"
    "10. Tick the \"Cut Marks\" option to have cut marks placed automatically.\n"
    "\n"
    "11. Drag and drop one or more PDF files onto the \"Impose Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "12. The output PDF file is written beside the input file and named after it, with \"_ups\" added to the input file's name.";

// The last argument is the y position at which the text area starts inside the fixed window.
help_ups::help_ups() : help_window(QStringLiteral("MULTIPLE COPIES - Help"), QString::fromUtf8(text), 20) {}

help_ups::~help_ups() {
  // Without the comparison, the late deletion of a closed window would wipe the record of its
  // successor, and the next instance() call would open a second window beside it.
  if (instance_ == this) instance_ = nullptr;
}

help_ups* help_ups::instance() {
  if (!instance_) instance_ = new help_ups();
  return instance_;
}

void help_ups::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_ups* help_ups::existing() { return instance_; }
