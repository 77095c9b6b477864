/*
 * Presents the help on printing single copies of pages and books. One window is recorded at a
 * time: instance() makes it or returns the open one, and existing() looks it up without creating
 * it. help_window owns the layout and the closing, and calls back into forget() so that the record
 * ends with the closing, not with the later deletion. The destructor repeats the clearing for a
 * window destroyed without a close event.
 */
#include "help/help_single.h"

// A QPointer becomes null by itself once the window is destroyed, so it cannot dangle; the
// explicit clearing in forget() is needed only because that destruction comes after the closing.
QPointer<help_single> help_single::instance_;

// Point 1 means, for example, that "10cm" typed while millimetres are selected becomes 100. The
// blank lines between the points come from the literals that hold only \n; leaving one out runs
// two points together without a gap.
const char* const help_single::text =
    "USES :\n"
    "\n"
    "1. Printing a single copy of every page of a PDF file, repeating pages to fill up a sheet where needed.\n"
    "\n"
    "2. Printing a single copy of a perfect-bound or a centre-pinned book.\n"
    "\n"
    "   For a centre-pinned (saddle-stitched) book, first impose the pages for saddle stitching in the \"CENTRE PIN\" module, then use the imposed file in this \"Single Copy\" module.\n"
    "\n"
    "   For a section-sewn (perfect-bound) book, first impose the pages for section sewing in the \"CENTRE PIN\" module, then use the imposed file in this \"Single Copy\" module.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose a sheet from the list, or enter the sheet size and the print size. Values may be given in millimetres, centimetres or inches and are entered in the selected unit; to enter a value in another unit, type it followed by \"mm\", \"cm\" or \"in\" and it is converted at once.\n"
    "\n"
    "2. Give the length and the colour of the cut marks. For fold marks, give the number of horizontal or vertical folds.\n"
    "\n"
    "3. Choose in the repeat list whether and how pages are repeated to fill the sheet: \"Repeat Off\", \"Repeat On\", \"Page Wise\", \"Column Wise\" or \"Row Wise\".\n"
    "\n"
    "4. Untick the \"Cut & Stack\" box if cut-and-stack order is not wanted.\n"
    "\n"
    "5. Give the number of columns and rows. Left blank, they are made as large as the sheet allows.\n"
    "\n"
    "6. If wanted, give the scaling factor, either as a value or as a percentage.\n"
    "\n"
    "7. Give the left and bottom margins and the X and Y gutters.\n"
    "\n"
    "8. Tick the \"Center Individual page\" option to have equal margins around the printed area; tick the \"Equal Margins\" option to make the horizontal and vertical gutters equal.\n"
    "\n"
    "9. Select the \"Duplex\" option if the sheets are printed on both sides; with it, tick the \"Flip Back\" box to change the orientation of the back side.\n"
    "\n"
    "10. Tick the \"Auto Rotate\" option to turn the page wherever that fits more columns and rows on the sheet; untick it to keep the pages as they are.\n"
    "\n"
    "11. Tick the \"Cut Marks\" option to have cut marks placed automatically.\n"
    "\n"
    "12. Drag and drop one or more PDF files onto the \"Impose Single Copy\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "13. The output PDF file is written beside the input file and named after it, with \"_single\" added to the input file's name.";

help_single::help_single() : help_window(QStringLiteral("SINGLE COPY - Help"), QString::fromUtf8(text), 14) {}

help_single::~help_single() {
  // By the time a closed window is destroyed, instance_ is either null or points to a newer
  // window, and in both cases it is left as it is.
  if (instance_ == this) instance_ = nullptr;
}

help_single* help_single::instance() {
  // Nothing else in this class creates a window, so this test is what keeps a second one from
  // opening beside the first.
  if (!instance_) instance_ = new help_single();
  return instance_;
}

void help_single::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_single* help_single::existing() { return instance_; }
