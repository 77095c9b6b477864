// The script window's controls, its opening and closing.
#include "script/script.h"

#include "script/script_file_table.h"
#include "shared/logo.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"
#include "shared/window_registry.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// A QPointer, so it turns null by itself when the window is deleted on closing.
QPointer<script> script::instance_;

namespace {

QPushButton* make_button(const QString& caption, QWidget* parent, bool small = false) {
  auto* b = new QPushButton(caption, parent);
  // Buttons in a QDialog are auto-default unless told otherwise, and Return would then press one
  // of them.
  b->setAutoDefault(false);
  b->setDefault(false);
  if (small) b->setFixedSize(28, 24);
  return b;
}

void bold(QPushButton* b, const QColor& colour, int height) {
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  // Only the active and inactive groups get the colour, so a disabled button keeps its usual
  // greyed text. A height of 0 leaves the height to the layout.
  QPalette p = b->palette();
  p.setColor(QPalette::Active, QPalette::ButtonText, colour);
  p.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
  b->setPalette(p);
  if (height > 0) b->setFixedHeight(height);
}

// Builds a read-only list in which a click selects one whole row; the row count starts at 0 and
// the columns follow from the headings.
QTableWidget* make_list(QWidget* parent, const QStringList& headings) {
  auto* t = new QTableWidget(0, int(headings.size()), parent);
  t->setHorizontalHeaderLabels(headings);
  t->verticalHeader()->hide();
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSortingEnabled(false);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  t->horizontalHeader()->setSectionsClickable(false);  // a heading click neither sorts nor selects
  return t;
}

} // namespace

script* script::instance() {
  // A closed window can still exist until its deferred deletion, so closed_ is tested as well and
  // a fresh window takes its place. instance_ is set only once the constructor has returned; until
  // then existing() gives null.
  if (!instance_ || instance_->closed_) instance_ = new script();
  return instance_;
}

script* script::existing() { return instance_ && !instance_->closed_ ? instance_.data() : nullptr; }

script::script() : QDialog(nullptr) {
  // The window has no parent and deletes itself on closing, so callers should fetch it through
  // instance() or existing() rather than keep a plain pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("SCRIPTS"));
  // Must precede the size calculation, which needs the finished layout, and Event_Open, which
  // fills and switches the controls.
  CreateControls();
  // 900 x 600, or more where the desktop's font needs it.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
  MenuBar1::attach(this);
  Event_Open();
}

script::~script() {
  // A closed window may be destroyed after its successor has been stored here; the test keeps it
  // from clearing the newer pointer.
  if (instance_ == this) instance_ = nullptr;
}

