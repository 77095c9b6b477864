// Clearing the way for a job's output file.
#pragma once

#include <QString>

class PdfLib;

// Where a job writes its output: beside the input, named after it up to its first ".pdf" (found
// without regard to case), followed by the module's suffix ("_ups.pdf").
QString output_path(const QString& input_path, const QString& suffix);

// Removes the file or link at `path` (never what a link points to, never a folder); true when nothing
// is left there. `code` receives the file system's error number when it fails.
bool remove_output(const QString& path, int* code = nullptr);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure leaves the
// old file whole. On failure `reason` (when given) says why.
bool write_file_safely(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Writes the PDF object's document to `path` (where it was created) and frees it. When the file cannot
// be written, shows "Unable to write " with the file's name and the reason, and gives false.
bool close_output(PdfLib& pdf, const QString& path);

// Deletes an earlier output before a writer starts. When it cannot, shows "Unable to delete existing "
// with the file's name and the error code, and gives false: the writer then does nothing else.
bool delete_existing_output(const QString& path);
