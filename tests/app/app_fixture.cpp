#include "app/app_fixture.h"

#include "shared/module1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

bool FakeWindows::open(const QString& name) {
  if (!built.contains(name)) return false;
  opened << name;
  // Taken before the name is removed, so a test can see that the launcher had listed it before
  // opening.
  listed_while_open = Module1::openwindows;
  if (!keep_listed) Module1::openwindows.removeAll(name);  // its close handler
  return true;
}

void FakeWindows::close(const QString& name) {
  closed << name;
  Module1::openwindows.removeAll(name);
}

namespace {

void reset_globals() {
  using namespace Module1;
  files.clear();
  openwindows.clear();
  // Qualified because a bare wait is ambiguous wherever a system header declares the POSIX
  // function of that name.
  Module1::wait = false;
  run_mode.clear();
  script_file.close();
  script_file_out.close();
  script_temp.clear();
  base_file.clear();
  pref_unit.clear();
  size_tol = 0;
  view_imposed = false;
  start_units.clear();
  start_tol = 0;
  start_view_imposed = false;
  pref_change = false;
  unit_array.clear();
  fonts.clear();
  font_types.clear();
  default_font.clear();
  default_style.clear();
  default_size = 0;
  default_group_name.clear();
  default_group_val.clear();
  default_plate_name.clear();
  default_plate_val.clear();
  user_input.clear();
  pref_folder.clear();
  defaults_folder.clear();
  scripts_folder.clear();
  start_pdf_folder.clear();
  filter_warning = true;
}

} // namespace

void AppTest::SetUp() {
  data_home = std::make_unique<QTemporaryDir>();
  qputenv("XDG_DATA_HOME", data_home->path().toUtf8());
  // Otherwise closing the main window, often the last one visible, would ask the QApplication
  // shared by the tests to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  reset_globals();
  windows.built = {QStringLiteral("ups"), QStringLiteral("scale"), QStringLiteral("script"),
                   QStringLiteral("defaults")};
  set_launcher_windows(&windows);
}

void AppTest::TearDown() {
  // exists() is asked first because instance() would build a new window after a test has already
  // closed its own.
  if (main_menu::exists()) delete main_menu::instance();
  flush_deletes();
  set_launcher_windows(nullptr);
  Module1::script_file_out.close();
}

main_menu* AppTest::start() {
  w = main_menu::instance();
  return w;
}

bool AppTest::close_window() {
  const bool closed = w->close();
  // Destroys the window if the close scheduled that, so the result is taken beforehand and w is
  // cleared after. A refused close leaves w usable.
  flush_deletes();
  if (closed) w = nullptr;
  return closed;
}

// Deferred deletions normally wait for an event loop to take them up; a test body runs none, so
// they are delivered by hand.
void AppTest::flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString AppTest::support() const { return data_home->path() + QStringLiteral("/VORANTE"); }
QString AppTest::support_file(const QString& name) const { return support() + QLatin1Char('/') + name; }

void AppTest::write_support_file(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(support());
  QFile f(support_file(name));
  // A failed ASSERT returns from this helper, not from the test that called it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray AppTest::read_support_file(const QString& name) const {
  QFile f(support_file(name));
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void open_recording(const QString& path) {
  Module1::script_file_out.file = std::make_unique<QFile>(path);
  Module1::script_file_out.file->open(QIODevice::WriteOnly | QIODevice::Text);
  // The stream keeps a plain pointer to the file, so the file has to be in place first.
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  Module1::run_mode = QStringLiteral("n");
}

QString read_text(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}
