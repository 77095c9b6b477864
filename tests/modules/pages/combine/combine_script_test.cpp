// The "combine" script step: the recorded line, constant files and their slots on replay, the
// order in which a replayed step's boxes decide the job, and values that hold separators.
#include "combine_test_support.h"

#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

class CombineScript : public CombineTest {
protected:
  // The parameter line of the only recorded step.
  QString recorded_line() {
    const QStringList lines = recorded().split('\n');
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.value(0), "combine");
    return lines.value(1);
  }
  QString native(const QString& path) { return QDir::toNativeSeparators(path); }
};

} // namespace

TEST_F(CombineScript, RecordsSixteenItemsOrSeventeenWithConstantFiles) {
  start_recording();
  combine* w = open();
  w->do_action();  // a failed job is recorded all the same
  EXPECT_EQ(recorded_line(),
            "name_sort~0|add_blank~0|odd_even~0|back_ground~0|fore_ground~0|last_pdf~0|join_hor~0|join_ver~0|"
            "left_side~0|right_side~0|top_side~0|bottom_side~0|last_insert~0|after~|last_replace~0|replace_page~");
  delete w;

  start_recording();
  w = open();
  const QString a = labelled("a.pdf", "A", 1), b = labelled("b.pdf", "B", 1), c = labelled("c.pdf", "C", 1);
  w->file_list_DropObject({a, b});
  w->last_replace->setChecked(true);
  w->replace_page->setText("10-15");
  w->do_action();
  const QString line = recorded_line();
  EXPECT_TRUE(line.contains("|last_replace~1|replace_page~10-15")) << line.toStdString();
  EXPECT_TRUE(line.endsWith("replace_page~10-15"));
  EXPECT_FALSE(line.contains("file_list"));
  delete w;

  // Three rows, the first marked constant; a mark set and cleared again writes nothing.
  for (bool keep : {true, false}) {
    start_recording();
    w = open();
    w->file_list_DropObject({a, b, c});
    w->constant->setChecked(true);
    w->file_list_CellClick(0, 0);
    if (!keep) w->file_list_CellClick(0, 0);
    w->do_action();
    const QStringList items = recorded_line().split('|');
    if (keep)
      EXPECT_EQ(items.value(1), "file_list~a.pdf^" + native(a) + "@^^@^^");
    else
      EXPECT_FALSE(items.value(1).startsWith("file_list"));
    delete w;
  }
}

TEST_F(CombineScript, ReplayFillsTheSlotsWithTheRunFiles) {
  const QString k = dir.file("k.pdf");
  const struct {
    QString line;
    QStringList run;
    QStringList rows;
  } cases[] = {
      {"name_sort~0", {"X.pdf", "Y.pdf"}, {"X.pdf", "Y.pdf"}},
      {"file_list~k.pdf^" + k + "@^^", {"X.pdf", "Y.pdf", "Z.pdf"}, {"k.pdf", "X.pdf", "Y.pdf", "Z.pdf"}},
      {"file_list~^^@k.pdf^" + k, {"X.pdf"}, {"X.pdf", "k.pdf"}},
      {"NAME_SORT~1|file_list~^^@k.pdf^" + k, {"Y.pdf", "X.pdf"}, {"X.pdf", "Y.pdf", "k.pdf"}},
      {"file_list~^^@k.pdf^" + k + "|name_sort~1", {"Y.pdf"}, {"Y.pdf", "k.pdf"}},
      // An entry with nothing before "^" takes a run file even with a path; one without "^" is a name.
      {"file_list~^" + k + "@lonely", {"X.pdf"}, {"X.pdf", "lonely"}},
      // Slots past the run's last file are left out.
      {"file_list~^^@^^@^^@k.pdf^" + k, {"X.pdf"}, {"X.pdf", "k.pdf"}},
  };
  for (const auto& c : cases) {
    Module1::files.clear();
    for (const QString& f : c.run) Module1::files << dir.file(f);
    replay_line(c.line);
    combine* w = open();
    w->Timer1->stop();
    EXPECT_EQ(names(w), c.rows) << c.line.toStdString();
    delete w;
    Module1::script_file.close();
  }
  // The lonely entry has an empty path; the constant row keeps its path.
  Module1::files = QStringList{dir.file("X.pdf")};
  replay_line("file_list~lonely@k.pdf^" + k + "^ignored");
  combine* w = open();
  w->Timer1->stop();
  EXPECT_EQ(w->row_path(0), "");
  EXPECT_EQ(w->row_path(1), k);
  EXPECT_FALSE(w->row_bold(1));
}

