/*
 * Holds the help text on creating a PDF of blank pages and hands out one window for it, created by
 * instance() and reused while instance_ still points to it.
 */
#include "help/help_blank_pdf.h"

QPointer<help_blank_pdf> help_blank_pdf::instance_;

const char* const help_blank_pdf::text =
    "USES :\n"
    "\n"
    "1. Creating a PDF file of a given page size with the wanted number of blank pages.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter the \"Width\" and \"Height\" of each page, in the selected unit.\n"
    "\n"
    "2. Enter the number of blank pages wanted.\n"
    "\n"
    "3. Click the \"Create BLANK PDF\" button and choose the name and location of the new PDF file.\n"
    "\n"
    "4. The PDF file is created with that many blank pages of the given size.";

help_blank_pdf::help_blank_pdf() : help_window(QStringLiteral("BLANK PDF - Help"), QString::fromUtf8(text), 14) {}

help_blank_pdf::~help_blank_pdf() {
  if (instance_ == this) instance_ = nullptr;
}

help_blank_pdf* help_blank_pdf::instance() {
  if (!instance_) instance_ = new help_blank_pdf();
  return instance_;
}

void help_blank_pdf::forget() {
  if (instance_ == this) instance_ = nullptr;
}

// Gives null before the first instance() call and after forget() or destruction, so a caller must
// test the result before using it.
help_blank_pdf* help_blank_pdf::existing() { return instance_; }
