// Replaying scripts through stand-in module windows: command steps, module steps, continue steps
// and chains, batches, and the checks that keep a bad script from running at all.
#include "app/window_list.h"
#include "shared/window_registry.h"
#include "script_test_support.h"

#include "script/script_file_table.h"
#include "shared/module1.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>

namespace {

// Fixture for replays that touch no real file: the registered windows only rename entries of
// Module1::files, so the rows can be paths that were never created. `windows` is a member, so its
// four names are registered before SetUp runs and leave the registry after TearDown.
class ScriptReplay : public ScriptTest {
protected:
  // The base SetUp comes first because it clears the globals and makes the support folder. "tile"
  // is then taken out of the registry, which lets a script name a known step that has no window to
  // open.
  void SetUp() override {
    ScriptTest::SetUp();
    start_main_window();
    // A step the script knows whose window this program lacks.
    window_registry::remove(QStringLiteral("tile"));
  }
  // The script window goes before the main window whose buttons its command steps press.
  // register_windows() then puts "tile" back for the tests that follow.
  void TearDown() override {
    ScriptTest::TearDown();
    stop_main_window();
    register_windows();
  }

  // Executes script A over the rows, with the files-at-a-time text; returns the window.
  script* execute(const QStringList& rows, const QString& at_a_time = QString()) {
    // open() and select() load the script as a user would. The rows go in next, and
    // file_list_Change() is called by hand after the last of them so that the window takes note of
    // the new list.
    script* w = open();
    select(w, "A");
    prompts.log.clear();  // what the load said; the window tests look at that
    for (const QString& r : rows) w->add_file_row(file(r));
    w->file_list_Change();
    w->no_files->setText(at_a_time);
    // QAbstractButton::click() does nothing on a disabled button, so the button is enabled here to
    // make sure the press reaches its handler.
    w->execute_button->setEnabled(true);
    w->execute_button->click();
    return w;
  }

