/*
 * Builds the single main window and keeps the pointer to it. The first instance() call constructs
 * the widgets and then runs the opening step, which fills them. The window is deleted when it
 * closes and its destructor clears the pointer, so a later call would build a new one.
 * CreateControls places the controls by coordinates in a fixed 900 x 600 area, connects their
 * signals to the handlers, and sets the stacking and tab order last.
 */
#include "app/main_menu.h"

#include "app/launcher_windows.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace {

main_menu* the_window = nullptr;

// One launcher button; left and top are pixels within the content area. Buttons are 125 x 40, so
// the column step of 150 leaves a gap of 25 and the row step of 55 a gap of 15.
struct LauncherButton {
  int index;
  const char* caption;
  int left, top, tab_order;
};

// Index, caption, place and tab order of the launcher buttons; the index selects the module.
const LauncherButton kLauncher[] = {
    {1, "MULTIPLE COPIES", 85, 150, 28}, {2, "CENTRE PIN", 235, 150, 36}, {3, "SINGLE COPY", 385, 150, 37},
    {4, "TILE", 535, 150, 38},           {5, "ADD TEXT", 685, 150, 35},   {6, "SCALE", 85, 205, 22},
    {7, "RESIZE", 235, 205, 33},         {8, "SPLIT", 385, 205, 31},      {9, "JOIN", 535, 205, 42},
    {10, "PAGES", 685, 205, 34},         {11, "COMBINE", 85, 260, 40},    {12, "ROTATE / FLIP", 235, 260, 50},
    {13, "BLANKS", 385, 260, 32},        {14, "BLANK PDF", 535, 260, 66}, {15, "DUPLICATE", 685, 260, 80},
    {16, "LIST PDF", 85, 315, 85},       {199, "SCRIPT", 385, 480, 54},   {101, "SET DEFAULTS", 535, 480, 44},
    {100, "PDF INFO", 685, 480, 30},
};

} // namespace

// A failed opening still returns the window, so the caller has to check install_failed() before
// showing it.
main_menu* main_menu::instance() {
  if (!the_window) {
    // Stored before Event_Open runs, so a nested instance() or exists() during the opening finds
    // this window instead of building another.
    the_window = new main_menu();
    the_window->Event_Open();
  }
  return the_window;
}

bool main_menu::exists() { return the_window != nullptr; }

main_menu::main_menu() : QMainWindow(nullptr) {
  setObjectName(QStringLiteral("main_menu"));
  // Qt defers this deletion to the event loop, so main can still read install_failed() after an
  // opening that closed the window.
  setAttribute(Qt::WA_DeleteOnClose);
  // The menu bar first, then the window settings.
  menu_bar_ = new MenuBar1(this);
  setMenuBar(menu_bar_);
  // Stands only until Event_Open sets the title with the version in it.
  setWindowTitle(QStringLiteral("VORANTE Utilities"));
  // CustomizeWindowHint switches off the default title bar hints, so only the listed ones apply;
  // there is no maximise button, in keeping with the fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  CreateControls();
  // The content is 900 x 600; the menu bar sits above it where the platform draws it in the window.
  setFixedSize(900, 600 + menu_bar_->height_in_window());
}

main_menu::~main_menu() {
  if (the_window == this) the_window = nullptr;
}

