/*
 * Drives the defaults window through its own fields and buttons and checks the results in three
 * places: the controls, the Module1 lists and the file on disk. A test usually writes a defaults
 * file, opens the window, which loads that file into Module1, and then edits. Edits change Module1
 * at once and enable the save button, while the file waits for a save; clearing is the exception
 * and empties the file immediately. Module1 is shared by the whole program, so the fixture resets
 * it before each test. Questions, messages and file choosers are answered by a scripted prompter.
 */
#include "shared/file_types.h"
#include "defaults/defaults.h"
#include "defaults/defaults_text.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds one sheet setting as the file stores it: fields joined by carriage returns, each prefixed
// with the setting's name. The printed size equals the sheet size and the plate fields are present
// but empty. Numbers go in as given, so a test can store "100" and see the window show "100.00".
QString sheet_block(const QString& name, const QString& unit, const QString& w, const QString& h,
                    const QString& color = "Black") {
  QStringList l;
  l << name + ":type:sheet" << name + ":pref_unit:" + unit << name + ":pl_wd:" << name + ":pl_ht:"
    << name + ":pl_o:" << name + ":pl_g:" << name + ":sh_wd:" + w << name + ":sh_ht:" + h << name + ":prt_wd:" + w
    << name + ":prt_ht:" + h << name + ":bleed:3.00" << name + ":bleed_length:5.00" << name + ":bleed_offset:-2.00"
    << name + ":cut_mark_color:" + color;
  return l.join('\r');
}

// A plate setting carries no sheet fields at all, which is what makes the window disable its sheet
// part.
QString plate_block(const QString& name) {
  QStringList l;
  l << name + ":type:plate" << name + ":pref_unit:mm" << name + ":pl_wd:1030" << name + ":pl_ht:790"
    << name + ":pl_o:10" << name + ":pl_g:12";
  return l.join('\r');
}

// The marker text keeps a missing file apart from an empty one; the clear test relies on that, as
// it expects a file with no bytes.
QByteArray read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

class DefaultsWindow : public ::testing::Test {
protected:
  // Runs before each test, so that nothing a former test left in Module1 reaches the next one. The
  // lists start empty; a test that wants settings writes them to the file and lets opening load
  // them.
  void SetUp() override {
    Module1::defaults_folder = dir.file("defaults.txt");
    Module1::pref_unit = "mm";
    Module1::unit_array = {"mm", "in", "cm", "pt"};
    Module1::fonts = {"Arial", "Courier", "Helvetica"};
    Module1::font_types = {"Normal", "Bold", "Italic", "BoldItalic"};
    Module1::default_font = "Helvetica";
    Module1::default_style = "Normal";
    Module1::default_size = 10;
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::default_plate_name.clear();
    Module1::default_plate_val.clear();
    // The window is listed as open, as it would be in the program, so that a test can see closing
    // take it off the list.
    Module1::openwindows = {"defaults"};
  }
  void TearDown() override {
    if (defaults* w = defaults::existing()) {
      // A disabled save button means no unsaved changes, so closing asks nothing and cannot be
      // refused by an unanswered question.
      w->save_button->setEnabled(false);
      w->close();
    }
    // Closing leaves the window's deletion pending, and no event loop runs here to carry it out.
    // It is done now, while the prompter and the temporary folder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Writes the file only; Module1 stays as it was until the window opens. A failed ASSERT in here
  // leaves this helper, not the calling test.
  void write_defaults(const QStringList& sheets, const QStringList& plates = {}) {
    QFile f(Module1::defaults_folder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(defaults_text::write("Helvetica", "Normal", 10, sheets, plates));
  }
  // Calls the opening step directly instead of going through the window registry, so no modal loop
  // starts and the test keeps control. Visibility is therefore checked with isVisibleTo in the
  // tests that do not show the window.
  defaults* open() {
    defaults* w = defaults::instance();
    w->Event_Open();
    return w;
  }
  static QStringList rows(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < defaults::row_count(list); ++i) out << defaults::row_text(list, i);
    return out;
  }
  TestDir dir;
  // Answers are queued before the action that needs them and are used up in order. With none left,
  // a yes/no question gets No and a file chooser counts as cancelled.
  ScriptedPrompter prompter;
};

// The preferred unit is inches but the stored setting is in millimetres: the window must take over
// the setting's unit, not convert its numbers. A round trip of 210.00 mm through two-decimal
// inches would give 8.27 in and come back as 210.06.
TEST_F(DefaultsWindow, OpensOnFirstSettingInItsOwnUnitWithoutDrift) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00"), sheet_block("Big", "mm", "320.00", "475.00")});
  Module1::pref_unit = "in";
  defaults* w = open();
  EXPECT_EQ(w->set_name->text(), "A4");
  EXPECT_EQ(w->unit->currentText(), "mm");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w->unit_label(i)->text(), "mm");
  // Valid label indexes are 0 to 5; one past the end gives null.
  EXPECT_EQ(w->unit_label(6), nullptr);
  EXPECT_EQ(w->sh_wd->text(), "210.00");
  EXPECT_EQ(w->sh_ht->text(), "297.00");
  EXPECT_EQ(w->bleed->text(), "3.00");
  EXPECT_EQ(w->bleed_offset->text(), "-2.00");
  // While the window is open the shared preferred unit follows the setting shown; closing restores
  // the earlier one.
  EXPECT_EQ(Module1::pref_unit, "mm");
  EXPECT_FALSE(w->save_button->isEnabled());
  EXPECT_EQ(w->unit->count(), 4);

  // Selecting the other setting and coming back shows the stored numbers again.
  defaults::select_row(w->paper_names, 1);
  defaults::select_row(w->paper_names, 0);
  EXPECT_EQ(w->sh_wd->text(), "210.00");
  // Loading a setting fills the same fields a user types in, yet must not count as a change.
  EXPECT_FALSE(w->save_button->isEnabled());

  // A clean window closes without a question and puts the preferred unit back.
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(prompter.questions().isEmpty());
  EXPECT_EQ(Module1::pref_unit, "in");
  EXPECT_FALSE(Module1::openwindows.contains("defaults"));
  EXPECT_EQ(defaults::existing(), nullptr);
}

