/*
 * Opens module windows from the launcher buttons and switches the script controls between their
 * idle and recording looks. A press turns the button index into a window name, and that name in
 * Module1::openwindows blocks a second opening while it is listed. Button 199 can also stop a
 * recording, and its caption decides which of the two happens.
 */
#include "app/main_menu.h"

#include "app/launcher_windows.h"
#include "shared/logo.h"
#include "shared/module1.h"

#include <QLabel>
#include <QPushButton>

void main_menu::set_caption_color(QPushButton* b, const QColor& color) {
  // A disabled button keeps the platform's disabled text colour.
  QPalette palette = b->palette();
  palette.setColor(QPalette::Active, QPalette::ButtonText, color);
  palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
  b->setPalette(palette);
}

// These names are keys for launcher_windows() and openwindows, not captions: index 1, MULTIPLE
// COPIES, gives "ups". A new kLauncher row needs a case here, or menu_Action ignores its button.
QString main_menu::window_for_index(int index) {
  switch (index) {
    case 1: return QStringLiteral("ups");
    case 2: return QStringLiteral("centre_pin");
    case 3: return QStringLiteral("single_copy");
    case 4: return QStringLiteral("tile");
    case 5: return QStringLiteral("add_text");
    case 6: return QStringLiteral("scale");
    case 7: return QStringLiteral("resize");
    case 8: return QStringLiteral("split");
    case 9: return QStringLiteral("join");
    case 10: return QStringLiteral("page");
    case 11: return QStringLiteral("combine");
    case 12: return QStringLiteral("rotate");
    case 13: return QStringLiteral("blank_page");
    case 14: return QStringLiteral("blank_pdf");
    case 15: return QStringLiteral("duplicate");
    case 16: return QStringLiteral("list_pdf");
    case 100: return QStringLiteral("pdf_info");
    case 101: return QStringLiteral("defaults");
    case 199: return QStringLiteral("script");
    default: return QString();
  }
}

void main_menu::menu_Action(int index) {
  Module1::filter_warning = false;
  if (index == 199) {
    QPushButton* script = menu(199);
    // Any caption but SCRIPT counts as a running recording, so changing the text in
    // show_idle_state means changing it here too.
    if (script && script->text().compare(QStringLiteral("SCRIPT"), Qt::CaseInsensitive) != 0) {
      end_recording();
      return;
    }
  }
  const QString name = window_for_index(index);
  if (name.isEmpty()) return;
  if (Module1::openwindows.contains(name)) return;
  // Listed before open(), which is modal and returns after the window has closed; without this the
  // window would not count as open while it is in use.
  Module1::openwindows.append(name);
  if (!launcher_windows().open(name)) {
    // Not part of this build: nothing was opened, so nothing is listed as open.
    Module1::openwindows.removeAll(name);
  }
}

void main_menu::end_recording() {
  Module1::run_mode.clear();
  Module1::script_file_out.close();
  show_idle_state();
}

void main_menu::show_idle_state() {
  for (QPushButton* b : {info_button_, wait_button_, save_button_, recall_button_, base_button_, new_button_})
    b->hide();
  if (QPushButton* script = menu(199)) {
    script->setText(QStringLiteral("SCRIPT"));
    set_caption_color(script, QColor(0, 0, 255));
  }
}

void main_menu::show_recording_state() {
  if (QPushButton* script = menu(199)) {
    script->setText(QStringLiteral("STOP SCRIPT"));
    set_caption_color(script, QColor(255, 0, 0));
    script->setEnabled(true);  // the recording must be stoppable
  }
  // Hidden explicitly, so the result does not depend on which buttons were showing before.
  info_button_->hide();
  wait_button_->show();
  save_button_->show();
  recall_button_->show();
  base_button_->hide();
  new_button_->hide();
}

void main_menu::do_variant() {
  canvas1_->setPixmap(VORANTESmall());
  for (QPushButton* b : {info_button_, wait_button_, save_button_, recall_button_, base_button_, new_button_})
    b->hide();
}
