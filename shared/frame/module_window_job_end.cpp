// What every module's job does at its end.
#include "shared/frame/module_window.h"

#include "shared/frame/drop_button.h"

#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QColor>
#include <QFileInfo>

void module_window::close_when_replay_waits() {
  if (script_mode::mode_is("r") && Module1::wait) {
    Module1::wait = false;
    request_close();
  }
}

void module_window::open_result(const QString& produced) {
  if (Module1::view_imposed && !produced.isEmpty() && QFileInfo::exists(produced)) Module1::open_document(produced);
}

void module_window::reset_action_button() {
  action_button->setText(action_caption());
  action_button->set_caption_color(QColor(0, 0, 0));
  action_button->repaint();
  hide_progress();
}
