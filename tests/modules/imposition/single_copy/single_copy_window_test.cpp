// The single-copy window's opening state, option handlers, settings and units.
#include "single_copy_test_support.h"

#include "help/help_single.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/dialogs/get_input.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/unit_label.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace {

QStringList rows_of(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// SRA3 is added first because the window opens on the first setting. It alone has bleed values and
// a cut mark colour, which the opening test uses to tell an applied setting from the built-in
// values.
void two_sheets() {
  add_sheet("SRA3", {"type:sheet", "pref_unit:mm", "sh_wd:320", "sh_ht:450", "prt_wd:310", "prt_ht:440",
                        "bleed:3", "bleed_length:5", "bleed_offset:2", "cut_mark_color:Cyan"});
  add_sheet("B2", {"pref_unit:mm", "sh_wd:500", "sh_ht:700", "prt_wd:490", "prt_ht:690"});
}

}  // namespace

using SingleCopyWindow = SingleCopyTest;

// Runs the four combinations of settings and unit, since the opening values come either from the
// first sheet setting or from built-in sizes and are then shown in the preferred unit.
TEST_F(SingleCopyWindow, OpeningState) {
  struct Case {
    bool settings;
    const char* unit;
  };
  for (const Case c : {Case{false, "mm"}, Case{true, "mm"}, Case{false, "in"}, Case{true, "in"}}) {
    SCOPED_TRACE(std::string(c.settings ? "two settings, " : "no settings, ") + c.unit);
    // Runs the fixture's set-up again for each case, which empties the default group and plate
    // lists. The unit is set afterwards so that it holds when the window opens.
    SetUp();
    Module1::pref_unit = c.unit;
    if (c.settings) two_sheets();
    single_copy* w = open();
    const bool in = QString(c.unit) == "in";

    EXPECT_EQ(w->windowTitle(), "Impose Single Copy");
    EXPECT_EQ(own_area(w), QSize(900, 600));
    EXPECT_EQ(w->TabPanel1->count(), 1);
    EXPECT_EQ(w->TabPanel1->tabText(0), "IMPOSE SINGLE COPY");
    EXPECT_EQ(w->action_button->text(), "Impose Single Copy");
    EXPECT_FALSE(w->progress->isVisible());
    EXPECT_FALSE(w->script_button->isVisible());
    // The doubled ampersand is how Qt shows a literal "&"; a single one would mark a keyboard
    // shortcut.
    EXPECT_EQ(w->cut_stack->text(), "Cut && Stack");
    EXPECT_EQ(w->set_names->currentText(), c.settings ? "SRA3" : "Custom");
    EXPECT_EQ(rows_of(w->plate_names), QStringList{"None"});
    EXPECT_EQ(w->auto_->isEnabled(), !c.settings);  // only "Custom" offers Auto Sheet Size
    for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), c.unit) << i;
    // The labels are numbered 0 to 11, and an index past the end gives a null pointer.
    EXPECT_EQ(w->unit_label(12), nullptr);
    // The built-in lengths are in millimetres and rounded to two decimals after conversion: 3 /
    // 25.4 = 0.118 gives 0.12, and 12.5 / 25.4 = 0.492 gives 0.49.
    EXPECT_EQ(w->r_offset->text(), in ? "0.12" : "3.00");
    EXPECT_EQ(w->opa_dia->text(), in ? "0.16" : "4.00");
    EXPECT_EQ(w->s_margin->text(), in ? "0.12" : "3.00");
    EXPECT_EQ(w->t_margin->text(), in ? "0.49" : "12.50");
    EXPECT_EQ(w->w_margin->text(), in ? "0.08" : "2.00");
    if (c.settings) {
      EXPECT_EQ(w->sh_wd->text(), in ? "12.60" : "320.00");
      // The colour shows that the setting was really applied, because its sheet width of 320
      // equals the one used without settings. Choosing Cyan fills the field with the components "1
      // 0 0 0".
      EXPECT_EQ(w->cut_color_picker->currentText(), "Cyan");
      EXPECT_EQ(w->cut_mark_color->text(), "1 0 0 0");
    } else {
      EXPECT_EQ(w->sh_wd->text(), in ? "12.60" : "320.00");
      EXPECT_EQ(w->prt_wd->text(), in ? "12.40" : "315.00");
      EXPECT_EQ(w->cut_mark_color->text(), "0 0 0 1");
    }
    EXPECT_EQ(w->job_color->text(), "None");
    EXPECT_EQ(w->repeat->currentText(), "Repeat Off");
    EXPECT_EQ(w->job_location->currentText(), "Right Bottom");
    EXPECT_EQ(w->plate_desc_size->text(), "36");
    EXPECT_EQ(w->job_desc_size->text(), "10");
    EXPECT_EQ(w->auto_rotate->text(), "Auto Rotate");
    // side_lay and sheet_outline start disabled because no plate is chosen; SettingsAndPlates
    // shows a plate enabling them.
    EXPECT_EQ(sc_check(w, "xg=e0 yg=e0 rows=e0 columns=e0 left_margin=e0 bottom_margin=e0 "
                          "duplex=+ev cut_stack=+ev auto_rotate=+ev cut_marks=+ev inner=-ev flip_back=-ev "
                          "side_lay=-dh sheet_outline=-dh plate_desc=d0 plate_desc_size=d r_mark=-h "
                          "sheet_centre=-v centre_page=-ev equal_margins=-ev opa=-ev lmark=-ev percent=-ev "
                          "fit_page=-h no_pg=0 pages_per_stack=e0 layout=e0"),
              "");
    delete w;
  }
}

