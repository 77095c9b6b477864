// The Files to Process list: a two-column table (name, full path) that takes dropped PDF and JPEG
// files. It only reports the drop; the script window adds the rows.
#pragma once

#include <QStringList>
#include <QTableWidget>

class QMimeData;

class script_file_table : public QTableWidget {
  Q_OBJECT
public:
  explicit script_file_table(QWidget* parent = nullptr);

  // The files of a drag that the list takes (PDF and JPEG files), in drag order.
  static QStringList accepted_files(const QMimeData* data);

signals:
  void files_dropped(const QStringList& files);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QStringList mimeTypes() const override;
};
