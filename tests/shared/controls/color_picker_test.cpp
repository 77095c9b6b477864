/*
 * Checks the colour combo box by choosing rows by name or number and comparing the text that
 * color_value gives for a row. Only row 9 depends on state outside the box. While
 * Module1::run_mode is "r" it gives an empty text at once, and while recording with "n" it runs
 * the cmyk_values dialog and gives the colour chosen there. The fixture therefore clears both
 * run_mode and cmyk around each test.
 */
#include "shared/controls/color_picker.h"
#include "shared/dialogs/cmyk_values.h"
#include "shared/module1.h"
#include "support/modal_driver.h"

#include <QLineEdit>
#include <QPushButton>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

namespace {

class ColorPickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::run_mode.clear();
    Module1::cmyk.clear();
  }
  void TearDown() override {
    Module1::run_mode.clear();
    Module1::cmyk.clear();
  }
};

} // namespace

TEST_F(ColorPickerTest, ListsTheTwelveColoursAndTheirValues) {
  color_picker chooser;
  const QStringList names = {"None", "Black", "White", "Red", "Green", "Blue", "Cyan", "Magenta",
                             "Yellow", "Custom", "Gradient", "Random"};
  const QStringList values = {"None", "0 0 0 1", "0 0 0 0", "0 1 1 0", "1 0 1 0", "1 1 0 0",
                              "1 0 0 0", "0 1 0 0", "0 0 1 0", "", "Gradient", "Random"};
  ASSERT_EQ(chooser.count(), 12);
  EXPECT_EQ(chooser.currentIndex(), 0);
  EXPECT_EQ(chooser.currentText(), "None");
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(chooser.itemText(i), names[i]);
    // Row 9 can open a modal dialog, which nothing here would answer, so the two Custom tests
    // below cover it.
    if (i != 9) {
      EXPECT_EQ(chooser.color_value(i), values[i]) << i;
    }
  }
}

TEST_F(ColorPickerTest, UnknownNamesAndRowsKeepTheCurrentColour) {
  color_picker chooser;
  QList<int> changes;
  QObject::connect(&chooser, &QComboBox::currentIndexChanged, [&](int i) { changes << i; });
  chooser.set_color("Black");
  EXPECT_EQ(chooser.currentIndex(), 1);
  chooser.set_color("yellow");
  EXPECT_EQ(chooser.currentIndex(), 8);
  chooser.set_color("Pantone 185");
  chooser.set_color("");
  chooser.set_row(12);
  chooser.set_row(-1);
  EXPECT_EQ(chooser.currentIndex(), 8);
  chooser.set_row(2);
  // A refused name or row must not even emit the signal: the four bad calls between 8 and 2 leave
  // no entry.
  EXPECT_EQ(changes, (QList<int>{1, 8, 2}));
  EXPECT_EQ(chooser.color_value(-1), "None");
  EXPECT_EQ(chooser.color_value(12), "None");
}

TEST_F(ColorPickerTest, CustomGivesNothingWhileAScriptIsReplayed) {
  color_picker chooser;
  Module1::run_mode = "r";
  Module1::cmyk = ".10 .20 .30 .40";
  EXPECT_EQ(chooser.color_value(9), "");  // returns at once: no dialog
  EXPECT_EQ(cmyk_values::instance()->isVisible(), false);
  delete cmyk_values::instance();
}

TEST_F(ColorPickerTest, CustomAsksForTheColourWhileRecordingToo) {
  color_picker chooser;
  Module1::run_mode = "n";
  // The handler is queued first because color_value does not return until the dialog has been
  // closed.
  when_modal([](QWidget* w) {
    auto* dialog = qobject_cast<cmyk_values*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->cyan->setText("25");
    // With an empty Module1::cmyk the dialog opens at 100% black, and black 100 together with cyan
    // 25 would raise a question before storing.
    dialog->black->setText("0");
    click(dialog->PushButton2);
  });
  EXPECT_EQ(chooser.color_value(9), ".25 0 0 0");

  // Cancel hands back what the dialog started from.
  when_modal([](QWidget* w) { click(qobject_cast<cmyk_values*>(w)->PushButton1); });
  EXPECT_EQ(chooser.color_value(9), ".25 0 0 0");
}
