// The defaults window: its controls and the handlers of the setting fields, the list and the units.

#include "shared/system_fonts.h"
#include "defaults/defaults.h"
#include "defaults/defaults_text.h"
#include "shared/window_registry.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

// A QPointer turns null by itself when the dialog is deleted, so existing() cannot hand out a
// deleted window.
QPointer<defaults> defaults::instance_;

namespace {

// The fallback rows when Module1::unit_array is empty. "mm" stands first because build_controls
// selects row 0 and lays out its labels and lengths in mm.
QStringList four_units() {
  return {QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm"), QStringLiteral("pt")};
}

QLabel* make_label(QWidget* parent, const QString& text, int x, int y, int w, int h,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, h);
  label->setAlignment(align);
  return label;
}

// The platform draws each cell (background, selection, text); a thin black line then marks the
// cell's left and top edges, so the rows read as a ruled list.
class ruled_cell_delegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // The view goes on to use the same painter for other cells, so the pen and the render hint are
    // put back afterwards.
    painter->save();
    // A hairline: one device pixel, solid black (a quarter-point pen would only grey the pixels).
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor(0, 0, 0), 0));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.topLeft());
    painter->drawLine(r.topLeft(), r.topRight());
    painter->restore();
  }
};

QTreeWidget* make_list(QWidget* parent, const QString& heading, int x, int y) {
  auto* list = new QTreeWidget(parent);
  // A view does not take ownership of its delegate; making the list its parent gets it deleted
  // with the list.
  list->setItemDelegate(new ruled_cell_delegate(list));
  list->setColumnCount(1);
  list->setHeaderLabels({heading});
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setGeometry(x, y, 140, 268);
  list->setUniformRowHeights(true);
  return list;
}

} // namespace

// Creates the window on first use and returns that same one until it closes; closeEvent and the
// destructor reset the pointer.
defaults* defaults::instance() {
  if (!instance_) instance_ = new defaults();
  return instance_;
}

defaults* defaults::existing() { return instance_; }

void defaults::open_window() {
  defaults* w = instance();
  // The fields and menus are filled before exec() shows the window and starts its event loop.
  w->Event_Open();
  // exec() returns after the window has closed, and WA_DeleteOnClose has deleted the dialog by
  // then, so w must not be used after this call.
  w->exec();
}

void defaults::close_window() {
  // Goes through closeEvent, so the question about unsaved changes can still keep the window open.
  if (instance_) instance_->close();
}

