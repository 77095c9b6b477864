// The resize job: the checks made once before the first file, one writer run per listed file,
// the result message, the step chain, the script step and the opening of the result.
#include "modules/pages/resize/resize.h"

#include "shared/controls/measure_n.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

} // namespace

double resize::length_points(const QLineEdit* field) const { return script_step::length_points(field); }

bool resize::job_checks() {
  if (!as_bleed->isChecked() && !set_size->isChecked()) {
    for (measure_n* f : {topm, bottomm, leftm, rightm}) {
      if (f->text().contains(QLatin1Char('W'), Qt::CaseInsensitive) ||
          f->text().contains(QLatin1Char('M'), Qt::CaseInsensitive)) {
        Module1::msgbox(QStringLiteral("Margin details not available"));
        return false;
      }
    }
  }
  // A typed size of 0 or less would give pages the PDF layer refuses; nothing is started then.
  if (set_size->isChecked() && !max->isChecked() && !min->isChecked() &&
      (!(length_points(leftm) > 0) || !(length_points(rightm) > 0))) {
    Module1::msgbox(QStringLiteral("Width and Height must be greater than 0."));
    return false;
  }
  return true;
}

void resize::do_action() {
  // The checks come before the first file (an empty list has nothing to check).
  if (!Module1::files.isEmpty() && !Module1::files.first().isEmpty() && !job_checks()) return;

  const EachFile run = run_each_file(
      pdf_in, pdf_out, [this] { return pdf_out; },
      [this]() -> bool {
        show_phase(QStringLiteral("Reading PDF"));
        bool ok = false;
        if (set_size->isChecked()) ok = write_pdf_set();
        if (as_bleed->isChecked()) ok = write_pdf_bleed();
        if (!set_size->isChecked() && !as_bleed->isChecked()) ok = write_pdf();
        return ok;
      },
      {},
      [this] {
        show_phase(action_caption());
        hide_progress();
        pdf_file->setText(QString());
      });
  if (run.ended) return;
  const int written = run.written;
  const QString& produced = run.last_output;

  if (run.last_ok && !mode_is("r")) {
    if (written == 1)
      Module1::msgbox(QStringLiteral("Resized ") + QFileInfo(produced).fileName() + QStringLiteral(" file created."));
    else
      Module1::msgbox(QString::number(written) + QStringLiteral(" files resized"));
  }

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}