// Each case edits a newly opened window as a user would and then checks which other controls the
// handlers changed. The order of edits inside a case matters, because each one fires its handler
// at once.
TEST_F(SingleCopyWindow, HandlerRules) {
  struct Case {
    const char* what;
    std::function<void(single_copy*)> act;
    // May be empty, in which case the checks in "more" stand alone.
    const char* states;
    std::function<void(single_copy*)> more;  // optional further checks
  };
  // Auto is locked while only one count is filled, and stays locked when that count is emptied
  // again, although it was free on opening. Centre page and equal margins untick each other, as do
  // OPA and L marks. Page counts of 1 and 3 untick duplex and cut & stack, while 2 and -1 leave
  // them ticked. Switch swaps width and height of both sizes, so 320 x 475 becomes 475 x 320 and a
  // second click restores it.
  const Case cases[] = {
      {"rows typed: Rotate, Auto locked", [](single_copy* w) { w->rows->setText("3"); }, "auto_rotate=-e auto=-d",
       [](single_copy* w) { EXPECT_EQ(w->auto_rotate->text(), "Rotate"); }},
      {"both counts: Auto free", [](single_copy* w) { w->rows->setText("3"); w->columns->setText("2"); }, "auto=-e", nullptr},
      {"counts emptied again: Auto Rotate",
       [](single_copy* w) { w->rows->setText("3"); w->rows->setText(""); }, "auto_rotate=+e auto=-d",
       [](single_copy* w) { EXPECT_EQ(w->auto_rotate->text(), "Auto Rotate"); }},
      {"auto with 0 x 4",
       [](single_copy* w) { w->rows->setText("0"); w->columns->setText("4"); w->auto_->setChecked(true); },
       "auto=- sh_wd=e prt_ht=e",
       [](single_copy* w) { EXPECT_EQ(w->sh_wd->text(), "320.00"); }},
      {"auto with 2 x 3",
       [](single_copy* w) { w->fit_page->setChecked(true); w->rows->setText("2"); w->columns->setText("3"); w->auto_->setChecked(true); },
       "auto=+ sh_wd=d sh_ht=d prt_wd=d prt_ht=d fit_page=-",
       [](single_copy* w) { EXPECT_EQ(w->prt_ht->text(), "Auto"); }},
      {"centre page", [](single_copy* w) { w->xg->setText("5"); w->centre_page->setChecked(true); },
       "xg=d0 yg=d0 left_margin=d0 bottom_margin=d0 inner=+ sheet_centre=+v equal_margins=-", nullptr},
      {"centre then equal margins", [](single_copy* w) { w->centre_page->setChecked(true); w->equal_margins->setChecked(true); },
       "centre_page=- sheet_centre=- xg=d0 left_margin=d0 inner=+", nullptr},
      {"equal margins off frees the fields",
       [](single_copy* w) { w->equal_margins->setChecked(true); w->equal_margins->setChecked(false); },
       "xg=e0 left_margin=e inner=-", nullptr},
      {"no_pg 1", [](single_copy* w) { w->no_pg->setText("1"); }, "duplex=- cut_stack=- pages_per_stack=d0",
       [](single_copy* w) { EXPECT_EQ(w->Label45->text(), "sheet"); }},
      {"no_pg 3", [](single_copy* w) { w->no_pg->setText("3"); }, "duplex=- cut_stack=-",
       [](single_copy* w) { EXPECT_EQ(w->Label45->text(), "sheets"); }},
      {"no_pg 2", [](single_copy* w) { w->no_pg->setText("2"); }, "duplex=+ cut_stack=+", nullptr},
      {"no_pg -1", [](single_copy* w) { w->no_pg->setText("-1"); }, "duplex=+ cut_stack=+", nullptr},
      {"fit_page with counts blank sets 1", [](single_copy* w) { w->fit_page->setChecked(true); }, "fit_page=+ duplex=-",
       [](single_copy* w) { EXPECT_EQ(w->no_pg->text(), "1"); }},
      {"fit_page with rows 2 leaves no_pg", [](single_copy* w) { w->rows->setText("2"); w->fit_page->setChecked(true); },
       "no_pg=0 duplex=+", nullptr},
      {"fit_page off empties no_pg",
       [](single_copy* w) { w->fit_page->setChecked(true); w->fit_page->setChecked(false); }, "no_pg=0", nullptr},
      {"layout text locks inner", [](single_copy* w) { w->layout->setText("x"); }, "inner=+d", nullptr},
      {"layout emptied frees inner", [](single_copy* w) { w->layout->setText("x"); w->layout->setText(""); }, "inner=-e", nullptr},
      {"cut marks off locks inner", [](single_copy* w) { w->inner->setChecked(true); w->cut_marks->setChecked(false); },
       "inner=-d", nullptr},
      {"cut marks on with layout", [](single_copy* w) { w->cut_marks->setChecked(false); w->layout->setText("x"); w->cut_marks->setChecked(true); },
       "inner=+d", nullptr},
      {"duplex off", [](single_copy* w) { w->duplex->setChecked(false); }, "flip_back=-d cut_stack=+e", nullptr},
      {"duplex on again ticks cut & stack",
       [](single_copy* w) { w->cut_stack->setChecked(false); w->duplex->setChecked(false); w->duplex->setChecked(true); },
       "flip_back=-e cut_stack=+e pages_per_stack=e", nullptr},
      {"cut & stack off", [](single_copy* w) { w->cut_stack->setChecked(false); }, "pages_per_stack=d0", nullptr},
      {"L marks", [](single_copy* w) { w->opa->setChecked(true); w->lmark->setChecked(true); }, "opa=- w_margin=d0",
       [](single_copy* w) { EXPECT_EQ(w->opalabel4->text(), "Mark Length"); }},
      {"OPA after L marks", [](single_copy* w) { w->lmark->setChecked(true); w->opa->setChecked(true); }, "lmark=- w_margin=e",
       [](single_copy* w) { EXPECT_EQ(w->opalabel4->text(), "OPA Dia"); EXPECT_EQ(w->w_margin->text(), "2.00"); }},
      {"Switch twice",
       [](single_copy* w) { w->BevelButton1->click(); EXPECT_EQ(w->sh_wd->text(), "475.00"); EXPECT_EQ(w->prt_wd->text(), "450.00"); w->BevelButton1->click(); },
       "",
       [](single_copy* w) { EXPECT_EQ(w->sh_wd->text(), "320.00"); EXPECT_EQ(w->prt_ht->text(), "450.00"); }},
      {"percent relabels the scale unit",
       [](single_copy* w) { w->percent->setChecked(true); }, "",
       [](single_copy* w) { EXPECT_EQ(w->unit_label(10)->text(), "%"); EXPECT_EQ(w->unit_label(9)->text(), "mm"); }},
      {"percent off gives the unit back",
       [](single_copy* w) { Module1::pref_unit = "in"; w->percent->setChecked(true); w->percent->setChecked(false); }, "",
       [](single_copy* w) { EXPECT_EQ(w->unit_label(10)->text(), "in"); }},
      {"fit to page drops auto",
       [](single_copy* w) { w->rows->setText("2"); w->columns->setText("3"); w->auto_->setChecked(true); w->fit_to_page->setChecked(true); },
       "auto=- sh_wd=e", nullptr},
  };
  // The message check after this loop covers the whole table: of the cases that tick Auto, only 0
  // x 4 has a count that is not above 0, so exactly one message is expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    single_copy* w = open();
    // Runs before both checks; some actions, such as the double Switch, also check the state
    // halfway through.
    c.act(w);
    EXPECT_EQ(sc_check(w, c.states), "");
    if (c.more) c.more(w);
    delete w;
  }
  // The two auto refusals and nothing else showed a message.
  EXPECT_EQ(prompts.messages(), QStringList{"Rows and Columns should be more than 0"});
}

