// The joining window: its fresh state, the option interlocks (nested change propagation), the
// captions and the help text.
#include "join_test_support.h"

#include "help/help_join.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/window_registry.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>

namespace {

using JoinWindow = JoinTest;

// isVisibleTo() asks whether the widget would appear if its window did, so the answer turns on
// hidden flags up to the window and not on the window being on screen.
bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }

} // namespace

TEST_F(JoinWindow, OpensFresh) {
  join* w = open();
  EXPECT_EQ(w->windowTitle(), "Join Pages");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(w->TabPanel1->tabText(0), "JOIN PAGES");
  EXPECT_EQ(w->action_button->text(), "Join Pages");
  EXPECT_EQ(w->jpages->text(), "");
  EXPECT_TRUE(w->jpages->isEnabled());
  EXPECT_TRUE(w->hor_ver(0)->isChecked());
  EXPECT_EQ(w->sindex, 0);
  for (measure* f : {w->gutter, w->bleed, w->bleed_len}) EXPECT_EQ(f->text(), "0");
  EXPECT_FALSE(w->facing->isChecked());
  // The cover box starts enabled although facing is unticked; only a later unticking of facing
  // disables it, as Interlocks checks.
  EXPECT_TRUE(w->cover->isEnabled());
  // Cut marks start black, never in "None" read as an invisible white.
  EXPECT_EQ(w->stroke_color_picker->currentText(), "Black");
  EXPECT_EQ(w->stroke_col->text(), "0 0 0 1");
  EXPECT_FALSE(w->pdf_file->isEnabled());
  EXPECT_FALSE(w->progress->isVisible());
  // The list's type is spelled out because the members are pointers to different widget classes,
  // from which a bare braced list cannot deduce one element type.
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           w->constant_start, w->constant_end, w->right_left, w->left_right, w->template_, w->template_f,
           w->template_oe, w->template_oe_f, w->hor_ver(2), w->stroke_col, w->mpages, w->Label24, w->Label25,
           w->Label26, w->script_button})
    EXPECT_FALSE(shown(hidden)) << hidden->metaObject()->className();
  for (QWidget* visible : std::initializer_list<QWidget*>{w->jpages, w->facing, w->cover, w->hor_ver(0), w->hor_ver(1),
                                                         w->stroke_color_picker, w->gutter, w->bleed, w->bleed_len})
    EXPECT_TRUE(shown(visible));
  // In button text Qt reads a single "&" as a shortcut marker, so the doubled one is what displays
  // as "Right & Left".
  EXPECT_EQ(w->right_left->text(), "Right && Left");
  // Only the first 24 characters are compared, letter for letter, so the expected spelling has to
  // stay the same as the label's.
  EXPECT_EQ(w->Label22->text().left(24), "You can specifiy rotatio");
  EXPECT_TRUE(w->Label21->text().contains("1,3 & 4"));
  EXPECT_EQ(w->unit_label(0)->text(), "mm");
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
}

TEST_F(JoinWindow, UnitLabelsFollowThePreferredUnitAndEachOpeningStartsAfresh) {
  Module1::pref_unit = "in";
  join* w = open();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in");
  w->facing->setChecked(true);
  w->gutter->setText("3");
  w->close();
  delete w;
  w = open();
  EXPECT_FALSE(w->facing->isChecked());
  EXPECT_EQ(w->gutter->text(), "0");
  EXPECT_FALSE(Module1::openwindows.isEmpty());
  // Closing without deleting must be enough to drop the entry, and the empty list also shows that
  // the first window left none behind.
  w->close();
  EXPECT_TRUE(Module1::openwindows.isEmpty());
}

