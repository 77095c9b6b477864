// The booklet window's controls, their arrangement, its opening and closing, the section fields'
// handlers (saddle stitch or sections, the odd section, the section marker) and the option
// handlers that keep "Rotate Last Page", the external cut marks, the colours, "Centre" and
// "Scale" consistent with what the user just changed.
#include "modules/imposition/centre_pin/centre_pin.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/frame/window_widgets.h"
#include "shared/script_mode.h"
#include "shared/logo.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself once the window object is destroyed. It does not notice a window
// that is closed but still alive, so instance() and existing() also ask is_closed().
QPointer<centre_pin> g_instance;

using window_widgets::kCentre;
using window_widgets::kLeft;
using window_widgets::kRight;
using window_widgets::make_box;
using window_widgets::make_field;
using window_widgets::make_label;
using script_mode::replaying;

// A CMYK holder: read-only, never shown.
QLineEdit* make_colour_field(QWidget* parent) {
  // Four numbers separated by spaces are the form sheet_marks::parse_cmyk reads; this start value
  // is black. Read-only stops typing only, so the picker handlers can still call setText().
  auto* f = new QLineEdit(QStringLiteral("0 0 0 1"), parent);
  f->setReadOnly(true);
  f->hide();
  return f;
}

// Hidden controls keep their room so that nothing moves when the marker group appears.
void keep_room(QWidget* w) {
  // sizePolicy() returns a copy, so the changed policy has to be set back for the widget to use
  // it.
  QSizePolicy sp = w->sizePolicy();
  sp.setRetainSizeWhenHidden(true);
  w->setSizePolicy(sp);
}

double number_of(const QLineEdit* field) { return Module1::leading_number(field->text()); }

