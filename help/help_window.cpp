/*
 * Builds the fixed frame in which a derived class shows its help text, and handles its closing.
 * The constructor creates the text area and the label, attaches the menu bar and then fills the
 * label through Event_Open(). The close button and Escape both lead to closeEvent(), which first
 * lets the derived class drop its record through forget(); Qt then deletes the window.
 */
#include "help/help_window.h"
#include "shared/menu_bar.h"
#include "shared/module1.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

help_window::help_window(const QString& title, const QString& text, int text_top) : QDialog(nullptr) {
  // Closing destroys the window instead of hiding it, which is why the derived classes must forget
  // it on closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  // CustomizeWindowHint turns off the default title bar buttons, so only the hints listed here
  // apply.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(600, 400);

  TextArea1 = new QPlainTextEdit(this);
  TextArea1->setObjectName(QStringLiteral("TextArea1"));
  TextArea1->setGeometry(20, text_top, 560, 366);
  TextArea1->setReadOnly(true);
  TextArea1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextArea1->setPlainText(text);

  copyright_label = new QLabel(this);
  copyright_label->setObjectName(QStringLiteral("copyright_label"));
  // Right edge under the text area's (580); wide enough for the whole copyright line.
  copyright_label->setGeometry(280, 380, 300, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  copyright_label->setTextInteractionFlags(Qt::NoTextInteraction);

  MenuBar1::attach(this);
  Event_Open();
}

void help_window::Event_Open() { copyright_label->setText(Module1::copyright); }

void help_window::closeEvent(QCloseEvent* event) {
  // Comes before the base call so that the record is already empty when the window is hidden and
  // scheduled for deletion.
  forget();
  QDialog::closeEvent(event);
}

void help_window::keyPressEvent(QKeyEvent* event) {
  // Escape closes (and so discards) the window like its close button.
  if (event->key() == Qt::Key_Escape) {
    // close() sends a close event, so forget() runs on this path too; the return keeps QDialog
    // from handling the same key again.
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}
