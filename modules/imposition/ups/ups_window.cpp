// The N-up window's controls, their arrangement, its opening and closing, and the option handlers
// that keep the placement, turning, mark and description options consistent.
#include "modules/imposition/ups/ups.h"

#include "shared/logo.h"
#include "help/help_windows.h"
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
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is destroyed, so a stale address is never handed
// out.
QPointer<ups> g_instance;

using window_widgets::kCentre;
using window_widgets::kRight;
using window_widgets::make_box;
using window_widgets::make_field;
using window_widgets::make_label;
using script_mode::replaying;

constexpr int kFieldWidth = 70;

} // namespace

ups* ups::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new ups();
  return g_instance;
}

// Looks up without creating. A closed window that still awaits deletion counts as absent, as it
// does in instance().
ups* ups::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

ups::ups(QWidget* parent) : module_window(QStringLiteral("ups"), QStringLiteral("Impose Pages"), parent) {
  setWindowTitle(QStringLiteral("MULTIPLE COPIES"));
  build_controls();
  // Connected only after the controls are built, so the starting values set in build_controls do
  // not set off the handlers.
  connect_handlers();
  // 900 x 600, or more where the desktop's font needs it: a larger font must not clip captions.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

ups::~ups() {
  // A closed window can be destroyed after instance() has already stored its successor; without
  // the comparison it would wipe the pointer to the new window.
  if (g_instance == this) g_instance = nullptr;
}

::unit_label* ups::unit_label(int index) const {
  // The null result past the last label is also what ends the loop over the labels in Event_Open.
  if (index < 0 || index >= int(unit_labels_.size())) return nullptr;
  return unit_labels_[size_t(index)];
}

// Builds the whole page: two grids side by side, then the option boxes, the file row and the
// action button. In each grid `r` is the current row and moves on after each row. Controls that
// are hidden here still have to exist, because handlers and writers read them without checking for
// null.
void ups::build_controls() {
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("MULTIPLE COPIES"));

  // The labels are made first because the rows below pick them by index, and not in ascending
  // order. Labels 0 to 6 stand in the third column of their grids and are centred; 7 to 11 follow
  // their own field and are left-aligned.
  for (int i = 0; i < 12; ++i) {
    // The leading `::` is needed because inside this class the plain name finds the method
    // unit_label, which hides the type.
    auto* l = new ::unit_label(i, QStringLiteral("mm"), page);
    l->setAlignment(i <= 6 ? kCentre : (Qt::AlignLeft | Qt::AlignVCenter));
    // Room for the widest unit ("mm") in the window's font.
    l->setFixedWidth(qMax(28, l->fontMetrics().horizontalAdvance(QStringLiteral("mm")) + 6));
    unit_labels_[size_t(i)] = l;
  }

  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(8, 6, 8, 6);
  pageLayout->setSpacing(4);
  auto* halves = new QHBoxLayout;
  halves->setSpacing(18);  // keeps the two halves apart under any font
  pageLayout->addLayout(halves, 1);

  // ---- Left half: units, plate, sheet presets, sizes, bleed, cut marks, colours, OPA group.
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

  Label36 = make_label(QStringLiteral("Plate Size"), page, kRight);
  plate_names = new QComboBox(page);
  plate_label = make_label(QString(), page);
  left->addWidget(Label36, r, 0);
  left->addWidget(plate_names, r, 1, 1, 3);
  left->addWidget(plate_label, r, 4, 1, 3);
  // The plate list is hidden but still consulted: the turning writers test whether its current row
  // is above 0.
  Label36->hide();
  plate_names->hide();
  ++r;

  Label33 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  set_names = new QComboBox(page);
  set_names->setMinimumWidth(180);
  // The trailing underscore is there because `auto` is a C++ keyword.
  auto_ = make_box(QStringLiteral("Auto Sheet Size"), page, false);
  left->addWidget(Label33, r, 0);
  left->addWidget(set_names, r, 1, 1, 3);
  left->addWidget(auto_, r, 4, 1, 3);
  auto_->hide();
  ++r;

  Label32 = make_label(QStringLiteral("Sheet Size"), page, kRight);
  sh_wd = make_field<measure>(QStringLiteral("320.00"), page, true, kFieldWidth);
  sh_ht = make_field<measure>(QStringLiteral("475.00"), page, true, kFieldWidth);
  BevelButton1 = new QPushButton(QStringLiteral("Switch"), page);
  BevelButton1->setAutoDefault(false);
  left->addWidget(Label32, r, 0);
  left->addWidget(sh_wd, r, 1);
  left->addWidget(unit_labels_[0], r, 2);
  left->addWidget(sh_ht, r, 3);
  left->addWidget(BevelButton1, r, 4, 1, 2);
  ++r;

  Label30 = make_label(QStringLiteral("Print Size"), page, kRight);
  prt_wd = make_field<measure>(QStringLiteral("315.00"), page, true, kFieldWidth);
  prt_ht = make_field<measure>(QStringLiteral("450.00"), page, true, kFieldWidth);
  left->addWidget(Label30, r, 0);
  left->addWidget(prt_wd, r, 1);
  left->addWidget(unit_labels_[1], r, 2);
  left->addWidget(prt_ht, r, 3);
  ++r;

  Label28 = make_label(QStringLiteral("Bleed"), page, kRight);
  bleed = make_field<measure>(QStringLiteral("0.00"), page, true, kFieldWidth);
  Label34 = make_label(QStringLiteral("Folds H"), page, kRight);
  fold_h = make_field<QLineEdit>(QStringLiteral("0"), page, true, 36);
  Label35 = make_label(QStringLiteral("V"), page, kRight);
  fold_v = make_field<QLineEdit>(QStringLiteral("0"), page, true, 36);
  left->addWidget(Label28, r, 0);
  left->addWidget(bleed, r, 1);
  left->addWidget(unit_labels_[2], r, 2);
  left->addWidget(Label34, r, 3);
  left->addWidget(fold_h, r, 4);
  left->addWidget(Label35, r, 5);
  left->addWidget(fold_v, r, 6);
  ++r;

  Label26 = make_label(QStringLiteral("Cut Mark"), page, kRight);
  bleed_length = make_field<measure>(QStringLiteral("1.00"), page, true, kFieldWidth);
  // Unlike the neighbouring lengths this field is a measure_n, and the turning writers read it
  // with the signed reader, since a mark offset may be negative.
  bleed_offset = make_field<measure_n>(QStringLiteral("1.00"), page, true, kFieldWidth);
  Label24 = make_label(QStringLiteral("offset"), page);
  left->addWidget(Label26, r, 0);
  left->addWidget(bleed_length, r, 1);
  left->addWidget(unit_labels_[3], r, 2);
  left->addWidget(bleed_offset, r, 3);
  left->addWidget(Label24, r, 4);
  ++r;

  Label23 = make_label(QStringLiteral("Cut Mark Color"), page, kRight);
  cut_color_picker = new color_picker(page);
  // Holds the colour as text for the writers. The picker's handler fills it, so the field itself
  // stays hidden.
  cut_mark_color = make_field<QLineEdit>(QStringLiteral("0 0 0 1"), page, false, 90);
  cut_mark_color->hide();
  sheet_centre = make_box(QStringLiteral("Sheet Centre Mark"), page, false);
  left->addWidget(Label23, r, 0);
  left->addWidget(cut_color_picker, r, 1, 1, 3);
  left->addWidget(sheet_centre, r, 4, 1, 3);
  left->addWidget(cut_mark_color, r, 7);
  ++r;

  Label40 = make_label(QStringLiteral("Job ID Color"), page, kRight);
  job_color_picker = new color_picker(page);
  job_color = make_field<QLineEdit>(QStringLiteral("0 0 0 1"), page, false, 90);
  left->addWidget(Label40, r, 0);
  left->addWidget(job_color_picker, r, 1, 1, 3);
  left->addWidget(job_color, r, 4, 1, 2);
  // The job colour controls stay in use while hidden: Event_Open sets the picker to "None", and
  // the turning writers check its text before drawing the colour bar.
  Label40->hide();
  job_color_picker->hide();
  job_color->hide();
  ++r;

  sheet_outline = make_box(QStringLiteral("Sheet Outline"), page, false);
  side_lay = make_box(QStringLiteral("Side Lay Marks"), page, false);
  left->addWidget(sheet_outline, r, 1, 1, 2);
  left->addWidget(side_lay, r, 3, 1, 2);
  sheet_outline->hide();
  side_lay->hide();
  ++r;

  // The stretching empty row takes up the spare height and so pushes the OPA rows to the bottom;
  // r++ steps past it.
  left->setRowStretch(r++, 1);

  // OPA group, lower left corner.
  opa = make_box(QStringLiteral("OPA"), page, false);
  lmark = make_box(QStringLiteral("L Marks"), page, false);
  opalabel4 = make_label(QStringLiteral("OPA Dia"), page, kRight);
  opa_dia = make_field<measure>(QStringLiteral("4"), page, true, kFieldWidth);
  left->addWidget(opa, r, 0);
  left->addWidget(opalabel4, r, 1, 1, 2);
  left->addWidget(opa_dia, r, 3);
  left->addWidget(unit_labels_[10], r, 4);
  ++r;
  opalabel1 = make_label(QStringLiteral("Side Margin"), page, kRight);
  s_margin = make_field<measure>(QStringLiteral("3"), page, true, kFieldWidth);
  left->addWidget(lmark, r, 0);
  left->addWidget(opalabel1, r, 1, 1, 2);
  left->addWidget(s_margin, r, 3);
  left->addWidget(unit_labels_[7], r, 4);
  ++r;
  opalabel2 = make_label(QStringLiteral("Top Margin"), page, kRight);
  t_margin = make_field<measure>(QStringLiteral("13.5"), page, true, kFieldWidth);
  left->addWidget(opalabel2, r, 1, 1, 2);
  left->addWidget(t_margin, r, 3);
  left->addWidget(unit_labels_[8], r, 4);
  ++r;
  opalabel3 = make_label(QStringLiteral("White Margin"), page, kRight);
  w_margin = make_field<measure>(QStringLiteral("2"), page, true, kFieldWidth);
  left->addWidget(opalabel3, r, 1, 1, 2);
  left->addWidget(w_margin, r, 3);
  left->addWidget(unit_labels_[9], r, 4);
  ++r;
  for (QLabel* l : {opalabel1, opalabel2, opalabel3, opalabel4}) l->setAttribute(Qt::WA_TranslucentBackground);

  // ---- Right half: counts, scale, gutters, margins, placement boxes, descriptions.
  auto* right = new QGridLayout;
  right->setHorizontalSpacing(6);
  right->setVerticalSpacing(3);
  halves->addLayout(right, 1);
  // The row counter is shared with the left grid and has to start again for this one.
  r = 0;

  Canvas1 = new QLabel(page);
  Canvas1->setFixedSize(50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);
  right->addWidget(Canvas1, r, 5, 2, 1, Qt::AlignRight | Qt::AlignTop);

  Label21 = make_label(QStringLiteral("Leave blank to maximize"), page, kCentre, 10);
  right->addWidget(Label21, r, 1, 1, 3);
  ++r;

  Label20 = make_label(QStringLiteral("Rows"), page, kRight);
  // Starts empty on purpose: an empty count tells the layout to fit as many rows or columns as the
  // print area takes, while any text counts as a given number.
  rows = make_field<QLineEdit>(QString(), page, true, 50);
  Label19 = make_label(QStringLiteral("Cols"), page);
  columns = make_field<QLineEdit>(QString(), page, true, 50);
  fit_page = make_box(QStringLiteral("Fit to Page"), page, false);
  right->addWidget(Label20, r, 0);
  right->addWidget(rows, r, 1);
  right->addWidget(Label19, r, 2);
  right->addWidget(columns, r, 3);
  right->addWidget(fit_page, r, 4);
  fit_page->hide();
  ++r;

  Label42 = make_label(QStringLiteral("Scale X"), page, kRight);
  scale_x = make_field<QLineEdit>(QString(), page, true, kFieldWidth);
  scale_y = make_field<QLineEdit>(QString(), page, true, kFieldWidth);
  percent = make_box(QStringLiteral("%"), page, false);
  right->addWidget(Label42, r, 0);
  right->addWidget(scale_x, r, 1);
  right->addWidget(unit_labels_[6], r, 2);
  right->addWidget(scale_y, r, 3);
  right->addWidget(percent, r, 4);
  ++r;

  Label18 = make_label(QStringLiteral("Gutter X"), page, kRight);
  xg = make_field<measure>(QString(), page, true, kFieldWidth);
  yg = make_field<measure>(QString(), page, true, kFieldWidth);
  Label16 = make_label(QStringLiteral("Y"), page, kCentre);
  right->addWidget(Label18, r, 0);
  right->addWidget(xg, r, 1);
  right->addWidget(unit_labels_[4], r, 2);
  right->addWidget(yg, r, 3);
  right->addWidget(Label16, r, 4, Qt::AlignLeft);
  ++r;

  Label15 = make_label(QStringLiteral("Margin Left"), page, kRight);
  // Empty margin fields make the turning writers centre the block on the sheet.
  left_margin = make_field<measure>(QString(), page, true, kFieldWidth);
  bottom_margin = make_field<measure>(QString(), page, true, kFieldWidth);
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
  r_mark = make_box(QStringLiteral("Side Reg. Mark Offset"), page, false);
  r_offset = make_field<measure>(QString(), page, true, kFieldWidth);
  top_strip = make_box(QStringLiteral("Top Color Strip"), page, false);
  right->addWidget(centre_page, r, 0, 1, 3);
  right->addWidget(equal_margins, r, 3, 1, 2);
  right->addWidget(r_mark, r, 5);
  right->addWidget(r_offset, r, 6);
  right->addWidget(unit_labels_[11], r, 7);
  right->addWidget(top_strip, r, 8);
  // These controls are hidden but remain in the grid, since the turning writers read r_mark,
  // r_offset and top_strip for each sheet.
  r_mark->hide();
  r_offset->hide();
  unit_labels_[11]->hide();
  top_strip->hide();
  ++r;

  Label38 = make_label(QStringLiteral("Job"), page, kRight);
  {
    QPalette pal = Label38->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 138, 57));
    Label38->setPalette(pal);
    // The hand cursor marks the label as clickable: a press on it reaches Label38_MouseDown
    // through eventFilter. The plate label below gets the same colour but no such cursor, as its
    // press does nothing.
    Label38->setCursor(Qt::PointingHandCursor);
    Label38->setAttribute(Qt::WA_TranslucentBackground);
  }
  job_desc = new QLineEdit(page);
  job_desc->setMinimumWidth(150);
  // Work and turn uses this size for the job line; work and tumble ignores it and sets 10 points.
  job_desc_size = make_field<QLineEdit>(QStringLiteral("10"), page, true, 40);
  right->addWidget(Label38, r, 0);
  right->addWidget(job_desc, r, 1, 1, 4);
  right->addWidget(job_desc_size, r, 5);
  ++r;

  Label39 = make_label(QStringLiteral("[filename], [page], [pageof], [date] for substitution"), page, kCentre, 10);
  right->addWidget(Label39, r, 0, 1, 6);
  ++r;

  Label37 = make_label(QStringLiteral("Plate"), page, kRight);
  {
    QPalette pal = Label37->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 138, 57));
    Label37->setPalette(pal);
    Label37->setAttribute(Qt::WA_TranslucentBackground);
  }
  plate_desc = new QLineEdit(page);
  plate_desc->setMinimumWidth(150);
  plate_desc_size = make_field<QLineEdit>(QStringLiteral("36"), page, true, 40);
  right->addWidget(Label37, r, 0);
  right->addWidget(plate_desc, r, 1, 1, 4);
  right->addWidget(plate_desc_size, r, 5);
  Label37->hide();
  ++r;

  PushButton7 = new QPushButton(QStringLiteral("Load Desc."), page);
  PushButton6 = new QPushButton(QStringLiteral("Save Desc."), page);
  right->addWidget(PushButton7, r, 1);
  right->addWidget(PushButton6, r, 2);
  PushButton7->hide();
  PushButton6->hide();
  ++r;
  right->setRowStretch(r, 1);

  // ---- Lower middle: the option boxes, the file name, the action button and its hint.
  auto* boxes = new QGridLayout;
  boxes->setHorizontalSpacing(12);
  boxes->setVerticalSpacing(2);
  flip_back = make_box(QStringLiteral("Flip Back Side"), page, false);
  head = make_box(QStringLiteral("Head-Head"), page, false);
  mixed = make_box(QStringLiteral("Mixed Layout"), page, false);
  duplex = make_box(QStringLiteral("Duplex"), page, true);
  auto_rotate = make_box(QStringLiteral("Auto Rotate"), page, true);
  cut_marks = make_box(QStringLiteral("Cut Marks"), page, true);
  inner = make_box(QStringLiteral("Inner"), page, false);
  // The doubled ampersand shows as a single one, because Qt takes a lone & in a caption as the
  // mark of a shortcut key.
  turn = make_box(QStringLiteral("Work && Turn"), page, false);
  tumble = make_box(QStringLiteral("Work && Tumble"), page, false);
  fill_blanks = make_box(QStringLiteral("Fill Blanks"), page, false);
  boxes->addWidget(flip_back, 0, 1);
  boxes->addWidget(head, 0, 2);
  boxes->addWidget(mixed, 1, 0);
  boxes->addWidget(duplex, 1, 1);
  boxes->addWidget(auto_rotate, 1, 2);
  boxes->addWidget(cut_marks, 1, 3);
  boxes->addWidget(inner, 1, 4);
  boxes->addWidget(turn, 1, 5);
  boxes->addWidget(tumble, 2, 5);
  boxes->addWidget(fill_blanks, 3, 5);
  pageLayout->addLayout(boxes);

  auto* fileRow = new QHBoxLayout;
  Label1 = make_label(QStringLiteral("PDF Filename"), page, kRight);
  fileRow->addStretch(1);
  fileRow->addWidget(Label1);
  // The file field, like the action button below, exists before this method runs and is only moved
  // onto the page here.
  pdf_file->setParent(page);
  pdf_file->setFixedWidth(420);
  fileRow->addWidget(pdf_file);
  fileRow->addStretch(1);
  pageLayout->addLayout(fileRow);

  action_button->setParent(page);
  action_button->setFixedSize(420, 48);
  {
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
  // The boxes the turning and centring options show and hide keep their room while hidden, so
  // that nothing else in the window moves when they appear.
  for (QWidget* w : {static_cast<QWidget*>(sheet_centre), static_cast<QWidget*>(fill_blanks)}) {
    QSizePolicy sp = w->sizePolicy();
    // Must be set on the policy copy and then written back, since sizePolicy() returns a value and
    // not a reference.
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
  }
  // The copyright line sits under the panel at the right; the frame made it right-aligned.
}

