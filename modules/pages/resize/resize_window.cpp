// The resize window's controls, their arrangement, its opening, and the option handlers that keep
// the page choice, margins, bleed, fill, caption and set-size controls consistent.
#include "modules/pages/resize/resize.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/module1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Shared by instance() and existing(). The guarded pointer turns null by itself when the window is
// destroyed, so neither can return a deleted window.
QPointer<resize> g_instance;

using window_widgets::kCentre;
using window_widgets::kLeft;
using window_widgets::kRight;
using window_widgets::make_label;

// Field can be any widget that is built from a parent alone and has setAlignment; it is used for
// measure, measure_n, page_list and plain line edits.
template <typename Field>
Field* make_field(QWidget* parent, const QRect& r, bool right_aligned) {
  auto* f = new Field(parent);
  if (right_aligned) f->setAlignment(Qt::AlignRight);
  f->setGeometry(r);
  return f;
}

QCheckBox* make_box(const QString& caption, QWidget* parent, const QRect& r, bool bold = false) {
  auto* b = new QCheckBox(caption, parent);
  if (bold) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  b->setGeometry(r);
  return b;
}

} // namespace

resize* resize::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new resize();
  return g_instance;
}

// A closed window counts as none even while its object still exists, by the same test instance()
// uses to decide on a new one.
resize* resize::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

// The controls must exist before connect_handlers() uses their pointers. Connecting last also
// means that the starting values set in build_controls(), such as the ticked "All Pages" and the
// font size 10, run no handler.
resize::resize(QWidget* parent) : module_window(QStringLiteral("resize"), QStringLiteral("Resize Pages"), parent) {
  setWindowTitle(QStringLiteral("Resize Pages"));
  setFixedSize(900, 600);
  build_controls();
  connect_handlers();
}

resize::~resize() {
  // The old window may be destroyed after instance() has stored a newer one; without this test its
  // destructor would clear the pointer to the new window.
  if (g_instance == this) g_instance = nullptr;
}

QString resize::open_dialog_title() const { return QStringLiteral("Select PDF files to resize"); }

// An index outside the set gives nullptr, as it does in anchor(), so a caller must keep to the
// range or test the result.
QRadioButton* resize::sides(int index) const { return index >= 0 && index < 4 ? sides_[index] : nullptr; }

QRadioButton* resize::anchor(int index) const { return index >= 0 && index < 9 ? anchor_[index] : nullptr; }

