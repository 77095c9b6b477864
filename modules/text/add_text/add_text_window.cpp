// The text stamping window's controls, their arrangement, its opening, and the handlers that keep
// the numbering, length, page-choice, colour, opacity and gradient fields consistent.
#include "modules/text/add_text/add_text.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// QPointer falls back to null when the window is destroyed, so instance and existing can test it
// without meeting a dangling address.
QPointer<add_text> g_instance;

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

// A point_size of 0 keeps the font the label inherits. The parent owns the label, as it does the
// other controls made by these helpers.
QLabel* make_label(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                   int point_size = 0) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(align);
  if (point_size > 0) {
    QFont f = l->font();
    f.setPointSize(point_size);
    l->setFont(f);
  }
  return l;
}

// A width of 0 leaves the size to the layout, as the prefix and suffix fields need to fill their
// row.
QLineEdit* make_field(const QString& text, QWidget* parent, bool right = true, int width = 70) {
  auto* f = new QLineEdit(parent);
  f->setText(text);
  if (right) f->setAlignment(Qt::AlignRight);
  if (width > 0) f->setFixedWidth(width);
  return f;
}

QComboBox* make_popup(const QStringList& items, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

QSlider* make_slider(QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  // The range also does the clamping for slider_value, whose -1 and 101 end as 0 and 100 here.
  s->setRange(0, 100);
  s->setValue(100);
  s->setSingleStep(1);
  s->setPageStep(20);
  s->setTracking(true);
  s->setTickPosition(QSlider::NoTicks);
  return s;
}

// Selects a field's whole text when it takes the focus (after the click that gave it, which would
// otherwise place the cursor).
class select_on_focus : public QObject {
public:
  using QObject::QObject;
  // Returning false lets the field handle the focus event itself, so the filter just adds the
  // selection.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) {
      if (auto* f = qobject_cast<QLineEdit*>(o)) {
        f->selectAll();
        QPointer<QLineEdit> p(f);
        // Zero delay runs this once the current events are done. The focus may have moved on by
        // then, hence the second check; f as context drops the call if the field is destroyed.
        QTimer::singleShot(0, f, [p] {
          if (p && p->hasFocus()) p->selectAll();
        });
      }
    }
    return false;
  }
};

// The whole-number part of an opacity text, kept inside what a slider can take.
int slider_value(const QString& text) {
  // The result stays within -1 to 101, one step past each end of the slider, so the int conversion
  // cannot overflow. 250 becomes 101, which the slider holds at 100; a NaN fails the first
  // comparison and becomes -1.
  const double v = std::trunc(Module1::leading_number(text));
  if (!(v > -1)) return -1;
  if (v > 101) return 101;
  return int(v);
}

} // namespace

add_text* add_text::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new add_text();
  return g_instance;
}

// Unlike instance, this creates nothing: the caller must expect null when no window is open.
add_text* add_text::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

