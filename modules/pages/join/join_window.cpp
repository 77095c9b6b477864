// The joining window's controls, their places, its opening and closing, and the interlocks that
// keep its options consistent. Qt reports a change only when a value really changes, and runs the
// handler at once, nested in the code that made it: the interlocks rely on both.
#include "modules/pages/join/join.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/script_mode.h"
#include "shared/module1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Becomes null by itself when the window is deleted, so a stale pointer is never followed.
QPointer<join> g_instance;

using script_mode::replaying;

// Places are given in window coordinates; controls on the tab's page are moved by the page's origin.
constexpr int kPageX = 52;
// With this origin, a control given at window position (252, 431) lands at (200, 376) on the tab's
// page.
constexpr int kPageY = 55;

// Only for children of the tab's page; widgets that sit on the window itself call setGeometry
// directly.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(x - kPageX, y - kPageY, width, height); }

// Despite its name, point_size is applied in pixels, which keeps the text the same height whatever
// the screen's DPI; 0 keeps the default font.
QLabel* label(QWidget* page, const QString& text, int x, int y, int width, Qt::Alignment align = Qt::AlignLeft,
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

// A box created with shown = false still works: it can be ticked from code, fires its handler and
// is read by layout_options().
QCheckBox* box(QWidget* page, const QString& caption, int x, int y, int width, bool shown = true) {
  auto* b = new QCheckBox(caption, page);
  place(b, x, y, width, 20);
  b->setVisible(shown);
  return b;
}

// Field can be any widget with a parent constructor, setText and setAlignment; here QLineEdit,
// measure and page_list.
template <typename Field>
Field* field(QWidget* page, const QString& text, int x, int y, int width, Qt::Alignment align) {
  auto* f = new Field(page);
  f->setText(text);
  f->setAlignment(align);
  place(f, x, y, width, 22);
  return f;
}

} // namespace

// A closed window counts as gone even while its object still exists, so the next request builds a
// fresh one with default options.
join* join::instance() {
  if (!g_instance || g_instance->is_closed()) g_instance = new join();
  return g_instance;
}

// Unlike instance() this never creates a window; callers must expect null.
join* join::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

// Handlers are connected after the controls are built, so the initial texts and the preselected
// radio button do not trigger the interlocks.
join::join(QWidget* parent) : module_window(QStringLiteral("join"), QStringLiteral("Join Pages"), parent) {
  setWindowTitle(QStringLiteral("Join Pages"));
  build_controls();
  connect_handlers();
  setFixedSize(900, 600);
}

// A closed window may be destroyed after instance() has already made its successor; the test keeps
// it from clearing the pointer to the new one.
join::~join() {
  if (g_instance == this) g_instance = nullptr;
}

// Null outside 0..2. The script code dereferences the result unchecked because it passes only 0, 1
// and 2.
QRadioButton* join::hor_ver(int index) const {
  return index >= 0 && index < 3 ? hor_ver_[size_t(index)] : nullptr;
}

::unit_label* join::unit_label(int index) const {
  return index >= 0 && index < 3 ? unit_labels_[size_t(index)] : nullptr;
}

QString join::open_dialog_title() const { return QStringLiteral("Select PDF files to be Joined"); }

