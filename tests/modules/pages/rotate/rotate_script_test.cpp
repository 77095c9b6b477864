// The "rotate" script step: the recorded line and round trips through a replay.
#include "rotate_test_support.h"

#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// Compares a job's settings before and after a trip through the script file.
class RotateScript : public RotateTest {
protected:
  // Records one job in a fresh window set up by `setup`, then replays its line into another one.
  rotate* round_trip(const std::function<void(rotate*)>& setup, QString* line = nullptr) {
    FixturePage p;
    const QString in = dir.file("in.pdf");
    // Six pages keep a selection such as "2,4-6" within the file.
    EXPECT_TRUE(write_fixture(in, {p, p, p, p, p, p}));
    start_recording();
    rotate* w = open();
    setup(w);
    run(w, {in});
    delete w;
    // value() gives an empty string for a missing line, so a failed recording shows up as a failed
    // comparison, not as an index out of range.
    const QStringList lines = recorded().split('\n');
    EXPECT_EQ(lines.value(0), "rotate");
    if (line) *line = lines.value(1);
    // Leaves the recording mode before the replay is set up.
    Module1::run_mode.clear();
    replay_line(lines.value(1));
    w = open();
    // Stopped so that the restored settings can be looked at before the timer acts on them.
    w->Timer1->stop();
    return w;
  }
};

} // namespace

TEST_F(RotateScript, RecordsTheFiveItems) {
  QString line;
  rotate* w = round_trip([](rotate* w) { w->sides(4)->click(); }, &line);
  // Each group is written as one flag per button, here the fifth of six for Landscape. Choosing
  // Landscape also set the angle to 270, hence index 2.
  EXPECT_EQ(line, "rotate_flip~1,0|hor_ver~1,0|rot~2|sides~0,0,0,0,1,0|ex_pages~All");
  EXPECT_TRUE(w->sides(4)->isChecked());
  EXPECT_EQ(w->sindex, 4);
}

TEST_F(RotateScript, ReplaysRestoreTheJob) {
  rotate* w = round_trip([](rotate* w) {
    w->rotate_flip(1)->click();
    w->hor_ver(1)->click();
  });
  EXPECT_TRUE(w->rotate_flip(1)->isChecked());
  EXPECT_TRUE(w->hor_ver(1)->isChecked());
  EXPECT_EQ(w->action_button->text(), "Flip Pages");
  delete w;
  // The script file is shared through Module1, so it is closed before the next replay is prepared.
  Module1::script_file.close();

  w = round_trip([](rotate* w) {
    w->sides(3)->click();
    w->ex_pages->setText("2,4-6");
  });
  EXPECT_TRUE(w->sides(3)->isChecked());
  EXPECT_TRUE(w->ex_pages->isEnabled());
  EXPECT_EQ(w->ex_pages->text(), "2,4-6");
  delete w;
  Module1::script_file.close();

  // An orientation job recorded with 90 turns by 90 again.
  w = round_trip([](rotate* w) {
    w->sides(4)->click();
    // Comes after the click, which sets 270. The replay has to keep that order too, or Landscape's
    // own angle would replace the recorded 90.
    w->rot->setCurrentIndex(0);
  });
  EXPECT_TRUE(w->sides(4)->isChecked());
  EXPECT_EQ(w->sindex, 4);
  EXPECT_EQ(w->rot->currentText(), "90");
}

TEST_F(RotateScript, HandWrittenValues) {
  Module1::script_key = QStringList{"pages"};
  Module1::script_var = QStringList{"3-5"};
  // Key in capitals, two flags too many, a variable to fill in and an unknown key: the known items
  // must still be applied.
  replay_line("ROT~1|sides~0,0,0,1,0,0,1,1|ex_pages~{pages}|unknown~1");
  rotate* w = open();
  w->Timer1->stop();
  EXPECT_EQ(w->rot->currentText(), "180");
  EXPECT_TRUE(w->sides(3)->isChecked());
  EXPECT_EQ(w->ex_pages->text(), "3-5");
  delete w;
  Module1::script_file.close();

  // "|" and "~" separate items and values, so inside a value they are written as escape plus p and
  // escape plus t.
  replay_line("rot~7|sides~0,0,0,0,0,1|ex_pages~a\x1bpb\x1btc");  // an index outside the items keeps the angle
  w = open();
  w->Timer1->stop();
  EXPECT_EQ(w->rot->currentText(), "270");  // Portrait's own angle
  EXPECT_EQ(w->ex_pages->text(), "a|b~c");
}

TEST_F(RotateScript, ReplayReplacesEachFileByItsOutput) {
  FixturePage p;
  const QString a = dir.file("a.pdf"), b = dir.file("b.pdf");
  ASSERT_TRUE(write_fixture(a, {p}));
  ASSERT_TRUE(write_fixture(b, {p}));
  Module1::files = QStringList{a, b};
  replay_line("rotate_flip~1,0|hor_ver~1,0|rot~1|sides~0,0,1,0,0,0|ex_pages~All");
  rotate* w = open();
  w->Timer1->stop();
  w->script_button_Action();
  // The outputs take their inputs' places in the same order, ready for a following step.
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_rotated.pdf"), dir.file("b_rotated.pdf")}));
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_TRUE(w->is_closed());
}
