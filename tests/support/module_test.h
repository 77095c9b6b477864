// A test fixture for one module window on the frame: the shared globals reset, a PDF object, a
// scripted prompter, a folder for files, and recording and replaying the window's script step as
// the script window does.
#pragma once

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_step.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

class ModuleTestBase : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::view_imposed = false;
    Module1::copyright = QStringLiteral("Copyright line");
    Module1::default_font = QStringLiteral("Helvetica");
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  // Opens the recording stream on rec.sts and sets the run mode to recording.
  void start_recording() {
    Module1::run_mode = QStringLiteral("n");
    Module1::script_file_out.file = std::make_unique<QFile>(dir.file(QStringLiteral("rec.sts")));
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  }
  // Closes the recording stream and gives what was recorded.
  QString recorded() {
    Module1::script_file_out.close();
    QFile f(dir.file(QStringLiteral("rec.sts")));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }
  // A file of `count` pages of w x h points with corner markers.
  QString plain_pages(const QString& name, int count, double w, double h) {
    std::vector<FixturePage> ps(static_cast<size_t>(count));
    for (FixturePage& p : ps) {
      p.w = w;
      p.h = h;
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, ps));
    return path;
  }
  // Writes a one-step script and leaves the replay stream at its parameter line, in replay mode.
  void prepare_replay(const QString& window_name, const QString& line) {
    QFile script(dir.file(QStringLiteral("s.sts")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("%1\n%2\n").arg(window_name, line).toUtf8());
    script.close();
    Module1::run_mode = QStringLiteral("r");
    Module1::script_file.file = std::make_unique<QFile>(dir.file(QStringLiteral("s.sts")));
    EXPECT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    script_step::read_line(*Module1::script_file.stream);
  }

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};

// Builds window W and runs its opening, as the launcher's modal show would.
template <class W>
W* open_window() {
  W* w = W::instance();
  Module1::openwindows << w->window_name();
  w->show();
  return w;
}

// W: a window class on the frame with instance() and existing().
template <class W>
class ModuleTest : public ModuleTestBase {
protected:
  void TearDown() override {
    if (W* w = W::existing()) delete w;
    ModuleTestBase::TearDown();
  }
  W* open() { return open_window<W>(); }
  // Opens the window as the script runner does for a step with this parameter line.
  W* replay(const QString& line) {
    prepare_replay(W::instance()->window_name(), line);
    return open();
  }
};

// Several module windows in one test: each opened on first use and kept, all discarded at the end.
template <class... W>
class ModulesTest : public ModuleTestBase {
protected:
  void TearDown() override {
    (delete W::existing(), ...);
    ModuleTestBase::TearDown();
  }
  template <class X>
  X* open() {
    return X::existing() ? X::existing() : open_window<X>();
  }
};
