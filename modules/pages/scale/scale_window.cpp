// The scaling window's controls, their arrangement, its opening, and the handlers that keep the
// size fields, the Value/Percentage switch, the fit options, the fill colour and the page choice
// consistent.
#include "modules/pages/scale/scale.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/module1.h"
#include "shared/script_mode.h"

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

// A QPointer turns null by itself when the window is deleted, so instance() and existing() never
// follow a dangling pointer.
QPointer<scale> g_instance;

using window_widgets::kCentre;
using window_widgets::kLeft;
using window_widgets::kRight;
using window_widgets::make_box;
using window_widgets::make_label;

using script_mode::replaying;

QLineEdit* make_field(QWidget* parent, const QRect& r) {
  auto* f = new QLineEdit(parent);
  f->setAlignment(Qt::AlignRight);
  f->setGeometry(r);
  return f;
}


// Takes the last two characters of a size text, in either case. "pt" is not in the list, so a text
// ending in it is left as typed.
bool is_unit(const QString& two) {
  for (const char* u : {"in", "mm", "cm"})
    if (two.compare(QLatin1String(u), Qt::CaseInsensitive) == 0) return true;
  return false;
}

} // namespace

scale* scale::instance() {
  // A closed window may still wait for its deferred deletion; the next opening gets a new one.
  if (!g_instance || g_instance->is_closed()) g_instance = new scale();
  return g_instance;
}

// A closed window that still waits for its deletion counts as none, by the same test that
// instance() uses.
scale* scale::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

// The controls must exist before they are connected. The states set while building also run no
// handler, since nothing is connected yet.
scale::scale(QWidget* parent) : module_window(QStringLiteral("scale"), QStringLiteral("Scale Pages"), parent) {
  setWindowTitle(QStringLiteral("Scale Pages"));
  setFixedSize(900, 600);
  build_controls();
  connect_handlers();
}

scale::~scale() {
  // instance() may already have put a new window in place of this closed one, and that newer
  // pointer must survive the late deletion.
  if (g_instance == this) g_instance = nullptr;
}

QString scale::open_dialog_title() const { return QStringLiteral("Select PDF files to scale"); }

// An index outside 0 to 3 gives nullptr. The script code uses the result without a test and keeps
// its own loops within four.
QRadioButton* scale::sides(int index) const { return index >= 0 && index < 4 ? sides_[index] : nullptr; }

