#include "shared/setting_lines.h"

#include "shared/module1.h"

QList<SettingLine> setting_lines(const QStringList& names, const QStringList& blocks, const QString& name) {
  QList<SettingLine> out;
  int at = -1;
  for (int i = 0; i < names.size() && at < 0; ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) at = i;
  if (at < 0 || at >= blocks.size()) return out;
  QString unit;
  for (const QString& line : Module1::split_line(blocks[at])) {
    const QStringList f = line.split(u':');  // a value holding ":" is cut there
    if (f.value(0).compare(name, Qt::CaseInsensitive) != 0) continue;
    SettingLine l{f.value(1).toLower(), f.value(2), Module1::convert_units(f.value(2) + unit)};
    if (l.key == QLatin1String("pref_unit")) unit = l.value;
    out << l;
  }
  return out;
}