defaults::defaults() : QDialog(nullptr) {
  setObjectName(QStringLiteral("defaults"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("DEFAULTS"));
  // CustomizeWindowHint switches off the default title bar buttons, leaving those named here.
  // There is no maximize button, in keeping with the fixed size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setFixedSize(900, 600);
  build_controls();
  MenuBar1::attach(this);
}

defaults::~defaults() {
  // closeEvent may already have released the pointer and a newer window may have taken its place,
  // so it is reset only if it still points here.
  if (instance_ == this) instance_ = nullptr;
}

// Labels 0 to 3 belong to sheet size, print size, bleed and cut mark length, 4 and 5 to the hidden
// plate group. The null past the end is what stops the loop in load_units.
QLabel* defaults::unit_label(int index) const {
  if (index < 0 || index >= 6) return nullptr;
  return unit_labels_[index];
}

// Of the fields made here only bleed_offset is signed. load_defaults has the same distinction in
// its length_keys table, so the two must be changed together.
measure* defaults::make_length_field(const QString& text, int x, int y, bool is_signed) {
  measure* field = is_signed ? new measure_n(this) : new measure(this);
  field->setText(text);
  field->setGeometry(x, y, 65, 22);
  field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return field;
}

// Runs once, from the constructor. Combo boxes that get their rows here are filled before their
// signal is connected, so building the window runs none of their handlers. Lengths and unit labels
// start in mm; Event_Open later converts them to the preferred unit.
void defaults::build_controls() {
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  TabPanel1->addTab(new QWidget(), QStringLiteral("DEFAULTS"));
  TabPanel1->setFocusPolicy(Qt::NoFocus);

  // Controls of the tab page stand on the window itself, above the panel, in window coordinates.
  cut_mark_color = new QLineEdit(QStringLiteral("0 0 0 1"), this);
  cut_mark_color->setGeometry(654, 397, 60, 22);
  cut_mark_color->hide();

  make_label(this, QStringLiteral("Cut Mark Color"), 429, 400, 111, 20, Qt::AlignRight | Qt::AlignVCenter);
  make_label(this, QStringLiteral("offset"), 718, 364, 43, 20);
  bleed_offset = make_length_field(QStringLiteral("1.00"), 649, 363, true);
  unit_labels_[3] = make_label(this, QStringLiteral("mm"), 619, 364, 31, 20);
  bleed_length = make_length_field(QStringLiteral("1.00"), 550, 363, false);
  make_label(this, QStringLiteral("Cut Mark Length"), 422, 366, 118, 20, Qt::AlignRight | Qt::AlignVCenter);
  unit_labels_[2] = make_label(this, QStringLiteral("mm"), 619, 330, 31, 20);
  bleed = make_length_field(QStringLiteral("0.00"), 550, 329, false);
  make_label(this, QStringLiteral("Bleed"), 438, 331, 100, 20, Qt::AlignRight | Qt::AlignVCenter);
  unit_labels_[1] = make_label(this, QStringLiteral("mm"), 702, 280, 31, 20, Qt::AlignCenter);
  prt_ht = make_length_field(QStringLiteral("450.00"), 635, 279, false);
  prt_wd = make_length_field(QStringLiteral("315.00"), 550, 279, false);
  make_label(this, QStringLiteral("Print Size"), 472, 282, 68, 20, Qt::AlignRight | Qt::AlignVCenter);
  unit_labels_[0] = make_label(this, QStringLiteral("mm"), 702, 249, 31, 20, Qt::AlignCenter);
  sh_ht = make_length_field(QStringLiteral("475.00"), 635, 248, false);
  sh_wd = make_length_field(QStringLiteral("320.00"), 550, 248, false);
  make_label(this, QStringLiteral("Sheet Size"), 472, 251, 68, 20, Qt::AlignRight | Qt::AlignVCenter);

  save_button = new QPushButton(QStringLiteral("Save Defaults"), this);
  save_button->setGeometry(552, 491, 145, 50);
  // Push buttons in a QDialog are auto-default, so without this Enter in a text field could click
  // one of them.
  save_button->setAutoDefault(false);
  connect(save_button, &QPushButton::clicked, this, [this] { save_button_Action(); });

  make_label(this, QStringLiteral("Name"), 440, 179, 100, 20, Qt::AlignRight | Qt::AlignVCenter);
  set_name = new QLineEdit(this);
  set_name->setGeometry(550, 178, 150, 22);
  connect(set_name, &QLineEdit::textChanged, this, [this] { set_name_TextChange(); });
  make_label(this, QStringLiteral("Units"), 501, 213, 39, 20, Qt::AlignRight | Qt::AlignVCenter);
  make_label(this, QStringLiteral("x"), 616, 249, 20, 20, Qt::AlignCenter);
  make_label(this, QStringLiteral("x"), 615, 280, 20, 20, Qt::AlignCenter);

  paper_names = make_list(this, QStringLiteral("Paper Size"), 202, 140);
  // The handler takes no arguments and asks selected_row for the row, so it can also cope with the
  // current item being gone.
  connect(paper_names, &QTreeWidget::currentItemChanged, this, [this] { paper_names_Change(); });

  UpDownArrows1 = new QWidget(this);
  UpDownArrows1->setGeometry(345, 172, 13, 23);
  UpDownArrows1_up = new QToolButton(UpDownArrows1);
  UpDownArrows1_up->setArrowType(Qt::UpArrow);
  UpDownArrows1_up->setGeometry(0, 0, 13, 11);
  UpDownArrows1_down = new QToolButton(UpDownArrows1);
  UpDownArrows1_down->setArrowType(Qt::DownArrow);
  UpDownArrows1_down->setGeometry(0, 12, 13, 11);
  connect(UpDownArrows1_up, &QToolButton::clicked, this, [this] { UpDownArrows1_Up(); });
  connect(UpDownArrows1_down, &QToolButton::clicked, this, [this] { UpDownArrows1_Down(); });

  Canvas1 = new QWidget(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);
  Canvas1->setFocusPolicy(Qt::NoFocus);
  Canvas1->setGeometry(785, 60, 50, 50);

  add_button = new QPushButton(QStringLiteral("Add/Update Setting"), this);
  add_button->setGeometry(501, 450, 250, 20);
  add_button->setAutoDefault(false);
  connect(add_button, &QPushButton::clicked, this, [this] { add_button_Action(); });

  cut_color_picker = new color_picker(this);  // fills its own twelve rows and selects "None"
  cut_color_picker->setGeometry(550, 397, 97, 20);
  // The index is -1 when the box has no current row; the guard here and on the other combo boxes
  // keeps the handlers from working on an empty choice.
  connect(cut_color_picker, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) cut_color_picker_Change();
  });

  unit = new QComboBox(this);
  unit->setGeometry(550, 212, 150, 20);
  // All four units from the start, so that a setting stored in points loads before the open handler
  // has refilled the menu.
  unit->addItems(four_units());
  unit->setCurrentIndex(0);
  connect(unit, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) unit_Change();
  });

  del_paper = new QPushButton(QStringLiteral("Delete Paper Size"), this);
  del_paper->setGeometry(202, 415, 140, 20);
  del_paper->setAutoDefault(false);
  connect(del_paper, &QPushButton::clicked, this, [this] { del_paper_Action(); });

  standard_sizes = new QComboBox(this);
  standard_sizes->setGeometry(550, 144, 150, 23);
  standard_sizes->addItems({QStringLiteral("Add Standard Sizes"), QStringLiteral("A5"), QStringLiteral("A4"),
                            QStringLiteral("A3"), QStringLiteral("19x26")});
  standard_sizes->setCurrentIndex(0);
  connect(standard_sizes, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) standard_sizes_Change();
  });

  // The hidden plate group: never shown, but its fields and list take part in loading and storing.
  pl_wd = new QLineEdit(this);
  pl_wd->setGeometry(197, 60, 65, 22);
  pl_ht = new QLineEdit(this);
  pl_ht->setGeometry(282, 60, 65, 22);
  auto* label33 = make_label(this, QStringLiteral("Plate Size"), 119, 63, 68, 20, Qt::AlignRight | Qt::AlignVCenter);
  auto* xlabel1 = make_label(this, QStringLiteral("x"), 263, 61, 20, 20, Qt::AlignCenter);
  unit_labels_[4] = make_label(this, QStringLiteral("mm"), 349, 61, 31, 20, Qt::AlignCenter);
  auto* label5 = make_label(this, QStringLiteral("Offset / Gripper"), 85, 91, 110, 20, Qt::AlignCenter);
  pl_g = new QLineEdit(this);
  pl_g->setGeometry(282, 91, 63, 22);
  pl_o = new QLineEdit(this);
  pl_o->setGeometry(197, 91, 63, 22);
  unit_labels_[5] = make_label(this, QStringLiteral("mm"), 349, 91, 31, 20, Qt::AlignCenter);
  for (QWidget* w : {static_cast<QWidget*>(pl_wd), static_cast<QWidget*>(pl_ht), static_cast<QWidget*>(label33),
                     static_cast<QWidget*>(xlabel1), static_cast<QWidget*>(unit_labels_[4]),
                     static_cast<QWidget*>(label5), static_cast<QWidget*>(pl_g), static_cast<QWidget*>(pl_o),
                     static_cast<QWidget*>(unit_labels_[5])})
    w->hide();
  for (QLineEdit* f : {pl_wd, pl_ht, pl_o, pl_g}) {
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field is captured by value, so the one shared handler knows which of the four was
    // edited.
    connect(f, &QLineEdit::textChanged, this, [this, f] { plate_fields_TextChange(f); });
  }

  clear_button = new QPushButton(QStringLiteral("Clear Defaults"), this);
  clear_button->setGeometry(202, 462, 140, 30);
  clear_button->setAutoDefault(false);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_button_Action(); });

  plate_names = make_list(this, QStringLiteral("Plate Size"), 53, 140);
  plate_names->hide();
  connect(plate_names, &QTreeWidget::currentItemChanged, this, [this] { plate_names_Change(); });
  del_plate = new QPushButton(QStringLiteral("Delete Plate Size"), this);
  del_plate->setGeometry(54, 415, 140, 20);
  del_plate->hide();
  // The plate list's arrows: hidden with the list, so plate settings are never reordered here.
  UpDownArrows2 = new QWidget(this);
  UpDownArrows2->setObjectName(QStringLiteral("UpDownArrows2"));
  UpDownArrows2->setGeometry(70, 94, 13, 23);
  for (int i = 0; i < 2; ++i) {
    auto* arrow = new QToolButton(UpDownArrows2);
    arrow->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
    arrow->setGeometry(0, i * 12, 13, 11);
  }
  UpDownArrows2->hide();

  export_button = new QPushButton(QStringLiteral("Export Defaults"), this);
  export_button->setGeometry(119, 504, 140, 30);
  export_button->setAutoDefault(false);
  connect(export_button, &QPushButton::clicked, this, [this] { export_button_Action(); });
  import_button = new QPushButton(QStringLiteral("Import Defaults"), this);
  import_button->setGeometry(274, 504, 140, 30);
  import_button->setAutoDefault(false);
  connect(import_button, &QPushButton::clicked, this, [this] { import_button_Action(); });

  make_label(this, QStringLiteral("Default Font"), 440, 83, 100, 20, Qt::AlignRight | Qt::AlignVCenter);
  font_menu = new QComboBox(this);
  font_menu->setGeometry(550, 82, 194, 20);
  connect(font_menu, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) font_menu_Change();
  });
  make_label(this, QStringLiteral("Default Style & Size"), 410, 115, 130, 20, Qt::AlignRight | Qt::AlignVCenter);
  style_menu = new QComboBox(this);
  style_menu->setGeometry(552, 114, 116, 20);
  connect(style_menu, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) style_menu_Change();
  });
  font_size = new QLineEdit(this);
  font_size->setGeometry(680, 114, 43, 22);
  font_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(font_size, &QLineEdit::textChanged, this, [this] { font_size_TextChange(); });

  help_button = new QPushButton(QStringLiteral("HELP"), this);
  help_button->setGeometry(785, 19, 50, 20);
  help_button->setAutoDefault(false);
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });

  // Right edge at 846 as laid out; wide enough for the whole copyright line.
  Label2 = make_label(this, Module1::copyright, 546, 560, 300, 20, Qt::AlignRight | Qt::AlignVCenter);

  // Keyboard order: the setting fields first, as laid out.
  setTabOrder(sh_wd, sh_ht);
  setTabOrder(sh_ht, prt_wd);
  setTabOrder(prt_wd, prt_ht);
  setTabOrder(prt_ht, bleed);
  setTabOrder(bleed, bleed_length);
  setTabOrder(bleed_length, bleed_offset);
}

