// The uninstaller's one window: asks whether the installation files are to be deleted.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

class uninstall : public QDialog {
  Q_OBJECT
public:
  // The window, created (and its open handler run) when none exists.
  static uninstall* instance();
  static uninstall* existing();
  ~uninstall() override;

  QLabel* Canvas1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* PushButton1 = nullptr;  // YES
  QPushButton* PushButton2 = nullptr;  // QUIT

  QString actual_product_name;
  // The folder that YES removes; the support folder unless a caller sets another.
  QString folder;

  void Event_Open();
  void PushButton1_Action();
  void PushButton2_Action();

private:
  uninstall();
  static QPointer<uninstall> instance_;
};
