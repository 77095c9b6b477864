// Reading the sheet and plate settings of the defaults file as the setting windows apply them:
// each setting is a block of lines "name:key:value" kept under its name in Module1's lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace setting_lines {

struct line {
  QString name, key, value;  // a value holding ":" is cut there
};

line parse(const QString& text);

// Index of the first name equal to `name` (case ignored), or -1.
int index_of(const QStringList& names, const QString& name);

// The lines of the block stored under `name` whose first field equals `shown` (case ignored), in
// order. Empty when there is no such setting.
QList<line> block(const QStringList& names, const QStringList& values, const QString& name, const QString& shown);

}  // namespace setting_lines
