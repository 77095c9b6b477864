// The N-up window's opening state, presets, units, switch and option rules.
#include "ups_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/dialogs/get_input.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// Returns the row texts in display order, so comparing the result with a literal list checks
// names, order and row count at once. A combo box with no rows gives an empty list.
QStringList rows_of(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}


} // namespace

using UpsWindow = UpsTest;

// Pins the state with no sheet or plate setting stored: each list holds just its fixed first row,
// the Custom sizes fill the fields in millimetres, and the boxes start as listed. A change to a
// default in the window has to be matched here.
TEST_F(UpsWindow, OpensOnCustomWithoutPresets) {
  ups* w = open();
  EXPECT_EQ(w->windowTitle(), "MULTIPLE COPIES");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_EQ(w->TabPanel1->tabText(0), "MULTIPLE COPIES");
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
  EXPECT_EQ(w->action_button->text(), "Impose Pages");
  EXPECT_FALSE(w->pdf_file->isEnabled());
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_FALSE(w->script_button->isVisible());
  EXPECT_TRUE(w->Timer1->isSingleShot());
  EXPECT_EQ(w->Timer1->interval(), 100);

  EXPECT_EQ(rows_of(w->set_names), QStringList({"Custom"}));
  EXPECT_EQ(rows_of(w->plate_names), QStringList({"None"}));
  EXPECT_EQ(w->sh_wd->text(), "320.00");
  EXPECT_EQ(w->sh_ht->text(), "475.00");
  EXPECT_EQ(w->prt_wd->text(), "310.00");
  EXPECT_EQ(w->prt_ht->text(), "450.00");
  EXPECT_EQ(w->bleed->text(), "0.00");
  EXPECT_EQ(w->bleed_length->text(), "1.00");
  EXPECT_EQ(w->bleed_offset->text(), "1.00");
  EXPECT_EQ(w->cut_color_picker->currentText(), "Black");
  EXPECT_EQ(w->cut_mark_color->text(), "0 0 0 1");
  EXPECT_EQ(w->job_color_picker->currentText(), "None");
  EXPECT_EQ(w->job_color->text(), "None");
  EXPECT_EQ(w->r_offset->text(), "3.00");
  EXPECT_EQ(w->opa_dia->text(), "4.00");
  EXPECT_EQ(w->s_margin->text(), "3.00");
  EXPECT_EQ(w->t_margin->text(), "12.50");
  EXPECT_EQ(w->w_margin->text(), "2.00");
  EXPECT_EQ(w->fold_h->text(), "0");
  EXPECT_EQ(w->fold_v->text(), "0");
  EXPECT_EQ(w->job_desc_size->text(), "10");
  EXPECT_EQ(w->plate_desc_size->text(), "36");
  EXPECT_EQ(w->auto_rotate->text(), "Auto Rotate");
  // The doubled ampersand is Qt's escape: the box shows a single one, while text() returns the
  // caption as it was set. A single ampersand would turn the next character into a shortcut key.
  EXPECT_EQ(w->turn->text(), "Work && Turn");
  EXPECT_EQ(w->plate_label->text(), "");
  EXPECT_EQ(w->unit->currentIndex(), 0);
  // check_states compares the named controls with a compact code and returns an empty string when
  // all agree; otherwise its text appears in the failure. In the code, + and - stand for ticked
  // and unticked, e and d for enabled and disabled, v and h for visible and hidden, and 0 for an
  // empty field. So auto=-eh means unticked, enabled and hidden.
  EXPECT_EQ(check_states(w,
                         "rows=e0 columns=e0 xg=e0 yg=e0 left_margin=e0 bottom_margin=e0 "
                         "cut_marks=+ev duplex=+ev auto_rotate=+ev inner=-ev flip_back=-ev head=-ev mixed=-ev "
                         "turn=-ev tumble=-ev opa=-ev lmark=-ev r_mark=-h sheet_centre=-h fill_blanks=-h "
                         "auto=-eh fit_page=-h side_lay=-dh sheet_outline=-dh top_strip=-h percent=-ev "
                         "plate_desc=d0 plate_desc_size=d"),
            "");
  for (int i = 0; i < 12; ++i) {
    // ASSERT rather than EXPECT, because the next lines dereference the label and a null one would
    // crash the whole run.
    ASSERT_NE(w->unit_label(i), nullptr) << i;
    EXPECT_EQ(w->unit_label(i)->Index, i);
    EXPECT_EQ(w->unit_label(i)->text(), "mm");
  }
  // Valid label indexes run from 0 to 11; one step outside at either end must give null rather
  // than some other label.
  EXPECT_EQ(w->unit_label(12), nullptr);
  EXPECT_EQ(w->unit_label(-1), nullptr);
  EXPECT_FALSE(w->unit_label(11)->isVisible());
  EXPECT_TRUE(w->job_desc->isEnabled());
  // These controls exist and hold values although they are not shown, which is why other tests can
  // still drive the unit list, the plate list and the colour fields from code.
  for (QWidget* hidden : std::initializer_list<QWidget*>{w->unit, w->Label2, w->plate_names, w->Label36, w->Label37,
                                                         w->PushButton6, w->PushButton7, w->Label40, w->job_color_picker,
                                                         w->job_color, w->cut_mark_color, w->r_offset})
    EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
}

