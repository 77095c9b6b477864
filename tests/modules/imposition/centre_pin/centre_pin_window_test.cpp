// The booklet window: its opening state, the section fields' rules and the option rules.
#include "centre_pin_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "help/help_windows.h"
#include "shared/module1.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using CentrePinWindow = CentrePinTest;

// Follows a window through open, inspect, change, close and open again, once per unit. The long
// state check in the middle expects the opening state, so a step before it that changes a control
// has to put it back.
TEST_F(CentrePinWindow, OpensInItsSaddleStitchState) {
  for (const char* unit : {"mm", "in"}) {
    SCOPED_TRACE(unit);
    Module1::pref_unit = unit;
    // The second window of each pass is deleted without being closed, so the list is emptied
    // before the next pass relies on it.
    Module1::openwindows.clear();
    // QPointer turns null if closing destroys the window, which makes the later delete harmless in
    // either case.
    QPointer<centre_pin> w = open();
    EXPECT_EQ(w->windowTitle(), "Centre Pin Books & Sections");
    EXPECT_EQ(own_area(w), QSize(900, 600));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->TabPanel1->count(), 1);
    // Tab texts treat a single "&" as a shortcut mark, so the visible "&" is stored doubled; the
    // window title above needs no doubling.
    EXPECT_EQ(w->TabPanel1->tabText(0), "CENTRE PIN BOOK && SECTIONS");
    EXPECT_EQ(w->copyright_label->text(), "Copyright line");
    EXPECT_EQ(w->action_button->text(), "Impose Pages");
    EXPECT_FALSE(w->progress->isVisible());
    EXPECT_FALSE(w->script_button->isVisible());
    EXPECT_TRUE(w->Timer1->isSingleShot());
    EXPECT_EQ(w->Timer1->interval(), 100);
    EXPECT_FALSE(w->pdf_file->isEnabled());

    // The layout choice: two exclusive members in the frame; index 2 does not exist.
    ASSERT_NE(w->hor(0), nullptr);
    ASSERT_NE(w->hor(1), nullptr);
    EXPECT_EQ(w->hor(0)->text(), "Hor");
    EXPECT_EQ(w->hor(1)->text(), "Ver");
    EXPECT_EQ(w->hor(0)->parentWidget(), w->Canvas2);
    EXPECT_TRUE(w->hor(0)->isChecked());
    // An index outside the set, on either side, gives null instead of a neighbouring member.
    EXPECT_EQ(w->hor(2), nullptr);
    EXPECT_EQ(w->hor(-1), nullptr);
    w->hor(1)->setChecked(true);
    EXPECT_FALSE(w->hor(0)->isChecked());
    // Back to "Hor", because the state check below expects last_rotate unticked and disabled.
    w->hor(0)->setChecked(true);

    // Four unit labels, the marker's hidden; member 1 belongs to the window.
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(w->unit_label(i), nullptr);
      EXPECT_EQ(w->unit_label(i)->Index, i);
      EXPECT_EQ(w->unit_label(i)->text(), unit);
    }
    EXPECT_EQ(w->unit_label(4), nullptr);
    EXPECT_FALSE(w->unit_label(3)->isVisible());

    // The marker width opens at 1 mm; in inches that is 1 / 25.4 = 0.039, shown as 0.04.
    const QString width = QString(unit) == "mm" ? "1.00" : "0.04";
    // The string ends in "sm_width:" so that the width for the current unit can be appended as its
    // wanted text. "bleed:" with nothing after the colon wants an empty field.
    EXPECT_EQ(centre_pin_check(w, QString("bleed: thick: bleed=0 thick=0 centre_bleed=-dv creep_scale=-dv "
                                  "extra:0 odd_sec_no:1 odd_sec_no=d min_pages=d0 sec_pages=e0 custom_sec=e0 "
                                  "last_rotate=-dv before_last=-ev add_blanks=-ev cut_marks=-ev ecut_marks=-ev "
                                  "sec_mark=-h sm_width=h Label17=h scut_color_picker=h "
                                  "Label13:SADDLE_STITCH Label23:section_before_last "
                                  "cut_color:0_0_0_1 ecut_color:0_0_0_1 scut_color:0_0_0_1 "
                                  "cut_color_picker:None ecut_color_picker:None scut_color_picker:None "
                                  "cut_color=h ecut_color=h scut_color=h desc: sm_width:") +
                                      width),
              "");
    EXPECT_EQ(w->cut_color_picker->count(), 12);
    EXPECT_EQ(w->Label27->text(), "e.g. 8x16,1x8,1x16");
    EXPECT_EQ(w->Label19->text(), "Min. pages in the odd section");
    EXPECT_EQ(w->Label24->text(), "Leave blank for middle section");
    EXPECT_EQ(w->Label28->text(), "[filename] for name of file, [date] for date.");
    EXPECT_EQ(w->Label11->font().pointSize(), 11);
    EXPECT_EQ(w->Label27->font().pointSize(), 10);
    EXPECT_TRUE(w->Label13->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(w->sec_pages->alignment() & Qt::AlignRight);
    EXPECT_TRUE(w->Label20->alignment() & Qt::AlignRight);

    // Whatever this window was left with, the next opening starts from the defaults.
    centre_pin_act(w, "sec_pages=16 Ver bleed=3 thick=0.1 cut_color_picker#3 desc=x");
    w->close();
    EXPECT_FALSE(Module1::openwindows.contains("centre_pin"));
    delete w.data();
    // A new object is opened while the unit stays the same, so a value that survived would have to
    // come from state kept outside the window.
    centre_pin* again = open();
    EXPECT_EQ(centre_pin_check(again, "sec_pages=0 bleed=0 thick=0 centre_bleed=-d last_rotate=-d sec_mark=-h "
                                      "cut_color:0_0_0_1 desc: hor0=+"),
              "");
    EXPECT_EQ(again->sec_details, "");
    delete again;
  }
}

