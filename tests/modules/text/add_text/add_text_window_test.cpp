// The text stamping window: its opening state, the numbering, length and page-choice fields, the
// colour and opacity pairs and the gradient kind.
#include "add_text_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using AddTextWindow = AddTextTest;

// "text|enabled|visible" of a field, e.g. "All|d|v".
QString state(QLineEdit* f) {
  // isVisibleTo asks whether the field would show along with its window, so the answer does not
  // depend on the window being on screen.
  return f->text() + (f->isEnabled() ? "|e" : "|d") + (f->isVisibleTo(f->window()) ? "|v" : "|h");
}

// One digit per radio button in index order, so "0010" is "All Pages". A doubled or lost choice
// shows up too, which asking for the checked button alone would hide.
QString choice(add_text* w) {
  QString s;
  for (int i = 0; i < 4; ++i) s += w->odd_even(i)->isChecked() ? "1" : "0";
  return s;
}

} // namespace

TEST_F(AddTextWindow, OpensWithItsCaptionsAndStartingValues) {
  // Set ahead of open() so that the window starts in inches; the unit labels are checked for "in"
  // further down.
  Module1::pref_unit = "in";
  add_text* w = open();
  EXPECT_EQ(w->windowTitle(), "Add Text");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  ASSERT_EQ(w->TabPanel1->count(), 1);
  EXPECT_EQ(w->TabPanel1->tabText(0), "ADD TEXT");
  EXPECT_EQ(w->action_button->text(), "Add Text");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_EQ(w->prefix_text->text(), "Page ");
  EXPECT_EQ(w->num_start->text(), "1");
  EXPECT_EQ(w->digits->text(), "1");
  EXPECT_EQ(w->text_size->text(), "10");
  EXPECT_EQ(w->increase_by->text(), "0");
  EXPECT_EQ(w->ang_rad->text(), "0");
  // Labels are searched by their text, so a caption may move to another label or place without
  // breaking the test.
  for (const char* caption : {"Number Start", "Min. Digits", "Prefix Text", "Suffix Text", "Location X", "Y",
                              "Alignment", "Rotate", "Leading", "Kern", "Text Font", "Size", "Increase by",
                              "Text Color", "Stroke Color", "Width", "pt.", "Qty", "PDF Filename", "Pages", "Field",
                              "$ for line break", "Blank-centre, Negative-distance from right/top",
                              "e.g. 1,5-10,12 or Right,Left or Bottom,Top"}) {
    bool found = false;
    for (QLabel* l : w->findChildren<QLabel*>()) found = found || l->text() == caption;
    EXPECT_TRUE(found) << caption;
  }
  EXPECT_EQ(w->of_pages->text(), "of pages");
  EXPECT_EQ(w->only_selected->text(), "Only Selected");
  EXPECT_EQ(w->data_file->text(), "Data File");
  EXPECT_EQ(w->PushButton4->text(), "Clear Data");
  EXPECT_EQ(w->first_page->text(), "Skip First Page");
  const QStringList radio = {"Odd Pages", "Even Pages", "All Pages", "Selected"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w->odd_even(i)->text(), radio[i]);
    // Index has to agree with the position passed to odd_even, since the choice is also recorded
    // in that order.
    EXPECT_EQ(w->odd_even(i)->Index, i);
  }
  EXPECT_EQ(choice(w), "0010");
  EXPECT_EQ(w->text_color_picker->currentText(), "Black");
  EXPECT_EQ(w->stroke_color_picker->currentText(), "None");
  EXPECT_EQ(w->text_col->text(), "0 0 0 1");
  EXPECT_EQ(state(w->fill_opacity), "100|e|v");
  EXPECT_EQ(w->fill_opacity_slider->value(), 100);
  EXPECT_EQ(w->stroke_col->text(), "None");
  EXPECT_EQ(state(w->stroke_opacity), "0|d|v");
  EXPECT_EQ(w->stroke_opacity_slider->value(), 0);
  EXPECT_EQ(state(w->stroke_width), "0|d|v");
  // "All Pages" is on at the opening, yet the page field is empty and open. The word "All" and the
  // lock come when a choice is made, as PageChoiceTransitions shows.
  EXPECT_EQ(state(w->pg_no), "|e|v");
  EXPECT_EQ(state(w->pg_qty), "|e|v");
  EXPECT_FALSE(w->field_label->isEnabled());
  for (unit_label* l : {w->Label21, w->Label26, w->Label34}) EXPECT_EQ(l->text(), "in");
  EXPECT_EQ(w->font_name->currentText(), "Helvetica");
  EXPECT_EQ(w->font_type->count(), 4);
  EXPECT_EQ(w->font_type->currentText(), "Normal");
  EXPECT_EQ(w->gradient_box->columnCount(), 2);
  EXPECT_EQ(w->gradient_box->headerItem()->text(0), "Color");
  EXPECT_EQ(w->gradient_box->headerItem()->text(1), "Loc");
  EXPECT_EQ(w->gradient_box->topLevelItemCount(), 0);
  // The ten hidden controls.
  for (QWidget* h : std::initializer_list<QWidget*>{w->text_col, w->stroke_col, w->first_page, w->gradient_box,
                                                    w->linear, w->Radial, w->ang_rad_label, w->ang_rad, w->ang_menu,
                                                    w->script_button})
    EXPECT_FALSE(h->isVisible());
  EXPECT_FALSE(w->pdf_file->isEnabled());
  // The window enters its name in the shared list on opening and takes it out on closing, before
  // it is deleted.
  EXPECT_TRUE(Module1::openwindows.contains("add_text"));
  w->close();
  EXPECT_FALSE(Module1::openwindows.contains("add_text"));
}

