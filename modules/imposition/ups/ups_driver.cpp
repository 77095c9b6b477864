// The N-up job: checks, one writer run per listed file, the result message, the step chain,
// the script step and the opening of the result.
#include "modules/imposition/ups/ups.h"
#include "modules/imposition/ups/ups_layout.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>

namespace {

using script_mode::mode_is;

} // namespace

bool ups::precheck() { return sheet_fields::sizes_given(sheet_controls(), auto_); }

QString ups::open_dialog_title() const { return QStringLiteral("Select PDF files to be modified"); }

bool ups::job_checks() { return sheet_fields::job_checks(sheet_controls(), auto_); }

void ups::do_action() {
  if (!job_checks()) return;

  QString produced;  // the last output this job wrote
  for (int i = 0; i < Module1::files.size(); ++i) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();

    const QString input = pdf_in;
    pdf_out.clear();  // a writer that gives up early must not leave the last file's output named
    const QString expected = output_path(input, QStringLiteral("_ups.pdf"));
    const bool ok = run_writer(
        input, [this, &expected] { return pdf_out.isEmpty() ? expected : pdf_out; },
        [this, &input]() -> bool {
          if (turn->isChecked()) return write_turn(input);
          if (tumble->isChecked()) return write_tumble(input);
          return write_pdf(input);
        });

    if (!ok) {
      reset_action_button();
      // The failed file goes no further: it is not handed to the next script step.
      drop_failed_file(i);
      return;
    }

    produced = pdf_out;
    if (i == Module1::files.size() - 1 && !mode_is("r")) {
      const QString out_name = QFileInfo(pdf_out).fileName();
      if (Module1::files.size() == 1) {
        if (!mixed->isChecked())
          Module1::msgbox(out_name + QStringLiteral(" file created with ") + QString::number(ocol) +
                          QStringLiteral(" columns and ") + QString::number(orow) + QStringLiteral(" rows."));
        else
          Module1::msgbox(out_name + QStringLiteral(" file created with ") + QString::number(total) +
                          QStringLiteral(" cards."));
      } else {
        Module1::msgbox(QString::number(Module1::files.size()) + QStringLiteral(" files imposed."));
      }
    }
    if (!Module1::run_mode.isEmpty())
      Module1::files[i] = pdf_out;
    else
      reset_action_button();
  }

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) {
    write_script();
    reset_action_button();
  }
  open_result(produced);
}