void join::build_controls() {
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  auto* page = new QWidget;
  TabPanel1->addTab(page, QStringLiteral("JOIN PAGES"));

  const Qt::Alignment right = Qt::AlignRight;
  const Qt::Alignment centre = Qt::AlignHCenter;

  // The button and the filename field already exist at this point; they move onto the tab's page
  // so that place() puts them in the same coordinates as the rest.
  action_button->setParent(page);
  place(action_button, 252, 431, 396, 78);
  pdf_file->setParent(page);
  place(pdf_file, 349, 404, 299, 22);
  Label1 = label(page, QStringLiteral("PDF Filename"), 238, 404, 100, right);
  Label11 = label(page, QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                  98, 512, 704, centre, 11);
  jpages = field<QLineEdit>(page, QString(), 346, 92, 208, Qt::AlignLeft);
  Label20 = label(page, QStringLiteral("Join pages"), 252, 92, 85, right);

  auto* group = new QButtonGroup(this);
  // Exclusivity is what lets the handlers select one member and have the previous one released,
  // and it keeps one selected at all times once the first is checked.
  group->setExclusive(true);
  const char* captions[] = {"Horizontal", "Vertical", "Merge"};
  const int xs[] = {391, 485, 566};
  const int ws[] = {92, 76, 66};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(captions[i]), page);
    place(r, xs[i], 319, ws[i], 20);
    // The id, the position in hor_ver_ and the JoinLayout value are the same number, so the
    // captions must stay in this order.
    group->addButton(r, i);
    hor_ver_[size_t(i)] = r;
  }
  hor_ver_[0]->setChecked(true);
  // The user cannot pick Merge directly; merge_ticked() selects it when a template box is ticked,
  // and a replay can set it too.
  hor_ver_[2]->hide();

  Label21 = label(page,
                  QStringLiteral("e.g 3 for every 3 pages or 1,3,4 for joining pages 1,3 & 4 or 1,2,3;4,5,6 for joining "
                                 "pages 1,2 & 3 and 4,5 & 6 or blank for joining all pages"),
                  98, 116, 704, centre, 10);
  // Two lines where the system font needs them, above the rotation hint.
  Label21->setWordWrap(true);
  // Replaces the 20-pixel height label() gave: from 106 the text now ends at 134, just above the
  // next hint at 135.
  place(Label21, 98, 106, 704, 28);
  gutter = field<measure>(page, QStringLiteral("0"), 394, 345, 40, right);
  Label23 = label(page, QStringLiteral("Gutter"), 346, 345, 41);
  constant_start = box(page, QStringLiteral("Join last page before each page"), 346, 188, 226, false);
  constant_end = box(page, QStringLiteral("Join last page after each page"), 346, 211, 220, false);
  facing = box(page, QStringLiteral("Facing Pages"), 346, 164, 111);
  cover = box(page, QStringLiteral("Cover included"), 469, 164, 159);
  // A doubled ampersand shows as one; a single one would be taken as a keyboard shortcut mark.
  right_left = box(page, QStringLiteral("Right && Left"), 671, 92, 102, false);
  left_right = box(page, QStringLiteral("Left && Right"), 561, 92, 110, false);
  bleed = field<measure>(page, QStringLiteral("0"), 394, 370, 40, right);
  Label27 = label(page, QStringLiteral("Bleed"), 346, 370, 44);
  const int unit_x[] = {437, 437, 600};
  const int unit_y[] = {345, 370, 345};
  for (int i = 0; i < 3; ++i) {
    // Indexes 0, 1 and 2 stand beside gutter, bleed and bleed_len. The "mm" is a placeholder until
    // Event_Open() puts in the preferred unit.
    auto* u = new ::unit_label(i, QStringLiteral("mm"), page);
    place(u, unit_x[i], unit_y[i], 28, 20);
    unit_labels_[size_t(i)] = u;
  }
  bleed_len = field<measure>(page, QStringLiteral("0"), 557, 345, 40, right);
  Label28 = label(page, QStringLiteral("Mark Length"), 475, 345, 80);
  stroke_color_picker = new color_picker(page);
  place(stroke_color_picker, 519, 370, 97, 20);
  Label29 = label(page, QStringLiteral("Color"), 470, 370, 39, right);
  stroke_col = field<QLineEdit>(page, QStringLiteral("0 0 0 1"), 683, 370, 80, Qt::AlignLeft);
  // Hidden but in use: the writer takes the mark colour from this text, and the picker only fills
  // it in.
  stroke_col->hide();
  Label22 = label(page,
                  QStringLiteral("You can specifiy rotation of 90,180 or 270 for a page. e.g. To rotate page 3 by 90, "
                                 "specifying the page as 3R90"),
                  98, 135, 704, centre, 10);
  Label26 = label(page, QStringLiteral("or 1,5-10,20"), 591, 304, 215, Qt::AlignLeft, 10);
  Label25 = label(page, QStringLiteral("e.g. blank for all pages or Odd or Even"), 591, 284, 227, Qt::AlignLeft, 10);
  mpages = field<page_list>(page, QString(), 424, 284, 160, Qt::AlignLeft);
  Label24 = label(page, QStringLiteral("to pages"), 360, 284, 61, right);
  template_f = box(page, QStringLiteral("as foreground"), 568, 260, 115, false);
  template_ = box(page, QStringLiteral("Merge last page as background"), 346, 260, 225, false);
  template_oe_f = box(page, QStringLiteral("as foreground"), 683, 235, 115, false);
  template_oe = box(page, QStringLiteral("Merge last two pages as background (Odd / Even)"), 346, 235, 340, false);
  for (QWidget* w : {static_cast<QWidget*>(mpages), static_cast<QWidget*>(Label24), static_cast<QWidget*>(Label25),
                     static_cast<QWidget*>(Label26)})
    w->hide();

  help_button->setGeometry(785, 19, 50, 20);
  // The button reaches from y 19 to 39 and the tab panel starts at 29, so it has to be stacked
  // above the panel to stay fully visible.
  help_button->raise();
  copyright_label->setGeometry(705, 560, 141, 20);
  script_button->setGeometry(50, 10, 80, 20);
  script_button->setText(QStringLiteral("OK"));
  script_button->hide();
  progress->hide();
}

