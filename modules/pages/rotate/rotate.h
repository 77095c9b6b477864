// The rotation window: turns chosen pages of each dropped or chosen PDF by an angle (or every page to
// landscape or portrait) by changing only their /Rotate, or mirrors them left to right or top to
// bottom by redrawing each page as it shows.
//
// Files: rotate_window.cpp (controls, layout, handlers, open), rotate_writer.cpp (write_pdf,
// write_pdf_flip), rotate_driver.cpp (do_action), rotate_script.cpp (script step), rotate_plan.cpp
// (rotation arithmetic).
#pragma once

#include "shared/frame/module_window.h"

#include <QString>
#include <array>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QRadioButton;
class QTabWidget;
class page_list;

class rotate : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static rotate* instance();
  // The instance when one exists, else nullptr (never builds one).
  static rotate* existing();
  ~rotate() override;

  // ---- Declared properties
  QString pdf_in;   // the file in work (absolute path)
  QString pdf_out;  // its output ("_rotated.pdf" or "_flipped.pdf" beside it), set by the writer
  int sindex = 0;   // index of the page choice chosen last

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress, pdf_file)
  QTabWidget* TabPanel1 = nullptr;
  QFrame* Placard1 = nullptr;     // frames rotate_flip
  QFrame* Placard2 = nullptr;     // frames hor_ver (Flip mode only)
  QLabel* Label12 = nullptr;      // "Rotate"
  QComboBox* rot = nullptr;       // "90", "180", "270"
  page_list* ex_pages = nullptr;
  QLabel* Label13 = nullptr;      // "e.g. 1,5-7,10"
  QLabel* Label1 = nullptr;       // "PDF Filename"
  QLabel* Label11 = nullptr;      // drop hint

  // The three radio sets, by index: rotate_flip 0 "Rotate", 1 "Flip"; hor_ver 0 "Horizontal",
  // 1 "Vertical"; sides 0 "Odd Pages", 1 "Even Pages", 2 "All Pages", 3 "Select Pages",
  // 4 "Landscape", 5 "Portrait". nullptr outside the set.
  QRadioButton* rotate_flip(int index) const;
  QRadioButton* hor_ver(int index) const;
  QRadioButton* sides(int index) const;
  // Turns a member on or off as code does: a member turned on runs its set's handler, also when it
  // was on already.
  void set_member(const QString& set, int index, bool on);

  // ---- Handlers
  void sides_Action(int index);
  void ex_pages_GotFocus();
  void rotate_flip_Action(int index);
  void hor_ver_Action(int index);
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // Rotation writer: only /Rotate of the chosen pages changes. False after its own message.
  bool write_pdf();
  // Flip writer: every page redrawn as it shows, chosen pages mirrored. False after its own message.
  bool write_pdf_flip();
  void do_action() override;
  void write_script();
  void load_script();
  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit rotate(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  QString mode_caption() const;
  // Opens pdf_in as the import file; false after "Unable to open".
  bool open_input(int& pages);
  // Writes the output; false after "Unable to write".
  bool close_output();

  std::array<QRadioButton*, 2> rotate_flip_{};
  std::array<QRadioButton*, 2> hor_ver_{};
  std::array<QRadioButton*, 6> sides_{};
  QButtonGroup* rotate_flip_group_ = nullptr;
  QButtonGroup* hor_ver_group_ = nullptr;
  QButtonGroup* sides_group_ = nullptr;
};
