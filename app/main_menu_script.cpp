#include "app/main_menu.h"

#include "app/user_message.h"
#include "shared/module1.h"

#include <QPushButton>

namespace {

bool replaying() { return Module1::run_mode == QStringLiteral("r"); }
bool recording() { return Module1::run_mode == QStringLiteral("n"); }

} // namespace

QString main_menu::message_line(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char('|'));
  line.replace(QLatin1Char('\r'), QLatin1Char('|'));
  line.replace(QStringLiteral("||"), QStringLiteral("|"));  // one pass, not repeated
  return line;
}

void main_menu::write_script_line(const QString& line) {
  // A recording always has its stream open; should it not, nothing is written rather than failing.
  if (!Module1::script_file_out.is_open() || !Module1::script_file_out.stream) return;
  *Module1::script_file_out.stream << line << '\n';
  Module1::script_file_out.stream->flush();
}

void main_menu::wait_button_Action() {
  if (replaying()) {
    Module1::wait = true;
  } else if (recording()) {
    ask_user_message();
    write_script_line(QStringLiteral("wait"));
    Module1::user_input = message_line(Module1::user_input);
    write_script_line(Module1::user_input);
  }
}

void main_menu::save_button_Action() {
  if (replaying()) {
    Module1::script_temp.append(Module1::files);
    Module1::files.clear();
  } else if (recording()) {
    write_script_line(QStringLiteral("save"));
    if (Module1::confirm(QStringLiteral("Wait for user input ?"))) wait_button_->click();
  }
}

void main_menu::recall_button_Action() {
  if (replaying()) {
    for (int i = Module1::script_temp.size() - 1; i >= 0; --i) Module1::files.insert(0, Module1::script_temp.at(i));
    Module1::script_temp.clear();
    Module1::wait = false;
  } else if (recording()) {
    write_script_line(QStringLiteral("recall"));
    if (Module1::confirm(QStringLiteral("Wait for user input ?"))) wait_button_->click();
  }
}

void main_menu::info_button_Action() {
  // Replayed, the step's message has already been shown; recorded, it writes its message as WAIT does.
  if (recording()) {
    ask_user_message();
    write_script_line(QStringLiteral("info"));
    Module1::user_input = message_line(Module1::user_input);
    write_script_line(Module1::user_input);
  }
}

void main_menu::base_button_Action() {
  if (replaying()) {
    // No base file yet: the list must not receive an empty entry.
    if (!Module1::base_file.isEmpty()) Module1::files.insert(0, Module1::base_file);
    Module1::wait = false;
  } else if (recording()) {
    write_script_line(QStringLiteral("base"));
    if (Module1::confirm(QStringLiteral("Wait for user input ?"))) wait_button_->click();
  }
}

void main_menu::new_button_Action() {
  if (replaying()) {
    // With no file in the list the base file stays as it was.
    if (!Module1::files.isEmpty()) Module1::base_file = Module1::files.first();
    Module1::wait = false;
  } else if (recording()) {
    write_script_line(QStringLiteral("new"));
  }
}
