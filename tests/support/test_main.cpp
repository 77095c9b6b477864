// Test entry point: a QApplication on the offscreen platform and a fresh support folder
// (XDG_DATA_HOME) for every test process, so no test sees another's files or a display.
#include "app/window_list.h"
#include "shared/module1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data_home;
  qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
  qputenv("HOME", data_home.path().toUtf8());
  QApplication app(argc, argv);
  // The program's windows, as the program itself lists them.
  register_windows();
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  // As the program does at exit: the leak checker sees nothing of the PDF object.
  Module1::free_pdf_object();
  return code;
}
