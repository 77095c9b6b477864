// The big action button of a module window: a push button that takes dropped files and carries a
// progress bar inside it. It only reports what happens; the window decides what to do.
#pragma once

#include <QPushButton>
#include <QStringList>

class QMimeData;

class drop_button : public QPushButton {
  Q_OBJECT
public:
  explicit drop_button(const QString& caption, QWidget* parent = nullptr);

  // The local files a drag carries, in drag order (empty when it carries none).
  static QStringList local_files(const QMimeData* data);
  // Of those, the ones of the accepted file type (".pdf" in any letter case).
  static QStringList pdf_files(const QMimeData* data);

  // Text colour of the caption (black at rest, green / red while something is dragged over it).
  void set_caption_color(const QColor& color);
  QColor caption_color() const;

signals:
  void drag_entered(const QMimeData* data);
  void drag_left();
  void files_dropped(const QStringList& files);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
