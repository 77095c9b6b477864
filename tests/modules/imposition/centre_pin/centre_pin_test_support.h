// Opening the booklet window in tests, driving its controls by name and reading their state.
#pragma once

#include "modules/imposition/centre_pin/centre_pin.h"
#include "shared/module1.h"
#include "shared/module1_test_print.h"
#include "support/module_test.h"

#include <gtest/gtest.h>

class QWidget;

class CentrePinTest : public ModuleTest<centre_pin> {
protected:
  void SetUp() override {
    ModuleTest<centre_pin>::SetUp();
    Module1::size_tol = 1.0;
  }
};

// The control of that name ("hor0", "hor1" and "unit3" for set members), or nullptr.
QWidget* centre_pin_control(centre_pin* w, const QString& name);

// Runs space-separated actions in order, as a user would:
//   "field=text" sets a field's text ("field=" empties it; "_" stands for a blank),
//   "field<text" types it one character at a time, "box+" / "box-" ticks or unticks,
//   "Hor" / "Ver" chooses a layout, "picker#n" chooses row n of a colour pop-up.
void centre_pin_act(centre_pin* w, const QString& actions);

// Checks "name=flags" tokens against the window. Flags: for a check box "+" / "-" (ticked),
// "e" / "d" (enabled), "v" / "h" (visible); for a field "e" / "d", "v" / "h" and "0" when empty.
// Also "name:text" compares a field's, label's or pop-up's text ("_" stands for a blank).
// Returns the mismatches, empty when all hold.
QString centre_pin_check(centre_pin* w, const QString& expected);
