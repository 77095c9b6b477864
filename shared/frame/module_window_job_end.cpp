// What every module's job does at its end.
#include "shared/frame/module_window.h"

#include "shared/frame/drop_button.h"

#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QColor>
#include <QFileInfo>
#include <QLineEdit>

// The flag is cleared before the close is requested, so one wait leads to one request; in other
// modes it stays as it was.
void module_window::close_when_replay_waits() {
  if (script_mode::mode_is("r") && Module1::wait) {
    Module1::wait = false;
    request_close();
  }
}

void module_window::open_result(const QString& produced) {
  if (Module1::view_imposed && !produced.isEmpty() && QFileInfo::exists(produced)) Module1::open_document(produced);
}

module_window::EachFile module_window::run_each_file(QString& input, QString& output,
                                                    const std::function<QString()>& left_behind,
                                                    const std::function<bool()>& writer,
                                                    const std::function<void(int)>& written,
                                                    const std::function<void()>& at_rest) {
  EachFile r;
  // The size is read again on each pass because a failure can change the list: only a success
  // moves on by one, otherwise drop_failed_file gives the next index.
  for (int i = 0; i < Module1::files.size();) {
    input = Module1::files[i];
    pdf_file->setText(QString());
    // An empty entry ends the whole run, and `ended` tells the caller so; files written before it
    // stay counted.
    if (input.isEmpty()) {
      r.ended = true;
      return r;
    }
    pdf_file->setText(QFileInfo(input).fileName());
    pdf_file->repaint();
    // Cleared so that the previous file's path cannot be reported as this one's result.
    output.clear();
    r.last_ok = run_writer(input, left_behind, writer);
    if (r.last_ok) {
      ++r.written;
      r.last_output = output;
      if (written) written(i);
      // In a run mode the output takes its input's place in the list. `written` is called first,
      // so it still finds the input there.
      if (!Module1::run_mode.isEmpty()) Module1::files[i] = output;
    }
    if (Module1::run_mode.isEmpty()) {
      if (at_rest) at_rest();
      else reset_action_button();
    }
    // A failed file goes no further: it is not handed on, counted or opened.
    i = r.last_ok ? i + 1 : drop_failed_file(i);
  }
  return r;
}

void module_window::reset_action_button() {
  action_button->setText(action_caption());
  action_button->set_caption_color(QColor(0, 0, 0));
  action_button->repaint();
  hide_progress();
}
