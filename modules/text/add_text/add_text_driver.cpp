// The text stamping job: one writer run per listed file, the result message, the step chain, the
// script step and the opening of the result.
#include "modules/text/add_text/add_text.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>

void add_text::do_action() {
  int stamped = 0;
  QString produced;  // the last output this job wrote
  for (int i = 0; i < Module1::files.size(); ++i) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    // An entry without a file ends the job here.
    if (pdf_in.isEmpty()) return;
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();

    const QString input = pdf_in;
    pdf_out.clear();  // a writer that gives up early must not leave the last file's output named
    const QString expected = text_output_path(input);
    const bool ok = run_writer(
        input, [this, &expected] { return pdf_out.isEmpty() ? expected : pdf_out; }, [this] { return write_text(); });

    if (ok) {
      ++stamped;
      produced = pdf_out;
      if (!Module1::run_mode.isEmpty()) Module1::files[i] = pdf_out;
    } else {
      // The failed file goes no further: it is not handed to the next script step. The others
      // are still stamped.
      i = drop_failed_file(i) - 1;
    }
    if (Module1::run_mode.isEmpty()) reset_action_button();
  }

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