TEST_F(DefaultsWindow, SettingListRulesEachCellOnItsLeftAndTopEdges) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00"), sheet_block("A3", "mm", "297.00", "420.00")});
  defaults* w = open();
  w->show();
  QWidget* viewport = w->paper_names->viewport();
  const QImage image = viewport->grab().toImage();
  const QRect cell = w->paper_names->visualItemRect(w->paper_names->topLevelItem(1));  // not selected
  ASSERT_FALSE(cell.isEmpty());
  const qreal dpr = image.devicePixelRatio();
  // Takes logical coordinates, as the item rectangle has them, and scales them to image pixels,
  // since the grabbed image is larger on a high-density screen.
  auto at = [&](int x, int y) { return QColor(image.pixel(qRound(x * dpr), qRound(y * dpr))); };
  auto dark = [](const QColor& c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
  EXPECT_TRUE(dark(at(cell.left(), cell.center().y())));        // left edge
  // Five pixels in from the right edge keeps this probe off the left rule, so it sees the top rule
  // alone.
  EXPECT_TRUE(dark(at(cell.right() - 5, cell.top())));          // top edge
  EXPECT_FALSE(dark(at(cell.right() - 5, cell.center().y())));  // the cell itself keeps its background
  w->hide();
}

// With no defaults file and empty lists the window falls back to new-setting values, and a font
// size of 0 is replaced by 10, in the field and in Module1.
TEST_F(DefaultsWindow, NoSettingsOpensWithNewSettingValuesInPreferredUnit) {
  Module1::pref_unit = "in";
  Module1::default_size = 0;
  defaults* w = open();
  EXPECT_EQ(w->set_name->text(), "");
  EXPECT_EQ(w->unit->currentText(), "in");
  EXPECT_EQ(w->unit_label(0)->text(), "in");
  EXPECT_EQ(w->sh_wd->text(), "");
  EXPECT_EQ(w->bleed->text(), "0.00");
  // One millimetre in inches: 1 / 25.4 = 0.039, shown as 0.04.
  EXPECT_EQ(w->bleed_length->text(), "0.04");
  EXPECT_EQ(w->cut_color_picker->currentText(), "Black");
  EXPECT_EQ(w->font_size->text(), "10");
  EXPECT_EQ(Module1::default_size, 10);
  EXPECT_EQ(w->font_menu->currentText(), "Helvetica");
  EXPECT_FALSE(w->save_button->isEnabled());
}

