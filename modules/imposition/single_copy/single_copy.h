// The single-copy imposition window: every page of a PDF file goes once (or as a repeat rule
// asks) into the cells of press sheets, in straight or cut-and-stack order, one- or two-sided,
// with marks and texts. The controls hold the whole job setting: the writer reads them as they
// stand, a recorded script step writes them and a replayed step sets them.
//
// Files: single_copy_window.cpp (controls, layout, opening, option handlers),
// single_copy_presets.cpp (sheet and plate settings, units), single_copy_script.cpp (script step),
// single_copy_layout.cpp (sheet layout and page plan as plain computations),
// single_copy_writer.cpp (write_pdf and the mark methods), single_copy_driver.cpp (do_action).
#pragma once

#include "modules/imposition/sheet_fields.h"
#include "shared/frame/module_window.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class color_picker;
class measure;
class measure_n;
class unit_label;

class single_copy : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static single_copy* instance();
  // The instance when one exists, else nullptr (never builds one).
  static single_copy* existing();

  ~single_copy() override;

  // ---- Declared properties the job driver, the writer and the mark methods share. Lengths in points.
  QString pdf_in;          // the input of the file being imposed
  QString pdf_out;         // its output: input name up to ".pdf" + "_single.pdf", beside it
  double osx = 0, osy = 0; // sheet width and height
  double opx = 0, opy = 0; // print area less the cut-mark allowance
  double ogx = 0, ogy = 0; // single gutters between columns, rows
  int ocol = 0, orow = 0;  // cells across and up
  QString pmode;           // "p" upright cells, "l" turned
  double plm = 0;          // left edge of the cell block on a front side
  double pbm = 0;          // bottom edge of the cell block
  double plmb = 0;         // left edge of the cell block on a back side
  double bl = 0, bll = 0, blo = 0;  // bleed, cut-mark length, signed offset (0 without cut marks)
  // Plate of the chosen plate setting, in the preferred unit (re-expressed by a unit change).
  double pl_x = 0, pl_y = 0, pl_o = 0, pl_g = 0;
  QList<double> p_w, p_h, p_r;  // per input page (index 0 a placeholder): size as shown, rotation
  double cw = 0, ch = 0;   // cell size
  int rocol = 0, rorow = 0;
  QList<qint64> p_p;       // page sequence (index 0 a placeholder), 0 = blank cell
  int file_count = 0;      // files written by the last pass (always 1: one output per input)
  QStringList gsx, gsy;    // gutter fields split at ","
  QList<double> gax, gay;  // one gutter per gap when a list was given
  double gutter_x = 0, gutter_y = 0;

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress, pdf_file).
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;            // "PDF Filename"
  QLabel* Label11 = nullptr;           // drop hint
  QCheckBox* auto_rotate = nullptr;    // "Auto Rotate" / "Rotate"
  QLabel* Label12 = nullptr;           // "Leave blank to centre"
  QLabel* Label13 = nullptr;           // "Bottom"
  measure* bottom_margin = nullptr;
  measure* left_margin = nullptr;
  QLabel* Label15 = nullptr;           // "Margin Left"
  QLabel* Label16 = nullptr;           // "Y"
  QLineEdit* yg = nullptr;             // one gutter or a list "a,b,..."
  QLineEdit* xg = nullptr;
  QLabel* Label18 = nullptr;           // "Gutter X"
  QCheckBox* centre_page = nullptr;    // "Center Individual page"
  QLineEdit* columns = nullptr;
  QLabel* Label19 = nullptr;           // "Cols"
  QLineEdit* rows = nullptr;
  QLabel* Label20 = nullptr;           // "Rows"
  QLabel* Label21 = nullptr;           // "Leave blank to maximize"
  QLineEdit* cut_mark_color = nullptr; // hidden: CMYK text of the cut marks
  QLabel* Label23 = nullptr;           // "Cut Mark Color"
  QLabel* Label24 = nullptr;           // "offset"
  measure_n* bleed_offset = nullptr;
  measure* bleed_length = nullptr;
  QLabel* Label28 = nullptr;           // "Cut Mark"
  measure* bleed = nullptr;
  QLabel* Label30 = nullptr;           // "Bleed"
  measure* prt_ht = nullptr;
  measure* prt_wd = nullptr;
  QLabel* Label32 = nullptr;           // "Print Size"
  measure* sh_ht = nullptr;
  measure* sh_wd = nullptr;
  QLabel* Label34 = nullptr;           // "Sheet Size"
  QCheckBox* duplex = nullptr;         // "Duplex"
  QCheckBox* inner = nullptr;          // "Inner"
  QLabel* Label35 = nullptr;           // "Sheet Size" (beside the setting list)
  QComboBox* set_names = nullptr;      // "Custom", then the sheet settings
  QLabel* Label2 = nullptr;            // "Units" (hidden)
  QLabel* Canvas1 = nullptr;           // the small emblem
  color_picker* cut_color_picker = nullptr;
  QPushButton* BevelButton1 = nullptr; // "Switch"
  QCheckBox* cut_marks = nullptr;      // "Cut Marks"
  QComboBox* unit = nullptr;           // hidden: "Change Units to", "mm", "in", "cm"
  QCheckBox* cut_stack = nullptr;      // "Cut & Stack"
  QCheckBox* auto_ = nullptr;          // the control "auto" ("Auto Sheet Size", hidden); script key "auto"
  QLineEdit* layout = nullptr;         // "Manual Layout"
  QLabel* Label36 = nullptr;           // "Manual Layout"
  QLineEdit* fold_h = nullptr;
  QLineEdit* fold_v = nullptr;
  QLabel* Label37 = nullptr;           // "Folds H"
  QLabel* Label38 = nullptr;           // "V"
  QLineEdit* plate_desc = nullptr;     // hidden
  QLineEdit* job_desc = nullptr;
  QLabel* Label39 = nullptr;           // "Plate" (hidden)
  QLabel* Label40 = nullptr;           // "Job": a press opens the text editor
  QCheckBox* equal_margins = nullptr;  // "Equal Margins"
  QLineEdit* plate_desc_size = nullptr;  // hidden
  QLineEdit* job_desc_size = nullptr;
  QLabel* Label41 = nullptr;           // "Plate Size" (hidden)
  QComboBox* plate_names = nullptr;    // hidden: "None", then the plate settings
  QLabel* plate_label = nullptr;       // chosen plate "WxH"
  QCheckBox* top_strip = nullptr;      // "Top Color Strip" (hidden)
  QLabel* Label42 = nullptr;           // substitution hint
  QPushButton* PushButton7 = nullptr;  // "Load Desc." (hidden)
  QPushButton* PushButton6 = nullptr;  // "Save Desc." (hidden)
  QCheckBox* side_lay = nullptr;       // "Side Lay Marks" (hidden)
  QCheckBox* sheet_centre = nullptr;   // "Sheet Centre Mark"
  QCheckBox* sheet_outline = nullptr;  // "Sheet Outline" (hidden)
  QLineEdit* job_color = nullptr;      // hidden: CMYK text of the job colour bar
  color_picker* job_color_picker = nullptr;  // hidden
  QLabel* Label43 = nullptr;           // "Job ID Color" (hidden)
  QLineEdit* scale_x = nullptr;
  QLineEdit* scale_y = nullptr;
  QLabel* Label44 = nullptr;           // "Scale X"
  QCheckBox* percent = nullptr;        // "%"
  QLineEdit* no_pg = nullptr;          // hidden
  QCheckBox* fit_page = nullptr;       // "Fit to" (hidden)
  QLabel* Label45 = nullptr;           // "sheet" / "sheets" (hidden)
  QCheckBox* flip_back = nullptr;      // "Flip Back"
  QCheckBox* opa = nullptr;            // "OPA"
  measure* s_margin = nullptr;
  measure* t_margin = nullptr;
  QLabel* opalabel1 = nullptr;         // "Side Margin"
  QLabel* opalabel2 = nullptr;         // "Top Margin"
  measure* w_margin = nullptr;
  QLabel* opalabel3 = nullptr;         // "White Margin"
  QCheckBox* lmark = nullptr;          // "L Marks"
  measure* opa_dia = nullptr;
  QLabel* opalabel4 = nullptr;         // "OPA Dia" / "Mark Length"
  QCheckBox* fit_to_page = nullptr;    // "Fit to Page" (hidden)
  QCheckBox* r_mark = nullptr;         // "Side Reg. Mark Offset" (hidden)
  measure* r_offset = nullptr;         // hidden
  QLineEdit* pages_per_stack = nullptr;  // hidden, always empty
  QComboBox* job_location = nullptr;   // "Right Bottom" / "Bottom Right"
  QComboBox* repeat = nullptr;         // "Repeat Off" ... "Row Wise"

  // The unit-label set: the member of that index (0..11), or nullptr.
  ::unit_label* unit_label(int index) const;

  // ---- Handlers
  void centre_page_Action();
  void columns_TextChange();
  void rows_TextChange();
  void duplex_Action();
  void set_names_Change();
  void cut_color_picker_Change();
  void BevelButton1_Action();
  void cut_marks_Action();
  void unit_Change();
  void cut_stack_Action();
  void auto_Action();
  void layout_TextChange();
  void job_desc_TextChange();
  bool Label39_MouseDown(int x, int y);
  bool Label40_MouseDown(int x, int y);
  void equal_margins_Action();
  void plate_names_Change();
  void top_strip_Action();
  void PushButton7_Action();
  void PushButton6_Action();
  void job_color_picker_Change();
  void percent_Action();
  void no_pg_TextChange();
  void fit_page_Action();
  void opa_Action();
  void lmark_Action();
  void fit_to_page_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // The sheet writer: imposes pdf_in into pdf_out; false after its own message (or a declined
  // question) when it gives the file up, leaving no output behind.
  bool write_pdf();
  void draw_cut_marks(double x, double y, int column, int row);
  void draw_side_lay();
  void draw_opa();
  void load_plate(const QString& name);
  void write_script();
  void load_script();
  void do_action() override;
  void load_units();
  void load_defaults(const QString& name);
  // The sheet fields as the shared sheet helpers take them.
  sheet_fields::SheetFields sheet_controls() const;
  void init_defaults();

  // Size check of the drop and the action button ("Please specify Sheet size and Print area").
  bool precheck() override;
  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit single_copy(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  bool job_checks();

  std::array<::unit_label*, 12> unit_labels_{};
  bool opened_ = false;
};
