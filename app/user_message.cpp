#include "app/user_message.h"

#include "shared/module1.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

void ask_user_message() {
  QDialog dialog(QApplication::activeWindow(),
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog.setWindowTitle(QStringLiteral("User Message"));
  dialog.setFixedSize(394, 164);
  auto* input_string = new QPlainTextEdit(&dialog);
  input_string->setObjectName(QStringLiteral("input_string"));
  input_string->setGeometry(20, 20, 354, 79);
  input_string->setTabChangesFocus(true);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("PushButton1"));
  ok->setGeometry(157, 111, 80, 20);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.exec();
  // OK is the only way out; whatever closes the dialog, the text typed is the message.
  Module1::user_input = input_string->toPlainText();
}
