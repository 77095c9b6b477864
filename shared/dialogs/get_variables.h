// Template variables dialog: lists the distinct names in braces of Module1::var_text_template and
// takes a value for each; OK fills them in and stores the result back in the same global.
// The title comes from Module1::var_text_title.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class get_variables : public QDialog {
  Q_OBJECT
public:
  // The one instance, built when none exists. Show it with exec(); it is discarded on closing.
  static get_variables* instance();

  QStringList v;  // the distinct names, in the order of the rows of var_list

  QTableWidget* var_list;
  QPlainTextEdit* TextArea1;
  QPushButton* PushButton1;  // OK
  QPushButton* PushButton2;  // Cancel

  void Event_Open();
  bool var_list_CellClick(int row, int column, int x, int y);
  void PushButton1_Action();
  void PushButton2_Action();

  // The template with every name in braces replaced by its value; `value_of` gives the value for
  // a name. A "{" that no "}" follows stays in the text with everything after it.
  static QString fill_in(const QString& text, const std::function<QString(const QString&)>& value_of);
  // The distinct names in braces, in the order they first occur (case ignored).
  static QStringList names_in(const QString& text);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  explicit get_variables(QWidget* parent = nullptr);
  QString value_at(int row) const;
  bool opened_ = false;
};
