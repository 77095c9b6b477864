// The combining window: it keeps its own list of PDF files and runs one operation over the whole
// list: concatenation (mode 0), interleaving (1), each file with the last (2), inserting (3) or
// replacing pages (4), merging the last file behind or in front (5), joining the last file's page
// on a side (6), or joining corresponding pages (7). Ticking one operation box chooses the mode.
//
// Files: combine_window.cpp (controls, open/close), combine_list.cpp (the file list and its
// buttons), combine_choices.cpp (operation boxes, do_clear), combine_driver.cpp (do_action),
// combine_script.cpp (script step), combine_writers.cpp (the seven writers), combine_plan.cpp
// (page plans as pure functions).
#pragma once

#include "shared/frame/module_window.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class combine : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static combine* instance();
  // The instance when one exists, else nullptr (never builds one).
  static combine* existing();
  ~combine() override;

  // ---- Declared properties
  QString pdf_out;         // output of the last operation (absolute path); empty before the first
  int crow = 0;            // the current row of file_list
  QStringList file_names;  // constant-file entries of the job being recorded ("name^path" or "^^")
  int file_count = 0;      // constant marks set by clicks less those cleared
  int choice = 0;          // combine mode of the current job, 0..7

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress)
  QTabWidget* TabPanel1 = nullptr;
  QTreeWidget* file_list = nullptr;   // name cell (bold: marked), native path cell
  QPushButton* PushButton1 = nullptr; // "-"
  QPushButton* PushButton2 = nullptr; // "^"
  QPushButton* PushButton3 = nullptr; // "v"
  QPushButton* PushButton4 = nullptr; // "Select files to combine"
  QPushButton* PushButton5 = nullptr; // "C"
  QCheckBox* name_sort = nullptr;     // "Sort by File name"
  QCheckBox* constant = nullptr;      // "Constant Files" (shown only while recording)
  QCheckBox* odd_even = nullptr;      // mode 1
  QCheckBox* last_insert = nullptr;   // mode 3
  QLineEdit* after = nullptr;
  QLineEdit* replace_page = nullptr;
  QCheckBox* last_replace = nullptr;  // mode 4
  QLabel* Label1 = nullptr;           // "with Second PDF"
  QCheckBox* back_ground = nullptr;   // mode 5
  QCheckBox* fore_ground = nullptr;   // mode 5
  QCheckBox* last_pdf = nullptr;      // mode 2
  QLabel* Label2 = nullptr;           // "e.g. 5 or 10-15"
  QCheckBox* left_side = nullptr;     // mode 6
  QCheckBox* top_side = nullptr;
  QLabel* Label3 = nullptr;           // "Join Last PDF on"
  QCheckBox* right_side = nullptr;
  QCheckBox* bottom_side = nullptr;
  QLabel* Label4 = nullptr;           // "Join Last PDF on"
  QCheckBox* join_hor = nullptr;      // mode 7
  QCheckBox* join_ver = nullptr;
  QCheckBox* add_blank = nullptr;     // option of mode 0

  // ---- The list's rows
  int row_count() const;
  QString row_name(int row) const;
  QString row_path(int row) const;
  bool row_bold(int row) const;
  void set_row_bold(int row, bool bold);
  void add_row(const QString& name, const QString& path);
  // A row for a file, as a drop adds it: its name and its native path.
  void add_file_row(const QString& path);
  void sort_rows();

  // ---- Handlers
  void file_list_DropObject(const QStringList& files);
  bool file_list_CellClick(int row, int column);
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void PushButton5_Action();
  void odd_even_Action();
  void last_insert_Action();
  void last_replace_Action();
  void back_ground_Action();
  void fore_ground_Action();
  void last_pdf_Action();
  void left_side_Action();
  void top_side_Action();
  void right_side_Action();
  void bottom_side_Action();
  void join_hor_Action();
  void join_ver_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  void do_action() override;
  void load_script();
  void write_script();
  bool do_combine();
  bool do_int();
  bool do_last_pdf();
  bool do_insert_replace(const QString& mode);
  void do_clear();
  bool do_bg();
  bool do_join();
  bool do_attach();

  // The operation boxes in the order of the mode table.
  QList<QCheckBox*> operation_boxes() const;
  // The mode the ticked boxes choose (the highest ticked group wins).
  int mode_from_boxes() const;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit combine(QWidget* parent = nullptr);
  void build_controls();
  void place_controls();
  void connect_handlers();
  // The shared rule of the operation boxes' handlers.
  void operation_ticked(QCheckBox* box, QLineEdit* field);
  // The rows' native paths, in list order.
  QStringList input_paths() const;
  // Opens every listed file (handles in list order) and names none of them as an output; false
  // after the message. Each writer runs this before it starts its first output.
  bool open_inputs(const QStringList& outputs, QList<int>& handles, QList<int>& counts);
  // Finishes the current output; false after "Unable to write" when it cannot be written.
  bool close_output(const QString& path);
  // The common end of every writer: caption at rest, bar hidden, the output handed on.
  bool finish(bool ok);

  QWidget* page_ = nullptr;
};