// The last two characters name a unit the bleed and creep fields convert ("pt" stays as typed).
bool ends_in_unit(const QString& text) {
  // right(2) gives the whole text when it is shorter than two characters, so an empty field or a
  // lone "m" matches nothing. "3MM" matches because case is ignored.
  const QString tail = text.right(2);
  for (const char* u : {"in", "mm", "cm"})
    if (tail.compare(QLatin1String(u), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The section marker's width: 3 mm in the preferred unit.
QString marker_width() { return Module1::convert_units(QStringLiteral("3mm")); }

}  // namespace

// Replacing g_instance does not delete the closed window it pointed to. That window's destructor
// may run later and must then leave the new pointer alone.
centre_pin* centre_pin::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new centre_pin();
  return g_instance;
}

// Unlike instance(), this creates no window: callers get null when there is none or when it is
// already closed.
centre_pin* centre_pin::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

centre_pin::centre_pin(QWidget* parent)
    : module_window(QStringLiteral("centre_pin"), QStringLiteral("Impose Pages"), parent) {
  setWindowTitle(QStringLiteral("Centre Pin Books & Sections"));
  // Controls come before connections: the texts and checks set while building then run no handler,
  // at a time when some of the controls the handlers touch would not exist yet.
  build_controls();
  connect_handlers();
  // 900 x 600, or more where the desktop's font needs it: a larger font must not clip captions.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

centre_pin::~centre_pin() {
  // Clear the pointer only if it is still this window's. A closed window destroyed late would
  // otherwise wipe out the one opened after it.
  if (g_instance == this) g_instance = nullptr;
}

centre_pin::hor_ver* centre_pin::hor(int index) const {
  if (index < 0 || index >= int(hor_.size())) return nullptr;
  return hor_[size_t(index)];
}

::unit_label* centre_pin::unit_label(int index) const {
  // Null past the end is relied on: Event_Open walks the labels until this returns null.
  if (index < 0 || index >= int(unit_labels_.size())) return nullptr;
  return unit_labels_[size_t(index)];
}

// Works in two passes: first it creates each control with its start value, then it puts them into
// nested layouts. Qt's default tab order follows creation, so moving a line in the first pass can
// change where the Tab key goes.
void centre_pin::build_controls() {
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("CENTRE PIN BOOK && SECTIONS"));

  // Controls in their creation order; the unit labels are made 3, 0, 2, 1 as the layout meets them.
  pdf_file->setParent(page);
  Label1 = make_label(QStringLiteral("PDF Filename"), page, kRight);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, kCentre, 11);
  sec_pages = make_field<QLineEdit>(QString(), page, true, 60);
  Label12 = make_label(QStringLiteral("Pages / section"), page);
  extra = make_field<measure>(QStringLiteral("0"), page, true, 70);
  cut_marks = make_box(QStringLiteral("Cut Marks"), page);
  ecut_marks = make_box(QStringLiteral("External Cut Marks"), page);
  Canvas2 = new QGroupBox(page);
  // The index passed here is the Index that hor_Action tests. Radio buttons under one parent
  // exclude each other by default, so checking one of these unchecks the other.
  hor_[0] = new hor_ver(0, QStringLiteral("Hor"), Canvas2);
  hor_[0]->setChecked(true);
  hor_[1] = new hor_ver(1, QStringLiteral("Ver"), Canvas2);
  last_rotate = make_box(QStringLiteral("Rotate Last Page"), Canvas2);
  before_last = make_box(QStringLiteral("Blanks before last page"), Canvas2);
  add_blanks = make_box(QStringLiteral("Blanks at last"), Canvas2);
  Label14 = make_label(QStringLiteral("Color"), page, kRight);
  ecut_color = make_colour_field(page);
  Label15 = make_label(QStringLiteral("Color"), page, kRight);
  Canvas1 = new QLabel(page);
  Canvas1->setFixedSize(50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);
  cut_color = make_colour_field(page);
  cut_color_picker = new color_picker(page);
  ecut_color_picker = new color_picker(page);
  sec_mark = make_box(QStringLiteral("Section marker"), page);
  scut_color_picker = new color_picker(page);
  scut_color = make_colour_field(page);
  // The indices are tied to fields by the layout below: 0 stands beside bleed, 1 beside extra, 2
  // beside thick and 3 beside sm_width. show_marker relies on 3 being the marker's.
  unit_labels_[3] = new ::unit_label(3, QStringLiteral("mm"), page);
  sm_width = make_field<measure>(QStringLiteral("1"), page, true, 60);
  Label17 = make_label(QStringLiteral("Width"), page, kRight);
  min_pages = make_field<QLineEdit>(QString(), page, true, 60);
  // Disabled together with odd_sec_no because the window starts without sections; the handlers of
  // sec_pages and custom_sec enable both.
  min_pages->setEnabled(false);
  Label19 = make_label(QStringLiteral("Min. pages in the odd section"), page);
  Label20 = make_label(QStringLiteral("Bleed"), page, kRight);
  unit_labels_[0] = new ::unit_label(0, QStringLiteral("mm"), page);
  bleed = make_field<QLineEdit>(QStringLiteral("0"), page, true, 70);
  Label22 = make_label(QStringLiteral("Extra Space"), page, kRight);
  odd_sec_no = make_field<QLineEdit>(QStringLiteral("1"), page, false, 60);
  odd_sec_no->setEnabled(false);
  Label23 = make_label(QStringLiteral("section before last"), page);
  Label13 = make_label(QStringLiteral("SADDLE STITCH"), page, kCentre);
  Label25 = make_label(QStringLiteral("Custom Sections"), page, kRight);
  Label26 = make_label(QStringLiteral("Description"), page, kRight);
  desc = new QLineEdit(page);
  Label27 = make_label(QStringLiteral("e.g. 8x16,1x8,1x16"), page, kCentre, 10);
  Label24 = make_label(QStringLiteral("Leave blank for middle section"), page, kLeft, 10);
  Label28 = make_label(QStringLiteral("[filename] for name of file, [date] for date."), page, kLeft, 10);
  thick = make_field<QLineEdit>(QStringLiteral("0"), page, true, 70);
  unit_labels_[2] = new ::unit_label(2, QStringLiteral("mm"), page);
  Label30 = make_label(QStringLiteral("Creep Value"), page, kRight);
  creep_scale = make_box(QStringLiteral("Scale"), page);
  centre_bleed = make_box(QStringLiteral("Centre"), page);
  custom_sec = make_field<QLineEdit>(QString(), page, false, 160);
  action_button->setParent(page);
  // Created under the window, the label becomes a child of the page when its row joins the page's
  // layout, since Qt layouts take over the parent of their widgets.
  unit_labels_[1] = new ::unit_label(1, QStringLiteral("mm"), this);
  // The width is fixed, so a new unit text does not shift the row. It is 28 pixels or the width of
  // "mm" plus 6, whichever is larger: 20 gives 28, 25 gives 31.
  for (::unit_label* l : unit_labels_)
    l->setFixedWidth(qMax(28, l->fontMetrics().horizontalAdvance(QStringLiteral("mm")) + 6));
  // These five controls are the ones show_marker shows and hides, so a control added to the group
  // belongs in both places. scut_color is not among them because it stays hidden throughout.
  for (QWidget* w : {static_cast<QWidget*>(sec_mark), static_cast<QWidget*>(scut_color_picker),
                     static_cast<QWidget*>(Label17), static_cast<QWidget*>(sm_width),
                     static_cast<QWidget*>(unit_labels_[3])}) {
    keep_room(w);
    w->hide();
  }

  // ---- Arrangement on the page, top to bottom.
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(12, 6, 12, 6);
  pageLayout->setSpacing(5);

  // Emblem at the right end of the top row.
  auto* row1 = new QHBoxLayout;
  row1->addStretch(1);
  row1->addWidget(Canvas1, 0, Qt::AlignRight | Qt::AlignTop);
  pageLayout->addLayout(row1);

  // Mode label and the layout frame.
  auto* frameLayout = new QGridLayout(Canvas2);
  frameLayout->setContentsMargins(10, 4, 10, 4);
  frameLayout->setHorizontalSpacing(14);
  frameLayout->addWidget(hor_[0], 0, 0);
  frameLayout->addWidget(hor_[1], 0, 1);
  frameLayout->addWidget(last_rotate, 0, 2);
  // Spans the two radio button columns, so before_last falls directly under last_rotate.
  frameLayout->addWidget(add_blanks, 1, 0, 1, 2);
  frameLayout->addWidget(before_last, 1, 2);
  auto* row2 = new QHBoxLayout;
  Label13->setMinimumWidth(150);
  row2->addStretch(1);
  row2->addWidget(Label13);
  row2->addSpacing(12);
  row2->addWidget(Canvas2);
  row2->addStretch(1);
  pageLayout->addLayout(row2);

  // Section fields.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(9);
  int r = 0;
  grid->addWidget(sec_pages, r, 0, kRight);
  grid->addWidget(Label12, r, 1);
  grid->addWidget(Label25, r, 3);
  grid->addWidget(custom_sec, r, 4, 1, 2);
  ++r;
  grid->addWidget(Label27, r, 4, 1, 2);
  ++r;
  grid->addWidget(min_pages, r, 0, kRight);
  grid->addWidget(Label19, r, 1);
  grid->addWidget(odd_sec_no, r, 3, kRight);
  grid->addWidget(Label23, r, 4, 1, 2);
  ++r;
  grid->addWidget(Label24, r, 3, 1, 3);
  ++r;
  auto* marker = new QHBoxLayout;
  marker->setSpacing(6);  // the grid's two spacings differ, so a nested row would inherit none
  marker->addWidget(sec_mark);
  marker->addWidget(scut_color_picker);
  marker->addSpacing(10);
  marker->addWidget(Label17);
  marker->addWidget(sm_width);
  marker->addWidget(unit_labels_[3]);
  // A hidden widget without keep_room takes no space in a layout, so this holder leaves no gap in
  // the row.
  marker->addWidget(scut_color);
  marker->addStretch(1);
  grid->addLayout(marker, r, 0, 1, 6);
  ++r;
  auto* descRow = new QHBoxLayout;
  descRow->setSpacing(6);
  descRow->addWidget(Label26);
  descRow->addWidget(desc, 1);
  descRow->addWidget(Label28);
  grid->addLayout(descRow, r, 0, 1, 6);
  ++r;
  auto* lengths = new QHBoxLayout;
  lengths->setSpacing(6);
  lengths->addWidget(Label20);
  lengths->addWidget(bleed);
  lengths->addWidget(unit_labels_[0]);
  lengths->addWidget(centre_bleed);
  lengths->addSpacing(16);
  lengths->addWidget(Label22);
  lengths->addWidget(extra);
  lengths->addWidget(unit_labels_[1]);
  lengths->addSpacing(16);
  lengths->addWidget(Label30);
  lengths->addWidget(thick);
  lengths->addWidget(unit_labels_[2]);
  lengths->addWidget(creep_scale);
  lengths->addStretch(1);
  grid->addLayout(lengths, r, 0, 1, 6);
  ++r;
  auto* marks = new QGridLayout;
  marks->setHorizontalSpacing(6);
  marks->addWidget(cut_marks, 0, 0);
  marks->addWidget(Label14, 0, 1);
  marks->addWidget(cut_color_picker, 0, 2);
  marks->addWidget(cut_color, 0, 3);
  marks->addWidget(ecut_marks, 1, 0);
  marks->addWidget(Label15, 1, 1);
  marks->addWidget(ecut_color_picker, 1, 2);
  marks->addWidget(ecut_color, 1, 3);
  // Column 4 is empty and takes the spare width, which keeps the mark controls together at the
  // left.
  marks->setColumnStretch(4, 1);
  grid->addLayout(marks, r, 0, 1, 6);
  // Column 2 holds no field of its own. Its stretch separates the left pair of columns from the
  // custom section fields, while column 5 absorbs the rest at the right.
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(5, 1);
  pageLayout->addLayout(grid);
  // Takes the spare height, so the file row and the action button sit at the bottom of the page.
  pageLayout->addStretch(1);

  auto* fileRow = new QHBoxLayout;
  fileRow->addStretch(1);
  fileRow->addWidget(Label1);
  pdf_file->setFixedWidth(420);
  fileRow->addWidget(pdf_file);
  fileRow->addStretch(1);
  pageLayout->addLayout(fileRow);
  action_button->setFixedSize(420, 48);
  {
    QFont f = action_button->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    action_button->setFont(f);
  }
  pageLayout->addWidget(action_button, 0, Qt::AlignHCenter);
  pageLayout->addWidget(Label11);
  progress->hide();
}