void scale::build_controls() {
  // Unlike the other module windows this one shows its script button, at the top left.
  script_button->setGeometry(50, 0, 80, 22);
  script_button->show();
  help_button->setGeometry(785, 0, 50, 22);
  copyright_label->setGeometry(709, 552, 141, 20);

  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 23, 800, 525);
  auto* page = new QWidget;
  TabPanel1->addTab(page, QStringLiteral("SCALE PAGES"));

  constexpr int col = 202, col_w = 396;

  max = make_box(QStringLiteral("Maximum"), page, QRect(col, 10, 130, 22));
  min = make_box(QStringLiteral("Minimum"), page, QRect(col + 140, 10, 130, 22));
  values = make_box(QStringLiteral("Value"), page, QRect(col, 38, 130, 22));
  Percentage = make_box(QStringLiteral("Percentage"), page, QRect(col + 140, 38, 130, 22));

  Label17 = make_label(QStringLiteral("Page Width"), page, QRect(col - 20, 70, 100, 22), kRight);
  s_width = make_field(page, QRect(col + 86, 70, 80, 22));
  // The percentage field lies exactly over the length field. values_Action and Percentage_Action
  // between them keep one pair in view, so both fields of a row need the same rectangle.
  p_width = make_field(page, QRect(col + 86, 70, 80, 22));
  Label16 = make_label(QStringLiteral("mm"), page, QRect(col + 170, 70, 40, 22));
  repeat_size = make_box(QStringLiteral("Repeat to size"), page, QRect(col + 220, 70, 170, 22));
  Label15 = make_label(QStringLiteral("Page Height"), page, QRect(col - 20, 100, 100, 22), kRight);
  s_height = make_field(page, QRect(col + 86, 100, 80, 22));
  p_height = make_field(page, QRect(col + 86, 100, 80, 22));
  Label14 = make_label(QStringLiteral("mm"), page, QRect(col + 170, 100, 40, 22));
  stretch_side = make_box(QStringLiteral("Stretch Side"), page, QRect(col + 220, 100, 170, 22));

  exact_size = make_box(QStringLiteral("Increase to Exact Size"), page, QRect(col - 60, 134, 190, 22));
  crop_size = make_box(QStringLiteral("Crop to Exact Size"), page, QRect(col + 135, 134, 165, 22));
  stretch_size = make_box(QStringLiteral("Stretch to size"), page, QRect(col + 305, 134, 150, 22));
  // These stay out of sight until option_rule or size_option finds a complete target, because they
  // apply to a page with both sides set.
  exact_size->hide();
  crop_size->hide();

  fill_label = make_label(QStringLiteral("Fill Colour"), page, QRect(col - 20, 166, 100, 22), kRight);
  fill_color_picker = new color_picker(page);
  fill_color_picker->setGeometry(col + 86, 166, 97, 22);
  fill_col = new QLineEdit(QStringLiteral("0 0 0 1"), page);
  fill_col->setGeometry(col + 190, 166, 80, 22);
  fill_col->hide();

  // The page choice reads, from left to right, Selected, Odd, Even, All: the index runs right to left.
  static const char* const side_captions[] = {"All Pages", "Even Pages", "Odd Pages", "Selected"};
  auto* sides_group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    sides_[i] = new QRadioButton(QString::fromLatin1(side_captions[i]), page);
    sides_[i]->setGeometry(col + (3 - i) * 99, 200, 99, 22);
    sides_group->addButton(sides_[i], i);
  }
  sides_[0]->setChecked(true);
  pg_no = new page_list(page);
  pg_no->setGeometry(col, 226, col_w, 22);
  pg_label = make_label(QStringLiteral("e.g. 1,5-10,12"), page, QRect(col, 250, col_w, 18), kCentre, 10);

  Label1 = make_label(QStringLiteral("PDF Filename"), page, QRect(col, 280, 92, 22), kRight);
  // The frame's controls move into the tab page before they are placed, because a widget's
  // geometry counts from its parent's corner.
  pdf_file->setParent(page);
  // The field is aligned to the right edge of the column: it starts at 202 + 396 - 299 = 299, just
  // past the label, which ends at 294.
  pdf_file->setGeometry(col + col_w - 299, 280, 299, 22);
  action_button->setParent(page);
  action_button->setGeometry(col, 312, col_w, 78);
  action_button->setFocusPolicy(Qt::NoFocus);
  Label11 = make_label(QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                       page, QRect(col, 394, col_w, 40), kCentre, 11);
  Label11->setWordWrap(true);  // two lines under the button, as in the document pages window
}

// toggled and textChanged also fire when code changes a control, not just the user. Script replay
// and the handlers that tick or clear one another depend on this; with clicked or textEdited the
// rules would not run for them.
void scale::connect_handlers() {
  connect(exact_size, &QCheckBox::toggled, this, [this] { exact_size_Action(); });
  connect(s_width, &QLineEdit::textChanged, this, [this] { s_width_TextChange(); });
  connect(max, &QCheckBox::toggled, this, [this] { max_Action(); });
  connect(min, &QCheckBox::toggled, this, [this] { min_Action(); });
  for (int i = 0; i < 4; ++i)
    connect(sides_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // Choosing a button also toggles the previous one off. Acting on that signal too would write
      // the wrong word into the page list.
      if (on) sides_Action(i);
    });
  connect(values, &QCheckBox::toggled, this, [this] { values_Action(); });
  connect(Percentage, &QCheckBox::toggled, this, [this] { Percentage_Action(); });
  connect(crop_size, &QCheckBox::toggled, this, [this] { crop_size_Action(); });
  connect(stretch_size, &QCheckBox::toggled, this, [this] { stretch_size_Action(); });
  connect(repeat_size, &QCheckBox::toggled, this, [this] { repeat_size_Action(); });
  connect(stretch_side, &QCheckBox::toggled, this, [this] { stretch_side_Action(); });
  connect(fill_color_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A combo box reports index -1 when it has no current row, and there is no colour to read
    // then.
    if (index >= 0) fill_color_picker_Change();
  });
  connect(s_height, &QLineEdit::textChanged, this, [this] { s_height_TextChange(); });
  connect(p_width, &QLineEdit::textChanged, this, [this] { p_width_TextChange(); });
  connect(p_height, &QLineEdit::textChanged, this, [this] { p_height_TextChange(); });

  // The visible script button runs a job only while a script is replayed (the timer's press, or the
  // user's in a waiting replay): a hand press at any other time would run on whatever files the last
  // job of any window left in the list and then close the window.
  script_button->disconnect(this);
  connect(script_button, &QPushButton::clicked, this, [this] {
    if (replaying()) script_button_Action();
  });
}

