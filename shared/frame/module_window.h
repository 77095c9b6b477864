// The frame every file-by-file module window shares: the action button (drop target and file
// dialog, with its progress bar inside), the hidden script button pressed by a one-shot timer
// during replay, the help button, the copyright line and the file-name field. A module derives
// from it, lays these controls out where it wants them and supplies do_action and its checks.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class MenuBar1;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class drop_button;
class replayed_job;

class module_window : public QDialog {
  Q_OBJECT
public:
  // window_name: the module's name in Module1::openwindows, the help windows and script steps ("ups").
  // action_caption: the action button's caption at rest ("Impose Pages").
  module_window(const QString& window_name, const QString& action_caption, QWidget* parent = nullptr);
  ~module_window() override;

  const QString& window_name() const { return name_; }
  const QString& action_caption() const { return action_caption_; }

  // ---- Frame controls (created here, laid out by the module)
  QPushButton* help_button = nullptr;    // "HELP"
  QLabel* copyright_label = nullptr;     // Module1::copyright, set at open
  QTimer* Timer1 = nullptr;              // 100 ms, single shot, started when the window is shown
  QPushButton* script_button = nullptr;  // "SCRIPT", never shown
  drop_button* action_button = nullptr;  // drop target and file dialog
  QProgressBar* progress = nullptr;      // inside action_button, hidden at rest, 0..100 unless a job sets a count
  QLineEdit* pdf_file = nullptr;         // disabled; the file being worked on

  // The window's Edit menu, the main window's own, at the top of the window from its first showing
  // (null before it). The window grows by its height; the module's controls keep their places below it.
  MenuBar1* edit_menu() const { return edit_menu_; }
  // Where the window's own area starts: under the Edit menu.
  int area_top() const;
  void setVisible(bool visible) override;

  // ---- Frame handlers
  void help_button_Action();
  void Timer1_Action();
  void script_button_Action();
  bool action_button_DragEnter(const QMimeData* data);   // always false: nothing is refused here
  void action_button_DragExit();
  void action_button_DropObject(const QStringList& files);
  void action_button_Action();

  // ---- What a module supplies
  // The job over Module1::files.
  virtual void do_action() = 0;
  // Checks made before a drop or the dialog touches Module1::files; shows its own message. Default: none.
  virtual bool precheck() { return true; }
  // Title of the open dialog.
  virtual QString open_dialog_title() const;

  // ---- Helpers for jobs and writers
  bool job_running() const { return job_running_; }
  // True once the window has closed (it is then only waiting to be discarded).
  bool is_closed() const { return closed_; }
  // Shows a phase in the action button's caption and redraws at once (the job holds the main thread).
  void show_phase(const QString& caption);
  // Shows the progress bar at the given value and redraws it at once. A `maximum` of 0 or more makes the
  // bar count to it (pages, sheets); otherwise it keeps its scale (0..100 at rest).
  void show_progress(int value, int maximum = -1);
  // Hides the progress bar, sets it back to 0 and to its resting scale 0..100 for the next job.
  void hide_progress();
  // Runs one writer on one file. Whatever the writer throws is caught here: the user sees
  // "Unable to process " + the file's name and the reason, the PDF object is freed and an output
  // the failed run left at `output` is removed. Returns the writer's result, false after a throw.
  bool run_writer(const QString& input, const std::function<QString()>& output,
                  const std::function<bool()>& writer);
  // Closes the window now, or as soon as the running job has ended.
  void request_close();
  // Lays the window out as most module windows are: the hidden script button and HELP above a tab
  // panel of one page, the copyright line below. Creates the panel and gives its page, which the
  // module fills.
  QWidget* lay_out_tab_page(QTabWidget*& panel, const QString& caption, int side_margin = 10);
  // For a window that keeps its own list of inputs: the action button then takes no drops and opens
  // no file dialog, and a press runs do_action on what the window holds.
  void set_plain_action_button();
  bool plain_action_button() const { return plain_action_; }
  // Removes a failed file's entry from Module1::files (so it is never handed on), keeping the
  // entries before it; returns the index the next file now has.
  static int drop_failed_file(int index);
  // A replayed step that asked the script to wait for it closes the window once its job ends.
  void close_when_replay_waits();
  // Opens a job's last output when the preference asks for it and the file is there.
  static void open_result(const QString& produced);
  // Puts the action button back at rest: its caption, in black, without the progress bar.
  void reset_action_button();

  // The usual job over Module1::files: each file in turn named in the file field and written
  // through run_writer (input and output are the module's own pdf_in and pdf_out; output is
  // cleared first, so a writer that stops early never leaves the last file's output named).
  // A written file's output takes its place in the list while a script runs and `written` is told
  // its index; a failed file leaves the list. Without a script the action button is put back at
  // rest after each file (`at_rest`, when given, does it instead). An empty entry ends the job.
  struct EachFile {
    int written = 0;
    QString last_output;  // the last output written
    bool last_ok = false;  // the last file's run succeeded
    bool ended = false;    // an empty entry stopped the job
  };
  EachFile run_each_file(QString& input, QString& output, const std::function<QString()>& left_behind,
                         const std::function<bool()>& writer, const std::function<void(int)>& written = {},
                         const std::function<void()>& at_rest = {});

  // Close steps run once, by any route of closing: the name leaves Module1::openwindows and the
  // module's help window closes. Modules add their own through on_close().
  void done(int result) override;

protected:
  // Runs do_action with user input excluded and nothing escaping the handler.
  void run_job();
  // The module's opening, run once when the window is first shown (before it takes input and
  // before Timer1 starts); the frame has already put the copyright line in.
  virtual void on_open() {}
  virtual void on_close() {}
  // Whether the hidden script button waits for input files (all windows but the blank PDF window,
  // whose job starts from none).
  virtual bool script_needs_files() const { return true; }
  // Whether closing the window also closes its help window (it does for all but the blank PDF window).
  virtual bool closes_help_on_close() const { return true; }
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString name_;
  QString action_caption_;
  bool job_running_ = false;
  bool closed_ = false;
  bool timer_started_ = false;
  bool close_after_job_ = false;
  bool plain_action_ = false;
  bool script_run_ = false;              // the job runs from the script button: the window closes after it
  replayed_job* replayed_ = nullptr;     // watches the running job of a replay
  MenuBar1* edit_menu_ = nullptr;
};
