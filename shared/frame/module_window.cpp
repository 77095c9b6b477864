#include "shared/frame/module_window.h"

#include "shared/failure_reason.h"
#include "shared/file_types.h"
#include "shared/window_registry.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/replayed_job.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_mode.h"
#include "shared/pdf/pdflib.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

using script_mode::replaying;

// Keeps the progress bar along the bottom edge inside the action button.
class progress_placer : public QObject {
public:
  progress_placer(QWidget* button, QProgressBar* bar) : QObject(button), button_(button), bar_(bar) {
    button->installEventFilter(this);
    place();
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == button_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) place();
    return false;
  }

private:
  void place() {
    const int h = qMax(8, button_->height() / 6);
    bar_->setGeometry(8, button_->height() - h - 6, qMax(10, button_->width() - 16), h);
  }
  QWidget* button_;
  QProgressBar* bar_;
};

// Swallows the user's mouse and key input to one window while its job runs; prompts the job
// shows are other windows and still answer.
class input_guard : public QObject {
public:
  explicit input_guard(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~input_guard() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Drop:
      case QEvent::DragEnter:
      case QEvent::DragMove:
        break;
      default:
        return false;
    }
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == window_ || window_->isAncestorOf(w));
  }

private:
  QWidget* window_;
};

// A right-aligned line placed by hand keeps its right edge and grows to the left until its text
// shows whole; one in a layout gets its width there.
void show_whole_leftwards(QLabel* label) {
  const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
  const QRect r = label->geometry();
  if (need <= r.width() || label->parentWidget()->layout()) return;
  label->setGeometry(r.right() + 1 - need, r.y(), need, r.height());
}

} // namespace

module_window::module_window(const QString& window_name, const QString& action_caption, QWidget* parent)
    : QDialog(parent), name_(window_name), action_caption_(action_caption) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);

  help_button = new QPushButton(QStringLiteral("HELP"), this);
  help_button->setAutoDefault(false);
  copyright_label = new QLabel(this);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  script_button = new QPushButton(QStringLiteral("SCRIPT"), this);
  script_button->setAutoDefault(false);
  script_button->hide();
  action_button = new drop_button(action_caption_, this);
  action_button->setAutoDefault(false);
  progress = new QProgressBar(action_button);
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->hide();
  new progress_placer(action_button, progress);
  pdf_file = new QLineEdit(this);
  pdf_file->setEnabled(false);

  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
  connect(script_button, &QPushButton::clicked, this, [this] { script_button_Action(); });
  connect(action_button, &QPushButton::clicked, this, [this] { action_button_Action(); });
  connect(action_button, &drop_button::drag_entered, this,
          [this](const QMimeData* d) { action_button_DragEnter(d); });
  connect(action_button, &drop_button::drag_left, this, [this] { action_button_DragExit(); });
  connect(action_button, &drop_button::files_dropped, this,
          [this](const QStringList& f) { action_button_DropObject(f); });
}

module_window::~module_window() = default;

QString module_window::open_dialog_title() const { return QStringLiteral("Select PDF files to be modified"); }

void module_window::setVisible(bool visible) {
  // The module has placed its controls by now; the menu goes above them before the window shows.
  if (visible && !edit_menu_) edit_menu_ = MenuBar1::attach(this);
  QDialog::setVisible(visible);
}

int module_window::area_top() const { return edit_menu_ ? edit_menu_->height_in_window() : 0; }

void module_window::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (timer_started_) return;
  timer_started_ = true;
  copyright_label->setText(Module1::copyright);
  on_open();
  show_whole_leftwards(copyright_label);
  // The opening may have closed the window (a handler refused it); the timer is then moot.
  if (!closed_) Timer1->start();
}

void module_window::help_button_Action() { window_registry::open_help(name_); }

void module_window::Timer1_Action() {
  if (replaying()) script_button->click();
}

