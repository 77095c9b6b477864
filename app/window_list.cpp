/*
 * Ties the program's windows to the shared window registry, so that they can be opened and closed
 * by name. A module window class becomes a pair of lambdas, one running its instance() and one
 * closing what existing() finds. Help windows go through a separate pair of callbacks that take
 * the name, and the script window gets two hooks onto the main menu, both of which test that the
 * menu exists first. The lambdas look their window up when they are called, not when they are
 * registered.
 */
#include "app/window_list.h"

#include "app/main_menu.h"

#include "defaults/defaults.h"
#include "help/help_windows.h"
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/ss_perfect/ss_perfect.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/info/pdf_info/pdf_info.h"
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/blank_pdf/blank_pdf.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/duplicate/duplicate.h"
#include "modules/pages/join/join.h"
#include "modules/pages/list_pdf/list_pdf.h"
#include "modules/pages/page/page.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/scale/scale.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "script/script.h"
#include "script/script_main_window.h"
#include "shared/window_registry.h"

namespace {

// The usual entry of a module window class with `instance()` and `existing()` accessors.
template <class W>
window_registry::Entry entry_of() {
  // Closing asks existing() rather than instance(), so a null answer ends the request there and no
  // window is fetched merely to be closed. Neither lambda captures anything, so an entry holds no
  // pointer that could outlive its window.
  return {[] { W::instance()->exec(); }, [] { if (W* w = W::existing()) w->close(); }};
}

}  // namespace

void register_windows() {
  // The first callback's result says whether the name belonged to a help window.
  window_registry::set_help(
      [](const QString& name) {
        // The name is tested before open_help() runs, so an unknown name gives false and opens
        // nothing.
        if (!help_window_names().contains(name)) return false;
        open_help(name);
        return true;
      },
      [](const QString& name) { close_help(name); });

  // The script window presses the main window's script-control buttons and shows its recording state.
  script_main_window::install({[]() -> QWidget* { return main_menu::exists() ? main_menu::instance() : nullptr; },
                               [] { if (main_menu::exists()) main_menu::instance()->show_recording_state(); }});

  // One line per window.
  window_registry::add(QStringLiteral("defaults"), {&defaults::open_window, &defaults::close_window});
  // From here down the key is spelled exactly like the class; a new window needs its include above
  // and a line here.
  window_registry::add(QStringLiteral("ups"), entry_of<ups>());
  window_registry::add(QStringLiteral("centre_pin"), entry_of<centre_pin>());
  window_registry::add(QStringLiteral("single_copy"), entry_of<single_copy>());
  window_registry::add(QStringLiteral("pdf_info"), entry_of<pdf_info>());
  window_registry::add(QStringLiteral("blank_pdf"), entry_of<blank_pdf>());
  window_registry::add(QStringLiteral("list_pdf"), entry_of<list_pdf>());
  window_registry::add(QStringLiteral("ss_perfect"), entry_of<ss_perfect>());
  window_registry::add(QStringLiteral("blank_page"), entry_of<blank_page>());
  window_registry::add(QStringLiteral("duplicate"), entry_of<duplicate>());
  window_registry::add(QStringLiteral("tile"), entry_of<tile>());
  window_registry::add(QStringLiteral("page"), entry_of<page>());
  window_registry::add(QStringLiteral("resize"), entry_of<resize>());
  window_registry::add(QStringLiteral("scale"), entry_of<scale>());
  window_registry::add(QStringLiteral("join"), entry_of<join>());
  window_registry::add(QStringLiteral("split"), entry_of<split>());
  window_registry::add(QStringLiteral("script"), entry_of<script>());
  window_registry::add(QStringLiteral("combine"), entry_of<combine>());
  window_registry::add(QStringLiteral("rotate"), entry_of<rotate>());
  window_registry::add(QStringLiteral("add_text"), entry_of<add_text>());
}
