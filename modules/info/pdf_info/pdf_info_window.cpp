/*
 * Runs the dialog in which one PDF is chosen or dropped, analysed, and shown either as a text
 * report or as a list of page boxes. Select and drop both set pdf_in and call analyze, which
 * replaces result; the two view buttons redraw from result without reading the file again. The
 * first show runs Event_Open once and done runs Event_Close once. After that closed_ marks the
 * window as finished, and instance builds a fresh one.
 */
#include "modules/info/pdf_info/pdf_info.h"

#include "shared/failure_reason.h"
#include "shared/file_types.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/logo.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"
#include "shared/window_registry.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

using namespace window_widgets;

namespace {

// QPointer turns null by itself when the dialog is deleted, so no dangling pointer is left behind.
QPointer<pdf_info> g_instance;

} // namespace

pdf_info* pdf_info::instance() {
  // A closed window can exist for a while until Qt deletes it. Testing closed_ keeps it from being
  // handed out in that time.
  if (!g_instance || g_instance->closed_) g_instance = new pdf_info();
  return g_instance;
}

pdf_info* pdf_info::existing() { return g_instance && !g_instance->closed_ ? g_instance.data() : nullptr; }

pdf_info::pdf_info(QWidget* parent) : QDialog(parent) {
  // instance() passes no parent, so closing is what frees the window together with its child
  // controls.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("PDF Information"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(900, 600);

  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  // The tab page itself stays empty. The other controls are children of the dialog, created later
  // and therefore stacked above it.
  TabPanel1->addTab(new QWidget, QStringLiteral("PDF INFO"));
  help_button = new QPushButton(QStringLiteral("HELP"), this);
  help_button->setGeometry(785, 19, 50, 20);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the page field would
  // then press one of them.
  help_button->setAutoDefault(false);
  // Right edge at 846; wide enough for the whole copyright line.
  copyright_label = make_label(QString(), this, QRect(546, 560, 300, 20), kRight);

  PushButton16 = new QPushButton(QStringLiteral("Select"), this);
  PushButton16->setGeometry(568, 117, 80, 20);
  PushButton16->setAutoDefault(false);
  pdf_file = new QLineEdit(this);
  pdf_file->setGeometry(349, 116, 203, 22);
  // Display only: it shows the bare file name, while pdf_in holds the full path that is opened.
  pdf_file->setEnabled(false);
  Label1 = make_label(QStringLiteral("PDF Filename"), this, QRect(231, 116, 100, 20), kRight);
  Label11 = make_label(QStringLiteral("Drop pdf files in the above box or Select pdf files"), this, QRect(252, 237, 396, 20), kCentre, 10);
  Label14 = make_label(QStringLiteral("PDF Properties"), this, QRect(252, 341, 396, 20), kCentre, 10);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(785, 60, 50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  content = new QTextEdit(this);
  content->setGeometry(200, 373, 500, 165);
  content->setReadOnly(true);
  content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  action_button = new drop_button(QStringLiteral("Analyze PDF"), this);
  action_button->setGeometry(252, 156, 396, 78);
  action_button->setAutoDefault(false);
  image_count = make_label(QString(), this, QRect(708, 482, 132, 20), kCentre);
  view_bbox = new QPushButton(QStringLiteral("Bounding Box"), this);
  view_bbox->setGeometry(712, 416, 110, 20);
  view_bbox->setAutoDefault(false);
  view_page = new QPushButton(QStringLiteral("View Page"), this);
  view_page->setGeometry(712, 373, 110, 20);
  view_page->setAutoDefault(false);
  property_list = new QTreeWidget(this);
  // The same rectangle as the text report, so the handlers must hide one view whenever they show
  // the other.
  property_list->setGeometry(200, 373, 500, 165);
  property_list->setRootIsDecorated(false);
  property_list->setColumnCount(6);
  property_list->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Page"), QStringLiteral("Left"),
                                  QStringLiteral("Bottom"), QStringLiteral("Width"), QStringLiteral("Height")});
  property_list->setColumnWidth(0, 100);
  // Five columns share what is left: (500 - 100 - 20) / 5 = 76 pixels each, with 20 kept free for
  // the scroll bar that is always on.
  for (int c = 1; c < 6; ++c) property_list->setColumnWidth(c, (500 - 100 - 20) / 5);
  property_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  property_list->setStyleSheet(QStringLiteral("QTreeWidget::item { border: 0.5px solid #c0c0c0; }"));
  property_list->hide();
  page_no = new QLineEdit(QStringLiteral("1"), this);
  page_no->setGeometry(736, 448, 60, 22);
  page_no->setAlignment(Qt::AlignRight);

  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
  connect(PushButton16, &QPushButton::clicked, this, [this] { PushButton16_Action(); });
  connect(action_button, &drop_button::drag_entered, this,
          [this](const QMimeData* d) { action_button_DragEnter(drop_button::local_files(d)); });
  connect(action_button, &drop_button::drag_left, this, [this] { action_button_DragExit(); });
  connect(action_button, &drop_button::files_dropped, this,
          [this](const QStringList& f) { action_button_DropObject(f); });
  connect(view_bbox, &QPushButton::clicked, this, [this] { view_bbox_Action(); });
  connect(view_page, &QPushButton::clicked, this, [this] { view_page_Action(); });
  MenuBar1::attach(this);
}

