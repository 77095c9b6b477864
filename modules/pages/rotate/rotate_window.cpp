// The rotation window's controls, their arrangement, the mode, page-choice and direction switches,
// and its opening and closing.
#include "modules/pages/rotate/rotate.h"

#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Keeps one live rotation window at a time and turns each radio choice into the state of the other
// controls. The constructor builds the controls before it connects the handlers, so initial values
// run none of them. After that a choice reaches its handler either through a button's toggled
// signal or through set_member, which opening and script replay both use. The handlers show or
// hide controls and fill the page field and angle, overwriting what was there, so recorded values
// have to be applied after the choices that reset them.
QPointer<rotate> g_instance;

using script_mode::replaying;

} // namespace

// A closed window counts as absent even while the pointer still holds it, so a new window can
// replace it before the old one is destroyed.
rotate* rotate::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new rotate();
  return g_instance;
}

rotate* rotate::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

rotate::rotate(QWidget* parent) : module_window(QStringLiteral("rotate"), QStringLiteral("Rotate Pages"), parent) {
  setWindowTitle(QStringLiteral("Rotate or Flip Pages"));
  build_controls();
  connect_handlers();
  // Taken after the layout is filled, so the hint covers the finished contents. Each dimension
  // takes the larger value: a hint of 940 x 580 would give 940 x 600.
  setFixedSize(QSize(900, 600).expandedTo(minimumSizeHint()));
}

rotate::~rotate() {
  // When a closed window is destroyed after its successor was built, the pointer already names the
  // successor and must stay as it is.
  if (g_instance == this) g_instance = nullptr;
}

QRadioButton* rotate::rotate_flip(int index) const {
  return index >= 0 && index < int(rotate_flip_.size()) ? rotate_flip_[size_t(index)] : nullptr;
}

QRadioButton* rotate::hor_ver(int index) const {
  return index >= 0 && index < int(hor_ver_.size()) ? hor_ver_[size_t(index)] : nullptr;
}

QRadioButton* rotate::sides(int index) const {
  // The range is tested while the index is still signed: -1 gives nullptr here, but converted
  // first it would become a huge array position.
  return index >= 0 && index < int(sides_.size()) ? sides_[size_t(index)] : nullptr;
}

