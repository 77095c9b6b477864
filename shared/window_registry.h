// The one list of windows the program can open by name ("ups", "defaults", "script", ...). The
// launcher, the frame's help button and close step and the script replay reach module windows and
// their help windows only through it; the program fills it where it is put together
// (app/window_list.cpp), so no layer below has to know the modules.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace window_registry {

struct Entry {
  std::function<void()> open;   // create (or reuse) the instance and exec() it: returns when it has closed
  std::function<void()> close;  // close the instance when one exists
};

// Adds or replaces the window of that name.
void add(const QString& name, const Entry& entry);
// Removes the window of that name (tests).
void remove(const QString& name);

// True when a window of that name is in the list.
bool available(const QString& name);
// Opens the named window modally; false when there is no such window.
bool open(const QString& name);
// Closes the named window when it is open.
void close(const QString& name);
// The names in the list.
QStringList names();

// Help windows, by the name of the window they explain. Without a help window for the name,
// open_help says "No Help available".
void set_help(const std::function<bool(const QString&)>& open_help,
              const std::function<void(const QString&)>& close_help);
void open_help(const QString& name);
void close_help(const QString& name);

}  // namespace window_registry