// textChanged, toggled and currentIndexChanged also fire for changes made by code, so one handler
// can run another in the middle of its work. Setting a value a control already has fires nothing,
// which is what ends such chains.
void centre_pin::connect_handlers() {
  auto text = [this](QLineEdit* e, void (centre_pin::*handler)()) {
    // The signal's text is dropped because the handlers read the fields themselves, often several
    // at once.
    connect(e, &QLineEdit::textChanged, this, [this, handler](const QString&) { (this->*handler)(); });
  };
  auto popup = [this](color_picker* c, void (centre_pin::*handler)()) {
    // A change reported while the pop-up has no row must not reach the colour lookup.
    connect(c, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
      if (index >= 0) (this->*handler)();
    });
  };
  text(sec_pages, &centre_pin::sec_pages_TextChange);
  connect(cut_marks, &QCheckBox::toggled, this, [this](bool) { cut_marks_Action(); });
  for (hor_ver* h : hor_)
    connect(h, &QRadioButton::toggled, this, [this, h](bool on) {
      // Switching the layout toggles both buttons, one off and one on; reacting to the one turned
      // on runs hor_Action once per switch.
      if (on) hor_Action(h);
    });
  popup(cut_color_picker, &centre_pin::cut_color_picker_Change);
  popup(ecut_color_picker, &centre_pin::ecut_color_picker_Change);
  popup(scut_color_picker, &centre_pin::scut_color_picker_Change);
  text(min_pages, &centre_pin::min_pages_TextChange);
  text(bleed, &centre_pin::bleed_TextChange);
  text(odd_sec_no, &centre_pin::odd_sec_no_TextChange);
  // QLineEdit has no signal for gaining focus, so the window watches the field's events instead.
  desc->installEventFilter(this);
  text(thick, &centre_pin::thick_TextChange);
  text(custom_sec, &centre_pin::custom_sec_TextChange);
}