// Ties the controls to their handlers through three small helpers. The lambdas copy `handler`
// because they outlive this call. Auto Rotate, Inner, Flip Back Side, Fill Blanks and Sheet Centre
// Mark get no handler here; other handlers set them and the writers read them.
void ups::connect_handlers() {
  auto box = [this](QCheckBox* b, void (ups::*handler)()) {
    // toggled is also emitted when code changes a box with setChecked, but not when the state
    // stays the same. The option handlers rely on both: unticking another box runs that box's
    // handler at once, before the next statement, and the chains end because a repeated setting
    // emits nothing.
    connect(b, &QCheckBox::toggled, this, [this, handler](bool) { (this->*handler)(); });
  };
  auto popup = [this](QComboBox* c, void (ups::*handler)()) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
      // Qt reports -1 when a list loses its selection, for example while it is being cleared;
      // there is no row to act on then.
      if (index >= 0) (this->*handler)();
    });
  };
  auto text = [this](QLineEdit* e, void (ups::*handler)()) {
    // textChanged also fires for setText, so counts set by code pass through the same rules as
    // typed ones.
    connect(e, &QLineEdit::textChanged, this, [this, handler](const QString&) { (this->*handler)(); });
  };
  box(centre_page, &ups::centre_page_Action);
  text(columns, &ups::columns_TextChange);
  text(rows, &ups::rows_TextChange);
  box(cut_marks, &ups::cut_marks_Action);
  popup(set_names, &ups::set_names_Change);
  popup(unit, &ups::unit_Change);
  popup(cut_color_picker, &ups::cut_color_picker_Change);
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  box(mixed, &ups::mixed_Action);
  box(turn, &ups::turn_Action);
  box(tumble, &ups::tumble_Action);
  box(head, &ups::head_Action);
  box(equal_margins, &ups::equal_margins_Action);
  box(auto_, &ups::auto_Action);
  box(fit_page, &ups::fit_page_Action);
  box(duplex, &ups::duplex_Action);
  popup(plate_names, &ups::plate_names_Change);
  // A QLabel has no clicked signal, so presses on the two labels are caught by eventFilter.
  Label37->installEventFilter(this);
  Label38->installEventFilter(this);
  box(top_strip, &ups::top_strip_Action);
  box(opa, &ups::opa_Action);
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Action(); });
  popup(job_color_picker, &ups::job_color_picker_Change);
  box(percent, &ups::percent_Action);
  box(lmark, &ups::lmark_Action);
}

