// The single-copy window's controls, their arrangement, its opening and closing, and the option
// handlers that keep the layout, mark and description options consistent.
#include "modules/imposition/single_copy/single_copy.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/dialogs/get_input.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/frame/window_widgets.h"
#include "shared/script_mode.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Builds the window for imposing single copies, keeps track of the one that is open, and lets a
// change in one option adjust the others that depend on it. The constructor creates the controls
// with starting values and only then connects the handlers, so building triggers none of them.
// Event_Open sets the opening values with the handlers live. From then on a setChecked or setText
// that really changes a value runs that control's handler before the next statement, so the order
// of statements inside a handler matters. The PDF writer reads its options straight from these
// controls.
QPointer<single_copy> g_instance;

using window_widgets::kCentre;
using window_widgets::kLeft;
using window_widgets::kRight;
using window_widgets::make_box;
using window_widgets::make_field;
using window_widgets::make_label;
using script_mode::replaying;

// Shared by the sheet, print, bleed and cut mark fields so that they line up in their grid
// columns; other fields pass their own width.
constexpr int kFieldWidth = 65;

// Works on a copy of the label's palette and replaces only the text colour, so the other palette
// roles keep their values. The colour comes from the caller.
void green_caption(QLabel* l, const QColor& colour) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  l->setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace

// Creates a window on the first call and after a close, so callers always get one that can be
// used. The QPointer turns null by itself when its window is destroyed, which the first half of
// the test relies on.
single_copy* single_copy::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new single_copy();
  return g_instance;
}

// Looks the window up without creating one. The result is null both when there is no window and
// when the last one is closed but not yet deleted, so callers must test it.
single_copy* single_copy::existing() {
  return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr;
}

