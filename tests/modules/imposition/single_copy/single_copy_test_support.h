// Opening the single-copy window in tests and reading its state.
#pragma once

#include "modules/imposition/single_copy/single_copy.h"
#include "shared/module1.h"
#include "support/control_states.h"
#include "support/module_test.h"

#include <gtest/gtest.h>

class QWidget;

class SingleCopyTest : public ModuleTest<single_copy> {
protected:
  void SetUp() override {
    ModuleTest<single_copy>::SetUp();
    Module1::unit_array = {"mm", "in", "cm", "pt"};
    Module1::size_tol = 1.0;
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::default_plate_name.clear();
    Module1::default_plate_val.clear();
  }
  void TearDown() override {
    ModuleTest<single_copy>::TearDown();
    Module1::pref_unit = QStringLiteral("mm");
  }
};

// The control of that name (the script key "auto" names auto_), or nullptr.
QWidget* sc_control(single_copy* w, const QString& name);
// A compact state for table tests: check box "+"/"-" (ticked), "e"/"d" (enabled), "v"/"h"
// (visible); field "e"/"d" and "0" when empty.
QString sc_state(single_copy* w, const QString& name);
// Checks "name=flags ..." (any subset of the flags); the mismatches, empty when all hold.
QString sc_check(single_copy* w, const QString& expected);
// Ticks ("name+") or unticks ("name-") check boxes in order.
void sc_clicks(single_copy* w, const QString& clicks);
