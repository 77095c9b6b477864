// How the main window reaches the module windows: by default the program's window registry
// (shared/window_registry.h); tests put a stand-in in its place.
#pragma once

#include <QString>

class LauncherWindows {
public:
  virtual ~LauncherWindows() = default;
  virtual bool available(const QString& name) = 0;
  virtual bool open(const QString& name) = 0;   // modal: returns when the window has closed
  virtual void close(const QString& name) = 0;
};

LauncherWindows& launcher_windows();
void set_launcher_windows(LauncherWindows* w);  // nullptr restores the registry