single_copy::single_copy(QWidget* parent)
    : module_window(QStringLiteral("single_copy"), QStringLiteral("Impose Single Copy"), parent) {
  setWindowTitle(QStringLiteral("Impose Single Copy"));
  build_controls();
  // Must follow build_controls: the connections dereference the controls, and the starting values
  // set there are not meant to run handlers.
  connect_handlers();
  // 900 x 600, or more where the desktop's font needs it: a larger font must not clip captions.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

// A closed window can be destroyed after instance() has already stored its successor. The
// comparison keeps that late destructor from clearing the pointer to the new window.
single_copy::~single_copy() {
  if (g_instance == this) g_instance = nullptr;
}

::unit_label* single_copy::unit_label(int index) const {
  // An index outside the array gives null instead of failing, which lets Event_Open count upwards
  // until it meets null. The size is cast to int so that a negative index is compared as a signed
  // number.
  if (index < 0 || index >= int(unit_labels_.size())) return nullptr;
  return unit_labels_[size_t(index)];
}

// Fills two grids side by side, then the option boxes, the file name and the action button below
// them. In each grid r is the current row and moves on after each row is filled. Controls that are
// hidden here must still be created, because the handlers and the writer use them without a null
// test.
void single_copy::build_controls() {
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("IMPOSE SINGLE COPY"));

  // All twelve labels are made before the rows because the rows take them out of order: 9 goes
  // beside OPA Dia, 6 to 8 beside the margins and 10 beside the scale. The index is what
  // identifies a label, as in percent_Action, which asks for number 10.
  for (int i = 0; i < 12; ++i) {
    auto* l = new ::unit_label(i, QStringLiteral("mm"), page);
    l->setAlignment(kCentre);
    // At least 28 pixels, more when the font needs it: an advance of 20 gives 26 and so stays at
    // 28, an advance of 30 gives 36. The fixed width keeps the columns still when the text changes
    // to another unit or to "%".
    l->setFixedWidth(qMax(28, l->fontMetrics().horizontalAdvance(QStringLiteral("mm")) + 6));
    unit_labels_[size_t(i)] = l;
  }

  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(8, 6, 8, 6);
  pageLayout->setSpacing(4);
  auto* halves = new QHBoxLayout;
  halves->setSpacing(18);
  pageLayout->addLayout(halves, 1);

  // ---- Left half: units, sheet setting, sizes, bleed and folds, cut marks, colours, OPA group.
  auto* left = new QGridLayout;
  left->setHorizontalSpacing(6);
  left->setVerticalSpacing(3);
  halves->addLayout(left, 1);
  int r = 0;

  Label2 = make_label(QStringLiteral("Units"), page, kRight);
  unit = new QComboBox(page);
  unit->addItems({QStringLiteral("Change Units to"), QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm")});
  unit->setCurrentIndex(0);
  left->addWidget(Label2, r, 0);
  left->addWidget(unit, r, 1, 1, 3);
  Label2->hide();
  unit->hide();
  ++r;

  Label41 = make_label(QStringLiteral("Plate Size"), page, kRight);
  plate_names = new QComboBox(page);
  plate_label = make_label(QString(), page);
  left->addWidget(Label41, r, 0);
  left->addWidget(plate_names, r, 1, 1, 3);
  left->addWidget(plate_label, r, 4, 1, 3);
  Label41->hide();
  plate_names->hide();
  ++r;

  Label35 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  set_names = new QComboBox(page);
  set_names->setMinimumWidth(170);
  auto_ = make_box(QStringLiteral("Auto Sheet Size"), page, false);
  left->addWidget(Label35, r, 0);
  left->addWidget(set_names, r, 1, 1, 3);
  left->addWidget(auto_, r, 4, 1, 3);
  auto_->hide();
  ++r;

  Label34 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  sh_wd = make_field<measure>(QStringLiteral("320.00"), page, true, kFieldWidth);
  sh_ht = make_field<measure>(QStringLiteral("475.00"), page, true, kFieldWidth);
  BevelButton1 = new QPushButton(QStringLiteral("Switch"), page);
  // In a dialog an auto-default button can be pressed by Enter while the user is typing in a
  // field; turning that off keeps Enter from switching the sheet size.
  BevelButton1->setAutoDefault(false);
  left->addWidget(Label34, r, 0);
  left->addWidget(sh_wd, r, 1);
  // One unit label stands between width and height and serves both fields.
  left->addWidget(unit_labels_[0], r, 2);
  left->addWidget(sh_ht, r, 3);
  left->addWidget(BevelButton1, r, 4, 1, 2);
  ++r;

  Label32 = make_label(QStringLiteral("Print Size"), page, kRight);
  prt_wd = make_field<measure>(QStringLiteral("315.00"), page, true, kFieldWidth);
  prt_ht = make_field<measure>(QStringLiteral("450.00"), page, true, kFieldWidth);
  left->addWidget(Label32, r, 0);
  left->addWidget(prt_wd, r, 1);
  left->addWidget(unit_labels_[1], r, 2);
  left->addWidget(prt_ht, r, 3);
  ++r;

  Label30 = make_label(QStringLiteral("Bleed"), page, kRight);
  bleed = make_field<measure>(QStringLiteral("0.00"), page, true, kFieldWidth);
  Label37 = make_label(QStringLiteral("Folds H"), page, kRight);
  // The fold fields are plain line edits without a unit label, since they hold counts and not
  // lengths.
  fold_h = make_field<QLineEdit>(QStringLiteral("0"), page, true, 36);
  Label38 = make_label(QStringLiteral("V"), page, kRight);
  fold_v = make_field<QLineEdit>(QStringLiteral("0"), page, true, 36);
  left->addWidget(Label30, r, 0);
  left->addWidget(bleed, r, 1);
  left->addWidget(unit_labels_[2], r, 2);
  left->addWidget(Label37, r, 3);
  left->addWidget(fold_h, r, 4);
  left->addWidget(Label38, r, 5);
  left->addWidget(fold_v, r, 6);
  ++r;

  Label28 = make_label(QStringLiteral("Cut Mark"), page, kRight);
  bleed_length = make_field<measure>(QStringLiteral("1.00"), page, true, kFieldWidth);
  // The offset uses measure_n where its neighbours use measure, and the writer reads it through
  // the signed length function, so the sign of this value matters.
  bleed_offset = make_field<measure_n>(QStringLiteral("1.00"), page, true, kFieldWidth);
  Label24 = make_label(QStringLiteral("offset"), page);
  left->addWidget(Label28, r, 0);
  left->addWidget(bleed_length, r, 1);
  left->addWidget(unit_labels_[3], r, 2);
  left->addWidget(bleed_offset, r, 3);
  left->addWidget(Label24, r, 4);
  ++r;

  Label23 = make_label(QStringLiteral("Cut Mark Color"), page, kRight);
  cut_color_picker = new color_picker(page);
  // Four components in CMYK order, here plain black. The writer parses this text and not the
  // picker, so the field has to follow the picker even though it is hidden.
  cut_mark_color = make_field<QLineEdit>(QStringLiteral("0 0 0 1"), page, false, 90);
  cut_mark_color->hide();
  left->addWidget(Label23, r, 0);
  left->addWidget(cut_color_picker, r, 1, 1, 3);
  left->addWidget(cut_mark_color, r, 4, 1, 2);
  ++r;

  Label43 = make_label(QStringLiteral("Job ID Color"), page, kRight);
  job_color_picker = new color_picker(page);
  // Holds the colour of the job bar in the same text form as the cut mark colour. The writer uses
  // it only when the picker's current text is not "None".
  job_color = make_field<QLineEdit>(QStringLiteral("0 0 0 1"), page, false, 90);
  left->addWidget(Label43, r, 0);
  left->addWidget(job_color_picker, r, 1, 1, 3);
  left->addWidget(job_color, r, 4, 1, 2);
  Label43->hide();
  job_color_picker->hide();
  job_color->hide();
  ++r;

  sheet_outline = make_box(QStringLiteral("Sheet Outline"), page, false);
  side_lay = make_box(QStringLiteral("Side Lay Marks"), page, true);
  left->addWidget(sheet_outline, r, 0, 1, 2);
  left->addWidget(side_lay, r, 2, 1, 3);
  sheet_outline->hide();
  side_lay->hide();
  ++r;

  // An empty row that takes the spare height, which pushes the OPA group to the bottom of the left
  // half. The increment moves r past it so that no control lands in it.
  left->setRowStretch(r++, 1);

  // OPA group, lower left.
  opa = make_box(QStringLiteral("OPA"), page, false);
  lmark = make_box(QStringLiteral("L Marks"), page, false);
  left->addWidget(opa, r, 0);
  left->addWidget(lmark, r, 1, 1, 2);
  ++r;
  opalabel4 = make_label(QStringLiteral("OPA Dia"), page, kRight);
  opa_dia = make_field<measure>(QStringLiteral("4"), page, true, 50);
  left->addWidget(opalabel4, r, 0);
  left->addWidget(opa_dia, r, 1);
  left->addWidget(unit_labels_[9], r, 2);
  ++r;
  opalabel1 = make_label(QStringLiteral("Side Margin"), page, kRight);
  s_margin = make_field<measure>(QStringLiteral("3"), page, true, 50);
  left->addWidget(opalabel1, r, 0);
  left->addWidget(s_margin, r, 1);
  left->addWidget(unit_labels_[6], r, 2);
  ++r;
  opalabel2 = make_label(QStringLiteral("Top Margin"), page, kRight);
  // Only a starting figure: Event_Open replaces it with 12.5mm when the window opens.
  t_margin = make_field<measure>(QStringLiteral("13.5"), page, true, 50);
  left->addWidget(opalabel2, r, 0);
  left->addWidget(t_margin, r, 1);
  left->addWidget(unit_labels_[7], r, 2);
  ++r;
  opalabel3 = make_label(QStringLiteral("White Margin"), page, kRight);
  w_margin = make_field<measure>(QStringLiteral("2"), page, true, 50);
  left->addWidget(opalabel3, r, 0);
  left->addWidget(w_margin, r, 1);
  left->addWidget(unit_labels_[8], r, 2);
  ++r;

  // ---- Right half: fitting, counts, scale, gutters, margins, placement boxes, descriptions.
  auto* right = new QGridLayout;
  right->setHorizontalSpacing(6);
  right->setVerticalSpacing(3);
  halves->addLayout(right, 1);
  r = 0;

  fit_page = make_box(QStringLiteral("Fit to"), page, false);
  no_pg = make_field<QLineEdit>(QString(), page, true, 41);
  Label45 = make_label(QStringLiteral("sheet"), page);
  Canvas1 = new QLabel(page);  // kept clear: nothing is drawn into it
  Canvas1->setFixedSize(50, 50);
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);
  right->addWidget(fit_page, r, 1);
  right->addWidget(no_pg, r, 2);
  right->addWidget(Label45, r, 3);
  right->addWidget(Canvas1, r, 5, 2, 1, Qt::AlignRight | Qt::AlignTop);
  fit_page->hide();
  no_pg->hide();
  Label45->hide();
  ++r;

  Label20 = make_label(QStringLiteral("Rows"), page, kRight);
  rows = make_field<QLineEdit>(QString(), page, true, 60);
  Label19 = make_label(QStringLiteral("Cols"), page);
  columns = make_field<QLineEdit>(QString(), page, true, 60);
  fit_to_page = make_box(QStringLiteral("Fit to Page"), page, false);
  right->addWidget(Label20, r, 0);
  right->addWidget(rows, r, 1);
  right->addWidget(Label19, r, 2);
  right->addWidget(columns, r, 3);
  right->addWidget(fit_to_page, r, 4);
  fit_to_page->hide();
  ++r;

  Label21 = make_label(QStringLiteral("Leave blank to maximize"), page, kCentre, 10);
  right->addWidget(Label21, r, 1, 1, 3);
  ++r;

  Label44 = make_label(QStringLiteral("Scale X"), page, kRight);
  scale_x = make_field<QLineEdit>(QString(), page, true, 60);
  scale_y = make_field<QLineEdit>(QString(), page, true, 60);
  // Tells the layout how to take the two scale fields. The writer also ticks it by itself when the
  // layout hands back a fitted scale.
  percent = make_box(QStringLiteral("%"), page, false);
  right->addWidget(Label44, r, 0);
  right->addWidget(scale_x, r, 1);
  right->addWidget(unit_labels_[10], r, 2);
  right->addWidget(scale_y, r, 3);
  right->addWidget(percent, r, 4);
  ++r;

  Label18 = make_label(QStringLiteral("Gutter X"), page, kRight);
  // Gutters are plain line edits and can hold a comma list as well as one number. An entry such as
  // "5,3,5" gives the three gaps between four columns.
  xg = make_field<QLineEdit>(QStringLiteral("0"), page, true, 60);
  yg = make_field<QLineEdit>(QStringLiteral("0"), page, true, 60);
  Label16 = make_label(QStringLiteral("Y"), page);
  right->addWidget(Label18, r, 0);
  right->addWidget(xg, r, 1);
  right->addWidget(unit_labels_[4], r, 2);
  right->addWidget(yg, r, 3);
  right->addWidget(Label16, r, 4);
  ++r;

  Label15 = make_label(QStringLiteral("Margin Left"), page, kRight);
  // Empty and zero are different entries here: the writer passes an empty margin on as blank,
  // which asks for centring, while 0 is a real margin.
  left_margin = make_field<measure>(QString(), page, true, 60);
  bottom_margin = make_field<measure>(QString(), page, true, 60);
  Label13 = make_label(QStringLiteral("Bottom"), page);
  right->addWidget(Label15, r, 0);
  right->addWidget(left_margin, r, 1);
  right->addWidget(unit_labels_[5], r, 2);
  right->addWidget(bottom_margin, r, 3);
  right->addWidget(Label13, r, 4);
  ++r;

  Label12 = make_label(QStringLiteral("Leave blank to centre"), page, kCentre, 10);
  right->addWidget(Label12, r, 1, 1, 3);
  ++r;

  centre_page = make_box(QStringLiteral("Center Individual page"), page, false);
  equal_margins = make_box(QStringLiteral("Equal Margins"), page, false);
  right->addWidget(centre_page, r, 0, 1, 3);
  right->addWidget(equal_margins, r, 3, 1, 2);
  ++r;

  sheet_centre = make_box(QStringLiteral("Sheet Centre Mark"), page, false);
  r_mark = make_box(QStringLiteral("Side Reg. Mark Offset"), page, false);
  r_offset = make_field<measure>(QString(), page, true, 40);
  top_strip = make_box(QStringLiteral("Top Color Strip"), page, false);
  right->addWidget(sheet_centre, r, 0, 1, 3);
  right->addWidget(r_mark, r, 3);
  right->addWidget(r_offset, r, 4);
  right->addWidget(unit_labels_[11], r, 5);
  right->addWidget(top_strip, r, 6);
  r_mark->hide();
  r_offset->hide();
  unit_labels_[11]->hide();
  top_strip->hide();
  ++r;

  Label40 = make_label(QStringLiteral("Job"), page, kRight);
  green_caption(Label40, QColor(0, 138, 57));
  // The hand cursor shows that the caption can be clicked. A QLabel has no clicked signal, so the
  // press is caught in eventFilter.
  Label40->setCursor(Qt::PointingHandCursor);
  job_desc = new QLineEdit(page);
  job_desc->setMinimumWidth(150);
  job_desc_size = make_field<QLineEdit>(QStringLiteral("10"), page, true, 40);
  right->addWidget(Label40, r, 0);
  right->addWidget(job_desc, r, 1, 1, 4);
  right->addWidget(job_desc_size, r, 5);
  ++r;

  Label42 = make_label(QStringLiteral("[filename], [page], [pageof], [date] for substitution"), page, kCentre, 10);
  right->addWidget(Label42, r, 0, 1, 6);
  ++r;

  Label39 = make_label(QStringLiteral("Plate"), page, kRight);
  green_caption(Label39, QColor(0, 121, 54));
  plate_desc = new QLineEdit(page);
  plate_desc_size = make_field<QLineEdit>(QStringLiteral("36"), page, true, 40);
  right->addWidget(Label39, r, 0);
  right->addWidget(plate_desc, r, 1, 1, 4);
  right->addWidget(plate_desc_size, r, 5);
  Label39->hide();
  plate_desc->hide();
  plate_desc_size->hide();
  ++r;

  job_location = new QComboBox(page);
  // The order counts: the writer takes row 0 as the place to the right of the block and every
  // other row as the place below it.
  job_location->addItems({QStringLiteral("Right Bottom"), QStringLiteral("Bottom Right")});
  job_location->setCurrentIndex(0);
  PushButton7 = new QPushButton(QStringLiteral("Load Desc."), page);
  PushButton6 = new QPushButton(QStringLiteral("Save Desc."), page);
  right->addWidget(job_location, r, 3, 1, 3);
  right->addWidget(PushButton7, r, 1);
  right->addWidget(PushButton6, r, 2);
  PushButton7->hide();
  PushButton6->hide();
  ++r;

  Label36 = make_label(QStringLiteral("Manual Layout"), page, kRight);
  layout = new QLineEdit(page);
  layout->setFixedWidth(110);
  right->addWidget(Label36, r, 3, 1, 2);
  right->addWidget(layout, r, 5, 1, 2);
  ++r;
  right->setRowStretch(r, 1);

  // ---- Lower middle: repeat rule and the option boxes, the file name, the action button.
  auto* boxes = new QGridLayout;
  boxes->setHorizontalSpacing(12);
  boxes->setVerticalSpacing(2);
  repeat = new QComboBox(page);
  // The writer looks the rule up by the text of the entry, not by its row, so a reworded entry has
  // to be changed in that lookup as well.
  repeat->addItems({QStringLiteral("Repeat Off"), QStringLiteral("Repeat On"), QStringLiteral("Page Wise"),
                    QStringLiteral("Column Wise"), QStringLiteral("Row Wise")});
  repeat->setCurrentIndex(0);
  duplex = make_box(QStringLiteral("Duplex"), page, true);
  // The doubled ampersand shows as a single one; a lone ampersand would be taken as the mark for a
  // keyboard shortcut.
  cut_stack = make_box(QStringLiteral("Cut && Stack"), page, true);
  pages_per_stack = make_field<QLineEdit>(QString(), page, true, 57);
  pages_per_stack->hide();
  flip_back = make_box(QStringLiteral("Flip Back"), page, false);
  auto_rotate = make_box(QStringLiteral("Auto Rotate"), page, true);
  cut_marks = make_box(QStringLiteral("Cut Marks"), page, true);
  inner = make_box(QStringLiteral("Inner"), page, false);
  boxes->addWidget(repeat, 0, 0);
  boxes->addWidget(duplex, 0, 1);
  boxes->addWidget(cut_stack, 0, 2);
  boxes->addWidget(pages_per_stack, 0, 3);
  boxes->addWidget(flip_back, 1, 1);
  boxes->addWidget(auto_rotate, 1, 2);
  boxes->addWidget(cut_marks, 1, 3);
  boxes->addWidget(inner, 1, 4);
  pageLayout->addLayout(boxes);

  auto* fileRow = new QHBoxLayout;
  Label1 = make_label(QStringLiteral("PDF Filename"), page, kRight);
  fileRow->addStretch(1);
  fileRow->addWidget(Label1);
  // The file name field and the action button are not created here. They must exist already and
  // are only moved onto this page, which becomes their parent.
  pdf_file->setParent(page);
  pdf_file->setFixedWidth(300);
  fileRow->addWidget(pdf_file);
  fileRow->addStretch(1);
  pageLayout->addLayout(fileRow);

  action_button->setParent(page);
  action_button->setFixedSize(396, 60);
  {
    // The font is changed on a copy and set back, because font() gives read-only access. A button
    // font of 9 points becomes 13 points and bold.
    QFont f = action_button->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    action_button->setFont(f);
  }
  pageLayout->addWidget(action_button, 0, Qt::AlignHCenter);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, kCentre, 11);
  pageLayout->addWidget(Label11);
  progress->hide();
}

