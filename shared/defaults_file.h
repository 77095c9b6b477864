// The defaults file (defaults.txt): the default font line and the named sheet and plate settings.
// The reader is a pure function of the file's text so that every reader of the file shares one rule.
#pragma once

#include <QString>
#include <QStringList>

struct DefaultsFile {
  bool has_font_line = false;  // the first line was "default_font~font,style,size"
  QString font;
  QString style;
  qint64 size = 0;             // whole part of the size field; 0 when missing or not a number
  QStringList group_name;      // sheet settings: names, and at the same index each block
  QStringList group_val;       //   (the setting's lines joined by CR, exactly as in the file)
  QStringList plate_name;      // plate settings, the same way
  QStringList plate_val;
};

// Reads the text of a defaults file. CR, LF and CR LF each end a line. A line with an empty name
// field (a blank line, a line starting with ":") is skipped, so each name list stays exactly as long
// as its block list.
DefaultsFile parse_defaults(const QString& text);
