// The blank-page window: each input is written again with blank pages at its beginning, at its
// end, after listed pages or after every N pages, beside it as "<name>_blank.pdf". The count
// fields keep the fixed places and the repeated insertion apart as the user types.
//
// Files: blank_page.cpp (controls, handlers, job, script step), blank_page_plan.cpp (where the
// blank pages go, as a plain computation).
#pragma once

#include "shared/frame/module_window.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class page_list;

class blank_page : public module_window {
  Q_OBJECT
public:
  static blank_page* instance();
  static blank_page* existing();
  ~blank_page() override;

  QString pdf_in;
  QString pdf_out;  // input name without its extension + "_blank.pdf", beside it

  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;   // "PDF Filename"
  QLabel* Label11 = nullptr;  // drop hint
  QLabel* Label12 = nullptr;
  QLineEdit* fblanks = nullptr;
  QLabel* Label13 = nullptr;
  QLabel* Label14 = nullptr;
  QLineEdit* lblanks = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label16 = nullptr;
  QLineEdit* ablanks = nullptr;
  QLabel* Label17 = nullptr;
  page_list* pg_after = nullptr;
  QLabel* vlabel1 = nullptr;  // "pages after every" / "page after every"
  QLineEdit* vblanks = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* Label20 = nullptr;  // "e.g. 10,20,25,L-1"
  QLabel* Canvas1 = nullptr;
  QLineEdit* vpage = nullptr;
  QLabel* vlabel2 = nullptr;  // "pages" / "page"

  void fblanks_TextChange();
  void lblanks_TextChange();
  void ablanks_TextChange();
  void vblanks_TextChange();
  void vpage_TextChange();
  void Event_Open();
  void Event_Close();

  void load_script();
  void write_script();
  void do_action() override;
  QString open_dialog_title() const override;

protected:
  void on_open() override { Event_Open(); }
  void on_close() override { Event_Close(); }

private:
  explicit blank_page(QWidget* parent = nullptr);
  bool write_file();
  bool opened_ = false;
  bool stop_job_ = false;  // the interval check refused a file: the whole job ends
};
