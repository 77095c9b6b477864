// What the output writer offers the other files (pdflib_write.cpp): PDF text of names and values,
// the plain reasons an output cannot be written.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <string>

namespace pdfimpl {

// A name as PDF writes it, and a value as PDF text with each reference to an object by its own
// number and generation (pdflib_write.cpp).
void put_name(std::string& s, std::string_view name);
void put_object_text(QPDFObjectHandle v, std::string& s);
// Why an output could not be written (from errno), and that its folder is missing: plain words.
QString write_failure(int err);
QString no_folder();
// That the input at path was changed by another program while the job read it.
QString changed_under_job(const QString& path);

}  // namespace pdfimpl