void resize::build_controls() {
  help_button->setGeometry(785, 23, 50, 20);
  copyright_label->setGeometry(709, 552, 141, 20);
  script_button->setGeometry(10, 2, 80, 20);

  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 23, 800, 525);
  auto* page = new QWidget;
  TabPanel1->addTab(page, QStringLiteral("RESIZE PAGES"));

  // The main column: 396 wide, 202 in from the page's left edge; the margin cross on its axis.
  constexpr int col = 202, col_w = 396, axis = col + col_w / 2;

  as_bleed = make_box(QStringLiteral("Extend as Bleed"), page, QRect(col, 12, 160, 22), true);
  set_size = make_box(QStringLiteral("Set Size"), page, QRect(col + col_w - 110, 12, 110, 22), true);

  label_top = make_label(QStringLiteral("Top"), page, QRect(axis - 30, 42, 60, 18), kCentre);
  topm = make_field<measure_n>(page, QRect(axis - 30, 60, 60, 22), true);
  // These two boxes overlap the place of the Top field, so topm must be hidden whenever they are
  // shown; set_size_Action() switches them together.
  max = make_box(QStringLiteral("Maximum"), page, QRect(axis - 110, 60, 100, 22));
  min = make_box(QStringLiteral("Minimum"), page, QRect(axis + 10, 60, 100, 22));
  label_left = make_label(QStringLiteral("Left"), page, QRect(axis - 160, 92, 60, 22), kRight);
  leftm = make_field<measure_n>(page, QRect(axis - 95, 92, 60, 22), true);
  Label13 = make_label(QStringLiteral("mm"), page, QRect(axis - 30, 92, 60, 22), kCentre);
  rightm = make_field<measure_n>(page, QRect(axis + 35, 92, 60, 22), true);
  label_right = make_label(QStringLiteral("Right"), page, QRect(axis + 100, 92, 60, 22));
  bottomm = make_field<measure_n>(page, QRect(axis - 30, 124, 60, 22), true);
  label_bottom = make_label(QStringLiteral("Bottom"), page, QRect(axis - 30, 148, 60, 18), kCentre);

  anchor_box = new QGroupBox(QStringLiteral("Anchor"), page);
  anchor_box->setGeometry(axis + 170, 56, 76, 89);
  // Each set is one exclusive choice of its own.
  auto* anchor_group = new QButtonGroup(this);
  // The index is the button's id, its place in anchor_ and its place in the grid: i = 5 is column
  // 2, row 1, so it stands at x = 48, y = 42. resize_set_page() splits the anchor the same way, so
  // the order here must not change on its own.
  for (int i = 0; i < 9; ++i) {
    anchor_[i] = new QRadioButton(anchor_box);
    anchor_group->addButton(anchor_[i], i);
    anchor_[i]->setGeometry(8 + 20 * (i % 3), 22 + 20 * (i / 3), 20, 20);
  }
  anchor_[4]->setChecked(true);
  mixed_alignments = make_box(QStringLiteral("Mixed"), page, QRect(axis + 252, 92, 80, 22));

  // The hints wrap onto two lines where one line of their size is wider than their place.
  Label12 = make_label(QStringLiteral("Positive values increase white space and negative values crop the image"),
                       page, QRect(col, 168, col_w, 34), kCentre, 10);
  Label12->setWordWrap(true);

  margin_label1 = make_label(QStringLiteral("Font Size"), page, QRect(4, 204, 70, 22), kRight);
  font_size = make_field<QLineEdit>(page, QRect(78, 204, 37, 22), true);
  font_size->setText(QStringLiteral("10"));
  olap_label2 = make_label(QStringLiteral("Text"), page, QRect(118, 204, 40, 22), kRight);
  desc = make_field<QLineEdit>(page, QRect(162, 204, 432, 22), false);
  // Two lines centred on the caption row; nothing stands under it on the next row.
  Label16 = make_label(QStringLiteral("[filename], [page], [date]"), page, QRect(600, 194, 190, 44), kLeft, 12);
  Label16->setWordWrap(true);

  Label14 = make_label(QStringLiteral("Cut Mark Length"), page, QRect(col - 40, 238, 120, 22), kLeft);
  cut_mark_length = make_field<measure>(page, QRect(col + 82, 238, 37, 22), false);
  Label15 = make_label(QStringLiteral("mm"), page, QRect(col + 122, 238, 30, 22), kCentre);
  fill_label = make_label(QStringLiteral("Fill Colour"), page, QRect(col + 190, 238, 100, 22), kRight);
  fill_color_picker = new color_picker(page);
  fill_color_picker->setGeometry(col + 296, 238, 97, 22);
  // Although hidden, this field holds the fill as text: fill_color_picker_Change() writes it, and
  // the script step records and restores it.
  fill_col = new QLineEdit(QStringLiteral("0 0 0 1"), page);
  fill_col->setGeometry(col + 400, 238, 80, 22);
  fill_col->hide();

  // The page choice reads, from left to right, Selected, Odd, Even, All.
  static const char* const side_captions[] = {"Odd Pages", "Even Pages", "All Pages", "Selected"};
  // Only the place on screen is reordered: index 3 stands first at x = 202 and index 0 next at x =
  // 301. The indexes themselves are used by sides_Action() and by the recorded step, so a new
  // arrangement belongs in this table and not in the captions' order.
  static const int side_place[] = {1, 2, 3, 0};
  auto* sides_group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    sides_[i] = new QRadioButton(QString::fromLatin1(side_captions[i]), page);
    sides_group->addButton(sides_[i], i);
    sides_[i]->setGeometry(col + side_place[i] * 99, 272, 99, 22);
  }
  sides_[2]->setChecked(true);
  pg_no = make_field<page_list>(page, QRect(col, 298, col_w, 22), false);
  pg_label = make_label(QStringLiteral("e.g. 1,5-10,12 or Right,Left or Bottom,Top"), page,
                        QRect(col, 322, col_w, 18), kCentre, 10);

  Label1 = make_label(QStringLiteral("PDF Filename"), page, QRect(col, 344, 92, 22), kRight);
  // Geometry counts from the parent's corner, so the frame's field and button are moved to the tab
  // page before they are placed.
  pdf_file->setParent(page);
  pdf_file->setGeometry(col + col_w - 299, 344, 299, 22);
  action_button->setParent(page);
  action_button->setGeometry(col, 376, col_w, 78);
  // Without focus on click, the button leaves the cursor in the field the user was editing.
  action_button->setFocusPolicy(Qt::NoFocus);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, QRect(col, 456, col_w, 36), kCentre, 11);
  Label11->setWordWrap(true);

  // The set-size controls and the page field start hidden: the window opens in margin mode.
  for (QWidget* w : {static_cast<QWidget*>(max), static_cast<QWidget*>(min), static_cast<QWidget*>(anchor_box),
                     static_cast<QWidget*>(pg_no), static_cast<QWidget*>(pg_label),
                     static_cast<QWidget*>(mixed_alignments)})
    w->hide();

  // Each call links only two controls, so the pairs must follow on from one another: bottom,
  // right, left, top, pages, cut marks, font size, caption.
  setTabOrder(bottomm, rightm);
  setTabOrder(rightm, leftm);
  setTabOrder(leftm, topm);
  setTabOrder(topm, pg_no);
  setTabOrder(pg_no, cut_mark_length);
  setTabOrder(cut_mark_length, font_size);
  setTabOrder(font_size, desc);
}

