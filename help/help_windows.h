// Help windows of the module windows, by the module window's name ("ups", ...).
#pragma once

#include <QString>

// Opens the module's help window modally.
void open_help(const QString& window_name);
// Closes the module's help window when one is open (the module windows' close handlers call it).
void close_help(const QString& window_name);
