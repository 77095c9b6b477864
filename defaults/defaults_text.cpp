#include "defaults/defaults_text.h"

#include <cmath>

namespace defaults_text {

namespace {

// The decimal number a text begins with (C locale), 0 when it begins with none.
double leading_value(const QString& text) {
  int i = 0;
  const int n = text.size();
  QString digits;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) digits += text[i++];
  bool any = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) { digits += text[i++]; any = true; }
  if (i < n && text[i] == u'.') {
    digits += text[i++];
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) { digits += text[i++]; any = true; }
  }
  if (!any) return 0;
  return digits.toDouble();
}

} // namespace

QStringList split_lines(const QString& text) {
  QStringList lines;
  QString current;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << current;
      current.clear();
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) lines << current;
  return lines;
}

DefaultsContent parse(const QString& text) {
  DefaultsContent out;
  const QStringList lines = split_lines(text);
  int start = 0;
  if (!lines.isEmpty() && lines[0].contains(QStringLiteral("default_font~"), Qt::CaseInsensitive)) {
    const QString& line = lines[0];
    const int first = line.indexOf(u'~');
    const int second = line.indexOf(u'~', first + 1);
    const QString fields = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    const QStringList parts = fields.split(u',');
    out.has_font_line = true;
    out.font = parts.value(0);
    out.style = parts.value(1);
    const double size = parts.size() > 2 ? leading_value(parts[2]) : 0;
    out.size = std::isfinite(size) ? static_cast<qint64>(std::trunc(size)) : 0;
    start = 1;
  }

  QString current_name;
  bool current_sheet = false;
  QString current_block;
  bool have_block = false;
  auto store = [&]() {
    if (!have_block) return;
    (current_sheet ? out.sheet_blocks : out.plate_blocks) << current_block;
  };
  for (int i = start; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const int colon = line.indexOf(u':');
    const QString name = colon < 0 ? line : line.left(colon);
    if (name.isEmpty()) continue;  // blank lines and lines without a name belong to no setting
    if (have_block && name.compare(current_name, Qt::CaseInsensitive) == 0) {
      current_block += u'\r';
      current_block += line;
      continue;
    }
    store();
    const QStringList fields = line.split(u':');
    current_sheet = fields.size() > 2 && fields[2].compare(QStringLiteral("sheet"), Qt::CaseInsensitive) == 0;
    (current_sheet ? out.sheet_names : out.plate_names) << name;
    current_name = name;
    current_block = line;
    have_block = true;
  }
  store();
  return out;
}

QByteArray write(const QString& font, const QString& style, qint64 size, const QStringList& sheet_blocks,
                 const QStringList& plate_blocks, bool with_header) {
  QString text;
  if (with_header) text += QLatin1String(export_header) + u'\n';
  text += QStringLiteral("default_font~") + font + u',' + style + u',' + QString::number(size) + u'\n';
  for (const QString& block : sheet_blocks) text += block + u'\n';
  for (const QString& block : plate_blocks) text += block + u'\n';
  return text.toUtf8();
}

QByteArray write(const DefaultsContent& c, bool with_header) {
  return write(c.font, c.style, c.size, c.sheet_blocks, c.plate_blocks, with_header);
}

bool split_export(const QString& text, QString* rest) {
  int end = 0;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  if (text.left(end).compare(QLatin1String(export_header), Qt::CaseInsensitive) != 0) return false;
  if (end < text.size()) {
    if (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    ++end;
  }
  if (rest) *rest = text.mid(end);
  return true;
}

} // namespace defaults_text
