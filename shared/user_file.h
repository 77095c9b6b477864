// Reading a file the user picked (a data file, a defaults export, a script to import).
#pragma once

#include <QByteArray>
#include <QString>

// Reads the whole file at `path` into `bytes`. Only a regular file is read: a pipe, a device or a
// folder is refused without being opened for reading, so a pick can never block the program. On
// failure `bytes` is left empty and the reason is given: "The file does not exist.", "It is not a
// file.", "The file cannot be opened: …" or "The file cannot be read: …".
bool read_user_file(const QString& path, QByteArray* bytes, QString* reason);