// While a job runs, presses on the labels are not acted on, so the job text cannot be edited
// through the dialog during writing. Both handlers return false, which lets the press travel on to
// the label; for those presses the base class filter is not asked.
bool ups::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && !job_running()) {
    if (watched == Label38) return Label38_MouseDown(0, 0);
    if (watched == Label37) return Label37_MouseDown(0, 0);
  }
  return module_window::eventFilter(watched, event);
}

// ---- Opening and closing

void ups::on_open() { Event_Open(); }

void ups::on_close() { Event_Close(); }

// Puts the window into its starting state once. The flag keeps a second open event from wiping
// what the user has entered since.
void ups::Event_Open() {
  if (opened_) return;
  opened_ = true;
  // The copyright line and the drop target are the frame's.
  rows->setText(QString());
  columns->setText(QString());
  xg->setText(QString());
  yg->setText(QString());
  left_margin->setText(QString());
  bottom_margin->setText(QString());
  fold_h->setText(QStringLiteral("0"));
  fold_v->setText(QStringLiteral("0"));
  r_offset->setText(QStringLiteral("3mm"));
  r_mark->setChecked(false);
  opa_dia->setText(QStringLiteral("4mm"));
  s_margin->setText(QStringLiteral("3mm"));
  t_margin->setText(QStringLiteral("12.5mm"));
  w_margin->setText(QStringLiteral("2mm"));
  // The settings that follow come after init_defaults and so win over any value it gives to the
  // same controls.
  init_defaults();
  duplex->setChecked(true);
  mixed->setChecked(false);
  auto_rotate->setChecked(true);
  sheet_centre->hide();
  fill_blanks->setChecked(false);
  fill_blanks->hide();
  progress->hide();
  // "None" is already the chooser's row, so selecting it again changes nothing: run the handler
  // so that job_color holds that row's colour text.
  job_color_picker->set_color(QStringLiteral("None"));
  job_color_picker_Change();
  // Runs until unit_label returns null, so it needs no count of its own.
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(Module1::pref_unit);
  // Comes last so that the defaults above cannot overwrite values from the script.
  if (replaying()) load_script();
}

