// The text and page-number stamping window: the user sets the numbering, the texts, a data-file
// field, the pages, the position, the font, the colours (with opacity and a gradient that a script
// step restores), then drops or chooses PDF files; write_text stamps each of them into
// "<name>_text.pdf" beside it. The controls hold the whole job setting: the writer reads them as
// they stand, a recorded script step writes them and a replayed step sets them.
//
// Files: add_text_window.cpp (controls, layout, opening, field, colour and gradient handlers),
// add_text_data.cpp (data file), add_text_driver.cpp (do_action), add_text_script.cpp (script
// step), add_text_writer.cpp (write_text) and add_text_layout.h (the writer's pure computations).
#pragma once

#include "shared/frame/module_window.h"

#include <QHash>
#include <QList>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class color_picker;
class page_list;
class unit_label;

// A member of the page-choice radio set, told apart by its index (0 "Odd Pages" … 3 "Selected").
class odd_even : public QRadioButton {
  Q_OBJECT
public:
  odd_even(int index, const QString& caption, QWidget* parent = nullptr)
      : QRadioButton(caption, parent), Index(index) {}
  const int Index;

protected:
  // The set is not auto-exclusive (a replayed step may leave no member on), so a click on the
  // member that is on must not turn it off.
  void nextCheckState() override {
    if (!isChecked()) setChecked(true);
  }
};

