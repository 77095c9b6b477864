// The script window: lists the scripts of the scripts folder, shows the selected script's
// description and steps, creates, deletes, exports and imports scripts, starts a recording, collects
// the files to process and replays the selected script over them, once or in batches.
#pragma once

#include "script/script_text.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class script_file_table;

class script : public QDialog {
  Q_OBJECT
public:
  // The one script window, created (controls, then its opening) when there is none.
  static script* instance();
  // The open window, or nullptr.
  static script* existing();
  ~script() override;

  // ---- Controls, in the order they are created
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Canvas1 = nullptr;
  QComboBox* scripts = nullptr;            // "Select a Script", then one row per script
  QPushButton* add_button = nullptr;       // "Add Script"
  QLineEdit* new_script = nullptr;
  QTableWidget* sequence = nullptr;        // "Script Sequence"
  QPushButton* execute_button = nullptr;   // "Execute Script"
  QPushButton* delete_button = nullptr;    // "Delete"
  QPushButton* record_button = nullptr;    // "Record Script"
  script_file_table* file_list = nullptr;  // "Files to Process": name, full path
  QPushButton* PushButton4 = nullptr;      // "Select files to Process"
  QPushButton* PushButton3 = nullptr;      // "v" (files)
  QPushButton* PushButton2 = nullptr;      // "^" (files)
  QPushButton* PushButton1 = nullptr;      // "-" (files)
  QPushButton* PushButton5 = nullptr;      // "C" (files)
  QPushButton* write_script = nullptr;     // "Export Script"
  QPushButton* import_button = nullptr;    // "Import"
  QPushButton* PushButton6 = nullptr;      // "X" (steps); Escape presses it
  QPushButton* PushButton8 = nullptr;      // "^" (steps)
  QPushButton* PushButton7 = nullptr;      // "v" (steps)
  QLineEdit* no_files = nullptr;           // never shown: files at a time
  QPushButton* PushButton9 = nullptr;      // "Delete all Scripts"
  QPlainTextEdit* description = nullptr;
  QTableWidget* var_list = nullptr;        // never shown: "Key", "Value"
  QPushButton* help_button = nullptr;      // "HELP"
  QLabel* copyright_label = nullptr;

  // ---- Properties
  QStringList script_array;  // the names of rows 1 and up of `scripts`
  QStringList seq_name;      // each step's first line
  QStringList seq_params;    // each step's second line, empty for save, recall, base, new
  int crow = 0;              // current row of file_list
  int scrow = 0;             // current step of sequence
  QString next_script;       // the continue line read last by the running replay

  // ---- Handlers
  void scripts_Change();
  void add_button_Action();
  void new_script_TextChange(const QString& text);
  bool sequence_CellClick(int row, int column);
  bool sequence_HeaderPressed(int column);
  void execute_button_Action();
  void delete_button_Action();
  void record_button_Action();
  void file_list_DropObject(const QStringList& files);
  bool file_list_CellClick(int row, int column);
  void file_list_Change();
  void PushButton4_Action();
  void PushButton3_Action();
  void PushButton2_Action();
  void PushButton1_Action();
  void PushButton5_Action();
  void write_script_Action();
  void import_button_Action();
  void PushButton6_Action();
  void PushButton8_Action();
  void PushButton7_Action();
  void no_files_TextChange(const QString& text);
  void PushButton9_Action();
  void help_button_Action();

  // ---- Methods
  void get_scripts();
  void load_script();
  // One replay pass of the script the running execution checked (or, called on its own, of
  // Module1::script_name after the same check).
  void do_action();
  // One execution of the loaded script over the Files to Process rows: checks, then the passes.
  void do_script();

  // Selects a row of `scripts` and runs the selection change, also when the row was selected.
  void select_script(int row);
  // Appends a row to the Files to Process list (name, full native path).
  void add_file_row(const QString& path);
  // The path of each Files to Process row, top to bottom.
  QStringList file_paths() const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;

private:
  script();
  void CreateControls();
  void Event_Open();
  void Event_Close();
  void close_steps();
  void refresh_execute();
  void swap_steps(int a, int b);
  void swap_files(int a, int b);
  void select_file_row(int row);
  bool run_execution(bool chained);
  void run_pass(const QString& path, const QList<script_text::step>& steps);
  void chain();

  static QPointer<script> instance_;
  bool closed_ = false;
  bool loaded_ = false;          // the selected script's last load succeeded
  bool chained_press_ = false;   // the Execute press comes from a chain, not from the user
  QString pass_path_;            // what the running execution replays
  QList<script_text::step> pass_steps_;
  bool pass_set_ = false;
  QString step_line_;            // the parameter line the replayed step's window reads
};
