/*
 * Builds the Edit menu and sends its commands to whichever text widget has the keyboard focus. The
 * focus is looked up anew for each command and each opening of the menu, so no field has to
 * register itself. Opening the menu greys out what the field cannot do, and closing it enables
 * everything again so that shortcuts reach run, which does nothing when no text field has the
 * focus.
 */
#include "shared/menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

enum class Command { Undo, Cut, Copy, Paste, Clear, SelectAll };

// An editable combo box holds the focus on behalf of its inner line edit, so that edit is fetched
// from it. A combo box that is not editable gives null, like a widget of another kind.
QLineEdit* focused_line_edit() {
  QWidget* w = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->lineEdit();
  return nullptr;
}

// A template because QTextEdit and QPlainTextEdit offer the same calls but share no base class
// that declares them.
template <typename Edit>
void run_on_text_edit(Edit* edit, Command c) {
  switch (c) {
    case Command::Undo: edit->undo(); break;
    case Command::Cut: edit->cut(); break;
    case Command::Copy: edit->copy(); break;
    case Command::Paste: edit->paste(); break;
    case Command::Clear: {
      // textCursor returns a copy: removing through it changes the document, and setting it back
      // updates the widget's own cursor. Without a selection nothing is removed.
      QTextCursor cursor = edit->textCursor();
      cursor.removeSelectedText();
      edit->setTextCursor(cursor);
      break;
    }
    case Command::SelectAll: edit->selectAll(); break;
  }
}

void run(Command c) {
  QWidget* w = QApplication::focusWidget();
  if (QLineEdit* line = focused_line_edit()) {
    switch (c) {
      case Command::Undo: line->undo(); break;
      case Command::Cut: line->cut(); break;
      case Command::Copy: line->copy(); break;
      case Command::Paste: line->paste(); break;
      // del removes the selection, or the character after the cursor when there is none; the open
      // menu offers the command only with a selection.
      case Command::Clear: line->del(); break;
      case Command::SelectAll: line->selectAll(); break;
    }
  } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
    run_on_text_edit(text, c);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    run_on_text_edit(plain, c);
  }
}

} // namespace

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
  setObjectName(QStringLiteral("MenuBar1"));
  Untitled0();
}

MenuBar1* MenuBar1::attach(QWidget* window) {
  // Taken before the bar exists, since the final size is worked out from the window's original
  // area.
  const QSize area = window->size();
  auto* bar = new MenuBar1(window);
  const int h = bar->height_in_window();
  if (QLayout* layout = window->layout()) {
    layout->setMenuBar(bar);
  } else {
    // Only direct children are moved, as deeper ones travel with their parents. Child windows such
    // as dialogs have their own screen position and are left out.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child != bar && !child->isWindow()) child->move(child->x(), child->y() + h);
    bar->setGeometry(0, 0, area.width(), h);
  }
  const QSize grown(area.width(), area.height() + h);
  // Equal limits mean a fixed size, which a plain resize could not exceed, so both limits are
  // moved: 400 by 300 with a bar 22 high becomes 400 by 322.
  if (window->minimumSize() == window->maximumSize()) {
    window->setFixedSize(grown);
  } else {
    window->setMinimumHeight(window->minimumHeight() + h);
    window->resize(grown);
  }
  return bar;
}

int MenuBar1::height_in_window() const {
  // With 0 here, attach neither moves controls nor grows the window.
  if (isNativeMenuBar()) return 0;
  // What a layout gives the bar across its window.
  const int across = parentWidget() ? parentWidget()->width() : width();
  // The width matters because a narrow bar wraps its menus onto more rows. A negative answer means
  // the height does not depend on width, and the size hint is used.
  const int h = heightForWidth(qMax(across, minimumWidth()));
  return h >= 0 ? h : sizeHint().height();
}

void MenuBar1::Untitled0() {
  edit_menu_ = addMenu(QStringLiteral("&Edit"));
  edit_menu_->setObjectName(QStringLiteral("EditMenu"));

  auto add = [this](const char* name, const char* caption, QKeySequence keys, Command c) {
    QAction* a = edit_menu_->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    // The command is captured by value because the handler outlives this call of `add`.
    connect(a, &QAction::triggered, this, [c] { run(c); });
    return a;
  };
  auto separator = [this](const char* name) {
    QAction* a = edit_menu_->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  // The order of these calls is the order of the entries in the menu.
  undo_ = add("EditUndo", "&Undo", QKeySequence::Undo, Command::Undo);
  separator1_ = separator("UntitledMenu1");
  cut_ = add("EditCut", "Cu&t", QKeySequence::Cut, Command::Cut);
  copy_ = add("EditCopy", "&Copy", QKeySequence::Copy, Command::Copy);
  paste_ = add("EditPaste", "&Paste", QKeySequence::Paste, Command::Paste);
  clear_ = add("EditClear", "&Delete", QKeySequence(), Command::Clear);
  separator0_ = separator("UntitledMenu0");
  select_all_ = add("EditSelectAll", "Select &All", QKeySequence::SelectAll, Command::SelectAll);

  connect(edit_menu_, &QMenu::aboutToShow, this, &MenuBar1::update_enabled);
  // Shortcuts of disabled actions do not fire; the field decides once the menu is closed.
  connect(edit_menu_, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : edit_menu_->actions()) a->setEnabled(true);
  });
}

// All flags start false, so without a focused text field every command is greyed out. A read-only
// field with selected text offers just Copy and Select All.
void MenuBar1::update_enabled() {
  bool any = false, selection = false, editable = false, undo = false, has_text = false;
  QWidget* w = QApplication::focusWidget();
  if (QLineEdit* line = focused_line_edit()) {
    any = true;
    selection = line->hasSelectedText();
    editable = !line->isReadOnly();
    undo = line->isUndoAvailable();
    has_text = !line->text().isEmpty();
  } else {
    auto read = [&](const auto* edit) {
      any = true;
      selection = edit->textCursor().hasSelection();
      editable = !edit->isReadOnly();
      undo = edit->document()->isUndoAvailable();
      has_text = !edit->document()->isEmpty();
    };
    if (auto* text = qobject_cast<QTextEdit*>(w))
      read(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
      read(plain);
  }
  const QClipboard* clipboard = QApplication::clipboard();
  // Only text counts: a clipboard holding just an image leaves Paste disabled.
  const bool clip = clipboard && !clipboard->text().isEmpty();
  undo_->setEnabled(any && editable && undo);
  cut_->setEnabled(any && editable && selection);
  copy_->setEnabled(any && selection);
  paste_->setEnabled(any && editable && clip);
  clear_->setEnabled(any && editable && selection);
  select_all_->setEnabled(any && has_text);
}