bool centre_pin::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed. It still goes on to the base class, whose answer decides whether
  // desc receives it.
  if (watched == desc && event->type() == QEvent::FocusIn) desc_GotFocus();
  return module_window::eventFilter(watched, event);
}

// ---- Opening and closing

void centre_pin::on_open() { Event_Open(); }

void centre_pin::on_close() { Event_Close(); }

void centre_pin::Event_Open() {
  // Runs once per window: a second call would put the defaults back over what the user has
  // entered.
  if (opened_) return;
  opened_ = true;
  // The copyright line and the drop target are the frame's.
  hor(0)->setChecked(true);
  // build_controls has already checked the first button, so checking it again fires no toggled and
  // hor_Action does not run. Its effect on this box is therefore set directly.
  last_rotate->setChecked(false);
  last_rotate->setEnabled(false);
  progress->hide();
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(Module1::pref_unit);
  sm_width->setText(QStringLiteral("1mm"));
  // Going from "0" to empty runs bleed_TextChange, and the next line runs thick_TextChange. That
  // leaves "Centre" and "Scale" unchecked and disabled at the start.
  bleed->setText(QString());
  thick->setText(QString());
  // Has to come last, or the defaults above would overwrite what the script loads.
  if (replaying()) load_script();
}

void centre_pin::Event_Close() {
  // The frame removes "centre_pin" from Module1::openwindows and closes the help window.
}

