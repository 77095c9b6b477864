// The resize window's opening state and its option handlers: page choice, margin Return, page
// shortcuts, bleed, fill, font size and the set-size mode switch with its size options and anchors.
#include "resize_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

namespace {

// Adds nothing to the base, and only gives these tests a suite name of their own.
class ResizeWindow : public ResizeTest {};

} // namespace

TEST_F(ResizeWindow, OpensInMarginModeWithAllPages) {
  // Replaces the pt set by the base class, and must come before the window opens for its unit
  // labels to show it.
  Module1::pref_unit = "cm";
  resize* w = open();
  EXPECT_TRUE(w->sides(2)->isChecked());
  EXPECT_TRUE(w->anchor(4)->isChecked());
  // The middle anchor button is checked already, but the index stays 0 until the set-size mode is
  // switched on and makes it 4.
  EXPECT_EQ(w->anchor_index, 0);
  for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) EXPECT_EQ(f->text(), "");
  EXPECT_EQ(w->font_size->text(), "10");
  EXPECT_EQ(w->fill_color_picker->currentText(), "White");
  EXPECT_EQ(w->fill_col->text(), "0 0 0 0");
  EXPECT_EQ(w->Label13->text(), "cm");
  EXPECT_EQ(w->Label15->text(), "cm");
  EXPECT_EQ(w->action_button->text(), "Resize Pages");
  EXPECT_EQ(w->TabPanel1->tabText(0), "RESIZE PAGES");
  // The casts give the list one element type. A braced list of different pointer types would not
  // compile in a range-based for.
  for (QWidget* hidden : {static_cast<QWidget*>(w->max), static_cast<QWidget*>(w->min),
                          static_cast<QWidget*>(w->anchor_box), static_cast<QWidget*>(w->pg_no),
                          static_cast<QWidget*>(w->pg_label), static_cast<QWidget*>(w->mixed_alignments),
                          static_cast<QWidget*>(w->fill_col), static_cast<QWidget*>(w->progress),
                          static_cast<QWidget*>(w->script_button)})
    EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
  EXPECT_TRUE(w->Label12->isVisible());
  EXPECT_FALSE(w->pdf_file->isEnabled());
  // "Selected" stands leftmost although its index is the highest.
  EXPECT_LT(w->sides(3)->x(), w->sides(0)->x());
}

TEST_F(ResizeWindow, PageChoiceAndShortcuts) {
  resize* w = open();
  w->sides(3)->setChecked(true);
  EXPECT_EQ(w->pg_no->text(), "1");
  EXPECT_TRUE(w->pg_no->isVisible());
  EXPECT_TRUE(w->pg_label->isVisible());
  struct Case {
    const char *typed, *kept;
  } cases[] = {{"r", "Right,Left"}, {"L", "Right,Left"}, {"b", "Bottom,Top"}, {"T", "Bottom,Top"},
               {"RL", "RL"},        {"1,R", "1,R"}};
  // A lone letter, in either case, is completed to its pair as soon as it stands in the field.
  // Longer texts such as "RL" or "1,R" stay as typed.
  for (const Case& c : cases) {
    w->pg_no->setText(c.typed);
    EXPECT_EQ(w->pg_no->text(), c.kept) << c.typed;
  }
  w->sides(0)->setChecked(true);
  // The hidden field still carries the choice as a word.
  EXPECT_EQ(w->pg_no->text(), "Odd");
  EXPECT_FALSE(w->pg_no->isVisible());
}

TEST_F(ResizeWindow, ReturnCopiesAMarginToTheOtherThree) {
  resize* w = open();
  w->leftm->setText("3.00");
  // Any other key must leave the three other fields alone.
  w->margin_KeyDown(w->leftm, Qt::Key_A);
  EXPECT_EQ(w->topm->text(), "");
  w->margin_KeyDown(w->leftm, Qt::Key_Return);
  for (measure_n* f : {w->topm, w->bottomm, w->rightm}) EXPECT_EQ(f->text(), "3.00");
  // A real Return pressed in a field reaches the handler.
  w->rightm->setText("4.00");
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  // sendEvent delivers the key before it returns, so the fields can be checked right away.
  QCoreApplication::sendEvent(w->rightm, &ret);
  for (measure_n* f : {w->topm, w->bottomm, w->leftm}) EXPECT_EQ(f->text(), "4.00");
  // An empty margin is copied like any other text, so Return here clears the other three.
  w->bottomm->setText("");
  w->margin_KeyDown(w->bottomm, Qt::Key_Return);
  for (measure_n* f : {w->topm, w->leftm, w->rightm}) EXPECT_EQ(f->text(), "");
}

