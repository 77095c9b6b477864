// The multiple-copies (N-up) window: the user picks a sheet preset, grid, gutters, margins,
// placement and turning options, marks and description lines, then drops or chooses PDF files;
// each file is imposed on sheets by one of the three writers. The controls hold the whole job
// setting: the writers read them as they stand, a recorded script step writes them and a
// replayed step sets them.
//
// Files: ups_window.cpp (controls, layout, open/close, option handlers), ups_presets.cpp (sheet
// and plate presets, units, switch), ups_driver.cpp (do_action), ups_script.cpp (script step),
// ups_writer.cpp (write_pdf and the mark painters), ups_turn.cpp (write_turn, write_tumble).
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
class QWidget;
class color_picker;
class measure;
class measure_n;
class unit_label;

class ups : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static ups* instance();
  // The instance when one exists, else nullptr (never builds one).
  static ups* existing();

  ~ups() override;

  // ---- Declared properties: the state of the file being imposed, shared by the job driver, the
  // writers and the mark painters. Lengths are in points.
  QString pdf_in;        // input PDF of the current file (absolute path)
  QString pdf_out;       // output written for it (input name + "_ups.pdf"), set by the writers
  int crow = 0;          // not used
  QStringList ipage;     // turning writers: per sheet, the page numbers placed, blank-separated
  double osx = 0;        // sheet width
  double osy = 0;        // sheet height
  double opx = 0;        // print-area width as the writer uses it
  double opy = 0;        // print-area height
  double obleed = 0;     // not used
  double ogx = 0;        // gutter between columns
  double ogy = 0;        // gutter between rows
  int ocol = 0;          // columns of cells
  int orow = 0;          // rows of cells
  double plm = 0;        // left margin of the block of cells
  double pbm = 0;        // bottom margin of the block of cells
  bool diff_size = false;  // not used
  QString pmode;         // "p" upright / "l" turned ("P"/"L" from the turning writers); compare without case
  int aocol = 0;         // mixed layout: columns of the extra turned cells
  int aorow = 0;         // mixed layout: rows of the extra turned cells
  int rorow = 0;         // rows that fit with the page turned
  int rocol = 0;         // columns that fit with the page turned
  // Plate of the chosen plate setting, in POINTS (converted once when the plate is chosen, so a
  // later unit change cannot make them be read in the wrong unit). 0 until a plate setting is
  // chosen; choosing "None" keeps them, and the writers use them only while a plate is chosen.
  double pl_y = 0;       // plate height
  double pl_x = 0;       // plate width
  double pl_g = 0;       // plate gripper
  double pl_o = 0;       // plate offset
  double scalex = 0;     // not used
  double scaley = 0;     // not used
  QList<double> p_w;     // width of each input page
  QList<double> p_h;     // height of each input page
  QList<int> p_r;        // rotation of each input page, degrees
  double cw = 0;         // cell width (one placed copy)
  double ch = 0;         // cell height
  double bl = 0;         // bleed (0 when cut marks are off)
  double bll = 0;        // cut-mark length
  double blo = 0;        // cut-mark offset (signed)
  QString fb;            // side being placed: "f" front, "b" back
  QList<int> p_p;        // turning writers: page numbers placed in sequence, 0 = blank cell
  double ocm = 0;        // not used
  int total = 0;         // cells per sheet (columns x rows + mixed extras), reported as cards

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress, pdf_file).
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;           // "PDF Filename"
  QLabel* Label11 = nullptr;          // drop hint
  QLabel* Label12 = nullptr;          // "Leave blank to centre"
  QLabel* Label13 = nullptr;          // "Bottom"
  measure* bottom_margin = nullptr;
  measure* left_margin = nullptr;
  QLabel* Label15 = nullptr;          // "Margin Left"
  QLabel* Label16 = nullptr;          // "Y"
  measure* yg = nullptr;
  measure* xg = nullptr;
  QLabel* Label18 = nullptr;          // "Gutter X"
  QCheckBox* centre_page = nullptr;   // "Center Individual page"
  QLineEdit* columns = nullptr;
  QLabel* Label19 = nullptr;          // "Cols"
  QLineEdit* rows = nullptr;
  QLabel* Label20 = nullptr;          // "Rows"
  QLabel* Label21 = nullptr;          // "Leave blank to maximize"
  QLineEdit* cut_mark_color = nullptr;  // hidden: CMYK text of cut_color_picker's row
  QLabel* Label23 = nullptr;          // "Cut Mark Color"
  QLabel* Label24 = nullptr;          // "offset"
  measure_n* bleed_offset = nullptr;
  measure* bleed_length = nullptr;
  QLabel* Label26 = nullptr;          // "Cut Mark"
  measure* bleed = nullptr;
  QLabel* Label28 = nullptr;          // "Bleed"
  measure* prt_ht = nullptr;
  measure* prt_wd = nullptr;
  QLabel* Label30 = nullptr;          // "Print Size"
  measure* sh_ht = nullptr;
  measure* sh_wd = nullptr;
  QLabel* Label32 = nullptr;          // "Sheet Size"
  QCheckBox* cut_marks = nullptr;     // "Cut Marks"
  QCheckBox* auto_rotate = nullptr;   // "Auto Rotate" / "Rotate"
  QCheckBox* inner = nullptr;         // "Inner"
  QComboBox* set_names = nullptr;     // "Custom", then the sheet settings
  QLabel* Label33 = nullptr;          // "Sheet Size"
  QComboBox* unit = nullptr;          // hidden: "Change Units to", "mm", "in", "cm"
  QLabel* Label2 = nullptr;           // "Units" (hidden)
  QLabel* Canvas1 = nullptr;          // the small emblem
  color_picker* cut_color_picker = nullptr;
  QPushButton* BevelButton1 = nullptr;  // "Switch"
  QCheckBox* mixed = nullptr;         // "Mixed Layout"
  QCheckBox* turn = nullptr;          // "Work && Turn"
  QLineEdit* plate_desc = nullptr;
  QLineEdit* plate_desc_size = nullptr;
  QCheckBox* tumble = nullptr;        // "Work && Tumble"
  QCheckBox* head = nullptr;          // "Head-Head"
  QCheckBox* equal_margins = nullptr; // "Equal Margins"
  QCheckBox* auto_ = nullptr;         // the control "auto" ("Auto Sheet Size", hidden); script key "auto"
  QCheckBox* fit_page = nullptr;      // "Fit to Page" (hidden)
  QLineEdit* fold_h = nullptr;
  QLineEdit* fold_v = nullptr;
  QLabel* Label34 = nullptr;          // "Folds H"
  QLabel* Label35 = nullptr;          // "V"
  QCheckBox* duplex = nullptr;        // "Duplex"
  QCheckBox* fill_blanks = nullptr;   // "Fill Blanks"
  QComboBox* plate_names = nullptr;   // hidden: "None", then the plate settings
  QLabel* Label36 = nullptr;          // "Plate Size" (hidden)
  QLabel* plate_label = nullptr;      // chosen plate "WxH" in the preferred unit
  QLineEdit* job_desc = nullptr;
  QLabel* Label37 = nullptr;          // "Plate" (hidden)
  QLabel* Label38 = nullptr;          // "Job": a press opens the description editor
  QCheckBox* r_mark = nullptr;        // "Side Reg. Mark Offset" (hidden)
  QCheckBox* top_strip = nullptr;     // "Top Color Strip" (hidden)
  QLabel* Label39 = nullptr;          // substitution hint
  QCheckBox* side_lay = nullptr;      // "Side Lay Marks" (hidden)
  QCheckBox* opa = nullptr;           // "OPA"
  measure* s_margin = nullptr;
  measure* t_margin = nullptr;
  QLabel* opalabel1 = nullptr;        // "Side Margin"
  QLabel* opalabel2 = nullptr;        // "Top Margin"
  measure* w_margin = nullptr;
  QLabel* opalabel3 = nullptr;        // "White Margin"
  QPushButton* PushButton6 = nullptr; // "Save Desc." (hidden)
  QPushButton* PushButton7 = nullptr; // "Load Desc." (hidden)
  QLineEdit* job_desc_size = nullptr;
  QCheckBox* sheet_outline = nullptr; // "Sheet Outline" (hidden)
  QCheckBox* sheet_centre = nullptr;  // "Sheet Centre Mark"
  QLineEdit* job_color = nullptr;     // hidden: CMYK text of job_color_picker's row
  color_picker* job_color_picker = nullptr;  // hidden
  QLabel* Label40 = nullptr;          // "Job ID Color" (hidden)
  QLineEdit* scale_x = nullptr;
  QLineEdit* scale_y = nullptr;
  QLabel* Label42 = nullptr;          // "Scale X"
  QCheckBox* percent = nullptr;       // "%"
  QCheckBox* flip_back = nullptr;     // "Flip Back Side"
  QCheckBox* lmark = nullptr;         // "L Marks"
  measure* opa_dia = nullptr;
  QLabel* opalabel4 = nullptr;        // "OPA Dia" / "Mark Length"
  measure* r_offset = nullptr;        // hidden

  // The unit-label set: the member of that index (0..11), or nullptr.
  ::unit_label* unit_label(int index) const;

  // ---- Handlers
  void centre_page_Action();
  void columns_TextChange();
  void rows_TextChange();
  void cut_marks_Action();
  void set_names_Change();
  void unit_Change();
  void cut_color_picker_Change();
  void BevelButton1_Action();
  void mixed_Action();
  void turn_Action();
  void tumble_Action();
  void head_Action();
  void equal_margins_Action();
  void auto_Action();
  void fit_page_Action();
  void duplex_Action();
  void plate_names_Change();
  bool Label37_MouseDown(int x, int y);
  bool Label38_MouseDown(int x, int y);
  void top_strip_Action();
  void opa_Action();
  void PushButton6_Action();
  void PushButton7_Action();
  void job_color_picker_Change();
  void percent_Action();
  void lmark_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // Sheet writer (ups_writer.cpp): imposes `input` (also pdf_in) into pdf_out; false after its own
  // message when it gives up the file (it then leaves no partial output).
  bool write_pdf(const QString& input);
  void init_defaults();
  void load_defaults(const QString& name);
  // The sheet fields as the shared sheet helpers take them.
  sheet_fields::SheetFields sheet_controls() const;
  void load_units();
  void do_switch();
  void do_action() override;
  void load_script();
  void write_script();
  void load_plate(const QString& name);
  void draw_opa();
  void draw_cut_marks(double x, double y, int column, int row);
  void draw_side_lay();
  // Work-and-turn and work-and-tumble writers (ups_turn.cpp); contract as write_pdf.
  bool write_turn(const QString& input);
  bool write_tumble(const QString& input);
  void draw_ac_cut_marks(double x, double y, int column, int row);
  void draw_ar_cut_marks(double x, double y, int column, int row);

  // Size check of the drop and the action button ("Please specify Sheet size and Print area").
  bool precheck() override;
  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit ups(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  // Checks of do_action before any file is touched; false after the message.
  bool job_checks();

  std::array<::unit_label*, 12> unit_labels_{};
  bool opened_ = false;
};
