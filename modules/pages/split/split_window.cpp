// The split window's controls, their places, its opening and closing, and the rules that keep the
// parts list, the value type, the direction, the pages and the stamp consistent. Qt reports a
// change only when a value really changes; where a rule must run again for a selection that is
// already made (the opening, "C"), it is called.
#include "modules/pages/split/split.h"

#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/script_mode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>

namespace {

QPointer<split> g_instance;

using script_mode::replaying;

// Places are given in window coordinates; controls on the tab's page are moved by its origin.
constexpr int kPageX = 52;
constexpr int kPageY = 56;

// Takes window coordinates: 252, 453 becomes 200, 397 on the tab's page. It suits direct children
// of that page; the radio buttons inside the group boxes subtract their box's corner instead.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(x - kPageX, y - kPageY, width, height); }

// point_size is applied as a pixel size; 0 keeps the inherited font.
QLabel* label(QWidget* page, const QString& text, int x, int y, int width, Qt::Alignment align = Qt::AlignRight,
              int point_size = 0) {
  auto* l = new QLabel(text, page);
  l->setAlignment(align | Qt::AlignVCenter);
  if (point_size > 0) {
    QFont f = l->font();
    f.setPixelSize(point_size);
    l->setFont(f);
  }
  place(l, x, y, width, 20);
  return l;
}

template <typename Field>
Field* field(QWidget* page, const QString& text, int x, int y, int width, Qt::Alignment align = Qt::AlignRight) {
  auto* f = new Field(page);
  f->setText(text);
  f->setAlignment(align);
  place(f, x, y, width, 22);
  return f;
}

QPushButton* button(QWidget* page, const QString& caption, int x, int y) {
  auto* b = new QPushButton(caption, page);
  // In a dialog an auto-default button is pressed by Enter, which could add or remove a part while
  // a value is being typed.
  b->setAutoDefault(false);
  place(b, x, y, 26, 20);
  return b;
}

double val(const QString& text) { return Module1::leading_number(text); }

} // namespace

split* split::instance() {
  // A closed window may still exist until it is deleted, so it is replaced rather than shown again
  // with its old state.
  if (!g_instance || g_instance->is_closed()) g_instance = new split();
  return g_instance;
}

split* split::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

split::split(QWidget* parent) : module_window(QStringLiteral("split"), QStringLiteral("Split Pages"), parent) {
  setWindowTitle(QStringLiteral("Split Pages"));
  // Built before connecting: the setChecked and setText calls in build_controls then run no rule,
  // and Event_Open runs those it needs.
  build_controls();
  connect_handlers();
  setFixedSize(900, 600);
}

split::~split() {
  // A closed window can be deleted after instance has made its successor; the test keeps that from
  // clearing the successor's pointer.
  if (g_instance == this) g_instance = nullptr;
}

QRadioButton* split::hor_ver(int i) const { return i >= 0 && i < 2 ? hor_ver_[size_t(i)] : nullptr; }
QCheckBox* split::direction(int i) const { return i >= 0 && i < 2 ? direction_[size_t(i)] : nullptr; }
QRadioButton* split::val_type_button(int i) const { return i >= 0 && i < 3 ? val_type_button_[size_t(i)] : nullptr; }
QRadioButton* split::sides(int i) const { return i >= 0 && i < 4 ? sides_[size_t(i)] : nullptr; }

QString split::open_dialog_title() const { return QStringLiteral("Select PDF files to split"); }