void ups::Event_Close() {
  // The frame removes "ups" from Module1::openwindows and closes the help window.
}

// ---- Placement and turning options

void ups::centre_page_Action() {
  if (centre_page->isChecked()) {
    // Equal Margins first gives up its hold (its unticked steps), so this box's own rule stands.
    equal_margins->setChecked(false);
    // Blank and locked fields leave the gutters and margins to the layout. Unticking Equal Margins
    // above has just enabled these fields and cleared Inner, which is why both are set again after
    // it and not before.
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setText(QString());
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setEnabled(false);
    inner->setChecked(true);
    sheet_centre->setChecked(true);
    sheet_centre->show();
  } else {
    // Only the gutters are cleared here; the margins were already emptied when the box was ticked.
    xg->setText(QString());
    yg->setText(QString());
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setEnabled(true);
    inner->setChecked(false);
    sheet_centre->setChecked(false);
    sheet_centre->hide();
  }
}

void ups::equal_margins_Action() {
  if (equal_margins->isChecked()) {
    // Runs the unticked branch of centre_page_Action at once, which enables the four fields,
    // clears Inner and hides the sheet centre box. It must therefore stand before the lines that
    // lock the fields and tick Inner. That branch does not touch Equal Margins, so the two
    // handlers cannot chase each other.
    centre_page->setChecked(false);
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setText(QString());
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setEnabled(false);
    inner->setChecked(true);
  } else {
    xg->setText(QString());
    yg->setText(QString());
    for (measure* f : {xg, yg, left_margin, bottom_margin}) f->setEnabled(true);
    inner->setChecked(false);
  }
}

