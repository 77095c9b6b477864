// The N-up script step: what a recording writes, and a replay rebuilding the recorded window.
#include "ups_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include <QRegularExpression>
#include "shared/frame/unit_label.h"
#include "shared/script_step.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

namespace {


// Everything a user can see or a writer can read of the window, one line per control.
QStringList snapshot(ups* w) {
  QStringList out;
  // Flags print as 1 or 0, so a ticked, enabled and visible box gives "inner 1 1 1" and its
  // caption. The caption is substituted last, because a percent sign and digit inside it would
  // otherwise be taken for a later placeholder.
  auto box = [&out](const char* n, QCheckBox* b) {
    out << QString("%1 %2 %3 %4 %5").arg(n).arg(b->isChecked()).arg(b->isEnabled()).arg(b->isVisible()).arg(b->text());
  };
  // The brackets keep an empty text readable: "xg [] 1" is an empty field that is enabled.
  auto field = [&out](const char* n, QLineEdit* e) {
    out << QString("%1 [%2] %3").arg(n, e->text()).arg(e->isEnabled());
  };
  auto popup = [&out](const char* n, QComboBox* c) { out << QString("%1 %2").arg(n).arg(c->currentIndex()); };
  popup("plate_names", w->plate_names);
  popup("set_names", w->set_names);
  popup("unit", w->unit);
  popup("cut_color_picker", w->cut_color_picker);
  popup("job_color_picker", w->job_color_picker);
  // The member is called auto_ because auto is a C++ keyword; the snapshot line uses the plain
  // name, as the script does.
  for (auto [n, b] : std::initializer_list<std::pair<const char*, QCheckBox*>>{
           {"auto", w->auto_}, {"fit_page", w->fit_page}, {"centre_page", w->centre_page},
           {"equal_margins", w->equal_margins}, {"percent", w->percent}, {"r_mark", w->r_mark},
           {"top_strip", w->top_strip}, {"mixed", w->mixed}, {"flip_back", w->flip_back},
           {"auto_rotate", w->auto_rotate}, {"duplex", w->duplex}, {"head", w->head}, {"turn", w->turn},
           {"tumble", w->tumble}, {"fill_blanks", w->fill_blanks}, {"cut_marks", w->cut_marks}, {"inner", w->inner},
           {"opa", w->opa}, {"lmark", w->lmark}, {"side_lay", w->side_lay}, {"sheet_outline", w->sheet_outline},
           {"sheet_centre", w->sheet_centre}})
    box(n, b);
  for (auto [n, e] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
           {"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht},
           {"bleed", w->bleed}, {"fold_h", w->fold_h}, {"fold_v", w->fold_v}, {"bleed_length", w->bleed_length},
           {"bleed_offset", w->bleed_offset}, {"cut_mark_color", w->cut_mark_color}, {"job_color", w->job_color},
           {"rows", w->rows}, {"columns", w->columns}, {"scale_x", w->scale_x}, {"scale_y", w->scale_y},
           {"xg", w->xg}, {"yg", w->yg}, {"left_margin", w->left_margin}, {"bottom_margin", w->bottom_margin},
           {"r_offset", w->r_offset}, {"plate_desc", w->plate_desc}, {"plate_desc_size", w->plate_desc_size},
           {"job_desc", w->job_desc}, {"job_desc_size", w->job_desc_size}, {"s_margin", w->s_margin},
           {"t_margin", w->t_margin}, {"w_margin", w->w_margin}, {"opa_dia", w->opa_dia}})
    field(n, e);
  out << "plate_label " + w->plate_label->text() << "opalabel4 " + w->opalabel4->text();
  for (int i = 0; i < 12; ++i) out << QString("unit_label %1 %2").arg(i).arg(w->unit_label(i)->text());
  // Plate values are members of the window rather than controls, so they are added by hand; a
  // replay has to restore them along with the selected plate row.
  out << QString("plate %1 %2 %3 %4").arg(w->pl_x).arg(w->pl_y).arg(w->pl_o).arg(w->pl_g);
  return out;
}

// The lines where two snapshots differ, "recorded => replayed"; empty when they agree.
std::string differences(const QStringList& recorded, const QStringList& replayed) {
  QStringList out;
  // value(i) returns an empty string past the end, so lists of different lengths can be compared
  // without an index check, and surplus lines show up against nothing.
  for (int i = 0; i < qMax(recorded.size(), replayed.size()); ++i)
    if (recorded.value(i) != replayed.value(i)) out << recorded.value(i) + " => " + replayed.value(i);
  return out.join("\n").toStdString();
}

// Records a window to one script file and replays it from there. Both directions go through static
// members of Module1: script_file_out for writing, script_file and run_mode for reading. They
// outlive a single window, so a test that loops over cases has to reset them itself before it
// opens the next ordinary window.
class UpsScript : public UpsTest {
protected:
  // Appends to the file, while replay() reads from its start. A test that records more than once
  // must therefore remove the file in between, or it replays the first step again.
  void record(ups* w) {
    Module1::script_file_out.file = std::make_unique<QFile>(path);
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly | QIODevice::Append));
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
    w->write_script();
    // QTextStream buffers its output, so the step must be closed here before parameter_line() or
    // replay() opens the same path for reading.
    Module1::script_file_out.close();
  }
  // Replaces the whole file, unlike record(). The file is not opened in text mode, so the line
  // endings under test, "\r\n" or a lone "\r", reach the disk unchanged.
  void write_raw(const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Opens a fresh window replaying the step at the start of the script file.
  ups* replay() {
    // The previous window has to go first, so that open() builds a new one instead of meeting the
    // old one. This leaves earlier pointers to the window dangling; callers must use the returned
    // pointer from here on.
    if (ups* old = ups::existing()) delete old;
    Module1::openwindows.clear();
    Module1::run_mode = "r";
    Module1::script_file.file = std::make_unique<QFile>(path);
    EXPECT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    // The step's heading is consumed here, which leaves the stream at the parameter line. open()
    // then reads that line, because run_mode is already "r" and script_file is in place; all of
    // this must be set up before the call.
    EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "ups");
    return open();
  }
  QString parameter_line() {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    return lines.value(1);
  }
  QString path = dir.file("job.sts");
};

} // namespace