// With no sheet settings the first plate is shown instead. Its stored "1030" and "12" appear with
// two decimals, and the sheet fields are empty and disabled.
TEST_F(DefaultsWindow, PlateSettingOnlyDisablesSheetPart) {
  write_defaults({}, {plate_block("Plate 1")});
  defaults* w = open();
  EXPECT_EQ(w->set_name->text(), "Plate 1");
  EXPECT_EQ(w->pl_wd->text(), "1030.00");
  EXPECT_EQ(w->pl_g->text(), "12.00");
  EXPECT_EQ(w->sh_wd->text(), "");
  EXPECT_FALSE(w->sh_wd->isEnabled());
  EXPECT_FALSE(w->bleed_offset->isEnabled());
  EXPECT_FALSE(w->cut_color_picker->isEnabled());
  EXPECT_FALSE(w->plate_names->isVisibleTo(w));
  EXPECT_FALSE(w->UpDownArrows2->isVisibleTo(w));  // the plate list and its arrows stay hidden
  EXPECT_TRUE(w->Canvas1->isVisibleTo(w));
  // One more letter: no setting of that name, the sheet part comes back with new-setting values.
  w->set_name->setText("Plate 1x");
  EXPECT_TRUE(w->sh_wd->isEnabled());
  EXPECT_EQ(w->sh_wd->text(), "");
  EXPECT_EQ(w->bleed_length->text(), "1.00");
  EXPECT_EQ(w->cut_color_picker->currentText(), "Black");
  // The plate's numbers must not carry over to the new name.
  EXPECT_EQ(w->pl_wd->text(), "");
}

TEST_F(DefaultsWindow, PointSettingLoadsAndConvertsAndUnknownUnitKeepsCurrent) {
  QString pt = sheet_block("PT", "pt", "595.28", "841.89");
  QString odd = sheet_block("Odd", "km", "100", "200");
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00"), pt, odd});
  defaults* w = open();
  // Typing in the name field is itself what loads a setting; no button is pressed.
  w->set_name->setText("pt");  // another letter case loads the stored setting
  EXPECT_EQ(w->unit->currentText(), "pt");
  EXPECT_EQ(w->unit_label(3)->text(), "pt");
  EXPECT_EQ(Module1::pref_unit, "pt");
  EXPECT_EQ(w->sh_wd->text(), "595.28");
  w->unit->setCurrentIndex(w->unit->findText("mm"));
  // Changing the unit converts the numbers in the fields: 595.28 pt x 25.4 / 72 = 210.00 mm.
  EXPECT_EQ(w->sh_wd->text(), "210.00");
  EXPECT_EQ(w->sh_ht->text(), "297.00");

  // The unit is moved to cm first, so that keeping the current unit can be told from falling back
  // to the first one. "km" is not in unit_array, and the stored 100 is then shown unconverted.
  w->unit->setCurrentIndex(w->unit->findText("cm"));
  w->set_name->setText("Odd");
  EXPECT_EQ(w->unit->currentText(), "cm");
  EXPECT_EQ(Module1::pref_unit, "cm");
  EXPECT_EQ(w->unit_label(0)->text(), "cm");
  EXPECT_EQ(w->sh_wd->text(), "100.00");
}

TEST_F(DefaultsWindow, CustomColourAsksForItsValueAndIsStoredByName) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00"), sheet_block("Spot", "mm", "100", "100", "Custom")});
  defaults* w = open();
  // Set before the name is typed, because the colour's value is read while the setting loads. The
  // dialog is rejected below, so this value is the one that remains.
  Module1::cmyk = "0 .5 1 0";
  bool asked = false;
  // The handler has to be in place before the name is set: the dialog runs its own loop inside
  // that call, and the test could not reach it afterwards.
  when_modal([&](QWidget* dialog) {
    asked = true;
    qobject_cast<QDialog*>(dialog)->reject();
  });
  w->set_name->setText("Spot");  // loading a "Custom" colour shows the CMYK dialog
  EXPECT_TRUE(asked);
  EXPECT_EQ(w->cut_color_picker->currentText(), "Custom");
  EXPECT_EQ(w->cut_mark_color->text(), "0 .5 1 0");
  // "Spot" already exists, so adding it asks whether to replace it.
  prompter.yes_no_answers = {true};
  w->add_button->click();
  // The list stores the word "Custom", not the four numbers shown beside it.
  EXPECT_TRUE(Module1::default_group_val[1].endsWith("Spot:cut_mark_color:Custom"));
}

