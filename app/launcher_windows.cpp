#include "app/launcher_windows.h"

#include "shared/module_windows.h"

namespace {

class RegistryWindows final : public LauncherWindows {
public:
  bool available(const QString& name) override { return module_window_available(name); }
  bool open(const QString& name) override { return open_module_window(name); }
  void close(const QString& name) override { close_module_window(name); }
};

RegistryWindows registry;
LauncherWindows* current = nullptr;

} // namespace

LauncherWindows& launcher_windows() { return current ? *current : static_cast<LauncherWindows&>(registry); }
void set_launcher_windows(LauncherWindows* w) { current = w; }
