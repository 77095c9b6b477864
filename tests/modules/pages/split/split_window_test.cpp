// The split window: its opening state and the rules of the parts list, the direction, the pages
// and the stamp.
#include "split_test_support.h"

#include "help/help_split.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using SplitWindow = SplitTest;

// The caption of the list's first column, which changes with the value type.
QString heading(split* w) { return w->parts->horizontalHeaderItem(0)->text(); }

} // namespace

TEST_F(SplitWindow, OpensWithPartsAndAllPages) {
  // Set before the window opens, since the captions checked below take their unit from it.
  Module1::pref_unit = "in";
  split* w = open();
  EXPECT_EQ(w->windowTitle(), "Split Pages");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(w->TabPanel1->tabText(0), "SPLIT PAGES");
  EXPECT_EQ(w->action_button->text(), "Split Pages");
  EXPECT_EQ(w->val_type_button(2)->text(), "Value (in)");
  EXPECT_EQ(w->olap_mlabel->text(), "in");
  EXPECT_EQ(w->unit_label->text(), "in");
  EXPECT_TRUE(w->val_type_button(0)->isChecked());
  EXPECT_EQ(heading(w), "Parts");
  EXPECT_EQ(w->part_rows(), QStringList({"1", "1"}));
  EXPECT_EQ(w->split_into->text(), "2");
  EXPECT_FALSE(w->split_into->isReadOnly());
  EXPECT_TRUE(w->cover->isEnabled());
  // Asks whether the label itself is hidden within the window, whatever the state of the window on
  // screen.
  EXPECT_FALSE(w->ignore_label->isVisibleTo(w));
  EXPECT_TRUE(w->sides(2)->isChecked());
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_FALSE(w->ignore_other_pages->isEnabled());
  EXPECT_TRUE(w->direction(0)->isChecked());
  EXPECT_FALSE(w->direction(1)->isChecked());
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_EQ(w->ignore_label1->text(), "For Value type, a \"?\" means remaining part");
  EXPECT_EQ(w->Label13->text(), "[filename], [page], [date] for substitution");
  EXPECT_EQ(w->olap->text(), "0");
  EXPECT_EQ(w->margin->text(), "0");
  EXPECT_EQ(w->font_size->text(), "10");
}

TEST_F(SplitWindow, ValueTypesCountAndCover) {
  split* w = open();
  // The cover needs a count of exactly 2: "2.5" also yields two rows but leaves it disabled.
  // Empty, negative and non-numeric counts empty the list.
  struct Case { const char* count; QStringList rows; bool cover_enabled; };
  const Case counts[] = {
      {"3", {"1", "1", "1"}, false}, {"2", {"1", "1"}, true}, {"2.5", {"1", "1"}, false},
      {"", {}, false},               {"-4", {}, false},        {"x", {}, false},
  };
  for (const Case& c : counts) {
    w->split_into->setText(c.count);
    EXPECT_EQ(w->part_rows(), c.rows) << c.count;
    EXPECT_EQ(w->cover->isEnabled(), c.cover_enabled) << c.count;
    EXPECT_FALSE(w->cover->isChecked());
  }
  // A count above the bound leaves the list alone.
  w->split_into->setText("2");
  // Starting from 2 makes the refusal visible: the two rows survive, where a count that was merely
  // invalid would have emptied the list.
  w->split_into->setText("100000000");
  EXPECT_EQ(w->part_rows().size(), 2);

  // Percentages start as two halves. The count becomes read-only because the rows now determine
  // it, and the cover is disabled although there are two rows.
  w->val_type_button(1)->setChecked(true);
  EXPECT_EQ(heading(w), "Percentage");
  EXPECT_EQ(w->part_rows(), QStringList({"50", "50"}));
  EXPECT_TRUE(w->split_into->isReadOnly());
  EXPECT_FALSE(w->cover->isEnabled());
  EXPECT_TRUE(w->ignore_label->isVisibleTo(w));
  // A new percentage row is offered what is left of 100. The halves already use it up, so it gets
  // 0.
  w->add_part_Action();
  EXPECT_EQ(w->part_rows().last(), "0");
  w->set_part_text(0, "30");
  w->set_part_text(1, "30.5");
  w->set_part_text(2, "20");
  // The rows add up to 80.5, which leaves 19.5; the new row gets the whole number 19.
  w->add_part_Action();
  EXPECT_EQ(w->part_rows().last(), "19");
  w->clear_parts_Action();
  EXPECT_EQ(w->part_rows(), QStringList({"50", "50"}));

  // Under Value the list starts empty with a blank count, since no length can be assumed. Each
  // added row is a "?" until a length is entered.
  w->val_type_button(2)->setChecked(true);
  EXPECT_EQ(heading(w), "Value");
  EXPECT_TRUE(w->part_rows().isEmpty());
  EXPECT_EQ(w->split_into->text(), "");
  w->add_part_Action();
  EXPECT_EQ(w->part_rows(), QStringList({"?"}));
  // A single part has no neighbour to overlap, so the field appears with the second row and goes
  // again when one row is left.
  EXPECT_FALSE(w->olap->isVisibleTo(w));
  w->add_part_Action();
  EXPECT_TRUE(w->olap->isVisibleTo(w));
  EXPECT_EQ(w->olap->text(), "0");

  // "-": the current row goes, the last row becomes current; nothing on an empty list.
  w->crow = 0;
  w->del_part_Action();
  EXPECT_EQ(w->part_rows().size(), 1);
  EXPECT_FALSE(w->olap->isVisibleTo(w));
  // The first of these calls removes the remaining row, which became current after the last
  // deletion; the second meets an empty list and must do nothing.
  w->del_part_Action();
  w->del_part_Action();
  EXPECT_TRUE(w->part_rows().isEmpty());
  // A current row the list no longer has removes nothing.
  w->val_type_button(0)->setChecked(true);
  // The index is kept apart from the list and can be out of date. With two rows, 7 is out of
  // range, so the deletion must leave both in place, while 1 removes the second.
  w->crow = 7;
  w->del_part_Action();
  EXPECT_EQ(w->part_rows(), QStringList({"1", "1"}));
  w->crow = 1;
  w->del_part_Action();
  EXPECT_EQ(w->part_rows(), QStringList({"1"}));

  // A user's cell edit makes the count follow the rows (and, under Parts, rebuilds them).
  w->split_into->setText("1");
  w->add_part_Action();
  EXPECT_EQ(w->part_rows(), QStringList({"1", "1"}));
  // Setting the item's text raises the table's change signal, as a finished edit does. The count
  // is set to 2 from the rows, and under Parts that rebuilds them as equal shares, so the 5 is
  // lost.
  w->parts->item(0, 0)->setText("5");  // as an edit commits
  EXPECT_EQ(w->split_into->text(), "2");
  EXPECT_EQ(w->part_rows(), QStringList({"1", "1"}));
}

