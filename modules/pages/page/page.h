// The page extraction window: the user picks one of nine page operations (select, even, odd,
// reverse, interleave, delete, split into files, calendar order, black-and-white / colour
// separation), fills in what it takes and drops or chooses PDF files; each file is run through
// the operation and reported.
//
// Files: page_window.cpp (controls, opening, option handlers), page_driver.cpp (do_action and the
// script step), page_writer.cpp (get_select_pages), page_split.cpp (get_split_pages), page_bw.cpp
// (bw_color), page_order.h (the page plans as plain computations).
#pragma once

#include "shared/frame/module_window.h"

#include <QRadioButton>
#include <QString>
#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// One of the nine operation buttons; its Index tells the operation.
class even_odd : public QRadioButton {
public:
  even_odd(int index, const QString& caption, QWidget* parent) : QRadioButton(caption, parent), Index(index) {}
  const int Index;
};

class page : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static page* instance();
  // The instance when one exists, else nullptr (never builds one).
  static page* existing();
  ~page() override;

  // ---- Declared properties
  QString pdf_in;     // the file being worked on (absolute path)
  QString pdf_out;    // output of the last page-order operation of this window
  int ex_index = 0;   // Index of the operation button last ticked
  int cfn = 0;        // position in Module1::files of the file being worked on

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;        // "PDF Filename"
  QLabel* Label11 = nullptr;       // drop hint
  QLineEdit* ex_pages = nullptr;   // page list or split rule
  QLabel* Label13 = nullptr;       // hint under ex_pages
  QCheckBox* last_page = nullptr;  // "Last Page"
  QCheckBox* back = nullptr;       // "Include Back"
  QLineEdit* inter_pages = nullptr;  // "Sections"
  QLabel* sec_label = nullptr;     // "Sections"
  QButtonGroup* even_odd_group = nullptr;
  // The operation button of that Index (0..8), or nullptr.
  ::even_odd* even_odd(int index) const;

  // ---- Handlers
  void even_odd_Action(int index);
  void ex_pages_GotFocus();
  void ex_pages_KeyUp(const QString& key);
  void last_page_Action();
  void back_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  void do_action() override;
  void write_script();
  void load_script();
  // Page-order operation ("s", "e", "o", "r", "i", "d", "c") on pdf_in; false after its message.
  bool get_select_pages(const QString& mode);
  // Split of pdf_in into the folder "Pages from " + stem; false after its message.
  bool get_split_pages();
  // Separation of pdf_in into stem_Black.pdf and stem_Color.pdf; false after its message.
  bool bw_color();

  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit page(QWidget* parent = nullptr);
  void build_controls();
  // Opens pdf_in as the import file; false after "Unable to open " + name and the reason.
  bool open_input(int* handle = nullptr);

  std::array<::even_odd*, 9> buttons_{};
  bool opened_ = false;
};