add_text::add_text(QWidget* parent) : module_window(QStringLiteral("add_text"), QStringLiteral("Add Text"), parent) {
  setWindowTitle(QStringLiteral("Add Text"));
  // build_controls has to come first: connect_handlers needs the controls to exist, and the
  // starting values set while building then run no handler.
  build_controls();
  connect_handlers();
  // 900 x 600, or more where the desktop's font needs it: a larger font must not clip captions.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

add_text::~add_text() {
  // An old closed window can be deleted after a new one has taken its place, so the pointer is
  // cleared just when it still names this window.
  if (g_instance == this) g_instance = nullptr;
}

::odd_even* add_text::odd_even(int index) const {
  if (index < 0 || index > 3) return nullptr;
  return odd_even_[size_t(index)];
}

QString add_text::open_dialog_title() const { return QStringLiteral("Select PDF files to add text"); }

void add_text::build_controls() {
  copyright_label->setAlignment(kRight);
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("ADD TEXT"));

  auto* columns = new QHBoxLayout(page);
  columns->setContentsMargins(8, 6, 8, 6);
  columns->setSpacing(12);

  // ---- Left edge: the gradient group, created hidden (a replayed step shows its angle or radius).
  auto* gradient = new QVBoxLayout;
  gradient->setSpacing(3);
  columns->addLayout(gradient);
  linear = new QCheckBox(QStringLiteral("Linear"), page);
  Radial = new QCheckBox(QStringLiteral("Radial"), page);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(linear);
  kinds->addWidget(Radial);
  gradient->addLayout(kinds);
  ang_rad_label = make_label(QStringLiteral("Angle"), page);
  // linear_axis and linear_segments compare the angle as text, so these four strings must stay
  // exactly as they are; a different text gives no linear segments.
  ang_menu = make_popup({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")}, page);
  ang_rad = make_field(QStringLiteral("0"), page, true, 60);
  auto* angle = new QHBoxLayout;
  angle->addWidget(ang_rad_label);
  angle->addWidget(ang_menu);
  angle->addWidget(ang_rad);
  gradient->addLayout(angle);
  gradient_box = new QTreeWidget(page);
  gradient_box->setColumnCount(2);
  gradient_box->setHeaderLabels({QStringLiteral("Color"), QStringLiteral("Loc")});
  gradient_box->setRootIsDecorated(false);
  gradient_box->setSelectionMode(QAbstractItemView::SingleSelection);
  gradient_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gradient_box->header()->setSectionsMovable(false);
  gradient_box->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  gradient_box->header()->setStretchLastSection(true);
  gradient_box->setColumnWidth(0, 110);
  gradient_box->setFixedWidth(170);
  gradient->addWidget(gradient_box, 1);
  gradient->addStretch(1);
  // Hidden one by one because the group is a layout, not a widget that could be hidden as a whole.
  for (QWidget* w : std::initializer_list<QWidget*>{gradient_box, linear, Radial, ang_rad_label, ang_rad, ang_menu})
    w->hide();

  // ---- Middle: the settings rows, the action button and its hints.
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  columns->addLayout(middle, 1);
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(4);
  middle->addLayout(g);
  // r is the current grid row; each block ends by moving it on, so a new row can be put between
  // two others without renumbering.
  int r = 0;

  // 1. numbering
  Label23 = make_label(QStringLiteral("Number Start"), page, kRight);
  num_start = make_field(QStringLiteral("1"), page);
  of_pages = new QCheckBox(QStringLiteral("of pages"), page);
  Label22 = make_label(QStringLiteral("Min. Digits"), page);
  digits = make_field(QStringLiteral("1"), page, true, 50);
  only_selected = new QCheckBox(QStringLiteral("Only Selected"), page);
  g->addWidget(Label23, r, 0);
  g->addWidget(num_start, r, 1);
  g->addWidget(of_pages, r, 2);
  g->addWidget(Label22, r, 3, kRight);
  g->addWidget(digits, r, 4);
  g->addWidget(only_selected, r, 5, 1, 2);
  ++r;

  // 2-3. prefix and suffix
  Label20 = make_label(QStringLiteral("Prefix Text"), page, kRight);
  // The blank at the end belongs to the stamp: compose_stamp puts the number straight after the
  // prefix, giving Page 1.
  prefix_text = make_field(QStringLiteral("Page "), page, false, 0);
  Label36 = make_label(QStringLiteral("$ for line break"), page);
  g->addWidget(Label20, r, 0);
  g->addWidget(prefix_text, r, 1, 1, 5);
  g->addWidget(Label36, r, 6, 1, 2);
  ++r;
  Label19 = make_label(QStringLiteral("Suffix Text"), page, kRight);
  suffix_text = make_field(QString(), page, false, 0);
  g->addWidget(Label19, r, 0);
  g->addWidget(suffix_text, r, 1, 1, 5);
  ++r;

  // 4-5. position, alignment, rotation
  Label18 = make_label(QStringLiteral("Location X"), page, kRight);
  p_x = make_field(QString(), page);
  Label17 = make_label(QStringLiteral("Y"), page, kRight);
  p_y = make_field(QString(), page);
  Label21 = new unit_label(0, QStringLiteral("mm"), page);
  Label16 = make_label(QStringLiteral("Alignment"), page, kRight);
  // A recorded step stores the position in this list and not the text, so a changed order would
  // make recorded steps choose another alignment. The texts are also those place_stamp and the
  // gradient functions compare.
  text_align = make_popup({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}, page);
  Label24 = make_label(QStringLiteral("Rotate"), page, kRight);
  rot = make_field(QString(), page, true, 50);
  auto* y_row = new QHBoxLayout;
  y_row->addWidget(Label17);
  y_row->addWidget(p_y);
  y_row->addWidget(Label21);
  g->addWidget(Label18, r, 0);
  g->addWidget(p_x, r, 1);
  g->addLayout(y_row, r, 2);
  g->addWidget(Label16, r, 3, kRight);
  g->addWidget(text_align, r, 4);
  g->addWidget(Label24, r, 5, kRight);
  g->addWidget(rot, r, 6);
  ++r;
  Label15 = make_label(QStringLiteral("Blank-centre, Negative-distance from right/top"), page,
                       Qt::AlignLeft | Qt::AlignVCenter, 10);
  g->addWidget(Label15, r, 1, 1, 4);
  ++r;

  // 6. leading and kerning
  Label25 = make_label(QStringLiteral("Leading"), page, kRight);
  p_lead = make_field(QString(), page);
  Label26 = new unit_label(1, QStringLiteral("mm"), page);
  Label33 = make_label(QStringLiteral("Kern"), page, kRight);
  p_kern = make_field(QString(), page, true, 50);
  Label34 = new unit_label(2, QStringLiteral("mm"), page);
  kern_align = make_popup({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}, page);
  auto* lead_row = new QHBoxLayout;
  lead_row->addWidget(p_lead);
  lead_row->addWidget(Label26);
  auto* kern_row = new QHBoxLayout;
  kern_row->addWidget(p_kern);
  kern_row->addWidget(Label34);
  g->addWidget(Label25, r, 0);
  g->addLayout(lead_row, r, 1, 1, 2);
  g->addWidget(Label33, r, 3, kRight);
  g->addLayout(kern_row, r, 4);
  g->addWidget(kern_align, r, 5);
  ++r;

  // 7. font
  Label14 = make_label(QStringLiteral("Text Font"), page, kRight);
  font_name = new QComboBox(page);
  font_name->setMinimumWidth(180);
  font_type = make_popup({QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                          QStringLiteral("BoldItalic")},
                         page);
  Label13 = make_label(QStringLiteral("Size"), page, kRight);
  text_size = make_field(QStringLiteral("10"), page, true, 50);
  Label32 = make_label(QStringLiteral("Increase by"), page, kRight);
  increase_by = make_field(QStringLiteral("0"), page, true, 50);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(Label13);
  size_row->addWidget(text_size);
  g->addWidget(Label14, r, 0);
  g->addWidget(font_name, r, 1, 1, 2);
  g->addWidget(font_type, r, 3);
  g->addLayout(size_row, r, 4);
  g->addWidget(Label32, r, 5, kRight);
  g->addWidget(increase_by, r, 6);
  ++r;

  // 8. fill colour and opacity
  Label12 = make_label(QStringLiteral("Text Color"), page, kRight);
  text_color_picker = new color_picker(page);
  Label27 = make_label(QStringLiteral("Opacity"), page, kRight);
  fill_opacity = make_field(QStringLiteral("100"), page, true, 50);
  fill_opacity_slider = make_slider(page);
  g->addWidget(Label12, r, 0);
  g->addWidget(text_color_picker, r, 1, 1, 2);
  g->addWidget(Label27, r, 3, kRight);
  g->addWidget(fill_opacity, r, 4);
  g->addWidget(fill_opacity_slider, r, 5, 1, 2);
  ++r;

  // 9. stroke colour, opacity and width
  Label28 = make_label(QStringLiteral("Stroke Color"), page, kRight);
  stroke_color_picker = new color_picker(page);
  Label29 = make_label(QStringLiteral("Opacity"), page, kRight);
  stroke_opacity = make_field(QStringLiteral("100"), page, true, 50);
  stroke_opacity_slider = make_slider(page);
  Label30 = make_label(QStringLiteral("Width"), page, kRight);
  stroke_width = make_field(QStringLiteral("0.25"), page, true, 50);
  Label31 = make_label(QStringLiteral("pt."), page);
  auto* width_row = new QHBoxLayout;
  width_row->addWidget(Label30);
  width_row->addWidget(stroke_width);
  width_row->addWidget(Label31);
  g->addWidget(Label28, r, 0);
  g->addWidget(stroke_color_picker, r, 1, 1, 2);
  g->addWidget(Label29, r, 3, kRight);
  g->addWidget(stroke_opacity, r, 4);
  g->addWidget(stroke_opacity_slider, r, 5);
  g->addLayout(width_row, r, 6);
  ++r;

  // 10-11. page choice
  first_page = new QCheckBox(QStringLiteral("Skip First Page"), page);
  first_page->hide();
  odd_even_[0] = new ::odd_even(0, QStringLiteral("Odd Pages"), page);
  odd_even_[1] = new ::odd_even(1, QStringLiteral("Even Pages"), page);
  odd_even_[2] = new ::odd_even(2, QStringLiteral("All Pages"), page);
  odd_even_[3] = new ::odd_even(3, QStringLiteral("Selected"), page);
  for (::odd_even* b : odd_even_) b->setAutoExclusive(false);  // the set may end with no member on
  odd_even_[2]->setChecked(true);
  qty_label = make_label(QStringLiteral("Qty"), page, kRight);
  pg_qty = make_field(QString(), page, true, 60);
  auto* choice = new QHBoxLayout;
  choice->addWidget(first_page);
  // Shown as All, Odd, Even, Selected, while the indices stay 0 odd, 1 even, 2 all and 3 selected.
  // odd_even_Action and the recorded page choice go by the indices.
  for (int i : {2, 0, 1, 3}) choice->addWidget(odd_even_[size_t(i)]);
  choice->addSpacing(10);
  choice->addWidget(qty_label);
  choice->addWidget(pg_qty);
  choice->addStretch(1);
  g->addLayout(choice, r, 0, 1, 7);
  ++r;
  pg_no = new page_list(page);
  g->addWidget(pg_no, r, 1, 1, 5);
  ++r;
  pg_label = make_label(QStringLiteral("e.g. 1,5-10,12 or Right,Left or Bottom,Top"), page, kCentre, 10);
  g->addWidget(pg_label, r, 1, 1, 5);
  ++r;

  // 12-14. file name, action button, hint
  Label1 = make_label(QStringLiteral("PDF Filename"), page, kRight);
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(Label1);
  name_row->addWidget(pdf_file, 1);
  middle->addLayout(name_row);
  action_button->setMinimumHeight(56);
  middle->addWidget(action_button);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, kCentre, 11);
  middle->addWidget(Label11);
  middle->addStretch(1);

  // Hidden colour holders, right of the action button.
  text_col = make_field(QStringLiteral("0 0 0 1"), page, false, 90);
  stroke_col = make_field(QStringLiteral("0 0 0 1"), page, false, 90);
  text_col->hide();
  stroke_col->hide();

  // ---- Right edge: the data file and its columns.
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  columns->addLayout(right);
  right->addStretch(3);
  data_file = new QPushButton(QStringLiteral("Data File"), page);
  right->addWidget(data_file);
  auto* heads = new QGridLayout;
  page_label = make_label(QStringLiteral("Pages"), page, kCentre);
  field_label = make_label(QStringLiteral("Field"), page, kCentre);
  d_page = make_field(QString(), page, false, 50);
  field = make_field(QString(), page, false, 50);
  heads->addWidget(page_label, 0, 0);
  heads->addWidget(field_label, 0, 1);
  heads->addWidget(d_page, 1, 0);
  heads->addWidget(field, 1, 1);
  right->addLayout(heads);
  PushButton4 = new QPushButton(QStringLiteral("Clear Data"), page);
  right->addWidget(PushButton4);
  right->addWidget(text_col);
  right->addWidget(stroke_col);
  right->addStretch(4);
}

// Change signals are used rather than edit signals, so a value set from code, as load_script does,
// runs the same handler as typing. The handlers therefore set each other off, and such a chain has
// to come to rest by itself.
void add_text::connect_handlers() {
  auto text = [this](QLineEdit* e, void (add_text::*handler)()) {
    connect(e, &QLineEdit::textChanged, this, [this, handler](const QString&) { (this->*handler)(); });
  };
  auto popup = [this](QComboBox* c, void (add_text::*handler)()) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
      // Index -1 means nothing is chosen, and the handlers expect an entry to read.
      if (index >= 0) (this->*handler)();
    });
  };
  auto box = [this](QCheckBox* b, void (add_text::*handler)()) {
    connect(b, &QCheckBox::toggled, this, [this, handler](bool) { (this->*handler)(); });
  };
  popup(text_color_picker, &add_text::text_color_picker_Change);
  text(p_y, &add_text::p_y_TextChange);
  text(p_x, &add_text::p_x_TextChange);
  text(num_start, &add_text::num_start_TextChange);
  connect(data_file, &QPushButton::clicked, this, [this] { data_file_Action(); });
  for (::odd_even* b : odd_even_) {
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      // A member going off is not acted on; the one going on does the work for the set.
      if (!on) return;
      // One member on at a time; the others go off without an action of their own.
      for (::odd_even* o : odd_even_) {
        if (o == b || !o->isChecked()) continue;
        const QSignalBlocker block(o);
        o->setChecked(false);
      }
      // Called after the others are off, because odd_even_Action reads the state of all four
      // buttons and not the index.
      odd_even_Action(b->Index);
    });
  }
  text(pg_no, &add_text::pg_no_TextChange);
  text(p_lead, &add_text::p_lead_TextChange);
  text(fill_opacity, &add_text::fill_opacity_TextChange);
  connect(fill_opacity_slider, &QSlider::valueChanged, this, [this](int) { fill_opacity_slider_ValueChanged(); });
  popup(stroke_color_picker, &add_text::stroke_color_picker_Change);
  text(stroke_opacity, &add_text::stroke_opacity_TextChange);
  connect(stroke_opacity_slider, &QSlider::valueChanged, this,
          [this](int) { stroke_opacity_slider_ValueChanged(); });
  text(p_kern, &add_text::p_kern_TextChange);
  box(linear, &add_text::linear_Action);
  box(Radial, &add_text::Radial_Action);
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  popup(ang_menu, &add_text::ang_menu_Change);

  // One filter serves all eight fields, since each event names its field; this window owns it.
  auto* focus = new select_on_focus(this);
  for (QLineEdit* f : {num_start, digits, prefix_text, p_x, p_y, p_lead, p_kern, pg_qty}) f->installEventFilter(focus);
}