void ups::mixed_Action() {
  if (mixed->isChecked()) {
    // The order of the list matters. Unticking the turning boxes can run turning_action, which
    // ticks Auto Rotate and enables Head-Head; both come later in the list and are cleared and
    // locked again.
    for (QCheckBox* b : {turn, tumble, auto_rotate, head}) {
      b->setChecked(false);
      b->setEnabled(false);
    }
  } else {
    // Head-Head excludes Mixed Layout by itself, so while it is ticked the turning boxes and Auto
    // Rotate are left as they are.
    if (!head->isChecked()) {
      turn->setEnabled(true);
      tumble->setEnabled(true);
      auto_rotate->setEnabled(true);
      auto_rotate->setChecked(true);
    }
    // Head-Head is released only when no turning mode is active, because those modes decide its
    // state themselves.
    if (!turn->isChecked() && !tumble->isChecked()) head->setEnabled(true);
  }
}

// Shared rules of the two turning boxes, which exclude each other. Ticking one sets up the options
// that mode needs; unticking restores the general options, but only if the other box is not taking
// over.
static void turning_action(ups* w, QCheckBox* self, QCheckBox* other, bool is_turn) {
  if (self->isChecked()) {
    // Has to come early: the handler it runs unticks and hides the sheet centre box, which is
    // ticked and shown again further down.
    w->centre_page->setChecked(false);
    w->mixed->setChecked(false);
    w->mixed->setEnabled(false);
    w->auto_rotate->setChecked(true);
    w->auto_rotate->setEnabled(true);
    if (is_turn) {
      w->head->setChecked(true);
      w->head->setEnabled(true);
    } else {
      // Unticking Head-Head runs head_Action, which would enable Mixed Layout again if neither
      // turning box were ticked. As `self` is ticked by now, Mixed Layout stays locked.
      w->head->setChecked(false);
      w->head->setEnabled(false);
    }
    // The other box's handler now finds this one ticked and skips its restoring branch, so the
    // options just set survive a switch from one mode to the other.
    other->setChecked(false);
    w->sheet_centre->setChecked(true);
    w->sheet_centre->show();
    w->fill_blanks->setChecked(true);
    w->fill_blanks->show();
    // Both modes always carry fronts and backs, so Duplex is forced on and locked while one of
    // them is active.
    w->duplex->setChecked(true);
    w->duplex->setEnabled(false);
  } else if (!other->isChecked()) {
    w->auto_rotate->setEnabled(true);
    w->auto_rotate->setChecked(true);
    w->head->setEnabled(true);
    w->mixed->setEnabled(true);
    w->sheet_centre->setChecked(false);
    w->sheet_centre->hide();
    // Only hides the box; its tick stays, and ticking a turning box sets it again anyway.
    w->fill_blanks->hide();
    w->duplex->setChecked(true);
    w->duplex->setEnabled(true);
  }
}