// ---- Section fields

void centre_pin::show_marker(bool shown, const QString& width) {
  // The tick follows the visibility because the sheet writer looks only at the tick: a hidden but
  // checked box would still draw markers. Each call also puts back the given width and the first
  // colour, whatever was chosen before.
  sec_mark->setVisible(shown);
  sec_mark->setChecked(shown);
  unit_label(3)->setVisible(shown);
  sm_width->setVisible(shown);
  sm_width->setText(width);
  Label17->setVisible(shown);
  // If another row was selected, this runs scut_color_picker_Change and so updates scut_color. If
  // row 0 was already selected, no signal comes and scut_color keeps its text.
  scut_color_picker->setCurrentIndex(0);
  scut_color_picker->setVisible(shown);
}

namespace {

// "SADDLE STITCH" only while there are neither pages per section nor a custom list.
void mode_label(centre_pin* w) {
  // A number such as "16" in sec_pages, or a list such as "8x16,1x8" in custom_sec, is enough to
  // switch the label.
  const bool saddle = number_of(w->sec_pages) == 0 && w->custom_sec->text().isEmpty();
  w->Label13->setText(saddle ? QStringLiteral("SADDLE STITCH") : QStringLiteral("SECTION SEWED"));
}

}  // namespace

// Runs on each keystroke. A number above 0 selects equal sections and locks out the custom list;
// without a number, the window returns to saddle stitch unless a custom list is present, whose
// settings are then left alone.
void centre_pin::sec_pages_TextChange() {
  mode_label(this);
  if (number_of(sec_pages) > 0) {
    // When this changes the text, min_pages_TextChange runs at once, before the lines below.
    min_pages->setText(QStringLiteral("4"));
    min_pages->setEnabled(true);
    odd_sec_no->setEnabled(true);
    custom_sec->setText(QString());
    custom_sec->setEnabled(false);
    // Follows the clearing of custom_sec, whose handler can hide the marker group; showing it
    // afterwards makes it stay.
    show_marker(true, marker_width());
    // Choosing the second layout may have ticked this box by default. Sections take the tick back,
    // but the box stays enabled and can be ticked again.
    if (hor(1)->isChecked()) last_rotate->setChecked(false);
  } else if (custom_sec->text().isEmpty()) {
    min_pages->setText(QString());
    min_pages->setEnabled(false);
    odd_sec_no->setEnabled(false);
    show_marker(false, marker_width());
    custom_sec->setText(QString());
    // Releases the lock set in the branch above, so a custom list can be typed again.
    custom_sec->setEnabled(true);
  }
}

