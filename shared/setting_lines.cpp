/*
 * Finds a setting by name and filters its block by first field. The names and values lists belong
 * together by index.
 */
#include "shared/setting_lines.h"

#include "shared/module1.h"

namespace setting_lines {

line parse(const QString& text) {
  const QStringList f = text.split(u':');
  // value() gives an empty string for a missing field, so "a:b" parses with an empty value.
  return {f.value(0), f.value(1), f.value(2)};
}

int index_of(const QStringList& names, const QString& name) {
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QList<line> block(const QStringList& names, const QStringList& values, const QString& name, const QString& shown) {
  QList<line> out;
  const int at = index_of(names, name);
  // A name without a block at its index counts as not found.
  if (at < 0 || at >= values.size()) return out;
  for (const QString& text : Module1::split_line(values[at])) {
    line l = parse(text);
    if (l.name.compare(shown, Qt::CaseInsensitive) == 0) out.append(l);
  }
  return out;
}

}  // namespace setting_lines