// Works in three stages: create the controls, arrange them, connect the handlers. Connecting last
// means that the setup above runs no handler on a half-built window.
void script::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 6, 10, 6);
  outer->setSpacing(4);

  TabPanel1 = new QTabWidget(this);
  auto* page = new QWidget;
  // The page is created without a parent; addTab makes the tab panel its owner, and with it the
  // owner of the controls placed on the page.
  TabPanel1->addTab(page, QStringLiteral("SCRIPTS"));

  Canvas1 = new QLabel(page);
  Canvas1->setFixedSize(50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);

  scripts = new QComboBox(page);
  add_button = make_button(QStringLiteral("Add Script"), page);
  new_script = new QLineEdit(page);
  sequence = make_list(page, {QStringLiteral("Script Sequence")});
  sequence->horizontalHeader()->setStretchLastSection(true);
  sequence->setShowGrid(true);
  execute_button = make_button(QStringLiteral("Execute Script"), page);
  bold(execute_button, Qt::black, 0);
  delete_button = make_button(QStringLiteral("Delete"), page);
  record_button = make_button(QStringLiteral("Record Script"), page);
  bold(record_button, QColor(255, 0, 0), 40);
  // Set up by hand with the same list settings as make_list, because it needs its own class for
  // the files_dropped signal connected below.
  file_list = new script_file_table(page);
  file_list->setColumnCount(2);
  file_list->setHorizontalHeaderLabels({QStringLiteral("Files to Process"), QString()});
  file_list->verticalHeader()->hide();
  file_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_list->setSortingEnabled(false);
  file_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  file_list->horizontalHeader()->setSectionsClickable(false);
  file_list->setColumnWidth(0, 250);
  file_list->horizontalHeader()->setStretchLastSection(true);
  PushButton4 = make_button(QStringLiteral("Select files to Process"), page);
  PushButton3 = make_button(QStringLiteral("v"), page, true);
  PushButton2 = make_button(QStringLiteral("^"), page, true);
  PushButton1 = make_button(QStringLiteral("-"), page, true);
  PushButton5 = make_button(QStringLiteral("C"), page, true);
  write_script = make_button(QStringLiteral("Export Script"), page);
  bold(write_script, Qt::black, 38);
  import_button = make_button(QStringLiteral("Import"), page);
  PushButton6 = make_button(QStringLiteral("X"), page, true);
  PushButton8 = make_button(QStringLiteral("^"), page, true);
  PushButton7 = make_button(QStringLiteral("v"), page, true);
  no_files = new QLineEdit(page);
  // Hidden, yet its textChanged signal is connected below, so a text set by code still runs
  // no_files_TextChange.
  no_files->hide();
  PushButton9 = make_button(QStringLiteral("Delete all Scripts"), page);
  description = new QPlainTextEdit(page);
  var_list = make_list(page, {QStringLiteral("Key"), QStringLiteral("Value")});
  var_list->setColumnWidth(0, 80);
  // A hidden control takes no room in the grid, so its cell stays empty until it is shown.
  var_list->hide();
  // Belongs to the dialog rather than the page, since it sits outside the tab panel.
  help_button = make_button(QStringLiteral("HELP"), this);
  copyright_label = new QLabel(this);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // ---- Arrangement: HELP above the tab panel, the copyright line below it.
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  top->addWidget(help_button);
  outer->addLayout(top);
  outer->addWidget(TabPanel1, 1);
  outer->addWidget(copyright_label);

  // Passing page installs the grid as the page's layout. Column 0 holds the step buttons, 1 the
  // script, 2 the names and description, 3 the files and 4 the file buttons.
  auto* grid = new QGridLayout(page);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  // Left column: name field, pop-up, the step list with its buttons, Record and Export.
  auto* step_buttons = new QVBoxLayout;
  step_buttons->addWidget(PushButton6);
  step_buttons->addWidget(PushButton8);
  step_buttons->addWidget(PushButton7);
  step_buttons->addStretch(1);
  grid->addWidget(new_script, 0, 1);
  grid->addWidget(scripts, 1, 1);
  grid->addLayout(step_buttons, 2, 0);
  grid->addWidget(sequence, 2, 1);
  grid->addWidget(record_button, 3, 1);
  grid->addWidget(write_script, 4, 1);
  // Middle block: Add / Import, Delete / Delete all, the description beside the step list.
  auto* name_buttons = new QHBoxLayout;
  name_buttons->addWidget(add_button);
  name_buttons->addWidget(import_button);
  grid->addLayout(name_buttons, 0, 2);
  auto* delete_buttons = new QHBoxLayout;
  delete_buttons->addWidget(delete_button);
  delete_buttons->addWidget(PushButton9);
  grid->addLayout(delete_buttons, 1, 2);
  grid->addWidget(description, 2, 2);
  grid->addWidget(no_files, 3, 2);
  grid->addWidget(var_list, 4, 2);
  // Right column: Select files, the list with its buttons, Execute; the logo at the top right.
  grid->addWidget(PushButton4, 1, 3);
  // Spans rows 0 and 1, so the 50 pixel logo does not stretch the row of the name field alone.
  grid->addWidget(Canvas1, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(file_list, 2, 3);
  auto* file_buttons = new QVBoxLayout;
  file_buttons->addWidget(PushButton5);
  file_buttons->addWidget(PushButton1);
  file_buttons->addWidget(PushButton2);
  file_buttons->addWidget(PushButton3);
  file_buttons->addStretch(1);
  grid->addLayout(file_buttons, 2, 4);
  grid->addWidget(execute_button, 3, 3, 1, 2);
  // Columns 1 to 3 share spare width equally while the button columns 0 and 4 stay narrow. Row 2,
  // with both lists and the description, takes the spare height.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 3);
  grid->setColumnStretch(3, 3);
  grid->setRowStretch(2, 1);

  // ---- Handlers: programmatic changes run them as a user's would.
  connect(scripts, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The index is -1 when the pop-up is emptied or has no selection; there is no script to show
    // then.
    if (i >= 0) scripts_Change();
  });
  // In this and the following connections, passing this as context ends the connection when the
  // window is destroyed, and the lambda drops the checked flag that clicked carries.
  connect(add_button, &QPushButton::clicked, this, [this] { add_button_Action(); });
  connect(new_script, &QLineEdit::textChanged, this, [this](const QString& t) { new_script_TextChange(t); });
  connect(sequence, &QTableWidget::cellClicked, this, [this](int r, int c) { sequence_CellClick(r, c); });
  connect(execute_button, &QPushButton::clicked, this, [this] { execute_button_Action(); });
  connect(delete_button, &QPushButton::clicked, this, [this] { delete_button_Action(); });
  connect(record_button, &QPushButton::clicked, this, [this] { record_button_Action(); });
  connect(file_list, &script_file_table::files_dropped, this, [this](const QStringList& f) { file_list_DropObject(f); });
  connect(file_list, &QTableWidget::cellClicked, this, [this](int r, int c) { file_list_CellClick(r, c); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  connect(write_script, &QPushButton::clicked, this, [this] { write_script_Action(); });
  connect(import_button, &QPushButton::clicked, this, [this] { import_button_Action(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Action(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Action(); });
  connect(no_files, &QLineEdit::textChanged, this, [this](const QString& t) { no_files_TextChange(t); });
  connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Action(); });
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
}

void script::Event_Open() {
  copyright_label->setText(Module1::copyright);
  execute_button->setEnabled(false);
  // The files list takes PDF and JPEG drops (script_file_table); no other control takes any.
  get_scripts();
  description->hide();
  add_button->setEnabled(false);
  import_button->setEnabled(false);
}

// Takes one "script" entry out of the open window list, case ignored, and closes the help that
// belongs to it. A second run could remove another entry, which is why close_steps lets it run
// once per window.
void script::Event_Close() {
  for (qsizetype i = 0; i < Module1::openwindows.size(); ++i) {
    if (Module1::openwindows[i].compare(QLatin1String("script"), Qt::CaseInsensitive) == 0) {
      Module1::openwindows.removeAt(i);
      break;
    }
  }
  window_registry::close_help(QStringLiteral("script"));
}

void script::close_steps() {
  if (closed_) return;
  // Set before Event_Close, so that a call coming back during the close steps returns at once and
  // existing() no longer offers this window.
  closed_ = true;
  Event_Close();
}

void script::done(int result) {
  // Runs before the base class hides the window and, through WA_DeleteOnClose, arranges its
  // deletion.
  close_steps();
  QDialog::done(result);
}

void script::closeEvent(QCloseEvent* event) {
  // A window that is not shown closes without done(): the close steps run here then.
  close_steps();
  // For a shown window QDialog answers this by calling reject, which leads to done; close_steps
  // then finds closed_ set and does nothing.
  QDialog::closeEvent(event);
}

void script::keyPressEvent(QKeyEvent* event) {
  // Escape presses "X" (removes the chosen step) and never closes the window; Return presses nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    // click() goes through the same connection as the mouse and does nothing while the button is
    // disabled.
    PushButton6->click();
    return;
  }
  // Swallowed here, before QDialog can look for a default button to press.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