TEST_F(ResizeWindow, BleedFillAndFontSize) {
  resize* w = open();
  // Ticked first so that the bleed option has a mode to switch off.
  w->set_size->setChecked(true);
  w->as_bleed->setChecked(true);
  EXPECT_FALSE(w->set_size->isChecked());
  for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) EXPECT_EQ(f->text(), "5.67");
  EXPECT_FALSE(w->fill_color_picker->isVisible());
  EXPECT_FALSE(w->fill_label->isVisible());
  // A field edited after ticking is cleared along with the rest when the tick goes.
  w->topm->setText("9");
  w->as_bleed->setChecked(false);
  for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) EXPECT_EQ(f->text(), "");
  EXPECT_TRUE(w->fill_color_picker->isVisible());
  EXPECT_EQ(w->fill_color_picker->currentText(), "White");

  w->fill_color_picker->set_color("Random");
  // The field takes the word itself here, where White gave four numbers.
  EXPECT_EQ(w->fill_col->text(), "Random");
  w->desc->setText("caption");
  // Emptying the size also drops the caption, and entering a new size does not bring it back.
  w->font_size->setText("");
  EXPECT_EQ(w->desc->text(), "");
  w->font_size->setText("12");
  EXPECT_EQ(w->desc->text(), "");
}

TEST_F(ResizeWindow, SetSizeModeSwitch) {
  resize* w = open();
  // Two different values show which fields the switch clears: the hidden top margin keeps its "1",
  // while the left field, now the width, is emptied.
  w->topm->setText("1");
  w->leftm->setText("2");
  // A choice other than All Pages, to show that the switch puts it back to All.
  w->sides(3)->setChecked(true);
  w->set_size->setChecked(true);
  EXPECT_EQ(w->label_left->text(), "Width");
  EXPECT_EQ(w->label_right->text(), "Height");
  EXPECT_FALSE(w->topm->isVisible());
  EXPECT_EQ(w->topm->text(), "1");
  EXPECT_EQ(w->leftm->text(), "");
  EXPECT_TRUE(w->anchor_box->isVisible());
  EXPECT_TRUE(w->max->isVisible());
  EXPECT_EQ(w->anchor_index, 4);
  EXPECT_TRUE(w->sides(2)->isChecked());
  EXPECT_TRUE(w->Label12->isVisible());

  // Size options: exclusive, shown in both fields, fields disabled.
  w->min->setChecked(true);
  EXPECT_EQ(w->leftm->text(), "min");
  EXPECT_EQ(w->rightm->text(), "min");
  EXPECT_FALSE(w->rightm->isEnabled());
  // Ticked while min is still on, so the handler has to clear the other box without wiping the
  // text just set.
  w->max->setChecked(true);
  EXPECT_FALSE(w->min->isChecked());
  EXPECT_EQ(w->leftm->text(), "max");
  EXPECT_FALSE(w->leftm->isEnabled());
  // With neither option ticked the fields are empty and can be typed in again.
  w->max->setChecked(false);
  EXPECT_EQ(w->leftm->text(), "");
  EXPECT_TRUE(w->leftm->isEnabled());

  // Moves off the default 4, so that a kept anchor and a reset one can be told apart below.
  w->anchor(8)->setChecked(true);
  EXPECT_EQ(w->anchor_index, 8);
  // Disables the fields just before leaving the mode, which then has to enable them again.
  w->max->setChecked(true);
  w->set_size->setChecked(false);
  EXPECT_EQ(w->label_left->text(), "Left");
  // This also clears the top margin's "1", which had survived the switch into the mode.
  for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) {
    EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(f->isEnabled());
  }
  EXPECT_FALSE(w->anchor_box->isVisible());
  EXPECT_EQ(w->anchor_index, 8);
  EXPECT_TRUE(w->max->isChecked()) << "the hidden tick stays";
  // The reset happens on entering the mode, not on leaving it: the tick and anchor 8 last until
  // here, then go back to unticked and 4.
  w->set_size->setChecked(true);
  EXPECT_FALSE(w->max->isChecked());
  EXPECT_EQ(w->anchor_index, 4);
  EXPECT_TRUE(w->anchor(4)->isChecked());
  EXPECT_FALSE(w->mixed_alignments->isChecked());
}