// ---- List helpers

int defaults::selected_row(QTreeWidget* list) {
  QTreeWidgetItem* item = list->currentItem();
  // A current item need not be selected; without a visible selection the answer is -1, and callers
  // then do nothing.
  if (!item || !item->isSelected()) return -1;
  return list->indexOfTopLevelItem(item);
}

int defaults::row_count(QTreeWidget* list) { return list->topLevelItemCount(); }

QString defaults::row_text(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  // A row outside the list has no item and gives empty text.
  return item ? item->text(0) : QString();
}

void defaults::select_row(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  // A row outside the list is ignored. standard_sizes_Change relies on this, as it asks for row -1
  // when the list is empty.
  if (!item) return;
  // Selecting the row that is already selected changes nothing (and so loads nothing over edits).
  if (list->currentItem() == item && item->isSelected()) return;
  // Making another row current fires currentItemChanged, and through set_name this loads the
  // setting.
  list->setCurrentItem(item);
  item->setSelected(true);
}

void defaults::keyPressEvent(QKeyEvent* event) {
  // Escape would reject the dialog without the unsaved-changes question; route it through close().
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Window events

void defaults::Event_Open() {
  // Loading settings and using the unit menu both overwrite Module1::pref_unit, so the value at
  // opening is kept here and put back by Event_Close.
  start_unit = Module1::pref_unit;

  // Rows of the unit menu first, without firing its handler, then the preferred unit: the laid-out
  // lengths (in mm) are re-expressed in it, so everything shown agrees with the unit labels.
  {
    const QStringList units = Module1::unit_array.isEmpty() ? four_units() : Module1::unit_array;
    QSignalBlocker block(unit);
    unit->clear();
    unit->addItems(units);
    // The menu is set to the unit the labels show, not yet to the preferred one. The next
    // select_unit_row then sees a real change, for example from mm to in, and unit_Change converts
    // the laid-out lengths.
    unit->setCurrentIndex(unit->findText(unit_label(0)->text()));
  }
  select_unit_row(Module1::pref_unit);

  // Must come before the selection below: read_defaults refills both the rows and the global lists
  // that load_defaults searches.
  read_defaults();
  if (row_count(paper_names) > 0) {
    select_row(paper_names, 0);
  } else {
    // Clearing a name that is already empty fires no signal, so load_defaults is called directly
    // to set the starting values.
    set_name->setText(QString());
    load_defaults(QString());
  }
  // With no sheet setting in the list, the first plate setting is loaded instead; with neither,
  // the fields get the values of load_new.
  if (row_count(paper_names) == 0) {
    if (row_count(plate_names) > 0) {
      select_row(plate_names, 0);
    } else {
      set_name->setText(QString());
      load_defaults(QString());
    }
  }

  // Font menu: filled quietly, then the default font selected so that its handler stores the name
  // as the system writes it.
  {
    QStringList families = Module1::fonts;
    if (families.isEmpty()) families = system_font_families();
    QSignalBlocker block(font_menu);
    font_menu->clear();
    font_menu->addItems(families);
    // With no row current, the selection made below counts as a change and is sure to fire
    // font_menu_Change, even for row 0.
    font_menu->setCurrentIndex(-1);
  }
  // If the stored font is not in the menu, row 0 stays chosen and its name becomes the default
  // font.
  int font_row = 0;
  for (int i = 0; i < font_menu->count(); ++i)
    if (font_menu->itemText(i).compare(Module1::default_font, Qt::CaseInsensitive) == 0) font_row = i;
  if (font_menu->count() > 0) font_menu->setCurrentIndex(font_row);

  {
    QStringList styles = Module1::font_types;
    if (styles.isEmpty())
      styles = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("BoldItalic")};
    QSignalBlocker block(style_menu);
    style_menu->clear();
    style_menu->addItems(styles);
    style_menu->setCurrentIndex(-1);
  }
  // "Normal" is the fallback for an unknown style, and row 0 if the menu has no "Normal". The
  // comparison ignores case, so the handler stores the menu's own spelling.
  int style_row = std::max(0, style_menu->findText(QStringLiteral("Normal")));
  for (int i = 0; i < style_menu->count(); ++i)
    if (style_menu->itemText(i).compare(Module1::default_style, Qt::CaseInsensitive) == 0) style_row = i;
  style_menu->setCurrentIndex(style_row);

  // A size of 0, as when none has been read, becomes 10 before it is shown.
  if (Module1::default_size == 0) Module1::default_size = 10;
  {
    const qint64 size = Module1::default_size;
    // Unblocked, clear() would run the handler with empty text and store a wrong size for a
    // moment. The handler is called once by hand after the field is complete.
    QSignalBlocker block(font_size);
    font_size->clear();
    font_size->setText(QString::number(size));
  }
  font_size_TextChange();

  // The unit that loading left in force (a loaded setting's own unit).
  select_unit_row(Module1::pref_unit);

  // Has to stay last: the font, style and size handlers run above enable Save, and the window
  // would otherwise open as if it had unsaved changes.
  save_button->setEnabled(false);
}