void resize::connect_handlers() {
  // A change of choice toggles two buttons, the one going off and the one coming on; the test lets
  // only the latter act. The signal also follows setChecked() from code, which is how a replayed
  // step reaches the handlers, but setting a state the button already has sends nothing.
  for (int i = 0; i < 4; ++i)
    connect(sides_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) sides_Action(i);
    });
  for (int i = 0; i < 9; ++i)
    connect(anchor_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) anchor_Action(i);
    });
  for (measure_n* f : {bottomm, rightm, leftm, topm}) f->installEventFilter(this);
  connect(set_size, &QCheckBox::toggled, this, [this] { set_size_Action(); });
  connect(min, &QCheckBox::toggled, this, [this] { min_Action(); });
  connect(max, &QCheckBox::toggled, this, [this] { max_Action(); });
  connect(pg_no, &QLineEdit::textChanged, this, [this] { pg_no_TextChange(); });
  connect(as_bleed, &QCheckBox::toggled, this, [this] { as_bleed_Action(); });
  // A combo box reports index -1 when it has no current row, and there is no colour to look up for
  // that.
  connect(fill_color_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) fill_color_picker_Change();
  });
  connect(font_size, &QLineEdit::textChanged, this, [this] { font_size_TextChange(); });
  connect(desc, &QLineEdit::textChanged, this, [this] { desc_TextChange(); });
}

// The filter sees a key press before the field does. The result of margin_KeyDown() is not used,
// so the key still goes on to the frame's filter, which decides whether the field receives it.
bool resize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (measure_n* f : {bottomm, rightm, leftm, topm}) {
      if (watched == f) {
        const auto* k = static_cast<QKeyEvent*>(event);
        margin_KeyDown(f, k->key());
        break;
      }
    }
  }
  return module_window::eventFilter(watched, event);
}

// ---- Opening

void resize::on_open() {
  action_button->setAcceptDrops(true);
  sides_[2]->setChecked(true);
  topm->setFocus();
  mixed_alignments->hide();
  as_bleed->setChecked(false);
  set_size->setChecked(false);
  progress->hide();
  Label13->setText(Module1::pref_unit);
  Label15->setText(Module1::pref_unit);
  fill_color_picker->set_color(QStringLiteral("White"));
  // The replay comes last so that its recorded values replace the defaults set above; run earlier,
  // it would lose its ticked boxes and its colour to them.
  if (Module1::run_mode.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0) load_script();
}

// ---- Page choice, margins, bleed, fill and caption

void resize::sides_Action(int index) {
  // Both start hidden for every choice, and only "Selected" brings them back. That choice also
  // resets the text to "1", so a replay has to apply pg_no after sides, which is the order
  // write_script() records them in.
  pg_no->hide();
  pg_label->hide();
  switch (index) {
    case 0: pg_no->setText(QStringLiteral("Odd")); break;
    case 1: pg_no->setText(QStringLiteral("Even")); break;
    case 2: pg_no->setText(QStringLiteral("All")); break;
    case 3:
      pg_no->setText(QStringLiteral("1"));
      pg_no->show();
      pg_label->show();
      pg_no->setFocus();
      break;
    default: break;
  }
}

// With 5 typed in Top, Return puts 5 in the other three as well. In set-size mode the same copy
// makes Height equal to Width. The fields are written whether or not they are visible.
bool resize::margin_KeyDown(measure_n* source, int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  const QString text = source->text();
  for (measure_n* f : {topm, bottomm, leftm, rightm})
    if (f != source) f->setText(text);
  return false;
}