void ups::turn_Action() { turning_action(this, turn, tumble, true); }

void ups::tumble_Action() { turning_action(this, tumble, turn, false); }

void ups::head_Action() {
  if (head->isChecked()) {
    // Head-Head and Mixed Layout exclude each other, so the latter is cleared as well as locked.
    // If it was ticked, its handler runs first and finds Head-Head already ticked.
    mixed->setChecked(false);
    mixed->setEnabled(false);
  } else {
    if (!mixed->isChecked()) {
      turn->setEnabled(true);
      tumble->setEnabled(true);
    }
    // Mixed Layout is given back only when no turning mode still holds it locked.
    if (!turn->isChecked() && !tumble->isChecked()) mixed->setEnabled(true);
  }
}

void ups::duplex_Action() {
  if (duplex->isChecked()) {
    flip_back->setEnabled(true);
  } else {
    // Without a back side the flip has no meaning. The tick is cleared as well as locked, so that
    // a leftover setting cannot be read later.
    flip_back->setChecked(false);
    flip_back->setEnabled(false);
  }
}

// ---- Grid options

void ups::rows_TextChange() {
  // Both counts follow the same rules, so the shared part lives in the columns handler, which
  // looks at both fields.
  columns_TextChange();
  // A change of the row count also drops "Fit to Page" when both counts are set or both are
  // unset; the writers read the box as they find it.
  const double r = Module1::leading_number(rows->text());
  const double c = Module1::leading_number(columns->text());
  if ((r > 0 && c > 0) || (r == 0 && c == 0)) fit_page->setChecked(false);
}