TEST_F(CombineScript, ReplaySetsBoxesAndFieldsAsWritten) {
  Module1::script_key = QStringList{"page"};
  Module1::script_var = QStringList{"7"};
  replay_line("add_blank~1|odd_even~word|last_insert~1|after~{page}|constant~1|join_ver~1|join_ver~0");
  combine* w = open();
  w->Timer1->stop();
  EXPECT_TRUE(w->add_blank->isChecked());
  EXPECT_FALSE(w->odd_even->isChecked());
  EXPECT_TRUE(w->last_insert->isChecked());
  EXPECT_FALSE(w->join_ver->isChecked());  // the later item wins
  EXPECT_EQ(w->after->text(), "7");
  EXPECT_FALSE(w->constant->isChecked());
  EXPECT_FALSE(w->constant->isVisible());
  EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(CombineScript, TheHighestTickedModeRunsOnReplay) {
  const QString a = labelled("a.pdf", "A", 2), b = labelled("b.pdf", "B", 2);
  Module1::files = QStringList{a, b};
  replay_line("odd_even~1|join_ver~1");
  combine* w = open();
  w->Timer1->stop();
  w->script_button_Action();  // as the timer does: the job runs and the window closes
  EXPECT_TRUE(QFileInfo::exists(dir.file("a_Join_Ver.pdf")));
  EXPECT_FALSE(QFileInfo::exists(dir.file("a_Combined.pdf")));
  EXPECT_TRUE(prompts.messages().isEmpty());  // no success message while replaying
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_Join_Ver.pdf")}));
  EXPECT_TRUE(w->is_closed());
}

TEST_F(CombineScript, ConstantFilesWithSeparatorsInTheirNamesComeBack) {
  QDir(dir.path()).mkpath("odd@dir^x|y~z");
  const QString k = labelled("odd@dir^x|y~z/k@1.pdf", "K", 1);
  const QString x = labelled("x.pdf", "X", 1);
  start_recording();
  combine* w = open();
  w->file_list_DropObject({x, k});
  w->constant->setChecked(true);
  w->file_list_CellClick(1, 0);
  w->do_action();
  delete w;
  const QString text = recorded();
  Module1::run_mode.clear();

  Module1::files = QStringList{x};
  replay_line(text.split('\n').value(1));
  w = open();
  w->Timer1->stop();
  EXPECT_EQ(names(w), QStringList({"x.pdf", "k@1.pdf"}));
  EXPECT_EQ(w->row_path(1), native(k));
}

TEST_F(CombineScript, DriverOpensOnlyWhatAJobWroteAndWaitsWhenAsked) {
  const QString a = labelled("a.pdf", "A", 1), b = labelled("b.pdf", "B", 3);
  Module1::view_imposed = true;
  combine* w = open();
  w->file_list_DropObject({a, b});
  w->do_action();
  EXPECT_EQ(prompts.opened(), QStringList({dir.file("a_Combined.pdf")}));
  // A failed job opens nothing, not even the output of the job before.
  w->file_list_DropObject({a, b});
  w->odd_even->setChecked(true);
  prompts.yes_no_answers << false;
  w->do_action();
  EXPECT_EQ(prompts.opened().size(), 1);
  EXPECT_EQ(prompts.messages().last(), "Unable to interleave PDFs");
  delete w;

  // A replayed step after a wait step: RESUME, then the user's press runs the job and closes.
  Module1::view_imposed = false;
  Module1::files = QStringList{a, b};
  Module1::wait = true;
  replay_line("name_sort~0");
  w = open();
  w->Timer1->stop();
  w->script_button_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  EXPECT_FALSE(w->is_closed());
  w->action_button->click();
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(w->is_closed());
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_Combined.pdf")}));
}