// A lone letter is expanded at once to the exact wording resize_page_margins() compares with. Each
// setText() calls this handler again, but the longer text matches no single letter, so the nested
// call changes nothing and the recursion ends.
void resize::pg_no_TextChange() {
  const QString t = pg_no->text();
  if (t.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0)
    pg_no->setText(QStringLiteral("Right,Left"));
  const QString u = pg_no->text();
  if (u.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 || u.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
    pg_no->setText(QStringLiteral("Bottom,Top"));
}

void resize::as_bleed_Action() {
  if (as_bleed->isChecked()) {
    // This must come before the fields are filled: if set-size mode was on, its handler runs
    // inside this call and empties all four, which would wipe out the 2 mm. The two handlers
    // untick each other without looping, because a box that is already unticked sends no signal.
    set_size->setChecked(false);
    const QString two_mm = Module1::convert_units(QStringLiteral("2mm"));
    for (measure_n* f : {topm, bottomm, leftm, rightm}) f->setText(two_mm);
    fill_label->hide();
    fill_color_picker->hide();
  } else {
    for (measure_n* f : {topm, bottomm, leftm, rightm}) f->setText(QString());
    fill_label->show();
    fill_color_picker->show();
    fill_color_picker->set_color(QStringLiteral("White"));
  }
}

void resize::fill_color_picker_Change() {
  // On replay the picker's row is applied before fill_col, so the recorded text has the last word
  // over the value written here.
  fill_col->setText(fill_color_picker->color_value(fill_color_picker->currentIndex()));
}

void resize::font_size_TextChange() {
  // Emptying the size drops the caption too. In a recorded step font_size stands before desc, so a
  // replayed caption is set after this has run.
  if (font_size->text().isEmpty()) desc->setText(QString());
}

// ---- Set-size mode

void resize::set_size_Action() {
  mixed_alignments->setChecked(false);
  mixed_alignments->hide();
  if (set_size->isChecked()) {
    // If bleed was on, its handler runs here, emptying the margin fields and bringing the fill
    // chooser back.
    as_bleed->setChecked(false);
    label_top->hide();
    topm->hide();
    label_bottom->hide();
    bottomm->hide();
    // Width and Height have no fields of their own: leftm and rightm serve for both modes, so they
    // are relabelled here and emptied on each switch, lest a margin be read as a page size.
    label_left->setText(QStringLiteral("Width"));
    label_right->setText(QStringLiteral("Height"));
    anchor_box->show();
    for (int i = 0; i < 9; ++i) {
      anchor_[i]->show();
      if (i == 4) {
        anchor_[4]->setChecked(true);
        anchor_index = 4;  // also when the centre was chosen already
      }
    }
    max->show();
    // Leaving the mode hides this box and "Minimum" without unticking them, so an old tick may
    // still be there. Clearing it on entry makes the mode start with typed sizes; a replay sets
    // both boxes after set_size and so is not undone.
    max->setChecked(false);
    min->show();
    min->setChecked(false);
    leftm->setText(QString());
    rightm->setText(QString());
    leftm->setFocus();
    sides_[2]->setChecked(true);
  } else {
    label_top->show();
    topm->show();
    topm->setText(QString());
    label_bottom->show();
    bottomm->show();
    bottomm->setText(QString());
    label_left->setText(QStringLiteral("Left"));
    label_right->setText(QStringLiteral("Right"));
    // "Maximum" or "Minimum" may have locked these two fields, and their boxes are about to be
    // hidden, so without this the side margins could not be typed.
    leftm->setEnabled(true);
    leftm->setText(QString());
    rightm->setEnabled(true);
    rightm->setText(QString());
    anchor_box->hide();
    max->hide();
    min->hide();
    topm->setFocus();
    // The page choice returns to all pages on leaving as on entering; if another choice was set,
    // sides_Action() also hides the page field.
    sides_[2]->setChecked(true);
    Label12->show();
  }
}

namespace {

// One rule for both size options: the own box shows its word in the size fields and unticks the
// other; unticking both gives the fields back to the user.
void size_option(QCheckBox* own, QCheckBox* other, const QString& word, measure_n* w, measure_n* h) {
  // Unticking the other box runs its handler inside this call. When "Maximum" is ticked over
  // "Minimum", the nested call for "Minimum" finds its own box off and "Maximum" on, so neither
  // branch applies and the fields keep "max". A plain else in place of the second test would empty
  // and unlock them.
  if (own->isChecked()) {
    w->setText(word);
    w->setEnabled(false);
    h->setText(word);
    h->setEnabled(false);
    if (other->isChecked()) other->setChecked(false);
  } else if (!other->isChecked()) {
    w->setText(QString());
    w->setEnabled(true);
    h->setText(QString());
    h->setEnabled(true);
    w->setFocus();
  }
}

} // namespace

// The word goes into leftm and rightm, which are width and height in this mode; job_checks() skips
// its test for sizes above 0 while either box is ticked.
void resize::min_Action() { size_option(min, max, QStringLiteral("min"), leftm, rightm); }

void resize::max_Action() { size_option(max, min, QStringLiteral("max"), leftm, rightm); }

// Reached only from a button that has just been turned on, so a click on the one already chosen
// does not come here; set_size_Action() therefore sets the index itself for the centre.
void resize::anchor_Action(int index) { anchor_index = index; }