void module_window::script_button_Action() {
  // Not while a job runs, nor while the window is busy and takes no input (it may redraw then).
  if (job_running_ || !isEnabled()) return;
  if (script_needs_files() && Module1::files.isEmpty()) return;  // wait for the user to drop or choose files
  if (Module1::wait) {
    action_button->setText(QStringLiteral("RESUME"));
    action_button->repaint();
    return;
  }
  script_run_ = true;
  run_job();
  script_run_ = false;
  close();
}

bool module_window::action_button_DragEnter(const QMimeData* data) {
  if (plain_action_) return false;
  const QStringList files = drop_button::local_files(data);
  if (files.isEmpty()) return false;
  const bool pdf = QFileInfo(files.first()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
  action_button->set_caption_color(pdf ? QColor(0, 255, 0) : QColor(255, 0, 0));
  return false;
}

void module_window::action_button_DragExit() { action_button->set_caption_color(QColor(0, 0, 0)); }

void module_window::action_button_DropObject(const QStringList& files) {
  action_button->set_caption_color(QColor(0, 0, 0));
  if (job_running_ || files.isEmpty() || plain_action_) return;
  if (!precheck()) return;
  Module1::files.clear();
  for (const QString& f : files) Module1::files << QFileInfo(f).absoluteFilePath();
  run_job();
}

void module_window::action_button_Action() {
  if (job_running_) return;
  if (plain_action_) {
    run_job();
    return;
  }
  if (!precheck()) return;
  if (Module1::wait) {
    run_job();
    return;
  }
  const QStringList chosen = Module1::choose_open_files(open_dialog_title(), FileTypes1::pdf_filter(),
                                                        Module1::desktop_folder(), true);
  if (chosen.isEmpty()) return;
  Module1::files.clear();
  for (const QString& f : chosen) Module1::files << QFileInfo(f).absoluteFilePath();
  run_job();
}

void module_window::show_phase(const QString& caption) {
  action_button->setText(caption);
  action_button->repaint();
}

void module_window::show_progress(int value, int maximum) {
  if (maximum >= 0) progress->setRange(0, maximum);
  // Redrawn at most ~30 times a second (and always at the start and the end): a job of thousands
  // of sheets would otherwise spend a good part of its time drawing the bar. The bar would redraw
  // itself on every new value that moves it by a pixel: it takes the value without drawing. A
  // value that moves it by less than a two-hundredth of its length (a pixel or two) waits for the
  // next drawing: taking each costs the bar a pass through its style (a page of a split took as
  // long to count as to place).
  static QElapsedTimer since_drawn;
  const int v = qBound(progress->minimum(), value, progress->maximum());
  const bool draw = maximum >= 0 || value >= progress->maximum() || !since_drawn.isValid() || since_drawn.elapsed() >= 33;
  const long long range = static_cast<long long>(progress->maximum()) - progress->minimum();
  if (draw || std::llabs(static_cast<long long>(v) - progress->value()) * 200 >= range) {
    progress->setUpdatesEnabled(false);
    progress->setValue(v);
    progress->setUpdatesEnabled(true);
  }
  if (!progress->isVisible()) progress->show();
  if (draw) {
    progress->repaint();
    since_drawn.start();
  }
}

void module_window::hide_progress() {
  progress->setValue(0);
  progress->hide();
  progress->setRange(0, 100);
}

void module_window::run_job() {
  if (job_running_) return;
  job_running_ = true;
  // Nothing but the job's own prompts may act while it holds the shared PDF object.
  input_guard guard(this);
  // The file in hand when something escaped the job: the one shown in the file-name field.
  auto current = [this] {
    const QString shown = pdf_file->text();
    return shown.isEmpty() ? QFileInfo(Module1::files.value(0)).fileName() : shown;
  };
  // In a replay, a step that stops at a file ends the pass (see replayed_job).
  std::optional<replayed_job> replayed;
  if (replaying()) replayed_ = &replayed.emplace(name_);
  bool escaped = true;
  try {
    do_action();
    escaped = false;
  } catch (const std::exception& e) {
    Module1::msgbox(QStringLiteral("Unable to process ") + current() + QStringLiteral("\r") + failure_reason(e));
  } catch (...) {
    Module1::msgbox(QStringLiteral("Unable to process ") + current() + QStringLiteral("\rUnexpected error"));
  }
  if (escaped) {
    if (Module1::pdfo) {
      try {
        Module1::pdfo->FreePDF();
      } catch (...) {
      }
    }
    hide_progress();
    show_phase(action_caption_);
  }
  if (replayed) {
    replayed_ = nullptr;
    replayed->end(script_run_ || close_after_job_, script_needs_files());
  }
  job_running_ = false;
  if (close_after_job_) {
    close_after_job_ = false;
    close();
  }
}

void module_window::request_close() {
  if (job_running_)
    close_after_job_ = true;
  else
    close();
}

QWidget* module_window::lay_out_tab_page(QTabWidget*& panel, const QString& caption, int side_margin) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(side_margin, 6, side_margin, 6);
  outer->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->addWidget(script_button);
  top->addStretch(1);
  top->addWidget(help_button);
  outer->addLayout(top);
  panel = new QTabWidget(this);
  auto* page = new QWidget;
  panel->addTab(page, caption);
  outer->addWidget(panel, 1);
  outer->addWidget(copyright_label);
  return page;
}

