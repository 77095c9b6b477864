// VORANTEUninstall: one window asks, and YES removes the support files and the support folder.
#include "uninstaller/uninstall_window.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VORANTEUninstall"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  QApplication::setQuitOnLastWindowClosed(true);
  uninstall::instance()->show();
  return app.exec();
}