class add_text : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static add_text* instance();
  // The instance when one exists, else nullptr (never builds one).
  static add_text* existing();

  ~add_text() override;

  // ---- Declared properties
  QString pdf_in;          // input PDF of the file being stamped (absolute path)
  QString pdf_out;         // its output, set by write_text
  QStringList filedata;    // the loaded data file's lines
  int datacount = 0;       // lines of the last load that read any
  int page_no = 0;         // the writer's running page number
  QList<int> filepage;     // page number of each data line (with a page column)

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress, pdf_file).
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;           // "PDF Filename"
  QLabel* Label11 = nullptr;          // drop hint
  color_picker* text_color_picker = nullptr;
  QLabel* Label12 = nullptr;          // "Text Color"
  QLineEdit* text_size = nullptr;
  QLabel* Label13 = nullptr;          // "Size"
  QComboBox* font_name = nullptr;
  QLabel* Label14 = nullptr;          // "Text Font"
  QLabel* Label15 = nullptr;          // position hint
  QComboBox* text_align = nullptr;
  QLabel* Label16 = nullptr;          // "Alignment"
  QLineEdit* p_y = nullptr;
  QLabel* Label17 = nullptr;          // "Y"
  QLineEdit* p_x = nullptr;
  QLabel* Label18 = nullptr;          // "Location X"
  QLineEdit* suffix_text = nullptr;
  QLabel* Label19 = nullptr;          // "Suffix Text"
  QLineEdit* prefix_text = nullptr;
  QLabel* Label20 = nullptr;          // "Prefix Text"
  QLineEdit* num_start = nullptr;
  QLabel* Label23 = nullptr;          // "Number Start"
  QLineEdit* field = nullptr;
  QLabel* field_label = nullptr;      // "Field"
  QPushButton* data_file = nullptr;   // "Data File"
  QLabel* Label24 = nullptr;          // "Rotate"
  QLabel* qty_label = nullptr;        // "Qty"
  QLineEdit* pg_qty = nullptr;
  QLineEdit* digits = nullptr;
  QLabel* Label22 = nullptr;          // "Min. Digits"
  QLineEdit* rot = nullptr;
  unit_label* Label21 = nullptr;      // unit beside X and Y
  page_list* pg_no = nullptr;
  QLineEdit* text_col = nullptr;      // hidden: fill colour text
  QLineEdit* p_lead = nullptr;
  QLabel* Label25 = nullptr;          // "Leading"
  unit_label* Label26 = nullptr;      // unit beside Leading
  QCheckBox* first_page = nullptr;    // "Skip First Page" (hidden)
  QLabel* Label27 = nullptr;          // "Opacity"
  QLineEdit* fill_opacity = nullptr;
  QSlider* fill_opacity_slider = nullptr;
  color_picker* stroke_color_picker = nullptr;
  QLabel* Label28 = nullptr;          // "Stroke Color"
  QLabel* Label29 = nullptr;          // "Opacity"
  QLineEdit* stroke_opacity = nullptr;
  QSlider* stroke_opacity_slider = nullptr;
  QLineEdit* stroke_col = nullptr;    // hidden: outline colour text
  QLabel* Label30 = nullptr;          // "Width"
  QLineEdit* stroke_width = nullptr;
  QLabel* Label31 = nullptr;          // "pt."
  QCheckBox* of_pages = nullptr;      // "of pages"
  QLabel* pg_label = nullptr;         // page-selection hint
  QLineEdit* increase_by = nullptr;
  QLabel* Label32 = nullptr;          // "Increase by"
  QLineEdit* p_kern = nullptr;
  QLabel* Label33 = nullptr;          // "Kern"
  unit_label* Label34 = nullptr;      // unit beside Kern
  QComboBox* kern_align = nullptr;
  QLineEdit* d_page = nullptr;
  QLabel* page_label = nullptr;       // "Pages"
  QTreeWidget* gradient_box = nullptr;  // hidden: colour stops, columns "Color" and "Loc"
  QCheckBox* linear = nullptr;        // hidden
  QCheckBox* Radial = nullptr;        // hidden
  QLabel* ang_rad_label = nullptr;    // "Angle" / "Radius" (hidden until a kind is ticked)
  QPushButton* PushButton4 = nullptr; // "Clear Data"
  QCheckBox* only_selected = nullptr; // "Only Selected"
  QComboBox* font_type = nullptr;
  QLineEdit* ang_rad = nullptr;
  QComboBox* ang_menu = nullptr;
  QLabel* Label36 = nullptr;          // "$ for line break"

  // The radio member of that index (0..3), or nullptr.
  ::odd_even* odd_even(int index) const;

  // ---- Handlers
  void text_color_picker_Change();
  void p_y_GotFocus();
  void p_y_TextChange();
  void p_x_TextChange();
  void p_x_GotFocus();
  void prefix_text_GotFocus();
  void num_start_GotFocus();
  void num_start_TextChange();
  void data_file_Action();
  void odd_even_Action(int index);
  void pg_qty_GotFocus();
  void digits_GotFocus();
  void pg_no_TextChange();
  void p_lead_TextChange();
  void p_lead_GotFocus();
  void fill_opacity_TextChange();
  void fill_opacity_slider_ValueChanged();
  void stroke_color_picker_Change();
  void stroke_opacity_TextChange();
  void stroke_opacity_slider_ValueChanged();
  void p_kern_TextChange();
  void p_kern_GotFocus();
  void linear_Action();
  void Radial_Action();
  void PushButton4_Action();
  void ang_menu_Change();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  void do_action() override;
  void load_script();
  void write_script();
  bool write_text();

  // Loads the data file at `path` as the "Data File" button does after its dialog. False (and
  // nothing changed but the message shown) when the file cannot be read.
  bool load_data_file(const QString& path);

  // A length field's value in points as the writer reads it: the exact length a replayed step
  // recorded while the field still shows it, else the field's number in the preferred unit.
  // `distance` makes it non-negative (leading, kern step).
  double length_points(const QLineEdit* f, bool distance) const;

  // The output write_text makes of `input`: beside it, named after it with "_text.pdf".
  static QString text_output_path(const QString& input);

  // Seed of the random colours of the next job; empty: a new seed per job.
  std::optional<quint32> random_seed;

  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit add_text(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  void length_changed(QLineEdit* f);

  std::array<::odd_even*, 4> odd_even_{};
  bool opened_ = false;
};
