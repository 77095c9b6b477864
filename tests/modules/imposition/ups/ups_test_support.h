// Opening the N-up window in tests and reading its state.
#pragma once

#include "modules/imposition/ups/ups.h"
#include "shared/module1.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

// Adds a sheet or plate setting to the global lists, its lines prefixed with its name as in the defaults file.
void add_sheet(const QString& name, const QStringList& lines);
void add_plate(const QString& name, const QStringList& lines);

class UpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::unit_array = {"mm", "in", "cm", "pt"};
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::copyright = QStringLiteral("Copyright line");
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::default_plate_name.clear();
    Module1::default_plate_val.clear();
  }
  void TearDown() override {
    if (ups* w = ups::existing()) delete w;
  }
  // Builds the window and runs its opening (as the openers' modal show would).
  ups* open() {
    Module1::openwindows << QStringLiteral("ups");
    ups* w = ups::instance();
    w->show();
    return w;
  }
  ScriptedPrompter prompts;
};

// The state of a control in a compact form for table tests: for a check box "+" / "-" (ticked),
// then "e" / "d" (enabled), then "v" / "h" (visible); for a field "e" / "d" and "0" when empty.
QString control_state(ups* w, const QString& name);
// Checks "name=flags name=flags ..." against the window; flags as control_state gives them, any
// subset in any order. Returns the mismatches, empty when all hold.
QString check_states(ups* w, const QString& expected);
// Ticks ("name+") or unticks ("name-") check boxes in order, as a user would.
void apply_clicks(ups* w, const QString& clicks);