// ---- Opening

void scale::on_open() {
  action_button->setAcceptDrops(true);
  progress->hide();
  // Ticking this runs values_Action, which hides the percentage fields and sets the units, so the
  // window opens in length mode.
  values->setChecked(true);
  sides_[0]->setChecked(true);
  Label14->setText(Module1::pref_unit);
  Label16->setText(Module1::pref_unit);
  fill_color_picker->set_color(QStringLiteral("White"));
  s_width->setFocus();
  // The recorded items come last, so that they replace the defaults set above.
  if (replaying()) load_script();
}

// ---- Size fields

void scale::s_width_TextChange() {
  const QString t = s_width->text();
  // The unit is noticed as soon as its second letter is typed, as in "210mm". Percentage mode
  // skips this. The early return leaves the option rule to the run that the converted text starts.
  if (values->isChecked() && is_unit(t.right(2))) {
    s_width->setText(Module1::convert_units(t));  // runs this handler again for the converted text
    return;
  }
  option_rule(s_width, s_height, true, false);
}

void scale::s_height_TextChange() {
  const QString t = s_height->text();
  if (values->isChecked() && is_unit(t.right(2))) {
    s_height->setText(Module1::convert_units(t));
    return;
  }
  option_rule(s_width, s_height, false, false);
}

void scale::p_width_TextChange() { option_rule(p_width, p_height, true, true); }

void scale::p_height_TextChange() { option_rule(p_width, p_height, false, true); }

// Decides which options fit the sides given so far. Maximum, Minimum or two filled fields make a
// complete target and bring up the three fits. Anything less clears those fits, and exactly one
// filled field offers the two one-side options instead.
void scale::option_rule(QLineEdit* wide, QLineEdit* high, bool width_handler, bool percentage_handler) {
  const bool filled_w = !wide->text().isEmpty(), filled_h = !high->text().isEmpty();
  const bool complete = max->isChecked() || min->isChecked() || (filled_w && filled_h);
  if (complete) {
    // Exact size is the default fit. Crop and stretch are tested first because ticking exact_size
    // runs fit_option, which would untick the user's choice.
    if (!crop_size->isChecked() && !stretch_size->isChecked()) exact_size->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(exact_size), static_cast<QWidget*>(crop_size),
                       static_cast<QWidget*>(stretch_size), static_cast<QWidget*>(fill_label),
                       static_cast<QWidget*>(fill_color_picker)})
      w->show();
  } else {
    // The rows differ on purpose: a height change keeps "Repeat to size" ticked, and a length
    // height change keeps the three fits in view.
    exact_size->setChecked(false);
    crop_size->setChecked(false);
    stretch_size->setChecked(false);
    if (width_handler) repeat_size->setChecked(false);
    if (width_handler || percentage_handler) {
      exact_size->hide();
      crop_size->hide();
      stretch_size->hide();
    }
    fill_label->hide();
    fill_color_picker->hide();
  }
  // True for a width of 300 with an empty height, false when both fields are filled or both are
  // empty. Repeating and stretching one side need a side that was not given.
  const bool one = filled_w != filled_h;
  repeat_size->setVisible(one);
  stretch_side->setVisible(one);
}

