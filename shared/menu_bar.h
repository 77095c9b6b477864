// The program's menu bar: one Edit menu whose commands act on the focused text field. The main
// window sets it as its menu bar; every other window shows one of its own, built the same way.
#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

class MenuBar1 : public QMenuBar {
  Q_OBJECT
public:
  explicit MenuBar1(QWidget* parent = nullptr);

  // Puts a new bar at the top of `window`, which sets no menu bar of its own, and grows the window
  // by the bar's height: the window's own area keeps its size and every control its place in it.
  // A window laid out by a layout takes the bar into it; in one laid out by fixed places the
  // window's controls move down by the bar. Call it once the window's controls are placed.
  static MenuBar1* attach(QWidget* window);

  // The height the bar takes in its window: none where the platform shows menus outside windows.
  int height_in_window() const;

  QMenu* EditMenu() const { return edit_menu_; }
  QAction* EditUndo() const { return undo_; }
  QAction* UntitledMenu1() const { return separator1_; }
  QAction* EditCut() const { return cut_; }
  QAction* EditCopy() const { return copy_; }
  QAction* EditPaste() const { return paste_; }
  QAction* EditClear() const { return clear_; }
  QAction* UntitledMenu0() const { return separator0_; }
  QAction* EditSelectAll() const { return select_all_; }

private:
  void Untitled0();
  void update_enabled();  // each command is offered when the focused field can do it

  QMenu* edit_menu_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* separator1_ = nullptr;
  QAction* cut_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* paste_ = nullptr;
  QAction* clear_ = nullptr;
  QAction* separator0_ = nullptr;
  QAction* select_all_ = nullptr;
};
