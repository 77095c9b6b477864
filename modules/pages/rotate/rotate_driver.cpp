// The rotation job: one writer run per listed file, the result message, the step chain, the script
// step and the opening of the result. A file that fails goes no further.
#include "modules/pages/rotate/rotate.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using script_mode::mode_is;

} // namespace

void rotate::do_action() {
  auto reset_button = [this] {
    action_button->setText(mode_caption());
    action_button->repaint();
    hide_progress();
  };
  QString produced;  // the output of the last file that was written
  int written = 0;
  for (int i = 0; i < Module1::files.size();) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    pdf_file->repaint();
    if (pdf_in.isEmpty()) return;
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();

    const bool rotating = rotate_flip_[0]->isChecked();
    const QString expected = pdf_in;  // nothing of a failed run is left: the layer writes by rename
    pdf_out.clear();
    const bool ok = run_writer(
        pdf_in, [this, &expected] { return pdf_out.isEmpty() ? expected : pdf_out; },
        [this, rotating] { return rotating ? write_pdf() : write_pdf_flip(); });
    if (!ok) {
      reset_button();
      i = drop_failed_file(i);
      continue;
    }
    ++written;
    produced = pdf_out;
    if (!Module1::run_mode.isEmpty())
      Module1::files[i] = pdf_out;
    else
      reset_button();
    ++i;
  }

  if (written > 0 && !mode_is("r")) {
    const bool rotating = rotate_flip_[0]->isChecked();
    if (written == 1)
      Module1::msgbox((rotating ? QStringLiteral("Rotated ") : QStringLiteral("Flipped ")) +
                      QFileInfo(produced).fileName() + QStringLiteral(" file created."));
    else
      Module1::msgbox(QString::number(written) +
                      (rotating ? QStringLiteral(" Rotated files created.") : QStringLiteral(" Flipped files created.")));
  }
  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}
