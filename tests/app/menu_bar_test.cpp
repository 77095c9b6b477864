/*
 * Checks the Edit menu of the main window: its captions, order and shortcuts, and that its
 * commands reach the text field holding the keyboard focus.
 */
#include "app/app_fixture.h"

#include "shared/menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

TEST_F(AppTest, EditMenuHoldsTheTextCommandsInOrder) {
  start();
  MenuBar1* bar = w->menu_bar();
  ASSERT_EQ(w->menuBar(), bar);
  EXPECT_EQ(bar->EditMenu()->title(), "&Edit");
  QStringList captions;
  // A separator is written as a dash so that its position is compared along with the captions.
  for (QAction* a : bar->EditMenu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, (QStringList{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"}));
  EXPECT_EQ(bar->EditCopy()->shortcut(), QKeySequence(QKeySequence::Copy));
  EXPECT_EQ(bar->EditSelectAll()->shortcut(), QKeySequence(QKeySequence::SelectAll));
  EXPECT_TRUE(bar->EditClear()->shortcut().isEmpty());
}

TEST_F(AppTest, EditCommandsActOnTheFocusedField) {
  start();
  w->show();
  QApplication::setActiveWindow(w);
  QLineEdit* field = w->tolerance();
  field->setFocus();
  QApplication::processEvents();
  // The commands need a focused field to act on, and some platforms, such as one without a
  // display, may grant none.
  if (QApplication::focusWidget() != field) GTEST_SKIP() << "no keyboard focus on this platform";
  field->setText("2.50");
  w->menu_bar()->EditSelectAll()->trigger();
  EXPECT_EQ(field->selectedText(), "2.50");
  w->menu_bar()->EditClear()->trigger();
  EXPECT_EQ(field->text(), "");
  // One undo has to bring back the whole deleted selection.
  w->menu_bar()->EditUndo()->trigger();
  EXPECT_EQ(field->text(), "2.50");
}