// With settings stored, the window opens on the first sheet setting rather than on Custom, while
// the plate list stays on None. The A3 lengths are in inches and the window shows millimetres, so
// 12 becomes 12 x 25.4 = 304.80 and the negative offset -0.1 becomes -2.54.
TEST_F(UpsWindow, OpensOnTheFirstSheetSetting) {
  add_sheet("A3", {"type:sheet", "pref_unit:in", "sh_wd:12", "sh_ht:18", "prt_wd:11", "prt_ht:17", "bleed:0.5",
                   "bleed_length:0.25", "bleed_offset:-0.1", "left_margin:", "bottom_margin:1",
                   "cut_mark_color:Cyan"});
  // B2 gives a sheet width only. The end of the test uses it to show that a preset with few lines
  // still releases the size fields.
  add_sheet("B2", {"pref_unit:mm", "sh_wd:500"});
  add_plate("SM52", {"pref_unit:mm", "pl_wd:520", "pl_ht:400", "pl_o:10", "pl_g:12"});
  ups* w = open();
  EXPECT_EQ(rows_of(w->set_names), QStringList({"Custom", "A3", "B2"}));
  EXPECT_EQ(rows_of(w->plate_names), QStringList({"None", "SM52"}));
  EXPECT_EQ(w->set_names->currentText(), "A3");
  EXPECT_EQ(w->plate_names->currentText(), "None");
  EXPECT_EQ(w->sh_wd->text(), "304.80");
  EXPECT_EQ(w->sh_ht->text(), "457.20");
  EXPECT_EQ(w->prt_wd->text(), "279.40");
  EXPECT_EQ(w->prt_ht->text(), "431.80");
  EXPECT_EQ(w->bleed->text(), "12.70");
  EXPECT_EQ(w->bleed_length->text(), "6.35");
  EXPECT_EQ(w->bleed_offset->text(), "-2.54");
  // An empty value in the setting leaves the field empty; it is not turned into 0.00.
  EXPECT_EQ(w->left_margin->text(), "");
  EXPECT_EQ(w->bottom_margin->text(), "25.40");
  EXPECT_EQ(w->cut_color_picker->currentText(), "Cyan");
  EXPECT_EQ(w->cut_mark_color->text(), "1 0 0 0");
  EXPECT_EQ(check_states(w, "auto=-d"), "");

  // Choosing Custom enables Auto Sheet Size; a named preset disables it again, also when ticked.
  w->set_names->setCurrentIndex(0);
  EXPECT_EQ(w->prt_wd->text(), "310.00");
  EXPECT_EQ(check_states(w, "auto=-e"), "");
  // Both counts are filled first because Auto Sheet Size refuses the tick without them.
  w->rows->setText("2");
  w->columns->setText("3");
  w->auto_->setChecked(true);
  w->set_names->setCurrentIndex(2);
  EXPECT_EQ(w->sh_wd->text(), "500.00");
  // Moving to B2 unticks and disables Auto Sheet Size, makes the size fields editable again and
  // empties both counts.
  EXPECT_EQ(check_states(w, "auto=-d sh_wd=e sh_ht=e prt_wd=e rows=0 columns=0"), "");
}