// The three helpers adapt handlers without arguments to the signals of boxes, choosers and text
// fields, so each handler reads the state of its control itself. The signals also fire for changes
// made by code, but only when the value differs. That is what ends the chain when two boxes untick
// each other.
void single_copy::connect_handlers() {
  auto box = [this](QCheckBox* b, void (single_copy::*handler)()) {
    connect(b, &QCheckBox::toggled, this, [this, handler](bool) { (this->*handler)(); });
  };
  auto popup = [this](QComboBox* c, void (single_copy::*handler)()) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
      // A combo box reports index -1 when it is emptied or has no selection; the handlers are not
      // run for that.
      if (index >= 0) (this->*handler)();
    });
  };
  auto text = [this](QLineEdit* e, void (single_copy::*handler)()) {
    connect(e, &QLineEdit::textChanged, this, [this, handler](const QString&) { (this->*handler)(); });
  };
  box(centre_page, &single_copy::centre_page_Action);
  text(columns, &single_copy::columns_TextChange);
  text(rows, &single_copy::rows_TextChange);
  box(duplex, &single_copy::duplex_Action);
  popup(set_names, &single_copy::set_names_Change);
  popup(cut_color_picker, &single_copy::cut_color_picker_Change);
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  box(cut_marks, &single_copy::cut_marks_Action);
  popup(unit, &single_copy::unit_Change);
  box(cut_stack, &single_copy::cut_stack_Action);
  box(auto_, &single_copy::auto_Action);
  text(layout, &single_copy::layout_TextChange);
  text(job_desc, &single_copy::job_desc_TextChange);
  // The two captions report their mouse presses to this window, where eventFilter sends them to
  // the matching MouseDown method.
  Label39->installEventFilter(this);
  Label40->installEventFilter(this);
  box(equal_margins, &single_copy::equal_margins_Action);
  popup(plate_names, &single_copy::plate_names_Change);
  box(top_strip, &single_copy::top_strip_Action);
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Action(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  popup(job_color_picker, &single_copy::job_color_picker_Change);
  box(percent, &single_copy::percent_Action);
  text(no_pg, &single_copy::no_pg_TextChange);
  box(fit_page, &single_copy::fit_page_Action);
  box(opa, &single_copy::opa_Action);
  box(lmark, &single_copy::lmark_Action);
  box(fit_to_page, &single_copy::fit_to_page_Action);
}

