/*
 * Offers the help on scaling pages in a window that is created at the first request and reused
 * until it is closed. The base class help_window lays out the text and reports the closing through
 * forget(); this class adds the text, the title and the record of the open window.
 */
#include "help/help_scale.h"

QPointer<help_scale> help_scale::instance_;

// Point 6 refers to points 3 to 5 by number, so they must be renumbered together. To see how
// points 3 and 4 differ, take a page of 100 by 200 and a target of 200 by 200: point 3 keeps the
// scale at 1 and fills 100 of the width, while point 4 doubles the page to 200 by 400 and crops
// the height to 200.
const char* const help_scale::text =
    "USES :\n"
    "\n"
    "1. Scaling all or chosen pages of a PDF file to another size.\n"
    "\n"
    "2. Bringing all or chosen pages of a PDF file to one size, the largest or the smallest page size of the file.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Give only the width: the height is scaled in proportion. With the \"Stretch Side\" box ticked, only the width is scaled.\n"
    "\n"
    "2. Give only the height: the width is scaled in proportion. With the \"Stretch Side\" box ticked, only the height is scaled.\n"
    "\n"
    "3. Give the width and the height and tick the \"Increase to Exact Size\" box: the pages are scaled in proportion to the largest size that fits, and white or the chosen colour fills the rest, so that every page has exactly the given width and height.\n"
    "\n"
    "4. Give the width and the height and tick the \"Crop to Exact Size\" box: the pages are scaled in proportion until they cover the given size, and are cropped to exactly the given width and height.\n"
    "\n"
    "5. Give the width and the height and tick the \"Stretch to size\" box: the pages are stretched to the given width and height.\n"
    "\n"
    "6. Tick the \"Maximum\" or the \"Minimum\" box to take as width and height the largest or the smallest page width and height of the PDF file; then choose one of the three size options of points 3 to 5 as needed.\n"
    "\n"
    "7. Choose the pages: all pages, odd pages, even pages or selected pages.\n"
    "\n"
    "8. Drag and drop one or more PDF files onto the \"Scale Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "9. The output PDF file is written beside the input file and named after it, with \"_scaled\" added to the input file's name.";

help_scale::help_scale() : help_window(QStringLiteral("SCALE - Help"), QString::fromUtf8(text), 14) {}

help_scale::~help_scale() {
  // A window opened after this one was closed may already be recorded, and must stay so.
  if (instance_ == this) instance_ = nullptr;
}

help_scale* help_scale::instance() {
  if (!instance_) instance_ = new help_scale();
  return instance_;
}

void help_scale::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_scale* help_scale::existing() { return instance_; }
