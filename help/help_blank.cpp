/*
 * Provides the shared help window on inserting blank pages, built on demand and handed out again
 * until it is forgotten or destroyed.
 */
#include "help/help_blank.h"

QPointer<help_blank> help_blank::instance_;

const char* const help_blank::text =
    "USES :\n"
    "\n"
    "1. Inserting blank pages at different places in a PDF file.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Enter the number of blank pages to insert in each of the window's options that is wanted; options left empty or at 0 insert nothing.\n"
    "\n"
    "2. Drag and drop one or more PDF files onto the \"Add Blank Pages\" button, or click the button to browse for and select the PDF files.\n"
    "\n"
    "3. The output PDF file is written beside the input file and named after it, with \"_blank\" added to the input file's name.";

help_blank::help_blank() : help_window(QStringLiteral("BLANK PAGE - Help"), QString::fromUtf8(text), 14) {}

help_blank::~help_blank() {
  if (instance_ == this) instance_ = nullptr;
}

help_blank* help_blank::instance() {
  if (!instance_) instance_ = new help_blank();
  return instance_;
}

// Detaches this window from instance_ without deleting it. A window that has already been replaced
// fails the comparison, so a late or repeated call leaves the newer one registered.
void help_blank::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_blank* help_blank::existing() { return instance_; }