// Typing in the section fields, from the open state.
TEST_F(CentrePinWindow, SectionFields) {
  // The rows depend on how text arrives: "sec_pages<16" passes through "1" and then "16", while
  // "sec_pages=16" changes the field once. The 3 mm marker reads 0.12 in inches, as 3 / 25.4 =
  // 0.118. Text with a leading number, "12 pages", counts as sections, but "abc" does not, and
  // "-4" changes the mode label yet leaves the section fields closed. Two blanks in custom_sec
  // already count as a list. In the last row "<6" turns "1" into "16", and that keystroke resets
  // the chosen marker colour to None.
  struct Case {
    const char* unit;
    const char* actions;
    const char* expected;
  } cases[] = {
      // the mode label from the first keystroke; then the section state with a 3 mm marker
      {"mm", "sec_pages<1", "Label13:SECTION_SEWED"},
      {"mm", "sec_pages<16",
       "Label13:SECTION_SEWED min_pages:4 min_pages=e odd_sec_no=e custom_sec=d0 sec_mark=+v sm_width:3.00 "
       "sm_width=v Label17=v unit3=v scut_color_picker:None scut_color_picker=v"},
      {"in", "sec_pages<16", "sm_width:0.12 sec_mark=+v"},
      // Rotate Last Page: unticked under "Ver", kept under "Hor"
      {"mm", "Ver last_rotate+ sec_pages<16", "last_rotate=-e"},
      {"mm", "last_rotate+ sec_pages<16", "last_rotate=+d"},
      // back to saddle stitch
      {"mm", "last_rotate+ sec_pages=16 sec_pages=",
       "Label13:SADDLE_STITCH min_pages=d0 odd_sec_no=d odd_sec_no:1 sec_mark=-h sm_width=h Label17=h unit3=h "
       "scut_color_picker=h custom_sec=e0 last_rotate=+"},
      {"mm", "sec_pages=abc", "Label13:SADDLE_STITCH min_pages=d0 sec_mark=-h custom_sec=e"},
      {"mm", "sec_pages=12_pages", "Label13:SECTION_SEWED min_pages:4 sec_mark=+v"},
      {"mm", "sec_pages=-4", "Label13:SECTION_SEWED min_pages=d0 odd_sec_no=d sec_mark=-h custom_sec=e"},
      // a custom list: the marker is 3 mm in any unit, sec_pages stays open
      {"mm", "custom_sec<8x16,1x8",
       "Label13:SECTION_SEWED min_pages:4 min_pages=e odd_sec_no=e sec_mark=+v sm_width:3.00 sec_pages=e0"},
      {"in", "custom_sec<8x16,1x8", "sec_mark=+v sm_width:0.12"},
      {"mm", "Ver custom_sec<8x16", "last_rotate=-e"},
      {"mm", "custom_sec<8x16,1x8 sm_width=5 sec_pages<16", "custom_sec=d0 sm_width:3.00 Label13:SECTION_SEWED"},
      {"mm", "custom_sec=8x16 custom_sec=", "Label13:SADDLE_STITCH min_pages=d0 odd_sec_no=d sec_mark=-h"},
      {"mm", "sec_pages=16 custom_sec=8x16 custom_sec=", "Label13:SECTION_SEWED min_pages:4 min_pages=e sec_mark=+v"},
      {"mm", "custom_sec=__", "Label13:SECTION_SEWED min_pages:4 sec_mark=+v"},
      // the odd-section minimum
      {"mm", "custom_sec=8x16 min_pages=1", "sec_mark=-h sm_width=h min_pages=e odd_sec_no=e"},
      {"mm", "custom_sec=8x16 min_pages=", "sec_mark=-h min_pages=e odd_sec_no=e"},
      {"mm", "sec_pages=2 min_pages=1", "sec_mark=+v min_pages:1"},
      {"mm", "custom_sec=8x16 min_pages=1 min_pages=8", "sec_mark=+v sm_width:3.00"},
      // the odd section's place
      {"mm", "odd_sec_no=1.0", "Label23:section_before_last"},
      {"mm", "odd_sec_no=", "Label23:sections_before_last"},
      {"mm", "odd_sec_no=0", "Label23:sections_before_last"},
      {"mm", "odd_sec_no=2", "Label23:sections_before_last"},
      {"mm", "odd_sec_no=2 odd_sec_no=1", "Label23:section_before_last"},
      // a marker colour chosen, then the next keystroke that leaves sections
      {"mm", "sec_pages=1 scut_color_picker#3", "scut_color:0_1_1_0 scut_color_picker:Red"},
      {"mm", "sec_pages=1 scut_color_picker#3 sec_pages<6", "scut_color:None scut_color_picker:None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + ": " + c.actions);
    // The unit is set before the window opens, since the expected widths are written in it. Each
    // row has its own window, so no row inherits fields from another.
    Module1::pref_unit = c.unit;
    centre_pin* w = open();
    centre_pin_act(w, c.actions);
    EXPECT_EQ(centre_pin_check(w, c.expected), "");
    // The three colour fields stay hidden whatever the row did, even where a colour was picked and
    // its field's text changed.
    for (QWidget* hidden : {static_cast<QWidget*>(w->cut_color), static_cast<QWidget*>(w->ecut_color),
                            static_cast<QWidget*>(w->scut_color)})
      EXPECT_FALSE(hidden->isVisible());
    delete w;
  }
}

TEST_F(CentrePinWindow, Options) {
  // Rows with "<" show when a unit is converted: "3" and "3m" stay as typed, and the second "m"
  // turns the text into 3.00, or 0.12 under inches. Thickness keeps three decimals, so 0.2 mm
  // becomes 0.2 / 25.4 = 0.008 in. "5pt" is left as it stands, and a unit without a number empties
  // the field. Ticking cut_marks also ticks ecut_marks if extra holds a positive amount, as with
  // 5, but not if it is 0 or empty. A ticked creep_scale survives a new thickness but not an
  // emptied one.
  struct Case {
    const char* unit;
    const char* actions;
    const char* expected;
  } cases[] = {
      {"mm", "Ver", "last_rotate=+e"},
      {"mm", "sec_pages=16 Ver", "last_rotate=-e"},
      {"mm", "Ver Hor", "last_rotate=-d"},
      {"mm", "custom_sec=8x16 Ver", "last_rotate=+e"},
      {"mm", "cut_marks+", "ecut_marks=-e"},
      {"mm", "extra= cut_marks+", "ecut_marks=-e"},
      {"mm", "extra=5 cut_marks+", "ecut_marks=+e"},
      {"mm", "extra=5 cut_marks+ cut_marks-", "ecut_marks=-e"},
      {"mm", "bleed<3", "bleed:3 centre_bleed=+e"},
      {"mm", "bleed<3m", "bleed:3m centre_bleed=+e"},
      {"mm", "bleed<3mm", "bleed:3.00 centre_bleed=+e"},
      {"mm", "bleed<3MM", "bleed:3.00 centre_bleed=+e"},
      {"mm", "bleed<3_mm", "bleed:3.00 centre_bleed=+e"},
      {"in", "bleed<3mm", "bleed:0.12 centre_bleed=+e"},
      {"mm", "bleed<1in", "bleed:25.40"},
      {"mm", "bleed<5pt", "bleed:5pt centre_bleed=+e"},
      {"mm", "bleed=3 bleed=", "centre_bleed=-d"},
      {"mm", "bleed=3 bleed=0", "centre_bleed=-d"},
      {"mm", "bleed=3 bleed=mm", "bleed: centre_bleed=-d"},
      {"mm", "thick<0.2mm", "thick:0.200 creep_scale=-e"},
      {"in", "thick<0.2mm", "thick:0.008 creep_scale=-e"},
      {"mm", "thick=0.2 creep_scale+ thick=0.3", "creep_scale=+e"},
      {"mm", "thick=0.2 creep_scale+ thick=", "creep_scale=-d"},
      {"mm", "ecut_color_picker#1", "ecut_color:0_0_0_1"},
      {"mm", "ecut_color_picker#1 ecut_color_picker#0", "ecut_color:None"},
      {"mm", "cut_color_picker#6", "cut_color:1_0_0_0 ecut_color:0_0_0_1"},
      {"mm", "cut_color_picker#10", "cut_color:Gradient"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + ": " + c.actions);
    Module1::pref_unit = c.unit;
    centre_pin* w = open();
    // The order within a row matters: "sec_pages=16 Ver" leaves last_rotate unticked, whereas
    // "Ver" in a window without sections ticks it.
    centre_pin_act(w, c.actions);
    EXPECT_EQ(centre_pin_check(w, c.expected), "");
    delete w;
  }
}

TEST_F(CentrePinWindow, CustomColourAndDescriptionFocus) {
  centre_pin* w = open();
  QApplication::setActiveWindow(w);
  // "Custom" asks for the colour in the CMYK dialog and stores what it leaves.
  when_modal([](QWidget* dialog) {
    // This value plays the part of a colour chosen in the dialog. It is set before the close,
    // because the window reads it once the dialog has gone.
    Module1::cmyk = "0.1 0.2 0.3 0.4";
    dialog->close();
  });
  // The modal handler has to be in place before this line: the dialog opens from inside the call,
  // which does not return until the dialog is closed.
  w->ecut_color_picker->setCurrentIndex(9);
  EXPECT_EQ(w->ecut_color->text(), Module1::cmyk);

  w->desc->setText("[filename] proof");
  // QLineEdit selects its text by itself when focus comes from the Tab key, but not from the
  // mouse. The mouse reason therefore proves that the selection is the window's own doing.
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  // sendEvent delivers at once, so the selection can be read on the next line without running the
  // event loop.
  QApplication::sendEvent(w->desc, &focus);
  EXPECT_EQ(w->desc->selectedText(), "[filename] proof");
}

// Both lookups go by the plain name "centre_pin", so the window's registration and its help entry
// have to keep the same spelling.
TEST_F(CentrePinWindow, RegisteredForTheLauncherAndTheReplay) {
  EXPECT_TRUE(window_registry::available("centre_pin"));
  // The help button reaches the booklet's help window.
  EXPECT_NE(help_window_names().indexOf("centre_pin"), -1);
}
