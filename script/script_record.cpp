// Starting a recording into the selected script.
#include "script/script.h"

#include "script/script_main_window.h"
#include "script/script_text.h"
#include "shared/module1.h"
#include "shared/output_file.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextStream>

#include <memory>

namespace {

// Whether the file's last byte ends a line (an empty or missing file counts as ended).
bool ends_with_line_end(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return true;
  if (!f.seek(f.size() - 1)) return true;
  const QByteArray last = f.read(1);
  return last == "\n" || last == "\r";
}

} // namespace

void script::record_button_Action() {
  if (scripts->currentIndex() <= 0) {
    Module1::msgbox(QStringLiteral("First select a script to record."));
    return;
  }
  bool append = false;
  // A script whose load was refused shows no steps, yet its file holds what the user may want kept.
  const bool has_content = sequence->rowCount() > 0 || (!loaded_ && QFileInfo(Module1::script_name).isFile());
  if (has_content && !Module1::confirm(QStringLiteral("Replace existing script ?"))) {
    if (!Module1::confirm(QStringLiteral("Append to existing script ?"))) return;
    append = true;
  }

  const QString path = Module1::script_name;
  auto file = std::make_unique<QFile>(path);
  bool line_end_first = false;
  if (append) {
    // Appended steps start on a line of their own even when the file's last line has no line end.
    line_end_first = !ends_with_line_end(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
      Module1::msgbox(QStringLiteral("Unable to create script file."));
      return;
    }
  } else {
    // The old script goes (a link, never its target); then the file is made anew.
    remove_output(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      Module1::msgbox(QStringLiteral("Unable to create script file."));
      return;
    }
  }
  auto stream = std::make_unique<QTextStream>(file.get());
  if (line_end_first) *stream << '\n';
  if (!append) *stream << script_text::description_line(description->toPlainText()) << '\n';
  stream->flush();
  if (stream->status() != QTextStream::Ok || file->error() != QFileDevice::NoError) {
    Module1::msgbox(QStringLiteral("Unable to create script file."));
    return;
  }

  Module1::script_file_out.close();
  Module1::script_file_out.file = std::move(file);
  Module1::script_file_out.stream = std::move(stream);
  Module1::run_mode = QStringLiteral("n");
  script_main_window::show_recording_state();
  close();
}