void module_window::set_plain_action_button() {
  plain_action_ = true;
  action_button->setAcceptDrops(false);
}

bool module_window::run_writer(const QString& input, const std::function<QString()>& output,
                               const std::function<bool()>& writer) {
  // What the output looked like before, so that a failed run can take back only what it wrote.
  auto stamp = [](const QString& path) -> QDateTime {
    QFileInfo fi(path);
    return fi.exists() ? fi.lastModified() : QDateTime();
  };
  if (replayed_) replayed_->writer_started(input);
  const QString before_path = output();
  const QDateTime before = before_path.isEmpty() ? QDateTime() : stamp(before_path);
  QString reason;
  try {
    const bool written = writer();
    if (written && Module1::pdfo) report_missing_characters(*Module1::pdfo, output());
    return written;
  } catch (const std::exception& e) {
    reason = failure_reason(e);
  } catch (...) {
    reason = QStringLiteral("Unexpected error");
  }
  if (Module1::pdfo) {
    try {
      Module1::pdfo->FreePDF();
    } catch (...) {
    }
  }
  const QString out = output();
  if (!out.isEmpty() && QFileInfo(out).absoluteFilePath() != QFileInfo(input).absoluteFilePath() &&
      QFileInfo::exists(out)) {
    const bool written_now = out != before_path || !before.isValid() || stamp(out) != before;
    if (written_now) QFile::remove(out);
  }
  Module1::msgbox(QStringLiteral("Unable to process ") + QFileInfo(input).fileName() + QStringLiteral("\r") +
                  reason);
  return false;
}

int module_window::drop_failed_file(int index) {
  if (index >= 0 && index < Module1::files.size()) Module1::files.removeAt(index);
  return index;
}

void module_window::done(int result) {
  if (job_running_) return;  // the job ends first; it closes the window itself when it must
  if (!closed_) {
    closed_ = true;
    Timer1->stop();
    on_close();
    for (qsizetype i = 0; i < Module1::openwindows.size(); ++i) {
      if (Module1::openwindows[i].compare(name_, Qt::CaseInsensitive) == 0) {
        Module1::openwindows.removeAt(i);
        break;
      }
    }
    if (closes_help_on_close()) window_registry::close_help(name_);
  }
  QDialog::done(result);
}

void module_window::closeEvent(QCloseEvent* event) {
  if (job_running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void module_window::keyPressEvent(QKeyEvent* event) {
  // Return must not press the action button (that would open the file dialog unasked).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
