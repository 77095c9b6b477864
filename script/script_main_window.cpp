#include "script/script_main_window.h"

#include <QAbstractButton>
#include <QWidget>

namespace script_main_window {

namespace {
hooks& current() {
  static hooks h;
  return h;
}
} // namespace

void install(hooks h) { current() = std::move(h); }

void press(const QString& button) {
  QWidget* main = current().main_window ? current().main_window() : nullptr;
  if (!main) return;
  // A press runs the button's handler at once, whether or not the button is shown.
  if (auto* b = main->findChild<QAbstractButton*>(button + QStringLiteral("_button"))) b->click();
}

void show_recording_state() {
  if (current().show_recording_state) current().show_recording_state();
}

} // namespace script_main_window