// One window runs through the whole sequence, so each block starts from the state the block before
// left; moving or removing a step changes what later checks see.
TEST_F(JoinWindow, Interlocks) {
  join* w = open();
  // Pairs only for exactly "2".
  w->jpages->setText("2");
  EXPECT_TRUE(w->right_left->isEnabled());
  EXPECT_TRUE(w->left_right->isEnabled());
  w->left_right->setChecked(true);
  w->right_left->setChecked(true);
  EXPECT_FALSE(w->left_right->isChecked());
  // "20" begins with the accepted text and " 2" below has the same numeric value, so together they
  // rule out a prefix match and a trimmed or numeric comparison. right_left is still ticked here,
  // which shows that disabling also unticks.
  w->jpages->setText("20");
  EXPECT_FALSE(w->right_left->isEnabled());
  EXPECT_FALSE(w->right_left->isChecked());
  w->jpages->setText(" 2");
  EXPECT_FALSE(w->left_right->isEnabled());

  // Direction captions.
  w->hor_ver(1)->setChecked(true);
  EXPECT_EQ(w->sindex, 1);
  EXPECT_EQ(w->left_right->text(), "Top && Bottom");
  EXPECT_EQ(w->right_left->text(), "Bottom && Top");

  // Facing: empties and disables the layout, offers the cover, selects Horizontal.
  w->jpages->setText("3");
  w->facing->setChecked(true);
  EXPECT_EQ(w->jpages->text(), "");
  EXPECT_FALSE(w->jpages->isEnabled());
  EXPECT_TRUE(w->cover->isEnabled());
  EXPECT_TRUE(w->hor_ver(0)->isChecked());
  EXPECT_EQ(w->sindex, 0);
  // Horizontal is imposed only at the moment facing is ticked: choosing Vertical afterwards is
  // allowed and leaves facing on.
  w->hor_ver(1)->setChecked(true);
  EXPECT_TRUE(w->facing->isChecked());
  w->cover->setChecked(true);
  w->facing->setChecked(false);
  EXPECT_TRUE(w->jpages->isEnabled());
  EXPECT_FALSE(w->cover->isEnabled());
  EXPECT_FALSE(w->cover->isChecked());

  // A constant option ticked while facing is ticked: facing's unticking enables the layout again.
  w->facing->setChecked(true);
  w->constant_start->setChecked(true);
  EXPECT_FALSE(w->facing->isChecked());
  EXPECT_TRUE(w->jpages->isEnabled());
  EXPECT_EQ(w->jpages->text(), "");
  // This time facing is already off, so no nested unticking enables the layout, and it ends
  // disabled. Unticking constant_end does not enable it again either.
  w->constant_end->setChecked(true);
  EXPECT_FALSE(w->constant_start->isChecked());
  EXPECT_FALSE(w->jpages->isEnabled());
  w->constant_end->setChecked(false);
  EXPECT_FALSE(w->jpages->isEnabled());

  // Merge options.
  w->template_->setChecked(true);
  EXPECT_FALSE(w->constant_end->isChecked());
  EXPECT_TRUE(w->hor_ver(2)->isChecked());
  EXPECT_EQ(w->sindex, 2);
  EXPECT_EQ(w->left_right->text(), "Back && Front");
  EXPECT_EQ(w->right_left->text(), "Front && Back");
  EXPECT_EQ(w->jpages->text(), "1");
  EXPECT_FALSE(w->jpages->isEnabled());
  EXPECT_TRUE(shown(w->mpages));
  EXPECT_TRUE(shown(w->Label26));
  // Typed so that the empty text checked below shows the switch between merge options resets the
  // field.
  w->mpages->setText("Odd");
  w->template_f->setChecked(true);  // template's unticking runs first, then template_f's own steps
  EXPECT_FALSE(w->template_->isChecked());
  EXPECT_TRUE(w->hor_ver(2)->isChecked());
  EXPECT_TRUE(shown(w->mpages));
  EXPECT_EQ(w->mpages->text(), "");
  w->template_oe->setChecked(true);
  EXPECT_FALSE(shown(w->mpages));
  EXPECT_TRUE(w->hor_ver(2)->isChecked());
  // No other merge option takes over here, so the direction falls back to Horizontal with its
  // captions. In the switches above, the newly ticked option has to keep hor_ver(2) selected.
  w->template_oe->setChecked(false);
  EXPECT_TRUE(w->hor_ver(0)->isChecked());
  EXPECT_EQ(w->left_right->text(), "Left && Right");

  // The colour chooser writes the hidden colour text.
  struct { const char* row; const char* text; } colours[] = {
      {"Random", "Random"}, {"None", "None"}, {"Black", "0 0 0 1"}, {"Gradient", "Gradient"}};
  // The picker starts at Black, so beginning with Random makes each row a real change from the one
  // before. Black alone is written as four ink amounts; the others pass on their names.
  for (const auto& c : colours) {
    w->stroke_color_picker->set_color(c.row);
    EXPECT_EQ(w->stroke_col->text(), c.text);
  }
}

TEST_F(JoinWindow, HelpTextMatchesTheCaptionsAndTheLauncherReachesTheWindow) {
  EXPECT_TRUE(window_registry::available("join"));  // the launcher's button enables itself by this
  join* w = open();
  const QString help = QString::fromUtf8(help_join::text);
  // Captions are read from the live window, so rewording one of these without the help text fails
  // here; differences in case are accepted.
  for (const QString& caption : {w->facing->text(), w->cover->text(), w->hor_ver(0)->text(), w->hor_ver(1)->text(),
                                 w->Label20->text(), w->Label23->text(), w->Label27->text(), w->Label28->text()})
    EXPECT_TRUE(help.contains(caption, Qt::CaseInsensitive)) << caption.toStdString();
}
