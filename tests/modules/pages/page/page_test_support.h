// Opening the extraction window in tests, with labelled fixture files.
#pragma once

#include "modules/pages/page/page.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::view_imposed = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::script_key.clear();
    Module1::script_var.clear();
    Module1::copyright = QStringLiteral("Copyright line");
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    if (page* w = page::existing()) delete w;
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  // Builds the window and runs its opening (as the openers' modal show would).
  page* open() {
    Module1::openwindows << QStringLiteral("page");
    page* w = page::instance();
    w->show();
    return w;
  }
  // n A5 pages labelled "P1" ... "Pn".
  QString labelled(const QString& name, int n);
  // Labels of the output's pages, joined by ",".
  static QString labels(const QString& path);
  // A script to replay whose stream stands at its parameter line.
  void replay(const QString& parameter_line);
  void start_recording();
  QString recorded();

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};