void add_text::on_open() { Event_Open(); }

void add_text::on_close() { Event_Close(); }

// Sets the opening state a single time for each window: a repeated call returns at once, so it
// does not wipe what has been typed. The defaults come first and a replayed step last.
void add_text::Event_Open() {
  if (opened_) return;
  opened_ = true;
  // The copyright line and the drop target are the frame's.
  progress->hide();
  {
    // clear and addItems pass through selections of their own, such as the first item added;
    // blocked, these reach no listener. The real choice is made after the block.
    const QSignalBlocker block(font_name);
    font_name->clear();
    font_name->addItems(Module1::fonts);
  }
  // A default font the system lacks leaves no font chosen.
  font_name->setCurrentIndex(int(Module1::fonts.indexOf(Module1::default_font)));
  {
    const QSignalBlocker block(font_type);
    font_type->clear();
    font_type->addItems(Module1::font_types);
  }
  font_type->setCurrentIndex(font_type->count() > 0 ? 0 : -1);
  field_label->setEnabled(false);
  num_start->setFocus();
  // Blank positions centre the stamp: place_stamp turns an empty field into half the page's width
  // or height.
  p_x->setText(QString());
  p_y->setText(QString());
  datacount = 0;
  text_color_picker->set_color(QStringLiteral("Black"));
  // The chooser already stands on "None", so choosing it again raises nothing: run its handler
  // so that the outline colour, opacity and width are those of "None".
  stroke_color_picker->set_color(QStringLiteral("None"));
  stroke_color_picker_Change();
  odd_even_[2]->setChecked(true);
  for (unit_label* l : {Label21, Label26, Label34}) l->setText(Module1::pref_unit);
  linear->setChecked(false);
  Radial->setChecked(false);
  filedata.clear();
  // Last, so that the recorded values land on top of the defaults above and are not overwritten by
  // them.
  if (script_mode::replaying()) load_script();
}

