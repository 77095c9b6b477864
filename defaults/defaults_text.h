// The defaults file's text: the font line, then every sheet setting's block, then every plate
// setting's block. Blocks are held exactly as the file holds them (lines joined by CR), so a file
// that this program wrote reads back and writes out to the same bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct DefaultsContent {
  bool has_font_line = false;  // the first line was a "default_font~" line
  QString font;
  QString style;
  qint64 size = 0;
  QStringList sheet_names, sheet_blocks;  // index-parallel
  QStringList plate_names, plate_blocks;  // index-parallel
};

namespace defaults_text {

// The header line of exported copies.
inline constexpr const char* export_header = "VORANTE Defaults";

// Reads a defaults file's text. CR, LF and CR LF all end a line; lines without a name are skipped,
// so every name list stays as long as its block list.
DefaultsContent parse(const QString& text);

// The file's bytes (UTF-8): the font line and every block, each followed by LF. With a header,
// the header line comes first (the export form).
QByteArray write(const QString& font, const QString& style, qint64 size, const QStringList& sheet_blocks,
                 const QStringList& plate_blocks, bool with_header = false);
QByteArray write(const DefaultsContent& content, bool with_header = false);

// Splits an exported copy into its header line and the defaults text after it. False when the first
// line is not the header (compared without regard to case, blanks not removed).
bool split_export(const QString& text, QString* rest);

// Splits text into lines at CR, LF and CR LF alike; no empty line is made for a final line end.
QStringList split_lines(const QString& text);

} // namespace defaults_text