// Pins the written format: a heading line, then a single line of key~value items, each closed by
// "|". The key order is part of the check, so adding or moving an item means changing this list
// and the counts.
TEST_F(UpsScript, TheStepHoldsFiftyThreeItemsInOrder) {
  ups* w = open();
  record(w);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  ASSERT_TRUE(text.startsWith("ups\n"));
  ASSERT_TRUE(text.endsWith("|\n"));
  const QStringList items = parameter_line().split('|');
  ASSERT_EQ(items.size(), 54);  // 53 and the empty one after the last "|"
  QStringList keys;
  // Takes the part before the first "~", so a value that contains one would not disturb the key.
  for (const QString& i : items.mid(0, 53)) keys << i.section('~', 0, 0);
  // sheet_centre and opa_dia are in snapshot() but not among these keys; the replay tests compare
  // them without ever setting them.
  EXPECT_EQ(keys.join(','),
            "plate_names,set_names,unit,auto,sh_wd,sh_ht,prt_wd,prt_ht,bleed,fold_h,fold_v,bleed_length,"
            "bleed_offset,cut_color_picker,cut_mark_color,job_color_picker,job_color,rows,columns,fit_page,"
            "centre_page,equal_margins,scale_x,scale_y,percent,xg,yg,left_margin,bottom_margin,r_mark,r_offset,"
            "top_strip,plate_desc,plate_desc_size,job_desc,job_desc_size,mixed,flip_back,auto_rotate,duplex,head,"
            "turn,tumble,fill_blanks,cut_marks,inner,opa,lmark,s_margin,t_margin,w_margin,side_lay,sheet_outline");
  // Lengths carry their unit as a suffix, which lets a later replay convert them; counts such as
  // fold_h stay bare numbers.
  EXPECT_TRUE(parameter_line().startsWith("plate_names~0|set_names~0|unit~0|auto~0|sh_wd~320.00mm|sh_ht~475.00mm|"
                                          "prt_wd~310.00mm|prt_ht~450.00mm|bleed~0.00mm|fold_h~0|fold_v~0|"))
      << parameter_line().toStdString();
  // An empty length is written as nothing at all, without a unit, so "not given" stays distinct
  // from zero.
  EXPECT_TRUE(parameter_line().contains("|xg~|yg~|left_margin~|bottom_margin~|r_mark~0|r_offset~3.00mm|"));
  EXPECT_TRUE(parameter_line().contains("|cut_color_picker~1|cut_mark_color~0 0 0 1|job_color_picker~0|job_color~None|"));
}

