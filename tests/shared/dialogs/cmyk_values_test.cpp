/*
 * Tests the CMYK dialog, which reads its opening colour from Module1::cmyk and writes the result
 * back there on PushButton2. The global holds four fractions, such as ".25 .50 0 1", while the
 * fields and sliders show percentages. Some tests run the dialog with exec() and act on it from a
 * when_modal handler; others call Event_Open and the button's action directly, or only work the
 * fields. Those that skip exec() delete the instance, so that the next test gets a new dialog.
 */
#include "shared/dialogs/cmyk_values.h"
#include "shared/module1.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

namespace {

// A key press alone is enough for a line edit to insert the character. Typing differs from setText
// here: a typed decimal stays in the field, while setText lets the slider rewrite it.
void type(QWidget* field, const QString& keys) {
  for (QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
}

QStringList field_texts(cmyk_values* d) {
  return {d->cyan->text(), d->magenta->text(), d->yellow->text(), d->black->text()};
}
QList<int> slider_values(cmyk_values* d) {
  return {d->cyan_slider->value(), d->magenta_slider->value(), d->yellow_slider->value(),
          d->black_slider->value()};
}

// The global is cleared on both sides because it carries the colour from one opening to the next.
// The prompter answers and logs the questions the dialog asks.
class CmykValuesTest : public ::testing::Test {
protected:
  void SetUp() override { Module1::cmyk.clear(); }
  void TearDown() override { Module1::cmyk.clear(); }
  ScriptedPrompter prompter;
};

} // namespace

TEST_F(CmykValuesTest, FirstOpeningShowsBlackAndCancelHandsItBack) {
  QStringList fields;
  QList<int> sliders;
  QColor preview;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<cmyk_values*>(w);
    fields = field_texts(d);
    sliders = slider_values(d);
    preview = d->preview_color();
    EXPECT_EQ(d->windowTitle(), "CMYK Color Values");
    EXPECT_EQ(d->size(), QSize(394, 226));
    EXPECT_EQ(d->Label5->text(), "Displayed color is only indicative not accurate");
    // Opening with an empty global writes black into it straight away, which is why Cancel leaves
    // "0 0 0 1" and not an empty text.
    EXPECT_EQ(Module1::cmyk, "0 0 0 1");
    click(d->PushButton1);
  });
  cmyk_values::instance()->exec();
  EXPECT_EQ(fields, (QStringList{"0", "0", "0", "100"}));
  EXPECT_EQ(sliders, (QList<int>{0, 0, 0, 100}));
  EXPECT_EQ(preview, QColor(0, 0, 0));
  EXPECT_EQ(Module1::cmyk, "0 0 0 1");
  EXPECT_TRUE(prompter.log.isEmpty());
}

TEST_F(CmykValuesTest, OkWithoutChangesStoresTheOpeningColourAgain) {
  // The percentages must be rounded, not cut: .58 * 100 in floating point comes out a little under
  // 58 and would otherwise show as 57.
  Module1::cmyk = ".07 .58 .33 0";
  QStringList fields;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<cmyk_values*>(w);
    fields = field_texts(d);
    click(d->PushButton2);
  });
  cmyk_values::instance()->exec();
  EXPECT_EQ(fields, (QStringList{"7", "58", "33", "0"}));
  EXPECT_EQ(Module1::cmyk, ".07 .58 .33 0");
}

TEST_F(CmykValuesTest, FullBlackWithOtherInksAsksFirst) {
  Module1::cmyk = "0 0 0 0";
  // The answers are used in order, so the first OK is met with No and the second with Yes.
  prompter.yes_no_answers = {false, true};
  bool open_after_no = false;
  QString cmyk_after_no;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<cmyk_values*>(w);
    d->cyan->setText("25");
    d->magenta->setText("50");
    d->black->setText("100");
    click(d->PushButton2);  // No: stays open, nothing stored
    open_after_no = d->isVisible();
    cmyk_after_no = Module1::cmyk;
    click(d->PushButton2);  // Yes
  });
  cmyk_values::instance()->exec();
  EXPECT_TRUE(open_after_no);
  EXPECT_EQ(cmyk_after_no, "0 0 0 0");
  EXPECT_EQ(prompter.questions(), (QStringList{"Black is 100%. Ok to proceed ?", "Black is 100%. Ok to proceed ?"}));
  EXPECT_EQ(Module1::cmyk, ".25 .50 0 1");
}