TEST_F(UpsWindow, OpensInThePreferredUnit) {
  // The unit has to be set before open(), since the opening values are converted while the window
  // is being set up.
  Module1::pref_unit = "in";
  ups* w = open();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in") << i;
  // The millimetre defaults are divided by 25.4 and rounded to two decimals: 320 gives 12.598,
  // shown as 12.60, and 450 gives 17.717, shown as 17.72.
  EXPECT_EQ(w->sh_wd->text(), "12.60");
  EXPECT_EQ(w->sh_ht->text(), "18.70");
  EXPECT_EQ(w->prt_wd->text(), "12.20");
  EXPECT_EQ(w->prt_ht->text(), "17.72");
  EXPECT_EQ(w->r_offset->text(), "0.12");
  EXPECT_EQ(w->opa_dia->text(), "0.16");
  EXPECT_EQ(w->t_margin->text(), "0.49");
  EXPECT_EQ(w->w_margin->text(), "0.08");
}

TEST_F(UpsWindow, EachOpeningStartsAfresh) {
  // A QPointer turns null if the window is destroyed, so the delete below is harmless whether or
  // not closing has already freed the object.
  QPointer<ups> first = open();
  EXPECT_EQ(ups::instance(), first.data());
  first->rows->setText("4");
  first->turn->setChecked(true);
  first->close();
  // Closing must take the name out of the list of open windows, before the object itself is
  // deleted.
  EXPECT_FALSE(Module1::openwindows.contains("ups"));
  delete first.data();
  ups* second = open();
  EXPECT_EQ(second->rows->text(), "");
  EXPECT_FALSE(second->turn->isChecked());
  // Working values kept in the window object must start empty too, not just the visible fields.
  EXPECT_EQ(second->p_w.size(), 0);
  EXPECT_EQ(second->ocol, 0);
}

// Click sequences from the open state and the states that must follow them.
TEST_F(UpsWindow, PlacementAndTurningRules) {
  // In clicks, a name with + ticks that box and with - unticks it, from left to right. Order
  // matters: centre_page+ turn+ ends with centre_page unticked, while turn+ centre_page+ leaves
  // both ticked. Unticking does not always undo: after inner+ cut_marks- cut_marks+, inner stays
  // unticked, and after turn+ centre_page+ turn-, sheet_centre is hidden although centre_page is
  // still ticked.
  struct Case {
    const char* clicks;
    const char* expected;
  } cases[] = {
      {"centre_page+", "xg=d0 yg=d0 left_margin=d0 bottom_margin=d0 inner=+ sheet_centre=+v equal_margins=-"},
      {"centre_page+ centre_page-", "xg=e0 yg=e0 left_margin=e bottom_margin=e inner=- sheet_centre=-h"},
      {"equal_margins+", "xg=d0 left_margin=d0 inner=+ sheet_centre=-h centre_page=-"},
      {"equal_margins+ equal_margins-", "xg=e left_margin=e bottom_margin=e inner=-"},
      // Switching straight from one to the other: the newly ticked box's rule stands.
      {"centre_page+ equal_margins+", "centre_page=- equal_margins=+ xg=d yg=d left_margin=d bottom_margin=d inner=+ "
                                      "sheet_centre=-h"},
      {"equal_margins+ centre_page+", "equal_margins=- centre_page=+ xg=d left_margin=d inner=+ sheet_centre=+v"},
      {"centre_page+ turn+", "centre_page=- turn=+ head=+e auto_rotate=+e fill_blanks=+v sheet_centre=+v duplex=+d "
                             "mixed=-d inner=- xg=e left_margin=e"},
      {"turn+ centre_page+", "turn=+ centre_page=+ sheet_centre=+v"},
      {"turn+ centre_page+ turn-", "centre_page=+ sheet_centre=-h"},
      {"turn+ tumble+", "turn=- tumble=+ head=-d duplex=+d fill_blanks=+v sheet_centre=+v mixed=-d"},
      {"tumble+ turn+", "tumble=- turn=+ head=+e duplex=+d"},
      {"turn+ turn-", "auto_rotate=+e head=+e mixed=-e sheet_centre=-h fill_blanks=+h duplex=+e"},
      {"duplex- turn+", "duplex=+d flip_back=-e"},
      {"mixed+", "turn=-d tumble=-d auto_rotate=-d head=-d"},
      {"mixed+ mixed-", "turn=-e tumble=-e auto_rotate=+e head=-e"},
      {"head+", "mixed=-d"},
      {"head+ head-", "mixed=-e turn=e tumble=e"},
      {"head+ turn+ turn-", "mixed=-e head=+e"},
      {"head+ turn+ turn- mixed+", "head=-d mixed=+"},
      {"duplex-", "flip_back=-d"},
      {"flip_back+ duplex- duplex+", "flip_back=-e"},
      {"inner+ cut_marks-", "inner=-"},
      {"inner+ cut_marks- cut_marks+", "inner=-"},
      {"opa+", "lmark=- w_margin=e"},
      {"lmark+", "opa=- w_margin=d0"},
      {"lmark+ opa+", "lmark=- opa=+ w_margin=e"},
      {"opa+ lmark+", "opa=- lmark=+ w_margin=d0"},
  };
  // Each sequence gets a window of its own, deleted afterwards, so no ticks carry over into the
  // next row of the table.
  for (const Case& c : cases) {
    ups* w = open();
    apply_clicks(w, c.clicks);
    EXPECT_EQ(check_states(w, c.expected), "") << c.clicks;
    delete w;
  }
}

