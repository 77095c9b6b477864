// Opening the extraction window in tests, with labelled fixture files.
#pragma once

#include "modules/pages/page/page.h"
#include "support/module_test.h"

class PageTest : public ModuleTest<page> {
protected:
  void SetUp() override {
    ModuleTest<page>::SetUp();
    Module1::script_key.clear();
    Module1::script_var.clear();
  }
  // n A5 pages labelled "P1" ... "Pn".
  QString labelled(const QString& name, int n);
  // Labels of the output's pages, joined by ",".
  static QString labels(const QString& path);
  // A script to replay whose stream stands at its parameter line.
  void replay(const QString& parameter_line) { prepare_replay(QStringLiteral("page"), parameter_line); }
};
