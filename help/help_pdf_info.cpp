/*
 * Holds the help text on reading a PDF file's page count and page sizes, and records at most one
 * window showing it, created on demand and forgotten on closing.
 */
#include "help/help_pdf_info.h"

QPointer<help_pdf_info> help_pdf_info::instance_;

const char* const help_pdf_info::text =
    "USES :\n"
    "\n"
    "1. Getting information about a PDF file, such as its number of pages and its page sizes.\n"
    "\n"
    "HOW TO\n"
    "\n"
    "1. Drag and drop the PDF file onto the \"Analyze PDF\" button, or choose it with the \"Select\" button.\n"
    "\n"
    "2. The window then shows this information about the file:\n"
    "\n"
    "   a) the number of pages in the file;\n"
    "\n"
    "   b) the page size;\n"
    "\n"
    "   c) when the pages differ in size, the size of each page.";

help_pdf_info::help_pdf_info() : help_window(QStringLiteral("HELP PDF INFO - Help"), QString::fromUtf8(text), 14) {}

help_pdf_info::~help_pdf_info() {
  // Leaves instance_ alone when a newer window was recorded before this one's deferred deletion.
  if (instance_ == this) instance_ = nullptr;
}

help_pdf_info* help_pdf_info::instance() {
  if (!instance_) instance_ = new help_pdf_info();
  return instance_;
}

void help_pdf_info::forget() {
  if (instance_ == this) instance_ = nullptr;
}

help_pdf_info* help_pdf_info::existing() { return instance_; }
