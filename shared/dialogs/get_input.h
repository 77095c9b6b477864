// Text input dialog: edits Module1::get_input_text in a roomy text area. OK stores the text (after
// the optional check that "(" and ")" are equally many); CANCEL and the close box store nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class get_input : public QDialog {
  Q_OBJECT
public:
  // The one instance, built when none exists. Show it with exec(); it is discarded on closing.
  static get_input* instance();

  QPlainTextEdit* TextArea1;
  QPushButton* PushButton1;  // OK
  QPushButton* PushButton2;  // CANCEL
  QCheckBox* brackets;
  QPushButton* PushButton3;  // File Path

  void Event_Open();
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  explicit get_input(QWidget* parent = nullptr);
  bool opened_ = false;
};
