#include "shared/controls/measure.h"

#include "shared/module1.h"

#include <QFocusEvent>
#include <QTimer>
#include <QValidator>

namespace {

// Rewrites the text as it changes, before the field reports the change, so a typed or set unit
// never reaches the window's handlers unconverted. It accepts every text.
class unit_converter final : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    const QString converted = measure::Event_TextChange(input);
    if (converted != input) {
      input = converted;
      pos = int(input.size());
    }
    return Acceptable;
  }
};

} // namespace

measure::measure(QWidget* parent) : QLineEdit(parent) {
  setValidator(new unit_converter(this));
}

QString measure::Event_TextChange(const QString& text) {
  if (text.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0)
    return text;
  const QString tail = text.right(2);
  for (const char* unit : {"in", "mm", "cm", "pt"}) {
    if (tail.compare(QLatin1String(unit), Qt::CaseInsensitive) == 0)
      return Module1::convert_units(text);
  }
  return text;
}

bool measure::is_keyword(const QString& text) {
  return text.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0 ||
         text.startsWith(QLatin1Char('W'), Qt::CaseInsensitive);
}

QString measure::Event_LostFocus(const QString& text) const {
  if (is_keyword(text)) return text;
  const double value = Module1::leading_number(text);
  if (value == 0) return text;
  return Module1::format_fixed(value, 2);
}

void measure::Event_GotFocus() {
  selectAll();
  // A mouse click places the caret after focus arrives; select again once it has.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

void measure::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  Event_GotFocus();
}

void measure::focusOutEvent(QFocusEvent* event) {
  // Only leaving the field counts: not another program taking over, nor the window closing or being
  // destroyed (its handlers may already be gone then), nor a context menu.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
    QLineEdit::focusOutEvent(event);
    return;
  }
  const QString tidy = Event_LostFocus(text());
  if (tidy != text()) setText(tidy);
  QLineEdit::focusOutEvent(event);
}