TEST_F(UpsScript, ReplayRebuildsTheRecordedWindow) {
  // The presets are stored outside the window, so the replayed window finds the same rows again
  // when the script selects them by index.
  add_sheet("A3", {"pref_unit:mm", "sh_wd:297", "sh_ht:420", "prt_wd:287", "prt_ht:410"});
  add_sheet("B2", {"pref_unit:mm", "sh_wd:500", "sh_ht:707", "prt_wd:490", "prt_ht:690", "left_margin:7"});
  add_plate("SM52", {"pref_unit:mm", "pl_wd:520", "pl_ht:400", "pl_o:10", "pl_g:12"});
  ups* w = open();
  w->plate_names->setCurrentIndex(1);
  w->set_names->setCurrentIndex(2);
  w->bleed->setText("3mm");
  w->fold_h->setText("2");
  w->cut_color_picker->set_color("Cyan");
  w->job_color_picker->set_color("Yellow");
  w->rows->setText("3");
  w->columns->setText("4");
  // Ticked after rows and columns are filled in, because Auto Sheet Size does not hold without the
  // counts.
  w->auto_->setChecked(true);  // Auto Sheet Size
  w->equal_margins->setChecked(true);
  w->scale_x->setText("50");
  w->percent->setChecked(true);
  // The text deliberately contains the script's own separators, "|" and "~", and a line break.
  // Written raw, they would split the item or end the parameter line early.
  w->job_desc->setText("Job | [filename] ~ {no var}\nsecond line");
  w->plate_desc->setText("Plate [page]");
  w->turn->setChecked(true);
  w->head->setChecked(false);  // Work & Turn with Head-Head unticked
  w->lmark->setChecked(true);
  w->s_margin->setText("5.00");
  w->top_strip->setChecked(true);
  const QStringList recorded = snapshot(w);
  // Makes sure that Auto Sheet Size really took hold before recording; otherwise the round trip
  // would pass without covering it.
  ASSERT_EQ(w->sh_wd->text(), "Auto");
  record(w);

  ups* r = replay();
  QStringList replayed = snapshot(r);
  // The variable reference in the description is expanded on replay (no such variable: gone).
  const int at = int(recorded.indexOf(QRegularExpression("^job_desc .*", QRegularExpression::DotMatchesEverythingOption)));
  ASSERT_GE(at, 0);
  EXPECT_EQ(replayed[at], "job_desc [Job | [filename] ~ \nsecond line] 1");
  // The one expected difference has been checked exactly above; copying the recorded entry over it
  // lets the comparison below demand equality everywhere else.
  replayed[at] = recorded[at];
  EXPECT_EQ(differences(recorded, replayed), "");
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_TRUE(Module1::script_file.stream->atEnd());  // exactly one line read
}