// Under a desktop font larger than the default no caption is cut: the window grows instead.
TEST_F(UpsWindow, NoCaptionIsCutUnderLargerFonts) {
  // The application font is shared by the whole test process, so it is saved here and put back at
  // the end. The checks in between are EXPECTs, which do not return early and so cannot skip the
  // restore.
  const QFont original = QApplication::font();
  for (int size : {original.pointSize(), 10, 11, 13}) {
    QFont f = original;
    f.setPointSize(size);
    // Set before open() so that the window is built and measured with the new font.
    QApplication::setFont(f);
    ups* w = open();
    w->turn->setChecked(true);  // the boxes that appear with it too
    w->lmark->setChecked(true);
    // Lets pending layout work run; the sizes read below would otherwise be those from before the
    // extra boxes appeared.
    QApplication::processEvents();
    EXPECT_GE(w->width(), 900);
    EXPECT_GE(w->height(), 600);
    // The exact 900 x 600 is required just for the desktop's own font, and then only up to 10
    // points; for the other sizes the two lower bounds above apply.
    if (size == original.pointSize() && size <= 10) { EXPECT_EQ(own_area(w), QSize(900, 600)); }
    for (QWidget* c : w->findChildren<QWidget*>()) {
      // Hidden widgets are skipped, since a layout need not have given them a useful size.
      // QAbstractButton takes in check boxes as well as push buttons.
      if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))) continue;
      const QSize need = c->minimumSizeHint();
      // The message names the widget class, its caption and both sizes, because a loop over all
      // children would otherwise not tell which one failed. The filter above lets through labels
      // and buttons only, so one of the two casts is bound to succeed.
      EXPECT_TRUE(c->width() >= need.width() && c->height() >= need.height())
          << size << "pt: " << c->metaObject()->className() << " \"" << (qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text() : qobject_cast<QAbstractButton*>(c)->text()).toStdString()
          << "\" " << c->width() << "x" << c->height() << " < " << need.width() << "x" << need.height();
    }
    delete w;
  }
  QApplication::setFont(original);
}

// The boxes that turning and centring show and hide keep their room: nothing else moves.
TEST_F(UpsWindow, ShowingTheTurningCompanionsMovesNothing) {
  ups* w = open();
  QApplication::processEvents();
  // Positions are mapped to the window rather than read relative to the parent, so a shift of an
  // enclosing container is noticed as well. Sizes are recorded too, which catches a neighbour that
  // shrinks to make room.
  auto places = [w] {
    QList<QRect> out;
    for (QWidget* c : std::initializer_list<QWidget*>{w->opa, w->lmark, w->w_margin, w->rows, w->columns, w->xg,
                                                      w->job_desc, w->mixed, w->turn, w->tumble, w->pdf_file})
      out << QRect(c->mapTo(w, QPoint(0, 0)), c->size());
    return out;
  };
  const QList<QRect> before = places();
  w->turn->setChecked(true);
  QApplication::processEvents();
  // Proves that the companion boxes really appeared. Without it the comparison below would also
  // pass if turning showed nothing.
  ASSERT_TRUE(w->fill_blanks->isVisible() && w->sheet_centre->isVisible());
  EXPECT_EQ(places(), before);
  w->turn->setChecked(false);
  QApplication::processEvents();
  EXPECT_EQ(places(), before);
}

