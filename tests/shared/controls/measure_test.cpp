/*
 * Exercises the two length fields, measure and measure_n, with synthetic key and focus events
 * under a preferred unit of mm. Typing or setting a text that ends in a complete unit converts it
 * to millimetres with two decimals, while a plain number is only formatted when focus leaves the
 * field. The two classes differ mainly in what they make of zero and of text that is no number.
 */
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

namespace {

// Sends both press and release for each character, so the field sees a whole keystroke whichever
// half it acts on.
void type(QWidget* field, const QString& keys) {
  for (QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &release);
  }
}

void leave(QWidget* field) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field, &out);
}

class MeasureTest : public ::testing::Test {
protected:
  void SetUp() override { Module1::pref_unit = "mm"; }
  void TearDown() override { Module1::pref_unit.clear(); }
};

} // namespace

TEST_F(MeasureTest, UnitConvertsOnTheKeystrokeThatCompletesIt) {
  measure field;
  type(&field, "12.5 i");
  EXPECT_EQ(field.text(), "12.5 i");  // an incomplete unit waits for the next key
  type(&field, "n");
  EXPECT_EQ(field.text(), "317.50");

  struct Case { const char* typed; const char* result; };
  // 100pt gives 100 * 25.4 / 72 = 35.28. "min" ends in a unit too but is kept as a keyword,
  // whereas "admin" counts as inches without a number and becomes 0.00.
  const Case cases[] = {
      {"1IN", "25.40"}, {"100pt", "35.28"}, {"10 cm", "100.00"}, {"297mm", "297.00"},
      {"12 m", "12 m"}, {"mm", ""},          {"min", "min"},      {"MAX", "MAX"},
      {"admin", "0.00"}, {"12", "12"}};
  for (const Case& c : cases) {
    measure_n signed_field;
    type(&signed_field, c.typed);
    EXPECT_EQ(signed_field.text(), c.result) << c.typed;
  }
}

TEST_F(MeasureTest, WindowsSeeOnlyTheConvertedText) {
  measure field;
  QStringList seen;
  QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& t) { seen << t; });
  field.setText("210.00");
  field.setText("297mm");
  type(&field, "X");  // typing after the converted number is ordinary typing
  // The raw "297mm" is absent from the list: listeners get one change, already converted.
  EXPECT_EQ(seen, (QStringList{"210.00", "297.00", "297.00X"}));
}

TEST_F(MeasureTest, LeavingTheFieldAppliesEachClassZeroRule) {
  struct Case { const char* text; const char* measure; const char* measure_n; };
  // A leading number is enough, so "12x" becomes 12.00. For "0", "abc" or "-", measure keeps the
  // text while measure_n writes 0.00 or -0.00. Both keep empty text, max, min and anything here
  // that starts with w.
  const Case cases[] = {
      {"12", "12.00", "12.00"},  {"12x", "12.00", "12.00"}, {"-3", "-3.00", "-3.00"},
      {"-2.5", "-2.50", "-2.50"}, {"", "", ""},              {"0", "0", "0.00"},
      {"abc", "abc", "0.00"},    {"-0", "-0", "-0.00"},     {"-", "-", "-0.00"},
      {"-abc", "-abc", "-0.00"}, {"max", "max", "max"},     {"Min", "Min", "Min"},
      {"W12", "W12", "W12"},     {"wide", "wide", "wide"},  {"M5", "M5", "0.00"},
  };
  for (const Case& c : cases) {
    measure plain;
    measure_n signed_field;
    plain.setText(c.text);
    signed_field.setText(c.text);
    leave(&plain);
    leave(&signed_field);
    EXPECT_EQ(plain.text(), c.measure) << "measure " << c.text;
    EXPECT_EQ(signed_field.text(), c.measure_n) << "measure_n " << c.text;
  }
}

TEST_F(MeasureTest, SwitchingWindowsOrClosingDoesNotCountAsLeaving) {
  measure field;
  field.setText("12");
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&field, &out);
  }
  EXPECT_EQ(field.text(), "12");
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(&field, &out);
  EXPECT_EQ(field.text(), "12.00");
}

TEST_F(MeasureTest, FocusSelectsTheWholeText) {
  measure field;
  field.setText("210.00");
  // Setting the cursor inside the text clears any selection, so what is selected afterwards comes
  // from the focus event.
  field.setCursorPosition(2);
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);  // Qt itself selects only on Tab
  QApplication::sendEvent(&field, &in);
  EXPECT_EQ(field.selectedText(), "210.00");
}
