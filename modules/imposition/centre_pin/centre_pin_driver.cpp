// The booklet job: the section checks, one writer run per listed file (a failed file does not stop
// the others), the end message, the step chain, the script step and the opening of the result.
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/centre_pin/centre_pin_plan.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

}  // namespace

void centre_pin::do_action() {
  const QString check =
      centre_pin_fields::section_check(sec_pages->text(), min_pages->text(), custom_sec->text());
  if (!check.isEmpty()) {
    Module1::msgbox(check);
    return;
  }

  int imposed = 0;
  QString produced;  // the last output this job wrote
  QString produced_details;
  for (int i = 0; i < Module1::files.size();) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    if (pdf_in.isEmpty()) return;  // an entry without a file ends the job silently
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();

    const QString input = pdf_in;
    pdf_out.clear();  // a writer that gives up early must not leave the last file's output named
    const QString expected = output_path(input, QStringLiteral("_imposed.pdf"));
    const bool side_by_side = hor(0)->isChecked();
    const bool ok = run_writer(
        input, [this, &expected] { return pdf_out.isEmpty() ? expected : pdf_out; },
        [this, side_by_side] { return side_by_side ? write_pdf_hor() : write_pdf_ver(); });

    if (!ok) {
      if (Module1::run_mode.isEmpty()) reset_action_button();
      // The failed file goes no further: it is not handed to the next script step nor opened.
      i = drop_failed_file(i);
      continue;
    }
    ++imposed;
    produced = pdf_out;
    produced_details = sec_details;
    if (!Module1::run_mode.isEmpty())
      Module1::files[i] = pdf_out;
    else
      reset_action_button();
    ++i;
  }

  if (imposed > 0 && !mode_is("r")) {
    if (imposed == 1) {
      QString text = QStringLiteral("Imposed file ") + QFileInfo(produced).fileName() + QStringLiteral(" created.");
      if (!produced_details.isEmpty()) text += QStringLiteral("\rSection details : ") + produced_details;
      Module1::msgbox(text);
    } else {
      Module1::msgbox(QString::number(imposed) + QStringLiteral(" files imposed."));
    }
  }
  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) {
    write_script();
    reset_action_button();
  }
  open_result(produced);
}
