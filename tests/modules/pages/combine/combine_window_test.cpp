// The combining window: its opening in each run mode, the file list and its buttons, and the
// operation boxes' rule (one at a time, refusals, page fields).
#include "combine_test_support.h"

#include "shared/frame/drop_button.h"
#include "support/window_area.h"

#include <QLabel>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class CombineWindow : public CombineTest {
protected:
  QCheckBox* box(combine* w, const QString& name) {
    for (QCheckBox* b : w->operation_boxes())
      if (b->text().isEmpty() ? false : box_name(w, b) == name) return b;
    return nullptr;
  }
  static QString box_name(combine* w, QCheckBox* b) {
    const std::pair<const char*, QCheckBox*> t[] = {
        {"odd_even", w->odd_even},   {"last_pdf", w->last_pdf},       {"last_insert", w->last_insert},
        {"last_replace", w->last_replace}, {"back_ground", w->back_ground}, {"fore_ground", w->fore_ground},
        {"left_side", w->left_side}, {"top_side", w->top_side},       {"right_side", w->right_side},
        {"bottom_side", w->bottom_side}, {"join_hor", w->join_hor},   {"join_ver", w->join_ver}};
    for (const auto& [n, c] : t)
      if (c == b) return n;
    return {};
  }
  // The ticked operation boxes, by name, in table order.
  QString ticked(combine* w) {
    QStringList t;
    for (QCheckBox* b : w->operation_boxes())
      if (b->isChecked()) t << box_name(w, b);
    return t.join(',');
  }
  void add_rows(combine* w, int n) {
    for (int i = 0; i < n; ++i) w->add_row(QString("f%1.pdf").arg(i), dir.file(QString("f%1.pdf").arg(i)));
  }
};

} // namespace

TEST_F(CombineWindow, OpensWithItsDefaultsInEveryRunMode) {
  for (const char* mode : {"", "n", "r"}) {
    if (QString(mode) == "n") start_recording();
    if (QString(mode) == "r") replay_line("");
    combine* w = open();
    EXPECT_EQ(w->windowTitle(), "Combine PDF");
    EXPECT_EQ(own_area(w), QSize(900, 600));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->TabPanel1->tabText(0), "COMBINE PDF");
    EXPECT_EQ(w->action_button->text(), "Combine PDF");
    EXPECT_EQ(w->file_list->headerItem()->text(0), "Files to combine");
    EXPECT_EQ(w->file_list->headerItem()->text(1), "");
    EXPECT_EQ(w->constant->isVisible(), QString(mode) == "n") << mode;
    EXPECT_FALSE(w->constant->isChecked());
    EXPECT_FALSE(w->progress->isVisible());
    EXPECT_FALSE(w->script_button->isVisible());
    EXPECT_FALSE(w->after->isEnabled());
    EXPECT_FALSE(w->replace_page->isEnabled());
    EXPECT_EQ(w->row_count(), 0);
    EXPECT_EQ(ticked(w), "");
    EXPECT_EQ(w->copyright_label->text(), "Copyright line");
    w->close();
    delete w;
    Module1::script_file_out.close();
    Module1::script_file.close();
    Module1::run_mode.clear();
  }
}

TEST_F(CombineWindow, DropsSortRemoveAndMoveRows) {
  for (bool sorted : {false, true}) {
    combine* w = open();
    w->name_sort->setChecked(sorted);
    w->file_list_DropObject({dir.file("a.pdf"), dir.file("c.pdf"), dir.file("b.pdf")});
    EXPECT_EQ(names(w), sorted ? QStringList({"a.pdf", "b.pdf", "c.pdf"}) : QStringList({"a.pdf", "c.pdf", "b.pdf"}));
    EXPECT_EQ(w->row_path(0), QDir::toNativeSeparators(dir.file("a.pdf")));
    EXPECT_EQ(w->crow, 2);
    w->PushButton1->click();
    EXPECT_EQ(names(w), sorted ? QStringList({"a.pdf", "b.pdf"}) : QStringList({"a.pdf", "c.pdf"}));
    w->PushButton1->click();  // the current row is now past the end
    EXPECT_EQ(w->row_count(), 2);
    w->close();
    delete w;
  }
  combine* w = open();
  w->file_list_DropObject({dir.file("a.pdf"), dir.file("b.pdf"), dir.file("c.pdf")});
  w->file_list_CellClick(0, 0);
  w->PushButton2->click();  // "^" on the first row
  EXPECT_EQ(names(w), QStringList({"a.pdf", "b.pdf", "c.pdf"}));
  w->PushButton3->click();
  EXPECT_EQ(names(w), QStringList({"b.pdf", "a.pdf", "c.pdf"}));
  EXPECT_EQ(w->crow, 1);
  EXPECT_EQ(w->file_list->currentItem()->text(0), "a.pdf");
  w->PushButton3->click();
  w->PushButton3->click();  // "v" on the last row
  EXPECT_EQ(names(w), QStringList({"b.pdf", "c.pdf", "a.pdf"}));
  // The dialog adds after the rows and leaves the current row; cancelled it adds nothing.
  prompts.open_answers << QStringList{dir.file("d.pdf")};
  w->PushButton4->click();
  EXPECT_EQ(names(w), QStringList({"b.pdf", "c.pdf", "a.pdf", "d.pdf"}));
  EXPECT_EQ(w->crow, 2);
  EXPECT_TRUE(prompts.log.contains("open: Select PDF files to combine"));
  w->PushButton4->click();
  EXPECT_EQ(w->row_count(), 4);
}

