// The un-imposition window: controls, the two radio pairs and their dependent controls, the job
// loop over Module1::files and the script step.
#include "modules/imposition/ss_perfect/ss_perfect.h"

#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/logo.h"
#include "shared/module1.h"
#include "shared/script_mode.h"
#include "shared/script_step.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// QPointer turns null by itself when the window is destroyed, so the tests in instance() and
// existing() never touch a deleted object.
QPointer<ss_perfect> g_instance;

// Callers pass only the horizontal alignment; vertical centring is added here for each label.
QLabel* label_at(QWidget* parent, const QString& text, const QRect& r, Qt::Alignment align) {
  return window_widgets::make_label(text, parent, r, align | Qt::AlignVCenter);
}

void small_type(QLabel* l) {
  QFont f = l->font();
  f.setPointSize(10);
  l->setFont(f);
}

// Sets one member of a pair as a replayed step asks; deselecting needs the group's exclusivity off.
void set_member(QRadioButton* b, bool on) {
  if (on) {
    b->setChecked(true);
  } else if (b->isChecked()) {
    // Exclusivity is switched off just for the uncheck and restored at once, which leaves the pair
    // with no member checked until another one is set.
    QButtonGroup* g = b->group();
    if (g) g->setExclusive(false);
    b->setChecked(false);
    if (g) g->setExclusive(true);
  }
  b->update();
}

}  // namespace

ss_perfect* ss_perfect::instance() {
  // A closed window counts as gone even while its object still exists, so a new one is built and
  // takes over the pointer.
  if (!g_instance || g_instance->is_closed()) g_instance = new ss_perfect();
  return g_instance;
}

ss_perfect* ss_perfect::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

ss_perfect::ss_perfect(QWidget* parent)
    : module_window(QStringLiteral("ss_perfect"), QStringLiteral("Saddle Stitch to Perfect"), parent) {
  setWindowTitle(QStringLiteral("Saddle Stitch to Perfect"));
  setFixedSize(900, 600);

  copyright_label->setGeometry(705, 560, 141, 20);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  TabPanel1->addTab(new QWidget, QStringLiteral("SADDLE STITCH TO PERFECT"));
  // The tab panel is only a backdrop: the controls are children of the window, not of the tab
  // page, so the panel has to sit beneath them to leave them visible and clickable.
  TabPanel1->lower();
  help_button->setGeometry(785, 29, 50, 15);
  help_button->raise();
  script_button->setGeometry(39, 8, 80, 20);

  action_button->setFocusPolicy(Qt::NoFocus);
  action_button->setGeometry(252, 372, 396, 78);
  pdf_file->setGeometry(349, 334, 299, 22);
  Label1 = label_at(this, QStringLiteral("PDF Filename"), QRect(237, 335, 100, 20), Qt::AlignRight);
  Label11 = label_at(this, QStringLiteral("Drop pdf files in the above box or Select pdf files"),
                     QRect(252, 453, 396, 20), Qt::AlignHCenter);
  small_type(Label11);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(785, 60, 50, 50);

  // The explicit groups keep each pair exclusive on its own and give set_member something to relax
  // when a step deselects a member.
  auto* type_group = new QButtonGroup(this);
  ss_or_perfect_[0] = new QRadioButton(QStringLiteral("Saddle Stitch"), this);
  ss_or_perfect_[0]->setGeometry(300, 120, 140, 20);
  ss_or_perfect_[1] = new QRadioButton(QStringLiteral("Section Sewed Perfect"), this);
  ss_or_perfect_[1]->setGeometry(460, 120, 180, 20);
  Placard1 = new QWidget(this);
  Placard1->setGeometry(360, 250, 181, 34);
  auto* direction_group = new QButtonGroup(this);
  hor_ver_[0] = new QRadioButton(QStringLiteral("Horizontal"), Placard1);
  hor_ver_[0]->setGeometry(0, 7, 90, 20);
  hor_ver_[1] = new QRadioButton(QStringLiteral("Vertical"), Placard1);
  hor_ver_[1]->setGeometry(95, 7, 86, 20);
  for (int i = 0; i < 2; ++i) {
    type_group->addButton(ss_or_perfect_[i], i);
    direction_group->addButton(hor_ver_[i], i);
    // toggled fires for the member going off as well as the one coming on, and also for setChecked
    // calls from code. Acting only on "on" runs the handler once per change, and Event_Open and
    // set_member get the dependent controls updated without calling it themselves.
    connect(ss_or_perfect_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) ss_or_perfect_Action(i);
    });
    connect(hor_ver_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) hor_ver_Action(i);
    });
  }

  ex_pages = new QLineEdit(this);
  ex_pages->setGeometry(331, 182, 238, 22);
  Label13 = label_at(this, QStringLiteral("e.g. 8x16,1x8+4,1x8"), QRect(331, 206, 238, 20), Qt::AlignHCenter);
  small_type(Label13);
  Label14 = label_at(this, QStringLiteral("Section Breakup"), QRect(331, 158, 238, 20), Qt::AlignHCenter);
  last_rotate = new QCheckBox(QStringLiteral("Last Page Rotate"), this);
  last_rotate->setGeometry(455, 284, 140, 20);
  // Placard1 carries the two direction buttons up with it, so they are not listed.
  for (QWidget* w : std::initializer_list<QWidget*>{ss_or_perfect_[0], ss_or_perfect_[1], Placard1, ex_pages, Label13,
                                                     Label14, last_rotate, pdf_file, Label1, Label11, Canvas1,
                                                     action_button})
    w->raise();
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

