// Opening the scaling window in tests, with a PDF object and a folder for fixtures and outputs.
#pragma once

#include "modules/pages/scale/scale.h"
#include "support/module_test.h"

class ScaleTest : public ModuleTest<scale> {
protected:
  QString pages(const QString& name, double w, double h, int count = 1) { return plain_pages(name, count, w, h); }
  static QString out(const QString& in) { return in.chopped(4) + "_scaled.pdf"; }
};
