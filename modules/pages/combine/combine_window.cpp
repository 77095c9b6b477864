// The combining window's controls, their places, its opening and closing.
#include "modules/pages/combine/combine.h"

#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Builds the combining window, places its controls, wires them to their handlers and resets them
// at opening, with g_instance pointing to the current window. The constructor builds, connects and
// places in that order, since the later steps use the controls the first one creates. PDF files
// dropped on the list are filtered and handed to the window's file_list_DropObject. On opening,
// the controls are placed again and the options reset; a replayed script is loaded after the
// reset, so that its values stay.
QPointer<combine> g_instance;

using script_mode::recording;
using script_mode::replaying;

// The list box: two columns, drops of PDF files handed to the window.
class list_box : public QTreeWidget {
public:
  // The viewport must accept drops as well as the list, because in a Qt scroll area it is the
  // viewport that lies under the cursor; its drag events are passed on to the handlers below. The
  // owner is only pointed to, not owned.
  list_box(combine* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
  }

protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    // Accepting the enter event is what lets the move and drop events follow, so a drag in which
    // the filter finds no file is turned away here.
    if (!drop_button::pdf_files(e->mimeData()).isEmpty()) e->acceptProposedAction();
    else e->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    // The base class would judge each move by the item model, so the file test is repeated here.
    if (!drop_button::pdf_files(e->mimeData()).isEmpty()) e->acceptProposedAction();
    else e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    // Only files of the PDF type pass the list's drop filter.
    const QStringList files = drop_button::pdf_files(e->mimeData());
    if (files.isEmpty()) {
      e->ignore();
      return;
    }
    e->acceptProposedAction();
    // During a job the drop is accepted but its files are discarded: the writers address rows by
    // index, and new rows would change the list under them.
    if (!owner_->job_running()) owner_->file_list_DropObject(files);
  }

private:
  combine* owner_;
};

// The list's own grid: a thin line down each cell's left edge and along its top edge.
class grid_delegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base draws first, so that the grid lines lie over the cell's background and selection.
    QStyledItemDelegate::paint(p, option, index);
    // The view uses the same painter for its other cells, so the pen is put back afterwards.
    p->save();
    p->setPen(QPen(Qt::black, 0.25));
    const QRect r = option.rect;
    // QRect::bottom() is top + height - 1, hence the + 1: a cell with top 0 and height 20 has
    // bottom() 19, and the line runs to 20, where the next row's top line lies. The same holds for
    // right() below.
    p->drawLine(QPointF(r.left(), r.bottom() + 1), QPointF(r.left(), r.top()));
    p->drawLine(QPointF(r.left(), r.top()), QPointF(r.right() + 1, r.top()));
    p->restore();
  }
};

using window_widgets::make_box;

QPushButton* make_button(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // An auto-default button would be pressed by Enter in a dialog, for instance while a page number
  // is being typed.
  b->setAutoDefault(false);
  return b;
}

} // namespace

// Returns the open window or creates one. The QPointer turns null by itself when the window is
// deleted, so a stale pointer is never returned.
combine* combine::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new combine();
  return g_instance;
}

// Unlike instance(), this creates nothing: callers get null when no window is open and must test
// for it.
combine* combine::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

combine::combine(QWidget* parent) : module_window(QStringLiteral("combine"), QStringLiteral("Combine PDF"), parent) {
  setWindowTitle(QStringLiteral("Combine PDF"));
  set_plain_action_button();
  build_controls();
  connect_handlers();
  setFixedSize(900, 600);
  place_controls();
}

combine::~combine() {
  // When a closed window is finally deleted, g_instance may already point to its successor; the
  // comparison keeps the old window from clearing the new one's entry.
  if (g_instance == this) g_instance = nullptr;
}

