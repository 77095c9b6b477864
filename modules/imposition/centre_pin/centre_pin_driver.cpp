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

  // A writer that gives up before naming its output leaves its expected output to be taken back.
  QString produced_details;
  const bool side_by_side = hor(0)->isChecked();
  const EachFile run = run_each_file(
      pdf_in, pdf_out,
      [this] { return pdf_out.isEmpty() ? output_path(pdf_in, QStringLiteral("_imposed.pdf")) : pdf_out; },
      [this, side_by_side] { return side_by_side ? write_pdf_hor() : write_pdf_ver(); },
      [this, &produced_details](int) { produced_details = sec_details; });
  if (run.ended) return;
  const int imposed = run.written;
  const QString& produced = run.last_output;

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