TEST_F(DefaultsWindow, AddUpdateAndNameChecks) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")});
  defaults* w = open();
  // A new name resets the fields; adding appends it and marks the change.
  w->set_name->setText("Poster");
  w->sh_wd->setText("500");
  w->sh_ht->setText("70cm");
  // A unit typed after the number is converted to the window's unit: 70 cm becomes 700.00 mm.
  EXPECT_EQ(w->sh_ht->text(), "700.00");
  w->add_button->click();
  EXPECT_EQ(Module1::default_group_name, (QStringList{"A4", "Poster"}));
  EXPECT_EQ(rows(w->paper_names), (QStringList{"A4", "Poster"}));
  // A setting added by the window has the same fourteen fields as sheet_block builds.
  EXPECT_EQ(Module1::default_group_val[1].split('\r').size(), 14);
  EXPECT_TRUE(Module1::default_group_val[1].contains("Poster:sh_ht:700.00\rPoster:prt_wd:"));
  EXPECT_TRUE(Module1::default_group_val[1].endsWith("Poster:cut_mark_color:Black"));
  EXPECT_TRUE(w->save_button->isEnabled());
  EXPECT_FALSE(w->UpDownArrows1->isEnabled());

  // Replacing asks; No stores nothing.
  const QString before = Module1::default_group_val[0];
  // Names are compared without regard to letter case, so "a4" means the stored "A4". No answer is
  // queued for the first click, which therefore gets No.
  w->set_name->setText("a4");
  w->sh_wd->setText("1");
  w->add_button->click();
  EXPECT_EQ(prompter.questions().last(), "Replace existing a4 ?");
  EXPECT_EQ(Module1::default_group_val[0], before);
  prompter.yes_no_answers = {true};
  w->add_button->click();
  // The replacement takes the name as typed, so the field prefixes change to "a4" while the
  // setting keeps its place in the list.
  EXPECT_TRUE(Module1::default_group_val[0].contains("a4:sh_wd:1"));
  EXPECT_EQ(Module1::default_group_name.size(), 2);

  // Empty names and names with ":" are refused with a message.
  for (const QString& bad : {QString(), QString("A:B"), QString("A\nB")}) {
    w->set_name->setText(bad);
    // Counted afresh for each bad name, so each must bring exactly one message. A colon separates
    // the parts of a field and a line break ends one, so either inside a name would split the
    // stored text wrongly.
    const int messages = prompter.messages().size();
    w->add_button->click();
    EXPECT_EQ(prompter.messages().size(), messages + 1) << bad.toStdString();
    EXPECT_EQ(Module1::default_group_name.size(), 2);
  }
}

// Two settings share the name "A4" and differ in size, so removal has to go by row; a search by
// name would take the first one.
TEST_F(DefaultsWindow, DeleteRemovesSelectedRowAmongDuplicateNames) {
  const QString first = sheet_block("A4", "mm", "210.00", "297.00");
  const QString other = sheet_block("A3", "mm", "297.00", "420.00");
  const QString second = sheet_block("A4", "mm", "211.00", "298.00");
  write_defaults({first, other, second});
  defaults* w = open();
  ASSERT_EQ(rows(w->paper_names), (QStringList{"A4", "A3", "A4"}));
  defaults::select_row(w->paper_names, 2);
  // The name field now disagrees with the selected row, which shows that the question and the
  // removal go by the row.
  w->set_name->setText("something else");
  // Used in order: the first click gets No, the second Yes.
  prompter.yes_no_answers = {false, true};
  w->del_paper->click();  // No: nothing removed
  EXPECT_EQ(Module1::default_group_val.size(), 3);
  w->del_paper->click();
  EXPECT_EQ(prompter.questions().last(), "Delete A4 ?");
  EXPECT_EQ(Module1::default_group_name, (QStringList{"A4", "A3"}));
  EXPECT_EQ(Module1::default_group_val, (QStringList{first, other}));
  EXPECT_EQ(rows(w->paper_names), (QStringList{"A4", "A3"}));
  // The removed row was the last one; selection returns to the first row and loads it.
  EXPECT_EQ(defaults::selected_row(w->paper_names), 0);
  EXPECT_EQ(w->set_name->text(), "A4");
  EXPECT_TRUE(w->save_button->isEnabled());

  // No row selected: nothing asked.
  w->paper_names->setCurrentItem(nullptr);
  w->paper_names->clearSelection();
  const int asked = prompter.questions().size();
  w->del_paper->click();
  EXPECT_EQ(prompter.questions().size(), asked);
}