void split::build_controls() {
  help_button->setGeometry(785, 19, 50, 20);
  copyright_label->setGeometry(705, 560, 141, 20);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 30, 800, 525);
  // The button reaches down to y 39 and the tab panel starts at 30; without this the panel, made
  // later, would cover it.
  help_button->raise();
  auto* page = new QWidget;
  TabPanel1->addTab(page, QStringLiteral("SPLIT PAGES"));

  action_button->setParent(page);
  place(action_button, 252, 453, 396, 78);
  pdf_file->setParent(page);
  place(pdf_file, 349, 425, 299, 22);
  Label1 = label(page, QStringLiteral("PDF Filename"), 238, 426, 100);
  Label11 = label(page, QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                  98, 534, 704, Qt::AlignHCenter, 11);

  auto* orientation = new QButtonGroup(this);
  const char* hv[] = {"Horizontal", "Vertical"};
  const int hv_x[] = {351, 452}, hv_w[] = {93, 79};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(hv[i]), page);
    place(r, hv_x[i], 96, hv_w[i], 20);
    orientation->addButton(r, i);
    hor_ver_[size_t(i)] = r;
  }
  hor_ver_[0]->setChecked(true);

  olap_mlabel = label(page, QStringLiteral("mm"), 457, 272, 32, Qt::AlignLeft);
  olap = field<measure>(page, QStringLiteral("0"), 401, 271, 51);
  olap_label = label(page, QStringLiteral("Overlap"), 342, 272, 54);
  del_part = button(page, QStringLiteral("-"), 551, 192);
  add_part = button(page, QStringLiteral("+"), 512, 192);
  parts = new QTableWidget(0, 1, page);
  parts->setHorizontalHeaderLabels({QStringLiteral("Parts")});
  parts->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  parts->verticalHeader()->hide();
  parts->verticalHeader()->setDefaultSectionSize(18);
  parts->setSelectionMode(QAbstractItemView::SingleSelection);
  parts->setSelectionBehavior(QAbstractItemView::SelectRows);
  parts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  parts->setEditTriggers(QAbstractItemView::NoEditTriggers);  // cells open for editing by the click rule
  place(parts, 400, 192, 100, 76);
  Label12 = label(page, QStringLiteral("Split into"), 295, 190, 100);

  // Check boxes without a button group: direction_Action keeps the two opposite.
  const char* dirs[] = {"L-R", "R-L"};
  const int dir_x[] = {378, 442};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QCheckBox(QString::fromLatin1(dirs[i]), page);
    place(b, dir_x[i], 124, 56, 20);
    direction_[size_t(i)] = b;
  }
  direction_[0]->setChecked(true);

  GroupBox1 = new QGroupBox(page);
  place(GroupBox1, 336, 156, 227, 30);
  auto* types = new QButtonGroup(this);
  const char* vt[] = {"Parts", "%", "Value (mm)"};
  const int vt_x[] = {342, 409, 457}, vt_w[] = {60, 39, 98};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(vt[i]), GroupBox1);
    r->setGeometry(vt_x[i] - 336, 163 - 156 - 3, vt_w[i], 20);
    types->addButton(r, i);
    val_type_button_[size_t(i)] = r;
  }
  val_type_button_[0]->setChecked(true);

  clear_parts = button(page, QStringLiteral("C"), 589, 192);
  split_into = field<QLineEdit>(page, QStringLiteral("2"), 341, 212, 54);
  split_into->setReadOnly(true);
  pg_no = field<page_list>(page, QString(), 254, 379, 396, Qt::AlignLeft);
  pg_label = label(page, QStringLiteral("e.g. 1,5-10,12"), 254, 401, 396, Qt::AlignHCenter, 10);

  GroupBox2 = new QGroupBox(page);
  place(GroupBox2, 254, 344, 395, 30);
  auto* choice = new QButtonGroup(this);
  const char* sd[] = {"Odd Pages", "Even Pages", "All Pages", "Selected"};
  // The arrays follow the index order of sides, not the order on screen: Selected has index 3 but
  // stands leftmost at 265.
  const int sd_x[] = {352, 447, 559, 265}, sd_w[] = {94, 100, 88, 83};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(sd[i]), GroupBox2);
    r->setGeometry(sd_x[i] - 254, 350 - 344 - 3, sd_w[i], 20);
    choice->addButton(r, i);
    sides_[size_t(i)] = r;
  }
  sides_[2]->setChecked(true);

  ignore_other_pages = new QCheckBox(QStringLiteral("Delete other pages"), page);
  place(ignore_other_pages, 660, 380, 143, 20);
  unit_label = label(page, QStringLiteral("mm"), 229, 302, 32, Qt::AlignLeft);
  margin = field<QLineEdit>(page, QStringLiteral("0"), 175, 301, 51);
  margin_label = label(page, QStringLiteral("Bottom Margin"), 68, 302, 98);
  desc = field<QLineEdit>(page, QString(), 403, 302, 432, Qt::AlignLeft);
  olap_label2 = label(page, QStringLiteral("Text"), 370, 302, 27);
  Label13 = label(page, QStringLiteral("[filename], [page], [date] for substitution"), 401, 324, 433, Qt::AlignHCenter, 12);
  font_size = field<QLineEdit>(page, QStringLiteral("10"), 329, 302, 37);
  margin_label1 = label(page, QStringLiteral("Font Size"), 254, 302, 68);
  ignore_label = label(page, QStringLiteral("Negative values will not be included"), 512, 232, 226, Qt::AlignLeft);
  cover = new QCheckBox(QStringLiteral("Begins with Cover"), page);
  place(cover, 543, 96, 141, 20);
  ignore_label1 = label(page, QStringLiteral("For Value type, a \"?\" means remaining part"), 512, 213, 282, Qt::AlignLeft);

  script_button->setGeometry(50, 7, 80, 20);
  script_button->setText(QStringLiteral("OK"));
  script_button->hide();
  progress->hide();
}

