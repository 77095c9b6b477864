// Opening the windows the program lists, as the launcher does, with the shared globals set as at
// start-up, scripted prompts and a PDF object.
#pragma once

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

class ListedWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pdfo = &pdf;
    Module1::pref_unit = "mm";
    Module1::run_mode.clear();
    Module1::files.clear();
    Module1::default_font = "Helvetica";
    Module1::copyright = QString::fromUtf8("Copyright \u00A9 2026 The VORANTE authors");
  }
  void TearDown() override { Module1::pdfo = nullptr; }

  // Opens the named window from the list and, once it is up, runs `act` on it and closes it.
  void while_open(const QString& name, const std::function<void(QWidget*)>& act) {
    Module1::openwindows = {name};
    when_modal([&act](QWidget* w) {
      QApplication::processEvents();
      act(w);
      w->close();
    });
    EXPECT_TRUE(window_registry::open(name)) << name.toStdString();
  }

  ScriptedPrompter prompts;
  PdfLib pdf;
};
