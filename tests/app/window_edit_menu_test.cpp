// Every window the program lists, and every help window, shows the main window's Edit menu across its
// top: the same items, captions, shortcuts and separators, acting on that window's focused field. The
// window grows by the menu's height; its own area keeps its size and its controls their places.
#include "app/app_fixture.h"
#include "app/listed_windows.h"
#include "app/main_menu.h"
#include "help/help_window.h"
#include "help/help_windows.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/resize/resize.h"
#include "modules/text/add_text/add_text.h"
#include "shared/menu_bar.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace {

// The menu as a user reads it: the menu's title, then one line per item ("caption\tshortcut", "-").
QStringList described(const QMenuBar* bar) {
  QStringList out;
  for (QAction* top : bar->actions()) {
    if (!top->menu()) continue;
    out << top->menu()->title();
    for (QAction* a : top->menu()->actions())
      out << (a->isSeparator() ? QStringLiteral("-")
                               : a->text() + "\t" + a->shortcut().toString(QKeySequence::PortableText));
  }
  return out;
}

// The program's Edit menu, described so.
const QStringList kEditMenu = {"&Edit",          "&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                               "&Paste\tCtrl+V", "&Delete\t",     "-", "Select &All\tCtrl+A"};

// What puts `window` off: no bar at its top, a bar unlike the main window's, its own area not the
// design size, or a control of its own standing on the bar.
QString faults_of_menu(QWidget* window, const QSize& design) {
  auto* bar = window->findChild<MenuBar1*>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar) return "no Edit menu";
  QStringList out;
  const int h = bar->height_in_window();
  if (h <= 0 || !bar->isVisible()) out << "menu not shown in the window";
  if (bar->geometry() != QRect(0, 0, window->width(), h)) out << "menu not across the top";
  if (described(bar) != kEditMenu) out << "menu: " + described(bar).join(" | ");
  if (own_area(window) != design)
    out << QStringLiteral("own area %1x%2").arg(own_area(window).width()).arg(own_area(window).height());
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w == bar || bar->isAncestorOf(w) || w->isWindow() || !w->isVisible()) continue;
    if (w->mapTo(window, QPoint(0, 0)).y() < h)
      out << QStringLiteral("%1 \"%2\" on the menu").arg(QString::fromLatin1(w->metaObject()->className()),
                                                         w->objectName());
  }
  return out.join("\n");
}

using WindowEditMenu = ListedWindowsTest;

// The menu every other window is held to is the main window's.
TEST_F(AppTest, TheMainWindowShowsTheProgramsEditMenu) {
  start();
  EXPECT_EQ(described(w->menu_bar()), kEditMenu);
}

TEST_F(WindowEditMenu, EveryListedWindowShowsTheMainWindowsEditMenu) {
  const QStringList names = window_registry::names();
  for (const char* n : {"ups", "resize", "list_pdf", "pdf_info", "script", "defaults"})
    EXPECT_TRUE(names.contains(n)) << n;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QString faults = "not opened";
    while_open(name, [&faults](QWidget* w) { faults = faults_of_menu(w, QSize(900, 600)); });
    EXPECT_EQ(faults.toStdString(), "");
  }
}