void combine::build_controls() {
  TabPanel1 = new QTabWidget(this);
  // Created without a parent, since addTab makes the tab panel its owner. The controls below are
  // children of page_ and are deleted with it.
  page_ = new QWidget;
  TabPanel1->addTab(page_, QStringLiteral("COMBINE PDF"));
  // The frame's file-name field has no place in this window.
  pdf_file->hide();

  auto* list = new list_box(this, page_);
  file_list = list;
  file_list->setColumnCount(2);
  file_list->setHeaderLabels({QStringLiteral("Files to combine"), QString()});
  file_list->setRootIsDecorated(false);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  file_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // setItemDelegate does not take ownership, so the list is given as parent to delete the delegate
  // with itself.
  file_list->setItemDelegate(new grid_delegate(file_list));
  file_list->header()->setStretchLastSection(true);
  // The list is 500 wide, so the untitled second column, stretched as the last section, gets what
  // remains beside these 482.
  file_list->setColumnWidth(0, 482);
  // The row order is the order of combining, so it must not change through the view's own sorting.
  file_list->setSortingEnabled(false);

  PushButton1 = make_button(QStringLiteral("-"), page_);
  PushButton2 = make_button(QStringLiteral("^"), page_);
  PushButton3 = make_button(QStringLiteral("v"), page_);
  PushButton4 = make_button(QStringLiteral("Select files to combine"), page_);
  PushButton5 = make_button(QStringLiteral("C"), page_);
  name_sort = make_box(QStringLiteral("Sort by File name"), page_);
  QFont bold = name_sort->font();
  bold.setBold(true);
  name_sort->setFont(bold);
  constant = make_box(QStringLiteral("Constant Files"), page_);
  odd_even = make_box(QStringLiteral("Interleave Files"), page_);
  last_insert = make_box(QStringLiteral("Insert Second PDF after page"), page_);
  after = new QLineEdit(page_);
  replace_page = new QLineEdit(page_);
  last_replace = make_box(QStringLiteral("Replace pages"), page_);
  Label1 = new QLabel(QStringLiteral("with Second PDF"), page_);
  back_ground = make_box(QStringLiteral("Merge Last PDF as Background"), page_);
  fore_ground = make_box(QStringLiteral("Merge Last PDF as Foreground"), page_);
  last_pdf = make_box(QStringLiteral("Combine each PDF with last PDF"), page_);
  Label2 = new QLabel(QStringLiteral("e.g. 5 or 10-15"), page_);
  QFont small = Label2->font();
  small.setPointSize(10);
  Label2->setFont(small);
  Label2->setAlignment(Qt::AlignCenter);
  left_side = make_box(QStringLiteral("Left side"), page_);
  top_side = make_box(QStringLiteral("Top side"), page_);
  Label3 = new QLabel(QStringLiteral("Join Last PDF on"), page_);
  right_side = make_box(QStringLiteral("Right side"), page_);
  bottom_side = make_box(QStringLiteral("Bottom side"), page_);
  Label4 = new QLabel(QStringLiteral("Join Last PDF on"), page_);
  join_hor = make_box(QStringLiteral("Join PDFs Hor."), page_);
  join_ver = make_box(QStringLiteral("Join PDFs Ver."), page_);
  add_blank = make_box(QStringLiteral("Add a blank to PDFs with odd number of pages"), page_);

  // The action button lies on the page, across its bottom.
  action_button->setParent(page_);
  // setParent hides a widget, so the button has to be shown again after moving to the page.
  action_button->show();
}

