/*
 * Collects a message and hands it over in Module1::user_input. The OK handler stores the text,
 * marks the dialog as confirmed and accepts; until that mark is set, Escape is swallowed and close
 * requests are refused. The text area starts empty, as nothing is loaded from the shared string.
 */
#include "shared/dialogs/get_user_input.h"

#include "shared/module1.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTextOption>

namespace {
// Cleared by the dialog's deletion on close, so each later use begins unconfirmed and empty.
QPointer<get_user_input> current;
}

get_user_input* get_user_input::instance() {
  if (!current) current = new get_user_input();
  return current;
}

get_user_input::get_user_input(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("User Message"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(394, 164);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setGeometry(157, 111, 80, 20);
  PushButton1->setDefault(true);

  input_string = new QTextEdit(this);
  input_string->setGeometry(20, 20, 354, 79);
  input_string->setAcceptRichText(false);
  input_string->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_string->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_string->setTabChangesFocus(true);
  input_string->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  input_string->setAlignment(Qt::AlignHCenter);

  setTabOrder(PushButton1, input_string);
  connect(PushButton1, &QPushButton::clicked, this, &get_user_input::PushButton1_Action);
}

void get_user_input::PushButton1_Action() {
  Module1::user_input = input_string->toPlainText();
  // Set before accept(), so that a close event raised while accepting is let through by
  // closeEvent().
  confirmed_ = true;
  accept();
}

void get_user_input::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // QDialog would answer Escape with reject(), a way out that stores no message.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void get_user_input::closeEvent(QCloseEvent* event) {
  // The recording waits for a message: only OK closes the window.
  if (!confirmed_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
