// The joining job: messages for one and several files and for a failure among them, the layout
// refused before any file, the step chain, replay with and without a wait, and the script step
// recorded and replayed into a fresh window.
#include "join_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using JoinDriver = JoinTest;

} // namespace

TEST_F(JoinDriver, MessagesForOneAndSeveralFilesAndAFailureAmongThem) {
  const QString a = pages("a.pdf", 2);
  join* w = open();
  w->jpages->setText("2");
  w->action_button_DropObject({a});
  EXPECT_EQ(prompts.messages(), QStringList({"Joined file a_joined.pdf created."}));
  EXPECT_EQ(pdf_page_count(out(a)), 1);
  EXPECT_EQ(w->action_button->text(), "Join Pages");
  EXPECT_EQ(w->pdf_file->text(), "");
  EXPECT_EQ(Module1::files, QStringList({a}));

  const QString b = dir.file("b.pdf");
  ASSERT_TRUE(write_damaged_pdf(b));
  const QString c = pages("c.pdf", 4);
  prompts.log.clear();
  Module1::view_imposed = true;
  prompts.open_answers << QStringList{a, b, c};
  w->action_button_Action();
  ASSERT_EQ(prompts.messages().size(), 2);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open b.pdf\r"));
  EXPECT_EQ(prompts.messages()[1], "2 files joined");  // the failed file is not counted
  EXPECT_EQ(Module1::files, QStringList({a, c}));     // nor kept
  EXPECT_FALSE(QFile::exists(out(b)));
  EXPECT_EQ(prompts.opened(), QStringList({out(c)}));
  EXPECT_EQ(prompts.log.first(), "open: Select PDF files to be Joined");

  // A layout no file can follow is refused before the first file.
  prompts.log.clear();
  QFile::remove(out(a));
  w->jpages->setText("1,x");
  w->action_button_DropObject({a, c});
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Join pages: \"x\""));
  EXPECT_FALSE(QFile::exists(out(a)));

  // An entry without a file ends the job there, silently.
  prompts.log.clear();
  QFile::remove(out(c));
  w->jpages->setText("2");
  Module1::files = {a, QString(), c};
  w->do_action();
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_TRUE(QFile::exists(out(a)));
  EXPECT_FALSE(QFile::exists(out(c)));
}

TEST_F(JoinDriver, ReplayWithFilesWithAWaitAndWithout) {
  const QStringList ins = {pages("a.pdf", 2), pages("b.pdf", 2)};
  Module1::files = ins;
  QPointer<join> w = replay("jpages~2|hor_ver~0,1,0");
  EXPECT_TRUE(w->hor_ver(1)->isChecked());
  w->script_button_Action();  // what the timer does
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_FALSE(Module1::openwindows.contains("join"));
  EXPECT_DOUBLE_EQ(pdf_box(out(ins[0]), 1, "/MediaBox")->height(), 400);
  delete w;

  // A wait: "RESUME", then the press joins the list without a dialog and closes the window.
  Module1::files = ins;
  Module1::wait = true;
  w = replay("jpages~2");
  w->script_button_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  EXPECT_TRUE(w->isVisible());
  w->action_button_Action();
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  EXPECT_FALSE(prompts.log.join("|").contains("open:"));
  delete w;

  // No files: the window waits for the user.
  Module1::files.clear();
  w = replay("jpages~2");
  w->script_button_Action();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->action_button->text(), "Join Pages");
}

TEST_F(JoinDriver, RecordedStepReplaysEveryControl) {
  const QString in = pages("a.pdf", 5);
  join* w = open();
  start_recording();
  w->template_->setChecked(true);  // hidden options only a step sets
  w->mpages->setText("Odd");
  w->gutter->setText("3");
  w->bleed->setText("1.5");
  w->bleed_len->setText("-2");
  {
    const QSignalBlocker quiet(w->stroke_color_picker);  // no CMYK dialog in a test
    w->stroke_color_picker->set_color("Custom");
  }
  w->stroke_col->setText("0.1 0.2 0.3 0.4");  // what the dialog would have left
  w->action_button_DropObject({in});
  const QString text = recorded();
  EXPECT_EQ(text,
            "join\njpages~1|left_right~0|right_left~0|facing~0|cover~0|constant_start~0|constant_end~0|"
            "template_oe~0|template_oe_f~0|template~1|template_f~0|mpages~Odd|hor_ver~0,0,1|gutter~3mm|"
            "bleed~1.5mm|cut_marks~-2mm|stroke_color_picker~9|stroke_col~0.1 0.2 0.3 0.4\n");
  struct State {
    QString jpages, mpages, gutter, bleed, marks, col;
    int row;
    bool tmpl, mpages_shown;
    qint64 sindex;
  };
  auto state = [](join* j) {
    return State{j->jpages->text(), j->mpages->text(), j->gutter->text(), j->bleed->text(), j->bleed_len->text(),
                 j->stroke_col->text(), j->stroke_color_picker->currentIndex(), j->template_->isChecked(),
                 j->mpages->isVisibleTo(j), j->sindex};
  };
  const State before = state(w);
  delete w;
  Module1::files.clear();
  join* r = replay(text.section('\n', 1, 1));
  const State after = state(r);
  EXPECT_EQ(after.jpages, before.jpages);
  EXPECT_EQ(after.mpages, before.mpages);
  EXPECT_EQ(after.gutter, before.gutter);
  EXPECT_EQ(after.bleed, before.bleed);
  EXPECT_EQ(after.marks, before.marks);
  EXPECT_EQ(after.col, before.col);
  EXPECT_EQ(after.row, before.row);
  EXPECT_TRUE(after.tmpl);
  EXPECT_TRUE(after.mpages_shown);
  EXPECT_EQ(after.sindex, 2);
  delete r;

  // Values with "|" or "~" come back whole; surplus flags and a row the chooser lacks change nothing.
  r = replay("jpages~1,2|hor_ver~0,1,0,1,1|stroke_color_picker~99|mpages~1\x1bp2");
  EXPECT_TRUE(r->hor_ver(1)->isChecked());
  EXPECT_EQ(r->stroke_color_picker->currentText(), "Black");
  EXPECT_EQ(r->mpages->text(), "1|2");
}

TEST_F(JoinDriver, MillimetreStepReplayedUnderInchesGivesTheSameOutput) {
  const QString in = pages("a.pdf", 3);
  join* w = open();
  start_recording();
  w->jpages->setText("3");
  w->gutter->setText("10");
  w->bleed_len->setText("4");
  w->action_button_DropObject({in});
  const QString line = recorded().section('\n', 1, 1);
  const InspectRect first = *pdf_box(out(in), 1, "/MediaBox");
  delete w;
  QFile::remove(out(in));

  Module1::pref_unit = "in";
  Module1::files = {in};
  w = replay(line);
  EXPECT_EQ(w->gutter->text(), "0.39");  // shown in inches; the job keeps the recorded 10 mm
  w->script_button_Action();
  const InspectRect again = *pdf_box(out(in), 1, "/MediaBox");
  EXPECT_DOUBLE_EQ(again.width(), first.width());
  EXPECT_DOUBLE_EQ(again.height(), first.height());
  EXPECT_NEAR(first.width(), 300 + 2 * (10 / 25.4 * 72) + 2 * (4 / 25.4 * 72), 0.05);
}