// Counterpart of sec_pages_TextChange for the custom list. It leaves sec_pages alone, as a number
// there already keeps this field disabled.
void centre_pin::custom_sec_TextChange() {
  mode_label(this);
  if (!custom_sec->text().isEmpty()) {
    min_pages->setText(QStringLiteral("4"));
    min_pages->setEnabled(true);
    odd_sec_no->setEnabled(true);
    show_marker(true, marker_width());
  } else if (number_of(sec_pages) < 2) {
    // Reached only if sec_pages does not itself ask for sections. When "16" there has just emptied
    // the list, neither branch applies and the section fields keep their state.
    min_pages->setText(QString());
    min_pages->setEnabled(false);
    odd_sec_no->setEnabled(false);
    show_marker(false, marker_width());
  }
}

void centre_pin::min_pages_TextChange() {
  // With "16" in sec_pages, deleting the "4" here meets neither condition, so the marker group
  // stays as it is while a new number is typed.
  if (number_of(min_pages) > 1) {
    show_marker(true, marker_width());
    if (hor(1)->isChecked()) last_rotate->setChecked(false);
  } else if (number_of(sec_pages) < 2) {
    show_marker(false, marker_width());
  }
}

void centre_pin::odd_sec_no_TextChange() {
  // Only 1 takes the singular; an empty field reads "sections", like 2 or 3.
  Label23->setText(number_of(odd_sec_no) == 1 ? QStringLiteral("section before last")
                                              : QStringLiteral("sections before last"));
}

// ---- Options

void centre_pin::hor_Action(hor_ver* member) {
  if (!member) return;
  if (member->Index == 0) {
    // The sheet writer can turn a page only when the halves are stacked, so for the first layout
    // the box is cleared and locked.
    last_rotate->setChecked(false);
    last_rotate->setEnabled(false);
  } else {
    // Below 2 pages per section the box starts ticked. With "16" it starts clear, and the user may
    // still tick it.
    last_rotate->setChecked(number_of(sec_pages) < 2);
    last_rotate->setEnabled(true);
  }
}

void centre_pin::cut_marks_Action() {
  // External marks need both cut marks and extra space: with 5 in extra, ticking "Cut Marks" ticks
  // this too, with 0 it does not. Unticking "Cut Marks" always clears it. The field is read at the
  // moment of the click; editing it later does not come through here.
  ecut_marks->setChecked(cut_marks->isChecked() && number_of(extra) > 0);
}

void centre_pin::cut_color_picker_Change() {
  // The writer takes its colour from this hidden field, not from the picker, so the two must be
  // kept in step.
  cut_color->setText(cut_color_picker->color_value(cut_color_picker->currentIndex()));
}

void centre_pin::ecut_color_picker_Change() {
  ecut_color->setText(ecut_color_picker->color_value(ecut_color_picker->currentIndex()));
}

void centre_pin::scut_color_picker_Change() {
  // The writer draws the section marker in black when this text is "None".
  scut_color->setText(scut_color_picker->color_value(scut_color_picker->currentIndex()));
}

void centre_pin::bleed_TextChange() {
  // Setting the converted text runs this handler again on the bare number first.
  if (ends_in_unit(bleed->text())) bleed->setText(Module1::convert_units(bleed->text()));
  // Read after any conversion, so the test sees the final number. Each change that leaves a bleed
  // above 0 ticks "Centre" again, even if the user had cleared it.
  const bool on = number_of(bleed) > 0;
  centre_bleed->setChecked(on);
  centre_bleed->setEnabled(on);
}

void centre_pin::thick_TextChange() {
  // Typing "2", then "2m", leaves the text alone; "2mm" ends in a unit and is replaced, which runs
  // this handler once more before the test below.
  if (ends_in_unit(thick->text())) thick->setText(Module1::convert_unitsd(thick->text(), 3));
  if (number_of(thick) > 0) {
    // A creep value only makes "Scale" available and does not tick it, unlike a bleed with
    // "Centre".
    creep_scale->setEnabled(true);
  } else {
    creep_scale->setChecked(false);
    creep_scale->setEnabled(false);
  }
}

void centre_pin::desc_GotFocus() {
  desc->selectAll();
  // A mouse click places the caret after the focus arrives; select again once it has.
  QTimer::singleShot(0, desc, [this] {
    // Focus may have moved on before the timer fires. With desc as the timer's context, the call
    // is dropped if the field is destroyed first.
    if (desc->hasFocus()) desc->selectAll();
  });
}
