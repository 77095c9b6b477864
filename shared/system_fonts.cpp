/*
 * Strips the bracketed suffix from Qt's family names and keeps the first of those equal but for
 * case.
 */
#include "shared/system_fonts.h"

#include <QFontDatabase>
#include <QSet>

QStringList plain_font_families(const QStringList& qt_families) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& entry : qt_families) {
    QString name = entry;
    if (name.endsWith(u']')) {
      const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
      // "Name [Foundry]" is cut at 4; an entry that starts with " [" is kept whole.
      if (open > 0) name = name.left(open);
    }
    name = name.trimmed();
    if (name.isEmpty()) continue;
    const QString key = name.toLower();
    if (seen.contains(key)) continue;
    seen.insert(key);
    out << name;
  }
  return out;
}

QStringList system_font_families() { return plain_font_families(QFontDatabase::families()); }