// The two mark boxes share one length field and one margin field, and this test follows both
// through a series of switches. The margin is emptied while L Marks is ticked and gets its 2 mm
// default back afterwards, but a margin typed under OPA survives unticking OPA.
TEST_F(UpsWindow, OpaAndLMarkLabelsAndWhiteMargin) {
  ups* w = open();
  w->lmark->setChecked(true);
  EXPECT_EQ(w->opalabel4->text(), "Mark Length");
  EXPECT_EQ(w->opa_dia->text(), "4.00");  // the same length serves as the arm length
  w->opa->setChecked(true);
  EXPECT_EQ(w->opalabel4->text(), "OPA Dia");
  // Ticking L Marks had emptied this field; going over to OPA fills in the default again.
  EXPECT_EQ(w->w_margin->text(), "2.00");
  w->w_margin->setText("5.00");
  w->opa->setChecked(false);  // unticking OPA keeps the user's margin
  EXPECT_EQ(w->w_margin->text(), "5.00");
  w->lmark->setChecked(true);
  // Changed directly, without the unit list, so the fields are not converted. What is tested is
  // that the default is worked out when it is written: 2 mm is 0.08 in.
  Module1::pref_unit = "in";
  w->lmark->setChecked(false);  // unticking L Marks resets the margin, in the preferred unit
  EXPECT_EQ(w->w_margin->text(), "0.08");
  Module1::pref_unit = "pt";
  w->opa->setChecked(true);
  // 2 / 25.4 x 72 = 5.669 points, shown as 5.67.
  EXPECT_EQ(w->w_margin->text(), "5.67");
}

// Filling either count turns automatic rotation off and shortens the caption, while Auto Sheet
// Size is enabled only with both filled. The rule looks at whether text is present, not at its
// value; the value is checked when the box is ticked.
TEST_F(UpsWindow, CountsDecideRotationAndAutoSheetSize) {
  struct Case {
    const char* rows;
    const char* cols;
    const char* caption;
    const char* expected;
  } cases[] = {
      {"3", "", "Rotate", "auto_rotate=- auto=-d"},
      {"3", "4", "Rotate", "auto_rotate=- auto=-e"},
      {"", "4", "Rotate", "auto_rotate=- auto=-d"},
      {" ", "", "Rotate", "auto_rotate=- auto=-d"},  // a blank counts as filled
      {"", "", "Auto Rotate", "auto_rotate=+ auto=-d"},
  };
  // One window serves all the rows, so their order counts: the last one shows that emptying both
  // fields brings back the caption and the tick.
  ups* w = open();
  for (const Case& c : cases) {
    w->rows->setText(c.rows);
    w->columns->setText(c.cols);
    EXPECT_EQ(w->auto_rotate->text(), c.caption) << c.rows << "/" << c.cols;
    EXPECT_EQ(check_states(w, c.expected), "") << c.rows << "/" << c.cols;
  }
}

TEST_F(UpsWindow, AutoSheetSizeNeedsBothCounts) {
  ups* w = open();
  w->rows->setText("3");
  w->columns->setText("4");
  // Ticked first so that ticking Auto Sheet Size has something to untick.
  w->fit_page->setChecked(true);
  w->auto_->setChecked(true);
  EXPECT_EQ(check_states(w, "auto=+ fit_page=- sh_wd=d sh_ht=d prt_wd=d prt_ht=d"), "");
  EXPECT_EQ(w->sh_wd->text(), "Auto");
  EXPECT_EQ(w->prt_ht->text(), "Auto");
  w->fit_page->setChecked(true);  // Fit to Page and Auto Sheet Size exclude each other
  EXPECT_EQ(check_states(w, "auto=- sh_wd=e prt_ht=e"), "");
  // Leaving the automatic mode makes the size fields editable but does not bring back the earlier
  // numbers; the word Auto stays until something else is entered.
  EXPECT_EQ(w->sh_wd->text(), "Auto");
  // No message so far, so the three counted at the end can only come from the loop below.
  EXPECT_TRUE(prompts.messages().isEmpty());

  // Zero, text that is not a number and a negative number are each refused: the tick comes back
  // off and one message is recorded.
  for (const char* bad : {"0", "x", "-2"}) {
    w->rows->setText(bad);
    w->auto_->setEnabled(true);
    w->auto_->setChecked(true);
    EXPECT_FALSE(w->auto_->isChecked()) << bad;
  }
  // QStringList(3, text) builds a list of three equal entries, so an extra or missing prompt fails
  // as surely as a wrong wording.
  EXPECT_EQ(prompts.messages(), QStringList(3, "Rows and Columns should be more than 0"));
}

