#include "app/main_menu.h"
#include "app/window_list.h"
#include "shared/failure_reason.h"
#include "shared/module1.h"

#include <QApplication>
#include <exception>

namespace {

// An error that escapes a handler is reported and the program goes on: no job may end it.
class Application final : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      Module1::msgbox(QStringLiteral("Unexpected error:\n") + failure_reason(e));
    } catch (...) {
      Module1::msgbox(QStringLiteral("Unexpected error."));
    }
    return false;
  }
};

} // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VORANTE"));
  // The program ends when its main window, the last window, has closed.
  QApplication::setQuitOnLastWindowClosed(true);

  register_windows();
  main_menu* window = main_menu::instance();
  if (window->install_failed()) return 1;
  window->show();
  const int code = app.exec();
  Module1::free_pdf_object();
  return code;
}
