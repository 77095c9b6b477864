// The page-joining window: several pages of each input PDF are placed onto each page of a new
// PDF by a typed layout or by the facing-pages option, side by side, stacked or merged, with a
// gutter and cut marks. The hidden options (alternating pairs, constant pages, templates,
// "Merge") are set only by a replayed script step; the writer reads them all the same.
//
// Files: join_window.cpp (controls, opening, interlocks), join_layout.cpp (sheet list and
// placement, pure), join_writer.cpp (write_pdf, draw_cut_marks), join_driver.cpp (do_action),
// join_script.cpp (script step).
#pragma once

#include "modules/pages/join/join_layout.h"
#include "shared/frame/module_window.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class color_picker;
class measure;
class page_list;
class unit_label;

class join : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static join* instance();
  // The instance when one exists, else nullptr.
  static join* existing();
  ~join() override;

  // ---- Declared properties
  QString pdf_in;    // the input of the file being joined
  QString pdf_out;   // its output (input name + "_joined.pdf")
  qint64 sindex = 0; // the hor_ver member selected last: 0 Horizontal, 1 Vertical, 2 Merge
  QString mess;      // the outcome of the last write_pdf
  double bl = 0;     // bleed, points
  double bll = 0;    // cut-mark length, points, sign kept

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label1 = nullptr;    // "PDF Filename"
  QLabel* Label11 = nullptr;   // drop hint
  QLineEdit* jpages = nullptr;
  QLabel* Label20 = nullptr;   // "Join pages"
  QLabel* Label21 = nullptr;   // layout examples
  measure* gutter = nullptr;
  QLabel* Label23 = nullptr;   // "Gutter"
  QCheckBox* constant_start = nullptr;  // never shown
  QCheckBox* constant_end = nullptr;    // never shown
  QCheckBox* facing = nullptr;
  QCheckBox* cover = nullptr;
  QCheckBox* right_left = nullptr;      // never shown
  QCheckBox* left_right = nullptr;      // never shown
  measure* bleed = nullptr;
  QLabel* Label27 = nullptr;   // "Bleed"
  measure* bleed_len = nullptr;
  QLabel* Label28 = nullptr;   // "Mark Length"
  color_picker* stroke_color_picker = nullptr;
  QLabel* Label29 = nullptr;   // "Color"
  QLineEdit* stroke_col = nullptr;      // never shown: the cut-mark colour text
  QLabel* Label22 = nullptr;   // rotation hint
  QLabel* Label26 = nullptr;   // "or 1,5-10,20"
  QLabel* Label25 = nullptr;   // "e.g. blank for all pages or Odd or Even"
  page_list* mpages = nullptr;
  QLabel* Label24 = nullptr;   // "to pages"
  QCheckBox* template_f = nullptr;      // never shown
  QCheckBox* template_ = nullptr;       // the control "template" (never shown)
  QCheckBox* template_oe_f = nullptr;   // never shown
  QCheckBox* template_oe = nullptr;     // never shown

  // The control sets: member `index` (0..2), or nullptr.
  QRadioButton* hor_ver(int index) const;
  ::unit_label* unit_label(int index) const;

  // ---- Handlers
  void jpages_TextChange();
  void hor_ver_Action(int index);
  void constant_start_Action();
  void constant_end_Action();
  void facing_Action();
  void right_left_Action();
  void left_right_Action();
  void stroke_color_picker_Change();
  void template_f_Action();
  void template_Action();
  void template_oe_f_Action();
  void template_oe_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  // Joins pdf_in into pdf_out; leaves the outcome in mess and gives true when the file was written.
  bool write_pdf();
  void do_action() override;
  void write_script();
  void load_script();
  // Marks around one placed page: its place (x, y, w, h) on the output page, its slot and the
  // entry's slot count.
  void draw_cut_marks(int slot, int slot_count, double x, double y, double w, double h);

  // The layout options as the window holds them.
  JoinLayoutOptions layout_options() const;
  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit join(QWidget* parent = nullptr);
  void build_controls();
  void connect_handlers();
  void merge_ticked(QCheckBox* self, bool show_pages);
  void merge_unticked();
  void show_mpages(bool show);

  std::array<QRadioButton*, 3> hor_ver_{};
  std::array<::unit_label*, 3> unit_labels_{};
  bool opened_ = false;
};
