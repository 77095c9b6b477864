// The program's menu bar: one Edit menu whose commands act on the focused text field.
#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

class MenuBar1 : public QMenuBar {
  Q_OBJECT
public:
  explicit MenuBar1(QWidget* parent = nullptr);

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