pdf_info::~pdf_info() {
  // A newer window may already have taken the slot after this one was closed, so only its own
  // entry is cleared.
  if (g_instance == this) g_instance = nullptr;
}

void pdf_info::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can arrive more than once, for example when a minimised window is restored. The
  // opened_ flag in Event_Open lets only the first through, so a shown report is not wiped.
  Event_Open();
}

void pdf_info::done(int r) {
  if (!closed_) {
    // Set before Event_Close and the base call, so a repeated done skips the clean-up and
    // instance() already treats this window as gone.
    closed_ = true;
    Event_Close();
  }
  QDialog::done(r);
}

void pdf_info::Event_Open() {
  if (opened_) return;
  opened_ = true;
  copyright_label->setText(Module1::copyright);
  property_list->hide();
  content->show();
  // The report is centred until a table has been shown.
  set_report(QString());
}

void pdf_info::Event_Close() {
  for (qsizetype i = 0; i < Module1::openwindows.size(); ++i) {
    if (Module1::openwindows[i] == QLatin1String("pdf_info")) {
      Module1::openwindows.removeAt(i);
      // Only the first matching entry goes. The removal shifts the later ones down, so the loop
      // must not carry on with the old index.
      break;
    }
  }
  window_registry::close_help(QStringLiteral("pdf_info"));
}

void pdf_info::help_button_Action() { window_registry::open_help(QStringLiteral("pdf_info")); }

void pdf_info::PushButton16_Action() {
  const QStringList chosen = Module1::choose_open_files(QString(), FileTypes1::all_filter(), QString(), false);
  // A cancelled choice empties pdf_in and the name field but does not touch result or the shown
  // report.
  pdf_in = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).absoluteFilePath();
  pdf_file->clear();
  if (pdf_in.isEmpty()) return;
  pdf_file->setText(QFileInfo(pdf_in).fileName());
  analyze();
}

void pdf_info::action_button_DragEnter(const QStringList& files) {
  if (files.isEmpty()) return;
  // Only the first file is looked at, and only by its extension. The colour is a hint: the drop
  // handler takes the file either way and leaves the verdict to the analysis.
  const bool pdf = QFileInfo(files.first()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
  action_button->set_caption_color(pdf ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void pdf_info::action_button_DragExit() { action_button->set_caption_color(QColor(0, 0, 0)); }

void pdf_info::action_button_DropObject(const QStringList& files) {
  action_button->set_caption_color(QColor(0, 0, 0));
  if (files.isEmpty()) return;
  show_report_view();
  content->clear();
  // repaint draws at once, whereas an ordinary update would wait for the event loop, which the
  // analysis holds up.
  content->repaint();
  pdf_in = QFileInfo(files.first()).absoluteFilePath();
  pdf_file->setText(QFileInfo(pdf_in).fileName());
  analyze();
  action_button->set_caption_color(QColor(0, 0, 0));
}

void pdf_info::show_report_view() {
  property_list->hide();
  content->show();
}

void pdf_info::view_page_Action() {
  show_report_view();
  content->clear();
  content->repaint();
  display_pages();
}

void pdf_info::view_bbox_Action() {
  property_list->show();
  content->hide();
  property_list->clear();
  // The tree owns the items added here, and the clear() above deletes those of the previous view.
  for (const QStringList& row : box_rows(result, page_no->text())) property_list->addTopLevelItem(new QTreeWidgetItem(row));
}

bool pdf_info::analyze() {
  QString reason;
  // The file is read into a local record and result is assigned only afterwards, so an exception
  // midway cannot leave a half-filled analysis on view.
  PdfAnalysis a;
  bool ok = false;
  if (Module1::pdfo) {
    try {
      ok = analyze_pdf(*Module1::pdfo, pdf_in, a, &reason);
    } catch (const std::exception& e) {
      reason = failure_reason(e);
      // analyze_pdf frees the document on both of its ordinary returns; after an exception it has
      // to be done here.
      Module1::pdfo->FreePDF();
    }
  } else {
    reason = QStringLiteral("The PDF library is not ready.");
  }
  result = ok ? a : PdfAnalysis{};
  if (!ok) {
    // The old report is emptied before the message box opens, so the text of the previous file
    // does not stand behind the error.
    set_report(QString());
    image_count->clear();
    Module1::msgbox(QStringLiteral("Unable to open ") + QFileInfo(pdf_in).fileName() + QStringLiteral("\r") + reason);
    return true;
  }
  display_pages();
  image_count->clear();
  return true;
}

void pdf_info::display_pages() {
  bool table = false;
  const QString text = page_report(result, Module1::pref_unit, &table);
  // Set but never taken back: once a table has been shown, later one-size reports in this window
  // are left-aligned too.
  if (table) left_aligned_ = true;
  set_report(text);
}

void pdf_info::set_report(const QString& text) {
  report_ = text;
  // report_ keeps the CR line ends for report_text(); only the copy for the text control gets line
  // feeds.
  QString shown = text;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  content->setPlainText(shown);
  QTextCursor c(content->document());
  // Alignment belongs to each text block and setPlainText has just replaced them all, so the
  // format is applied to the whole document after every change.
  c.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setAlignment(left_aligned_ ? Qt::AlignLeft : Qt::AlignHCenter);
  c.mergeBlockFormat(f);
}
