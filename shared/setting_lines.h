// Reading one named sheet or plate setting of the defaults file, as the windows that offer the
// settings apply them: line by line, lengths converted into the preferred unit from the unit the
// setting is written in.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SettingLine {
  QString key;        // lower case
  QString value;      // as written
  QString converted;  // Module1::convert_units of the value followed by the setting's unit so far
};

// The lines of the first setting named `name` (any case) in names / blocks (index-parallel, each
// block its lines "name:key:value" joined by CR), in order. Only lines whose name field is the
// setting's own count. A length before the "pref_unit" line is taken in the preferred unit.
QList<SettingLine> setting_lines(const QStringList& names, const QStringList& blocks, const QString& name);
