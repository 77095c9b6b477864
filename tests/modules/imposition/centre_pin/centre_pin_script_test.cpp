// The booklet script step: what a recording writes, and a replay rebuilding the recorded window.
#include "centre_pin_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/script_step.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

namespace {

// Everything the writers read or a user sees of the step's controls, one line per control.
QStringList snapshot(centre_pin* w) {
  // Each line opens with the control's name and the order is fixed, so two snapshots can be
  // compared line by line and a difference names its control.
  QStringList out;
  out << QString("hor %1 %2").arg(w->hor(0)->isChecked()).arg(w->hor(1)->isChecked());
  // Enabled and visible are kept beside the value because a replay has to bring back the state the
  // handlers leave, not just the ticks.
  for (auto [n, b] : std::initializer_list<std::pair<const char*, QCheckBox*>>{
           {"last_rotate", w->last_rotate}, {"add_blanks", w->add_blanks}, {"before_last", w->before_last},
           {"centre_bleed", w->centre_bleed}, {"creep_scale", w->creep_scale}, {"cut_marks", w->cut_marks},
           {"ecut_marks", w->ecut_marks}, {"sec_mark", w->sec_mark}})
    out << QString("%1 %2 %3 %4").arg(n).arg(b->isChecked()).arg(b->isEnabled()).arg(b->isVisible());
  // The brackets make an empty text, or one with a space at its end, visible in a failure message.
  for (auto [n, e] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
           {"sec_pages", w->sec_pages}, {"min_pages", w->min_pages}, {"odd_sec_no", w->odd_sec_no},
           {"custom_sec", w->custom_sec}, {"desc", w->desc}, {"bleed", w->bleed}, {"extra", w->extra},
           {"thick", w->thick}, {"sm_width", w->sm_width}, {"cut_color", w->cut_color},
           {"ecut_color", w->ecut_color}, {"scut_color", w->scut_color}})
    out << QString("%1 [%2] %3 %4").arg(n, e->text()).arg(e->isEnabled()).arg(e->isVisible());
  for (auto [n, p] : std::initializer_list<std::pair<const char*, color_picker*>>{
           {"cut_color_picker", w->cut_color_picker}, {"ecut_color_picker", w->ecut_color_picker},
           {"scut_color_picker", w->scut_color_picker}})
    out << QString("%1 %2 %3").arg(n).arg(p->currentIndex()).arg(p->isVisible());
  out << "Label13 " + w->Label13->text() << "Label23 " + w->Label23->text();
  return out;
}

// Reading past the end of a list gives an empty string, so a snapshot that is too short shows up
// as differences instead of failing on an index. An empty result means the two agree.
std::string differences(const QStringList& recorded, const QStringList& replayed) {
  QStringList out;
  for (int i = 0; i < qMax(recorded.size(), replayed.size()); ++i)
    if (recorded.value(i) != replayed.value(i)) out << recorded.value(i) + " => " + replayed.value(i);
  return out.join("\n").toStdString();
}

class CentrePinScript : public CentrePinTest {
protected:
  // Writes the step straight through write_script, with no job run and no recording mode set, and
  // returns the file's whole text.
  QString record(centre_pin* w) {
    QFile::remove(path());
    Module1::script_file_out.file = std::make_unique<QFile>(path());
    EXPECT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
    w->write_script();
    // The stream buffers its text, so it must be closed before the file is read back.
    Module1::script_file_out.close();
    QFile f(path());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
  }
  // The file is flushed and closed when f goes out of scope, so replay can open it at once.
  void write_raw(const QByteArray& text) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Opens a fresh window replaying the step in the script file.
  centre_pin* replay() {
    // The run mode and stream are in place before open, because the window takes its parameters
    // from the stream as it opens. Both are gone again when this returns, so the caller gets a
    // window in the ordinary mode and has to delete it.
    Module1::openwindows.clear();
    Module1::run_mode = "r";
    Module1::script_file.file = std::make_unique<QFile>(path());
    EXPECT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    // Takes the step name off the stream, leaving it at the parameter line the window reads.
    EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "centre_pin");
    centre_pin* w = open();
    Module1::script_file.close();
    Module1::run_mode.clear();
    return w;
  }
  QString path() const { return dir.file("step.sts"); }
};

}  // namespace

TEST_F(CentrePinScript, WritesTheStepWithUnitsAndTheJobsSectionItems) {
  centre_pin* w = open();
  centre_pin_act(w, "add_blanks+ desc=[filename] bleed=3 extra=0 thick=0 cut_marks+ cut_color_picker#1 "
                    "ecut_color_picker#1");
  // A length is written with its unit, so 3 becomes 3mm, while a zero has none. A colour pop-up is
  // stored by row number with its four colour values in a separate item. The five items from
  // custom_sec onwards follow the nineteen that an older recording holds.
  EXPECT_EQ(record(w),
            "centre_pin\n"
            "hor~1,0|last_rotate~0|add_blanks~1|before_last~0|sec_pages~|min_pages~|odd_sec_no~1|desc~[filename]|"
            "bleed~3mm|centre_bleed~1|extra~0|thick~0|creep_scale~0|cut_marks~1|cut_color_picker~1|"
            "cut_color~0 0 0 1|ecut_marks~0|ecut_color_picker~1|ecut_color~0 0 0 1|custom_sec~|sec_mark~0|"
            "sm_width~1.00mm|scut_color_picker~0|scut_color~0 0 0 1\n");
}

