// Opening the N-up window in tests and reading its state.
#pragma once

#include "modules/imposition/ups/ups.h"
#include "shared/module1.h"
#include "support/control_states.h"
#include "support/module_test.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

class UpsTest : public ModuleTest<ups> {
protected:
  void SetUp() override {
    ModuleTest<ups>::SetUp();
    Module1::unit_array = {"mm", "in", "cm", "pt"};
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::default_plate_name.clear();
    Module1::default_plate_val.clear();
  }
};

// The state of a control in a compact form for table tests: for a check box "+" / "-" (ticked),
// then "e" / "d" (enabled), then "v" / "h" (visible); for a field "e" / "d" and "0" when empty.
QString control_state(ups* w, const QString& name);
// Checks "name=flags name=flags ..." against the window; flags as control_state gives them, any
// subset in any order. Returns the mismatches, empty when all hold.
QString check_states(ups* w, const QString& expected);
// Ticks ("name+") or unticks ("name-") check boxes in order, as a user would.
void apply_clicks(ups* w, const QString& clicks);