void add_text::Event_Close() {
  // The frame removes "add_text" from Module1::openwindows and closes the help window.
}

// ---- Numbering and length fields

void add_text::length_changed(QLineEdit* f) {
  // Converts a length as soon as its unit is complete: 1 and 1i are left alone, 1in is converted.
  // setText runs this handler again for the new text, and that ends once the text no longer ends
  // in one of the four units or stops changing.
  const QString t = f->text();
  const QString tail = t.right(2);
  if (t.size() >= 2 && (same(tail, "in") || same(tail, "mm") || same(tail, "cm") || same(tail, "pt"))) {
    f->setText(Module1::convert_units(t));
    return;  // the nested change has run for the converted text
  }
}

void add_text::p_x_TextChange() { length_changed(p_x); }
void add_text::p_y_TextChange() { length_changed(p_y); }
void add_text::p_lead_TextChange() { length_changed(p_lead); }
void add_text::p_kern_TextChange() { length_changed(p_kern); }

void add_text::num_start_TextChange() {
  // Makes the minimum digits follow the zeros typed in the start number: 001 raises 1 to 3, and
  // padded then prints 001, 002. The digits are raised but not lowered, so 12 replaced by 5 leaves
  // them at 2; emptying the field empties them too.
  const QString t = num_start->text();
  // The word Data is no number, so its length must not set the digits.
  if (same(t, "Data")) return;
  if (t.size() > Module1::leading_number(digits->text()))
    digits->setText(QString::number(t.size()));
  else if (t.isEmpty())
    digits->setText(QString());
}

