/*
 * Tests the message dialog whose text ends up in Module1::user_input. It has to be left through
 * PushButton1, and each opening starts with an empty text, so the handler must click that button
 * or exec() would never return.
 */
#include "shared/dialogs/get_user_input.h"
#include "shared/module1.h"
#include "support/modal_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

TEST(GetUserInput, OkIsTheOnlyWayOutAndStoresTheTextAsTyped) {
  Module1::user_input = "old";
  bool open_after_close_and_escape = false;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_user_input*>(w);
    EXPECT_EQ(d->windowTitle(), "User Message");
    EXPECT_EQ(d->size(), QSize(394, 164));
    EXPECT_EQ(d->PushButton1->text(), "OK");
    // Both usual ways of dismissing a QDialog are tried before visibility is read, so one check
    // covers the two.
    w->close();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    open_after_close_and_escape = w->isVisible();
    d->input_string->setPlainText("Load the blue stock\nthen resume");
    click(d->PushButton1);
  });
  get_user_input::instance()->exec();
  EXPECT_TRUE(open_after_close_and_escape);
  EXPECT_EQ(Module1::user_input, "Load the blue stock\nthen resume");

  // A new opening is empty whatever the global holds; OK with nothing stores the empty text.
  QString shown = "?";
  // The global still holds the text of the first opening here, so an empty field proves that it is
  // not read back.
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_user_input*>(w);
    shown = d->input_string->toPlainText();
    click(d->PushButton1);
  });
  get_user_input::instance()->exec();
  EXPECT_EQ(shown, "");
  EXPECT_EQ(Module1::user_input, "");
}
