// The joining job: the layout checked once before the first file, one writer run per listed file,
// the messages, the step chain, the script step and the opening of the result.
#include "modules/pages/join/join.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

} // namespace

void join::do_action() {
  // A layout that no file can follow is refused before any file is touched.
  const QString layout_error = join_layout_error(layout_options());
  if (!layout_error.isEmpty() && !Module1::files.isEmpty()) {
    Module1::msgbox(layout_error);
    // No file was joined: none is handed on to the next step as if it had been.
    if (!Module1::run_mode.isEmpty()) Module1::files.clear();
    return;
  }

  QString produced;     // the last output this job wrote
  QString last_success; // its message
  int joined = 0;
  for (int i = 0; i < Module1::files.size();) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    // An entry an earlier step left without a file ends the job here, silently.
    if (pdf_in.isEmpty()) return;
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();
    show_phase(QStringLiteral("Reading PDF"));

    mess.clear();
    pdf_out.clear();
    const bool ok = run_writer(pdf_in, [this] { return pdf_out; }, [this] { return write_pdf(); });
    // A writer that threw was reported by run_writer; any other failure leaves its message here.
    if (!ok && !mess.isEmpty()) Module1::msgbox(mess);

    show_phase(action_caption());
    hide_progress();
    if (Module1::run_mode.isEmpty()) action_button->set_caption_color(QColor(0, 0, 0));

    if (!ok) {
      // The failed file goes no further: it is not handed to the next step nor counted.
      i = drop_failed_file(i);
      continue;
    }
    ++joined;
    produced = pdf_out;
    last_success = mess;
    if (!Module1::run_mode.isEmpty()) Module1::files[i] = pdf_out;
    ++i;
  }

  if (joined > 0 && !mode_is("r"))
    Module1::msgbox(joined == 1 ? last_success : QString::number(joined) + QStringLiteral(" files joined"));

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n") && joined > 0) write_script();
  open_result(produced);
}