// The button swaps width and height of both the sheet and the printable area, so a second click
// must give back the starting values.
TEST_F(UpsWindow, SwitchTwiceRestores) {
  ups* w = open();
  w->BevelButton1->click();
  EXPECT_EQ(w->sh_wd->text(), "475.00");
  EXPECT_EQ(w->sh_ht->text(), "320.00");
  EXPECT_EQ(w->prt_wd->text(), "450.00");
  EXPECT_EQ(w->prt_ht->text(), "310.00");
  // The new sheet width is left selected, ready to be typed over.
  EXPECT_EQ(w->sh_wd->selectedText(), "475.00");
  w->BevelButton1->click();
  EXPECT_EQ(w->sh_wd->text(), "320.00");
  EXPECT_EQ(w->prt_ht->text(), "450.00");
}

// Picking a unit converts the lengths from the text in the fields, so rounding adds up: 320.00 mm
// becomes 12.60 in, and 12.60 x 25.4 gives 320.04, not 320.00, on the way back.
TEST_F(UpsWindow, UnitChangeReexpressesLengths) {
  ups* w = open();
  w->xg->setText("10");
  w->unit->setCurrentIndex(2);  // "in"
  // The list returns to row 0 after each choice. The preferred unit is therefore held in Module1,
  // and the list's current row does not tell which unit is in use.
  EXPECT_EQ(w->unit->currentIndex(), 0);
  EXPECT_EQ(Module1::pref_unit, "in");
  EXPECT_EQ(w->sh_wd->text(), "12.60");
  EXPECT_EQ(w->sh_ht->text(), "18.70");
  EXPECT_EQ(w->xg->text(), "0.39");
  // Empty fields stay empty through a conversion instead of becoming zero.
  EXPECT_EQ(w->left_margin->text(), "");
  EXPECT_EQ(w->yg->text(), "");
  EXPECT_EQ(w->s_margin->text(), "3.00");  // not converted
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in");
  w->unit->setCurrentIndex(1);  // back to "mm"
  EXPECT_EQ(w->sh_wd->text(), "320.04");
  w->unit->setCurrentIndex(3);
  EXPECT_EQ(w->sh_wd->text(), "32.00");

  // The unit the fields are written in is the preferred unit, whatever the labels show.
  for (int i = 0; i < 12; ++i) w->unit_label(i)->setText("mm");
  // Labels say mm while the preferred unit is inches. The 10.00 has to be read as inches and
  // become 254.00; had the labels been believed, it would have stayed 10.00.
  Module1::pref_unit = "in";
  w->sh_wd->setText("10.00");
  w->unit->setCurrentIndex(1);
  EXPECT_EQ(w->sh_wd->text(), "254.00");
}

// While the percent box is ticked, label 6 keeps its % sign through a unit change that relabels
// the others. Unticking gives it the unit in force at that moment, inches here, not the
// millimetres it showed before the tick.
TEST_F(UpsWindow, PercentRelabelsTheScaleUnit) {
  ups* w = open();
  w->percent->setChecked(true);
  EXPECT_EQ(w->unit_label(6)->text(), "%");
  w->unit->setCurrentIndex(2);
  EXPECT_EQ(w->unit_label(6)->text(), "%");
  EXPECT_EQ(w->unit_label(5)->text(), "in");
  w->percent->setChecked(false);
  EXPECT_EQ(w->unit_label(6)->text(), "in");
}