// Runs click sequences whose boxes affect one another, so the same pair appears in both orders, as
// in "centre_page+ turn+" and "turn+ centre_page+". The replay must reach the state the clicks
// ended in, although the script stores final values and not their order.
TEST_F(UpsScript, ReplayOfTurningAndMarkOptions) {
  struct Case {
    const char* clicks;
  } cases[] = {
      {"tumble+ auto_rotate-"}, {"turn+ head-"}, {"mixed+ cut_marks-"}, {"centre_page+ turn+"},
      {"turn+ centre_page+"}, {"turn+ centre_page+ inner-"}, {"duplex- opa+"}, {"turn+ fill_blanks- inner+"},
      {"equal_margins+ inner-"}, {"auto_rotate-"}, {"tumble+ tumble-"}, {"head+"},
  };
  for (const Case& c : cases) {
    // record() appends, so without this each pass would replay the step of the first case.
    QFile::remove(path);
    // The previous pass left run_mode at "r"; cleared, open() gives an ordinary window to click in
    // rather than another replay.
    Module1::run_mode.clear();
    ups* w = open();
    apply_clicks(w, c.clicks);
    const QStringList recorded = snapshot(w);
    record(w);
    ups* r = replay();
    EXPECT_EQ(differences(recorded, snapshot(r)), "") << c.clicks;
    Module1::script_file.close();
    delete r;
  }
}

TEST_F(UpsScript, MillimetreStepUnderInchesKeepsTheSizes) {
  ups* w = open();
  w->sh_wd->setText("500");
  w->xg->setText("5");
  w->bleed_offset->setText("-2");
  record(w);
  // The unit changes between recording and replay, so the suffix in the script decides the
  // conversion: 500 mm / 25.4 is 19.69 in, and -2 mm becomes -0.08 in.
  Module1::pref_unit = "in";
  ups* r = replay();
  EXPECT_EQ(r->sh_wd->text(), "19.69");
  EXPECT_EQ(r->sh_ht->text(), "18.70");
  EXPECT_EQ(r->prt_wd->text(), "12.20");
  EXPECT_EQ(r->xg->text(), "0.20");
  EXPECT_EQ(r->bleed_offset->text(), "-0.08");
  EXPECT_EQ(r->s_margin->text(), "0.12");
  EXPECT_EQ(r->t_margin->text(), "0.49");
}

// The scale fields hold lengths while "%" is unticked and percentages while it is ticked.
TEST_F(UpsScript, ScaleLengthsKeepTheirSizeUnderAnotherUnit) {
  // With "%" unticked 100 mm becomes 100 / 25.4 = 3.94 in and 50.8 mm becomes 2.00 in, while an
  // empty side stays empty. With it ticked, 50 and 75 must come back untouched.
  struct Case {
    bool percent;
    const char* x;
    const char* y;
    const char* replayed_x;
    const char* replayed_y;
  } cases[] = {
      {false, "100", "", "3.94", ""},
      {false, "100", "50.8", "3.94", "2.00"},
      {true, "50", "75", "50", "75"},
  };
  for (const Case& c : cases) {
    QFile::remove(path);
    Module1::run_mode.clear();
    // Set back for every case, because the pass before ended in inches and the recorded lengths
    // are meant as millimetres.
    Module1::pref_unit = "mm";
    ups* w = open();
    w->percent->setChecked(c.percent);
    w->scale_x->setText(c.x);
    w->scale_y->setText(c.y);
    record(w);
    Module1::pref_unit = "in";
    ups* r = replay();
    EXPECT_EQ(r->scale_x->text(), c.replayed_x) << c.x;
    EXPECT_EQ(r->scale_y->text(), c.replayed_y) << c.y;
    EXPECT_EQ(r->percent->isChecked(), c.percent);
    Module1::script_file.close();
    delete r;
  }
  // An old step without units reads as before.
  write_raw("ups\nscale_x~100|\n");
  // The unit in force is still inches here, yet the bare 100 is not converted, since it names no
  // unit to convert from.
  EXPECT_EQ(replay()->scale_x->text(), "100");
}

