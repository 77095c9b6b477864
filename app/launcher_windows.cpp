/*
 * Forwards window requests to the registry unless a replacement is set; the replacement is held by
 * bare pointer, so its owner must keep it alive until it is unset.
 */
#include "app/launcher_windows.h"

#include "shared/window_registry.h"

namespace {

class RegistryWindows final : public LauncherWindows {
public:
  bool available(const QString& name) override { return window_registry::available(name); }
  bool open(const QString& name) override { return window_registry::open(name); }
  void close(const QString& name) override { window_registry::close(name); }
};

RegistryWindows registry;
LauncherWindows* current = nullptr;

} // namespace

LauncherWindows& launcher_windows() { return current ? *current : static_cast<LauncherWindows&>(registry); }
void set_launcher_windows(LauncherWindows* w) { current = w; }
