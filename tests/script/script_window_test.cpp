// The script window: its opening state, loading scripts, the list of scripts, step editing, the
// Files to Process list, export and import.
#include "script_test_support.h"

#include "app/main_menu.h"
#include "help/help_script.h"
#include "script/script_file_table.h"
#include "shared/module1.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/window_area.h"

#include <sys/stat.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QUrl>

namespace {

// The captions come in the order of this list, not of the window's layout. "^" and "v" can appear
// twice: PushButton1, 2 and 3 are "-", "^" and "v" of the files, PushButton6, 8 and 7 are "X", "^"
// and "v" of the steps.
QString enabled_buttons(script* w) {
  QStringList out;
  for (QPushButton* b : {w->record_button, w->write_script, w->execute_button, w->add_button, w->import_button,
                         w->delete_button, w->PushButton9, w->PushButton4, w->PushButton5, w->PushButton1,
                         w->PushButton2, w->PushButton3, w->PushButton6, w->PushButton8, w->PushButton7,
                         w->help_button})
    if (b->isEnabled()) out << b->text();
  return out.join(",");
}

// selectedRows() returns rows that are selected across all their columns. This is the table's own
// selection, which can differ from scrow and crow, the rows the window remembers from the last
// click or move.
int selected_row(QTableWidget* t) {
  const QModelIndexList rows = t->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

TEST_F(ScriptTest, OpensWithNoScriptSelected) {
  script* w = open();
  EXPECT_EQ(w->windowTitle(), "SCRIPTS");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(popup_rows(w), QStringList{"Select a Script"});
  EXPECT_TRUE(w->script_array.isEmpty());
  // Record, export, Execute, Add and Import are missing here: they wait for a selected script, a
  // typed name or files. The editing buttons stay enabled on empty lists, so their handlers must
  // cope with having no row.
  EXPECT_EQ(enabled_buttons(w), "Delete,Delete all Scripts,Select files to Process,C,-,^,v,X,^,v,HELP");
  EXPECT_TRUE(w->description->isHidden());
  EXPECT_TRUE(w->no_files->isHidden());
  EXPECT_TRUE(w->var_list->isHidden());
  EXPECT_EQ(w->sequence->horizontalHeaderItem(0)->text(), "Script Sequence");
  EXPECT_EQ(w->file_list->horizontalHeaderItem(0)->text(), "Files to Process");
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
  EXPECT_EQ(w->execute_button->text(), "Execute Script");
  EXPECT_FALSE(w->execute_button->isDefault());

  // Closing unlists the window and closes its help; a new opening starts afresh.
  w->add_file_row(file("a.pdf"));
  // The help window is created here so that closing the script window has one to take down. The
  // file row added above serves the same end: it must not turn up in the next window.
  help_script::instance();
  w->close();
  EXPECT_FALSE(Module1::openwindows.contains("script"));
  EXPECT_EQ(help_script::existing(), nullptr);
  script* again = open();
  EXPECT_NE(again, w);
  EXPECT_EQ(again->file_list->rowCount(), 0);
}

TEST_F(ScriptTest, EscapePressesXAndKeepsTheWindowOpen) {
  write_script("job", "ups\np0\nwait\nm\n");
  script* w = open();
  w->show();
  select(w, "job");
  w->sequence->selectRow(1);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the step table, where the focus would be while editing, and not to the window.
  // "X" removes the selected row 1 together with its message "m", so the names and the parameters
  // both shrink to one entry.
  QApplication::sendEvent(w->sequence, &esc);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(step_rows(w), QStringList{"ups"});
  EXPECT_EQ(w->seq_params, QStringList{"p0"});
}

TEST_F(ScriptTest, LoadingListsStepsDescriptionAndVariables) {
  // "ups", "wait" and "continue" each take the line after them, so these nine lines hold one
  // description and four steps. The variables are gathered from those second lines.
  write_script("job", "Description~first|second\nups\nsh_wd~{a}|x~{b}{a}\nsave\nwait\nhello {B} {c\ncontinue\nnext|2\n");
  write_script("zero", "");
  write_script("starts_waiting", "WAIT\n\nups\np\n");
  write_script("blank", "blank_pdf\np\n");
  write_script("waits_second", "ups\np\nwait\nm\n");
  write_script("late", "ups\np\nDescription~one\nDescription~two~cut\n");
  write_script("shifted", "save\n\nups\np\n");
  QFile notes(scripts_folder() + "/notes.txt");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();

  script* w = open();
  EXPECT_EQ(popup_rows(w), (QStringList{"Select a Script", "blank", "job", "late", "notes", "shifted",
                                        "starts_waiting", "waits_second", "zero"}));

  select(w, "job");
  // Selecting an entry also sets this global path, so the choice is visible outside the window.
  EXPECT_EQ(Module1::script_name, script_path("job"));
  EXPECT_EQ(w->description->toPlainText(), "first\nsecond");
  EXPECT_FALSE(w->description->isHidden());
  EXPECT_EQ(step_rows(w), (QStringList{"ups", "save", "wait", "continue"}));
  EXPECT_EQ(w->seq_name, step_rows(w));
  // seq_params runs parallel to seq_name, one entry per step, with an empty string for a step such
  // as save that takes no second line. Code that moves or removes a step has to change both lists
  // alike.
  EXPECT_EQ(w->seq_params, (QStringList{"sh_wd~{a}|x~{b}{a}", "", "hello {B} {c", "next|2"}));
  ASSERT_EQ(w->var_list->rowCount(), 2);  // a, b once each; "{B}" is b; "{c" names nothing
  EXPECT_EQ(w->var_list->item(0, 0)->text(), "a");
  EXPECT_EQ(w->var_list->item(1, 0)->text(), "b");
  EXPECT_EQ(w->var_list->item(0, 1)->text(), "");
  // No files are listed and the first step is ups, so there is nothing to execute yet.
  EXPECT_FALSE(w->execute_button->isEnabled());
  EXPECT_TRUE(w->record_button->isEnabled());
  EXPECT_TRUE(w->write_script->isEnabled());

  struct {
    const char* name;
    bool execute;
    const char* steps;
    const char* description;
  } cases[] = {
      {"zero", false, "", "No description available"},
      {"starts_waiting", true, "WAIT,ups", "No description available"},
      {"blank", true, "blank_pdf", "No description available"},
      {"waits_second", false, "ups,wait", "No description available"},
      {"late", false, "ups", "two"},
      // The list reads the steps as a replay does: the empty line is passed over, "ups" takes "p".
      {"shifted", false, "save,,ups", "No description available"},
  };
  // Without files, Execute is enabled only for scripts whose first step is wait, in any case, or
  // blank_pdf; a wait in second place does not help. For "late" the last description wins and is
  // cut at its second "~", which leaves "two".
  for (const auto& c : cases) {
    select(w, c.name);
    EXPECT_EQ(w->execute_button->isEnabled(), c.execute) << c.name;
    EXPECT_EQ(step_rows(w).join(","), c.steps) << c.name;
    EXPECT_EQ(w->description->toPlainText(), c.description) << c.name;
  }
  // "shifted" has no names in braces, so the variables found in "job" must be gone from the list
  // by now.
  EXPECT_EQ(w->var_list->rowCount(), 0);
  EXPECT_TRUE(prompts.messages().isEmpty());

  // A ".txt" entry is listed but has no script file.
  select(w, "notes");
  EXPECT_EQ(prompts.messages(), QStringList{"This script does not exist."});
  // The global path follows the selection even when no script could be read from it.
  EXPECT_EQ(Module1::script_name, script_path("notes"));
}

TEST_F(ScriptTest, DamagedScriptsAreRefusedAndTheListsKept) {
  write_script("good", "ups\np\n");
  write_script("latin1", "info\nCaf\xe9\n");
  // The length 7 is given explicitly so that the zero byte and what follows it get into the file.
  write_script("nul", QByteArray("ups\n\0p\n", 7));
  write_script("cut", "ups\np\nups\n");
  script* w = open();
  select(w, "good");
  // The three are selected one after the other without going back to "good", so its steps have to
  // survive each refusal. "cut" ends in an ups without its parameter line, which makes it
  // unreadable as a whole; its first ups is not loaded either.
  for (const char* bad : {"latin1", "nul", "cut"}) {
    prompts.log.clear();
    select(w, bad);
    // This stops the test when there is no message, because the next line reads the first entry.
    ASSERT_EQ(prompts.messages().size(), 1) << bad;
    EXPECT_TRUE(prompts.messages()[0].startsWith(QString("Unable to read script file ") + bad + ".sts\r"))
        << prompts.messages()[0].toStdString();
    EXPECT_EQ(w->seq_name, QStringList{"ups"}) << bad;
    EXPECT_FALSE(w->write_script->isEnabled()) << bad;  // nothing of its own to export
  }
}

TEST_F(ScriptTest, TypingANameDeselectsAndAddCreatesTheScript) {
  write_script("old", "ups\np\n");
  script* w = open();
  select(w, "old");
  // One typed character is enough to drop the selection. With no script selected the step list
  // empties, and Record gives way to Add and Import.
  w->new_script->setText("N");
  EXPECT_EQ(w->scripts->currentIndex(), 0);
  EXPECT_EQ(w->sequence->rowCount(), 0);
  EXPECT_TRUE(w->description->isHidden());
  EXPECT_TRUE(w->add_button->isEnabled());
  EXPECT_TRUE(w->import_button->isEnabled());
  EXPECT_FALSE(w->record_button->isEnabled());

  w->new_script->setText("New job");
  w->add_button->click();
  // Add creates an empty file at once, so the script exists before anything is recorded.
  EXPECT_TRUE(QFileInfo(script_path("New job")).isFile());
  EXPECT_EQ(QFileInfo(script_path("New job")).size(), 0);
  // The new name goes to the end of the list and is not sorted in: it stands after "old" here.
  EXPECT_EQ(popup_rows(w).last(), "New job");
  EXPECT_EQ(w->scripts->currentText(), "New job");
  EXPECT_EQ(w->script_array.last(), "New job");
  EXPECT_EQ(w->description->toPlainText(), "No description available");
  EXPECT_TRUE(w->record_button->isEnabled());
  EXPECT_EQ(w->new_script->text(), "New job");

  w->add_button->click();  // the field kept its text
  // Names are compared without regard to case, so "OLD" collides with "old". The message repeats
  // the name as it was typed.
  w->new_script->setText("OLD");
  w->add_button->click();
  EXPECT_EQ(prompts.messages(), (QStringList{"New job script already exists.", "OLD script already exists."}));

  // Emptying the field disables Add and Import and leaves the selection.
  select(w, "old");
  w->new_script->setText("x");
  w->new_script->setText("");
  EXPECT_FALSE(w->add_button->isEnabled());
  EXPECT_FALSE(w->import_button->isEnabled());
}

TEST_F(ScriptTest, NamesThatWouldLeaveTheFolderAreRefused) {
  script* w = open();
  // The listing is taken after the window has opened, so anything created while opening is not
  // mistaken for the work of a bad name.
  const QStringList before = QDir(data_home->path() + "/VORANTE").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const char* name : {"../x", "..", ".", " ", ".hidden", "a/b", "a\\b", "tab\there"}) {
    prompts.log.clear();
    w->new_script->setText(name);
    w->add_button->click();
    EXPECT_EQ(prompts.messages(), QStringList{"Unable to create script file."}) << name;
  }
  // Hidden entries are included because a file made from ".hidden" would not show in a plain
  // listing. The line after the next looks for the file that "../x" would have left one folder up.
  EXPECT_EQ(QDir(scripts_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  EXPECT_EQ(QDir(data_home->path() + "/VORANTE").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  EXPECT_FALSE(QFileInfo::exists(data_home->path() + "/VORANTE/x.sts"));
  EXPECT_EQ(popup_rows(w), QStringList{"Select a Script"});
}

TEST_F(ScriptTest, DeleteRemovesTheSelectedScriptOrItsLinkOnly) {
  write_script("a", "ups\np\n");
  const QString target = file("target.sts");
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("ups\np\n");
  t.close();
  // The link stands in the scripts folder and points to a file outside it, so removing the link
  // and removing the target can be told apart.
  ASSERT_TRUE(QFile::link(target, script_path("linked")));
  script* w = open();

  // With the first entry of the popup selected there is no script to delete, and the button
  // answers with a message alone.
  w->delete_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"Please select a script to delete."});

  select(w, "linked");
  EXPECT_EQ(w->seq_name, QStringList{"ups"});
  w->delete_button->click();
  // isSymLink() looks at the link itself. It would still find a link whose target had been
  // deleted, where exists() would report nothing.
  EXPECT_FALSE(QFileInfo(script_path("linked")).isSymLink());
  EXPECT_TRUE(QFileInfo(target).isFile());  // the link went, not its target
  EXPECT_EQ(popup_rows(w), (QStringList{"Select a Script", "a"}));
  EXPECT_EQ(w->scripts->currentIndex(), 0);
  EXPECT_TRUE(w->description->isHidden());

  select(w, "a");
  w->delete_button->click();
  EXPECT_FALSE(QFileInfo::exists(script_path("a")));
  EXPECT_EQ(popup_rows(w), QStringList{"Select a Script"});
}

TEST_F(ScriptTest, DeleteAllEmptiesTheFolderAfterAYes) {
  for (const char* n : {"a", "b", "c"}) write_script(n, "ups\np\n");
  QFile other(scripts_folder() + "/readme.txt");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  const QString target = file("kept.txt");
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.close();
  ASSERT_TRUE(QFile::link(target, script_path("link")));
  script* w = open();

  // After a No the list still has its 6 rows: the prompt entry, a, b, c, readme and link. The
  // single message expected further down also shows that the No produced none.
  prompts.yes_no_answers = {false};
  w->PushButton9->click();
  EXPECT_EQ(prompts.questions(), QStringList{"Delete all available scritps ?"});
  EXPECT_EQ(popup_rows(w).size(), 6);

  prompts.yes_no_answers = {true};
  w->PushButton9->click();
  EXPECT_EQ(prompts.messages(), QStringList{"All scripts deleted."});
  // The whole folder is emptied, readme.txt included. QDir::System is needed because broken links
  // are otherwise left out of the listing.
  EXPECT_EQ(QDir(scripts_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
  EXPECT_TRUE(QFileInfo(target).isFile());
  EXPECT_EQ(popup_rows(w), QStringList{"Select a Script"});
}

TEST_F(ScriptTest, StepEditingChangesOnlyTheWindowsLists) {
  const QByteArray stored = "ups\nP0\nwait\nP1\nsplit\nP2\n";
  write_script("job", stored);
  write_script("four", "ups\nA\nsave\nrotate\nC\nwait\nD\n");
  script* w = open();

  // Empty list: nothing happens whatever scrow holds.
  for (int k : {0, 2, -1}) {
    w->scrow = k;
    w->PushButton6->click();
    w->PushButton8->click();
    w->PushButton7->click();
    EXPECT_EQ(w->sequence->rowCount(), 0);
  }
  w->scrow = 0;

  select(w, "job");
  // Names, parameters, scrow and selection are compared as one string, so a move that forgets one
  // of them fails.
  auto state = [w] {
    return step_rows(w).join(",") + " " + w->seq_params.join(",") + " scrow " + QString::number(w->scrow) +
           " sel " + QString::number(selected_row(w->sequence));
  };
  w->PushButton7->click();  // "v" with no click since the window opened: the first step moves down
  EXPECT_EQ(state(), "wait,ups,split P1,P0,P2 scrow 1 sel 1");
  w->PushButton8->click();
  EXPECT_EQ(state(), "ups,wait,split P0,P1,P2 scrow 0 sel 0");
  w->PushButton8->click();  // "^" on the first row
  EXPECT_EQ(state(), "ups,wait,split P0,P1,P2 scrow 0 sel 0");
  // A click on row 2 sets scrow to 2, the last of the three rows, and "v" has nowhere to go from
  // there.
  w->sequence_CellClick(2, 0);
  w->PushButton7->click();  // "v" on the last row
  EXPECT_EQ(w->seq_name.join(","), "ups,wait,split");

  // "X" takes the selected row, the moves the row last clicked.
  w->sequence->selectRow(0);
  w->sequence_CellClick(1, 0);
  // The row is selected again after the click, so that the selection is on 0 while scrow is 1. "X"
  // then removes ups, scrow stays 1 and now means split, which is why "^" next moves split above
  // wait.
  w->sequence->selectRow(0);
  w->PushButton6->click();
  EXPECT_EQ(state(), "wait,split P1,P2 scrow 1 sel -1");
  w->PushButton8->click();
  EXPECT_EQ(state(), "split,wait P2,P1 scrow 0 sel 0");
  EXPECT_TRUE(w->sequence_HeaderPressed(0));
  EXPECT_EQ(read_script("job"), stored);  // the file is untouched

  // The last row clicked and removed: scrow points past the end and the moves do nothing.
  select(w, "four");
  select(w, "job");
  w->sequence_CellClick(2, 0);
  w->sequence->selectRow(2);
  // Two rows remain while scrow is still 2. A move that used it unchecked would reach past both
  // lists.
  w->PushButton6->click();
  w->PushButton8->click();
  w->PushButton7->click();
  EXPECT_EQ(w->seq_name.join(","), "ups,wait");

  // Another script keeps scrow.
  select(w, "four");
  // scrow is still 2, which in "four" is rotate, so rotate changes places with wait and its
  // parameter "C" goes along.
  w->PushButton7->click();
  EXPECT_EQ(w->seq_name.join(","), "ups,save,wait,rotate");
  EXPECT_EQ(w->seq_params.join(","), "A,,D,C");
  // No prompt from any of it.
  EXPECT_TRUE(prompts.log.isEmpty());
}

TEST_F(ScriptTest, FilesToProcessList) {
  script* w = open();
  auto state = [w] {
    return file_rows(w).join(",") + " crow " + QString::number(w->crow) + " sel " +
           QString::number(selected_row(w->file_list));
  };
  // An empty list stands for a cancelled file dialog.
  prompts.open_answers = {QStringList{}};
  w->PushButton4->click();  // cancelled
  EXPECT_EQ(state(), " crow 0 sel -1");
  EXPECT_EQ(prompts.log, QStringList{"open: Select PDF files to combine"});
  EXPECT_TRUE(prompts.filters[0].contains("*.pdf"));

  // Empty list: the buttons do nothing.
  for (QPushButton* b : {w->PushButton1, w->PushButton2, w->PushButton3}) b->click();
  EXPECT_EQ(state(), " crow 0 sel -1");

  prompts.open_answers = {QStringList{file("a.pdf"), file("b.pdf")}};
  w->PushButton4->click();
  // Added files go to the end, and the last of them becomes the current and selected row.
  EXPECT_EQ(state(), "a.pdf,b.pdf crow 1 sel 1");
  // Column 0 shows the bare file name; the full path stands in column 1 with the platform's
  // separators.
  EXPECT_EQ(w->file_list->item(0, 1)->text(), QDir::toNativeSeparators(file("a.pdf")));
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 2 Files");
  // No script is selected here. Files in the list are enough to enable the button.
  EXPECT_TRUE(w->execute_button->isEnabled());

  w->file_list_DropObject({file("c.jpg"), file("a.pdf")});  // a second row for a listed file
  EXPECT_EQ(state(), "a.pdf,b.pdf,c.jpg,a.pdf crow 3 sel 3");

  w->file_list_CellClick(0, 1);
  w->PushButton3->click();
  EXPECT_EQ(state(), "b.pdf,a.pdf,c.jpg,a.pdf crow 1 sel 1");
  // From row 1 the first click takes a.pdf to row 2 and the second to row 3, where it changes
  // places with the other a.pdf. The third has no effect, so crow stays at 3.
  w->PushButton3->click();
  w->PushButton3->click();
  w->PushButton3->click();  // already last
  EXPECT_EQ(state(), "b.pdf,c.jpg,a.pdf,a.pdf crow 3 sel 3");
  EXPECT_EQ(w->file_paths().at(3), file("a.pdf"));
  w->PushButton2->click();
  EXPECT_EQ(state(), "b.pdf,c.jpg,a.pdf,a.pdf crow 2 sel 2");

  // A keyboard selection does not move the current row.
  w->file_list->selectRow(0);
  // "-" removes the row crow points to, here 2, although row 0 is selected. This differs from "X"
  // in the step list, which goes by the selection.
  w->PushButton1->click();
  EXPECT_EQ(state(), "b.pdf,c.jpg,a.pdf crow 2 sel 2");
  w->PushButton1->click();  // the last row: the new last row becomes current
  EXPECT_EQ(state(), "b.pdf,c.jpg crow 1 sel 1");
  w->file_list_CellClick(0, 0);
  w->PushButton1->click();
  // The first of these two removals leaves c.jpg as row 0; the second empties the list. With no
  // last row left to fall back on, crow becomes -1.
  w->PushButton1->click();
  EXPECT_EQ(state(), " crow -1 sel -1");
  EXPECT_FALSE(w->execute_button->isEnabled());
  EXPECT_EQ(w->execute_button->text(), "Execute Script");

  w->file_list_DropObject({file("x.pdf"), file("y.pdf"), file("z.pdf")});
  w->file_list_CellClick(1, 0);
  w->PushButton5->click();  // "C" keeps crow; nothing to act on until files come
  EXPECT_EQ(state(), " crow 1 sel -1");
  // crow is 1 while the list is empty, so "v" and "-" must test it against the row count and leave
  // it as it is.
  w->PushButton3->click();
  w->PushButton1->click();
  EXPECT_EQ(w->crow, 1);
}

TEST_F(ScriptTest, FilesListTakesPdfAndJpegDrops) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file("a.PDF")), QUrl::fromLocalFile(file("notes.txt")),
                QUrl::fromLocalFile(file("b.jpeg")), QUrl("https://example.com/c.pdf")});
  // The ending is compared without regard to case, so "a.PDF" is taken, and the order of the drop
  // is kept. The web address is left out despite its ".pdf" because it is no local file.
  EXPECT_EQ(names(script_file_table::accepted_files(&data)), "a.PDF,b.jpeg");
  QMimeData none;
  none.setText("text");
  EXPECT_TRUE(script_file_table::accepted_files(&none).isEmpty());
  script* w = open();
  EXPECT_TRUE(w->file_list->acceptDrops());
  EXPECT_FALSE(w->sequence->acceptDrops());
  EXPECT_FALSE(w->description->acceptDrops() && w->description->isVisible());
}

