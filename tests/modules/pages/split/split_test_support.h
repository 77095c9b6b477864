// Opening the split window in tests, with a PDF object, a scripted prompter, a folder for files,
// and helpers to record and replay its script step.
#pragma once

#include "modules/pages/split/split.h"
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

class SplitTest : public ::testing::Test {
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
    if (split* w = split::existing()) delete w;
    Module1::script_file.close();
    Module1::script_file_out.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  split* open() {
    Module1::openwindows << QStringLiteral("split");
    split* w = split::instance();
    w->show();
    return w;
  }
  QString pages(const QString& name, int count, double w = 600, double h = 400) {
    std::vector<FixturePage> ps;
    for (int i = 0; i < count; ++i) {
      FixturePage p;
      p.w = w;
      p.h = h;
      ps.push_back(p);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, ps));
    return path;
  }
  static QString out(const QString& in) { return in.chopped(4) + QStringLiteral("_split.pdf"); }
  void start_recording() {
    Module1::run_mode = QStringLiteral("n");
    Module1::script_file_out.file = std::make_unique<QFile>(dir.file(QStringLiteral("rec.sts")));
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  }
  QString recorded() {
    Module1::script_file_out.close();
    QFile f(dir.file(QStringLiteral("rec.sts")));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }
  split* replay(const QString& line) {
    QFile script(dir.file(QStringLiteral("s.sts")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("split\n%1\n").arg(line).toUtf8());
    script.close();
    Module1::run_mode = QStringLiteral("r");
    Module1::script_file.file = std::make_unique<QFile>(dir.file(QStringLiteral("s.sts")));
    EXPECT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    script_step::read_line(*Module1::script_file.stream);
    return open();
  }

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};
