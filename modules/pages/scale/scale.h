// The page-scaling window: every selected page of each PDF brought to a target — a width and a
// height, a percentage of each page's own size, or the file's largest or smallest page — fitted
// inside with colour bands, cropped, stretched, or repeated along one side. Pages outside the
// selection keep their size.
//
// Files: scale_window.cpp (controls, layout, opening, option handlers), scale_driver.cpp
// (do_action and the job checks), scale_script.cpp (script step), scale_writer.cpp (write_pdf),
// scale_geometry.cpp (one page's geometry as a plain computation).
#pragma once

#include "shared/frame/module_window.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class color_picker;
class page_list;

class scale : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static scale* instance();
  // The instance when one is open, else nullptr (never builds one).
  static scale* existing();
  ~scale() override;

  // ---- Declared properties
  QString pdf_in;     // input PDF of the file in work (absolute path)
  QString pdf_out;    // its output, set by the writer
  double max_wd = 0;  // extremes of the last largest/smallest pass, points
  double max_ht = 0;
  double min_wd = 0;
  double min_ht = 0;

  // ---- Controls (frame controls come from module_window; script_button shows in this window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;          // "PDF Filename"
  QLabel* Label11 = nullptr;         // drop hint
  QCheckBox* exact_size = nullptr;   // "Increase to Exact Size"
  QLabel* Label14 = nullptr;         // unit of the height row
  QLabel* Label15 = nullptr;         // "Page Height"
  QLabel* Label16 = nullptr;         // unit of the width row
  QLabel* Label17 = nullptr;         // "Page Width"
  QLineEdit* s_width = nullptr;      // target width, a length ("Value")
  QCheckBox* max = nullptr;          // "Maximum"
  QCheckBox* min = nullptr;          // "Minimum"
  page_list* pg_no = nullptr;
  QLabel* pg_label = nullptr;        // "e.g. 1,5-10,12"
  QCheckBox* values = nullptr;       // "Value"
  QCheckBox* Percentage = nullptr;   // "Percentage"
  QCheckBox* crop_size = nullptr;    // "Crop to Exact Size"
  QCheckBox* stretch_size = nullptr; // "Stretch to size"
  QCheckBox* repeat_size = nullptr;  // "Repeat to size"
  QCheckBox* stretch_side = nullptr; // "Stretch Side"
  color_picker* fill_color_picker = nullptr;
  QLineEdit* fill_col = nullptr;     // hidden: CMYK text of the chosen fill colour
  QLineEdit* s_height = nullptr;     // target height, a length ("Value")
  QLabel* fill_label = nullptr;      // "Fill Colour"
  QLineEdit* p_width = nullptr;      // width as a percentage ("Percentage")
  QLineEdit* p_height = nullptr;     // height as a percentage ("Percentage")

  // The page-choice set: 0 "All Pages", 1 "Even Pages", 2 "Odd Pages", 3 "Selected".
  QRadioButton* sides(int index) const;

  // ---- Handlers
  void exact_size_Action();
  void s_width_TextChange();
  void max_Action();
  void min_Action();
  void sides_Action(int index);
  void values_Action();
  void Percentage_Action();
  void crop_size_Action();
  void stretch_size_Action();
  void repeat_size_Action();
  void stretch_side_Action();
  void fill_color_picker_Change();
  void s_height_TextChange();
  void p_width_TextChange();
  void p_height_TextChange();

  // ---- Methods
  bool write_pdf();
  void do_action() override;
  void load_script();
  void write_script();
  QString open_dialog_title() const override;

protected:
  void on_open() override;

private:
  explicit scale(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  // The option rule of the size fields: `wide`/`high` are the pair the handler belongs to.
  void option_rule(QLineEdit* wide, QLineEdit* high, bool width_handler, bool percentage_handler);
  void size_option(QCheckBox* own, QCheckBox* other);
  void fit_option(QCheckBox* own, bool show_fill);
  // Checks made once before the first file; false after the message.
  bool job_checks();

  std::array<QRadioButton*, 4> sides_{};
};
