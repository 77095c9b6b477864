// Opening the combining window in tests, filling its list and running its job.
#pragma once

#include "modules/pages/combine/combine.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

class CombineTest : public ::testing::Test {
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
    if (combine* w = combine::existing()) delete w;
    Module1::script_file_out.close();
    Module1::script_file.close();
    Module1::run_mode.clear();
    Module1::pdfo = nullptr;
  }
  // Builds the window and runs its opening (as the openers' modal show would).
  combine* open() {
    Module1::openwindows << QStringLiteral("combine");
    combine* w = combine::instance();
    w->show();
    return w;
  }
  // Pages labelled prefix1, prefix2 ... (pdftotext finds the labels).
  QString labelled(const QString& name, const QString& prefix, int count, double w = 595.28, double h = 841.89) {
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      pages[size_t(i)].w = w;
      pages[size_t(i)].h = h;
      pages[size_t(i)].label = prefix + QString::number(i + 1);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  QString fixture(const QString& name, const std::vector<FixturePage>& pages) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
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
  // Sets the replay stream at a parameter line.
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
  // The texts of the list's rows: name cells, in order.
  static QStringList names(combine* w) {
    QStringList n;
    for (int i = 0; i < w->row_count(); ++i) n << w->row_name(i);
    return n;
  }

  std::unique_ptr<PdfLib> pdf_;
  ScriptedPrompter prompts;
  TestDir dir;
};

// The labels of an output's pages, one text per page ("" for a page without one).
QStringList page_labels(const QString& path);
// The files of a folder, sorted, with their sizes and modification times: a folder's state.
QString folder_state(const QString& folder);