TEST_F(AddTextWindow, AMissingDefaultFontLeavesNoFontChosen) {
  Module1::default_font = "No Such Font";
  add_text* w = open();
  EXPECT_EQ(w->font_name->count(), 3);
  // The three fonts are still listed, but none is picked in place of the missing one.
  EXPECT_EQ(w->font_name->currentIndex(), -1);
}

// A text ending in a unit is converted to the unit in force and shown with two decimals: "12pt" is
// 12 * 25.4 / 72 = 4.23 mm. A bare number, an unfinished unit such as "1i" and a unit followed by
// a blank stay as typed, so typing is not disturbed. A unit with nothing before it empties the
// field, and one after letters gives 0.00.
TEST_F(AddTextWindow, LengthsTypedWithAUnitAreConverted) {
  struct Case {
    const char* unit;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"mm", "1in", "25.40"},   {"mm", "2.5cm", "25.00"}, {"mm", "-10 mm", "-10.00"}, {"mm", "MM", ""},
      {"mm", "  mm", ""},       {"mm", "mm ", "mm "},     {"mm", "abcmm", "0.00"},    {"mm", "12pt", "4.23"},
      {"mm", "7", "7"},         {"mm", "1i", "1i"},       {"pt", "1in", "72.00"},     {"in", "25.4mm", "1.00"},
  };
  add_text* w = open();
  for (const Case& c : cases) {
    // The unit changes while the window is open, so the conversion must read it at every edit and
    // not keep the one from the opening.
    Module1::pref_unit = c.unit;
    for (QLineEdit* f : {w->p_x, w->p_y, w->p_lead, w->p_kern}) {
      f->setText(c.typed);
      EXPECT_EQ(f->text(), c.expected) << c.unit << " " << c.typed;
    }
  }
}

// The length of a numeric start raises the digits but does not lower them: "0007" sets 4, and "12"
// leaves it at 4. Emptying the start empties the digits as well. "Data" has four characters but is
// no number, so the 2 stays.
TEST_F(AddTextWindow, NumberStartRaisesMinDigits) {
  add_text* w = open();
  w->num_start->setText("0007");
  EXPECT_EQ(w->digits->text(), "4");
  w->num_start->setText("12");
  EXPECT_EQ(w->digits->text(), "4");
  w->num_start->setText("");
  EXPECT_EQ(w->digits->text(), "");
  w->digits->setText("2");
  w->num_start->setText("Data");
  EXPECT_EQ(w->digits->text(), "2");
}

TEST_F(AddTextWindow, PageChoiceTransitions) {
  add_text* w = open();
  // A quantity is filled in first so that the choice below has something to empty.
  w->pg_qty->setText("5");
  w->odd_even(0)->setChecked(true);
  EXPECT_EQ(choice(w), "1000");
  EXPECT_EQ(state(w->pg_no), "Odd|d|v");
  EXPECT_EQ(state(w->pg_qty), "|d|v");
  w->first_page->setChecked(true);
  w->odd_even(2)->setChecked(true);  // "All Pages" leaves "Skip First Page" alone
  EXPECT_EQ(state(w->pg_no), "All|d|v");
  EXPECT_TRUE(w->first_page->isChecked());
  w->odd_even(3)->setChecked(true);
  EXPECT_FALSE(w->first_page->isChecked());
  // Leaving a word choice for "Selected" replaces the word with "1" and opens the field; the
  // quantity opens too, because "1" is a single page.
  EXPECT_EQ(state(w->pg_no), "1|e|v");
  // A window that is not active cannot hold the focus, so the check is waived there.
  EXPECT_TRUE(w->pg_no->hasFocus() || !w->isActiveWindow());
  EXPECT_EQ(state(w->pg_qty), "|e|v");
  w->pg_no->setText("3-5");
  // A quantity goes with a single page number; a range locks its field and the next single number
  // opens it again.
  EXPECT_EQ(state(w->pg_qty), "|d|v");
  w->pg_no->setText("7");
  EXPECT_EQ(state(w->pg_qty), "|e|v");
  // One letter in either case is completed to the full pair of words. The quantity is refilled on
  // each pass to prove that the completion empties it.
  for (const char* letter : {"r", "L"}) {
    w->pg_qty->setText("4");
    w->pg_no->setText(letter);
    EXPECT_EQ(w->pg_no->text(), "Right,Left");
    EXPECT_EQ(state(w->pg_qty), "|d|v");
  }
  for (const char* letter : {"b", "T"}) {
    w->pg_no->setText(letter);
    EXPECT_EQ(w->pg_no->text(), "Bottom,Top");
  }
  // A list stays when "Selected" is chosen again after another choice wrote no word.
  w->odd_even(1)->setChecked(true);
  EXPECT_EQ(state(w->pg_no), "Even|d|v");
  w->pg_no->setText("2,4");
  w->odd_even(3)->setChecked(true);
  EXPECT_EQ(state(w->pg_no), "2,4|d|v");
  EXPECT_TRUE(w->pg_qty->isEnabled());
  // A click on the member that is on keeps it on.
  w->odd_even(3)->click();
  EXPECT_EQ(choice(w), "0001");
}

