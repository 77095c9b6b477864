#include "shared/module_windows.h"

#include "defaults/defaults.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/combine/combine.h"

#include <functional>
#include <map>

namespace {

struct Entry {
  std::function<void()> open;   // create (or reuse) the instance and exec() it
  std::function<void()> close;  // close the instance when it exists
};

// Each module adds its line here.
const std::map<QString, Entry>& table() {
  static const std::map<QString, Entry> entries = {
      {QStringLiteral("defaults"), {&defaults::open_window, &defaults::close_window}},
      {QStringLiteral("combine"),
       {[] { combine::instance()->exec(); }, [] { if (combine* w = combine::existing()) w->close(); }}},
      {QStringLiteral("ups"), {[] { ups::instance()->exec(); }, [] { if (ups* w = ups::existing()) w->close(); }}},
  };
  return entries;
}

} // namespace

bool module_window_available(const QString& name) { return table().count(name) > 0; }

bool open_module_window(const QString& name) {
  auto it = table().find(name);
  if (it == table().end()) return false;
  it->second.open();
  return true;
}

void close_module_window(const QString& name) {
  auto it = table().find(name);
  if (it != table().end()) it->second.close();
}
