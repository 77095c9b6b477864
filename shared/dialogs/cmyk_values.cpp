/*
 * Edits the shared colour string Module1::cmyk through four rows, each a number field tied to a
 * slider. The first show splits the string into percentages for the fields; from then on a field
 * change moves its slider and repaints the preview, and a slider change writes into its field. OK
 * builds the new string from the fields, not from the sliders, while Cancel leaves without writing
 * them back.
 */
#include "shared/dialogs/cmyk_values.h"

#include "shared/module1.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The dialog deletes itself on closing, and QPointer then turns null, which is how instance()
// knows to build a new one.
QPointer<cmyk_values> current;

double field_value(const QLineEdit* field) { return Module1::leading_number(field->text()); }

// A field's value as a whole percentage for the slider and the preview.
int whole_percent(const QLineEdit* field) {
  // The fraction is dropped, not rounded, so 12.9 counts as 12; the clamp keeps the result inside
  // the slider's range.
  const double v = std::trunc(field_value(field));
  return int(std::clamp(v, 0.0, 100.0));
}

// A fraction from Module1::cmyk as the percentage shown in a field: whole when it has at most two
// decimals, without the noise of the multiplication.
QString percent_text(const QString& item) {
  double p = Module1::leading_number(item) * 100.0;
  // Rounding to six decimals removes binary noise, so 0.07 shows as 7 and not 7.000000000000001.
  // Adding 0.0 turns a negative zero into a plain one.
  p = std::round(p * 1e6) / 1e6 + 0.0;
  return QString::number(p, 'g', 15);
}

} // namespace

cmyk_values* cmyk_values::instance() {
  if (!current) current = new cmyk_values();
  return current;
}

cmyk_values::cmyk_values(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("CMYK Color Values"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(394, 226);

  add_row(0, Label1, QStringLiteral("Cyan"), cyan, cyan_slider);
  add_row(1, Label2, QStringLiteral("Magenta"), magenta, magenta_slider);
  add_row(2, Label3, QStringLiteral("Yellow"), yellow, yellow_slider);
  add_row(3, Label4, QStringLiteral("Black"), black, black_slider);

  PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
  PushButton1->setGeometry(194, 186, 80, 20);
  PushButton1->setAutoDefault(false);
  PushButton2 = new QPushButton(QStringLiteral("OK"), this);
  PushButton2->setGeometry(294, 186, 80, 20);
  PushButton2->setDefault(true);

  color_box = new QFrame(this);
  color_box->setGeometry(254, 20, 120, 120);
  color_box->setFrameStyle(QFrame::Box | QFrame::Plain);
  color_box->setLineWidth(1);
  color_box->setAutoFillBackground(true);
  QPalette pal = color_box->palette();
  pal.setColor(QPalette::Window, Qt::white);
  color_box->setPalette(pal);

  Label5 = new QLabel(QStringLiteral("Displayed color is only indicative not accurate"), this);
  Label5->setGeometry(0, 152, 394, 20);
  Label5->setAlignment(Qt::AlignCenter);

  connect(PushButton1, &QPushButton::clicked, this, &cmyk_values::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &cmyk_values::PushButton2_Action);
}

// Builds one ink's row and hands the new widgets back through the reference parameters, so the
// members are usable only after this has run for their row.
void cmyk_values::add_row(int row, QLabel*& label, const QString& caption, QLineEdit*& field,
                          QSlider*& slider) {
  const int top = 20 + row * 32;
  label = new QLabel(caption, this);
  label->setGeometry(10, top, 60, 22);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  field = new QLineEdit(QStringLiteral("0"), this);
  field->setGeometry(78, top, 50, 22);
  field->setAlignment(Qt::AlignRight);
  field->installEventFilter(this);

  slider = new QSlider(Qt::Horizontal, this);
  slider->setGeometry(136, top, 106, 22);
  slider->setRange(0, 100);
  slider->setValue(0);
  slider->setSingleStep(1);
  slider->setPageStep(20);
  slider->setTracking(true);

  // Field change: the slider follows the whole percentage, then the preview is redrawn.
  QLineEdit* f = field;
  QSlider* s = slider;
  // The two connections call each other, but the chain ends because QSlider emits valueChanged
  // only when its value really changes. Typing a 0 after 15 moves the slider to 100, which writes
  // 100 into the field; the second pass finds the slider already there.
  connect(field, &QLineEdit::textChanged, this, [this, f, s] {
    s->setValue(whole_percent(f));
    show_color();
  });
  // Slider change: the field shows the slider's value (which runs the field handling again).
  connect(slider, &QSlider::valueChanged, this, [f](int value) { f->setText(QString::number(value)); });
}

bool cmyk_values::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* field = qobject_cast<QLineEdit*>(watched)) {
      field->selectAll();
      // A click places the caret after focus arrives; select again once it has.
      QTimer::singleShot(0, field, [field] {
        // Focus may have moved on before the timer fires. Using the field as context also drops
        // the call if the field is gone.
        if (field->hasFocus()) field->selectAll();
      });
    }
  }
  return QDialog::eventFilter(watched, event);
}

