/*
 * Lets a table take dropped files and hands their paths on through a signal. Enter, move and drop
 * events share one filter, accepted_files. A drag is accepted as soon as one of its files is a PDF
 * or JPEG, and files of other types are left out of what files_dropped carries.
 */
#include "script/script_file_table.h"

#include "shared/file_types.h"
#include "shared/frame/drop_button.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

script_file_table::script_file_table(QWidget* parent) : QTableWidget(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
}

QStringList script_file_table::accepted_files(const QMimeData* data) {
  QStringList out;
  for (const QString& f : drop_button::local_files(data))
    if (FileTypes1::Pdf().matches(f) || FileTypes1::Jpeg().matches(f)) out << f;
  return out;
}

QStringList script_file_table::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

void script_file_table::dragEnterEvent(QDragEnterEvent* event) {
  if (!accepted_files(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void script_file_table::dragMoveEvent(QDragMoveEvent* event) {
  if (!accepted_files(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

// The base class handler is not called, so the table inserts no items of its own.
void script_file_table::dropEvent(QDropEvent* event) {
  const QStringList files = accepted_files(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit files_dropped(files);
}
