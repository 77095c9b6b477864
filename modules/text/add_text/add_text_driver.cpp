// The text stamping job: one writer run per listed file, the result message, the step chain, the
// script step and the opening of the result.
#include "modules/text/add_text/add_text.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>

void add_text::do_action() {
  // A writer that gives up before naming its output leaves its expected output to be taken back.
  const EachFile run = run_each_file(
      pdf_in, pdf_out, [this] { return pdf_out.isEmpty() ? text_output_path(pdf_in) : pdf_out; },
      [this] { return write_text(); });
  if (run.ended) return;
  const int stamped = run.written;
  const QString& produced = run.last_output;

  if (stamped > 0 && !script_mode::replaying()) {
    if (stamped == 1)
      Module1::msgbox(QFileInfo(produced).fileName() + QStringLiteral(" file created."));
    else
      Module1::msgbox(QStringLiteral("Text added to ") + QString::number(stamped) + QStringLiteral(" files."));
  }
  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (script_mode::recording() && stamped > 0) write_script();
  open_result(produced);
}