// Sends presses on the Job and Plate captions to their methods and passes everything else to the
// base class. Both methods return false, so the label still receives the press afterwards.
bool single_copy::eventFilter(QObject* watched, QEvent* event) {
  // While a job runs the captions are treated as ordinary labels, so no input dialog can open and
  // change the job text halfway through the sheets.
  if (event->type() == QEvent::MouseButtonPress && !job_running()) {
    if (watched == Label40) return Label40_MouseDown(0, 0);
    if (watched == Label39) return Label39_MouseDown(0, 0);
  }
  return module_window::eventFilter(watched, event);
}

// ---- Opening and closing

void single_copy::on_open() { Event_Open(); }

void single_copy::on_close() { Event_Close(); }

void single_copy::Event_Open() {
  // The defaults are set once for each window. A repeated open event returns here and leaves what
  // the user has entered.
  if (opened_) return;
  opened_ = true;
  // The copyright line, the drop target and the shown OPA and layout controls are the frame's and the layout's.
  for (QLineEdit* f : {static_cast<QLineEdit*>(rows), static_cast<QLineEdit*>(columns), xg, yg,
                       static_cast<QLineEdit*>(left_margin), static_cast<QLineEdit*>(bottom_margin)})
    f->setText(QString());
  repeat->setCurrentIndex(0);
  duplex->setChecked(true);
  fold_h->setText(QStringLiteral("0"));
  fold_v->setText(QStringLiteral("0"));
  r_mark->setChecked(false);
  // This text and the four after it name millimetres themselves, unlike the bare numbers given
  // while building.
  r_offset->setText(QStringLiteral("3mm"));
  opa_dia->setText(QStringLiteral("4mm"));
  s_margin->setText(QStringLiteral("3mm"));
  t_margin->setText(QStringLiteral("12.5mm"));
  w_margin->setText(QStringLiteral("2mm"));
  // Runs after the resets above so that they cannot wipe the values it sets.
  init_defaults();
  progress->hide();
  // "None" is already the chooser's row, so selecting it again changes nothing: run the handler
  // so that job_color holds that row's value.
  job_color_picker->set_color(QStringLiteral("None"));
  job_color_picker_Change();
  // Stops at the null that unit_label returns past the last label, so the loop needs no count of
  // its own.
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(Module1::pref_unit);
  // Comes last because the recorded values of a replayed script have to win over the defaults set
  // above.
  if (replaying()) load_script();
}