ss_perfect::~ss_perfect() {
  // A closed window may be destroyed after instance() has built its successor; the comparison
  // keeps it from clearing the pointer to the new one.
  if (g_instance == this) g_instance = nullptr;
}

QString ss_perfect::open_dialog_title() const { return QStringLiteral("Select PDF files to insert blank pages"); }

QString ss_perfect::rest_caption() const {
  // Only the first member is tested, so a pair with neither member checked reads as the
  // section-sewn choice.
  return ss_or_perfect_[0]->isChecked() ? QStringLiteral("Saddle Stitch to Perfect")
                                        : QStringLiteral("Section Sewed Perfect to Perfect");
}

void ss_perfect::ss_or_perfect_Action(int index) {
  // The breakup text is dropped on each change of type, so code that sets both must select the
  // type first and fill in the text afterwards.
  ex_pages->clear();
  if (index == 0) {
    ex_pages->hide();
    Label13->clear();
    Label13->hide();
    Label14->hide();
    action_button->setText(QStringLiteral("Saddle Stitch to Perfect"));
  } else {
    ex_pages->show();
    ex_pages->setFocus();
    Label13->setText(QStringLiteral("e.g. 8x16,1x8+4,1x8"));
    Label13->show();
    Label14->show();
    action_button->setText(QStringLiteral("Section Sewed Perfect to Perfect"));
  }
}

void ss_perfect::hor_ver_Action(int index) {
  if (index == 0) {
    // Hiding leaves the check mark as it was; this is harmless because split_objects looks at
    // last_rotate only for vertical spreads.
    last_rotate->hide();
  } else {
    last_rotate->show();
    // Choosing Vertical turns the rotation on again, so a stored "off" has to be applied after the
    // direction.
    last_rotate->setChecked(true);
  }
}

void ss_perfect::Event_Open() {
  // The defaults are set on the first opening only; a later one keeps the user's choices.
  if (opened_) return;
  opened_ = true;
  progress->hide();
  // Neither pair has a checked member after construction, so these two calls fire toggled and
  // bring the dependent controls into line.
  ss_or_perfect_[0]->setChecked(true);
  hor_ver_[0]->setChecked(true);
  // The replayed step comes after the defaults so that its values win.
  if (script_mode::replaying()) load_script();
}

void ss_perfect::Event_Close() {}

