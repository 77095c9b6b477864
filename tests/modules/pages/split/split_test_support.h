// Opening the split window in tests, with a PDF object, a scripted prompter, a folder for files,
// and helpers to record and replay its script step.
#pragma once

#include "modules/pages/split/split.h"
#include "support/pdf_fixtures.h"
#include "support/module_test.h"

#include <gtest/gtest.h>

class SplitTest : public ModuleTest<split> {
protected:
  QString pages(const QString& name, int count, double w = 600, double h = 400) { return plain_pages(name, count, w, h); }
  static QString out(const QString& in) { return in.chopped(4) + QStringLiteral("_split.pdf"); }
};
