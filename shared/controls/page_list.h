// Page-selection field: a one-line field holding a page selection ("2,5-7", "8-", "L-1", "Odd",
// "Even", "All", "Right,Left", "Bottom,Top"). Releasing o, e, r or b replaces the text with the
// matching keyword.
#pragma once

#include <QLineEdit>

class page_list : public QLineEdit {
  Q_OBJECT
public:
  explicit page_list(QWidget* parent = nullptr);

  // The expanded page list of the field's text for `n` pages: "," before the first item and after
  // every item, so page p is selected when the result holds "," + p + ",".
  QString pages(qint64 n) const;

  // The same expansion for any selection text.
  static QString expand(const QString& selection, qint64 n);

  // Whether the selection holds any page of a file of `n` pages ("0", "O,E" as typed or a range
  // written high to low, "6-4", hold none).
  static bool selects_any(const QString& selection, qint64 n);

  // The refusal of a job whose selection holds no page: nothing is written then.
  static QString nothing_selected(const QString& selection);

protected:
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void Event_KeyUp(const QString& key);
};
