// Help windows of the module windows, by the module window's name ("ups", ...).
#pragma once

#include <QString>

// Opens the module's help window modally.
void open_help(const QString& window_name);
// Closes the module's help window when one is open (the module windows' close handlers call it).
void close_help(const QString& window_name);

#include <QStringList>
class help_window;

// The module windows that have a help window.
QStringList help_window_names();
// The open help window of a module window, or nullptr.
help_window* help_window_for(const QString& window_name);
