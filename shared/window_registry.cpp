/*
 * Keeps the window list and the two help callbacks in function-local statics, so they are built on
 * first use and can be filled from another file's static initialiser. Opening and closing look the
 * name up and run its callback; a name that is missing or has an empty callback is passed over,
 * and open then returns false.
 */
#include "shared/window_registry.h"

#include "shared/module1.h"

#include <map>

namespace window_registry {
namespace {

std::map<QString, Entry>& table() {
  static std::map<QString, Entry> entries;
  return entries;
}

std::function<bool(const QString&)>& help_opener() {
  static std::function<bool(const QString&)> f;
  return f;
}

std::function<void(const QString&)>& help_closer() {
  static std::function<void(const QString&)> f;
  return f;
}

}  // namespace

void add(const QString& name, const Entry& entry) { table()[name] = entry; }
void remove(const QString& name) { table().erase(name); }

bool available(const QString& name) { return table().count(name) > 0; }

bool open(const QString& name) {
  auto it = table().find(name);
  if (it == table().end() || !it->second.open) return false;
  // A copy: the window may change the list while it is open.
  const std::function<void()> f = it->second.open;
  f();
  return true;
}

void close(const QString& name) {
  auto it = table().find(name);
  if (it == table().end() || !it->second.close) return;
  // Copied as in open: a callback that removes its own entry would otherwise destroy the function
  // while it runs.
  const std::function<void()> f = it->second.close;
  f();
}

QStringList names() {
  QStringList out;
  // std::map iterates in key order, so the names come out sorted, not in the order added.
  for (const auto& [name, entry] : table()) out << name;
  return out;
}

void set_help(const std::function<bool(const QString&)>& open_help,
              const std::function<void(const QString&)>& close_help) {
  help_opener() = open_help;
  help_closer() = close_help;
}

void open_help(const QString& name) {
  // An opener that returns false leads to the same message as no opener at all.
  if (help_opener() && help_opener()(name)) return;
  Module1::msgbox(QStringLiteral("No Help available"));
}

void close_help(const QString& name) {
  if (help_closer()) help_closer()(name);
}

}  // namespace window_registry
