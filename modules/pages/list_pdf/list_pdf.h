// The PDF list window: collects PDF files with their sides and pages, keeps totals, and prints the
// list as a PDF report saved where the user chooses.
#pragma once

#include "shared/frame/module_window.h"

#include <QTreeWidget>

class QLabel;
class QLineEdit;
class QTabWidget;

// The file list: a list that takes dropped PDF files.
class pdf_drop_list : public QTreeWidget {
  Q_OBJECT
public:
  explicit pdf_drop_list(QWidget* parent = nullptr);
signals:
  void files_dropped(const QStringList& files);
protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class list_pdf : public module_window {
  Q_OBJECT
public:
  static list_pdf* instance();
  static list_pdf* existing();
  ~list_pdf() override;

  int crow = 0;     // the current row, on which "-", "^" and "v" act
  QString pdf_out;  // the report's file, as chosen in the save dialog

  QTabWidget* TabPanel1 = nullptr;
  pdf_drop_list* file_list = nullptr;
  QPushButton* PushButton1 = nullptr;  // "-"
  QPushButton* PushButton2 = nullptr;  // "^"
  QPushButton* PushButton3 = nullptr;  // "v"
  QPushButton* PushButton4 = nullptr;  // "Select files to list"
  QLabel* Canvas1 = nullptr;
  QPushButton* PushButton5 = nullptr;  // "C"
  QLabel* total_pages = nullptr;
  QLabel* total_label1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* pages_per_side = nullptr;
  QLabel* total_sides = nullptr;
  QLabel* total_pdfs = nullptr;
  QLabel* total_label2 = nullptr;

  void file_list_DropObject(const QStringList& files);
  void file_list_CellClick(int row, int column);
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void PushButton5_Action();
  void pages_per_side_TextChange();
  void Event_Open();
  void Event_Close();
  void do_action() override;

  // Column texts of row `row` (0-based), for tests and the report.
  QString cell(int row, int column) const;
  int row_count() const;

protected:
  void on_open() override { Event_Open(); }
  void on_close() override { Event_Close(); }

private:
  explicit list_pdf(QWidget* parent = nullptr);
  // Counts each file's pages and appends its row; `by_name` sets pages per side from each name
  // first. Files that cannot be read are left out and named in one message.
  void add_files(const QStringList& files, bool by_name);
  void write_totals();
  void renumber();
  void swap_rows(int a, int b);
  double per_side() const;
  bool opened_ = false;
};
