// Opening the resize window in tests, with a PDF object and a folder for fixtures and outputs.
#pragma once

#include "modules/pages/resize/resize.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <array>
#include <memory>

class ResizeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("pt");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::view_imposed = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::copyright = QStringLiteral("Copyright line");
    Module1::default_font = QStringLiteral("Helvetica");
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    if (resize* w = resize::existing()) delete w;
    Module1::pdfo = nullptr;
    Module1::run_mode.clear();
  }
  // Builds the window and runs its opening (as the openers' modal show would).
  resize* open() {
    Module1::openwindows << QStringLiteral("resize");
    resize* w = resize::instance();
    w->show();
    return w;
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

  ScriptedPrompter prompts;
  TestDir dir;
  std::unique_ptr<PdfLib> pdf_;
};

// The matrices set on their own ("a b c d e f cm" at a line's start) in a page's content, in order.
QList<std::array<double, 6>> set_matrices(const QByteArray& content);
// The placements of forms ("q sx 0 0 sy x y cm /Name Do Q"): x and y of each, in order.
QList<std::array<double, 2>> placements(const QByteArray& content);
