// The extraction window's controls, their places, its opening, and the option handlers that show
// exactly the fields the chosen operation takes.
#include "modules/pages/page/page.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace {

QPointer<page> g_instance;

using script_mode::replaying;

const char* const kSelectHint = "e.g. 1,5-7,10";
const char* const kSplitHint =
    "30 (Split into 30 page files) or 1-20,35-60,70-80 to split into three files, S2 to split as odd and "
    "even, Sn to split into n sections, PL for Portrait and Landscale";

// The page field: its key releases and its focus go to the window's handlers.
class page_field : public QLineEdit {
public:
  explicit page_field(QWidget* parent) : QLineEdit(parent) {}
  std::function<void(const QString&)> key_up;
  std::function<void()> got_focus;

protected:
  void keyReleaseEvent(QKeyEvent* event) override {
    QLineEdit::keyReleaseEvent(event);
    // The base class handles the event first; releases from auto-repeat are skipped, so holding a
    // key down calls the handler once.
    if (key_up && !event->isAutoRepeat()) key_up(event->text());
  }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (got_focus) got_focus();
  }
};

}  // namespace

page* page::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new page();
  return g_instance;
}

page* page::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

page::page(QWidget* parent) : module_window(QStringLiteral("page"), QStringLiteral("Extract PDF"), parent) {
  setWindowTitle(QStringLiteral("Document Pages"));
  build_controls();
  setFixedSize(900, 600);
}

page::~page() {
  // A closed window may be destroyed after instance() has made its successor, so only the window
  // still registered clears the pointer.
  if (g_instance == this) g_instance = nullptr;
}

::even_odd* page::even_odd(int index) const {
  // The range is tested while index is signed; a negative value cast to size_t would become a huge
  // position.
  if (index < 0 || index >= int(buttons_.size())) return nullptr;
  return buttons_[size_t(index)];
}

QString page::open_dialog_title() const { return QStringLiteral("Select PDF files to insert blank pages"); }

// Operation buttons are connected while later controls do not exist yet. That holds because
// nothing here checks one of them; Event_Open does so first, when all the fields that
// even_odd_Action touches are in place.
void page::build_controls() {
  // Places follow the window's design: the panel's rows and the operation buttons' columns, in
  // window coordinates, turned into the tab page's own.
  TabPanel1 = new QTabWidget(this);
  auto* tab = new QWidget;
  TabPanel1->addTab(tab, QStringLiteral("DOCUMENT PAGES"));
  TabPanel1->setGeometry(50, 29, 800, 525);
  // The tab page's origin in window coordinates: the panel's corner plus 2, and downwards also the
  // height of the tab bar. A control designed at x = 167 thus sits at 115 inside the tab.
  const int dx = 52, dy = 29 + TabPanel1->tabBar()->sizeHint().height() + 2;
  auto place = [&](QWidget* w, int x, int y, int width, int height = 24) {
    w->setGeometry(x - dx, y - dy, width, height);
  };
  // Index 0 is a filler, so rows and columns count from 1: Select Pages, at row 2 and column 1,
  // goes to x = 167, y = 195 in the window.
  const int row[] = {0, 160, 195, 227, 255, 281, 340, 372, 452};
  const int col[] = {0, 167, 282, 397, 522, 632};

  script_button->setGeometry(50, 4, 80, 24);
  help_button->setGeometry(785, 19, 60, 24);
  // The button reaches over the top of the tab panel, which begins at y = 29, and could be covered
  // by it otherwise.
  help_button->raise();
  copyright_label->setGeometry(450, 560, 400, 24);

  struct op {
    int index;
    const char* caption;
    int row, col, width;
  } ops[] = {
      {0, "Select Pages", 2, 1, 112},   {1, "Even Pages", 1, 1, 112},       {2, "Odd Pages", 1, 2, 112},
      {3, "Reverse Pages", 1, 3, 122},  {4, "Interleave", 1, 4, 108},       {5, "Delete Pages", 2, 2, 112},
      {6, "Split into N Files", 2, 5, 160}, {7, "Calendar Order", 1, 5, 160},
      {8, "Separate B&&W and Color Pages", 2, 3, 232},
  };
  even_odd_group = new QButtonGroup(this);
  for (const op& o : ops) {
    // A doubled "&" shows as one.
    auto* b = new ::even_odd(o.index, QString::fromUtf8(o.caption), tab);
    place(b, col[o.col], row[o.row], o.width);
    even_odd_group->addButton(b, o.index);
    buttons_[size_t(o.index)] = b;
    // Changing the operation toggles two buttons, the old one off and the new one on; acting only
    // on the latter runs even_odd_Action once.
    connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
      if (on) even_odd_Action(b->Index);
    });
  }

  back = new QCheckBox(QStringLiteral("Include Back"), tab);
  place(back, 252, row[3], 130);
  last_page = new QCheckBox(QStringLiteral("Last Page"), tab);
  place(last_page, 397, row[3], 120);
  sec_label = new QLabel(QStringLiteral("Sections"), tab);
  sec_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(sec_label, 525, row[3], 79);
  inter_pages = new QLineEdit(QStringLiteral("2"), tab);
  inter_pages->setAlignment(Qt::AlignRight);
  place(inter_pages, 609, row[3], 39);

  auto* field = new page_field(tab);
  field->key_up = [this](const QString& key) { ex_pages_KeyUp(key); };
  field->got_focus = [this] { ex_pages_GotFocus(); };
  ex_pages = field;
  place(ex_pages, 252, row[4], 396);

  Label13 = new QLabel(QString::fromLatin1(kSelectHint), tab);
  Label13->setAlignment(Qt::AlignCenter);
  Label13->setWordWrap(true);
  {
    QFont f = Label13->font();
    f.setPointSize(10);
    Label13->setFont(f);
  }
  place(Label13, 70, row[5], 760, 40);

  Label1 = new QLabel(QStringLiteral("PDF Filename"), tab);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(Label1, 200, row[6], 141);
  // This field and the action button below already exist; moving them into the tab makes the
  // coordinates that place computes fit them.
  pdf_file->setParent(tab);
  place(pdf_file, 349, row[6], 299);

  action_button->setParent(tab);
  place(action_button, 252, row[7], 396, 78);

  Label11 = new QLabel(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"), tab);
  Label11->setAlignment(Qt::AlignCenter);
  Label11->setWordWrap(true);
  {
    QFont f = Label11->font();
    f.setPointSize(11);
    Label11->setFont(f);
  }
  place(Label11, 202, row[8], 496, 40);

  connect(last_page, &QAbstractButton::toggled, this, [this] { last_page_Action(); });
  connect(back, &QAbstractButton::toggled, this, [this] { back_Action(); });
}