// Shared by Maximum and Minimum, where own is the box that changed. It also runs nested, because
// unticking other fires that box's handler with the roles swapped.
void scale::size_option(QCheckBox* own, QCheckBox* other) {
  if (own->isChecked()) {
    other->setChecked(false);
    // Clearing the field runs option_rule. own is already ticked by then, so the target still
    // counts as complete and the fits are not cleared.
    s_width->setText(QString());
    s_width->setEnabled(false);
    s_height->setText(QString());
    s_height->setEnabled(false);
  }
  // Both boxes are tested, not just own. When Minimum replaces Maximum, the nested call for
  // Maximum finds its own box off but Minimum on, and must leave the fields disabled.
  if (!max->isChecked() && !min->isChecked()) {
    s_width->setEnabled(true);
    s_height->setEnabled(true);
    s_width->setFocus();
  }
  const bool complete = max->isChecked() || min->isChecked() ||
                        (!s_width->text().isEmpty() && !s_height->text().isEmpty());
  if (complete) {
    if (!crop_size->isChecked() && !stretch_size->isChecked()) exact_size->setChecked(true);
    exact_size->show();
    crop_size->show();
    stretch_size->show();
  } else {
    for (QCheckBox* b : {exact_size, crop_size, stretch_size}) {
      // Hiding a box does not untick it, and write_script would still record a hidden tick.
      b->setChecked(false);
      b->hide();
    }
  }
}

void scale::max_Action() { size_option(max, min); }

void scale::min_Action() { size_option(min, max); }

// ---- Value / Percentage

void scale::values_Action() {
  if (values->isChecked()) {
    Percentage->setChecked(false);
    p_width->hide();
    p_height->hide();
    Label14->setText(Module1::pref_unit);
    Label16->setText(Module1::pref_unit);
  } else {
    Percentage->setChecked(true);
    p_width->show();
    p_height->show();
    Label14->setText(QStringLiteral("%"));
    Label16->setText(QStringLiteral("%"));
  }
  // A number typed as a length means nothing as a percentage, so a switch empties the length
  // fields. The script step lists both mode boxes before the sizes for this reason: in the other
  // order a replay would wipe the sizes it had just set.
  s_width->setText(QString());
  s_height->setText(QString());
}

void scale::Percentage_Action() {
  const bool on = Percentage->isChecked();
  values->setChecked(!on);
  // Only the length fields are switched here. Changing the Value box in the line above has run
  // values_Action, which shows or hides the percentage pair.
  s_width->setVisible(!on);
  s_height->setVisible(!on);
  Label14->setText(on ? QStringLiteral("%") : Module1::pref_unit);
  Label16->setText(on ? QStringLiteral("%") : Module1::pref_unit);
  (on ? p_width : s_width)->setFocus();
  max->setChecked(false);
  min->setChecked(false);
  // Maximum and Minimum have no part in a percentage job: job_checks looks at them only while
  // Percentage is off.
  max->setEnabled(!on);
  min->setEnabled(!on);
  s_width->setText(QString());
  s_height->setText(QString());
}

// ---- Fit options: ticking one unticks the other four

void scale::fit_option(QCheckBox* own, bool show_fill) {
  // Unticking the others below fires their handlers, which stop here. Without this return an
  // unticked box would go on to clear the one just chosen.
  if (!own->isChecked()) return;
  for (QCheckBox* b : {exact_size, crop_size, stretch_size, repeat_size, stretch_side})
    if (b != own) b->setChecked(false);
  // The one-side options leave the fill row as it is, so the show_fill they pass has no effect.
  if (own == exact_size || own == crop_size || own == stretch_size) {
    fill_label->setVisible(show_fill);
    fill_color_picker->setVisible(show_fill);
  }
}

// Exact size alone brings up the fill colour, since scale_page makes bands for no other fit.
void scale::exact_size_Action() { fit_option(exact_size, true); }
void scale::crop_size_Action() { fit_option(crop_size, false); }
void scale::stretch_size_Action() { fit_option(stretch_size, false); }
void scale::repeat_size_Action() { fit_option(repeat_size, false); }
void scale::stretch_side_Action() { fit_option(stretch_side, false); }

void scale::fill_color_picker_Change() {
  // The colour text is what write_script records as fill_col. On replay that item follows the
  // chooser's row, so the recorded text replaces the one set here.
  fill_col->setText(fill_color_picker->color_value(fill_color_picker->currentIndex()));
}

// Puts the choice into the page list as a word, or as "1" to start a hand-typed selection. The
// list can be edited only for Selected. On replay "sides" is applied before "pg_no", so the
// recorded pages overwrite this text.
void scale::sides_Action(int index) {
  static const char* const texts[] = {"All", "Even", "Odd", "1"};
  if (index < 0 || index > 3) return;
  pg_no->setText(QString::fromLatin1(texts[index]));
  pg_no->setEnabled(index == 3);
  if (index == 3) pg_no->setFocus();
}
