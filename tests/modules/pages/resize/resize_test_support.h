// Opening the resize window in tests, with a PDF object and a folder for fixtures and outputs.
#pragma once

#include "modules/pages/resize/resize.h"
#include "support/pdf_fixtures.h"
#include "support/module_test.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <array>

class ResizeTest : public ModuleTest<resize> {
protected:
  void SetUp() override {
    ModuleTest<resize>::SetUp();
    Module1::pref_unit = QStringLiteral("pt");
  }
  // A file of pages w x h with corner markers.
  QString pages(const QString& name, double w, double h, int count = 1, std::optional<int> rotate = {}) {
    FixturePage p;
    p.w = w;
    p.h = h;
    p.rotate = rotate;
    std::vector<FixturePage> all(count, p);
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, all));
    return path;
  }
  // Runs the job on these files as a drop would.
  void drop(resize* w, const QStringList& files) { w->action_button_DropObject(files); }
};

// The matrices set on their own ("a b c d e f cm" at a line's start) in a page's content, in order.
QList<std::array<double, 6>> set_matrices(const QByteArray& content);
// The placements of forms ("q sx 0 0 sy x y cm /Name Do Q"): x and y of each, in order.
QList<std::array<double, 2>> placements(const QByteArray& content);