void split::connect_handlers() {
  // A drop is checked for blank parts before the frame takes it (the dialog path is not).
  disconnect(action_button, &drop_button::files_dropped, this, nullptr);
  connect(action_button, &drop_button::files_dropped, this, [this](const QStringList& f) { drop_files(f); });

  for (int i = 0; i < 2; ++i)
    connect(hor_ver_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      // toggled also reports the button going off; acting on the one going on runs the rule once
      // per change.
      if (on) hor_ver_Action(i);
    });
  for (int i = 0; i < 2; ++i)
    connect(direction_[size_t(i)], &QCheckBox::toggled, this, [this, i] { direction_Action(i); });
  for (int i = 0; i < 3; ++i)
    connect(val_type_button_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) val_type_button_Action(i);
    });
  for (int i = 0; i < 4; ++i)
    connect(sides_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) sides_Action(i);
    });
  connect(del_part, &QPushButton::clicked, this, [this] { del_part_Action(); });
  connect(add_part, &QPushButton::clicked, this, [this] { add_part_Action(); });
  connect(clear_parts, &QPushButton::clicked, this, [this] { clear_parts_Action(); });
  connect(parts, &QTableWidget::cellClicked, this, [this](int r, int c) { parts_CellClick(r, c); });
  // Only the user's edits count: code changes cells with filling_ set.
  connect(parts, &QTableWidget::cellChanged, this, [this](int r, int c) {
    if (!filling_) parts_CellTextChange(r, c);
  });
  // textChanged also fires for setText from code, so one rule can trigger another: a count written
  // by parts_CellTextChange reaches split_into_TextChange. An equal text reports nothing, which
  // ends such chains.
  connect(split_into, &QLineEdit::textChanged, this, [this] { split_into_TextChange(); });
  connect(margin, &QLineEdit::textChanged, this, [this] { margin_TextChange(); });
  connect(desc, &QLineEdit::textChanged, this, [this] { desc_TextChange(); });
  connect(font_size, &QLineEdit::textChanged, this, [this] { font_size_TextChange(); });
}

// ---- Opening and closing

void split::on_open() { Event_Open(); }

void split::on_close() { Event_Close(); }

void split::Event_Open() {
  if (opened_) return;
  opened_ = true;
  sides_[2]->setChecked(true);
  sides_Action(2);
  progress->hide();
  val_type_button_[2]->setText(QStringLiteral("Value (") + Module1::pref_unit + QLatin1Char(')'));
  olap_mlabel->setText(Module1::pref_unit);
  unit_label->setText(Module1::pref_unit);
  val_type_button_[0]->setChecked(true);
  val_type_button_Action(0);
  // Last, since the calls above reset the rows and the page selection; a recorded step applied
  // earlier would be lost.
  if (replaying()) load_script();
}

void split::Event_Close() {
  // The frame removes "split" from Module1::openwindows and closes the help window.
}

// ---- The parts list

QStringList split::part_rows() const {
  QStringList rows;
  for (int r = 0; r < parts->rowCount(); ++r) {
    const QTableWidgetItem* it = parts->item(r, 0);
    // A cell without an item gives an empty text, so list index and table row stay the same
    // number; do_action writes converted lengths back by that index.
    rows << (it ? it->text() : QString());
  }
  return rows;
}

namespace {
// Extra data on a row's item: the text a replay showed and the length in points it stands for.
// Both live with the item and go when its row is removed.
constexpr int kReplayedText = Qt::UserRole;
constexpr int kReplayedPoints = Qt::UserRole + 1;
} // namespace

// The shown text may be rounded, so the recorded length is kept beside it for part_points. A value
// that yields no points stays a plain row, read as its number.
void split::add_replayed_row(const QString& recorded) {
  add_row(script_step::shown_length(recorded, {2, false, true}));
  const auto pts = script_step::recorded_points(recorded);
  QTableWidgetItem* it = parts->item(parts->rowCount() - 1, 0);
  if (!pts || !it) return;
  // filling_ is off here, so these calls run parts_CellTextChange; in the Value type that updates
  // the count without rebuilding the list.
  it->setData(kReplayedText, it->text());
  it->setData(kReplayedPoints, pts->first());
}

