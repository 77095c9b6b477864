/*
 * Turns the default font and the stored setting blocks into the bytes of the defaults file, and
 * takes the header line off an exported copy again. Both forms of write end in the same routine,
 * so saved and exported text differ just in the header.
 */
#include "defaults/defaults_text.h"

namespace defaults_text {

QByteArray write(const QString& font, const QString& style, qint64 size, const QStringList& sheet_blocks,
                 const QStringList& plate_blocks, bool with_header) {
  QString text;
  if (with_header) text += QLatin1String(export_header) + u'\n';
  text += QStringLiteral("default_font~") + font + u',' + style + u',' + QString::number(size) + u'\n';
  for (const QString& block : sheet_blocks) text += block + u'\n';
  for (const QString& block : plate_blocks) text += block + u'\n';
  return text.toUtf8();
}

QByteArray write(const DefaultsFile& c, bool with_header) {
  return write(c.font, c.style, c.size, c.group_val, c.plate_val, with_header);
}

// A header with no line end after it is accepted and gives an empty rest.
bool split_export(const QString& text, QString* rest) {
  qsizetype end = 0;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  if (text.left(end).compare(QLatin1String(export_header), Qt::CaseInsensitive) != 0) return false;
  if (end < text.size()) {
    // CR LF counts as one line end: for the 16-character header followed by CR LF, end goes from
    // 16 to 18.
    if (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    ++end;
  }
  if (rest) *rest = text.mid(end);
  return true;
}

} // namespace defaults_text
