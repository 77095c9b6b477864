/*
 * Tests the text dialog that takes its opening text from Module1::get_input_text and stores the
 * edited text there on PushButton1. With the brackets box ticked, a text with unequal numbers of
 * round brackets is refused and the dialog stays open. PushButton2 and the close box leave the
 * global alone, and PushButton3 puts a chosen file path into the text. Messages and file choices
 * go through ScriptedPrompter, so no real message box or file chooser is needed.
 */
#include "shared/dialogs/get_input.h"
#include "shared/module1.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

namespace {

// Only the stored text needs clearing, since it would otherwise become the opening text of the
// next dialog.
class GetInputTest : public ::testing::Test {
protected:
  void TearDown() override { Module1::get_input_text.clear(); }
  ScriptedPrompter prompter;
};

} // namespace

TEST_F(GetInputTest, OkStoresTheEditedTextAndCancelOrCloseBoxStoreNothing) {
  Module1::get_input_text = "Job (A";  // unbalanced texts are shown without complaint
  QString shown;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_input*>(w);
    shown = d->TextArea1->toPlainText();
    EXPECT_EQ(d->windowTitle(), "Text Input");
    EXPECT_EQ(d->size(), QSize(490, 226));
    EXPECT_EQ(d->brackets->text(), "Validate Brackets");
    EXPECT_TRUE(d->brackets->isChecked());
    d->TextArea1->setPlainText("Job (A)\nline two");
    click(d->PushButton1);
  });
  get_input::instance()->exec();
  EXPECT_EQ(shown, "Job (A");
  EXPECT_EQ(Module1::get_input_text, "Job (A)\nline two");

  when_modal([](QWidget* w) {
    auto* d = qobject_cast<get_input*>(w);
    d->TextArea1->setPlainText("changed");
    click(d->PushButton2);
  });
  get_input::instance()->exec();
  // The close box must act like Cancel: the text is changed first so that a wrong store would show
  // up in the global.
  when_modal([](QWidget* w) {
    qobject_cast<get_input*>(w)->TextArea1->setPlainText("changed");
    w->close();
  });
  get_input::instance()->exec();
  EXPECT_EQ(Module1::get_input_text, "Job (A)\nline two");
  EXPECT_TRUE(prompter.log.isEmpty());
}

TEST_F(GetInputTest, BracketCheckCountsOnlyRoundBrackets) {
  struct Case { const char* text; bool ticked; bool refused; };
  // Only the totals of ( and ) are compared, not their order or nesting: ")(" has one of each and
  // passes, "((a)" has two against one and is refused. Other kinds of bracket do not count, and
  // without the tick nothing is checked.
  const Case cases[] = {
      {"", true, false},         {"((a)", true, true},     {")(", true, false},
      {"[{<a>}", true, false},   {"((", false, false},     {"(a) (b", true, true},
  };
  for (const Case& c : cases) {
    ScriptedPrompter p;
    // A known earlier value lets a refused text be told from a stored one.
    Module1::get_input_text = "before";
    get_input* d = get_input::instance();
    d->Event_Open();
    d->TextArea1->setPlainText(c.text);
    d->brackets->setChecked(c.ticked);
    // The action is called directly, without exec(), so a refusal cannot leave the test waiting in
    // a modal loop.
    d->PushButton1_Action();
    if (c.refused) {
      EXPECT_EQ(p.messages(), QStringList{"Brackets are not balanced."}) << c.text;
      EXPECT_EQ(Module1::get_input_text, "before") << c.text;
      EXPECT_EQ(d->TextArea1->toPlainText(), c.text);
      EXPECT_EQ(d->brackets->isChecked(), c.ticked);
    } else {
      EXPECT_TRUE(p.messages().isEmpty()) << c.text;
      EXPECT_EQ(Module1::get_input_text, c.text);
    }
    delete d;
  }
}

TEST_F(GetInputTest, CorrectingARefusedTextThenOkStoresIt) {
  Module1::get_input_text = "x";
  bool open_after_refusal = false;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_input*>(w);
    d->TextArea1->setPlainText("f((x)");
    click(d->PushButton1);
    // The handler still runs inside exec(), so visibility at this point tells whether the refusal
    // kept the dialog open for a correction.
    open_after_refusal = d->isVisible();
    d->TextArea1->setPlainText("f((x))");
    click(d->PushButton1);
  });
  get_input::instance()->exec();
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(Module1::get_input_text, "f((x))");
  EXPECT_EQ(prompter.messages(), QStringList{"Brackets are not balanced."});
}

TEST_F(GetInputTest, FilePathReplacesTheSelection) {
  const QString path = "/jobs/in/a b.pdf";
  // Equal start and end mean a bare cursor, where the path is inserted. 1 to 3 selects "bc", which
  // the path replaces, leaving "a" before it and "d" after it.
  struct Case { int start; int end; const char* text; };
  const Case cases[] = {{2, 2, "ab/jobs/in/a b.pdfcd"}, {1, 3, "a/jobs/in/a b.pdfd"},
                        {0, 0, "/jobs/in/a b.pdfabcd"}};
  for (const Case& c : cases) {
    // Each pass queues one answer and uses it up, so the chooser after the loop finds none and
    // counts as cancelled.
    prompter.open_answers = {QStringList{path}};
    get_input* d = get_input::instance();
    d->TextArea1->setPlainText("abcd");
    QTextCursor cursor = d->TextArea1->textCursor();
    cursor.setPosition(c.start);
    // KeepAnchor moves only the cursor end, which turns the two positions into a selection.
    cursor.setPosition(c.end, QTextCursor::KeepAnchor);
    d->TextArea1->setTextCursor(cursor);
    d->PushButton3_Action();
    EXPECT_EQ(d->TextArea1->toPlainText(), c.text) << c.start << '-' << c.end;
    delete d;
  }

  // Cancelled chooser: text and selection unchanged.
  get_input* d = get_input::instance();
  d->TextArea1->setPlainText("abcd");
  QTextCursor cursor = d->TextArea1->textCursor();
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  d->TextArea1->setTextCursor(cursor);
  d->PushButton3_Action();
  EXPECT_EQ(d->TextArea1->toPlainText(), "abcd");
  EXPECT_EQ(d->TextArea1->textCursor().selectedText(), "bc");
  delete d;
}

TEST_F(GetInputTest, EveryOpeningStartsTicked) {
  // The first opening leaves the box unticked on purpose; the second must not take that over.
  when_modal([](QWidget* w) {
    auto* d = qobject_cast<get_input*>(w);
    d->brackets->setChecked(false);
    click(d->PushButton2);
  });
  get_input::instance()->exec();
  bool ticked = false;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_input*>(w);
    ticked = d->brackets->isChecked();
    click(d->PushButton2);
  });
  get_input::instance()->exec();
  EXPECT_TRUE(ticked);
}