TEST_F(ScriptTest, ExportWritesTheEditedStepsAndImportLoadsThem) {
  write_script("job", "Description~old\nups\nP0\nsave\nwait\n\nsplit\nP2\nbase\nnew\nrecall\n");
  script* w = open();
  select(w, "job");
  w->description->setPlainText("a\nb | c");
  w->sequence_CellClick(0, 0);
  w->PushButton7->click();  // ups below save
  // After the move the order is save, ups, wait, split, so row 3 is split. Its parameter "P2" has
  // to go with it.
  w->sequence->selectRow(3);
  w->PushButton6->click();  // split goes

  const QString exported = file("out.sts");
  prompts.save_answers = {exported};
  w->write_script->click();
  // The message names the script that was edited, not the file the export was written to.
  EXPECT_EQ(prompts.messages(), QStringList{"Modified script file job.sts created."});
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[0].startsWith("save: "));
  QFile f(exported);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The empty line after "wait" has to be written. Without it the next reading would take "base"
  // as the message and lose that step.
  EXPECT_EQ(f.readAll(), "Description~a|b | c\nsave\nups\nP0\nwait\n\nbase\nnew\nrecall\n");
  EXPECT_EQ(read_script("job"), "Description~old\nups\nP0\nsave\nwait\n\nsplit\nP2\nbase\nnew\nrecall\n");
  EXPECT_EQ(popup_rows(w).size(), 2);  // the export is not listed

  // Cancelled: nothing. A target that cannot be written: a message, not success.
  prompts.log.clear();
  prompts.save_answers = {QString()};
  w->write_script->click();
  EXPECT_TRUE(prompts.messages().isEmpty());
  // The folder in this path does not exist, so the file cannot be opened for writing.
  prompts.save_answers = {file("no such folder/out.sts")};
  w->write_script->click();
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to write out.sts")) << prompts.messages()[0].toStdString();

  // Import under a new name: copied, listed, selected and loaded with the edited order.
  prompts.log.clear();
  w->new_script->setText("edited");
  prompts.open_answers = {QStringList{exported}};
  w->import_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"Script file edited imported."});
  // A successful import empties the name field, unlike Add, which keeps the text. Import is
  // therefore disabled again.
  EXPECT_EQ(w->new_script->text(), "");
  EXPECT_FALSE(w->import_button->isEnabled());
  EXPECT_EQ(w->scripts->currentText(), "edited");
  EXPECT_EQ(step_rows(w).join(","), "save,ups,wait,base,new,recall");
  // The typed bar in "b | c" was written as it stood, and reading turns each bar into a line
  // break. The description comes back with three lines where it had two.
  EXPECT_EQ(w->description->toPlainText(), QString("a\nb \n c"));
  EXPECT_TRUE(w->write_script->isEnabled());
}