TEST_F(AddTextWindow, ColourChoicesSetTheirFieldsOpacityAndWidth) {
  struct Case {
    const char* name;
    const char* value;
  };
  // The values are cyan, magenta, yellow and black parts, so Red is "0 1 1 0". Gradient and Random
  // have no parts and carry their own names.
  const Case cases[] = {{"None", "None"},       {"Black", "0 0 0 1"},  {"White", "0 0 0 0"}, {"Red", "0 1 1 0"},
                        {"Green", "1 0 1 0"},   {"Blue", "1 1 0 0"},   {"Cyan", "1 0 0 0"},  {"Magenta", "0 1 0 0"},
                        {"Yellow", "0 0 1 0"},  {"Gradient", "Gradient"}, {"Random", "Random"}};
  add_text* w = open();
  for (const Case& c : cases) {
    // A width other than 0.25 is put in before each colour, so that finding 0.25 afterwards proves
    // a reset. "None" is left out, as it must end at 0.
    if (QString(c.name) != "None") w->stroke_width->setText("1.5");  // any width becomes 0.25
    w->text_color_picker->set_color(c.name);
    w->stroke_color_picker->set_color(c.name);
    EXPECT_EQ(w->text_col->text(), c.value) << c.name;
    EXPECT_EQ(w->stroke_col->text(), c.value) << c.name;
    const bool none = QString(c.name) == "None";
    // "None" comes first in the table and sets the opacity to 0, so Black has to bring it back to
    // 100; the later colours find 100 already there.
    EXPECT_EQ(state(w->fill_opacity), none ? "0|d|v" : "100|e|v") << c.name;
    EXPECT_EQ(w->fill_opacity_slider->value(), none ? 0 : 100);
    EXPECT_EQ(state(w->stroke_opacity), none ? "0|d|v" : "100|e|v") << c.name;
    EXPECT_EQ(state(w->stroke_width), none ? "0|d|v" : "0.25|e|v") << c.name;
    // Choosing "Gradient" as a colour does not tick a gradient kind by itself.
    EXPECT_FALSE(w->linear->isChecked() || w->Radial->isChecked() || w->ang_menu->isVisible());
  }
  // An opacity other than exactly "0" stays through a colour change.
  w->text_color_picker->set_color("Red");
  for (const char* kept : {"30", "00", "0.0"}) {
    w->fill_opacity->setText("0");  // the slider at 0, so "00" and "0.0" leave it there
    w->fill_opacity->setText(kept);
    // Picks whichever of the two colours is not shown, so each pass is a real change and the
    // colour handler runs.
    w->text_color_picker->set_color(w->text_color_picker->currentText() == "Red" ? "Green" : "Red");
    EXPECT_EQ(w->fill_opacity->text(), kept);
  }
  // Exactly "0" is the text that "None" leaves behind, so the next colour takes it as unset and
  // writes 100.
  w->fill_opacity->setText("0");
  w->text_color_picker->set_color("Blue");
  EXPECT_EQ(w->fill_opacity->text(), "100");
}

