// The tiling window: every page larger than the print area is cut into overlapping tiles, one
// sheet each, with an outline, dashed overlap lines and a label naming page, row and column, so
// that the printed tiles can be pasted back into the full-size page.
//
// Files: tile_window.cpp (controls, opening), tile_presets.cpp (sheet presets and Switch),
// tile_layout.h (the geometry as a plain computation), tile_writer.cpp (write_pdf),
// tile_driver.cpp (do_action), tile_script.cpp (the "tile" script step).
#pragma once

#include "shared/frame/module_window.h"

#include <QList>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class measure;
class unit_label;

class tile : public module_window {
  Q_OBJECT
public:
  // The one instance; built when none exists (its opening runs when it is shown).
  static tile* instance();
  // The instance when one exists, else nullptr (never builds one).
  static tile* existing();
  ~tile() override;

  // ---- Declared properties: the writer's state for the file in work. Lengths in points.
  QString opa_col;        // not used
  int opa_object = 0;     // not used
  QString pdf_in;         // input (absolute path)
  QString pdf_out;        // "<name before the first .pdf>_tile.pdf" beside it
  int crow = 0;           // not used
  QList<int> p_p;         // page numbers read; entry 0 is 0
  QList<double> p_w, p_h; // displayed width and height of page k at entry k
  QList<int> p_r;         // rotation of page k, normalised to 0, 90, 180 or 270
  int ocol = 0, orow = 0; // column and row of the tile being written
  double osx = 0, osy = 0, opx = 0, opy = 0;  // sheet and print area as oriented for the page
  double plm = 0, pbm = 0;                    // print area's lower-left corner on the sheet

  // ---- Controls (frame controls come from module_window)
  QTabWidget* TabPanel1 = nullptr;
  QLabel* Label41 = nullptr;        // "Plate Size" (hidden)
  QComboBox* plate_names = nullptr; // hidden
  QLabel* plate_label = nullptr;    // hidden
  QLabel* Label30 = nullptr;        // "Sheet Size" (the preset pop-up)
  QComboBox* set_names = nullptr;
  QLabel* Label3 = nullptr;         // "Units" (hidden)
  QComboBox* unit = nullptr;        // hidden
  QLabel* Label29 = nullptr;        // "Sheet Size"
  measure* sh_wd = nullptr;
  measure* sh_ht = nullptr;
  QPushButton* BevelButton1 = nullptr;  // "Switch"
  QLabel* Label27 = nullptr;        // "Print Size"
  measure* prt_wd = nullptr;
  measure* prt_ht = nullptr;
  QLabel* Label25 = nullptr;        // "Overlap"
  measure* overlap = nullptr;
  measure* info_space = nullptr;
  QLabel* Label26 = nullptr;        // "Info Space"
  QCheckBox* duplex = nullptr;      // "Duplex"
  QCheckBox* auto_rotate = nullptr; // "Auto Rotate"
  QLabel* Label1 = nullptr;         // "PDF Filename"
  QLabel* Label11 = nullptr;        // drop hint

  // The unit-label set: the member of that index (0..2), or nullptr.
  ::unit_label* unit_label(int index) const;

  // ---- Handlers
  void set_names_Change();
  void BevelButton1_Action();
  void Event_Open();
  void Event_Close();

  // ---- Methods
  bool write_pdf();
  void load_defaults(const QString& name);
  void do_switch();
  void do_action() override;
  void load_script();
  void write_script();
  void init_defaults();

  QString open_dialog_title() const override;

protected:
  void on_open() override;
  void on_close() override;

private:
  explicit tile(QWidget* parent = nullptr);
  void build_controls();

  std::array<::unit_label*, 3> unit_labels_{};
  bool opened_ = false;
};
