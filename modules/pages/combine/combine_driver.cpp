// The combining job: the constant rows noted for the step, the mode from the ticked box, one
// writer over the list, the result message, then the list emptied, the step recorded, the options
// reset and the result opened.
#include "modules/pages/combine/combine.h"

#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

using script_mode::mode_is;

const char* const kFailure[] = {
    "Unable to combine PDFs",        "Unable to interleave PDFs",      "Unable to interleave last PDF",
    "Unable to insert pages PDF",    "Unable to replace pages in PDF", "Unable to merge PDFs",
    "Unable to join PDFs",           "Unable to join PDFs",
};

// What the operation box of a mode that needs two files says when the list holds fewer.
QString two_files_message(int mode) {
  switch (mode) {
    case 2: return QStringLiteral("Atlease two files should be selected.");
    case 3:
    case 4: return QStringLiteral("Two files should be selected.");
    default: return QStringLiteral("Atleast two files should be selected.");
  }
}

} // namespace

void combine::do_action() {
  file_names.clear();
  Module1::files.clear();
  if (mode_is("n")) {
    for (int i = 0; i < row_count(); ++i)
      file_names << (row_bold(i) ? row_name(i) + QStringLiteral("^") + row_path(i) : QStringLiteral("^^"));
  }
  choice = mode_from_boxes();

  bool ok = false;
  const int rows = row_count();
  if (rows == 0) {
    ok = false;
  } else if (rows < 2 && choice >= 2 && choice <= 6) {
    // The list was shortened after the box was ticked, or a replayed step brought too few files.
    Module1::msgbox(two_files_message(choice));
  } else {
    ok = run_writer(row_path(0), [] { return QString(); }, [this]() -> bool {
      switch (choice) {
        case 1: return do_int();
        case 2: return do_last_pdf();
        case 3: return do_insert_replace(QStringLiteral("i"));
        case 4: return do_insert_replace(QStringLiteral("r"));
        case 5: return do_bg();
        case 6: return do_join();
        case 7: return do_attach();
        default: return do_combine();
      }
    });
  }
  if (!ok) Module1::files.clear();
  show_phase(action_caption());
  hide_progress();

  const QString name = QFileInfo(pdf_out).fileName();
  if (ok && !mode_is("r")) {
    const int n = row_count();
    switch (choice) {
      case 0: Module1::msgbox(QString::number(n) + QStringLiteral(" PDFs combined in ") + name); break;
      case 1: Module1::msgbox(QStringLiteral("Interleaved PDF named ") + name + QStringLiteral(" created.")); break;
      case 2: Module1::msgbox(QString::number(n - 1) + QStringLiteral(" combined PDFs created.")); break;
      case 3: Module1::msgbox(QStringLiteral("Inserted PDF named ") + name + QStringLiteral(" created.")); break;
      case 4: Module1::msgbox(QStringLiteral("Replaced PDF named ") + name + QStringLiteral(" created.")); break;
      case 5: Module1::msgbox(QStringLiteral("Merged PDF named ") + name + QStringLiteral(" created.")); break;
      default: Module1::msgbox(QStringLiteral("Joined PDF named ") + name + QStringLiteral(" created.")); break;
    }
  } else if (!ok) {
    Module1::msgbox(QString::fromLatin1(kFailure[choice]));
  }

  file_list->clear();
  if (mode_is("n")) write_script();
  do_clear();
  close_when_replay_waits();
  // Only a job that wrote its output opens it.
  if (ok) open_result(pdf_out);
}
