// The blank PDF window: writes a PDF of N blank pages of one size where the user chooses. It
// starts from no input; while a script runs its new file becomes the next step's only input.
#pragma once

#include "shared/frame/module_window.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class measure;

class blank_pdf : public module_window {
  Q_OBJECT
public:
  static blank_pdf* instance();
  static blank_pdf* existing();
  ~blank_pdf() override;

  QString pdf_out;  // the file chosen by the latest job; empty after a cancel

  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Canvas1 = nullptr;
  QLabel* Label13 = nullptr;
  measure* page_width = nullptr;
  QLabel* Label14 = nullptr;
  measure* page_height = nullptr;
  QLabel* Label15 = nullptr;
  QLineEdit* page_nos = nullptr;
  QLabel* Label16 = nullptr;
  QLabel* Label17 = nullptr;

  void Event_Open();
  void Event_Close();
  void do_action() override;
  void write_script();
  void load_script();

protected:
  void on_open() override { Event_Open(); }
  void on_close() override { Event_Close(); }
  // Its help window stays open when the window closes.
  bool closes_help_on_close() const override { return false; }
  // Its job starts from no input file.
  bool script_needs_files() const override { return false; }

private:
  explicit blank_pdf(QWidget* parent = nullptr);
  bool opened_ = false;
};
