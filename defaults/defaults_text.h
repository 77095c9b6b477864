// The writing side of the defaults file (shared/defaults_file.h reads it): the font line, then every
// sheet setting's block, then every plate setting's block, each followed by LF. Blocks are written
// exactly as held (lines joined by CR), so a file that this program wrote reads back and writes out
// to the same bytes.
#pragma once

#include "shared/defaults_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace defaults_text {

// The header line of exported copies.
inline constexpr const char* export_header = "VORANTE Defaults";

// The file's bytes (UTF-8). With a header, the header line comes first (the export form).
QByteArray write(const QString& font, const QString& style, qint64 size, const QStringList& sheet_blocks,
                 const QStringList& plate_blocks, bool with_header = false);
QByteArray write(const DefaultsFile& content, bool with_header = false);

// Splits an exported copy into its header line and the defaults text after it. False when the first
// line is not the header (compared without regard to case, blanks not removed).
bool split_export(const QString& text, QString* rest);

} // namespace defaults_text
