// The module windows the launcher and the script runner can open, by window name ("ups", ...).
#pragma once

#include <QString>
#include <QStringList>

// True when a window of that name is built into this program.
bool module_window_available(const QString& name);
// Opens the named window modally (returns when it closes); false when no such window exists.
bool open_module_window(const QString& name);
// Closes the named window when it is open.
void close_module_window(const QString& name);