TEST_F(UpsWindow, PlateChoiceAndBackToNone) {
  add_plate("SM52", {"type:plate", "pref_unit:mm", "pl_wd:520", "pl_ht:400", "pl_o:10", "pl_g:12"});
  ups* w = open();
  w->plate_names->setCurrentIndex(1);
  EXPECT_EQ(w->plate_label->text(), "520.00x400.00");
  // Plate measures are held in points, 72 to the inch: 520 mm is about 1474.02. The narrow
  // tolerance shows that they come from the setting itself, not from the rounded text of the
  // label.
  EXPECT_NEAR(w->pl_x, 520 / 25.4 * 72, 1e-9);
  EXPECT_NEAR(w->pl_y, 400 / 25.4 * 72, 1e-9);
  EXPECT_NEAR(w->pl_o, 10 / 25.4 * 72, 1e-9);
  EXPECT_NEAR(w->pl_g, 12 / 25.4 * 72, 1e-9);
  EXPECT_EQ(check_states(w, "r_mark=+ side_lay=+e sheet_outline=+e plate_desc=e plate_desc_size=e"), "");
  // Filled in so that the return to None below can be seen to empty it.
  w->plate_desc->setText("Plate {x}");

  // A later unit change leaves the plate where it is (held in points).
  w->unit->setCurrentIndex(2);
  EXPECT_NEAR(w->pl_x, 520 / 25.4 * 72, 1e-9);

  w->plate_names->setCurrentIndex(0);
  EXPECT_EQ(w->plate_label->text(), "");
  // r_mark keeps its tick when the plate is dropped, whereas the two boxes that depend on a plate
  // are unticked and disabled.
  EXPECT_EQ(check_states(w, "r_mark=+ side_lay=-d sheet_outline=-d plate_desc=d0 plate_desc_size=d"), "");
  EXPECT_NEAR(w->pl_x, 520 / 25.4 * 72, 1e-9);  // kept; the writers use it only with a plate chosen
}

TEST_F(UpsWindow, PlateLabelInInchesAndOddSettings) {
  add_plate("Big", {"pref_unit:mm", "pl_wd:1030", "pl_ht:790"});
  // Occupies row 2 of the list, so HeightFirst is row 3.
  add_plate("none", {"pref_unit:mm", "pl_wd:1", "pl_ht:1"});
  add_plate("HeightFirst", {"pref_unit:mm", "pl_ht:400", "pl_wd:520"});
  Module1::pref_unit = "in";
  ups* w = open();
  w->plate_names->setCurrentIndex(1);
  // 1030 / 25.4 = 40.55 and 790 / 25.4 = 31.10: the label follows the preferred unit although the
  // setting is in millimetres.
  EXPECT_EQ(w->plate_label->text(), "40.55x31.10");
  EXPECT_NEAR(w->pl_x, 1030 / 25.4 * 72, 1e-9);
  w->plate_names->setCurrentIndex(3);
  // The setting's lines are applied in the order they are stored, and the label is written at the
  // height line from the width known by then. Here the height comes first, so the part before the
  // x is blank.
  EXPECT_EQ(w->plate_label->text(), "x15.75");
}

// Sheet and plate settings that are odd in name or in the order of their lines.
TEST_F(UpsWindow, OddSheetAndPlateSettings) {
  add_sheet("custom", {"pref_unit:mm", "sh_wd:100"});                        // 1: the Custom values
  add_sheet("Twin", {"pref_unit:mm", "sh_wd:200"});                          // 2
  add_sheet("Twin", {"pref_unit:mm", "sh_wd:300"});                          // 3: never applied
  add_sheet("Late", {"sh_wd:12", "pref_unit:mm", "sh_ht:10"});               // 4: unit after a length
  add_sheet("Empty", {"pref_unit:mm", "bleed:", "left_margin:", "bottom_margin:"});  // 5
  add_sheet("NoUnit", {"bleed:", "bottom_margin:"});                         // 6
  add_plate("NONE", {"pref_unit:mm", "pl_wd:1", "pl_ht:1"});
  add_plate("NoHeight", {"pref_unit:mm", "pl_wd:520", "pl_o:10"});
  add_plate("Full", {"pref_unit:mm", "pl_wd:520", "pl_ht:400"});
  Module1::pref_unit = "in";
  ups* w = open();
  EXPECT_EQ(w->set_names->currentText(), "custom");
  EXPECT_EQ(w->sh_wd->text(), "12.60");  // Custom's 320 mm, not the setting's own 100
  EXPECT_EQ(w->prt_wd->text(), "12.20");
  // Settings are looked up by name, not by row, so the second Twin gives the values of the first:
  // 200 / 25.4 = 7.87.
  w->set_names->setCurrentIndex(3);
  EXPECT_EQ(w->sh_wd->text(), "7.87");  // the first "Twin": 200 mm
  w->set_names->setCurrentIndex(4);
  EXPECT_EQ(w->sh_wd->text(), "12.00");  // before the unit line: taken in the preferred unit
  // This length follows the unit line, so it is read as millimetres: 10 / 25.4 = 0.39.
  EXPECT_EQ(w->sh_ht->text(), "0.39");
  // Both margins are filled first; otherwise the empty results below would prove nothing.
  w->left_margin->setText("1");
  w->bottom_margin->setText("1");
  w->set_names->setCurrentIndex(5);
  EXPECT_EQ(w->bleed->text(), "");
  EXPECT_EQ(w->left_margin->text(), "");
  EXPECT_EQ(w->bottom_margin->text(), "");
  w->bottom_margin->setText("1");
  w->set_names->setCurrentIndex(6);
  // With no unit line in the setting an empty bleed shows as 0, while with one, as in the preset
  // before, it stays empty. The bottom margin is emptied in both cases.
  EXPECT_EQ(w->bleed->text(), "0");
  EXPECT_EQ(w->bottom_margin->text(), "");

  w->plate_names->setCurrentIndex(3);
  EXPECT_EQ(w->plate_label->text(), "20.47x15.75");
  w->plate_names->setCurrentIndex(1);  // a plate named "None" in any case applies nothing
  EXPECT_EQ(w->plate_label->text(), "");
  // The width from Full is still held after the label has been cleared.
  EXPECT_NEAR(w->pl_x, 520 / 25.4 * 72, 1e-9);
  EXPECT_EQ(check_states(w, "side_lay=-d sheet_outline=-d plate_desc=d"), "");
  // Full is chosen again so that there is a label to be kept when NoHeight follows.
  w->plate_names->setCurrentIndex(3);
  w->plate_names->setCurrentIndex(2);  // no height line: the label stays, the other keys apply
  EXPECT_EQ(w->plate_label->text(), "20.47x15.75");
  EXPECT_NEAR(w->pl_o, 10 / 25.4 * 72, 1e-9);
}

