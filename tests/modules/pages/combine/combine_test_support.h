// Opening the combining window in tests, filling its list and running its job.
#pragma once

#include "modules/pages/combine/combine.h"
#include "support/module_test.h"

class CombineTest : public ModuleTest<combine> {
protected:
  void SetUp() override {
    ModuleTest<combine>::SetUp();
    Module1::script_key.clear();
    Module1::script_var.clear();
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
  // Sets the replay stream at a parameter line.
  void replay_line(const QString& line) { prepare_replay(QStringLiteral("combine"), line); }
  // The texts of the list's rows: name cells, in order.
  static QStringList names(combine* w) {
    QStringList n;
    for (int i = 0; i < w->row_count(); ++i) n << w->row_name(i);
    return n;
  }
};

// The labels of an output's pages, one text per page ("" for a page without one).
QStringList page_labels(const QString& path);
// The files of a folder, sorted, with their sizes and modification times: a folder's state.
QString folder_state(const QString& folder);