TEST_F(SingleCopyWindow, JobLabelEditsTheText) {
  single_copy* w = open();
  w->job_desc->setText("old");
  // The handler is set up before the label is pressed, because the press opens a modal dialog and
  // does not return until a button closes it.
  when_modal([](QWidget* d) {
    auto* dlg = qobject_cast<get_input*>(d);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->TextArea1->toPlainText(), "old");
    dlg->TextArea1->setPlainText("A|B\nline two");
    click(dlg->PushButton1);
  });
  EXPECT_FALSE(w->Label40_MouseDown(0, 0));
  EXPECT_EQ(w->job_desc->text(), "A|B\nline two");
  // The second round leaves through the other button, which must discard the typed text.
  when_modal([](QWidget* d) {
    auto* dlg = qobject_cast<get_input*>(d);
    dlg->TextArea1->setPlainText("changed");
    click(dlg->PushButton2);
  });
  w->Label40_MouseDown(0, 0);
  EXPECT_EQ(w->job_desc->text(), "A|B\nline two");
}

// Covers how a setting's lengths reach the fields: built-in sizes under inches, then sheet
// settings under centimetres, then a plate.
TEST_F(SingleCopyWindow, SettingsAndPlates) {
  Module1::pref_unit = "in";
  single_copy* w = open();
  EXPECT_EQ(w->sh_wd->text(), "12.60");
  // The built-in height is 475 mm, and 475 / 25.4 = 18.70.
  EXPECT_EQ(w->sh_ht->text(), "18.70");
  EXPECT_EQ(w->prt_wd->text(), "12.40");
  EXPECT_EQ(w->prt_ht->text(), "17.72");
  EXPECT_EQ(w->bleed->text(), "0.00");
  EXPECT_EQ(w->bleed_length->text(), "0.04");
  EXPECT_EQ(w->bleed_offset->text(), "0.04");
  EXPECT_TRUE(w->auto_->isEnabled());  // "Custom"
  delete w;

  // Starts again from empty lists, so the settings added below take the indexes 1 to 3 after
  // "Custom".
  SetUp();
  Module1::pref_unit = "cm";
  add_sheet("MM", {"pref_unit:mm", "sh_wd:320", "left_margin:", "bottom_margin:15"});
  // Items are applied in order. sh_wd is read before any unit is known and stays 20, while sh_ht
  // follows "in" and becomes 2 x 2.54 = 5.08 cm.
  add_sheet("Late", {"sh_wd:20", "pref_unit:in", "sh_ht:2"});
  add_sheet("a:b", {"sh_wd:99"});
  add_plate("Big", {"type:plate", "pref_unit:mm", "pl_wd:1030", "pl_ht:770", "pl_o:10", "pl_g:15"});
  w = open();
  EXPECT_EQ(w->sh_wd->text(), "32.00");
  // An empty value stays empty and does not turn into "0.00".
  EXPECT_EQ(w->left_margin->text(), "");
  EXPECT_EQ(w->bottom_margin->text(), "1.50");
  // Filled only to show that choosing another setting empties the counts.
  w->rows->setText("4");
  w->set_names->setCurrentIndex(2);  // "pref_unit" after a length: that length is a bare number
  EXPECT_EQ(w->sh_wd->text(), "20.00");
  EXPECT_EQ(w->sh_ht->text(), "5.08");
  EXPECT_EQ(w->rows->text(), "");
  EXPECT_FALSE(w->auto_->isEnabled());
  w->rows->setText("4");
  w->set_names->setCurrentIndex(3);  // a name with ":" applies nothing but still empties the counts
  // Still the width from the previous setting, not the 99 stored under "a:b".
  EXPECT_EQ(w->sh_wd->text(), "20.00");
  EXPECT_EQ(w->rows->text(), "");
  w->set_names->setCurrentIndex(0);
  EXPECT_TRUE(w->auto_->isEnabled());

  // Changed directly, not through the unit box, so the fields already shown are not converted. The
  // plate is stored in millimetres and therefore arrives with its numbers unchanged.
  Module1::pref_unit = "mm";
  w->plate_names->setCurrentIndex(1);
  EXPECT_EQ(w->plate_label->text(), "1030.00x770.00");
  EXPECT_DOUBLE_EQ(w->pl_x, 1030);
  EXPECT_DOUBLE_EQ(w->pl_y, 770);
  EXPECT_DOUBLE_EQ(w->pl_g, 15);
  EXPECT_EQ(sc_check(w, "side_lay=+e sheet_outline=+e r_mark=+ plate_desc=e auto_rotate=+e"), "");
  // Going back to "None" has to undo what the plate switched on: the two marks are unticked and
  // locked, and the description is emptied and locked.
  w->plate_names->setCurrentIndex(0);
  EXPECT_EQ(w->plate_label->text(), "");
  EXPECT_EQ(sc_check(w, "side_lay=-d sheet_outline=-d plate_desc=d0"), "");
}