// Launcher buttons are enabled or disabled once, here, so the answers of
// launcher_windows().available() must be settled before the first instance() call.
void main_menu::CreateControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("content"));
  central->setFixedSize(900, 600);
  setCentralWidget(central);

  // Tab number and widget, collected while placing and sorted at the end, so creation order does
  // not decide where the Tab key goes.
  QList<QPair<int, QWidget*>> tab_chain;
  // Coordinates are relative to the parent, here the content widget. A tab_order of 0 leaves the
  // control out of the tab chain.
  auto place = [&](QWidget* w, const char* name, int left, int top, int width, int height, int tab_order) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    if (tab_order > 0) tab_chain.append({tab_order, w});
  };
  auto push = [&](const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), central);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };

  // The tab panel lies beneath the controls that stand on its one tab.
  menu_panel_ = new QTabWidget(central);
  // Created without a parent because addTab takes ownership. The page stays empty: the controls
  // that appear on it are children of the content widget.
  auto* page = new QWidget;
  menu_panel_->addTab(page, QStringLiteral("VORANTE Utilities"));
  place(menu_panel_, "menu_panel", 47, 46, 800, 508, 0);
  menu_panel_->setFocusPolicy(Qt::NoFocus);

  push_button1_ = push("QUIT");
  QFont bold = push_button1_->font();
  bold.setBold(true);
  push_button1_->setFont(bold);
  place(push_button1_, "PushButton1", 748, 22, 100, 20, 21);
  connect(push_button1_, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

  copyright_label_ = new QLabel(central);
  copyright_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Right edge where the layout puts it (846); wide enough for the whole line.
  place(copyright_label_, "copyright_label", 546, 560, 300, 20, 0);

  view_imposed_pdf_ = new QCheckBox(QStringLiteral("View Imposed PDF"), central);
  place(view_imposed_pdf_, "view_imposed_pdf", 47, 566, 147, 20, 25);
  // Also runs when read_preferences changes the check state, not just on a click.
  connect(view_imposed_pdf_, &QCheckBox::toggled, this, [this](bool on) { view_imposed_pdf_Action(on); });

  canvas1_ = new QLabel(central);
  canvas1_->setAttribute(Qt::WA_TranslucentBackground);
  canvas1_->setFocusPolicy(Qt::NoFocus);
  canvas1_->setAlignment(Qt::AlignCenter);
  place(canvas1_, "Canvas1", 425, 85, 50, 50, 0);

  label1_ = new QLabel(QStringLiteral("Units"), central);
  label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(label1_, "Label1", 76, 105, 39, 20, 0);

  unit_menu_ = new QComboBox(central);
  // Filled before the signal is connected, so the move to index 0 does not reach unit_menu_Change.
  // fill_unit_menu later replaces these items.
  unit_menu_->addItems({QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm")});
  place(unit_menu_, "unit_menu", 122, 105, 59, 20, 77);
  connect(unit_menu_, &QComboBox::currentIndexChanged, this, [this](int i) { unit_menu_Change(i); });

  label2_ = new QLabel(QStringLiteral("Size Tolerance"), central);
  label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(label2_, "Label2", 179, 105, 96, 20, 0);

  tolerance_ = new QLineEdit(QStringLiteral("0"), central);
  tolerance_->setAlignment(Qt::AlignRight);
  tolerance_->setFocusPolicy(Qt::ClickFocus);  // the Tab key skips it
  place(tolerance_, "tolerance", 278, 105, 36, 22, 0);
  // textChanged also fires for setText, unlike textEdited; tolerance_TextChange needs that to run
  // again on its converted text.
  connect(tolerance_, &QLineEdit::textChanged, this, [this](const QString& t) { tolerance_TextChange(t); });

  label3_ = new QLabel(QStringLiteral("points"), central);
  place(label3_, "Label3", 319, 105, 44, 20, 0);

  info_button_ = push("INFO");
  place(info_button_, "info_button", 287, 526, 60, 20, 72);
  save_button_ = push("SAVE");
  place(save_button_, "save_button", 350, 526, 60, 20, 70);
  wait_button_ = push("WAIT");
  place(wait_button_, "wait_button", 415, 526, 60, 20, 69);
  recall_button_ = push("RECALL");
  place(recall_button_, "recall_button", 479, 526, 63, 20, 71);
  base_button_ = push("BASE");
  place(base_button_, "base_button", 545, 526, 60, 20, 73);
  new_button_ = push("NEW");
  place(new_button_, "new_button", 610, 526, 60, 20, 74);
  connect(info_button_, &QPushButton::clicked, this, [this] { info_button_Action(); });
  connect(save_button_, &QPushButton::clicked, this, [this] { save_button_Action(); });
  connect(wait_button_, &QPushButton::clicked, this, [this] { wait_button_Action(); });
  connect(recall_button_, &QPushButton::clicked, this, [this] { recall_button_Action(); });
  connect(base_button_, &QPushButton::clicked, this, [this] { base_button_Action(); });
  connect(new_button_, &QPushButton::clicked, this, [this] { new_button_Action(); });

  for (const LauncherButton& l : kLauncher) {
    QPushButton* b = push(l.caption);
    b->setFocusPolicy(Qt::NoFocus);
    // The launcher buttons share one object name, so this property is what tells them apart.
    b->setProperty("index", l.index);
    place(b, "menu", l.left, l.top, 125, 40, 0);
    // A module that is not part of this build keeps its button, disabled.
    b->setEnabled(launcher_windows().available(window_for_index(l.index)));
    const int index = l.index;
    connect(b, &QPushButton::clicked, this, [this, index] { menu_Action(index); });
    // The map sorts by key, so menu_indices() gives 1 to 16, 100, 101, 199 although the table
    // lists 199 earlier.
    menu_.insert(l.index, b);
  }
  // Needs the row for 199 in kLauncher: a missing index would give null, which the next line
  // dereferences.
  QPushButton* script = menu_.value(199);
  QFont script_font = script->font();
  script_font.setBold(true);
  script->setFont(script_font);
  set_caption_color(script, QColor(0, 0, 255));

  // Controls standing on the tab are drawn above the panel.
  for (QObject* child : central->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && w != menu_panel_) w->raise();

  // Sorted by tab number: 21 QUIT, 25 the check box, 69 to 74 WAIT, SAVE, RECALL, INFO, BASE and
  // NEW, then 77 the unit menu. Equal numbers would keep their placing order.
  std::stable_sort(tab_chain.begin(), tab_chain.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 1; i < tab_chain.size(); ++i) setTabOrder(tab_chain[i - 1].second, tab_chain[i].second);
}