// The names list, the values list and the rows on screen are parallel: index i must mean the same
// setting in each, so a move has to shift them together.
TEST_F(DefaultsWindow, ReorderMovesListAndGlobalsTogether) {
  const QString a = sheet_block("A", "mm", "1", "1"), b = sheet_block("B", "mm", "2", "2"),
                c = sheet_block("C", "mm", "3", "3");
  write_defaults({a, b, c});
  defaults* w = open();
  defaults::select_row(w->paper_names, 0);
  // The save button staying disabled shows that a move beyond the end is not counted as a change.
  w->UpDownArrows1_up->click();  // first row: nothing
  EXPECT_FALSE(w->save_button->isEnabled());
  defaults::select_row(w->paper_names, 1);
  w->UpDownArrows1_up->click();
  EXPECT_EQ(rows(w->paper_names), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(Module1::default_group_name, (QStringList{"B", "A", "C"}));
  EXPECT_EQ(Module1::default_group_val, (QStringList{b, a, c}));
  EXPECT_EQ(defaults::selected_row(w->paper_names), 0);
  EXPECT_EQ(w->set_name->text(), "B");
  EXPECT_TRUE(w->save_button->isEnabled());
  // The selection travels with the moved row, so two clicks carry B from the first place to the
  // last: B A C, A B C, A C B.
  w->UpDownArrows1_down->click();
  w->UpDownArrows1_down->click();
  EXPECT_EQ(Module1::default_group_name, (QStringList{"A", "C", "B"}));
  w->UpDownArrows1_down->click();  // last row: nothing
  EXPECT_EQ(Module1::default_group_val, (QStringList{a, c, b}));

  // After an add the arrows are off until the next save, which writes the new order.
  w->set_name->setText("D");
  w->add_button->click();
  defaults::select_row(w->paper_names, 1);
  // This click has no effect: the order checked next is still the one left by the add.
  w->UpDownArrows1_up->click();
  EXPECT_EQ(Module1::default_group_name, (QStringList{"A", "C", "B", "D"}));
  w->save_button->click();
  EXPECT_FALSE(w->save_button->isEnabled());
  EXPECT_TRUE(w->UpDownArrows1->isEnabled());
  const DefaultsFile saved = parse_defaults(QString::fromUtf8(read_all(Module1::defaults_folder)));
  EXPECT_EQ(saved.group_name, (QStringList{"A", "C", "B", "D"}));
}

// Adds one standard size per unit to an empty list and compares each field with its two-decimal
// value. In points, A4 is 210 x 72 / 25.4 = 595.28 wide, and the 1 mm mark length is 2.83. The
// 19x26 row differs from the others in having a printed area smaller than its sheet and its own
// mark offset.
TEST_F(DefaultsWindow, StandardSizesInEveryUnit) {
  struct Case { const char* unit; const char* size; const char* w; const char* h; const char* pw; const char* ph;
                const char* len; const char* off; };
  const Case cases[] = {
      {"mm", "A4", "210.00", "297.00", "210.00", "297.00", "1.00", "1.00"},
      {"in", "A4", "8.27", "11.69", "8.27", "11.69", "0.04", "0.04"},
      {"in", "19x26", "25.98", "18.90", "25.00", "17.91", "0.04", "1.00"},
      {"cm", "A5", "14.85", "21.00", "14.85", "21.00", "0.10", "0.10"},
      {"cm", "A3", "29.70", "42.00", "29.70", "42.00", "0.10", "0.10"},
      {"pt", "A4", "595.28", "841.89", "595.28", "841.89", "2.83", "2.83"},
      {"pt", "A3", "841.89", "1190.55", "841.89", "1190.55", "2.83", "2.83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + c.size);
    // Each pass starts without settings or file, so the added size is row 0 and the unit shown
    // comes from pref_unit rather than from a stored setting.
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    QFile::remove(Module1::defaults_folder);
    Module1::pref_unit = c.unit;
    defaults* w = open();
    // Queued first because choosing an entry in the list asks at once.
    prompter.yes_no_answers = {true};
    w->standard_sizes->setCurrentIndex(w->standard_sizes->findText(c.size));
    EXPECT_EQ(prompter.questions().last(),
              QString("Are you sure you want to add standard size : ") + c.size + " ?");
    EXPECT_EQ(w->standard_sizes->currentIndex(), 0);
    EXPECT_EQ(rows(w->paper_names), QStringList{c.size});
    EXPECT_EQ(defaults::selected_row(w->paper_names), 0);
    EXPECT_EQ(w->unit->currentText(), c.unit);
    EXPECT_EQ(w->sh_wd->text(), c.w);
    EXPECT_EQ(w->sh_ht->text(), c.h);
    EXPECT_EQ(w->prt_wd->text(), c.pw);
    EXPECT_EQ(w->prt_ht->text(), c.ph);
    EXPECT_EQ(w->bleed->text(), "0.00");
    EXPECT_EQ(w->bleed_length->text(), c.len);
    EXPECT_EQ(w->bleed_offset->text(), c.off);
    EXPECT_EQ(w->cut_color_picker->currentText(), "None");
    EXPECT_TRUE(Module1::default_group_val[0].contains(QString(c.size) + ":pref_unit:" + c.unit));
    EXPECT_TRUE(Module1::default_group_val[0].endsWith(":cut_mark_color:None"));
    EXPECT_TRUE(w->save_button->isEnabled());
    // The addition is dropped on purpose: with the button off, closing asks nothing and the next
    // pass opens a new window.
    w->save_button->setEnabled(false);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(DefaultsWindow, StandardSizeNoChangesNothing) {
  defaults* w = open();
  w->standard_sizes->setCurrentIndex(2);
  // After No the chosen entry stays selected; only a confirmed addition puts the list back to
  // entry 0.
  EXPECT_EQ(w->standard_sizes->currentIndex(), 2);
  EXPECT_TRUE(Module1::default_group_name.isEmpty());
  EXPECT_FALSE(w->save_button->isEnabled());
}

// Unlike other edits, a confirmed clear reaches the disk before any save: the file is emptied at
// once, along with the sheet and plate lists. The font settings stay in memory, and the save
// button is enabled so that they can be written again.
TEST_F(DefaultsWindow, ClearBothAnswers) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")}, {plate_block("P")});
  const QByteArray file_before = read_all(Module1::defaults_folder);
  defaults* w = open();
  w->clear_button->click();  // No
  EXPECT_EQ(read_all(Module1::defaults_folder), file_before);
  EXPECT_EQ(Module1::default_group_name.size(), 1);
  EXPECT_FALSE(w->save_button->isEnabled());

  prompter.yes_no_answers = {true};
  w->clear_button->click();
  EXPECT_EQ(prompter.questions().last(), "Clear all Defaults sizes ?");
  EXPECT_EQ(read_all(Module1::defaults_folder), QByteArray());
  EXPECT_TRUE(Module1::default_group_name.isEmpty());
  EXPECT_TRUE(Module1::default_plate_val.isEmpty());
  EXPECT_EQ(defaults::row_count(w->paper_names), 0);
  EXPECT_EQ(defaults::row_count(w->plate_names), 0);
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{w->set_name, w->sh_wd, w->bleed, w->bleed_offset, w->pl_wd}) EXPECT_EQ(f->text(), "");
  // Cleared fields differ from those of a new setting, which start with "Black" and a bleed of
  // 0.00.
  EXPECT_EQ(w->cut_color_picker->currentText(), "None");
  EXPECT_TRUE(w->sh_wd->isEnabled());
  EXPECT_TRUE(w->save_button->isEnabled());
  EXPECT_EQ(Module1::default_font, "Helvetica");

  // Saving after a clear writes the font line alone.
  w->save_button->click();
  EXPECT_EQ(read_all(Module1::defaults_folder), QByteArray("default_font~Helvetica,Normal,10\n"));
}

TEST_F(DefaultsWindow, QuitWithoutSavingBothAnswers) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")});
  const QByteArray file_before = read_all(Module1::defaults_folder);
  Module1::pref_unit = "cm";
  defaults* w = open();
  w->font_size->setText("12.9");
  // The fraction is cut off, not rounded, while the field keeps the text as typed.
  EXPECT_EQ(Module1::default_size, 12);
  EXPECT_TRUE(w->save_button->isEnabled());

  // No answer is queued, so the question gets No and close reports that the window was not closed.
  EXPECT_FALSE(w->close());  // No: stays open, unchanged
  EXPECT_EQ(prompter.questions(), QStringList{"Quit without saving changes ?"});
  EXPECT_EQ(defaults::existing(), w);
  EXPECT_TRUE(w->save_button->isEnabled());
  EXPECT_EQ(w->font_size->text(), "12.9");

  prompter.yes_no_answers = {true};
  EXPECT_TRUE(w->close());
  EXPECT_EQ(defaults::existing(), nullptr);
  // The A4 setting had switched the shared unit to mm; closing puts back the cm in force before
  // opening, even when changes are abandoned.
  EXPECT_EQ(Module1::pref_unit, "cm");
  EXPECT_EQ(read_all(Module1::defaults_folder), file_before);
  EXPECT_EQ(Module1::default_size, 12);  // the edit stays in memory until the next opening
}

// The number at the start of the text counts and the rest is ignored, so "14pt" gives 14; text
// without one gives 0. Fractions are cut toward zero, so "-3.5" gives -3. Huge values are held at
// 9.2e18 either way, just inside the 64-bit range, because converting a larger floating-point
// value to an integer is undefined in C++.
TEST_F(DefaultsWindow, FontSizeFieldStoresTheWholeNumberTyped) {
  defaults* w = open();
  const struct { const char* typed; qint64 size; } cases[] = {
      {"12.9", 12}, {"-3.5", -3}, {"0", 0}, {"abc", 0}, {"", 0}, {"14pt", 14},
      {"1e30", qint64(9.2e18)}, {"-1e30", -qint64(9.2e18)}};  // no overflow past the integer range
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    w->font_size->setText(c.typed);
    EXPECT_EQ(Module1::default_size, c.size);
  }
}