QList<std::optional<double>> split::part_points() const {
  QList<std::optional<double>> out;
  for (int r = 0; r < parts->rowCount(); ++r) {
    const QTableWidgetItem* it = parts->item(r, 0);
    // The recorded length holds only while the text is unchanged: an edit makes the row its typed
    // number, and typing the shown text again brings the recorded length back.
    const bool replayed = it && it->data(kReplayedText).isValid() && it->data(kReplayedText).toString() == it->text();
    out << (replayed ? std::optional<double>(it->data(kReplayedPoints).toDouble()) : std::nullopt);
  }
  return out;
}

void split::set_part_text(int row, const QString& text) {
  if (row < 0 || row >= parts->rowCount()) return;
  // The earlier flag is put back instead of false, so a caller that is already filling stays so.
  const bool was = filling_;
  filling_ = true;
  QTableWidgetItem* it = parts->item(row, 0);
  // insertRow leaves the cell without an item, so the first text makes one; the table owns it from
  // setItem on.
  if (!it) {
    it = new QTableWidgetItem;
    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts->setItem(row, 0, it);
  }
  it->setText(text);
  filling_ = was;
}

void split::clear_rows() {
  const bool was = filling_;
  filling_ = true;
  parts->setRowCount(0);
  filling_ = was;
}

void split::add_row(const QString& text) {
  const int r = parts->rowCount();
  const bool was = filling_;
  filling_ = true;
  parts->insertRow(r);
  filling_ = was;
  set_part_text(r, text);
}

// add_part_Action and del_part_Action pass true only when two rows remain, so after either of them
// the overlap is offered between exactly two parts.
void split::show_overlap(bool show) {
  for (QWidget* w : {static_cast<QWidget*>(olap_label), static_cast<QWidget*>(olap), static_cast<QWidget*>(olap_mlabel)})
    w->setVisible(show);
}

// ---- Rules

void split::val_type_button_Action(int i) {
  // Set first because cover_rule reads it, and setText below can reach that rule through
  // split_into_TextChange before the call at the end.
  val_type = i;
  static const char* const headings[] = {"Parts", "Percentage", "Value"};
  parts->setHorizontalHeaderLabels({QString::fromLatin1(headings[qBound(0, i, 2)])});
  clear_rows();
  if (i == 0) {
    add_row(QStringLiteral("1"));
    add_row(QStringLiteral("1"));
    split_into->setText(QStringLiteral("2"));
    split_into->setReadOnly(false);
    ignore_label->hide();
  } else if (i == 1) {
    add_row(QStringLiteral("50"));
    add_row(QStringLiteral("50"));
    split_into->setText(QStringLiteral("2"));
    split_into->setReadOnly(true);
    ignore_label->show();
  } else {
    // There are no starting rows: lengths are added with +, and the empty count leaves the cover
    // box disabled.
    split_into->setText(QString());
    split_into->setReadOnly(true);
    ignore_label->show();
  }
  // Called here too, because writing a count of 2 over 2 reports no change and would leave the old
  // cover state.
  cover_rule();
}

// In the Parts type the count makes the list: 3 gives three rows of 1, 0 or a negative number
// empties it, and 1001 leaves it alone. Rebuilding discards marks such as -1. In the other types
// the rows are left as they are.
void split::split_into_TextChange() {
  if (val_type_button_[0]->isChecked()) {
    const double count = val(split_into->text());
    // Above the bound the list stays as it is.
    if (count <= kMaxParts) {
      clear_rows();
      for (int k = 1; k <= count; ++k) add_row(QStringLiteral("1"));
    }
  }
  cover_rule();
}

// Each run unticks the box, so a tick lasts until the count or type next changes, and a replay
// needs the recorded cover after the recorded parts. Only two equal parts allow a cover.
void split::cover_rule() {
  cover->setChecked(false);
  cover->setEnabled(val(split_into->text()) == 2 && val_type == 0);
}

void split::add_part_Action() {
  QString text;
  if (val_type_button_[0]->isChecked()) {
    text = QStringLiteral("1");
  } else if (val_type_button_[2]->isChecked()) {
    text = QStringLiteral("?");
  } else {
    double rest = 100;
    // Cut to a whole number after each row: 33.5 leaves 66 and a second 33.5 leaves 32. The
    // starting 50 and 50 leave 0.
    for (const QString& r : part_rows()) rest = std::trunc(rest - val(r));
    text = QString::number(qint64(rest));
  }
  add_row(text);
  crow = parts->rowCount() - 1;
  parts->selectRow(crow);
  // Cleared before the field may be hidden, so an overlap typed for two parts does not stay behind
  // unseen when a third is added.
  olap->setText(QStringLiteral("0"));
  show_overlap(parts->rowCount() == 2);
  // The table's edit triggers are off, so the cell is opened from code; add_row has just made its
  // item.
  parts->editItem(parts->item(crow, 0));
}