TEST_F(SplitWindow, DirectionPagesAndStamp) {
  split* w = open();
  // The two direction buttons are reused with new captions, and the default moves with them: the
  // second button (T-B) for vertical, the first (L-R) for horizontal.
  w->hor_ver(1)->setChecked(true);
  EXPECT_EQ(w->direction(0)->text(), "B-T");
  EXPECT_FALSE(w->direction(0)->isChecked());
  EXPECT_EQ(w->direction(1)->text(), "T-B");
  EXPECT_TRUE(w->direction(1)->isChecked());
  EXPECT_EQ(w->margin_label->text(), "Side Margin");
  // Clearing one direction selects the other, so the window is not left without a direction.
  w->direction(1)->setChecked(false);
  EXPECT_TRUE(w->direction(0)->isChecked());
  w->direction(1)->setChecked(true);
  EXPECT_FALSE(w->direction(0)->isChecked());
  // Going back to horizontal selects L-R again even though the second button was checked just
  // before; the choice is reset, not carried over.
  w->hor_ver(0)->setChecked(true);
  EXPECT_EQ(w->direction(0)->text(), "L-R");
  EXPECT_TRUE(w->direction(0)->isChecked());
  EXPECT_EQ(w->margin_label->text(), "Bottom Margin");

  // Button 0 shows its choice as a fixed word in the page field, which stays locked. Button 3
  // opens the field for typing and must empty it first, or "Odd" would remain as if typed.
  w->sides(0)->setChecked(true);
  EXPECT_EQ(w->pg_no->text(), "Odd");
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_TRUE(w->ignore_other_pages->isEnabled());
  w->sides(3)->setChecked(true);
  EXPECT_EQ(w->pg_no->text(), "");
  EXPECT_TRUE(w->pg_no->isEnabled());
  w->ignore_other_pages->setChecked(true);
  // Button 2 takes all pages, so there are no others to ignore; the box is cleared as well as
  // disabled, and an earlier tick cannot linger.
  w->sides(2)->setChecked(true);
  EXPECT_FALSE(w->ignore_other_pages->isChecked());
  EXPECT_FALSE(w->ignore_other_pages->isEnabled());

  // The stamp is drawn in the margin, so entering a text while the margin is 0 makes room for it.
  // A margin that is already set, like the 3 below, is left alone by later typing.
  w->desc->setText("x");
  EXPECT_EQ(w->margin->text(), "5.00");
  w->margin->setText("3");
  w->desc->setText("xy");
  EXPECT_EQ(w->margin->text(), "3");
  w->margin->setText(" ");
  EXPECT_EQ(w->desc->text(), "xy");
  // A blank margin keeps the text, but an empty font size clears it. The margin is tried first
  // because the text must still be there for the second check to prove anything.
  w->font_size->setText("");
  EXPECT_EQ(w->desc->text(), "");
}

TEST_F(SplitWindow, HelpTextMatchesTheCaptionsAndTheLauncherReachesTheWindow) {
  EXPECT_TRUE(window_registry::available("split"));
  split* w = open();
  const QString help = QString::fromUtf8(help_split::text);
  // Captions are read from the live window, so renaming a control without changing the help text
  // fails here.
  for (const QString& caption : {w->cover->text(), w->ignore_other_pages->text(), w->action_button->text()})
    EXPECT_TRUE(help.contains(caption)) << caption.toStdString();
  EXPECT_FALSE(help.contains("25 %, 50 % and 25 %"));  // under Parts every part is equal
}