// The focus handlers: the event filter selects the text; these serve callers that give the focus
// from code and want the same.
void add_text::p_y_GotFocus() { p_y->selectAll(); }
void add_text::p_x_GotFocus() { p_x->selectAll(); }
void add_text::prefix_text_GotFocus() { prefix_text->selectAll(); }
void add_text::num_start_GotFocus() { num_start->selectAll(); }
void add_text::pg_qty_GotFocus() { pg_qty->selectAll(); }
void add_text::digits_GotFocus() { digits->selectAll(); }
void add_text::p_lead_GotFocus() { p_lead->selectAll(); }
void add_text::p_kern_GotFocus() { p_kern->selectAll(); }

// ---- Page choice

void add_text::odd_even_Action(int) {
  // The states are read afresh and the index is ignored, so the result depends on connect_handlers
  // having switched the other members off.
  const bool odd = odd_even_[0]->isChecked(), even = odd_even_[1]->isChecked();
  const bool all = odd_even_[2]->isChecked(), selected = odd_even_[3]->isChecked();
  // Skipping the first page goes with Odd and All; another choice takes it back so that a hidden
  // tick cannot stay on.
  if (!odd && !all) {
    first_page->setChecked(false);
    first_page->hide();
  }
  if (odd || even || all || selected) {
    // Back from a step that left no member on: the quantity is offered again.
    qty_label->show();
    pg_qty->show();
  }
  auto word = [this](const QString& w) {
    // The text comes first: changing it runs pg_no_TextChange, which enables pg_qty for a text
    // without comma or hyphen. Locking pg_qty earlier would be undone.
    pg_no->setText(w);
    pg_no->setEnabled(false);
    pg_qty->setText(QString());
    pg_qty->setEnabled(false);
  };
  if (all) return word(QStringLiteral("All"));
  if (odd) return word(QStringLiteral("Odd"));
  if (even) return word(QStringLiteral("Even"));
  pg_qty->setEnabled(true);
  if (selected) {
    // A word left by another choice is replaced by page 1 so there is something to edit; a list
    // such as 1,5-10 is kept.
    const QString t = pg_no->text();
    if (same(t, "All") || same(t, "Odd") || same(t, "Even")) {
      pg_no->setText(QStringLiteral("1"));
      pg_no->show();
      pg_no->setEnabled(true);
      pg_no->setFocus();
    }
  } else {
    qty_label->hide();
    pg_qty->hide();
    pg_no->setEnabled(false);
  }
}

