// The page-resizing window: margins added to or cropped from the selected pages (filled, cut-marked,
// captioned), every selected page brought to one size on a nine-point anchor, or bleed made by
// mirroring each page across its edges. Two exclusive boxes choose the writer: neither ticked is
// margin mode, "Set Size" the set-size writer, "Extend as Bleed" the bleed writer.
//
// Files: resize_window.cpp (controls, layout, opening, option handlers), resize_driver.cpp
// (do_action), resize_script.cpp (script step), resize_writer.cpp (the three writers),
// resize_layout.cpp (their geometry as plain computations).
#pragma once

#include "shared/frame/module_window.h"

#include <QList>
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class color_picker;
class measure;
class measure_n;
class page_list;

class resize : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static resize* instance();
  // The instance when one is open, else nullptr (never builds one).
  static resize* existing();
  ~resize() override;

  // ---- Declared properties: the state of a job, shared by the driver, the writers and the handlers.
  QString pdf_in;        // input PDF of the file in work (absolute path)
  QString pdf_out;       // its output, set by the writer before it writes
  int anchor_index = 0;  // anchor member chosen last (0..8); 4 on entering set-size mode
  double min_wd = 0;     // extremes of the last measuring pass, points
  double min_ht = 0;
  double max_wd = 0;
  double max_ht = 0;

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;         // "PDF Filename"
  QLabel* Label11 = nullptr;        // drop hint
  QLabel* Label12 = nullptr;        // positive/negative hint
  QLabel* label_bottom = nullptr;
  measure_n* bottomm = nullptr;
  measure_n* rightm = nullptr;      // right margin; height in set-size mode
  QLabel* Label13 = nullptr;        // unit of the margin fields
  measure_n* leftm = nullptr;       // left margin; width in set-size mode
  QLabel* label_left = nullptr;
  measure_n* topm = nullptr;
  QLabel* label_top = nullptr;
  QCheckBox* set_size = nullptr;    // "Set Size"
  QCheckBox* min = nullptr;         // "Minimum"
  QCheckBox* max = nullptr;         // "Maximum"
  QGroupBox* anchor_box = nullptr;  // "Anchor"
  page_list* pg_no = nullptr;
  QLabel* pg_label = nullptr;
  QCheckBox* as_bleed = nullptr;    // "Extend as Bleed"
  color_picker* fill_color_picker = nullptr;
  QLabel* fill_label = nullptr;     // "Fill Colour"
  QLineEdit* fill_col = nullptr;    // hidden: the fill as CMYK text, "None" or "Random"
  QLabel* Label14 = nullptr;        // "Cut Mark Length"
  measure* cut_mark_length = nullptr;
  QLabel* Label15 = nullptr;        // unit of the cut-mark length
  QLabel* olap_label2 = nullptr;    // "Text"
  QLineEdit* font_size = nullptr;
  QLabel* margin_label1 = nullptr;  // "Font Size"
  QLineEdit* desc = nullptr;        // caption, with [filename], [date], [page]
  QLabel* Label16 = nullptr;        // token hint
  QLabel* label_right = nullptr;
  QCheckBox* mixed_alignments = nullptr;  // "Mixed": never shown, never ticked

  // The control sets: sides 0 "Odd Pages", 1 "Even Pages", 2 "All Pages", 3 "Selected";
  // anchor 0..8 = 3 x row + column, rows from the top.
  QRadioButton* sides(int index) const;
  QRadioButton* anchor(int index) const;

  // ---- Handlers
  void sides_Action(int index);
  bool margin_KeyDown(measure_n* source, int key);  // the four fields' KeyDown; Return copies the field
  void set_size_Action();
  void min_Action();
  void max_Action();
  void anchor_Action(int index);
  void pg_no_TextChange();
  void as_bleed_Action();
  void fill_color_picker_Change();
  void font_size_TextChange();
  void desc_TextChange() {}

  // ---- Methods
  bool write_pdf();         // margin writer: "<name>_resized.pdf"
  bool write_pdf_bleed();   // bleed writer: "<name>_bleed.pdf"
  bool write_pdf_set();     // set-size writer: "<name>_resized.pdf"
  void do_action() override;
  void load_script();
  void write_script();
  QString open_dialog_title() const override;

  // A length field in points to the hundredth, sign kept: its number in the preferred unit, or,
  // while the field still shows what a replayed step put there, the recorded length itself (a step
  // recorded in millimetres and replayed under inches keeps its size, not the two-decimal inches).
  double length_points(const QLineEdit* field) const;

protected:
  void on_open() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit resize(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  // Checks made once before the first file; false after the message.
  bool job_checks();

  std::array<QRadioButton*, 4> sides_{};
  std::array<QRadioButton*, 9> anchor_{};
};
