// The un-imposition window: imposed spreads (two book pages side by side or one above the other,
// laid out for saddle stitching or for sections sewn for perfect binding) are cut back into single
// pages in reading order, written beside the input as "<name>_perfect.pdf". No launcher button
// opens it: a replayed script step does.
//
// Files: ss_perfect_window.cpp (controls, handlers, job loop, script step), ss_perfect_writer.cpp
// (the spread splitter), ss_perfect_plan.cpp (sections and pair list as plain computations).
#pragma once

#include "shared/frame/module_window.h"

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

class ss_perfect : public module_window {
  Q_OBJECT
public:
  static ss_perfect* instance();
  static ss_perfect* existing();
  ~ss_perfect() override;

  // ---- Declared properties
  QString pdf_in;
  QString pdf_out;           // input name up to ".pdf" + "_perfect.pdf", beside it
  int crow = 0;
  QList<int> ipage;          // book page on each half of each spread, two per spread
  QList<double> p_w, p_h;    // per input page (entry 0 a placeholder): size as shown, points
  QList<int> p_r;            // per input page: rotation as the file gives it

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;      // "PDF Filename"
  QLabel* Label11 = nullptr;     // drop hint
  QLabel* Canvas1 = nullptr;
  QRadioButton* ss_or_perfect_[2] = {nullptr, nullptr};  // "Saddle Stitch", "Section Sewed Perfect"
  QWidget* Placard1 = nullptr;
  QRadioButton* hor_ver_[2] = {nullptr, nullptr};        // "Horizontal", "Vertical"
  QLineEdit* ex_pages = nullptr;  // section breakup
  QLabel* Label13 = nullptr;      // example under ex_pages
  QLabel* Label14 = nullptr;      // "Section Breakup"
  QCheckBox* last_rotate = nullptr;

  QRadioButton* ss_or_perfect(int index) const { return ss_or_perfect_[index]; }
  QRadioButton* hor_ver(int index) const { return hor_ver_[index]; }

  // ---- Handlers
  void ss_or_perfect_Action(int index);
  void hor_ver_Action(int index);
  void Event_Open();
  void Event_Close();

  // ---- Methods
  bool split_objects_hor();
  bool split_objects_ver();
  void write_script();
  void load_script();
  void do_action() override;
  QString open_dialog_title() const override;

protected:
  void on_open() override { Event_Open(); }
  void on_close() override { Event_Close(); }

private:
  explicit ss_perfect(QWidget* parent = nullptr);
  // The one splitter behind both methods.
  bool split_objects(bool horizontal);
  QString rest_caption() const;
  bool opened_ = false;
};