void split::del_part_Action() {
  // A current row that a rebuilt list no longer has names nothing to remove.
  if (crow < 0 || crow >= parts->rowCount()) return;
  const int row = crow;
  const bool was = filling_;
  filling_ = true;
  parts->removeRow(row);
  filling_ = was;
  // The last row becomes current, so further presses take rows off from the end. With none left
  // crow keeps its value and the check at the top stops the next press.
  if (parts->rowCount() > 0) {
    crow = parts->rowCount() - 1;
    parts->selectRow(crow);
  }
  show_overlap(parts->rowCount() == 2);
}

// Puts back the current type's starting rows: 1 and 1 for Parts, 50 and 50 for %, none for Value.
void split::clear_parts_Action() {
  val_type_button_[size_t(qBound(0, val_type, 2))]->setChecked(true);
  val_type_button_Action(qBound(0, val_type, 2));
}

void split::parts_CellClick(int row, int column) {
  crow = row;
  if (QTableWidgetItem* it = parts->item(row, column)) parts->editItem(it);
}

void split::parts_CellTextChange(int, int) {
  // An unchanged count reports nothing, so with two rows and a count of 2 a typed -1 stays in its
  // cell.
  split_into->setText(QString::number(parts->rowCount()));
}

// Ignores the index and reads the buttons. The direction goes back to the orientation's default,
// L-R or T-B, so a replay must apply its direction after the orientation.
void split::hor_ver_Action(int) {
  if (hor_ver_[0]->isChecked()) {
    direction_[0]->setText(QStringLiteral("L-R"));
    direction_[0]->setChecked(true);
    direction_[1]->setText(QStringLiteral("R-L"));
    direction_[1]->setChecked(false);
    margin_label->setText(QStringLiteral("Bottom Margin"));
  } else {
    direction_[0]->setText(QStringLiteral("B-T"));
    direction_[0]->setChecked(false);
    direction_[1]->setText(QStringLiteral("T-B"));
    direction_[1]->setChecked(true);
    margin_label->setText(QStringLiteral("Side Margin"));
  }
}

// Unticking a box ticks the other, so the pair stays opposite. The nested toggle then asks for a
// state already set, which reports nothing and ends the exchange.
void split::direction_Action(int i) {
  if (i < 0 || i > 1) return;
  QCheckBox* self = direction_[size_t(i)];
  QCheckBox* other = direction_[size_t(1 - i)];
  other->setChecked(!self->isChecked());
}

void split::sides_Action(int i) {
  // Each choice starts with deletion off and overwrites the page text, so a replay needs sides
  // before pg_no and ignore_other_pages.
  ignore_other_pages->setChecked(false);
  ignore_other_pages->setEnabled(true);
  switch (i) {
    case 0:
      pg_no->setText(QStringLiteral("Odd"));
      pg_no->setEnabled(false);
      break;
    case 1:
      pg_no->setText(QStringLiteral("Even"));
      pg_no->setEnabled(false);
      break;
    case 2:
      pg_no->setText(QString());
      pg_no->setEnabled(false);
      ignore_other_pages->setChecked(false);
      ignore_other_pages->setEnabled(false);
      break;
    case 3:
      pg_no->setText(QString());
      pg_no->setEnabled(true);
      // Comes after enabling, as a disabled field cannot take the focus.
      pg_no->setFocus();
      break;
    default:
      break;
  }
}

void split::desc_TextChange() {
  // A recorded step keeps its recorded margin.
  if (loading_) return;
  // A stamp text brings a margin with it: an empty or zero one becomes 5 mm in the preferred unit
  // at each change of the text, while any other margin stays.
  if (!desc->text().isEmpty() && (margin->text().isEmpty() || val(margin->text()) == 0))
    margin->setText(Module1::convert_units(QStringLiteral("5mm")));
}

void split::margin_TextChange() {
  // An empty field clears the text, a 0 does not. The empty text leaves the margin alone in
  // desc_TextChange, so the two rules do not loop.
  if (margin->text().isEmpty()) desc->setText(QString());
}

void split::font_size_TextChange() {
  // The recorded step lists the size before the text, so on replay an empty size cannot wipe the
  // text that follows it.
  if (font_size->text().isEmpty()) desc->setText(QString());
}
