// Message input dialog: the message of a wait step typed while a script is recorded. OK, its only
// way out, stores the text in Module1::user_input.
#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

class get_user_input : public QDialog {
  Q_OBJECT
public:
  // The one instance, built when none exists. Show it with exec(); it is discarded on closing.
  static get_user_input* instance();

  QPushButton* PushButton1;  // OK
  QTextEdit* input_string;

  void PushButton1_Action();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  explicit get_user_input(QWidget* parent = nullptr);
  bool confirmed_ = false;
};