TEST_F(DefaultsWindow, ExportThenImportGivesTheSameSettings) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00"), sheet_block("B", "in", "12.60", "18.70", "Custom")},
                 {plate_block("P1"), plate_block("P2")});
  defaults* w = open();
  // Changed but not saved, so the exported file can show "Bold" only if the export is taken from
  // memory rather than from the defaults file.
  w->style_menu->setCurrentIndex(w->style_menu->findText("Bold"));
  const QStringList names = Module1::default_group_name, vals = Module1::default_group_val;
  const QStringList pnames = Module1::default_plate_name, pvals = Module1::default_plate_val;
  const QString exported = dir.file("out.txt");
  prompter.save_answers = {exported};
  w->export_button->click();
  EXPECT_EQ(prompter.messages().last(), "Defaults saved as out.txt");
  EXPECT_TRUE(read_all(exported).startsWith("VORANTE Defaults\ndefault_font~Helvetica,Bold,10\n"));

  // The sheet lists and the style are altered so that the import has something to restore. The
  // plate lists are left full: an import that appended instead of replacing would double them.
  Module1::default_group_name.clear();
  Module1::default_group_val.clear();
  Module1::default_style = "Italic";
  // Switched off so that the check below sees the import itself turn it on.
  w->save_button->setEnabled(false);
  prompter.open_answers = {QStringList{exported}};
  w->import_button->click();
  EXPECT_EQ(prompter.messages().last(), "Defaults imported.\nClick the Save Defaults Button to confirm.");
  EXPECT_EQ(Module1::default_group_name, names);
  EXPECT_EQ(Module1::default_group_val, vals);
  EXPECT_EQ(Module1::default_plate_name, pnames);
  EXPECT_EQ(Module1::default_plate_val, pvals);
  EXPECT_EQ(Module1::default_style, "Bold");
  EXPECT_EQ(rows(w->paper_names), names);
  EXPECT_EQ(rows(w->plate_names), pnames);
  EXPECT_TRUE(w->save_button->isEnabled());
  // Both choosers offer text files by the program's text file type (".txt", ".asc", ...).
  EXPECT_EQ(prompter.filters, QStringList({FileTypes1::text_filter(), FileTypes1::text_filter()}));

  // Cancelling either dialog changes nothing and says nothing.
  const int messages = prompter.messages().size();
  // Both queued answers are used up, so these two choosers are cancelled.
  w->export_button->click();
  w->import_button->click();
  EXPECT_EQ(prompter.messages().size(), messages);
  EXPECT_EQ(Module1::default_group_name, names);
}