// Returns true to keep the window open. The enabled state of the Save button is the record of
// unsaved changes, so code that changes a setting must enable it and a successful save must
// disable it.
bool defaults::Event_CancelClose() {
  if (save_button->isEnabled()) return !Module1::confirm(QStringLiteral("Quit without saving changes ?"));
  return false;
}

void defaults::Event_Close() {
  Module1::openwindows.removeAll(QStringLiteral("defaults"));
  // Undoes the unit changes made while the window was open, so they do not carry over to the rest
  // of the program.
  Module1::pref_unit = start_unit;
  window_registry::close_help(QStringLiteral("defaults"));
}

void defaults::closeEvent(QCloseEvent* event) {
  // A further close event on a window that is already closing is accepted at once, without asking
  // again or running Event_Close twice.
  if (closing_) {
    event->accept();
    return;
  }
  if (Event_CancelClose()) {
    event->ignore();
    return;
  }
  // Set after the question, so an answer that keeps the window open leaves a later close able to
  // ask again.
  closing_ = true;
  Event_Close();
  if (instance_ == this) instance_ = nullptr;  // the next opening starts afresh
  event->accept();
  QDialog::closeEvent(event);
}

// ---- Units

void defaults::select_unit_row(const QString& unit_text) {
  const int row = unit->findText(unit_text, Qt::MatchFixedString);  // without regard to case
  if (row < 0) return;  // an unknown unit keeps the one in force
  // Setting a combo box to the row it already has fires no signal, so unit_Change has to be called
  // by hand when the labels or the preferred unit disagree.
  if (row == unit->currentIndex()) {
    // Already selected: make sure the labels and the preferred unit say so.
    if (unit_label(0)->text() != unit->currentText() || Module1::pref_unit != unit->currentText()) unit_Change();
    return;
  }
  // The change of row runs unit_Change, which also converts the lengths now in the sheet fields.
  unit->setCurrentIndex(row);
}

