// The main window: the module launcher, the preference controls, the script-control buttons
// and QUIT. Its opening prepares the support folder, the globals and the PDF object.
#pragma once

#include <QMainWindow>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class MenuBar1;

class main_menu : public QMainWindow {
  Q_OBJECT
public:
  // The one main window, created (and opened) when there is none.
  static main_menu* instance();
  static bool exists();
  ~main_menu() override;

  // Controls, by the names the rest of the program uses.
  QTabWidget* menu_panel() const { return menu_panel_; }
  QPushButton* menu(int index) const { return menu_.value(index, nullptr); }  // null for an unknown index
  QList<int> menu_indices() const { return menu_.keys(); }
  QLabel* Canvas1() const { return canvas1_; }
  QPushButton* wait_button() const { return wait_button_; }
  QPushButton* save_button() const { return save_button_; }
  QPushButton* recall_button() const { return recall_button_; }
  QPushButton* info_button() const { return info_button_; }
  QPushButton* base_button() const { return base_button_; }
  QPushButton* new_button() const { return new_button_; }
  QComboBox* unit_menu() const { return unit_menu_; }
  QLabel* Label1() const { return label1_; }
  QLineEdit* tolerance() const { return tolerance_; }
  QLabel* Label2() const { return label2_; }
  QLabel* Label3() const { return label3_; }
  QPushButton* PushButton1() const { return push_button1_; }
  QLabel* copyright_label() const { return copyright_label_; }
  QCheckBox* view_imposed_pdf() const { return view_imposed_pdf_; }
  MenuBar1* menu_bar() const { return menu_bar_; }

  // True when the opening gave up ("Unable to install application."): the program ends.
  bool install_failed() const { return install_failed_; }

  // The launcher: the window name of a button index ("" for none).
  static QString window_for_index(int index);

  // Handlers (public so that the script replay and tests can run them as a press would).
  void menu_Action(int index);
  void wait_button_Action();
  void save_button_Action();
  void recall_button_Action();
  void info_button_Action();
  void base_button_Action();
  void new_button_Action();
  void unit_menu_Change(int index);
  void tolerance_TextChange(const QString& text);
  void view_imposed_pdf_Action(bool checked);
  void PushButton1_Action();

  bool close_app();   // true cancels the quit
  void do_variant();

  // A script recording started in the script window: STOP SCRIPT in red, WAIT, SAVE, RECALL shown.
  void show_recording_state();
  // Back to SCRIPT in blue with the six script-control buttons hidden.
  void show_idle_state();

  // The message-line form of a typed message: line breaks become "|", "||" becomes "|".
  static QString message_line(const QString& text);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  main_menu();
  void CreateControls();
  void Event_Open();
  void Event_Close();
  void read_preferences();
  void save_preferences_step();
  bool write_preferences();
  void fill_unit_menu();
  void fill_fonts();
  void write_script_line(const QString& line);
  void end_recording();
  static void set_caption_color(QPushButton* b, const QColor& color);

  QTabWidget* menu_panel_ = nullptr;
  QMap<int, QPushButton*> menu_;
  QLabel* canvas1_ = nullptr;
  QPushButton* wait_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* recall_button_ = nullptr;
  QPushButton* info_button_ = nullptr;
  QPushButton* base_button_ = nullptr;
  QPushButton* new_button_ = nullptr;
  QComboBox* unit_menu_ = nullptr;
  QLabel* label1_ = nullptr;
  QLineEdit* tolerance_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QPushButton* push_button1_ = nullptr;
  QLabel* copyright_label_ = nullptr;
  QCheckBox* view_imposed_pdf_ = nullptr;
  MenuBar1* menu_bar_ = nullptr;

  bool install_failed_ = false;
  bool closed_ = false;  // the close step has run (a second close request does nothing)
};
