// Opening the tiling window in tests.
#pragma once

#include "modules/imposition/tile/tile.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

class TileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::view_imposed = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::default_group_name.clear();
    Module1::default_group_val.clear();
    Module1::script_key.clear();
    Module1::script_var.clear();
    Module1::default_font = QStringLiteral("Helvetica");
    Module1::copyright = QStringLiteral("Copyright line");
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    if (tile* w = tile::existing()) delete w;
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::run_mode.clear();
    Module1::pref_unit = QStringLiteral("mm");
    Module1::pdfo = nullptr;
  }
  tile* open() {
    Module1::openwindows << QStringLiteral("tile");
    tile* w = tile::instance();
    w->show();
    return w;
  }
  // The example settings in points: sheet 300 × 400, print 250 × 350, overlap 10, no info space.
  void example_settings(tile* w, bool auto_rotate = false);

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};