TEST_F(CmykValuesTest, OkWritesEachInkToTheHundredth) {
  struct Case { const char* c; const char* m; const char* y; const char* k; const char* stored; bool asked; };
  const Case cases[] = {
      {"0", "0", "0", "100", "0 0 0 1", false},
      {"20", "0", "0", "99.9", ".20 0 0 1", false},  // only exactly 100 asks
      {"5", "0.4", "12.7", "0", ".05 0 .13 0", false},
      {"abc", "", "100", "0", "0 0 1 0", false},
  };
  for (const Case& c : cases) {
    ScriptedPrompter p;
    cmyk_values* d = cmyk_values::instance();
    d->Event_Open();
    // Set the texts without the slider rewriting them, as they stand after typing.
    for (int twice = 0; twice < 2; ++twice) {
      // The first pass moves the slider, which rewrites the field: "12.7" becomes "12". In the
      // second pass the slider already stands at 12, so nothing changes there and "12.7" stays.
      d->cyan->setText(c.c);
      d->magenta->setText(c.m);
      d->yellow->setText(c.y);
      d->black->setText(c.k);
    }
    d->PushButton2_Action();
    EXPECT_EQ(Module1::cmyk, c.stored) << c.stored;
    EXPECT_EQ(!p.questions().isEmpty(), c.asked) << c.stored;
    delete d;
  }
}

TEST_F(CmykValuesTest, ItemsOutsideTheRangeAreHeldAtItsEnds) {
  struct Case { double percent; const char* item; };
  // The percentage becomes a fraction rounded to two decimals and held between 0 and 1: 12.7 gives
  // .13, and 99.9 gives 1. The ends are written as plain "0" and "1", the rest without a leading
  // zero.
  const Case cases[] = {{5, ".05"}, {100, "1"}, {0.4, "0"}, {12.7, ".13"}, {99.9, "1"}, {50, ".50"},
                        {150, "1"}, {-20, "0"}, {100.4, "1"}};
  for (const Case& c : cases) EXPECT_EQ(cmyk_values::cmyk_item(c.percent), c.item) << c.percent;

  // 150 can stay in a field whose slider already stands at 100; it is written as full ink.
  cmyk_values* d = cmyk_values::instance();
  d->Event_Open();
  // The dialog opened at full black, which together with cyan would bring up the question.
  d->black->setText("0");
  d->cyan->setText("100");
  type(d->cyan, "0");
  d->cyan->setText("150");
  EXPECT_EQ(d->cyan->text(), "150");
  d->PushButton2_Action();
  EXPECT_EQ(Module1::cmyk, "1 0 0 0");
  delete d;
}

TEST_F(CmykValuesTest, PreviewFollowsTheWholePercentages) {
  struct Case { int c, m, y, k; QColor rgb; };
  // Black is added to each ink before the sum is taken from full light. For 40 cyan and 20 black,
  // red is 255 * (1 - 0.6) = 102, and green and blue are 255 * (1 - 0.2) = 204. A sum of 100 or
  // more gives 0.
  const Case cases[] = {
      {0, 0, 0, 0, QColor(255, 255, 255)},  {100, 0, 0, 0, QColor(0, 255, 255)},
      {20, 0, 0, 0, QColor(204, 255, 255)}, {40, 0, 0, 20, QColor(102, 204, 204)},
      {0, 0, 0, 50, QColor(128, 128, 128)}, {30, 60, 90, 100, QColor(0, 0, 0)},
  };
  cmyk_values* d = cmyk_values::instance();
  for (const Case& c : cases) {
    d->cyan->setText(QString::number(c.c));
    d->magenta->setText(QString::number(c.m));
    d->yellow->setText(QString::number(c.y));
    d->black->setText(QString::number(c.k));
    EXPECT_EQ(d->preview_color(), c.rgb) << c.c << ' ' << c.m << ' ' << c.y << ' ' << c.k;
  }
  delete d;
}

TEST_F(CmykValuesTest, FieldsAndSlidersFollowEachOther) {
  cmyk_values* d = cmyk_values::instance();
  d->cyan->clear();
  type(d->cyan, "12.7");
  // While typing, the slider follows with the whole part only and must not write back, or the
  // decimals could never be entered.
  EXPECT_EQ(d->cyan->text(), "12.7");
  EXPECT_EQ(d->cyan_slider->value(), 12);

  d->magenta_slider->setValue(50);
  EXPECT_EQ(d->magenta->text(), "50");
  d->magenta->setText("12.7");  // pasted: the slider moves and rewrites the field
  EXPECT_EQ(d->magenta_slider->value(), 12);
  EXPECT_EQ(d->magenta->text(), "12");

  d->yellow_slider->setValue(30);
  d->yellow->selectAll();
  type(d->yellow, "x");
  EXPECT_EQ(d->yellow->text(), "0");
  EXPECT_EQ(d->yellow_slider->value(), 0);
  delete d;
}

TEST_F(CmykValuesTest, EscapeDoesNotCloseIt) {
  bool still_open = false;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<cmyk_values*>(w);
    // A plain QDialog rejects itself on Escape, so a dialog that is still visible has held the key
    // back. PushButton1 then ends exec().
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d, &esc);
    still_open = d->isVisible();
    click(d->PushButton1);
  });
  cmyk_values::instance()->exec();
  EXPECT_TRUE(still_open);
}