// Field and slider write to each other, and the exchange stops once the slider has no new value to
// report. From 30, "40.7" moves the slider to 40, which writes back "40". From 40 the slider does
// not move, so "40.7" and "040" stay as typed. Text without a number counts as 0, and 150 is held
// at 100.
TEST_F(AddTextWindow, OpacityFieldAndSliderEndTheirExchange) {
  add_text* w = open();
  // The stroke opens at "None" with its opacity locked at 0; a colour brings it to the same state
  // as the fill before both go through the table.
  w->stroke_color_picker->set_color("Red");
  struct Case {
    int slider_before;
    const char* typed;
    int slider_after;
    const char* field_after;
  };
  const Case cases[] = {{30, "40.7", 40, "40"}, {40, "40.7", 40, "40.7"}, {40, "040", 40, "040"},
                        {60, "", 0, "0"},       {50, "abc", 0, "0"},     {20, "150", 100, "100"}};
  for (QSlider* s : {w->fill_opacity_slider, w->stroke_opacity_slider}) {
    QLineEdit* f = s == w->fill_opacity_slider ? w->fill_opacity : w->stroke_opacity;
    for (const Case& c : cases) {
      s->setValue(c.slider_before);
      f->setText(c.typed);
      EXPECT_EQ(s->value(), c.slider_after) << c.typed;
      EXPECT_EQ(f->text(), c.field_after) << c.typed;
    }
    // The other direction: moving the slider writes its value into the field.
    s->setValue(75);
    EXPECT_EQ(f->text(), "75");
  }
}

TEST_F(AddTextWindow, CustomColourAsksOutsideReplayOnly) {
  add_text* w = open();
  Module1::cmyk = ".50 0 0 0";
  // Has to be arranged before the colour is set, because the dialog holds up that call until it is
  // closed.
  when_modal([](QWidget* dlg) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == "Cancel") click(b);
  });
  w->text_color_picker->set_color("Custom");
  // Cancel leaves Module1::cmyk as it was, and the field takes that text unchanged, without adding
  // a zero before the point.
  EXPECT_EQ(w->text_col->text(), ".50 0 0 0");
  Module1::run_mode = "r";
  w->stroke_color_picker->set_color("Custom");  // no dialog: the test would fail on one left open
  // In a replay the field is left empty; a recorded line carries the colour text after its
  // chooser, and that item fills it.
  EXPECT_EQ(w->stroke_col->text(), "");
}

TEST_F(AddTextWindow, GradientKindStates) {
  add_text* w = open();
  // Sums up the kind, the label, the menu, the field and its text. The "!" appears if the stop
  // list or either kind's own control becomes visible, which must not happen in any state.
  auto shown = [w] {
    return QString("%1%2 %3 %4%5%6 [%7]")
        .arg(w->linear->isChecked() ? "L" : "-")
        .arg(w->Radial->isChecked() ? "R" : "-")
        .arg(w->ang_rad_label->isVisible() ? w->ang_rad_label->text() : "hidden")
        .arg(w->ang_menu->isVisible() ? "m" : "-")
        .arg(w->ang_rad->isVisible() ? "f" : "-")
        .arg(w->gradient_box->isVisible() || w->linear->isVisible() || w->Radial->isVisible() ? "!" : "")
        .arg(w->ang_rad->text());
  };
  EXPECT_EQ(shown(), "-- hidden -- [0]");
  w->linear->setChecked(true);
  EXPECT_EQ(shown(), "L- Angle m- [0]");
  w->ang_menu->setCurrentIndex(3);
  EXPECT_EQ(shown(), "L- Angle m- [270]");
  w->Radial->setChecked(true);
  // Ticking one kind unticks the other, and the radius 1 takes the place of the angle 270.
  EXPECT_EQ(shown(), "-R Radius -f [1]");
  w->linear->setChecked(true);
  // The menu already shows "0", so choosing it again writes nothing: the radius stays.
  EXPECT_EQ(shown(), "L- Angle m- [1]");
  w->ang_menu->setCurrentIndex(1);
  w->linear->setChecked(false);  // another angle chosen: emptied, then "0" from the menu's reset
  EXPECT_EQ(shown(), "-- hidden -- [0]");
  w->linear->setChecked(true);
  w->linear->setChecked(false);  // the menu showed "0": the field ends empty
  // Unticking empties the field and sets the menu back to "0". The menu writes that "0" if its
  // position changes, as it did from index 1 above; here it was already there, so the field stays
  // empty.
  EXPECT_EQ(shown(), "-- hidden -- []");
}

// A line of data is left behind along with the changed prefix, to show that neither is carried
// into the next window.
TEST_F(AddTextWindow, ANewOpeningStartsFromTheDefaults) {
  add_text* w = open();
  w->prefix_text->setText("changed");
  w->filedata << "x";
  EXPECT_EQ(add_text::instance(), w);
  w->close();
  // The old window is deleted so that open() has to build a new one instead of finding this one
  // again.
  delete w;
  add_text* v = open();
  EXPECT_EQ(v->prefix_text->text(), "Page ");
  EXPECT_TRUE(v->filedata.isEmpty());
  EXPECT_EQ(v->datacount, 0);
}