// The toggled and textChanged signals also fire for changes made by code, which is how one
// interlock sets off another and how a replay gets the same effects as a user.
void join::connect_handlers() {
  connect(jpages, &QLineEdit::textChanged, this, [this] { jpages_TextChange(); });
  for (int i = 0; i < 3; ++i)
    connect(hor_ver_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      // Switching the choice toggles two buttons, one off and one on; only the one turned on acts,
      // so each switch is handled once.
      if (on) hor_ver_Action(i);
    });
  connect(constant_start, &QCheckBox::toggled, this, [this] { constant_start_Action(); });
  connect(constant_end, &QCheckBox::toggled, this, [this] { constant_end_Action(); });
  connect(facing, &QCheckBox::toggled, this, [this] { facing_Action(); });
  connect(right_left, &QCheckBox::toggled, this, [this] { right_left_Action(); });
  connect(left_right, &QCheckBox::toggled, this, [this] { left_right_Action(); });
  connect(stroke_color_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when no row is selected, and there is then no colour to copy.
    if (index >= 0) stroke_color_picker_Change();
  });
  connect(template_f, &QCheckBox::toggled, this, [this] { template_f_Action(); });
  connect(template_, &QCheckBox::toggled, this, [this] { template_Action(); });
  connect(template_oe_f, &QCheckBox::toggled, this, [this] { template_oe_f_Action(); });
  connect(template_oe, &QCheckBox::toggled, this, [this] { template_oe_Action(); });
}

// ---- Opening and closing

void join::on_open() { Event_Open(); }

void join::on_close() { Event_Close(); }

void join::Event_Open() {
  // A second opening call must not wipe what the user has entered or replay the step again.
  if (opened_) return;
  opened_ = true;
  show_mpages(false);
  progress->hide();
  for (::unit_label* u : unit_labels_) u->setText(Module1::pref_unit);
  jpages->setText(QString());
  // Cut marks are black until the user chooses otherwise ("None" would draw nothing).
  stroke_color_picker->setCurrentIndex(1);
  // Comes last so that the recorded values replace the defaults set above.
  if (replaying()) load_script();
}

void join::Event_Close() {
  // The frame removes "join" from Module1::openwindows and closes the help window.
}

// ---- Interlocks

void join::show_mpages(bool show) {
  // Changes visibility only. The text survives hiding and layout_options() would still read it, so
  // the callers that drop the selection clear mpages themselves.
  for (QWidget* w : {static_cast<QWidget*>(mpages), static_cast<QWidget*>(Label24), static_cast<QWidget*>(Label25),
                     static_cast<QWidget*>(Label26)})
    w->setVisible(show);
}

// The order boxes apply only when the text is exactly "2"; "2,1" or "3" disables them. They are
// unticked first because a disabled box keeps its tick and would still reach layout_options().
// Even a change to "2" starts with both off.
void join::jpages_TextChange() {
  left_right->setChecked(false);
  right_left->setChecked(false);
  const bool pairs = jpages->text() == QLatin1String("2");
  right_left->setEnabled(pairs);
  left_right->setEnabled(pairs);
}

// Stores the number write_pdf() later turns into a JoinLayout, and renames the two order boxes to
// suit the direction. The index picks a row of the table, so it must be 0..2.
void join::hor_ver_Action(int index) {
  sindex = index;
  static const char* const captions[3][2] = {
      {"Left && Right", "Right && Left"}, {"Top && Bottom", "Bottom && Top"}, {"Back && Front", "Front && Back"}};
  left_right->setText(QString::fromLatin1(captions[index][0]));
  right_left->setText(QString::fromLatin1(captions[index][1]));
}

void join::constant_start_Action() {
  // Unticking does nothing here, so when constant_end_Action() clears this box the nested call
  // returns at once and cannot disturb the state being set up.
  if (!constant_start->isChecked()) return;
  jpages->setText(QString());
  jpages->setEnabled(false);
  for (QCheckBox* b : {facing, cover, template_oe, template_oe_f, template_, template_f, constant_end})
    b->setChecked(false);
  // Unticking a template box already selects Horizontal through merge_unticked(); this also covers
  // the case where the user had chosen Vertical.
  hor_ver_[0]->setChecked(true);
}

