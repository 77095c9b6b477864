// The booklet window: the operator sets up a saddle-stitched or section-sewn book (sections,
// blank pages, bleed, creep, marks), then drops or chooses PDF files; each file is imposed by the
// side-by-side writer ("Hor") or the stacked writer ("Ver"). The controls hold the whole job
// setting: the writers read them as they stand, a recorded script step writes them and a replayed
// step sets them.
//
// Files: centre_pin_window.cpp (controls, layout, open/close, section and option handlers),
// centre_pin_plan.cpp (the page plan and the section-field reader, pure), centre_pin_driver.cpp
// (do_action), centre_pin_script.cpp (script step), centre_pin_writer.cpp (the two sheet writers).
#pragma once

#include "shared/frame/module_window.h"

#include <QList>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class color_picker;
class measure;
class unit_label;
struct BookletPlan;

class centre_pin : public module_window {
  Q_OBJECT
public:
  // One member of the layout choice: index 0 "Hor", 1 "Ver".
  class hor_ver : public QRadioButton {
  public:
    hor_ver(int index, const QString& caption, QWidget* parent) : QRadioButton(caption, parent), Index(index) {}
    const int Index;
  };

  // The one instance; built when none exists (its opening runs when it is shown).
  static centre_pin* instance();
  // The instance when one exists, else nullptr (never builds one).
  static centre_pin* existing();

  ~centre_pin() override;

  // ---- Declared properties, shared by the job driver and the writers. Lengths are points.
  QString pdf_in;          // input PDF of the current file (absolute path)
  QString pdf_out;         // its output (input name + "_imposed.pdf"), set by the writers
  QList<double> p_w;       // width of the page at each position of p_p (index 0 holds 0)
  QList<double> p_h;       // height
  QList<double> p_r;       // rotation in degrees, normalised to 0/90/180/270
  QString sec_details;     // section summary of the last run; empty for a saddle-stitched book
  QStringList ipage;       // side-by-side writer: the pair of each sheet side, "left,right"
  QList<qint64> p_p;       // the page sequence after blanks were added (0 = blank)

  // ---- Controls (frame controls come from module_window: help_button, copyright_label, Timer1,
  // script_button, action_button, progress, pdf_file).
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;              // "PDF Filename"
  QLabel* Label11 = nullptr;             // drop hint
  QLineEdit* sec_pages = nullptr;
  QLabel* Label12 = nullptr;             // "Pages / section"
  measure* extra = nullptr;
  QCheckBox* cut_marks = nullptr;        // "Cut Marks"
  QCheckBox* ecut_marks = nullptr;       // "External Cut Marks"
  QGroupBox* Canvas2 = nullptr;          // frame of the layout choice and blank-page options
  QCheckBox* last_rotate = nullptr;      // "Rotate Last Page"
  QCheckBox* before_last = nullptr;      // "Blanks before last page"
  QCheckBox* add_blanks = nullptr;       // "Blanks at last"
  QLabel* Label14 = nullptr;             // "Color" (cut marks)
  QLineEdit* ecut_color = nullptr;       // hidden: CMYK text of ecut_color_picker's row
  QLabel* Label15 = nullptr;             // "Color" (external cut marks)
  QLabel* Canvas1 = nullptr;             // the small emblem
  QLineEdit* cut_color = nullptr;        // hidden: CMYK text of cut_color_picker's row
  color_picker* cut_color_picker = nullptr;
  color_picker* ecut_color_picker = nullptr;
  QCheckBox* sec_mark = nullptr;         // "Section marker"
  color_picker* scut_color_picker = nullptr;
  QLineEdit* scut_color = nullptr;       // hidden: CMYK text of scut_color_picker's row
  measure* sm_width = nullptr;           // section marker width
  QLabel* Label17 = nullptr;             // "Width"
  QLineEdit* min_pages = nullptr;
  QLabel* Label19 = nullptr;             // "Min. pages in the odd section"
  QLabel* Label20 = nullptr;             // "Bleed"
  QLineEdit* bleed = nullptr;
  QLabel* Label22 = nullptr;             // "Extra Space"
  QLineEdit* odd_sec_no = nullptr;
  QLabel* Label23 = nullptr;             // "section before last" / "sections before last"
  QLabel* Label13 = nullptr;             // "SADDLE STITCH" / "SECTION SEWED"
  QLabel* Label25 = nullptr;             // "Custom Sections"
  QLabel* Label26 = nullptr;             // "Description"
  QLineEdit* desc = nullptr;
  QLabel* Label27 = nullptr;             // "e.g. 8x16,1x8,1x16"
  QLabel* Label24 = nullptr;             // "Leave blank for middle section"
  QLabel* Label28 = nullptr;             // token hint
  QLineEdit* thick = nullptr;            // creep value
  QLabel* Label30 = nullptr;             // "Creep Value"
  QCheckBox* creep_scale = nullptr;      // "Scale"
  QCheckBox* centre_bleed = nullptr;     // "Centre"
  QLineEdit* custom_sec = nullptr;

  // The control sets: the member of that index, or nullptr.
  hor_ver* hor(int index) const;
  ::unit_label* unit_label(int index) const;

  // ---- Handlers
  void sec_pages_TextChange();
  void cut_marks_Action();
  void hor_Action(hor_ver* member);
  void cut_color_picker_Change();
  void ecut_color_picker_Change();
  void scut_color_picker_Change();
  void min_pages_TextChange();
  void bleed_TextChange();
  void odd_sec_no_TextChange();
  void desc_GotFocus();
  void thick_TextChange();
  void custom_sec_TextChange();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // The two sheet writers (centre_pin_writer.cpp): impose pdf_in into pdf_out; false after their
  // own message (none when the user declined the blank pages), leaving no output then.
  bool write_pdf_hor();
  bool write_pdf_ver();
  void do_action() override;
  void write_script();
  void load_script();

protected:
  void on_open() override;
  void on_close() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit centre_pin(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  // The marker group's show/hide sequence with its width text.
  void show_marker(bool shown, const QString& width);
  // One run of either writer: the plan, then one sheet per pair.
  bool write_booklet(bool side_by_side);
  void draw_sheets(const BookletPlan& plan, bool side_by_side);

  std::array<hor_ver*, 2> hor_{};
  std::array<::unit_label*, 4> unit_labels_{};
  bool opened_ = false;
};
