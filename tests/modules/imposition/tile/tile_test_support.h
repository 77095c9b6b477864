// Opening the tiling window in tests.
#pragma once

#include "modules/imposition/tile/tile.h"
#include "support/module_test.h"

class TileTest : public ModuleTest<tile> {
protected:
  void SetUp() override {
    ModuleTest<tile>::SetUp();
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::script_key.clear();
    Module1::script_var.clear();
  }
  void TearDown() override {
    ModuleTest<tile>::TearDown();
    Module1::pref_unit = QStringLiteral("mm");
  }
  // The example settings in points: sheet 300 × 400, print 250 × 350, overlap 10, no info space.
  void example_settings(tile* w, bool auto_rotate = false);
};