void ups::columns_TextChange() {
  // The tests ask whether there is text, not what it says: a typed 0 counts as given here and is
  // turned down only by auto_Action.
  const bool any = !rows->text().isEmpty() || !columns->text().isEmpty();
  const bool both = !rows->text().isEmpty() && !columns->text().isEmpty();
  if (any) {
    // Typing a count takes the choice of direction away from the program, so the box is unticked
    // and its caption drops the "Auto". Emptying both fields brings back the tick and the caption.
    auto_rotate->setChecked(false);
    auto_rotate->setText(QStringLiteral("Rotate"));
  } else {
    auto_rotate->setChecked(true);
    auto_rotate->setText(QStringLiteral("Auto Rotate"));
  }
  if (both) {
    auto_->setEnabled(true);
  } else {
    // An automatic sheet size is worked out from the grid and needs both counts. Unticking also
    // runs auto_Action, which unlocks the size fields again.
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

void ups::auto_Action() {
  if (auto_->isChecked()) {
    // The box can be ticked with a 0 in a field, since columns_TextChange only looks for text; the
    // values are checked here.
    if (Module1::leading_number(rows->text()) > 0 && Module1::leading_number(columns->text()) > 0) {
      for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setText(QStringLiteral("Auto"));
      for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(false);
      // Fitting pages to a sheet and deriving the sheet from the pages contradict each other, so
      // each option clears the other; fit_page_Action does the reverse.
      fit_page->setChecked(false);
    } else {
      Module1::msgbox(QStringLiteral("Rows and Columns should be more than 0"));
      // Enters this handler again through its unticked branch, which only enables the size fields.
      auto_->setChecked(false);
    }
  } else {
    for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(true);
  }
}

void ups::fit_page_Action() {
  if (fit_page->isChecked()) auto_->setChecked(false);
}

void ups::percent_Action() {
  // Label 6 stands between the two scale fields, whose numbers are percentages or lengths
  // depending on this box.
  if (auto* l = unit_label(6)) l->setText(percent->isChecked() ? QStringLiteral("%") : Module1::pref_unit);
}

// ---- Marks and descriptions

void ups::cut_marks_Action() {
  // Inner depends on cut marks and falls with them. The rule works one way only: ticking Cut Marks
  // again does not bring Inner back.
  if (!cut_marks->isChecked()) inner->setChecked(false);
}

void ups::cut_color_picker_Change() {
  const int row = cut_color_picker->currentIndex();
  // A picker without a current row has no colour to pass on, so the last colour text stays in
  // place.
  if (row < 0) return;
  cut_mark_color->setText(cut_color_picker->color_value(row));
}

void ups::job_color_picker_Change() {
  const int row = job_color_picker->currentIndex();
  // Needed although the connection filters out negative rows, because Event_Open calls this
  // handler directly.
  if (row < 0) return;
  job_color->setText(job_color_picker->color_value(row));
}

void ups::opa_Action() {
  if (opa->isChecked()) {
    // If L Marks was ticked, its handler has already restored the white margin. The next two lines
    // repeat that for the case where it was not ticked and no handler ran.
    lmark->setChecked(false);
    w_margin->setText(Module1::convert_units(QStringLiteral("2mm")));
    w_margin->setEnabled(true);
  }
  opalabel4->setText(QStringLiteral("OPA Dia"));
}

void ups::lmark_Action() {
  if (lmark->isChecked()) {
    // Must come before the caption is set: unticking OPA runs opa_Action, which writes "OPA Dia"
    // into the same label and would otherwise replace "Mark Length".
    opa->setChecked(false);
    opalabel4->setText(QStringLiteral("Mark Length"));
    // L marks take no white margin, so the field is emptied and locked; unticking puts 2 mm back,
    // converted by convert_units.
    w_margin->setText(QString());
    w_margin->setEnabled(false);
  } else {
    opalabel4->setText(QStringLiteral("OPA Dia"));
    w_margin->setText(Module1::convert_units(QStringLiteral("2mm")));
    w_margin->setEnabled(true);
  }
}

void ups::top_strip_Action() {}

bool ups::Label38_MouseDown(int, int) {
  // The dialog exchanges its text through this shared variable, so it is filled before exec() and
  // read after it. exec() returns once the dialog has closed, and the text is copied back whatever
  // result it reports.
  Module1::get_input_text = job_desc->text();
  get_input::instance()->exec();
  job_desc->setText(Module1::get_input_text);
  return false;
}

// The plate line is edited in its field only; its label is never shown.
bool ups::Label37_MouseDown(int, int) { return false; }

// The description file buttons are never shown.
void ups::PushButton6_Action() {}
void ups::PushButton7_Action() {}