TEST_F(ScriptTest, ImportRefusesListedNamesBadNamesAndDamagedFiles) {
  write_script("job", "ups\np\n");
  const QString good = file("good.sts");
  const QString cut = file("cut.sts");
  const QString latin = file("latin.txt");
  for (auto [path, bytes] : {std::pair{good, QByteArray("wait\nhi\n")}, std::pair{cut, QByteArray("wait\nhi\nups\n")},
                             std::pair{latin, QByteArray("info\n\xe9t\xe9\n")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const QString pipe = file("pipe.sts");
  // Opening a pipe that has no writer blocks. The import has to look at the kind of file before it
  // opens it, or this test would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  script* w = open();
  struct {
    const char* name;
    QString chosen;
    const char* message;
  } cases[] = {
      {"piped", pipe, "Unable to import script file pipe.sts\rIt is not a file."},
      {"JOB", good, "JOB script already exists."},
      {"../up", good, "Unable to create script file."},
      {".x", good, "Unable to create script file."},
      {"cut", cut, "Unable to import script file cut.sts\r"},
      {"latin", latin, "Unable to import script file latin.txt\r"},
  };
  // "JOB", "../up" and ".x" are tried with a readable file, so the name alone causes the refusal.
  // In "cut" the line "hi" is the message of wait, and the final ups lacks its parameter.
  for (const auto& c : cases) {
    prompts.log.clear();
    w->new_script->setText(c.name);
    prompts.open_answers = {QStringList{c.chosen}};
    w->import_button->click();
    ASSERT_EQ(prompts.messages().size(), 1) << c.name;
    EXPECT_TRUE(prompts.messages()[0].startsWith(c.message)) << prompts.messages()[0].toStdString();
    // The name stays in the field after a refusal, so another file can be chosen without typing it
    // again.
    EXPECT_EQ(w->new_script->text(), c.name);
  }
  EXPECT_EQ(read_script("job"), "ups\np\n");
  EXPECT_EQ(QDir(scripts_folder()).entryList(QDir::Files), QStringList{"job.sts"});
  EXPECT_FALSE(QFileInfo::exists(data_home->path() + "/VORANTE/up.sts"));

  // Cancelled: no message, the name stays.
  prompts.log.clear();
  w->new_script->setText("new");
  prompts.open_answers = {QStringList{}};
  w->import_button->click();
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(w->new_script->text(), "new");
  ASSERT_EQ(prompts.filters.size() > 0, true);
  EXPECT_TRUE(prompts.filters.last().contains("*.sts"));
}

TEST_F(ScriptTest, TheLauncherOpensItAndItsHelpNamesItsCaptions) {
  main_menu* m = main_menu::instance();
  EXPECT_TRUE(m->menu(199)->isEnabled());
  EXPECT_TRUE(window_registry::available("script"));

  // Every caption the help text quotes is one the user finds on the script or main window.
  script* w = open();
  // These four are listed by hand because they are not collected from the script window's buttons
  // and table headers below.
  QStringList captions = {"STOP SCRIPT", "WAIT", "SAVE", "RECALL"};
  for (QPushButton* b : w->findChildren<QPushButton*>()) captions << b->text();
  // The cast gives both entries the same pointer type, which the braced list needs for its element
  // type to be deduced.
  for (QTableWidget* t : {w->sequence, static_cast<QTableWidget*>(w->file_list)})
    captions << t->horizontalHeaderItem(0)->text();
  const QString text = QString::fromUtf8(help_script::text);
  QRegularExpression quoted("\"([^\"]+)\"");
  int found = 0;
  for (auto it = quoted.globalMatch(text); it.hasNext(); ++found) {
    const QString caption = it.next().captured(1);
    EXPECT_TRUE(captions.contains(caption)) << caption.toStdString();
  }
  // Without a lower bound the loop would also pass on a help text that quotes nothing.
  EXPECT_GE(found, 8);

  // HELP opens the script help window above the script window.
  QString shown;
  // The handler is set up before the click because a modal dialog holds up click() until it is
  // closed. It stores the title in shown, which must still exist when the handler runs.
  when_modal([&shown](QWidget* dialog) {
    shown = dialog->windowTitle();
    dialog->close();
  });
  w->help_button->click();
  EXPECT_EQ(shown, "SCRIPTS - Help");
  delete m;
}
