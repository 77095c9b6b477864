// Opening the rotation window in tests and running its jobs.
#pragma once

#include "modules/pages/rotate/rotate.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

class RotateTest : public ::testing::Test {
protected:
  void SetUp() override {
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
    if (rotate* w = rotate::existing()) delete w;
    Module1::script_file_out.close();
    Module1::script_file.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  rotate* open() {
    Module1::openwindows << QStringLiteral("rotate");
    rotate* w = rotate::instance();
    w->show();
    return w;
  }
  // Runs the window's job on the files, as a drop does.
  void run(rotate* w, const QStringList& files) {
    Module1::files = files;
    w->do_action();
  }
  QString fixture(const QString& name, const std::vector<FixturePage>& pages, bool compress = false) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages, compress));
    return path;
  }
  void start_recording() {
    Module1::run_mode = "n";
    Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  }
  QString recorded() {
    Module1::script_file_out.close();
    QFile f(dir.file("rec.sts"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }
  void replay_line(const QString& line) {
    Module1::run_mode = "r";
    QFile out(dir.file("play.sts"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((line + "\n").toUtf8());
    out.close();
    Module1::script_file.file = std::make_unique<QFile>(dir.file("play.sts"));
    ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  }

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};
