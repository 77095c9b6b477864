// Opening the text stamping window in tests.
#pragma once

#include "modules/text/add_text/add_text.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/module1_test_print.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

class AddTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::view_imposed = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::copyright = QStringLiteral("Copyright line");
    Module1::fonts = {QStringLiteral("Courier"), QStringLiteral("Helvetica"), QStringLiteral("Times")};
    Module1::font_types = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                           QStringLiteral("BoldItalic")};
    Module1::default_font = QStringLiteral("Helvetica");
    Module1::cmyk.clear();
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    if (add_text* w = add_text::existing()) delete w;
    Module1::run_mode.clear();
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::pdfo = nullptr;
  }
  // Builds the window and runs its opening (as the openers' modal show would).
  add_text* open() {
    Module1::openwindows << QStringLiteral("add_text");
    add_text* w = add_text::instance();
    w->show();
    return w;
  }
  ScriptedPrompter prompts;
  std::unique_ptr<PdfLib> pdf_;
  TestDir dir;
};
