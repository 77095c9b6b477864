// The splitting job: the blank-part check of a drop, the unit rows of the Value type, one writer
// run per listed file that goes on after a failure, the messages, the step chain, the script step
// and the opening of the result.
#include "modules/pages/split/split.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using script_mode::mode_is;

bool ends_in_unit(const QString& text) {
  const QString tail = text.right(2);
  for (const char* unit : {"in", "mm", "cm", "pt"})
    if (text.size() > 2 && tail.compare(QLatin1String(unit), Qt::CaseInsensitive) == 0) return true;
  return false;
}

} // namespace

void split::drop_files(const QStringList& files) {
  action_button->set_caption_color(QColor(0, 0, 0));
  if (files.isEmpty() || job_running()) return;
  int blanks = 0;
  for (const QString& r : part_rows())
    if (Module1::leading_number(r) == 0) ++blanks;
  if (blanks > 1) {
    Module1::msgbox(QStringLiteral("Only one blank part allowed."));
    return;
  }
  action_button_DropObject(files);
}

void split::do_action() {
  // Lengths typed with a unit become lengths in the preferred unit before the first file.
  if (val_type_button(2)->isChecked()) {
    const QStringList rows = part_rows();
    for (int r = 0; r < rows.size(); ++r)
      if (ends_in_unit(rows[r])) set_part_text(r, Module1::convert_units(rows[r]));
  }

  QString produced;
  int done = 0;
  for (int i = 0; i < Module1::files.size();) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    // An entry an earlier step left without a file ends the job here, silently.
    if (pdf_in.isEmpty()) return;
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();
    pdf_out.clear();
    const bool ok = run_writer(pdf_in, [this] { return pdf_out; }, [this] { return write_pdf(); });
    show_phase(action_caption());
    hide_progress();
    if (!ok) {
      // Not handed on, not counted, not opened.
      i = drop_failed_file(i);
      continue;
    }
    ++done;
    produced = pdf_out;
    if (!Module1::run_mode.isEmpty()) Module1::files[i] = pdf_out;
    ++i;
  }
  if (!mode_is("r") && done > 0) {
    Module1::msgbox(done == 1 ? QStringLiteral("Split ") + QFileInfo(produced).fileName() + QStringLiteral(" file created.")
                              : QString::number(done) + QStringLiteral(" split files created."));
  }
  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (mode_is("n") && done > 0) write_script();
  open_result(produced);
}