TEST_F(UpsScript, OldStepsWithoutUnitsReadAsBefore) {
  // SH_WD counts as a duplicate of sh_wd, so keys are matched without regard to case. The unknown
  // key bogus is passed over, and the last item is applied even though no "|" closes it.
  write_raw("ups\r\nsh_wd~320.00|sh_ht~475.00|SH_WD~100|rows~2.7|plate_names~9|set_names~0|bogus~1|sh_ht\r\n");
  Module1::pref_unit = "in";
  ups* r = replay();
  EXPECT_EQ(r->sh_wd->text(), "100");  // later duplicate wins, taken in the unit in force
  EXPECT_EQ(r->sh_ht->text(), "");     // an item without "~" applies the empty value
  EXPECT_EQ(r->rows->text(), "2.7");
  EXPECT_EQ(r->plate_names->currentIndex(), 0);  // a row the pop-up does not hold changes nothing

  // Pop-up rows are read as numbers and cut toward zero, so 2.9 selects row 2, while 1e300 is out
  // of range and changes nothing. The cut colour opens on row 1, so ending at "None" proves that
  // -0.5 was applied.
  write_raw("ups\nunit~1e300|cut_color_picker~-0.5|job_color_picker~2.9|\n");
  r = replay();
  EXPECT_EQ(r->unit->currentIndex(), 0);
  EXPECT_EQ(r->cut_color_picker->currentText(), "None");  // -0.5 goes toward zero: the first row
  EXPECT_EQ(r->job_color_picker->currentIndex(), 2);
}

TEST_F(UpsScript, StepLinesEndingInCrAlone) {
  // The file has no line feed at all, so the reader must end lines at "\r". The third line belongs
  // to the next step and has to be still unread after the window opens.
  write_raw("ups\rrows~3|columns~4|\rups\r");
  ups* r = replay();
  EXPECT_EQ(r->rows->text(), "3");
  EXPECT_EQ(r->columns->text(), "4");
  EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "ups");
}

TEST_F(UpsScript, AutoSheetSizeComesLastAndQuietly) {
  // Recorded Auto Sheet Size: applied after the counts, so it holds.
  write_raw("ups\nauto~1|sh_wd~Auto|rows~2|columns~3|\n");
  // auto stands first in the line but is applied last; taken in written order it would meet empty
  // rows and columns and fail, as in the second half of this test.
  ups* r = replay();
  EXPECT_TRUE(r->auto_->isChecked());
  EXPECT_EQ(r->sh_wd->text(), "Auto");
  EXPECT_FALSE(r->prt_wd->isEnabled());
  EXPECT_TRUE(prompts.messages().isEmpty());

  // Without counts it cannot hold: left unticked, without a message.
  write_raw("ups\nauto~1|\n");
  r = replay();
  EXPECT_FALSE(r->auto_->isChecked());
  EXPECT_EQ(r->sh_wd->text(), "320.00");
  EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(UpsScript, UnitItemChangesTheUnitBeforeTheLengths) {
  // Row 2 of the pop-up switches to inches. The opening height of 475 mm turns into 18.70, and the
  // bare 10 is then read as inches; applied before the switch it would have been converted to
  // 0.39. The pop-up itself returns to row 0.
  write_raw("ups\nunit~2|sh_wd~10|\n");
  ups* r = replay();
  EXPECT_EQ(Module1::pref_unit, "in");
  EXPECT_EQ(r->sh_ht->text(), "18.70");
  EXPECT_EQ(r->sh_wd->text(), "10");
  EXPECT_EQ(r->unit->currentIndex(), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r->unit_label(i)->text(), "in");
}

TEST_F(UpsScript, EmptyOrForeignLineLeavesTheOpeningState) {
  ups* w = open();
  const QStringList opening = snapshot(w);
  delete w;
  // Covers an empty line, unknown keys and bare separators; none of them may alter a control or a
  // plate value.
  for (const char* line : {"", "nothing~1|other~2|", "|||"}) {
    write_raw(QByteArray("ups\n") + line + "\n");
    EXPECT_EQ(differences(opening, snapshot(replay())), "") << line;
  }
}