// Copies the menu's text to the labels and to Module1::pref_unit together, so the three agree. The
// loop ends at the null that unit_label gives for index 6.
void defaults::load_units() {
  const QString text = unit->currentText();
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(text);
  Module1::pref_unit = text;
}

void defaults::unit_Change() {
  if (unit->currentIndex() < 0 || unit->currentText().isEmpty()) return;
  // The old unit is read from a label, so this must come before load_units overwrites the labels.
  last_units = unit_label(0)->text();
  load_units();
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset}) {
    // An empty field stays empty.
    if (f->text().isEmpty()) continue;
    // The old unit is appended to tell the converter what the number was in: "320.00" after a
    // change from mm is passed as "320.00mm".
    f->setText(Module1::convert_units(f->text() + last_units));
  }
}

// ---- Colour chooser

void defaults::set_color_by_name(const QString& name) { cut_color_picker->set_color(name); }

void defaults::cut_color_picker_Change() {
  const int i = cut_color_picker->currentIndex();
  if (i < 0) return;
  // Copies the colour's value, not its name, into the hidden field.
  cut_mark_color->setText(cut_color_picker->color_value(i));
}

// ---- Setting list and fields

void defaults::paper_names_Change() {
  const int row = selected_row(paper_names);
  if (row < 0) return;
  // Writing the name is what loads the setting, through set_name_TextChange. If the field already
  // holds exactly this text no signal fires, and edits in the other fields stay.
  set_name->setText(row_text(paper_names, row));
}

// The counterpart of paper_names_Change for the plate list; both end in set_name, so both kinds of
// setting load the same way.
void defaults::plate_names_Change() {
  const int row = selected_row(plate_names);
  if (row < 0) return;
  set_name->setText(row_text(plate_names, row));
}