void single_copy::Event_Close() {
  // The frame removes "single_copy" from Module1::openwindows and closes the help window.
}

// ---- Layout options

void single_copy::centre_page_Action() {
  // Centre Page and Equal Margins both take over these four fields and the inner box, so only one
  // of them may be ticked. Ticking blanks and locks the fields, which leaves the gutters and
  // margins to the layout.
  const QList<QLineEdit*> fields = {xg, yg, left_margin, bottom_margin};
  if (centre_page->isChecked()) {
    // Equal Margins gives up its hold first (its unticked steps free the fields), so this box's
    // own locks stand.
    equal_margins->setChecked(false);
    for (QLineEdit* f : fields) f->setText(QString());
    for (QLineEdit* f : fields) f->setEnabled(false);
    inner->setChecked(true);
    sheet_centre->setChecked(true);
    sheet_centre->show();
  } else {
    // Only the gutters are cleared here, as the margins were already emptied when the box was
    // ticked. All four fields become editable again.
    xg->setText(QString());
    yg->setText(QString());
    for (QLineEdit* f : fields) f->setEnabled(true);
    inner->setChecked(false);
    sheet_centre->setChecked(false);
    sheet_centre->show();
  }
}

void single_copy::equal_margins_Action() {
  const QList<QLineEdit*> fields = {xg, yg, left_margin, bottom_margin};
  if (equal_margins->isChecked()) {
    // Has to come before the locks. If Centre Page was ticked, its handler runs at once, frees the
    // four fields and unticks both inner and the sheet centre mark; done later, it would undo the
    // steps below.
    centre_page->setChecked(false);
    for (QLineEdit* f : fields) f->setText(QString());
    for (QLineEdit* f : fields) f->setEnabled(false);
    inner->setChecked(true);
  } else {
    xg->setText(QString());
    yg->setText(QString());
    for (QLineEdit* f : fields) f->setEnabled(true);
    inner->setChecked(false);
  }
}