void rotate::build_controls() {
  script_button->setText(QStringLiteral("OK"));
  QWidget* page = lay_out_tab_page(TabPanel1, QStringLiteral("ROTATE OR FLIP PAGES"));

  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(60, 30, 60, 20);
  v->setSpacing(14);
  v->addStretch(1);

  // The mode pair and the direction pair, each in a placard of its own.
  auto* modes = new QHBoxLayout;
  Placard1 = new QFrame(page);
  Placard1->setFrameShape(QFrame::StyledPanel);
  auto* p1 = new QHBoxLayout(Placard1);
  rotate_flip_group_ = new QButtonGroup(this);
  const char* const mode_names[] = {"Rotate", "Flip"};
  for (int i = 0; i < 2; ++i) {
    rotate_flip_[size_t(i)] = new QRadioButton(QString::fromLatin1(mode_names[i]), Placard1);
    // The group id equals the array index; set_member finds buttons by this id, so the two must
    // stay the same in all three sets.
    rotate_flip_group_->addButton(rotate_flip_[size_t(i)], i);
    p1->addWidget(rotate_flip_[size_t(i)]);
  }
  Placard2 = new QFrame(page);
  Placard2->setFrameShape(QFrame::StyledPanel);
  auto* p2 = new QHBoxLayout(Placard2);
  hor_ver_group_ = new QButtonGroup(this);
  const char* const dir_names[] = {"Horizontal", "Vertical"};
  for (int i = 0; i < 2; ++i) {
    hor_ver_[size_t(i)] = new QRadioButton(QString::fromLatin1(dir_names[i]), Placard2);
    hor_ver_group_->addButton(hor_ver_[size_t(i)], i);
    p2->addWidget(hor_ver_[size_t(i)]);
  }
  modes->addStretch(1);
  modes->addWidget(Placard1);
  modes->addSpacing(30);
  modes->addWidget(Placard2);
  modes->addStretch(1);
  v->addLayout(modes);

  // The page choices: one exclusive set whose index order is not its order on the screen.
  sides_group_ = new QButtonGroup(this);
  const char* const side_names[] = {"Odd Pages", "Even Pages", "All Pages", "Select Pages", "Landscape", "Portrait"};
  for (int i = 0; i < 6; ++i) {
    sides_[size_t(i)] = new QRadioButton(QString::fromLatin1(side_names[i]), page);
    // The six buttons end up in three different layouts; the shared group is what makes them
    // exclude one another.
    sides_group_->addButton(sides_[size_t(i)], i);
  }
  sides_[2]->setChecked(true);

  Label12 = new QLabel(QStringLiteral("Rotate"), page);
  rot = new QComboBox(page);
  rot->addItems({QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
  rot->setCurrentIndex(0);
  auto* angle = new QHBoxLayout;
  angle->addStretch(1);
  angle->addWidget(Label12);
  angle->addWidget(rot);
  angle->addSpacing(30);
  angle->addWidget(sides_[4]);
  angle->addWidget(sides_[5]);
  angle->addStretch(1);
  v->addLayout(angle);

  auto* choices = new QHBoxLayout;
  choices->addStretch(1);
  // Shown as All, Odd, Even. Only the placing differs; the indexes that handlers and script steps
  // use are unchanged.
  for (int i : {2, 0, 1}) choices->addWidget(sides_[size_t(i)]);
  choices->addStretch(1);
  v->addLayout(choices);

  ex_pages = new page_list(page);
  ex_pages->setFixedWidth(200);
  Label13 = new QLabel(QStringLiteral("e.g. 1,5-7,10"), page);
  auto* select = new QGridLayout;
  select->addWidget(sides_[3], 0, 1);
  select->addWidget(ex_pages, 0, 2);
  select->addWidget(Label13, 1, 2);
  // The empty outer columns 0 and 3 share the spare width, which keeps the choice and its field
  // centred, with the example text right under the field.
  select->setColumnStretch(0, 1);
  select->setColumnStretch(3, 1);
  v->addLayout(select);

  Label1 = new QLabel(QStringLiteral("PDF Filename"), page);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* file = new QHBoxLayout;
  file->addStretch(1);
  file->addWidget(Label1);
  pdf_file->setParent(page);
  pdf_file->setFixedWidth(360);
  file->addWidget(pdf_file);
  file->addStretch(1);
  v->addLayout(file);

  action_button->setParent(page);
  action_button->setMinimumSize(396, 78);
  auto* act = new QHBoxLayout;
  act->addStretch(1);
  act->addWidget(action_button);
  act->addStretch(1);
  v->addLayout(act);
  Label11 = new QLabel(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"), page);
  Label11->setAlignment(Qt::AlignCenter);
  v->addWidget(Label11);
  v->addStretch(1);

  // The controls that one mode hides keep their room, so the rest does not move when the mode changes.
  for (QWidget* w : {static_cast<QWidget*>(Placard2), static_cast<QWidget*>(Label12), static_cast<QWidget*>(rot),
                     static_cast<QWidget*>(sides_[4]), static_cast<QWidget*>(sides_[5])}) {
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to take
    // effect.
    QSizePolicy sp = w->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
  }
}

void rotate::connect_handlers() {
  // Initial values are in place: from here on a member turned on runs its set's handler.
  for (int i = 0; i < 2; ++i) {
    // Changing the choice in an exclusive set emits toggled twice, off for the old member and on
    // for the new; only the second runs the handler.
    connect(rotate_flip_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) rotate_flip_Action(i);
    });
    connect(hor_ver_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) hor_ver_Action(i);
    });
  }
  for (int i = 0; i < 6; ++i)
    connect(sides_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) sides_Action(i);
    });
  ex_pages->installEventFilter(this);
}

bool rotate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ex_pages && event->type() == QEvent::FocusIn) ex_pages_GotFocus();
  // The event is still passed on, so the field takes the focus in the usual way.
  return module_window::eventFilter(watched, event);
}

