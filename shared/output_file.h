// Clearing the way for a job's output file.
#pragma once

#include <QString>

class PdfLib;

// The input's name without a final ".pdf" (any case): "r.pdf.v2.pdf" gives "r.pdf.v2", so inputs
// whose names differ before their last ".pdf" never share an output.
QString output_stem(const QString& input_path);

// Where a job writes its output: beside the input, named after output_stem, followed by the
// module's suffix ("_ups.pdf").
QString output_path(const QString& input_path, const QString& suffix);

// The most pages a job writes to one file; a job that would write more is refused before it starts.
constexpr qint64 max_output_pages = 100000;

// The longest file name, in bytes, that the file systems we write to accept.
constexpr qsizetype max_name_bytes = 255;

// Empty when a file can be written at `path`; else why not, naming the file by its own name: its
// name is longer than a file name can be.
QString output_name_refusal(const QString& path);

// Shows output_name_refusal's message and gives false when a job must not start on `path`.
bool output_name_fits(const QString& path);

// Removes the file or link at `path` (never what a link points to, never a folder); true when nothing
// is left there. `code` receives the file system's error number when it fails.
bool remove_output(const QString& path, int* code = nullptr);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure leaves the
// old file whole. On failure `reason` (when given) says why.
bool write_file_safely(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Writes the PDF object's document to `path` (where it was created) and frees it. When the file cannot
// be written, shows "Unable to write " with the file's name and the reason, and gives false.
bool close_output(PdfLib& pdf, const QString& path);

// After a job has written `path`: when text drawn into it asked for characters that no installed
// font has (they print as the font's missing-glyph box), tells the user which:
// "Some characters could not be shown in " + the file's name, and on a second line
// "No installed font has " + each character with its code ("東 (U+6771)"), then ".".
void report_missing_characters(PdfLib& pdf, const QString& path);

// Deletes an earlier output before a writer starts. An output whose name is too long is refused
// first (output_name_fits), and nothing is deleted. When it cannot delete, shows "Unable to delete existing "
// with the file's name and the error code, and gives false: the writer then does nothing else.
bool delete_existing_output(const QString& path);