TEST_F(SingleCopyWindow, UnitChangeReexpressesLengths) {
  single_copy* w = open();
  w->left_margin->setText("");
  w->bottom_margin->setText("10");
  w->xg->setText("10,20");
  w->yg->setText("3");
  // Set by hand so that the conversion of plate sizes can be tested without choosing a plate.
  w->pl_x = 1030;
  // Entries 1 onwards follow the unit array (mm, in, cm, pt). The box returns to entry 0 after
  // each choice, so the unit in force is read from Module1::pref_unit and not from the index.
  w->unit->setCurrentIndex(2);  // "in"
  EXPECT_EQ(w->unit->currentIndex(), 0);
  EXPECT_EQ(Module1::pref_unit, "in");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in") << i;
  EXPECT_EQ(w->sh_wd->text(), "12.60");
  EXPECT_EQ(w->left_margin->text(), "");
  EXPECT_EQ(w->bottom_margin->text(), "0.39");
  EXPECT_EQ(w->xg->text(), "0.39,0.79");
  EXPECT_EQ(w->yg->text(), "0.12");
  EXPECT_EQ(w->s_margin->text(), "3.00");  // not re-expressed
  // The number itself is rounded, not only its display: 1030 / 25.4 = 40.551 is stored as 40.55.
  EXPECT_NEAR(w->pl_x, 40.55, 1e-9);
  w->unit->setCurrentIndex(1);  // back to "mm"
  // Conversion starts from the rounded text, so a round trip drifts: 320 becomes 12.60, and 12.60
  // x 25.4 = 320.04. Likewise 10 becomes 0.39 and returns as 9.91.
  EXPECT_EQ(w->sh_wd->text(), "320.04");
  EXPECT_EQ(w->xg->text(), "9.91,20.07");
  EXPECT_EQ(w->left_margin->text(), "");
  w->unit->setCurrentIndex(3);  // "cm"
  // The tolerance allows for the same drift in the plate width, which has passed through inches
  // and millimetres by now.
  EXPECT_NEAR(w->pl_x, 103, 0.01);
}

