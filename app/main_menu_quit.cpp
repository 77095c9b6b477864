#include "app/main_menu.h"

#include "app/launcher_windows.h"
#include "shared/module1.h"

#include <QCloseEvent>

bool main_menu::close_app() {
  if (Module1::openwindows.isEmpty()) return false;
  if (!Module1::clarification(QStringLiteral("There are Open Windows. Do you wish to close them and logout?")))
    return true;
  // Last to first: each window takes its own entry off the list as it closes.
  for (int i = Module1::openwindows.size() - 1; i >= 0; --i) {
    if (i >= Module1::openwindows.size()) continue;
    launcher_windows().close(Module1::openwindows.at(i));
  }
  return false;
}

void main_menu::PushButton1_Action() {
  if (!close_app()) close();
}

void main_menu::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!install_failed_ && close_app()) {
    event->ignore();
    return;
  }
  closed_ = true;
  if (!install_failed_) Event_Close();
  event->accept();
}

void main_menu::Event_Close() {
  // A recording still running ends here, so every step written so far reaches the script file.
  if (Module1::script_file_out.is_open()) Module1::script_file_out.close();
  if (Module1::run_mode == QStringLiteral("n")) Module1::run_mode.clear();
  save_preferences_step();
}