// Mirror of constant_start_Action(): each clears the other, so ticking one can never leave both
// on.
void join::constant_end_Action() {
  if (!constant_end->isChecked()) return;
  jpages->setText(QString());
  jpages->setEnabled(false);
  for (QCheckBox* b : {facing, cover, template_oe, template_oe_f, template_, template_f, constant_start})
    b->setChecked(false);
  hor_ver_[0]->setChecked(true);
}

// Runs for the user's click and also when another option unticks facing. The second branch then
// frees the layout field and locks cover again as part of that other handler.
void join::facing_Action() {
  if (facing->isChecked()) {
    // Facing works without a typed layout. If there was text, clearing it runs
    // jpages_TextChange(), which also drops the left/right order.
    jpages->setText(QString());
    jpages->setEnabled(false);
    cover->setEnabled(true);
    cover->setChecked(false);
    for (QCheckBox* b : {template_oe, template_oe_f, template_, template_f, constant_start, constant_end})
      b->setChecked(false);
    hor_ver_[0]->setChecked(true);
  } else {
    jpages->setEnabled(true);
    cover->setEnabled(false);
    // Disabling alone would leave a tick that layout_options() still reports.
    cover->setChecked(false);
  }
}

void join::right_left_Action() {
  // The nested left_right_Action() finds its own box unticked and stops, so the two handlers
  // cannot loop. Both boxes may be off together.
  if (right_left->isChecked()) left_right->setChecked(false);
}

void join::left_right_Action() {
  if (left_right->isChecked()) right_left->setChecked(false);
}

void join::stroke_color_picker_Change() {
  // Overwrites whatever colour stroke_col held. "Random", "Gradient" and "None" are handled later,
  // in draw_cut_marks().
  stroke_col->setText(stroke_color_picker->color_value(stroke_color_picker->currentIndex()));
}

// Common path for ticking any of the four template boxes; show_pages tells whether the user may
// limit the pages that get the template.
void join::merge_ticked(QCheckBox* self, bool show_pages) {
  // Must come first. Going from template_ to template_f unticks template_, whose handler runs
  // merge_unticked(): Horizontal is selected, mpages emptied and hidden. The lines below then put
  // Merge and the page field back. Self is skipped, since unticking it would cancel the merge
  // being set up.
  for (QCheckBox* b : {template_, template_f, template_oe, template_oe_f})
    if (b != self) b->setChecked(false);
  hor_ver_[2]->setChecked(true);
  // Merging works on single pages; the change of text also unticks and disables the left/right
  // boxes.
  jpages->setText(QStringLiteral("1"));
  if (show_pages) {
    show_mpages(true);
    mpages->setFocus();
  } else {
    mpages->setText(QString());
    show_mpages(false);
  }
  // Safe after the merge settings: unticking facing frees jpages and clears cover, but touches
  // neither the "1" nor the selected Merge.
  for (QCheckBox* b : {facing, cover, constant_start, constant_end}) b->setChecked(false);
}

// Also runs nested inside other handlers that clear a template box, so those select their own
// layout after their clearing loop.
void join::merge_unticked() {
  hor_ver_[0]->setChecked(true);
  mpages->setText(QString());
  show_mpages(false);
}

void join::template_Action() {
  if (template_->isChecked())
    merge_ticked(template_, true);
  else
    merge_unticked();
}

void join::template_f_Action() {
  if (template_f->isChecked())
    merge_ticked(template_f, true);
  else
    merge_unticked();
}

// The odd/even variants pass false, so the page selection is emptied and stays hidden.
void join::template_oe_Action() {
  if (template_oe->isChecked())
    merge_ticked(template_oe, false);
  else
    merge_unticked();
}

void join::template_oe_f_Action() {
  if (template_oe_f->isChecked())
    merge_ticked(template_oe_f, false);
  else
    merge_unticked();
}

// Reads the controls at the moment of the call, whether or not they are visible or enabled; the
// interlocks alone keep contradictory options from arriving together.
JoinLayoutOptions join::layout_options() const {
  JoinLayoutOptions o;
  o.jpages = jpages->text();
  o.mpages = mpages->text();
  o.facing = facing->isChecked();
  o.cover = cover->isChecked();
  // Only Vertical is passed on. Merge shows up through the template flags, and the placement takes
  // its layout from sindex, which hor_ver_Action() sets from the same buttons.
  o.vertical = hor_ver_[1]->isChecked();
  o.left_right = left_right->isChecked();
  o.right_left = right_left->isChecked();
  o.constant_start = constant_start->isChecked();
  o.constant_end = constant_end->isChecked();
  o.template_oe = template_oe->isChecked();
  o.template_oe_f = template_oe_f->isChecked();
  o.template_bg = template_->isChecked();
  o.template_f = template_f->isChecked();
  return o;
}
