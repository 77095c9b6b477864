/*
 * Builds and takes down the surroundings in which the script window is tested. The program passes
 * a replay's state through the Module1 globals, so set-up resets those globals and points the data
 * folder at a temporary one before a script is written or a window opened. Registered module
 * windows then act on the same globals at once: they read the replay stream, log what they find
 * and rename the files for the next step. ScriptWithWindows adds a PDF object and defaults on top,
 * after the main window has started.
 */
#include "script_test_support.h"

#include "app/main_menu.h"
#include "app/window_list.h"
#include "script/script_file_table.h"
#include "shared/frame/module_window.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/window_registry.h"

#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTextStream>

StandIns::StandIns(const QStringList& names) : names_(names) {
  for (const QString& name : names) {
    // The function keeps `this` and writes to the lists of this object, so the entry must not
    // outlive it; the destructor takes it out.
    window_registry::add(name, window_registry::Entry{
                                   [this, name] {
                                     listed_while_open << Module1::openwindows.join(",");
                                     units << Module1::pref_unit;
                                     // Read before the choice below, so a window that waits also
                                     // moves the stream past its parameter line and the next step
                                     // finds its own.
                                     const QString line = Module1::script_file.stream
                                                              ? script_step::read_line(*Module1::script_file.stream)
                                                              : QStringLiteral("(no stream)");
                                     if (Module1::wait || Module1::files.isEmpty()) {
                                       log << name + " waits";
                                     } else {
                                       log << name + " [" + line + "] " + ScriptTest::names(Module1::files);
                                       // Done after logging, so the log shows the input: split
                                       // logs a.pdf and leaves a.pdf>split, which is what the
                                       // following step logs.
                                       for (QString& f : Module1::files) f += ">" + name;
                                     }
                                     Module1::openwindows.removeAll(name);  // its close handler
                                   },
                                   [] {}});
  }
}

StandIns::~StandIns() {
  for (const QString& name : names_) window_registry::remove(name);
  register_windows();  // the program's own windows of those names come back
}

void ScriptTest::SetUp() {
  data_home = std::make_unique<QTemporaryDir>();
  work = std::make_unique<QTemporaryDir>();
  // Must be set before the script window lists its folder, or it would look in the user's own data
  // folder.
  qputenv("XDG_DATA_HOME", data_home->path().toUtf8());
  // Tests close their last window again and again; Qt would otherwise ask the application to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  using namespace Module1;
  files.clear();
  openwindows.clear();
  Module1::wait = false;
  run_mode.clear();
  script_file.close();
  script_file_out.close();
  script_temp.clear();
  script_key.clear();
  script_var.clear();
  base_file.clear();
  script_name.clear();
  pref_unit = QStringLiteral("mm");
  view_imposed = false;
  copyright = QStringLiteral("Copyright line");
  // write_script() creates no folder, so the path has to exist from here on.
  QDir().mkpath(scripts_folder());
}

void ScriptTest::TearDown() {
  if (script* w = script::existing()) delete w;
  // deleteLater() takes effect in an event loop, and none runs between tests, so pending deletions
  // are carried out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Module1::script_file.close();
  Module1::script_file_out.close();
  Module1::run_mode.clear();
}

QString ScriptTest::scripts_folder() const { return data_home->path() + QStringLiteral("/VORANTE/scripts"); }
QString ScriptTest::script_path(const QString& name) const { return scripts_folder() + "/" + name + ".sts"; }

// Writes raw bytes, so a test can store NULs or text that is not UTF-8. Existing content is
// replaced.
void ScriptTest::write_script(const QString& name, const QByteArray& text) {
  QFile f(script_path(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

QByteArray ScriptTest::read_script(const QString& name) const {
  QFile f(script_path(name));
  // Tells a missing script from an empty one.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
  return f.readAll();
}

QString ScriptTest::file(const QString& name) const { return work->path() + "/" + name; }

script* ScriptTest::open() {
  // Each call appends an entry, so a test that compares the list exactly must close the window
  // before opening it again.
  Module1::openwindows << QStringLiteral("script");
  return script::instance();
}

void ScriptTest::select(script* w, const QString& name) {
  const int row = w->scripts->findText(name);
  // findText() gives -1 for an unknown name, and row 0 is no script. A failed ASSERT leaves this
  // helper alone: the calling test goes on with the old selection.
  ASSERT_GT(row, 0) << name.toStdString();
  w->scripts->setCurrentIndex(row);
}

QStringList ScriptTest::popup_rows(script* w) {
  QStringList out;
  for (int i = 0; i < w->scripts->count(); ++i) out << w->scripts->itemText(i);
  return out;
}

QStringList ScriptTest::step_rows(script* w) {
  QStringList out;
  // A row without an item shows as "?", which keeps the later rows at their index.
  for (int r = 0; r < w->sequence->rowCount(); ++r) out << (w->sequence->item(r, 0) ? w->sequence->item(r, 0)->text() : "?");
  return out;
}

QStringList ScriptTest::file_rows(script* w) {
  QStringList out;
  for (int r = 0; r < w->file_list->rowCount(); ++r) out << (w->file_list->item(r, 0) ? w->file_list->item(r, 0)->text() : "?");
  return out;
}

QString ScriptTest::names(const QStringList& paths) {
  QStringList out;
  for (const QString& p : paths) out << QFileInfo(p).fileName();
  return out.join(",");
}

void ScriptTest::start_main_window() {
  main_menu::instance();
  // The main window's opening set these; the tests set their own.
  Module1::pref_unit = QStringLiteral("mm");
  Module1::view_imposed = false;
}

void ScriptTest::stop_main_window() {
  // Asked first, because instance() would create a main window just to delete it.
  if (main_menu::exists()) delete main_menu::instance();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ScriptTest::main_menu_stop_recording() {
  // A caption other than "SCRIPT" means there is something to stop; clicking in the idle state
  // would not be a stop.
  if (main_menu::exists() && main_menu::instance()->menu(199)->text() != "SCRIPT")
    main_menu::instance()->menu(199)->click();
  Module1::run_mode.clear();
  Module1::script_file_out.close();
}

void ScriptWithWindows::SetUp() {
  ScriptTest::SetUp();
  start_main_window();
  // Set after start_main_window(), whose opening writes globals of its own.
  Module1::size_tol = 1.0;
  Module1::default_font = "Helvetica";
  Module1::unit_array = {"mm", "in", "cm", "pt"};
  Module1::default_group_name.clear();
  Module1::default_group_val.clear();
  Module1::default_plate_name.clear();
  Module1::default_plate_val.clear();
  Module1::free_pdf_object();  // the one the main window made at start: this test brings its own
  pdf_ = std::make_unique<PdfLib>();
  // pdf_ owns the object; the global merely points to it.
  Module1::pdfo = pdf_.get();
}

void ScriptWithWindows::TearDown() {
  // Gathered first: a window takes its own pop-ups (its Edit menu) with it when it goes.
  QList<module_window*> open;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<module_window*>(top)) open << m;
  // The module windows go while the PDF object and the main window still exist.
  qDeleteAll(open);
  ScriptTest::TearDown();
  stop_main_window();
  // pdf_ is freed with the fixture, so the pointer must not survive into the next test.
  Module1::pdfo = nullptr;
}

QByteArray ScriptWithWindows::bytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened and an empty one give the same result here, unlike in
  // read_script().
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