TEST_F(WindowEditMenu, EveryHelpWindowShowsItToo) {
  for (const QString& name : help_window_names()) {
    SCOPED_TRACE(name.toStdString());
    QString faults = "not opened";
    when_modal([&faults](QWidget* w) {
      QApplication::processEvents();
      if (qobject_cast<help_window*>(w)) faults = faults_of_menu(w, QSize(600, 400));
      w->close();
    });
    open_help(name);
    EXPECT_EQ(faults.toStdString(), "");
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Select All, Copy, Paste, Cut and Undo of a module window's menu act on the field that has the focus.
TEST_F(WindowEditMenu, ItsItemsActOnTheFocusedField) {
  add_text* w = add_text::instance();
  Module1::openwindows << w->window_name();
  w->show();
  w->activateWindow();
  QApplication::processEvents();
  MenuBar1* bar = w->edit_menu();
  ASSERT_NE(bar, nullptr);
  w->prefix_text->setFocus();
  QApplication::processEvents();
  if (QApplication::focusWidget() != w->prefix_text) GTEST_SKIP() << "no keyboard focus on this platform";

  QApplication::clipboard()->clear();
  w->prefix_text->setText("Proof 3.7 mm");
  bar->EditSelectAll()->trigger();
  EXPECT_EQ(w->prefix_text->selectedText(), "Proof 3.7 mm");
  bar->EditCopy()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "Proof 3.7 mm");

  w->suffix_text->setFocus();
  QApplication::processEvents();
  w->suffix_text->setText("of ");
  w->suffix_text->end(false);
  bar->EditPaste()->trigger();
  EXPECT_EQ(w->suffix_text->text(), "of Proof 3.7 mm");
  EXPECT_EQ(w->prefix_text->text(), "Proof 3.7 mm");  // the field without focus is left alone

  bar->EditSelectAll()->trigger();
  bar->EditCut()->trigger();
  EXPECT_EQ(w->suffix_text->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "of Proof 3.7 mm");
  bar->EditUndo()->trigger();
  EXPECT_EQ(w->suffix_text->text(), "of Proof 3.7 mm");
  delete w;
}

// The controls' places as built, against the same after the window has shown with its menu: the
// window's own children move down by the menu's height, keeping their sizes, and what the tab page
// holds stays where it was on the page. (A laid-out page is only laid out once shown; it keeps its
// controls' places as its panel keeps its size. The combine window places its page again at opening.)
TEST_F(WindowEditMenu, ControlsKeepTheirPlacesUnderTheMenu) {
  struct Case {
    const char* window;
    std::function<module_window*()> build;
    bool page_as_built;
  } cases[] = {
      {"resize (placed by hand)", [] { return static_cast<module_window*>(resize::instance()); }, true},
      {"ups (laid out)", [] { return static_cast<module_window*>(ups::instance()); }, false},
      {"combine (placed again at opening)", [] { return static_cast<module_window*>(combine::instance()); }, false},
  };
  // "class name x,y wxh" of each control, `down` lower, one per line.
  auto places = [](const QList<QWidget*>& ws, const QList<QRect>& rects, int down) {
    std::string out;
    for (qsizetype i = 0; i < ws.size(); ++i) {
      const QRect r = rects[i].translated(0, down);
      out += QStringLiteral("%1 %2 %3,%4 %5x%6\n")
                 .arg(QString::fromLatin1(ws[i]->metaObject()->className()), ws[i]->objectName())
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height())
                 .toStdString();
    }
    return out;
  };
  auto geometries = [](const QList<QWidget*>& ws) {
    QList<QRect> out;
    for (QWidget* x : ws) out << x->geometry();
    return out;
  };
  Module1::copyright = "(c)";  // short enough that no window widens its copyright line at opening
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    module_window* w = c.build();
    const QSize design = w->size();
    if (w->layout()) w->layout()->activate();
    QList<QWidget*> own, inner;
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow() && child->isVisibleTo(w)) own << child;
    auto* panel = w->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(panel, nullptr);
    QWidget* page = panel->widget(0);
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisibleTo(page)) inner << child;
    ASSERT_GT(inner.size(), 5);
    const QList<QRect> own_before = geometries(own), inner_before = geometries(inner);

    Module1::openwindows = {w->window_name()};
    w->show();
    QApplication::processEvents();
    const int h = edit_menu_height(w);
    ASSERT_GT(h, 0);
    EXPECT_EQ(own_area(w), design);
    EXPECT_EQ(places(own, geometries(own), 0), places(own, own_before, h));
    if (c.page_as_built) { EXPECT_EQ(places(inner, geometries(inner), 0), places(inner, inner_before, 0)); }
    delete w;
  }
}

}  // namespace