// Runs for typing as well as for names set by code. Text that matches a stored name in either
// list, ignoring case, loads that setting; other text resets the fields through load_new. With
// "A4" stored, typing "A" resets and adding "4" loads.
void defaults::set_name_TextChange() {
  const QString text = set_name->text();
  auto listed = [&text](const QStringList& names) {
    for (const QString& n : names)
      if (n.compare(text, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (!text.isEmpty() && (listed(Module1::default_group_name) || listed(Module1::default_plate_name)))
    load_defaults(text);
  else
    load_new();
}

// Finds the block stored under the name and spreads its lines over the fields. Fields whose key is
// absent from the block keep what they show, because nothing is reset first.
void defaults::load_defaults(const QString& name) {
  if (name.isEmpty()) {
    set_name->setText(QString());
    load_new();
  } else {
    QString block;
    int k = -1;
    // Sheet settings are searched first and plate settings only if none matched, so a name present
    // in both lists loads the sheet setting.
    for (int i = 0; i < Module1::default_group_name.size() && k < 0; ++i)
      if (Module1::default_group_name[i].compare(name, Qt::CaseInsensitive) == 0) k = i;
    if (k >= 0) {
      block = Module1::default_group_val.value(k);
    } else {
      for (int i = 0; i < Module1::default_plate_name.size() && k < 0; ++i)
        if (Module1::default_plate_name[i].compare(name, Qt::CaseInsensitive) == 0) k = i;
      if (k >= 0) block = Module1::default_plate_val.value(k);
    }
    // The keys must match those add_setting writes. The flag marks the one length that may be
    // negative.
    const struct { const char* key; QLineEdit* field; bool is_signed; } length_keys[] = {
        {"pl_wd", pl_wd, false},   {"pl_ht", pl_ht, false},   {"pl_o", pl_o, false},
        {"pl_g", pl_g, false},     {"sh_wd", sh_wd, false},   {"sh_ht", sh_ht, false},
        {"prt_wd", prt_wd, false}, {"prt_ht", prt_ht, false}, {"bleed", bleed, false},
        {"bleed_length", bleed_length, false}, {"bleed_offset", bleed_offset, true}};
    for (const QString& line : Module1::split_line(block)) {
      // A line has the form name:key:value, so "A4:sh_wd:210.00" splits into three fields. This is
      // why add_button_Action refuses a name with a colon.
      const QStringList fields = line.split(u':');
      // Lines that begin with another name are skipped; missing parts read as empty text.
      if (fields.value(0).compare(name, Qt::CaseInsensitive) != 0) continue;
      const QString key = fields.value(1);
      const QString value = fields.value(2);
      if (key == QLatin1String("pref_unit")) {
        // Changing the unit converts what the sheet fields hold at that moment. add_setting writes
        // this line before the lengths, so only the previous contents are converted and the
        // lengths that follow go in as stored.
        select_unit_row(value);
        continue;
      }
      if (key == QLatin1String("cut_mark_color")) {
        set_color_by_name(value);
        continue;
      }
      for (const auto& k2 : length_keys) {
        if (key != QLatin1String(k2.key)) continue;
        // An empty value stays empty and does not turn into a zero length.
        if (value.isEmpty()) {
          k2.field->setText(QString());
        } else {
          double v = Module1::leading_number(value);
          // A minus sign is dropped for lengths other than bleed_offset.
          if (!k2.is_signed) v = std::fabs(v);
          k2.field->setText(Module1::format_fixed(v, 2));
        }
      }
    }
  }
  sh_wd->selectAll();
  // With a name present the sheet width gets the focus and its text is selected, so typing
  // replaces it; without one the name is asked for first.
  if (set_name->text().isEmpty()) set_name->setFocus(); else sh_wd->setFocus();
  sh_wd->selectAll();
}

void defaults::load_new() {
  // The plate fields come first because changing one runs plate_fields_TextChange, which can
  // refill the sheet fields; the lines after it then set the final values. Setting an empty field
  // to empty fires nothing, so the nested calls come to an end.
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{pl_wd, pl_ht, pl_o, pl_g, sh_wd, sh_ht, prt_wd, prt_ht}) f->setText(QString());
  bleed->setText(QStringLiteral("0.00"));
  bleed_length->setText(QStringLiteral("1mm"));
  bleed_offset->setText(QStringLiteral("1mm"));
  set_color_by_name(QStringLiteral("Black"));
}

void defaults::clear_fields() {
  // The name comes first: emptying it runs load_new, which fills in the bleed and cut mark lengths
  // and the colour. Clearing those fields afterwards, and resetting the colour below, leaves the
  // form truly blank.
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{set_name, pl_wd, pl_ht, pl_o, pl_g, sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length,
                       bleed_offset})
    f->setText(QString());
  cut_color_picker->setCurrentIndex(0);
  // Clearing and deleting both pass through here, so after either one Save is enabled.
  save_button->setEnabled(true);
}

// A setting is either a sheet or a plate. Once a plate field has text, the sheet fields are
// emptied and locked, so a plate block is stored with empty sheet lengths.
void defaults::disable_sheet() {
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset}) f->setText(QString());
  cut_color_picker->setCurrentIndex(0);
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset}) f->setEnabled(false);
  cut_color_picker->setEnabled(false);
}

// Unlocks what disable_sheet locked and fills in the same numbers that build_controls lays out.
void defaults::enable_sheet() {
  sh_wd->setText(QStringLiteral("320.00"));
  sh_ht->setText(QStringLiteral("475.00"));
  prt_wd->setText(QStringLiteral("315.00"));
  prt_ht->setText(QStringLiteral("450.00"));
  bleed->setText(QStringLiteral("0.00"));
  bleed_length->setText(QStringLiteral("1.00"));
  bleed_offset->setText(QStringLiteral("1.00"));
  set_color_by_name(QStringLiteral("Black"));
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset}) f->setEnabled(true);
  cut_color_picker->setEnabled(true);
}

// Shared by the four plate fields: text in one of them is enough to lock the sheet side, and the
// sheet side returns when the last one is emptied.
void defaults::plate_fields_TextChange(QLineEdit* field) {
  const bool any = !pl_wd->text().isEmpty() || !pl_ht->text().isEmpty() || !pl_o->text().isEmpty() ||
                   !pl_g->text().isEmpty();
  if (any) {
    disable_sheet();
    // Conversion waits until the text ends in a full unit: "12m" is left alone while typing and
    // "12mm" is converted. Setting the result fires this handler again.
    const QString tail = field->text().right(2).toLower();
    if (tail == QLatin1String("in") || tail == QLatin1String("mm") || tail == QLatin1String("cm"))
      field->setText(Module1::convert_units(field->text()));
  } else {
    // enable_sheet must follow load_new, since load_new blanks the sheet and print sizes that
    // enable_sheet then fills.
    load_new();
    enable_sheet();
  }
}

