/*
 * Turns the file's text into an optional font record and two pairs of parallel lists. Neighbouring
 * lines with the same name, in either case, grow into one block, which is stored when another name
 * or the end of the text closes it.
 */
#include "shared/defaults_file.h"
#include "shared/module1.h"

#include <cmath>
#include <limits>

DefaultsFile parse_defaults(const QString& text) {
  DefaultsFile d;
  const QStringList lines = Module1::split_line(text);
  qsizetype first = 0;
  if (!lines.isEmpty() && lines[0].contains(QStringLiteral("default_font~"), Qt::CaseInsensitive)) {
    d.has_font_line = true;
    first = 1;
    const QStringList parts = lines[0].section(u'~', 1, 1).split(u',');
    d.font = parts.value(0);
    d.style = parts.value(1);
    const double size = std::trunc(Module1::leading_number(parts.value(2)));
    // Tested before the cast, since converting a double outside the qint64 range is undefined.
    if (size >= static_cast<double>(std::numeric_limits<qint64>::max()))
      d.size = std::numeric_limits<qint64>::max();
    else if (size <= static_cast<double>(std::numeric_limits<qint64>::min()))
      d.size = std::numeric_limits<qint64>::min();
    else
      d.size = static_cast<qint64>(size);
  }

  QString name;
  bool sheet = false;
  QString block;
  auto store = [&] {
    if (block.isEmpty()) return;
    (sheet ? d.group_val : d.plate_val) << block;
  };
  for (qsizetype i = first; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString n = line.section(u':', 0, 0);
    if (n.isEmpty()) continue;
    if (!block.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0) {
      block += u'\r';
      block += line;
      continue;
    }
    // Must run before the flag changes, because store() still needs the finished block's own kind.
    store();
    sheet = line.section(u':', 2, 2).compare(u"sheet", Qt::CaseInsensitive) == 0;
    (sheet ? d.group_name : d.plate_name) << n;
    name = n;
    block = line;
  }
  store();
  return d;
}
