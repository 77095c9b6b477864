// The single-copy job: checks, one writer run per listed file (going on after a failure), the end
// message, the step chain, the script step and the opening of the result.
#include "modules/imposition/single_copy/single_copy.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

}  // namespace

bool single_copy::precheck() { return sheet_fields::sizes_given(sheet_controls(), auto_); }

QString single_copy::open_dialog_title() const {
  return QStringLiteral("Select PDF files to be imposed for Single Copy");
}

bool single_copy::job_checks() { return sheet_fields::job_checks(sheet_controls(), auto_); }

void single_copy::do_action() {
  if (!job_checks()) return;

  // The end message comes with the last file, before the action button is put back at rest.
  int imposed = 0;
  const EachFile run = run_each_file(
      pdf_in, pdf_out, [this] { return pdf_out; }, [this] { return write_pdf(); },
      [this, &imposed](int i) {
        ++imposed;
        if (i == Module1::files.size() - 1 && !mode_is("r")) {
          if (imposed == 1)
            Module1::msgbox(QStringLiteral("Imposed PDF ") + QFileInfo(pdf_out).fileName() + QStringLiteral(" created."));
          else
            Module1::msgbox(QString::number(imposed) + QStringLiteral(" files imposed for single copy."));
        }
      });
  if (run.ended) return;
  const QString& produced = run.last_output;

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) {
    write_script();
    // The window stays open while a script is recorded: it must not keep the writer's last caption.
    reset_action_button();
  }
  open_result(produced);
}