void defaults::add_button_Action() {
  const QString name = set_name->text();
  // A name is the first field of every line of its block: without one, or with ":", the file would
  // no longer read back as the same settings.
  if (name.isEmpty()) {
    Module1::msgbox(QStringLiteral("Please enter a name for the setting."));
    return;
  }
  if (name.contains(u':') || name.contains(u'\r') || name.contains(u'\n')) {
    Module1::msgbox(QStringLiteral("A setting name cannot contain \":\" or a line break."));
    return;
  }
  // Text in the plate width makes this a plate setting. add_setting repeats the same test, and the
  // two must agree or the question below would be about the wrong list.
  const bool plate = !pl_wd->text().isEmpty();
  const QStringList& names = plate ? Module1::default_plate_name : Module1::default_group_name;
  bool listed = false;
  for (const QString& n : names)
    if (n.compare(name, Qt::CaseInsensitive) == 0) listed = true;
  // Asked only when the name is already in the list concerned, ignoring case. On a refusal nothing
  // is stored, and select_row on the row already selected leaves the typed values alone.
  if (listed && !Module1::confirm(QStringLiteral("Replace existing ") + name + QStringLiteral(" ?"))) {
    QTreeWidget* list = plate ? plate_names : paper_names;
    const int row = selected_row(list);
    if (row >= 0) select_row(list, row);
    return;
  }
  add_setting();
  save_button->setEnabled(true);
  // Reordering is held back until save_button_Action has written the file.
  UpDownArrows1->setEnabled(false);
}

// Builds one block of 14 lines from the fields, "A4:type:sheet", "A4:pref_unit:mm" and so on,
// joined by CR. It then replaces the block stored under that name or appends a new one. The change
// is in memory; the file is written by Save.
void defaults::add_setting() {
  const QString name = set_name->text();
  const bool plate = !pl_wd->text().isEmpty();
  QStringList lines;
  lines << name + QStringLiteral(":type:") + (plate ? QStringLiteral("plate") : QStringLiteral("sheet"));
  // Kept ahead of the lengths, because load_defaults works through the lines in order and a change
  // of unit converts lengths that are already in the fields.
  lines << name + QStringLiteral(":pref_unit:") + Module1::pref_unit;
  // The order matters on loading: a change to a plate field empties or refills the sheet fields,
  // so the plate lines must come before the sheet lines.
  const struct { const char* key; QLineEdit* field; } keys[] = {
      {"pl_wd", pl_wd},   {"pl_ht", pl_ht},   {"pl_o", pl_o},     {"pl_g", pl_g},
      {"sh_wd", sh_wd},   {"sh_ht", sh_ht},   {"prt_wd", prt_wd}, {"prt_ht", prt_ht},
      {"bleed", bleed},   {"bleed_length", bleed_length},         {"bleed_offset", bleed_offset}};
  for (const auto& k : keys) lines << name + u':' + QLatin1String(k.key) + u':' + k.field->text();
  // Stored by name, since load_defaults hands this text to set_color_by_name.
  lines << name + QStringLiteral(":cut_mark_color:") + cut_color_picker->currentText();
  const QString block = lines.join(u'\r');

  QStringList& names = plate ? Module1::default_plate_name : Module1::default_group_name;
  QStringList& vals = plate ? Module1::default_plate_val : Module1::default_group_val;
  QTreeWidget* list = plate ? plate_names : paper_names;
  int k = -1;
  for (int i = 0; i < names.size() && k < 0; ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) k = i;
  // A new setting is appended to the names, the rows and the blocks alike, which keeps one index
  // valid for the three. A replaced one keeps its place and its listed spelling: storing "a4" over
  // "A4" changes just the block.
  if (k < 0) {
    names << name;
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    vals << block;
  } else {
    vals[k] = block;
  }
}

void defaults::del_paper_Action() {
  const int row = selected_row(paper_names);
  if (row < 0) return;
  const QString name = row_text(paper_names, row);
  if (!Module1::confirm(QStringLiteral("Delete ") + name + QStringLiteral(" ?"))) return;
  // The selected row is the setting at the same place of the global lists, whatever its name.
  if (row < Module1::default_group_val.size()) Module1::default_group_val.removeAt(row);
  if (row < Module1::default_group_name.size()) Module1::default_group_name.removeAt(row);
  {
    // Blocked so that removing the current row does not select and load a neighbour halfway
    // through the deletion.
    QSignalBlocker block(paper_names);
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete paper_names->takeTopLevelItem(row);
    // With no current row left, selecting row 0 below counts as a change and loads that setting.
    paper_names->setCurrentItem(nullptr);
    paper_names->clearSelection();
  }
  // Must come before the selection below, which fills the fields again with the first remaining
  // setting.
  clear_fields();
  if (row_count(paper_names) > 0) select_row(paper_names, 0);
  else set_name->setFocus();
}

// ---- Reordering

