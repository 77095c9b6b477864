// The page-splitting window: every selected page of each input PDF is cut into parts (equal
// parts, percentages or lengths) along one direction, with an overlap strip, dropped parts, an
// optional cover spread, a bottom margin and a text stamp; the parts become the pages of a new
// PDF beside the input.
//
// Files: split_window.cpp (controls, opening, the settings rules), split_layout.cpp (the split
// geometry, pure), split_writer.cpp (write_pdf), split_driver.cpp (drop check, do_action),
// split_script.cpp (script step).
#pragma once

#include <optional>

#include "shared/frame/module_window.h"

#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class measure;
class page_list;

class split : public module_window {
  Q_OBJECT
public:
  static split* instance();
  static split* existing();
  ~split() override;

  // Counts above this do not rebuild the parts list (a huge count would stall the window).
  static constexpr int kMaxParts = 1000;

  // ---- Declared properties
  QString pdf_in;
  QString pdf_out;
  int crow = 0;      // the current row of the parts list
  int val_type = 0;  // 0 Parts, 1 %, 2 Value

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;         // "PDF Filename"
  QLabel* Label11 = nullptr;        // drop hint
  QLabel* olap_mlabel = nullptr;    // unit of olap
  measure* olap = nullptr;
  QLabel* olap_label = nullptr;     // "Overlap"
  QPushButton* del_part = nullptr;  // "-"
  QPushButton* add_part = nullptr;  // "+"
  QTableWidget* parts = nullptr;    // one column, headed by the value type
  QLabel* Label12 = nullptr;        // "Split into"
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* clear_parts = nullptr;  // "C"
  QLineEdit* split_into = nullptr;
  page_list* pg_no = nullptr;
  QLabel* pg_label = nullptr;       // "e.g. 1,5-10,12"
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* ignore_other_pages = nullptr;  // "Delete other pages"
  QLabel* unit_label = nullptr;     // unit of margin
  QLineEdit* margin = nullptr;
  QLabel* margin_label = nullptr;   // "Bottom Margin" / "Side Margin"
  QLineEdit* desc = nullptr;
  QLabel* olap_label2 = nullptr;    // "Text"
  QLabel* Label13 = nullptr;        // substitution hint
  QLineEdit* font_size = nullptr;
  QLabel* margin_label1 = nullptr;  // "Font Size"
  QLabel* ignore_label = nullptr;   // "Negative values will not be included"
  QCheckBox* cover = nullptr;       // "Begins with Cover"
  QLabel* ignore_label1 = nullptr;  // the "?" hint

  // The control sets: member `index`, or nullptr.
  QRadioButton* hor_ver(int index) const;          // 0 Horizontal, 1 Vertical
  QCheckBox* direction(int index) const;           // 0 L-R / B-T, 1 R-L / T-B
  QRadioButton* val_type_button(int index) const;  // 0 Parts, 1 %, 2 Value
  QRadioButton* sides(int index) const;            // 0 Odd, 1 Even, 2 All, 3 Selected

  // ---- The parts list as text
  QStringList part_rows() const;
  void set_part_text(int row, const QString& text);  // as code sets a cell: no edit rule runs
  // A row for a replayed length: shown in the preferred unit, standing for the recorded length.
  void add_replayed_row(const QString& recorded);
  // Per row, the recorded length in points while the row still shows what a replay put there.
  QList<std::optional<double>> part_points() const;

  // ---- Handlers
  void hor_ver_Action(int index);
  void del_part_Action();
  void add_part_Action();
  void parts_CellClick(int row, int column);
  void parts_CellTextChange(int row, int column);
  void direction_Action(int index);
  void val_type_button_Action(int index);
  void clear_parts_Action();
  void split_into_TextChange();
  void sides_Action(int index);
  void margin_TextChange();
  void desc_TextChange();
  void font_size_TextChange();
  void Event_Open();
  void Event_Close();
  // A drop: refused when the list holds more than one blank part.
  void drop_files(const QStringList& files);

  // ---- Methods
  bool write_pdf();
  void do_action() override;
  void write_script();
  void load_script();
  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit split(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  void cover_rule();
  void show_overlap(bool show);
  void clear_rows();
  void add_row(const QString& text);

  std::array<QRadioButton*, 2> hor_ver_{};
  std::array<QCheckBox*, 2> direction_{};
  std::array<QRadioButton*, 3> val_type_button_{};
  std::array<QRadioButton*, 4> sides_{};
  bool opened_ = false;
  bool filling_ = false;   // code is changing cells: no edit rule runs
  bool loading_ = false;   // a script step is being applied
};
