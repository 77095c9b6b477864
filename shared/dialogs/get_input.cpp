/*
 * Passes one text through the shared string Module1::get_input_text: the first show loads it into
 * the text area and OK writes it back. The caller therefore sets the string before exec() and
 * reads it afterwards; when the dialog is cancelled it finds its own text there. The File Path
 * button puts a chosen file's path into the text without closing the dialog.
 */
#include "shared/dialogs/get_input.h"

#include "shared/file_types.h"
#include "shared/module1.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

namespace {
// Becomes null when the closed dialog is deleted, so the next instance() call starts with a new
// one.
QPointer<get_input> current;
}

get_input* get_input::instance() {
  if (!current) current = new get_input();
  return current;
}

get_input::get_input(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Text Input"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(490, 226);

  TextArea1 = new QPlainTextEdit(this);
  TextArea1->setGeometry(20, 20, 450, 150);
  TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TextArea1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  TextArea1->setTabChangesFocus(true);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setGeometry(390, 182, 80, 20);
  PushButton2 = new QPushButton(QStringLiteral("CANCEL"), this);
  PushButton2->setGeometry(289, 182, 80, 20);
  brackets = new QCheckBox(QStringLiteral("Validate Brackets"), this);
  brackets->setGeometry(20, 182, 136, 20);
  brackets->setChecked(true);
  PushButton3 = new QPushButton(QStringLiteral("File Path"), this);
  PushButton3->setGeometry(180, 182, 80, 20);

  // No key stands for OK or CANCEL: Return in the text area starts a new line.
  for (QPushButton* b : {PushButton1, PushButton2, PushButton3}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  connect(PushButton1, &QPushButton::clicked, this, &get_input::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &get_input::PushButton2_Action);
  connect(PushButton3, &QPushButton::clicked, this, &get_input::PushButton3_Action);
}

void get_input::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A repeated show must not load the shared string over the text being edited.
  if (!opened_) {
    opened_ = true;
    Event_Open();
  }
}

void get_input::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Stops QDialog from treating Escape as reject(), which would discard the typed text.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void get_input::Event_Open() { TextArea1->setPlainText(Module1::get_input_text); }

void get_input::PushButton1_Action() {
  const QString text = TextArea1->toPlainText();
  // Only the two totals are compared. A mismatch keeps the dialog open and the shared string as it
  // was.
  if (brackets->isChecked() && text.count(QLatin1Char('(')) != text.count(QLatin1Char(')'))) {
    Module1::msgbox(QStringLiteral("Brackets are not balanced."));
    return;
  }
  Module1::get_input_text = text;
  accept();
}

void get_input::PushButton2_Action() { reject(); }

void get_input::PushButton3_Action() {
  const QStringList chosen =
      Module1::choose_open_files(QString(), FileTypes1::pdf_filter(), QString(), false);
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const QString path = QDir::toNativeSeparators(chosen.first());
  const QTextCursor cursor = TextArea1->textCursor();
  // The path replaces the selection, or goes in at the caret when nothing is selected (n is 0).
  // Cursor positions count a line break as one character, as toPlainText() does, so they can index
  // the text directly.
  const int s = cursor.selectionStart();
  const int n = cursor.selectionEnd() - s;
  const QString old = TextArea1->toPlainText();
  TextArea1->setPlainText(old.left(s) + path + old.mid(s + n));
}