TEST_F(CombineWindow, ConstantMarksFollowClicksWhileTheBoxIsTicked) {
  start_recording();
  combine* w = open();
  w->file_list_DropObject({dir.file("a.pdf"), dir.file("b.pdf"), dir.file("c.pdf")});
  w->file_list_CellClick(1, 0);  // box unticked: only the current row
  EXPECT_FALSE(w->row_bold(1));
  EXPECT_EQ(w->crow, 1);
  w->constant->setChecked(true);
  w->file_list_CellClick(1, 1);  // the path cell marks the row as well
  EXPECT_TRUE(w->row_bold(1));
  EXPECT_EQ(w->file_count, 1);
  w->PushButton2->click();  // the mark moves with its row
  EXPECT_TRUE(w->row_bold(0));
  EXPECT_FALSE(w->row_bold(1));
  w->file_list_CellClick(0, 0);
  EXPECT_EQ(w->file_count, 0);
  w->file_list_CellClick(2, 0);
  w->PushButton1->click();  // removing a marked row leaves the count
  EXPECT_EQ(w->file_count, 1);
}

TEST_F(CombineWindow, OperationBoxesKeepOneChoiceAndRefuseWrongCounts) {
  const struct {
    int rows;
    const char* clicks;   // boxes ticked (+) or unticked (-) in order
    const char* ticked;   // afterwards
    const char* message;  // the last message, "" for none
    const char* fields;   // after / replace_page: e (enabled) or d, 0 when empty
  } cases[] = {
      {0, "+odd_even", "", "Atleast two files should be selected.", "d0 d0"},
      {1, "+back_ground", "", "Atleast two files should be selected.", "d0 d0"},
      {1, "+last_pdf", "", "Atlease two files should be selected.", "d0 d0"},
      {2, "+last_pdf", "last_pdf", "", "d0 d0"},
      {3, "+last_insert", "", "Two files should be selected.", "d0 d0"},
      {3, "+last_pdf +last_insert", "last_insert", "", "e0 d0"},
      {2, "+last_replace +last_insert", "last_insert", "", "e0 d0"},
      {2, "+left_side +join_hor", "join_hor", "", "d0 d0"},
      {2, "+odd_even +top_side", "top_side", "", "d0 d0"},
      {2, "+join_ver -join_ver", "", "", "d0 d0"},
  };
  for (const auto& c : cases) {
    combine* w = open();
    add_rows(w, c.rows);
    prompts.log.clear();
    for (const QString& click : QString(c.clicks).split(' ', Qt::SkipEmptyParts)) {
      QCheckBox* b = box(w, click.mid(1));
      ASSERT_TRUE(b) << click.toStdString();
      b->setChecked(click[0] == '+');
    }
    EXPECT_EQ(ticked(w), c.ticked) << c.clicks;
    const QStringList msgs = prompts.messages();
    EXPECT_EQ(msgs.isEmpty() ? QString() : msgs.last(), QString(c.message)) << c.clicks;
    auto state = [](QLineEdit* e) { return QString(e->isEnabled() ? "e" : "d") + (e->text().isEmpty() ? "0" : ""); };
    EXPECT_EQ(state(w->after) + " " + state(w->replace_page), QString(c.fields)) << c.clicks;
    w->close();
    delete w;
  }
  // Replacing with a range typed, then ticking insert: the range goes, insert's field takes the focus.
  combine* w = open();
  add_rows(w, 2);
  w->last_replace->setChecked(true);
  w->replace_page->setText("10-15");
  w->last_insert->setChecked(true);
  EXPECT_TRUE(w->replace_page->text().isEmpty());
  EXPECT_FALSE(w->replace_page->isEnabled());
  EXPECT_TRUE(w->after->isEnabled());
  // Adding files clears the choice but the join direction; "C" clears its own boxes only.
  w->add_blank->setChecked(true);
  w->join_hor->setChecked(true);
  w->file_list_DropObject({dir.file("x.pdf")});
  EXPECT_EQ(ticked(w), "join_hor");
  EXPECT_TRUE(w->add_blank->isChecked());
  w->back_ground->setChecked(true);
  w->PushButton5->click();
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_TRUE(w->back_ground->isChecked());
}

TEST_F(CombineWindow, ReplayedStepsTickBoxesWithoutTheRule) {
  replay_line("odd_even~1|last_pdf~1");
  combine* w = open();
  EXPECT_TRUE(w->odd_even->isChecked());
  EXPECT_TRUE(w->last_pdf->isChecked());
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(w->mode_from_boxes(), 2);
}

TEST_F(CombineWindow, ActionButtonTakesNoDropsAndOpensNoDialog) {
  combine* w = open();
  EXPECT_FALSE(w->action_button->acceptDrops());
  w->action_button_DropObject({labelled("a.pdf", "A", 1)});
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_FALSE(QFileInfo::exists(dir.file("a_Combined.pdf")));
  w->action_button->click();  // an empty list: the job fails without a dialog
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty());
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to combine PDFs"}));
}
