// The page duplication window: chosen pages of each input repeated a number of times, as a whole
// block or page by page, other pages kept once or dropped; written beside the input as
// "<name>_duplicated.pdf".
//
// Files: duplicate.cpp (controls, handlers, job, script step, writers), duplicate_plan.cpp (the
// page sequence as a plain computation).
#pragma once

#include "shared/frame/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class page_list;

class duplicate : public module_window {
  Q_OBJECT
public:
  static duplicate* instance();
  static duplicate* existing();
  ~duplicate() override;

  QString pdf_in;
  QString pdf_out;  // input name up to ".pdf" + "_duplicated.pdf", beside it

  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;    // "PDF Filename"
  QLabel* Label11 = nullptr;   // drop hint
  QLabel* Canvas1 = nullptr;   // logo
  QLineEdit* times = nullptr;  // "2"
  QLabel* Label12 = nullptr;   // "Duplicate pages"
  QLabel* Label13 = nullptr;   // "times"
  page_list* pg_no = nullptr;
  QLabel* Label14 = nullptr;   // hint under pg_no
  QCheckBox* page_wise = nullptr;
  QCheckBox* delete_others = nullptr;

  void pg_no_TextChange();
  void Event_Open();
  void Event_Close();

  bool write_pdf_pages();
  void do_action() override;
  void load_script();
  void write_script();
  bool write_pdf();
  QString open_dialog_title() const override;

protected:
  void on_open() override { Event_Open(); }
  void on_close() override { Event_Close(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit duplicate(QWidget* parent = nullptr);
  // The one writer behind both methods.
  bool write(bool page_wise_order);
  bool opened_ = false;
};