void add_text::pg_no_TextChange() {
  // R or L expands to Right,Left and B or T to Bottom,Top. Each setText runs this handler again,
  // so the text is read anew before each test and the last part judges the expanded text, not the
  // typed letter.
  const QString t = pg_no->text();
  if (same(t, "R") || same(t, "L")) pg_no->setText(QStringLiteral("Right,Left"));
  const QString u = pg_no->text();
  if (same(u, "B") || same(u, "T")) pg_no->setText(QStringLiteral("Bottom,Top"));
  const QString v = pg_no->text();
  // Matches quantity mode in plan_pages, which also needs a text without comma or hyphen: a
  // quantity is for copies of one page.
  if (v.isEmpty() || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('-'))) {
    pg_qty->setText(QString());
    pg_qty->setEnabled(false);
  } else {
    pg_qty->setEnabled(true);
  }
}

// ---- Colours and opacity

void add_text::text_color_picker_Change() {
  // The step table lists the picker before text_col, so on replay this write is followed by the
  // recorded colour, which wins. Moving text_col ahead of the picker there would lose it.
  text_col->setText(text_color_picker->color_value(text_color_picker->currentIndex()));
  if (same(text_color_picker->currentText(), "None")) {
    // None is expressed as zero opacity; the change also carries the slider to 0 through
    // fill_opacity_TextChange.
    fill_opacity->setText(QStringLiteral("0"));
    fill_opacity->setEnabled(false);
    fill_opacity_slider->setEnabled(false);
  } else {
    fill_opacity->setEnabled(true);
    fill_opacity_slider->setEnabled(true);
    // Just the 0 that None leaves is lifted to 100; an opacity such as 40 survives a change of
    // colour.
    if (fill_opacity->text() == u"0") fill_opacity->setText(QStringLiteral("100"));
  }
}

