/*
 * Turns drag events on a push button into signals that carry the dragged data or the dropped PDF
 * paths. Entering is reported for any drag, while moving and dropping are accepted only when
 * pdf_files finds something in it.
 */
#include "shared/frame/drop_button.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPalette>
#include <QUrl>

drop_button::drop_button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAcceptDrops(true);
  set_caption_color(Qt::black);
}

QStringList drop_button::local_files(const QMimeData* data) {
  QStringList out;
  // Null data counts as a drag without files; web addresses among the URLs are skipped below.
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) out << QFileInfo(url.toLocalFile()).absoluteFilePath();
  }
  return out;
}

QStringList drop_button::pdf_files(const QMimeData* data) {
  QStringList out;
  for (const QString& f : local_files(data)) {
    if (QFileInfo(f).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) out << f;
  }
  return out;
}

void drop_button::set_caption_color(const QColor& color) {
  QPalette p = palette();
  // ButtonText is the role that caption_color reads back, so both must keep using it.
  p.setColor(QPalette::ButtonText, color);
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
  update();
}

QColor drop_button::caption_color() const { return palette().color(QPalette::ButtonText); }

void drop_button::dragEnterEvent(QDragEnterEvent* event) {
  emit drag_entered(event->mimeData());
  // Accepted so that the leave event comes and resets the colour; only PDF files can be dropped.
  event->acceptProposedAction();
}

void drop_button::dragMoveEvent(QDragMoveEvent* event) {
  // One PDF among other files is enough; dropEvent then passes on only the PDFs.
  if (isEnabled() && !pdf_files(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void drop_button::dragLeaveEvent(QDragLeaveEvent* event) {
  emit drag_left();
  event->accept();
}

void drop_button::dropEvent(QDropEvent* event) {
  const QStringList files = pdf_files(event->mimeData());
  if (files.isEmpty()) {
    // A drop ends the drag without a leave event, so this signal lets the window reset the caption
    // colour.
    emit drag_left();
    event->ignore();
    return;
  }
  // Accepted before the signal, since a directly connected slot may run a whole job before emit
  // returns.
  event->acceptProposedAction();
  emit files_dropped(files);
}
