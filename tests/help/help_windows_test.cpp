/*
 * Checks the help windows by name: which ones exist, how each is laid out and worded, and how they
 * open, close and are discarded. Because open_help blocks until its window closes, the tests queue
 * a zero-delay timer first; it fires inside the modal loop, inspects the window and closes it,
 * which lets the test go on. Closed windows are destroyed through deferred deletion, so posted
 * DeferredDelete events are flushed before a lookup is expected to give null. Module1's static
 * settings are shared between tests, so the tests that depend on one set it themselves.
 */
#include "defaults/defaults.h"
#include "help/help_ups.h"
#include "help/help_window.h"
#include "help/help_windows.h"
#include "shared/module1.h"
#include "support/scripted_prompter.h"
#include "support/window_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// output: the suffix the module adds to the input file's name for its output ("" for none).
struct Member { const char* window; const char* title; int top; int uses; int steps; const char* output; };
// This table is also the expected list of window names, so a new help window needs a row here. The
// uses and steps must match the text's numbering: "ups" has to number its uses 1 to 3 and its
// steps 1 to 12.
const Member kMembers[] = {
    {"ups", "MULTIPLE COPIES - Help", 20, 3, 12, "_ups"},
    {"centre_pin", "CENTRE PIN & SECTIONS- Help", 14, 2, 9, "_imposed"},
    {"single_copy", "SINGLE COPY - Help", 14, 2, 13, "_single"},
    {"tile", "TILE - Help", 14, 1, 7, "_tile"},
    {"ss_perfect", "EXTRACT - Help", 14, 2, 5, "_perfect"},
    {"split", "SPLIT - Help", 14, 1, 9, "_split"},
    {"resize", "RESIZE - Help", 14, 3, 8, "_resized"},
    {"scale", "SCALE - Help", 14, 2, 9, "_scaled"},
    {"rotate", "ROTATE - Help", 14, 3, 4, "_rotated"},
    {"join", "JOIN - Help", 20, 3, 9, "_joined"},
    {"combine", "COMBINE - Help", 14, 10, 6, "_Combined"},
    {"page", "PAGES - Help", 14, 4, 3, "_Even"},
    {"duplicate", "DUPLICATE - Help", 14, 1, 5, "_duplicated"},
    {"blank_page", "BLANK PAGE - Help", 14, 1, 3, "_blank"},
    {"blank_pdf", "BLANK PDF - Help", 14, 1, 4, ""},
    {"add_text", "ADD TEXT - Help", 14, 3, 12, "_text"},
    {"pdf_info", "HELP PDF INFO - Help", 14, 1, 2, ""},
    {"defaults", "DEFAULTS - Help", 14, 1, 11, ""},
    {"script", "SCRIPTS - Help", 14, 2, 6, ""},
};

// The numbers of the top-level numbered points of a section of a help text.
QList<int> points(const QString& section) {
  QList<int> out;
  // Multiline mode lets ^ match at each line start, and the digits must come first on the line, so
  // "12. Click" yields 12 while an indented "  1. Click" is passed over.
  static const QRegularExpression point(QStringLiteral("^(\\d+)\\. \\S"), QRegularExpression::MultilineOption);
  auto it = point.globalMatch(section);
  while (it.hasNext()) out << it.next().captured(1).toInt();
  return out;
}

// The sequence that points() must return, so a skipped, repeated or misordered number fails as
// well as a wrong total: one_to(3) is 1, 2, 3.
QList<int> one_to(int n) {
  QList<int> out;
  for (int i = 1; i <= n; ++i) out << i;
  return out;
}

} // namespace

TEST(HelpWindows, EveryMemberFromOneTable) {
  Module1::copyright = QStringLiteral("(c) Test Line");
  QStringList names;
  for (const Member& m : kMembers) names << m.window;
  // Both lists are sorted because only the set of names matters, not the order in which they are
  // registered.
  names.sort();
  QStringList available = help_window_names();
  available.sort();
  EXPECT_EQ(available, names);

  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.window);
    // The values are copied out while the window is open, since it may not be used once open_help
    // returns. Their starting values fail the checks below if no window appeared.
    QString title, text, label;
    QRect area;
    bool read_only = false;
    QSize size;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<help_window*>(QApplication::activeModalWidget());
      if (!w) return;
      title = w->windowTitle();
      text = w->TextArea1->toPlainText();
      // Shifted up by the edit menu's height, so the position compares with the table's top, which
      // leaves the menu out.
      area = w->TextArea1->geometry().translated(0, -edit_menu_height(w));
      read_only = w->TextArea1->isReadOnly();
      size = own_area(w);
      label = w->copyright_label->text();
      EXPECT_EQ(help_window_for(m.window), w);
      close_help(m.window);
    });
    open_help(m.window);
    EXPECT_EQ(title, m.title);
    EXPECT_EQ(area, QRect(20, m.top, 560, 366));
    EXPECT_TRUE(read_only);
    EXPECT_EQ(size, QSize(600, 400));
    EXPECT_EQ(label, "(c) Test Line");

    // "USES :" with its numbered uses, the booklet's "NOTE :", then "HOW TO" with numbered steps.
    ASSERT_TRUE(text.startsWith("USES :\n"));
    // The leading newline makes the heading stand on a line of its own. Without it the sections
    // cannot be told apart, so the test stops here.
    const int how = text.indexOf("\nHOW TO\n");
    ASSERT_GT(how, 0);
    const int note = text.indexOf("\nNOTE :\n");
    EXPECT_EQ(note > 0, QString(m.window) == "centre_pin");
    if (note > 0) { EXPECT_LT(note, how); }
    // The uses end at the note where there is one, so that numbered lines inside the note would
    // not be counted as uses.
    EXPECT_EQ(points(text.left(note > 0 ? note : how)), one_to(m.uses));
    EXPECT_EQ(points(text.mid(how)), one_to(m.steps));
    EXPECT_FALSE(text.contains("  \n"));
    // The last step names the output as the module writes it.
    if (*m.output) { EXPECT_TRUE(text.mid(text.lastIndexOf("\n\n")).contains(QString("\"%1\"").arg(m.output))); }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(help_window_for(m.window), nullptr);
  }
}