void page::on_open() { Event_Open(); }

void page::on_close() { Event_Close(); }

// Sets up the window once; a second call returns at once and leaves the entries alone. load_script
// comes last because the steps before it empty the page field.
void page::Event_Open() {
  if (opened_) return;
  opened_ = true;
  // The copyright line and the drop target are the frame's.
  even_odd(0)->setChecked(true);
  hide_progress();
  ex_pages->clear();
  ex_pages->show();
  Label13->setText(QString::fromLatin1(kSelectHint));
  Label13->show();
  if (replaying()) load_script();
}

void page::Event_Close() {
  // The frame removes "page" from the open windows and closes the help window.
}

// Hides the whole row of options first and lets each case show its own, so a new case lists only
// what it uses. Every case empties the page field, so a selection never passes to another
// operation.
void page::even_odd_Action(int index) {
  back->hide();
  last_page->hide();
  sec_label->hide();
  inter_pages->hide();
  // If the box was on, this fires last_page_Action, which enables inter_pages again; otherwise
  // Calendar Order would show a field that takes no input.
  last_page->setChecked(false);
  ex_index = index;
  switch (index) {
    case 0:
    case 5:
      ex_pages->show();
      Label13->show();
      ex_pages->clear();
      Label13->setText(QString::fromLatin1(kSelectHint));
      back->show();
      back->setChecked(false);
      ex_pages->setFocus();
      break;
    case 6:
      ex_pages->show();
      Label13->show();
      ex_pages->clear();
      Label13->setText(QString::fromLatin1(kSplitHint));
      ex_pages->setFocus();
      break;
    case 8:
      ex_pages->hide();
      Label13->hide();
      ex_pages->clear();
      Label13->clear();
      // Separation starts out by whole sheets, unlike page selection, which starts with this box
      // off.
      back->setChecked(true);
      back->show();
      break;
    case 4:
      ex_pages->hide();
      Label13->hide();
      ex_pages->clear();
      Label13->clear();
      sec_label->show();
      inter_pages->setText(QStringLiteral("2"));
      inter_pages->show();
      inter_pages->setFocus();
      last_page->setChecked(false);
      last_page->show();
      break;
    default:  // 1, 2, 3, 7
      ex_pages->hide();
      Label13->hide();
      ex_pages->clear();
      Label13->clear();
      // For calendar order the field holds the section size, where page_order accepts 1 or 2;
      // interleave uses the same field for its number of parts.
      inter_pages->setText(QStringLiteral("1"));
      if (index == 7) {
        sec_label->show();
        inter_pages->show();
        inter_pages->setFocus();
      }
      break;
  }
}

void page::ex_pages_GotFocus() {
  // After the click that gave the focus has placed the cursor.
  QTimer::singleShot(0, ex_pages, [f = QPointer<QLineEdit>(ex_pages)] {
    if (f) f->selectAll();
  });
}

// Releasing one of these letters, in either case, replaces the whole text. "PL" begins with P,
// which is all split_plan needs to choose the orientation split.
void page::ex_pages_KeyUp(const QString& key) {
  const QString k = key.toUpper();
  if (k == QLatin1String("O") || k == QLatin1String("E")) ex_pages->setText(QStringLiteral("O,E"));
  if (k == QLatin1String("P") || k == QLatin1String("L")) ex_pages->setText(QStringLiteral("PL"));
}

void page::last_page_Action() {
  if (last_page->isChecked()) {
    // page_order does not read the number of parts when each page is followed by the last one, so
    // the field is locked meanwhile.
    inter_pages->setEnabled(false);
  } else {
    inter_pages->setEnabled(true);
    inter_pages->setFocus();
  }
}

void page::back_Action() {
  // If the box was on, clearing it also fires last_page_Action, which unlocks inter_pages.
  if (back->isChecked()) last_page->setChecked(false);
}