TEST_F(CentrePinScript, RoundTripsRebuildTheWindow) {
  struct Case {
    const char* name;
    const char* actions;
  } cases[] = {
      {"defaults", ""},
      {"custom sections and marker under Ver with Rotate Last Page",
       "Ver custom_sec=8x16,1x8 min_pages=8 odd_sec_no=2 sm_width=0.50 scut_color_picker#3 last_rotate+"},
      {"pages per section, Ver, turned last page", "Ver sec_pages=16 min_pages=8 last_rotate+ sec_mark-"},
      {"options", "before_last+ bleed=3.00 centre_bleed- extra=12.00 thick=0.100 creep_scale+ cut_marks+ ecut_marks- "
                  "cut_color_picker#5 ecut_color_picker#7 desc=Job_[date]"},
      {"custom colour kept from its field", "cut_marks+ cut_color_picker#10 cut_color=0.5_0_0_0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module1::openwindows.clear();
    centre_pin* w = open();
    // The actions run in the order written, which matters for the last case: choosing the pop-up
    // row comes before typing the colour the replay must keep.
    centre_pin_act(w, c.actions);
    const QStringList before = snapshot(w);
    record(w);
    // The recording window is gone before the replay, so what the new one shows can only come from
    // the script file and its own defaults.
    delete w;
    centre_pin* r = replay();
    EXPECT_EQ(differences(before, snapshot(r)), "");
    delete r;
  }
}

TEST_F(CentrePinScript, LengthsKeepTheirSizeUnderAnotherUnit) {
  centre_pin* w = open();
  centre_pin_act(w, "bleed=3 extra=5 thick=0.254 sec_pages=16 sm_width=2");
  record(w);
  delete w;
  // The unit changes between recording and replay, so the numbers must change for the lengths to
  // stay the same.
  Module1::pref_unit = "in";
  centre_pin* r = replay();
  // Divided by 25.4, 3 mm is 0.118 in and shows as 0.12, 5 mm gives 0.20 and 2 mm gives 0.08. The
  // thickness keeps three decimals, so 0.254 mm shows as 0.010.
  EXPECT_EQ(centre_pin_check(r, "bleed:0.12 extra:0.20 thick:0.010 sm_width:0.08 centre_bleed=+e"), "");
  delete r;

  // Point lengths, which the bleed and creep fields leave as typed, are converted too.
  Module1::pref_unit = "mm";
  // At 72 points to the inch, 8.5pt is 2.9986 mm and shows as 3.00, 2.835pt comes to 1.000 and
  // 28.35pt to 10.00.
  write_raw("centre_pin\nbleed~8.5pt|thick~2.835pt|extra~28.35pt\n");
  r = replay();
  EXPECT_EQ(centre_pin_check(r, "bleed:3.00 thick:1.000 extra:10.00"), "");
  delete r;
}

TEST_F(CentrePinScript, DescriptionWithStepCharactersComesBack) {
  centre_pin* w = open();
  // A bar separates the items of a step and a tilde separates a name from its value, so written as
  // they are these two would split the description.
  w->desc->setText("a|b~c");
  record(w);
  delete w;
  centre_pin* r = replay();
  EXPECT_EQ(r->desc->text(), "a|b~c");
  delete r;
}

TEST_F(CentrePinScript, OldStepsAndHandWrittenItemsReadAsBefore) {
  // The nineteen items of an older recording: what is not in it comes from the handlers.
  write_raw("centre_pin\nhor~0,1|last_rotate~1|add_blanks~0|before_last~1|sec_pages~16|min_pages~8|"
            "odd_sec_no~2|desc~x|bleed~3|centre_bleed~0|extra~0|thick~0.1|creep_scale~1|cut_marks~1|"
            "cut_color_picker~3|cut_color~0 1 1 0|ecut_marks~0|ecut_color_picker~1|ecut_color~0 0 0 1\r\n");
  centre_pin* r = replay();
  // The step holds no marker items, yet the section marker is on and visible with a width of 3.00:
  // the handlers set that while the recorded values are applied. A bleed without a unit is taken
  // as it stands.
  EXPECT_EQ(centre_pin_check(r, "hor1=+ last_rotate=+e before_last=+ sec_pages:16 min_pages:8 odd_sec_no:2 "
                                "Label23:sections_before_last bleed:3 centre_bleed=-e thick:0.1 creep_scale=+e "
                                "cut_marks=+ cut_color_picker:Red cut_color:0_1_1_0 sec_mark=+v sm_width:3.00 "
                                "scut_color:0_0_0_1 custom_sec=d0"),
            "");
  delete r;

  // Keys in any case, later duplicates win, unknown and blank-led keys skipped, variables
  // expanded, rows outside a pop-up ignored, 2.9 read as row 2, an item without "~" empties.
  Module1::script_key = {"who"};
  Module1::script_var = {"Press"};
  write_raw("centre_pin\nHOR~0,1|desc~{who} {none}|cut_color_picker~4|cut_color_picker~2.9|"
            "ecut_color_picker~12|scut_color_picker~-1| sec_pages~16|unknown~1|thick|sec_pages~abc\n");
  r = replay();
  // An underscore stands for a space in these checks. {who} becomes Press and the unknown {none}
  // becomes nothing, so the description ends in the space between them. The last sec_pages item
  // wins with "abc", and White shows that 2.9 replaced the earlier row 4.
  EXPECT_EQ(centre_pin_check(r, "hor1=+ last_rotate=+e desc:Press_ cut_color_picker:White cut_color:0_0_0_0 "
                                "ecut_color_picker:None scut_color_picker:None sec_pages:abc thick:"),
            "");
  // The script variables are global and would otherwise still be there for later tests.
  Module1::script_key.clear();
  Module1::script_var.clear();
  delete r;
}