void defaults::UpDownArrows1_Up() {
  const int i = selected_row(paper_names);
  // Stops for no selection (-1) and for the first row (0), which has nothing above it.
  if (i <= 0) return;
  // The two rows exchange their texts and the items stay where they are: A5, A4, A3 with row 1
  // selected becomes A4, A5, A3, and the selection then follows the moved name to row 0.
  QTreeWidgetItem* a = paper_names->topLevelItem(i - 1);
  QTreeWidgetItem* b = paper_names->topLevelItem(i);
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  // Names and blocks are swapped at the same places as the rows, since deletion and the next save
  // go by position.
  if (i < Module1::default_group_name.size()) Module1::default_group_name.swapItemsAt(i - 1, i);
  if (i < Module1::default_group_val.size()) Module1::default_group_val.swapItemsAt(i - 1, i);
  select_row(paper_names, i - 1);
  save_button->setEnabled(true);
}

void defaults::UpDownArrows1_Down() {
  const int i = selected_row(paper_names);
  const int n = row_count(paper_names);
  // The last row has nothing below it: with three rows, i = 2 stops here.
  if (i < 0 || i >= n - 1) return;
  QTreeWidgetItem* a = paper_names->topLevelItem(i);
  QTreeWidgetItem* b = paper_names->topLevelItem(i + 1);
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  // The same pair of places is swapped as in the rows, with i + 1 as the higher index to check.
  if (i + 1 < Module1::default_group_name.size()) Module1::default_group_name.swapItemsAt(i, i + 1);
  if (i + 1 < Module1::default_group_val.size()) Module1::default_group_val.swapItemsAt(i, i + 1);
  select_row(paper_names, i + 1);
  save_button->setEnabled(true);
}

// ---- Standard sizes

void defaults::standard_sizes_Change() {
  const int row = standard_sizes->currentIndex();
  // Row 0 is the menu's caption. This also ends the nested call made when the menu is set back to
  // row 0 below.
  if (row <= 0) return;
  const QString size = standard_sizes->currentText();
  if (!Module1::confirm(QStringLiteral("Are you sure you want to add standard size : ") + size + QStringLiteral(" ?")))
    return;
  // The seven values stand in the order of the fields array below: sheet width and height, print
  // width and height, bleed, cut mark length, cut mark offset.
  struct Std { const char* name; const char* v[7]; };
  static const Std table[] = {
      {"A5", {"148.50mm", "210.00mm", "148.50mm", "210.00mm", "0.00", "1.00mm", "1.00mm"}},
      {"A4", {"210.00mm", "297.00mm", "210.00mm", "297.00mm", "0.00", "1.00mm", "1.00mm"}},
      {"A3", {"297.00mm", "420.00mm", "297.00mm", "420.00mm", "0.00", "1.00mm", "1.00mm"}},
      {"19x26", {"660.00mm", "480.00mm", "635.00mm", "455.00mm", "0.00", "1.00mm", "1.00"}},
  };
  for (const Std& s : table) {
    if (size.compare(QLatin1String(s.name), Qt::CaseInsensitive) != 0) continue;
    // The name goes in first, because changing it loads a stored setting or runs load_new; either
    // would overwrite table values entered before it.
    set_name->setText(QLatin1String(s.name));
    // Loading a stored setting of this name may have changed the unit, so the menu and labels are
    // brought in line with it before the lengths go in.
    select_unit_row(Module1::pref_unit);
    QLineEdit* fields[] = {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset};
    for (int i = 0; i < 7; ++i) fields[i]->setText(QLatin1String(s.v[i]));
    cut_color_picker->setCurrentIndex(0);
    // Goes the same way as the button, so a size whose name is already listed still asks before it
    // is replaced.
    add_button_Action();
    break;
  }
  standard_sizes->setCurrentIndex(0);
  // A newly added setting is appended, so it is found in the last row.
  select_row(paper_names, row_count(paper_names) - 1);
}

// ---- Default font

void defaults::font_menu_Change() {
  // Also runs while Event_Open selects the stored font, which is why Save is disabled again at the
  // end of opening.
  Module1::default_font = font_menu->currentText();
  save_button->setEnabled(true);
}

void defaults::style_menu_Change() {
  // Stores the menu's spelling of the style, on opening as well as on a choice by the user.
  Module1::default_style = style_menu->currentText();
  save_button->setEnabled(true);
}

void defaults::font_size_TextChange() {
  const double v = std::trunc(Module1::leading_number(font_size->text()));
  // Whole part of the number typed; a number beyond the integer range is held at its end.
  constexpr double top = 9.2e18;
  // Casting a double outside the range of qint64 is undefined, so the value is held at plus or
  // minus 9.2e18, just inside the limit of about 9.22e18. A value that is not finite becomes 0.
  Module1::default_size = !std::isfinite(v) ? 0 : v >= top ? qint64(top) : v <= -top ? -qint64(top) : qint64(v);
  save_button->setEnabled(true);
}

// Opened under the same key that Event_Close passes to close_help, so the help closes together
// with this window.
void defaults::help_button_Action() { window_registry::open_help(QStringLiteral("defaults")); }
