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
  // The end message comes with the last file, before the action button is put back at rest.
  int tiled = 0;
  const EachFile run = run_each_file(
      pdf_in, pdf_out, [this] { return pdf_out; },
      [this] {
        const bool ok = write_pdf();
        Module1::pdf_object().CloseImportFile();
        return ok;
      },
      [this, &tiled](int i) {
        ++tiled;
        if (i == Module1::files.size() - 1 && !mode_is("r")) {
          if (Module1::files.size() == 1)
            Module1::msgbox(QStringLiteral("Tiled ") + QFileInfo(pdf_out).fileName() + QStringLiteral(" file created."));
          else
            Module1::msgbox(QString::number(tiled) + QStringLiteral(" files tiled."));
        }
      },
      [this] {
        action_button->setText(QStringLiteral("Tiled Pages"));
        action_button->repaint();
        hide_progress();
      });
  if (run.ended) return;
  const QString& produced = run.last_output;

  if (Module1::run_mode.isEmpty()) pdf_file->clear();
  close_when_replay_waits();
  if (mode_is("n")) write_script();
  open_result(produced);
}