TEST_F(UpsWindow, ColourChoosersFillTheirTextFields) {
  ups* w = open();
  w->cut_color_picker->set_color("Magenta");
  // The text field receives the colour as ink amounts, or the word None when there is no colour.
  EXPECT_EQ(w->cut_mark_color->text(), "0 1 0 0");
  w->cut_color_picker->set_color("Nonsense");  // unknown name: the colour stays
  EXPECT_EQ(w->cut_color_picker->currentText(), "Magenta");
  EXPECT_EQ(w->cut_mark_color->text(), "0 1 0 0");
  w->cut_color_picker->set_color("None");
  EXPECT_EQ(w->cut_mark_color->text(), "None");
  // Choosing by row must fill the field just as choosing by name does.
  w->job_color_picker->set_row(5);
  EXPECT_EQ(w->job_color->text(), "1 1 0 0");
  w->job_color_picker->set_row(40);  // out of range: kept
  EXPECT_EQ(w->job_color->text(), "1 1 0 0");
  // Choosing Custom while replaying must not wait for a user, so the field is simply left empty.
  Module1::run_mode = "r";
  w->cut_color_picker->set_color("Custom");  // no dialog while replaying
  EXPECT_EQ(w->cut_mark_color->text(), "");
}

TEST_F(UpsWindow, JobLabelOpensTheDescriptionEditor) {
  ups* w = open();
  w->job_desc->setText("old");
  // The handler is set up before the label is pressed, because that call does not return until the
  // dialog has been closed.
  when_modal([](QWidget* d) {
    auto* dlg = qobject_cast<get_input*>(d);
    // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->TextArea1->toPlainText(), "old");
    dlg->TextArea1->setPlainText("[filename] (copy)");
    click(dlg->PushButton1);
  });
  EXPECT_FALSE(w->Label38_MouseDown(0, 0));
  EXPECT_EQ(w->job_desc->text(), "[filename] (copy)");
  // The second button dismisses the editor, and the description must keep the text accepted
  // before.
  when_modal([](QWidget* d) { click(qobject_cast<get_input*>(d)->PushButton2); });
  w->Label38_MouseDown(0, 0);
  EXPECT_EQ(w->job_desc->text(), "[filename] (copy)");
}

// Closing through the registry has to end in the same state as closing the window itself: hidden,
// off the list of open windows and no longer reported by existing().
TEST_F(UpsWindow, RegisteredWithTheLauncher) {
  EXPECT_TRUE(window_registry::available("ups"));
  QPointer<ups> w = open();
  window_registry::close("ups");
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(Module1::openwindows.isEmpty());
  // existing() only reports a current window, while instance() makes one when there is none; the
  // order here keeps the first check from seeing a window that the second has created.
  EXPECT_EQ(ups::existing(), nullptr);
  EXPECT_NE(ups::instance(), w.data());  // the next opening builds a new window
}
