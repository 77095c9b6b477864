// Length field: a one-line field holding a length text in the preferred unit.
// A unit typed after a number ("mm", "cm", "in", "pt", any case) is converted into the preferred
// unit on the keystroke that completes it, also when a window sets such a text. The conversion
// happens before textChanged is emitted, so handlers connected to textChanged only ever see the
// converted text. Leaving the field writes its number in the two-decimal form.
#pragma once

#include <QLineEdit>

class measure : public QLineEdit {
  Q_OBJECT
public:
  explicit measure(QWidget* parent = nullptr);

  // The text the field keeps when `text` has just been typed or set: the converted number when a
  // unit ends it, else the text unchanged ("max" and "min" always stay).
  static QString Event_TextChange(const QString& text);

  // The text that leaving the field leaves in it.
  virtual QString Event_LostFocus(const QString& text) const;

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // "max", "min" and texts beginning with "W" are kept as typed on leaving either field.
  static bool is_keyword(const QString& text);

private:
  void Event_GotFocus();
};
