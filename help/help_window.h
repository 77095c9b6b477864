// The frame shared by the module help windows: a fixed window with the module's help text in a
// read-only scrolling area and the copyright line under it.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

class help_window : public QDialog {
  Q_OBJECT
public:
  QPlainTextEdit* TextArea1 = nullptr;
  QLabel* copyright_label = nullptr;

  // Shows `Module1.copyright` in the label.
  void Event_Open();

protected:
  help_window(const QString& title, const QString& text, int text_top);
  // Drops the class's record of its open instance, so that the next opening makes a new window.
  virtual void forget() = 0;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