TEST_F(SingleCopyWindow, SizeCheckAndDialog) {
  single_copy* w = open();
  // One empty size is enough to stop the action, and the message must come before any file dialog
  // is opened.
  w->prt_ht->setText("");
  w->action_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"Please specify Sheet size and Print area"});
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty());
  w->prt_ht->setText("450");
  // Filled beforehand so that a cancelled dialog which cleared or replaced the list would be
  // noticed.
  Module1::files = {"/keep.pdf"};
  w->action_button->click();  // cancelled dialog keeps the list
  EXPECT_EQ(Module1::files, QStringList{"/keep.pdf"});
  EXPECT_TRUE(prompts.log.contains("open: Select PDF files to be imposed for Single Copy"));
}

TEST_F(SingleCopyWindow, RegisteredAndHelpMatchesTheCaptions) {
  EXPECT_TRUE(window_registry::available("single_copy"));
  QPointer<single_copy> w = open();
  // Every caption the help text names in quotes is one the window shows.
  const QString help = QString::fromUtf8(help_single::text);
  // Kept by hand and checked from both sides, against the help text and against the window, so
  // renaming a caption means changing all three.
  const QStringList named = {"Cut & Stack", "Center Individual page", "Equal Margins", "Duplex", "Flip Back",
                             "Auto Rotate", "Cut Marks", "Impose Single Copy", "Repeat Off", "Repeat On",
                             "Page Wise", "Column Wise", "Row Wise"};
  for (const QString& caption : named) EXPECT_TRUE(help.contains("\"" + caption + "\"")) << caption.toStdString();
  QStringList shown;
  // Turns the escaped "Cut && Stack" back into the form the help text uses.
  for (QCheckBox* b : w->findChildren<QCheckBox*>()) shown << b->text().replace("&&", "&");
  for (int i = 0; i < w->repeat->count(); ++i) shown << w->repeat->itemText(i);
  shown << w->action_button->text();
  for (const QString& caption : named) EXPECT_TRUE(shown.contains(caption)) << caption.toStdString();

  // The window object must outlive this call, since the next line still uses it, yet it has to be
  // hidden, off the open list and no longer reported by existing().
  window_registry::close("single_copy");
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(Module1::openwindows.isEmpty());
  EXPECT_EQ(single_copy::existing(), nullptr);
}
