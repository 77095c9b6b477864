/*
 * Looks up, opens and closes the help window that belongs to a module window, using the module
 * window's name as the key. One table built on first use pairs each name with two functions: one
 * that may create the help window and one that only reports it. Opening goes through the creating
 * function and blocks while the window is up; closing and querying go through the other, so
 * neither builds a window just to find nothing to do. A name that is not in the table brings a
 * message when opening, and is ignored or answered with nullptr elsewhere.
 */
#include "help/help_windows.h"

#include "help/help_ups.h"
#include "help/help_centre_pin.h"
#include "help/help_single.h"
#include "help/help_tile.h"
#include "help/help_ss_perfect.h"
#include "help/help_split.h"
#include "help/help_resize.h"
#include "help/help_scale.h"
#include "help/help_rotate.h"
#include "help/help_join.h"
#include "help/help_combine.h"
#include "help/help_page.h"
#include "help/help_duplicate.h"
#include "help/help_blank.h"
#include "help/help_blank_pdf.h"
#include "help/help_add_text.h"
#include "help/help_pdf_info.h"
#include "help/help_defaults.h"
#include "help/help_script.h"
#include "shared/module1.h"

#include <QPointer>
#include <functional>
#include <map>

namespace {

// Keeps creation apart from lookup. A caller that must not bring a window into being has to use
// `existing`, since calling `instance` can build one.
struct Entry {
  std::function<help_window*()> instance;  // the open window, created when none is open
  std::function<help_window*()> existing;  // the open window, or nullptr
};

// Module window name -> its help window.
const std::map<QString, Entry>& table() {
  // Built on the first call and never changed afterwards, so iterators into it stay valid even
  // while a modal help window runs its own event loop. Keys must match exactly, including case,
  // and may differ from the class name: "single_copy" leads to help_single and "blank_page" to
  // help_blank.
  static const std::map<QString, Entry> entries = {
      {QStringLiteral("ups"), {[] { return static_cast<help_window*>(help_ups::instance()); }, [] { return static_cast<help_window*>(help_ups::existing()); }}},
      {QStringLiteral("centre_pin"), {[] { return static_cast<help_window*>(help_centre_pin::instance()); }, [] { return static_cast<help_window*>(help_centre_pin::existing()); }}},
      {QStringLiteral("single_copy"), {[] { return static_cast<help_window*>(help_single::instance()); }, [] { return static_cast<help_window*>(help_single::existing()); }}},
      {QStringLiteral("tile"), {[] { return static_cast<help_window*>(help_tile::instance()); }, [] { return static_cast<help_window*>(help_tile::existing()); }}},
      {QStringLiteral("ss_perfect"), {[] { return static_cast<help_window*>(help_ss_perfect::instance()); }, [] { return static_cast<help_window*>(help_ss_perfect::existing()); }}},
      {QStringLiteral("split"), {[] { return static_cast<help_window*>(help_split::instance()); }, [] { return static_cast<help_window*>(help_split::existing()); }}},
      {QStringLiteral("resize"), {[] { return static_cast<help_window*>(help_resize::instance()); }, [] { return static_cast<help_window*>(help_resize::existing()); }}},
      {QStringLiteral("scale"), {[] { return static_cast<help_window*>(help_scale::instance()); }, [] { return static_cast<help_window*>(help_scale::existing()); }}},
      {QStringLiteral("rotate"), {[] { return static_cast<help_window*>(help_rotate::instance()); }, [] { return static_cast<help_window*>(help_rotate::existing()); }}},
      {QStringLiteral("join"), {[] { return static_cast<help_window*>(help_join::instance()); }, [] { return static_cast<help_window*>(help_join::existing()); }}},
      {QStringLiteral("combine"), {[] { return static_cast<help_window*>(help_combine::instance()); }, [] { return static_cast<help_window*>(help_combine::existing()); }}},
      {QStringLiteral("page"), {[] { return static_cast<help_window*>(help_page::instance()); }, [] { return static_cast<help_window*>(help_page::existing()); }}},
      {QStringLiteral("duplicate"), {[] { return static_cast<help_window*>(help_duplicate::instance()); }, [] { return static_cast<help_window*>(help_duplicate::existing()); }}},
      {QStringLiteral("blank_page"), {[] { return static_cast<help_window*>(help_blank::instance()); }, [] { return static_cast<help_window*>(help_blank::existing()); }}},
      {QStringLiteral("blank_pdf"), {[] { return static_cast<help_window*>(help_blank_pdf::instance()); }, [] { return static_cast<help_window*>(help_blank_pdf::existing()); }}},
      {QStringLiteral("add_text"), {[] { return static_cast<help_window*>(help_add_text::instance()); }, [] { return static_cast<help_window*>(help_add_text::existing()); }}},
      {QStringLiteral("pdf_info"), {[] { return static_cast<help_window*>(help_pdf_info::instance()); }, [] { return static_cast<help_window*>(help_pdf_info::existing()); }}},
      {QStringLiteral("defaults"), {[] { return static_cast<help_window*>(help_defaults::instance()); }, [] { return static_cast<help_window*>(help_defaults::existing()); }}},
      {QStringLiteral("script"), {[] { return static_cast<help_window*>(help_script::instance()); }, [] { return static_cast<help_window*>(help_script::existing()); }}},
  };
  return entries;
}

} // namespace

void open_help(const QString& window_name) {
  auto it = table().find(window_name);
  if (it == table().end()) {
    // The listing window (and any window without a help text) has none.
    Module1::msgbox(QStringLiteral("No Help available"));
    return;
  }
  // A QPointer becomes null by itself if the window is deleted, whereas a plain pointer would be
  // left dangling.
  QPointer<help_window> w = it->second.instance();
  if (w->isVisible()) return;  // already shown: never a second window
  // Blocks until the help window is closed, while events are still handled. close_help can
  // therefore run inside this call, so code added below it must check `w` again before using it.
  w->exec();
}

// Does nothing for an unknown name or when no help window exists, so a module window can call it
// whether or not its help was ever opened.
void close_help(const QString& window_name) {
  auto it = table().find(window_name);
  if (it == table().end()) return;
  if (help_window* w = it->second.existing()) w->close();
}

// The names come out in the map's sorted key order, not in the order the table is written:
// "add_text" is first and "ups" last.
QStringList help_window_names() {
  QStringList names;
  for (const auto& [name, entry] : table()) names << name;
  return names;
}

// nullptr has two meanings here, an unknown name or a known one whose help window does not exist;
// help_window_names tells them apart.
help_window* help_window_for(const QString& window_name) {
  auto it = table().find(window_name);
  return it == table().end() ? nullptr : it->second.existing();
}
