// Opening the scaling window in tests, with a PDF object and a folder for fixtures and outputs.
#pragma once

#include "modules/pages/scale/scale.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

class ScaleTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::view_imposed = false;
    Module1::files.clear();
    Module1::openwindows.clear();
    Module1::copyright = QStringLiteral("Copyright line");
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
  }
  void TearDown() override {
    if (scale* w = scale::existing()) delete w;
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::pdfo = nullptr;
    Module1::run_mode.clear();
  }
  scale* open() {
    Module1::openwindows << QStringLiteral("scale");
    scale* w = scale::instance();
    w->show();
    return w;
  }
  QString pages(const QString& name, double w, double h, int count = 1) {
    FixturePage p;
    p.w = w;
    p.h = h;
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, std::vector<FixturePage>(count, p)));
    return path;
  }
  static QString out(const QString& in) { return in.chopped(4) + "_scaled.pdf"; }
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
  // Opens the window as a replay does, with `line` as the step's parameter line.
  scale* replay(const QString& line) {
    QFile* f = new QFile(dir.file("play.sts"));
    f->open(QIODevice::WriteOnly);
    f->write(line.toUtf8() + "\n");
    f->close();
    Module1::script_file.file.reset(f);
    EXPECT_TRUE(f->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(f);
    Module1::run_mode = "r";
    scale* w = open();
    Module1::script_file.close();
    return w;
  }

  ScriptedPrompter prompts;
  TestDir dir;
  std::unique_ptr<PdfLib> pdf_;
};