void cmyk_values::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown again after being hidden; loading only once keeps that from overwriting
  // what has been typed.
  if (!opened_) {
    opened_ = true;
    Event_Open();
  }
}

void cmyk_values::keyPressEvent(QKeyEvent* event) {
  // No button answers Escape: Cancel and OK are the only ways out.
  if (event->key() == Qt::Key_Escape) {
    // Accepting the key here keeps it from QDialog, which would answer it with reject().
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void cmyk_values::Event_Open() {
  if (Module1::cmyk.isEmpty()) Module1::cmyk = QStringLiteral("0 0 0 1");
  const QStringList items = Module1::cmyk.split(QLatin1Char(' '));
  QLineEdit* fields[] = {cyan, magenta, yellow, black};
  // value(i) yields an empty text for a missing item, so a string with fewer than four parts is
  // not read past its end.
  for (int i = 0; i < 4; ++i) fields[i]->setText(percent_text(items.value(i)));
}

QColor cmyk_values::preview_color() const { return color_box->palette().color(QPalette::Window); }

void cmyk_values::show_color() {
  const int c = whole_percent(cyan), m = whole_percent(magenta), y = whole_percent(yellow),
            k = whole_percent(black);
  // Black is added to each ink before the conversion: 40 cyan with 20 black gives 60, and 255 -
  // 153 leaves 102 red. Sums can reach 200, which the clamp turns into 0.
  auto component = [](int ink) { return std::clamp(255 - int(std::round(2.55 * ink)), 0, 255); };
  QPalette pal = color_box->palette();
  pal.setColor(QPalette::Window, QColor(component(c + k), component(m + k), component(y + k)));
  color_box->setPalette(pal);
}

QString cmyk_values::cmyk_item(double percent) {
  // The written form is only defined from 0 to 1; ".50" must never stand for 150 %.
  const double fraction = std::clamp(percent, 0.0, 100.0) / 100.0;
  const QString formatted = QString::number(fraction, 'f', 2);
  const double reads = formatted.toDouble();
  // The test reads the rounded text, not the fraction: 99.6 becomes "1.00" and is written "1", and
  // 0.4 becomes "0.00" and is written "0". Other values lose their leading zero, so 25 gives
  // ".25".
  if (reads == 0.0 || reads == 1.0) return formatted.left(1);
  return formatted.mid(1);
}

void cmyk_values::PushButton2_Action() {
  const double c = field_value(cyan), m = field_value(magenta), y = field_value(yellow),
               k = field_value(black);
  // Declining the question returns before the shared string is touched and leaves the dialog open
  // for changes.
  if (k == 100 && (c != 0 || m != 0 || y != 0)) {
    if (!Module1::confirm(QStringLiteral("Black is 100%. Ok to proceed ?"))) return;
  }
  Module1::cmyk = QStringList{cmyk_item(c), cmyk_item(m), cmyk_item(y), cmyk_item(k)}.join(QLatin1Char(' '));
  accept();
}

void cmyk_values::PushButton1_Action() { reject(); }
