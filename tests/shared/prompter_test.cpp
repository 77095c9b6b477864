/*
 * Checks that the Module1 message and question calls reach whichever prompter is current. The
 * first test answers them from a scripted queue and reads back what was logged, messages apart
 * from questions. The others select the Qt boxes with set_prompter(nullptr), then register a
 * when_modal callback that inspects the open box and sends it a key.
 */
#include "shared/module1.h"
#include "shared/prompter.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <gtest/gtest.h>

TEST(Prompter, ScriptedAnswersAndLogInOrder) {
  ScriptedPrompter p;
  // One answer for two questions: confirm takes the true, so clarification finds the queue empty.
  p.yes_no_answers = {true};
  Module1::msgbox("Hello");
  EXPECT_TRUE(Module1::confirm("Save Preferences ?"));
  EXPECT_FALSE(Module1::clarification("Again ?"));  // queue empty: No
  EXPECT_EQ(p.messages(), QStringList{"Hello"});
  EXPECT_EQ(p.questions(), (QStringList{"Save Preferences ?", "Again ?"}));
}

// The real boxes: Return answers Yes, Escape answers No, the question is shown as given with the
// two buttons and nothing else; both question functions ask the same way.
TEST(Prompter, QtQuestionBoxAnswersReturnWithYesAndEscapeWithNo) {
  // Without this call the questions could go to a scripted prompter and no QMessageBox would open.
  set_prompter(nullptr);
  struct Case { bool clarification; Qt::Key key; bool answer; };
  // The last row, for example, asks through clarification, sends Escape and expects false.
  const Case cases[] = {{false, Qt::Key_Return, true}, {false, Qt::Key_Escape, false},
                        {true, Qt::Key_Return, true},  {true, Qt::Key_Escape, false}};
  // The tags and double blanks would be lost if the box rendered the text as HTML.
  const QString question = "Over write /jobs/<b>client</b>/Pages from a ?  (two  blanks)";
  for (const Case& c : cases) {
    QString text, title;
    QStringList buttons;
    Qt::TextFormat format = Qt::AutoText;
    // Registered before the question is asked, because that call does not return until the box is
    // answered. The captured locals outlive it and are checked afterwards.
    when_modal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      format = box->textFormat();
      title = box->windowTitle();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(box, &key);
    });
    const bool answer = c.clarification ? Module1::clarification(question) : Module1::confirm(question);
    EXPECT_EQ(answer, c.answer) << c.clarification << ' ' << c.key;
    EXPECT_EQ(text, question);
    EXPECT_EQ(format, Qt::PlainText);  // shown unchanged, never read as markup
    EXPECT_EQ(title, "");
    // Button order varies with the platform's style, so the labels are sorted before comparing.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"No", "Yes"}));
  }
}

TEST(Prompter, QtMessageBoxHasOneButton) {
  set_prompter(nullptr);
  int buttons = 0;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  when_modal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    buttons = int(box->buttons().size());
    text = box->text();
    format = box->textFormat();
    // The key press dismisses the box, which lets msgbox return.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &key);
  });
  Module1::msgbox("Aborting process. Unable to delete <i>.pdf");
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(text, "Aborting process. Unable to delete <i>.pdf");
  EXPECT_EQ(format, Qt::PlainText);
}