void ss_perfect::do_action() {
  auto reset_button = [this] {
    action_button->setText(rest_caption());
    action_button->set_caption_color(QColor(0, 0, 0));
    action_button->repaint();
    hide_progress();
  };

  int written = 0;
  QString produced;  // the last output this job wrote
  // The size is read again on each pass because failed files are removed from the list during the
  // loop.
  for (int i = 0; i < Module1::files.size(); ++i) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    if (pdf_in.isEmpty()) return;
    pdf_file->setText(QFileInfo(pdf_in).fileName());
    pdf_file->repaint();
    show_phase(QStringLiteral("Reading PDF"));

    pdf_out.clear();
    const bool horizontal = hor_ver_[0]->isChecked();
    // The path is handed over as a function because split_objects assigns pdf_out only once it
    // runs; at this point it is still empty.
    const bool ok = run_writer(pdf_in, [this] { return pdf_out; },
                               [this, horizontal] { return horizontal ? split_objects_hor() : split_objects_ver(); });
    if (ok) {
      ++written;
      produced = pdf_out;
      // The comparison uses the shrunken list: with three files of which the first failed, two
      // entries remain and the message comes at i = 1, reporting 2 files.
      if (i == Module1::files.size() - 1 && !script_mode::replaying()) {
        if (written == 1)
          Module1::msgbox(QFileInfo(pdf_out).fileName() + QStringLiteral(" file created with pages in Perfect Order."));
        else
          Module1::msgbox(QString::number(written) + QStringLiteral(" files created in Perect Order."));
      }
    }
    action_button->setText(rest_caption());
    if (Module1::run_mode.isEmpty()) {
      reset_button();
    } else if (ok) {
      // Within a script run the output takes the input's place in the list, so the next step works
      // on the split file.
      Module1::files[i] = pdf_out;
    }
    // A failed file goes no further: its entry leaves the list handed to the next script step.
    if (!ok) i = drop_failed_file(i) - 1;
  }

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (script_mode::recording()) {
    write_script();
    reset_button();
  }
  // produced is passed rather than pdf_out, since split_objects sets pdf_out before it can fail
  // and the last file may not have been written. It is empty when no file succeeded.
  open_result(produced);
}

void ss_perfect::write_script() {
  // The flags are joined in member order, the same order in which load_script splits them.
  auto pair = [](QRadioButton* const* members) {
    return Module1::one_zero(members[0]->isChecked()) + QLatin1Char(',') + Module1::one_zero(members[1]->isChecked());
  };
  // The type stands before ex_pages and the direction before last_rotate because selecting either
  // one resets the control that follows it.
  script_step::write_step(QStringLiteral("ss_perfect"),
                          {{QStringLiteral("ss_or_perfect"), pair(ss_or_perfect_)},
                           {QStringLiteral("ex_pages"), ex_pages->text()},
                           {QStringLiteral("hor_ver"), pair(hor_ver_)},
                           {QStringLiteral("last_rotate"), Module1::one_zero(last_rotate->isChecked())}},
                          false);
}

void ss_perfect::load_script() {
  const QStringList keys = {QStringLiteral("ss_or_perfect"), QStringLiteral("ex_pages"), QStringLiteral("hor_ver"),
                            QStringLiteral("last_rotate")};
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    if (it.key == keys[0] || it.key == keys[2]) {
      QRadioButton* const* members = it.key == keys[0] ? ss_or_perfect_ : hor_ver_;
      // From the default state, flags of off and on first clear Saddle Stitch, then check Section
      // Sewed Perfect, whose handler shows the breakup field. A missing second flag leaves that
      // member untouched.
      const QStringList flags = it.value.split(u',');
      // Each pair has two members; further parts name nothing.
      for (int k = 0; k < 2 && k < flags.size(); ++k) set_member(members[k], Module1::true_false(flags[k]));
    } else if (it.key == keys[1]) {
      // The value is taken whole: its commas separate groups of sections, as in 8x16,1x8, and are
      // split later by read_breakup.
      ex_pages->setText(it.value);
      ex_pages->update();
    } else {
      last_rotate->setChecked(Module1::true_false(it.value));
      last_rotate->update();
    }
  }
  // The type handler sets the caption only when a member is switched on, so it is refreshed here
  // for a step that merely switches one off.
  action_button->setText(rest_caption());
}