  StandIns windows{{"split", "rotate", "join", "duplicate"}};
};

// The longest text anywhere in the window (cells and tips, fields, labels, buttons, lists): what a
// redraw has to lay out.
qsizetype longest_shown_text(QWidget* window) {
  // findChildren() searches all depths but leaves out the window itself, hence the separate take
  // of its title. Hidden widgets count as well. Each child is measured by the first type in the
  // chain that fits, and its tip is taken whatever its type.
  qsizetype longest = 0;
  auto take = [&longest](const QString& text) { longest = std::max(longest, text.size()); };
  take(window->windowTitle());
  for (QWidget* c : window->findChildren<QWidget*>()) {
    take(c->toolTip());
    if (auto* table = qobject_cast<QTableWidget*>(c)) {
      // item() gives null for a cell that was never filled, so such cells are passed over.
      for (int r = 0; r < table->rowCount(); ++r)
        for (int k = 0; k < table->columnCount(); ++k)
          if (const QTableWidgetItem* item = table->item(r, k)) {
            take(item->text());
            take(item->toolTip());
          }
    } else if (auto* list = qobject_cast<QListWidget*>(c)) {
      for (int r = 0; r < list->count(); ++r) take(list->item(r)->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
      for (int r = 0; r < combo->count(); ++r) take(combo->itemText(r));
    } else if (auto* field = qobject_cast<QLineEdit*>(c)) {
      take(field->text());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) {
      take(plain->toPlainText());
    } else if (auto* rich = qobject_cast<QTextEdit*>(c)) {
      take(rich->toPlainText());
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
      take(label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
      take(button->text());
    }
  }
  return longest;
}

} // namespace

// One row per rule of the replay. A faulty script is refused whole: with "split" followed by the
// unregistered "tile", the log stays empty although split could have run. A chain problem shows
// later: with "continue nobody|2" split runs first, then the message comes. In "new and base",
// base puts the file as it stood at new ahead of the current one, so join receives a.pdf>split and
// a.pdf>split>rotate.
TEST_F(ScriptReplay, StepsOfOneScript) {
  struct Case {
    const char* name;
    // A QByteArray can carry bytes that a C string or a QString would lose: the NUL case passes
    // its length, 11, so that the text does not end at the NUL, and another case holds a lone
    // 0xe9.
    QByteArray a;
    // Written for each case even when empty, so that no case can chain to the B of the case before
    // it.
    QByteArray b;
    QStringList rows;
    // What the module windows logged, joined by "; ". An entry shows the files as a step received
    // them, before it added its own name.
    const char* log;
    const char* messages;
    // The step chain at the end. After a chain in batches it holds the last batch alone: three
    // rows at two a time end with c.pdf>split>join.
    const char* files;
  } cases[] = {
      {"wait with a message", "wait\nPlease check|the sheet\nsplit\nk~1\n", "", {"a.pdf", "b.pdf"},
       "split waits", "Please check\nthe sheet", "a.pdf,b.pdf"},
      {"wait without a message", "wait\n\nsplit\nk~1\n", "", {"a.pdf"}, "split waits", "", "a.pdf"},
      {"info", "info\nhello\nsplit\nk~1\n", "", {"a.pdf", "b.pdf"}, "split [k~1] a.pdf,b.pdf", "hello",
       "a.pdf>split,b.pdf>split"},
      {"save and recall", "save\nsplit\nk~1\nrecall\nrotate\nr~2\n", "", {"a.pdf", "b.pdf"},
       "split waits; rotate [r~2] a.pdf,b.pdf", "", "a.pdf>rotate,b.pdf>rotate"},
      {"new and base", "split\nk~1\nnew\nrotate\nr~1\nbase\njoin\nj~1\n", "", {"a.pdf"},
       "split [k~1] a.pdf; rotate [r~1] a.pdf>split; join [j~1] a.pdf>split,a.pdf>split>rotate", "",
       "a.pdf>split>join,a.pdf>split>rotate>join"},
      {"duplicate", "duplicate\npg_no~2|times~3\n", "", {"a.pdf"}, "duplicate [pg_no~2|times~3] a.pdf", "",
       "a.pdf>duplicate"},
      {"capitals", "SPLIT\nk~1\nRoTaTe\nr~1\n", "", {"a.pdf"}, "split [k~1] a.pdf; rotate [r~1] a.pdf>split", "",
       "a.pdf>split>rotate"},
      {"unknown lines", "Description~d\n\nsplitter\nhello world\n  \nsplit\nk~1\ncontinued\n", "", {"a.pdf"},
       "split [k~1] a.pdf", "", "a.pdf>split"},
      {"blanks and tabs around keywords", " split\nk~1\nrotate \t\nr~2\n\tsave\nRECALL \ninfo \nhi\n", "", {"a.pdf"},
       "split [k~1] a.pdf; rotate [r~2] a.pdf>split", "hi", "a.pdf>split>rotate"},
      {"a padded word that names no step", "split\nk~1\n rotat\nr~1\n", "", {"a.pdf"}, "",
       "The step rotat cannot be replayed: there is no such step.", "untouched"},
      {"a padded unregistered step", "split\nk~1\ntile \nt~1\n", "", {"a.pdf"}, "",
       "The step tile cannot be replayed: its window is not available.", "untouched"},
      {"continue with a batch size", "split\nk~1\ncontinue\nB|2\nrotate\nr~1\n", "join\nj~1\n",
       {"a.pdf", "b.pdf", "c.pdf"},
       "split [k~1] a.pdf,b.pdf,c.pdf; rotate [r~1] a.pdf>split,b.pdf>split,c.pdf>split; "
       "join [j~1] a.pdf>split,b.pdf>split; join [j~1] c.pdf>split",
       "", "c.pdf>split>join"},
      {"continue by name alone", "continue\nB\n", "join\nj~1\n", {"a.pdf", "b.pdf"}, "join [j~1] a.pdf,b.pdf", "",
       "a.pdf>join,b.pdf>join"},
      {"an unlisted chain", "split\nk~1\ncontinue\nnobody|2\n", "", {"a.pdf"}, "split [k~1] a.pdf",
       "This script does not exist.", "a.pdf>split"},
      {"A to B to A", "split\nk~1\ncontinue\nB\n", "rotate\nr~1\ncontinue\na|1\n", {"a.pdf"},
       "split [k~1] a.pdf; rotate [r~1] a.pdf>split", "Script chain stopped: A is already running.",
       "a.pdf>split>rotate"},
      {"A to A", "split\nk~1\ncontinue\nA\n", "", {"a.pdf"}, "split [k~1] a.pdf",
       "Script chain stopped: A is already running.", "a.pdf>split"},
      {"an unregistered step", "split\nk~1\ntile\nt~1\n", "", {"a.pdf"}, "",
       "The step tile cannot be replayed: its window is not available.", "untouched"},
      {"a cut-short file", "split\nk~1\nrotate\n", "", {"a.pdf"}, "",
       "Unable to read script file A.sts\rThe file is cut short: the step rotate has no parameter line.",
       "untouched"},
      {"a file that is not UTF-8", "info\nCaf\xe9\nsplit\nk~1\n", "", {"a.pdf"}, "",
       "Unable to read script file A.sts\rThe file is not UTF-8 text.", "untouched"},
      {"NUL bytes", QByteArray("split\nk~1\0\n", 11), "", {"a.pdf"}, "",
       "Unable to read script file A.sts\rThe file holds NUL bytes: it is no script.", "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_script("A", c.a);
    write_script("B", c.b);
    windows.log.clear();
    prompts.log.clear();
    // A value no row can produce: finding it afterwards proves that a refused script never
    // replaced the step chain.
    Module1::files = {"untouched"};
    Module1::view_imposed = true;
    // A wait left over from the previous case would make the first step of this one log that it
    // waits.
    Module1::wait = false;
    script* w = execute(c.rows);
    EXPECT_EQ(windows.log.join("; ").toStdString(), c.log);
    EXPECT_EQ(prompts.messages().join("; ").toStdString(), c.messages);
    EXPECT_EQ(names(Module1::files), c.files);
    // From here on the checks are the same for all cases: a replay that ends, is refused or stops
    // at a chain must leave the run mode empty and the view setting and unit as they were.
    EXPECT_EQ(Module1::run_mode, "");
    EXPECT_TRUE(Module1::view_imposed);
    EXPECT_EQ(Module1::pref_unit, "mm");
    // open() appends "script" for each case, so a list of exactly one entry also shows that
    // nothing remains from the previous case's window.
    EXPECT_EQ(Module1::openwindows, QStringList{"script"});
    w->close();
    delete w;
  }
}

// The script spells the step SPLIT, yet the list of open windows must carry the registered name
// "split", since that is the name the window removes when it closes.
TEST_F(ScriptReplay, AModuleStepIsListedUnderItsOwnNameWhileOpen) {
  write_script("A", "SPLIT\nk~1\n");
  execute({"a.pdf"});
  EXPECT_EQ(windows.listed_while_open, QStringList{"script,split"});
}

TEST_F(ScriptReplay, ContinueRefillsTheFilesList) {
  write_script("A", "split\nk~1\ncontinue\nB|1\ncontinue\nB|2\nrotate\nr~1\n");
  write_script("B", "join\nj~1\n");
  script* w = execute({"a.pdf", "b.pdf"});
  // The rows are the files as they stood at the continue line. The rotate step comes after that
  // line in A, so its name does not appear in them.
  EXPECT_EQ(file_rows(w), (QStringList{"a.pdf>split", "b.pdf>split"}));
  EXPECT_EQ(w->scripts->currentText(), "B");
  EXPECT_EQ(w->no_files->text(), "2");  // the later continue line is the one chained
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 2 Files, 2 files at a time.");
  // One join over both files is a batch of two. Had B|1 been used, the last entry would show
  // b.pdf>split alone.
  EXPECT_EQ(windows.log.last(), "join [j~1] a.pdf>split,b.pdf>split");
}

// The size is cut to a whole number while the caption keeps the text as typed: "2.5" runs passes
// of 2, 2 and 1 rows, and "1.0" still reads "file" in the singular. Text that gives no whole
// number of at least 1, such as "0.5" or "x", runs nothing.
TEST_F(ScriptReplay, BatchesOfFiveRows) {
  write_script("A", "split\nk~1\n");
  const QStringList rows = {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"};
  struct {
    const char* text;
    const char* passes;
    const char* caption;
  } cases[] = {
      {"", "1.pdf,2.pdf,3.pdf,4.pdf,5.pdf", "Execute Script - 5 Files"},
      {"1", "1.pdf|2.pdf|3.pdf|4.pdf|5.pdf", "Execute Script - 5 Files, 1 file at a time."},
      {"1.0", "1.pdf|2.pdf|3.pdf|4.pdf|5.pdf", "Execute Script - 5 Files, 1.0 file at a time."},
      {"2", "1.pdf,2.pdf|3.pdf,4.pdf|5.pdf", "Execute Script - 5 Files, 2 files at a time."},
      {"2.5", "1.pdf,2.pdf|3.pdf,4.pdf|5.pdf", "Execute Script - 5 Files, 2.5 files at a time."},
      {"5", "1.pdf,2.pdf,3.pdf,4.pdf,5.pdf", "Execute Script - 5 Files, 5 files at a time."},
      {"0", "", "Execute Script - 5 Files"},
      {"0.5", "", "Execute Script - 5 Files"},
      {"-1", "", "Execute Script - 5 Files"},
      {"x", "", "Execute Script - 5 Files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    windows.log.clear();
    prompts.log.clear();
    Module1::files = {"untouched"};
    script* w = execute(rows, c.text);
    QStringList passes;
    // Keeps what follows the first "] " of an entry: "split [k~1] 1.pdf,2.pdf" becomes
    // "1.pdf,2.pdf".
    for (const QString& entry : windows.log) passes << entry.section("] ", 1);
    EXPECT_EQ(passes.join("|"), c.passes);
    EXPECT_EQ(w->execute_button->text(), c.caption);
    // Empty passes mark a refused text: one message quoting it, and the step chain not replaced.
    if (QString(c.passes).isEmpty()) {
      EXPECT_EQ(prompts.messages(), QStringList{QString("Invalid number of files at a time: ") + c.text});
      EXPECT_EQ(names(Module1::files), "untouched");
    } else {
      EXPECT_TRUE(prompts.messages().isEmpty());
    }
    w->close();
    delete w;
  }
  // Three rows, five at a time: one pass.
  windows.log.clear();
  execute({"1.pdf", "2.pdf", "3.pdf"}, "5");
  EXPECT_EQ(windows.log, QStringList{"split [k~1] 1.pdf,2.pdf,3.pdf"});
}

TEST_F(ScriptReplay, ExecuteNeedsASelectedScript) {
  write_script("A", "split\nk~1\n");
  script* w = open();
  select(w, "A");
  // Row 0 of the pop-up is no script. A file is listed all the same, so the message can only be
  // about the selection.
  w->scripts->setCurrentIndex(0);
  w->add_file_row(file("a.pdf"));
  w->file_list_Change();
  w->execute_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"Please select a script to execute."});
  EXPECT_TRUE(windows.log.isEmpty());
}

TEST_F(ScriptReplay, TheBaseFileBelongsToThisExecution) {
  write_script("A", "split\nk~1\n");
  // A leftover from an earlier run, which the two-row execution must clear rather than keep.
  Module1::base_file = "earlier.pdf";
  execute({"a.pdf", "b.pdf"});
  EXPECT_EQ(Module1::base_file, "");  // a user's Execute over two rows has no base file
  script::existing()->close();
  execute({"a.pdf"});
  EXPECT_EQ(Module1::base_file, file("a.pdf"));

  // A chain over two rows keeps the base file of the execution that chained it.
  script::existing()->close();
  // A's base step turns the one file into a.pdf and a.pdf>split, so B starts with two rows. Its
  // own base step can add a.pdf in front once more only if the chain did not count as a new
  // two-row execution, which would have emptied base_file.
  write_script("A", "split\nk~1\nbase\ncontinue\nB\n");
  write_script("B", "base\njoin\nj~1\n");
  execute({"a.pdf"});
  EXPECT_EQ(Module1::base_file, file("a.pdf"));
  EXPECT_EQ(windows.log.last(), "join [j~1] a.pdf,a.pdf,a.pdf>split");
}

TEST_F(ScriptReplay, EachStepRunsInTheUnitItsLengthsWereRecordedIn) {
  // The rotate line holds no length and so runs in the preferred mm. The join line mixes pt and mm
  // and is expected to run in pt.
  write_script("A", "split\nsh_wd~500.00in|bleed~-2.00in|rows~2\nrotate\nr~1\njoin\nx~1.00pt|y~2.00pt|t~3mm\n");
  execute({"a.pdf"});
  EXPECT_EQ(windows.units, (QStringList{"in", "mm", "pt"}));
  EXPECT_EQ(Module1::pref_unit, "mm");
}

// Chaining to B refills the files list and the files-at-a-time field, here with 5. The outer
// execution must still go on with its own five rows, two at a time: 1-2, 3-4, then 5.
TEST_F(ScriptReplay, AChainInsideABatchLeavesTheLaterBatchesTheirOwnRows) {
  write_script("A", "split\nk~1\ncontinue\nB|5\n");
  write_script("B", "join\nj~1\n");
  execute({"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"}, "2");
  EXPECT_EQ(windows.log, (QStringList{"split [k~1] 1.pdf,2.pdf", "join [j~1] 1.pdf>split,2.pdf>split",
                                      "split [k~1] 3.pdf,4.pdf", "join [j~1] 3.pdf>split,4.pdf>split",
                                      "split [k~1] 5.pdf", "join [j~1] 5.pdf>split"}));
  EXPECT_TRUE(prompts.messages().isEmpty());
}

// A line of ten megabytes: the list shows it cut short, so no redraw lays out megabytes of text
// (nothing in the window holds more than a short line), and the list and the replay read the same
// steps around it.
TEST_F(ScriptReplay, ALineOfMegabytesIsShownShortAndReadAsTheReplayReadsIt) {
  // 10 << 20 is 10,485,760 characters. This line names no step, so the replay skips it, while the
  // equally long parameter line must reach rotate whole.
  const QByteArray junk(10 << 20, 'x');
  const QByteArray parameters = "r~" + QByteArray(10 << 20, 'y');
  write_script("A", "split\nk~1\n" + junk + "\nrotate\n" + parameters + "\n");
  script* w = open();
  w->show();
  select(w, "A");
  // repaint() draws at once instead of waiting for the event loop, so the cost of laying out the
  // text falls inside the test. It needs the window shown.
  w->sequence->viewport()->repaint();
  w->repaint();
  // 80 characters and an ellipsis stand for the long line.
  EXPECT_EQ(step_rows(w), (QStringList{"split", QString(80, 'x') + QChar(0x2026), "rotate"}));
  EXPECT_LT(longest_shown_text(w), 1000);
  // The window keeps the full text beside the shortened one, at the index of the row: 1 for the
  // long line, 2 for rotate. Comparing sizes keeps a failure report short.
  EXPECT_EQ(w->seq_name.value(1).size(), junk.size());
  EXPECT_EQ(w->seq_params.value(2).size(), parameters.size());

  w->add_file_row(file("a.pdf"));
  w->file_list_Change();
  w->execute_button->click();
  w->repaint();
  EXPECT_LT(longest_shown_text(w), 1000);
  // An ASSERT, because the next lines index both entries.
  ASSERT_EQ(windows.log.size(), 2);
  EXPECT_EQ(windows.log[0], "split [k~1] a.pdf");
  // EXPECT_TRUE on a comparison, since EXPECT_EQ would print both ten-megabyte texts on failure.
  EXPECT_TRUE(windows.log[1] == "rotate [" + QString::fromLatin1(parameters) + "] a.pdf>split");
  EXPECT_TRUE(prompts.messages().isEmpty());
}
