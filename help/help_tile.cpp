/*
 * Carries the help on tiling large pages over several sheets. A single window is recorded in
 * instance_; it is created on demand by instance() and handed back unchanged while open. The
 * closing, handled in help_window, calls forget() so that the next request starts a new window.
 */
#include "help/help_tile.h"

QPointer<help_tile> help_tile::instance_;

// The file suffix and the captions quoted here are not taken from the tiling code, so a change to
// either must be repeated in this text. Inner quotation marks need the backslash, or they would
// end the literal.
const char* const help_tile::text =
    "USES :\n"
    "\n"
    "1. Tiling pages that are larger than the print size. The tiles are printed separately and then pasted together, guided by the alignment marks printed on them, to make up the large page.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Choose a sheet in the \"Sheet Size\" list, or enter the sheet size and the print size. Values are entered in the unit shown beside the fields; to enter a value in another unit, type it followed by \"mm\", \"cm\" or \"in\".\n"
    "\n"
    "2. Enter the overlap length, the strip that neighbouring tiles share so that they can be pasted together.\n"
    "\n"
    "3. Tick or untick the \"Duplex\" box.\n"
    "\n"
    "4. Tick or untick the \"Auto Rotate\" box. When it is ticked, the sheet is turned wherever that reduces the number of tiles.\n"
    "\n"
    "5. Every tile is printed with a label giving its page, row and column numbers, followed by \"FRONT\" or \"BACK\" when \"Duplex\" is ticked. The label runs along the right-hand side of the tile, in the strip that the \"Info Space\" length keeps free beside the printed part of the page; it is always printed.\n"
    "\n"
    "6. Drag and drop the PDF file onto the \"Tile Pages\" button, or click the button to select the PDF file.\n"
    "\n"
    "7. The output PDF file is written beside the input file and named after it, with \"_tile\" added to the input file's name.";

help_tile::help_tile() : help_window(QStringLiteral("TILE - Help"), QString::fromUtf8(text), 14) {}

help_tile::~help_tile() {
  if (instance_ == this) instance_ = nullptr;
}

help_tile* help_tile::instance() {
  if (!instance_) instance_ = new help_tile();
  return instance_;
}

void help_tile::forget() {
  // The window still exists at this point, so without this step instance() could return a window
  // that is about to be deleted.
  if (instance_ == this) instance_ = nullptr;
}

help_tile* help_tile::existing() { return instance_; }
