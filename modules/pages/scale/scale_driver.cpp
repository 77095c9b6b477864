// The scaling job: the checks made once before the first file, one writer run per listed file,
// the result message, the step chain, the script step and the opening of the result.
#include "modules/pages/scale/scale.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

} // namespace

bool scale::job_checks() {
  // A job needs a target: a width or a height (lengths or percentages), or the largest or smallest
  // page; every side given must be above 0 (a blank counts as given and reads 0).
  const bool percent = Percentage->isChecked();
  if (!percent && (max->isChecked() || min->isChecked())) return true;
  QLineEdit* w = percent ? p_width : s_width;
  QLineEdit* h = percent ? p_height : s_height;
  if (w->text().isEmpty() && h->text().isEmpty()) {
    Module1::msgbox(percent ? QStringLiteral("Please specify the width or the height as a percentage.")
                            : QStringLiteral("Please specify the page width or height, or tick Maximum or Minimum."));
    return false;
  }
  for (QLineEdit* f : {w, h}) {
    if (f->text().isEmpty()) continue;
    const double v = percent ? Module1::leading_number(f->text())
                             : script_step::length_points(f);
    if (!(v > 0)) {
      Module1::msgbox(QStringLiteral("Width and Height must be greater than 0."));
      return false;
    }
  }
  return true;
}

void scale::do_action() {
  if (!Module1::files.isEmpty() && !Module1::files.first().isEmpty() && !job_checks()) return;

  // The writer writes over an earlier output only when it succeeds, so nothing is removed after a failure.
  const EachFile run = run_each_file(
      pdf_in, pdf_out, [] { return QString(); }, [this] { return write_pdf(); }, {},
      [this] {
        show_phase(action_caption());
        hide_progress();
      });
  if (run.ended) return;
  const int written = run.written;
  const QString& produced = run.last_output;

  if (run.last_ok && !mode_is("r")) {
    if (written == 1)
      Module1::msgbox(QStringLiteral("Scaled ") + QFileInfo(produced).fileName() + QStringLiteral(" file created."));
    else
      Module1::msgbox(QString::number(written) + QStringLiteral(" files scaled."));
  }
  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}
