// The paper and plate defaults window: named sheet settings, the default font, and the defaults
// file with its plate settings. One instance at a time; opened modally by the launcher.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class color_picker;
class measure;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

class defaults : public QDialog {
  Q_OBJECT
public:
  // The open instance, created (with its controls) when none exists.
  static defaults* instance();
  // The open instance, or nullptr.
  static defaults* existing();
  // Opens the window modally: the open handler runs, then the window shows until it closes.
  static void open_window();
  // Closes the window when it is open (the quit routine uses it).
  static void close_window();

  ~defaults() override;

  // ---- Controls (window coordinates; the hidden plate group is never shown)
  QTabWidget* TabPanel1 = nullptr;
  QPushButton* help_button = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* font_menu = nullptr;
  QComboBox* style_menu = nullptr;
  QLineEdit* font_size = nullptr;
  QComboBox* standard_sizes = nullptr;
  QTreeWidget* paper_names = nullptr;
  QWidget* UpDownArrows1 = nullptr;
  QToolButton* UpDownArrows1_up = nullptr;
  QToolButton* UpDownArrows1_down = nullptr;
  QLineEdit* set_name = nullptr;
  QComboBox* unit = nullptr;
  measure* sh_wd = nullptr;
  measure* sh_ht = nullptr;
  measure* prt_wd = nullptr;
  measure* prt_ht = nullptr;
  measure* bleed = nullptr;
  measure* bleed_length = nullptr;
  measure* bleed_offset = nullptr;
  color_picker* cut_color_picker = nullptr;
  QLineEdit* cut_mark_color = nullptr;
  QPushButton* del_paper = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* export_button = nullptr;
  QPushButton* import_button = nullptr;
  QLineEdit* pl_wd = nullptr;
  QLineEdit* pl_ht = nullptr;
  QLineEdit* pl_o = nullptr;
  QLineEdit* pl_g = nullptr;
  QTreeWidget* plate_names = nullptr;
  QPushButton* del_plate = nullptr;
  QWidget* UpDownArrows2 = nullptr;  // beside the hidden plate list; hidden like it
  QWidget* Canvas1 = nullptr;        // transparent picture area at the top right; nothing draws in it

  // The unit labels by index (0-3 beside the sheet fields, 4-5 beside the hidden plate fields);
  // nullptr for an index with no member.
  QLabel* unit_label(int index) const;

  // ---- Properties
  QString start_unit;
  QString last_units;

  // ---- Window events
  void Event_Open();
  bool Event_CancelClose();  // true keeps the window open
  void Event_Close();

  // ---- Handlers
  void paper_names_Change();
  void set_name_TextChange();
  void add_button_Action();
  void del_paper_Action();
  void unit_Change();
  void cut_color_picker_Change();
  void save_button_Action();
  void UpDownArrows1_Up();
  void UpDownArrows1_Down();
  void standard_sizes_Change();
  void clear_button_Action();
  void plate_fields_TextChange(QLineEdit* field);
  void plate_names_Change();
  void export_button_Action();
  void import_button_Action();
  void font_menu_Change();
  void style_menu_Change();
  void font_size_TextChange();
  void help_button_Action();

  // ---- Methods
  void load_defaults(const QString& name);
  bool save_defaults();  // false (after a message) when the file could not be written
  void load_units();
  void read_defaults();
  void add_setting();
  void load_new();
  void clear_fields();
  void disable_sheet();
  void enable_sheet();

  // Row helpers of the two lists (row -1: none selected).
  static int selected_row(QTreeWidget* list);
  static int row_count(QTreeWidget* list);
  static QString row_text(QTreeWidget* list, int row);
  static void select_row(QTreeWidget* list, int row);

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  defaults();
  void build_controls();
  measure* make_length_field(const QString& text, int x, int y, bool is_signed);
  void fill_lists(const struct DefaultsFile& content);
  bool write_file(const QString& path, const QByteArray& bytes);
  void select_unit_row(const QString& unit_text);
  void set_color_by_name(const QString& name);

  QLabel* unit_labels_[6] = {};
  bool closing_ = false;
  static QPointer<defaults> instance_;
};