// A name without a help window produces a message instead of a modal window, so open_help returns
// at once and no timer is needed.
TEST(HelpWindows, ListingWindowHasNoHelp) {
  ScriptedPrompter prompter;
  open_help("list_pdf");
  EXPECT_EQ(prompter.messages(), QStringList{"No Help available"});
  EXPECT_EQ(help_window_for("list_pdf"), nullptr);
  close_help("list_pdf");  // nothing to close
}

TEST(HelpWindows, ClosedWindowIsDiscardedAndTheNextOpeningIsNew) {
  help_window* first = nullptr;
  help_window* second = nullptr;
  QTimer::singleShot(0, [&] {
    first = qobject_cast<help_window*>(QApplication::activeModalWidget());
    if (!first) return;
    // Leaves a trace in the first window: if it were reused, the second opening would show the
    // cursor at the end instead of at 0.
    first->TextArea1->moveCursor(QTextCursor::End);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(first, &escape);
  });
  open_help("tile");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(help_window_for("tile"), nullptr);
  // Starts at -1, a position no cursor has, so a second window that never opened cannot pass for
  // one with its cursor at 0.
  int cursor = -1;
  QTimer::singleShot(0, [&] {
    second = qobject_cast<help_window*>(QApplication::activeModalWidget());
    if (!second) return;
    cursor = second->TextArea1->textCursor().position();
    second->close();
  });
  open_help("tile");
  // The pointer is only compared with null, as its window has already closed. Comparing it with
  // the first would prove nothing, because a new window may get the freed address.
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(cursor, 0);
  // Closing a help window that is not open does nothing.
  close_help("tile");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(help_window_for("tile"), nullptr);
}

TEST(HelpWindows, ClosingTheModuleWindowClosesItsHelpWindow) {
  ScriptedPrompter prompter;
  Module1::pref_unit = "mm";
  defaults* w = defaults::instance();
  w->Event_Open();
  bool help_was_open = false;
  // Queued before the click, because click() does not return while the help window is open.
  QTimer::singleShot(0, [&] {
    help_was_open = qobject_cast<help_window*>(QApplication::activeModalWidget()) != nullptr &&
                    help_window_for("defaults") != nullptr;
    defaults::close_window();  // the module window's close handler closes its help window
  });
  w->help_button->click();  // returns when the help window has closed
  EXPECT_TRUE(help_was_open);
  // Deletes the closed windows now; w must not be used after this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(help_window_for("defaults"), nullptr);
  EXPECT_EQ(defaults::existing(), nullptr);
}

TEST(HelpWindows, CopyrightLineIsShownWholeWithItsRightEdgeAsLaidOut) {
  // The help windows and the defaults window show the program's copyright line in a label
  // right-aligned to the layout's edge; the whole line must fit, not just its end.
  ScriptedPrompter prompter;
  Module1::copyright = QString::fromUtf8("Copyright \u00A9 2026 The VORANTE authors");
  Module1::pref_unit = "mm";
  help_ups* help = help_ups::instance();
  defaults* window = defaults::instance();
  const struct {
    QLabel* label;
    int right;
  } cases[] = {{help->copyright_label, 580}, {window->Label2, 846}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    EXPECT_EQ(c.label->text(), Module1::copyright);
    // QRect::right() is left + width - 1, so a label at 280 that is 300 wide gives 579, and adding
    // 1 gives the true edge, 580.
    EXPECT_EQ(c.label->geometry().right() + 1, c.right);
    // Measured in the label's own font; a right-aligned label narrower than its text would lose
    // the start of the line.
    EXPECT_GE(c.label->width(), c.label->fontMetrics().horizontalAdvance(c.label->text()));
  }
  help->close();
  window->save_button->setEnabled(false);  // nothing to save: closes without a question
  defaults::close_window();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(defaults::existing(), nullptr);
}
