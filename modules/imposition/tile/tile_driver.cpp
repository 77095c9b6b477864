// The tiling job: the writer once per listed file, one end message, the step chain, the script
// step and the opening of the result.
#include "modules/imposition/tile/tile.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_mode.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

using script_mode::mode_is;

}  // namespace

void tile::do_action() {
  int tiled = 0;
  QString produced;  // the last output this job wrote
  for (int i = 0; i < Module1::files.size();) {
    pdf_in = Module1::files[i];
    pdf_file->clear();
    if (pdf_in.isEmpty()) return;  // an empty entry ends the job
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();

    pdf_out.clear();
    const bool ok = run_writer(pdf_in, [this] { return pdf_out; }, [this] { return write_pdf(); });
    if (ok) {
      ++tiled;
      produced = pdf_out;
      if (i == Module1::files.size() - 1 && !mode_is("r")) {
        if (Module1::files.size() == 1)
          Module1::msgbox(QStringLiteral("Tiled ") + QFileInfo(pdf_out).fileName() + QStringLiteral(" file created."));
        else
          Module1::msgbox(QString::number(tiled) + QStringLiteral(" files tiled."));
      }
    }
    if (Module1::run_mode.isEmpty()) {
      action_button->setText(QStringLiteral("Tiled Pages"));
      action_button->repaint();
      hide_progress();
    }
    Module1::pdf_object().CloseImportFile();
    if (ok) {
      if (!Module1::run_mode.isEmpty()) Module1::files[i] = pdf_out;
      ++i;
    } else {
      // A refused file goes no further: not handed to the next step, not counted, not opened.
      i = drop_failed_file(i);
    }
  }

  if (Module1::run_mode.isEmpty()) pdf_file->clear();
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}
