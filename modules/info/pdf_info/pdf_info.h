// The PDF information window: drop or choose one file and see its page count, page sizes and
// rotations, or the five page boxes of a page. It writes nothing and takes no part in scripts.
#pragma once

#include "modules/info/pdf_info/pdf_info_report.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class drop_button;

class pdf_info : public QDialog {
  Q_OBJECT
public:
  static pdf_info* instance();
  static pdf_info* existing();
  ~pdf_info() override;

  // ---- Declared properties
  QString pdf_in;
  PdfAnalysis result;  // the last analysis (pc, page sizes, rotations, boxes, extremes, flags)

  // ---- Controls
  QPushButton* help_button = nullptr;
  QLabel* copyright_label = nullptr;
  QTabWidget* TabPanel1 = nullptr;
  QPushButton* PushButton16 = nullptr;  // "Select"
  QLineEdit* pdf_file = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Canvas1 = nullptr;
  QTextEdit* content = nullptr;
  drop_button* action_button = nullptr;  // "Analyze PDF": a drop target only
  QLabel* image_count = nullptr;
  QPushButton* view_bbox = nullptr;
  QPushButton* view_page = nullptr;
  QTreeWidget* property_list = nullptr;
  QLineEdit* page_no = nullptr;

  // ---- Handlers
  void help_button_Action();
  void PushButton16_Action();
  void action_button_DropObject(const QStringList& files);
  void action_button_DragEnter(const QStringList& files);
  void action_button_DragExit();
  void view_bbox_Action();
  void view_page_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // Reads pdf_in; an unreadable file is reported and leaves no results. Always true.
  bool analyze();
  void display_pages();

  // The report text as it stands (CR line ends), and whether it is left-aligned.
  QString report_text() const { return report_; }
  bool report_left_aligned() const { return left_aligned_; }

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  explicit pdf_info(QWidget* parent = nullptr);
  void set_report(const QString& text);
  void show_report_view();

  QString report_;
  bool left_aligned_ = false;
  bool opened_ = false;
  bool closed_ = false;
};