TEST_F(DefaultsWindow, InvalidImportLeavesEverythingAsItWas) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")}, {plate_block("P")});
  defaults* w = open();
  const QStringList names = Module1::default_group_name, vals = Module1::default_group_val;
  // A defaults file has no header line: refused.
  prompter.open_answers = {QStringList{Module1::defaults_folder}};
  w->import_button->click();
  EXPECT_EQ(prompter.messages().last(), "Invalid Default File");
  EXPECT_EQ(Module1::default_group_name, names);
  EXPECT_EQ(Module1::default_group_val, vals);
  EXPECT_EQ(Module1::default_plate_name, QStringList{"P"});
  EXPECT_EQ(rows(w->paper_names), names);
  EXPECT_EQ(rows(w->plate_names), QStringList{"P"});
  EXPECT_FALSE(w->save_button->isEnabled());

  // A pipe or a device is never opened for reading: refused at once, everything kept.
  const QString pipe = QFileInfo(Module1::defaults_folder).absolutePath() + "/pipe.txt";
  // Opening a pipe for reading blocks until something writes to it, and /dev/zero has no end, so
  // reading either would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  for (const QString& chosen : {pipe, QStringLiteral("/dev/zero")}) {
    prompter.open_answers = {QStringList{chosen}};
    w->import_button->click();
    EXPECT_EQ(prompter.messages().last(), "Unable to open " + QFileInfo(chosen).fileName() + "\nIt is not a file.");
    EXPECT_EQ(Module1::default_group_name, names);
    EXPECT_EQ(rows(w->paper_names), names);
  }
}

