// Opening the text stamping window in tests.
#pragma once

#include "modules/text/add_text/add_text.h"
#include "shared/module1.h"
#include "shared/module1_test_print.h"
#include "support/module_test.h"

// The font lists the window's pop-ups are filled from.
inline void use_test_fonts() {
  Module1::fonts = {QStringLiteral("Courier"), QStringLiteral("Helvetica"), QStringLiteral("Times")};
  Module1::font_types = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                         QStringLiteral("BoldItalic")};
}

// The shared module fixture with those font lists.
class AddTextTest : public ModuleTest<add_text> {
protected:
  void SetUp() override {
    ModuleTest<add_text>::SetUp();
    use_test_fonts();
    Module1::cmyk.clear();
  }
};