// Both count fields follow one rule that looks at the two together, so this handler shares the
// other's code.
void single_copy::rows_TextChange() { columns_TextChange(); }

void single_copy::columns_TextChange() {
  // With 2 rows and no columns, any is true and both is false: the rotation box turns into an
  // unticked "Rotate", and Auto Sheet Size is switched off. With both fields empty the box returns
  // to a ticked "Auto Rotate".
  const bool any = !rows->text().isEmpty() || !columns->text().isEmpty();
  const bool both = !rows->text().isEmpty() && !columns->text().isEmpty();
  if (any) {
    auto_rotate->setChecked(false);
    // The caption is more than display: the writer compares it to tell a forced turn from an
    // automatic one, so the wording here and there must agree. Each edit of a filled count also
    // unticks the box again.
    auto_rotate->setText(QStringLiteral("Rotate"));
  } else {
    auto_rotate->setChecked(true);
    auto_rotate->setText(QStringLiteral("Auto Rotate"));
  }
  if (both) {
    auto_->setEnabled(true);
  } else {
    // Unticked before it is disabled so that auto_Action runs and makes the four size fields
    // editable again. A box that was only disabled would leave them locked.
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

void single_copy::auto_Action() {
  // While the box is ticked these fields read "Auto" and are locked, and the sheet size comes from
  // the layout instead.
  const QList<measure*> sizes = {sh_wd, sh_ht, prt_wd, prt_ht};
  if (auto_->isChecked()) {
    // The box can be ticked when both counts merely hold some text, so the numbers are checked
    // here. A row count of 0 passes the test in columns_TextChange but is refused at this point.
    if (Module1::leading_number(rows->text()) > 0 && Module1::leading_number(columns->text()) > 0) {
      for (measure* f : sizes) f->setText(QStringLiteral("Auto"));
      for (measure* f : sizes) f->setEnabled(false);
      // The two ways of choosing the size exclude each other. Unticking this box also empties the
      // sheet count through fit_page_Action.
      fit_page->setChecked(false);
    } else {
      Module1::msgbox(QStringLiteral("Rows and Columns should be more than 0"));
      // Runs this handler a second time through its other branch, which makes sure the size fields
      // are editable after the refusal.
      auto_->setChecked(false);
    }
  } else {
    for (measure* f : sizes) f->setEnabled(true);
  }
}

void single_copy::fit_page_Action() {
  if (fit_page->isChecked()) {
    auto_->setChecked(false);
    // Writing "1" runs no_pg_TextChange, which treats it as an odd count and turns Duplex and Cut
    // & Stack off. When a row or column count is present, the sheet count is left alone.
    if (rows->text().isEmpty() && columns->text().isEmpty()) no_pg->setText(QStringLiteral("1"));
  } else {
    no_pg->setText(QString());
  }
}

void single_copy::no_pg_TextChange() {
  const double n = std::trunc(Module1::leading_number(no_pg->text()));
  // Only positive odd counts go on. An entry of 3.7 is cut to 3, leaves remainder 1 and passes; 4
  // leaves remainder 0 and returns, so Duplex and Cut & Stack stay as they are. The negated
  // comparison also turns away a value that is not a number.
  if (!(n > 0) || std::fmod(n, 2) != 1) return;
  duplex->setChecked(false);
  cut_stack->setChecked(false);
  Label45->setText(no_pg->text() == QLatin1String("1") ? QStringLiteral("sheet") : QStringLiteral("sheets"));
}

void single_copy::fit_to_page_Action() {
  if (fit_to_page->isChecked()) auto_->setChecked(false);
}

void single_copy::percent_Action() {
  // The scale fields' unit: "%" or the unit their lengths are read in.
  if (auto* l = unit_label(10)) l->setText(percent->isChecked() ? QStringLiteral("%") : Module1::pref_unit);
}

// ---- Sides, stacks and marks

void single_copy::duplex_Action() {
  // Flip Back applies to duplex only, so it is unticked on every change and can be ticked only
  // while Duplex is on. Turning Duplex on also ticks Cut & Stack, whereas turning it off leaves
  // that box as it was.
  if (duplex->isChecked()) {
    flip_back->setChecked(false);
    flip_back->setEnabled(true);
    cut_stack->setChecked(true);
    cut_stack->setEnabled(true);
  } else {
    flip_back->setChecked(false);
    flip_back->setEnabled(false);
    cut_stack->setEnabled(true);
  }
}

void single_copy::cut_stack_Action() {
  if (cut_stack->isChecked()) {
    pages_per_stack->setEnabled(true);
  } else {
    // The count has no use without stacking, so it is emptied as well as locked and no old number
    // remains in it.
    pages_per_stack->setText(QString());
    pages_per_stack->setEnabled(false);
  }
}

void single_copy::cut_marks_Action() {
  // The inner box has three states. Without cut marks it is unticked and locked; with cut marks
  // and a manual layout it is ticked and locked; with cut marks and no layout it is free and keeps
  // its tick.
  if (cut_marks->isChecked()) {
    if (!layout->text().isEmpty()) {
      inner->setChecked(true);
      inner->setEnabled(false);
    } else {
      inner->setEnabled(true);
    }
  } else {
    inner->setChecked(false);
    inner->setEnabled(false);
  }
}

void single_copy::layout_TextChange() {
  if (cut_marks->isChecked()) {
    // One flag drives both calls in opposite senses: the first character typed ticks and locks the
    // inner box, and deleting the last one unticks and frees it.
    const bool has = !layout->text().isEmpty();
    inner->setChecked(has);
    inner->setEnabled(!has);
  } else {
    inner->setChecked(false);
    inner->setEnabled(false);
  }
}

void single_copy::cut_color_picker_Change() {
  // The chosen row is turned into the colour text that the writer parses later. Without a
  // selection the previous text stays.
  const int row = cut_color_picker->currentIndex();
  if (row < 0) return;
  cut_mark_color->setText(cut_color_picker->color_value(row));
}

void single_copy::job_color_picker_Change() {
  const int row = job_color_picker->currentIndex();
  // Event_Open calls this handler directly, so the index test of the signal connection does not
  // cover that call.
  if (row < 0) return;
  job_color->setText(job_color_picker->color_value(row));
}

void single_copy::opa_Action() {
  if (opa->isChecked()) {
    // OPA and L Marks exclude each other, though both may be off. If L Marks was ticked, its
    // handler runs here and restores the caption and the white margin; the lines below set the
    // margin also when it was not.
    lmark->setChecked(false);
    w_margin->setText(Module1::convert_units(QStringLiteral("2mm")));
    w_margin->setEnabled(true);
  }
  // Runs on unticking too, so the caption goes back to "OPA Dia" whichever way this box changes.
  opalabel4->setText(QStringLiteral("OPA Dia"));
}

void single_copy::lmark_Action() {
  if (lmark->isChecked()) {
    // Must come before the caption is set: unticking OPA runs opa_Action, which writes "OPA Dia"
    // and would otherwise overwrite "Mark Length".
    opa->setChecked(false);
    opalabel4->setText(QStringLiteral("Mark Length"));
    // The white margin is read for OPA marks only, so it is emptied and locked while L Marks is
    // ticked.
    w_margin->setText(QString());
    w_margin->setEnabled(false);
  } else {
    opalabel4->setText(QStringLiteral("OPA Dia"));
    w_margin->setText(Module1::convert_units(QStringLiteral("2mm")));
    w_margin->setEnabled(true);
  }
}

void single_copy::top_strip_Action() {}

void single_copy::job_desc_TextChange() {}

bool single_copy::Label40_MouseDown(int, int) {
  // The dialog exchanges its text through this shared variable. It is loaded with the current
  // description first, so if the dialog leaves it alone the field gets its own text back.
  Module1::get_input_text = job_desc->text();
  get_input::instance()->exec();
  job_desc->setText(Module1::get_input_text);
  return false;
}

// The plate line's label and the description-file buttons are never shown: they stay inert.
bool single_copy::Label39_MouseDown(int, int) { return false; }
void single_copy::PushButton7_Action() {}
void single_copy::PushButton6_Action() {}
