// Opening the rotation window in tests and running its jobs.
#pragma once

#include "modules/pages/rotate/rotate.h"
#include "support/module_test.h"

class RotateTest : public ModuleTest<rotate> {
protected:
  void SetUp() override {
    ModuleTest<rotate>::SetUp();
    Module1::script_key.clear();
    Module1::script_var.clear();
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
  void replay_line(const QString& line) { prepare_replay(QStringLiteral("rotate"), line); }
};