// A set name other than the two tested selects the page choices, and an index without a button
// does nothing.
void rotate::set_member(const QString& set, int index, bool on) {
  QButtonGroup* group = set == QLatin1String("rotate_flip") ? rotate_flip_group_
                        : set == QLatin1String("hor_ver")   ? hor_ver_group_
                                                            : sides_group_;
  QAbstractButton* b = group->button(index);
  if (!b) return;
  if (on) {
    // setChecked(true) on a checked button emits no toggled signal, so the handler is called
    // directly; otherwise the dependent controls would not be reset.
    if (b->isChecked()) {
      if (group == rotate_flip_group_) rotate_flip_Action(index);
      else if (group == hor_ver_group_) hor_ver_Action(index);
      else sides_Action(index);
    } else {
      b->setChecked(true);
    }
  } else if (b->isChecked()) {
    // An exclusive group keeps its checked member; a step that turns it off leaves none on.
    group->setExclusive(false);
    // Replaying "0,1" while member 0 is on passes through here: member 0 goes off, leaving none on
    // for a moment, then member 1 is turned on and runs its handler.
    b->setChecked(false);
    group->setExclusive(true);
  }
  b->update();
}

QString rotate::mode_caption() const {
  // With neither member on, the mode counts as Flip, the same test do_action uses to pick the
  // writer.
  return rotate_flip_[0]->isChecked() ? QStringLiteral("Rotate Pages") : QStringLiteral("Flip Pages");
}

QString rotate::open_dialog_title() const { return QStringLiteral("Select PDF files to insert blank pages"); }

void rotate::rotate_flip_Action(int index) {
  const bool rotating = index == 0;
  Label12->setVisible(rotating);
  rot->setVisible(rotating);
  sides_[4]->setVisible(rotating);
  sides_[5]->setVisible(rotating);
  Placard2->setVisible(!rotating);
  hor_ver_[0]->setVisible(!rotating);
  hor_ver_[1]->setVisible(!rotating);
  // Entering Flip resets the direction to Horizontal, so code that wants Vertical must set it
  // after the mode.
  if (!rotating) set_member(QStringLiteral("hor_ver"), 0, true);
  action_button->setText(rotating ? QStringLiteral("Rotate Pages") : QStringLiteral("Flip Pages"));
}

void rotate::hor_ver_Action(int) {}

void rotate::sides_Action(int index) {
  sindex = index;
  switch (index) {
    case 0: ex_pages->setText(QStringLiteral("Odd")); ex_pages->setEnabled(false); break;
    case 1: ex_pages->setText(QStringLiteral("Even")); ex_pages->setEnabled(false); break;
    case 3:
      ex_pages->setText(QStringLiteral("1"));
      // Enabled before the focus is requested, because a disabled field cannot take it. The focus
      // then selects the "1", so typing replaces it.
      ex_pages->setEnabled(true);
      ex_pages->setFocus();
      break;
    case 4:
    case 5:
      // Item 2 is 270. Choosing an orientation replaces the angle each time, so a different one
      // has to be set afterwards.
      rot->setCurrentIndex(2);
      ex_pages->setText(QStringLiteral("All"));
      ex_pages->setEnabled(false);
      break;
    default: ex_pages->setText(QStringLiteral("All")); ex_pages->setEnabled(false); break;
  }
}

void rotate::ex_pages_GotFocus() {
  // After the focus event, so that a click's own caret placement does not undo the selection.
  QTimer::singleShot(0, ex_pages, [f = QPointer<page_list>(ex_pages)] {
    // This runs later from the event loop, when the field may already have been destroyed with its
    // window.
    if (f) f->selectAll();
  });
  // Selects at once as well, so the text is already marked before the event loop comes round.
  ex_pages->selectAll();
}

void rotate::on_open() { Event_Open(); }
void rotate::on_close() { Event_Close(); }

void rotate::Event_Open() {
  copyright_label->setText(Module1::copyright);
  set_member(QStringLiteral("sides"), 0, false);
  set_member(QStringLiteral("sides"), 1, false);
  // Already on at a first opening, so set_member calls the handler itself; that puts "All" in the
  // page field and disables it.
  set_member(QStringLiteral("sides"), 2, true);  // runs its handler as a click would
  set_member(QStringLiteral("rotate_flip"), 0, true);
  set_member(QStringLiteral("hor_ver"), 0, true);
  hide_progress();
  // Last, so that the recorded step overrides the defaults set above instead of being overwritten
  // by them.
  if (replaying()) load_script();
}

void rotate::Event_Close() {
  // The frame takes "rotate" out of Module1::openwindows and closes its help window.
}