void add_text::stroke_color_picker_Change() {
  stroke_col->setText(stroke_color_picker->color_value(stroke_color_picker->currentIndex()));
  if (same(stroke_color_picker->currentText(), "None")) {
    stroke_opacity->setText(QStringLiteral("0"));
    stroke_opacity->setEnabled(false);
    stroke_opacity_slider->setEnabled(false);
    stroke_width->setText(QStringLiteral("0"));
    stroke_width->setEnabled(false);
  } else {
    stroke_opacity->setEnabled(true);
    stroke_opacity_slider->setEnabled(true);
    // The width goes back to 0.25 at each change to a colour other than None, while the opacity is
    // kept unless it is 0. On replay the recorded stroke_width follows the picker in the step
    // table and so replaces this value.
    stroke_width->setText(QStringLiteral("0.25"));
    stroke_width->setEnabled(true);
    if (stroke_opacity->text() == u"0") stroke_opacity->setText(QStringLiteral("100"));
  }
}

// The field and its slider exchange values; the exchange ends because a slider set to the value it
// holds reports nothing.
void add_text::fill_opacity_TextChange() { fill_opacity_slider->setValue(slider_value(fill_opacity->text())); }
void add_text::fill_opacity_slider_ValueChanged() {
  // Runs when the slider's whole number changes. Going from 50 to 50.5 leaves the slider at 50, so
  // the decimals stay in the field; 50.5 pasted over 100 comes back as 50.
  fill_opacity->setText(QString::number(fill_opacity_slider->value()));
}
void add_text::stroke_opacity_TextChange() { stroke_opacity_slider->setValue(slider_value(stroke_opacity->text())); }
void add_text::stroke_opacity_slider_ValueChanged() {
  stroke_opacity->setText(QString::number(stroke_opacity_slider->value()));
}

// ---- Gradient kind

namespace {

void gradient_none(add_text* w) {
  // Both handlers end here, and the reset is meant for no gradient at all. When one kind replaces
  // the other, the nested handler finds the new one still on and returns.
  if (w->linear->isChecked() || w->Radial->isChecked()) return;
  w->ang_rad_label->hide();
  w->ang_rad->setText(QString());
  w->ang_rad->hide();
  w->ang_menu->hide();
  w->ang_menu->setCurrentIndex(0);
}

} // namespace

void add_text::linear_Action() {
  if (linear->isChecked()) {
    // Switching Radial off runs Radial_Action at once; with linear already on, gradient_none there
    // changes nothing.
    Radial->setChecked(false);
    ang_rad_label->setText(QStringLiteral("Angle"));
    ang_rad_label->show();
    ang_rad->hide();
    ang_menu->show();
    ang_menu->setCurrentIndex(0);
  }
  gradient_none(this);
}

void add_text::Radial_Action() {
  if (Radial->isChecked()) {
    linear->setChecked(false);
    ang_rad_label->show();
    ang_rad_label->setText(QStringLiteral("Radius"));
    ang_rad->show();
    ang_menu->hide();
    // The menu goes first: if its index changes, ang_menu_Change writes 0 into ang_rad, and the
    // radius 1 set below has to come after that.
    ang_menu->setCurrentIndex(0);
    ang_rad->setText(QStringLiteral("1"));
  }
  gradient_none(this);
}

// Keeps the chosen angle in ang_rad, the field that holds a radius when Radial is on.
void add_text::ang_menu_Change() { ang_rad->setText(ang_menu->currentText()); }