// Places every control at its place in the window; the page's own offset inside the tab panel is
// taken off for the controls on the page.
void combine::place_controls() {
  // Places are in the window's own area, which starts under the Edit menu once the window shows.
  const int top = area_top();
  TabPanel1->setGeometry(50, top + 23, 800, 525);
  help_button->setGeometry(785, top + 19, 50, 20);
  copyright_label->setGeometry(705, top + 560, 141, 20);
  script_button->setGeometry(50, top + 10, 80, 20);
  // The button spans y 19 to 39 and the tab panel starts at 23, both counted from top, so without
  // raising it the panel could cover its lower part.
  help_button->raise();
  // The page's corner in the window, with top removed because the coordinates passed to at() do
  // not include it.
  QPoint origin = page_->mapTo(this, QPoint(0, 0)) - QPoint(0, top);
  // Until the page is visible its position may not be laid out yet, so it is computed from the
  // panel's own place: one pixel right of its left edge at 50, and the tab bar's height below its
  // top at 23.
  if (!page_->isVisible()) origin = QPoint(51, 23 + TabPanel1->tabBar()->sizeHint().height());
  // Captions keep their full width under a larger desktop font.
  auto at = [&](QWidget* w, int x, int y, int width, int height) {
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QLabel*>(w)) width = qMax(width, w->sizeHint().width());
    // With a tab bar 27 high the estimated origin is (51, 50), so the list given at (200, 144)
    // lands at (149, 94) on the page. Only children of page_ may be placed through at().
    w->setGeometry(x - origin.x(), y - origin.y(), width, height);
  };
  at(action_button, 252, 454, 396, 78);
  at(file_list, 200, 144, 500, 124);
  at(PushButton1, 704, 146, 30, 20);
  at(PushButton2, 704, 178, 30, 20);
  at(PushButton3, 704, 210, 30, 20);
  at(PushButton4, 317, 116, 267, 20);
  at(PushButton5, 592, 116, 30, 20);
  at(name_sort, 384, 84, 131, 20);
  at(constant, 704, 242, 117, 20);
  at(odd_even, 210, 300, 223, 20);
  at(last_insert, 455, 360, 206, 20);
  at(after, 663, 360, 55, 22);
  at(replace_page, 573, 390, 55, 22);
  at(last_replace, 455, 390, 115, 20);
  at(Label1, 635, 390, 110, 20);
  at(back_ground, 210, 330, 223, 20);
  at(fore_ground, 210, 360, 223, 20);
  at(last_pdf, 210, 391, 223, 20);
  at(Label2, 553, 413, 100, 20);
  at(left_side, 562, 300, 78, 20);
  at(top_side, 562, 330, 82, 20);
  at(Label3, 457, 300, 100, 20);
  at(right_side, 652, 300, 85, 20);
  at(bottom_side, 652, 330, 123, 20);
  at(Label4, 457, 330, 100, 20);
  at(join_hor, 210, 424, 117, 20);
  at(join_ver, 333, 424, 117, 20);
  at(add_blank, 210, 270, 323, 20);
}

void combine::connect_handlers() {
  connect(file_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    // The handler works with row numbers, so the clicked item is turned into its index in the
    // list.
    file_list_CellClick(file_list->indexOfTopLevelItem(item), column);
  });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  // Pairs of box and member function; name_sort, constant and add_blank have no entry, so toggling
  // them runs nothing from here.
  const std::pair<QCheckBox*, void (combine::*)()> boxes[] = {
      {odd_even, &combine::odd_even_Action},       {last_insert, &combine::last_insert_Action},
      {last_replace, &combine::last_replace_Action}, {back_ground, &combine::back_ground_Action},
      {fore_ground, &combine::fore_ground_Action}, {last_pdf, &combine::last_pdf_Action},
      {left_side, &combine::left_side_Action},     {top_side, &combine::top_side_Action},
      {right_side, &combine::right_side_Action},   {bottom_side, &combine::bottom_side_Action},
      {join_hor, &combine::join_hor_Action},       {join_ver, &combine::join_ver_Action},
  };
  for (const auto& [box, handler] : boxes) {
    // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
    auto h = handler;
    // toggled also fires when code changes a box, so the setChecked calls in Event_Open and
    // load_script run these handlers too, but only when the state really changes.
    connect(box, &QCheckBox::toggled, this, [this, h] { (this->*h)(); });
  }
}

void combine::on_open() {
  // The constructor placed the controls before the window was shown, when area_top() and the
  // page's position could still differ.
  place_controls();
  Event_Open();
}

void combine::on_close() { Event_Close(); }

void combine::Event_Open() {
  copyright_label->setText(Module1::copyright);
  constant->setChecked(false);
  last_insert->setChecked(false);
  last_replace->setChecked(false);
  // Unticking an unticked box runs no handler: the two page fields start as an untick leaves them.
  after->clear();
  after->setEnabled(false);
  replace_page->clear();
  replace_page->setEnabled(false);
  // The box for constant files is offered only while a script is being recorded; in a replay or in
  // normal use it is hidden.
  if (recording()) {
    constant->show();
  } else {
    // This has to follow the clearing above, which would otherwise wipe the page fields the script
    // has just filled.
    if (replaying()) load_script();
    constant->hide();
  }
}

void combine::Event_Close() {
  // The frame takes the window's name out of Module1::openwindows and closes its help window.
}