TEST_F(DefaultsWindow, FailedSaveKeepsOldFileAndSaveEnabled) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")});
  defaults* w = open();
  w->set_name->setText("New");
  w->add_button->click();
  // The defaults file's place is taken by a folder: nothing can be written there.
  const QString blocked = dir.file("blocked");
  // The inner folder makes the blocking folder non-empty and lets the test see afterwards that the
  // failed save left it in place.
  QDir().mkpath(blocked + "/keep");
  Module1::defaults_folder = blocked;
  w->save_button->click();
  ASSERT_FALSE(prompter.messages().isEmpty());
  EXPECT_TRUE(prompter.messages().last().startsWith("Unable to write blocked"));
  EXPECT_TRUE(w->save_button->isEnabled());
  // Only a successful save turns the arrows back on after an add.
  EXPECT_FALSE(w->UpDownArrows1->isEnabled());
  EXPECT_TRUE(QDir(blocked + "/keep").exists());

  // A failed export says so and leaves no file.
  prompter.save_answers = {dir.file("missing/out.txt")};
  w->export_button->click();
  EXPECT_TRUE(prompter.messages().last().startsWith("Unable to write out.txt"));
  EXPECT_FALSE(QFile::exists(dir.file("missing/out.txt")));
}

} // namespace

#include "shared/window_registry.h"
#include <QTimer>

namespace {

TEST_F(DefaultsWindow, OpensModallyThroughTheWindowTable) {
  write_defaults({sheet_block("A4", "mm", "210.00", "297.00")});
  ASSERT_TRUE(window_registry::available("defaults"));
  QString shown;
  // Opening through the registry does not return until the window closes, so the check is queued
  // beforehand and runs inside the window's modal loop. If no defaults window is active then,
  // "shown" stays empty and the comparison below fails.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<defaults*>(QApplication::activeModalWidget());
    if (!w) return;
    shown = w->set_name->text();
    // Ends the modal loop, which lets the open call return.
    defaults::close_window();
  });
  EXPECT_TRUE(window_registry::open("defaults"));
  EXPECT_EQ(shown, "A4");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(defaults::existing(), nullptr);
}

} // namespace
