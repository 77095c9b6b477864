// The single-copy script step: what a recording writes, and a replay rebuilding the recorded window.
#include "single_copy_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/frame/unit_label.h"
#include "shared/script_step.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <functional>

namespace {

// Every control the writer reads, one line each.
QStringList snapshot(single_copy* w) {
  QStringList out;
  for (auto [n, c] : std::initializer_list<std::pair<const char*, QComboBox*>>{
           {"plate_names", w->plate_names}, {"set_names", w->set_names}, {"unit", w->unit},
           {"cut_color_picker", w->cut_color_picker}, {"job_color_picker", w->job_color_picker},
           {"job_location", w->job_location}, {"repeat", w->repeat}})
    out << QString("%1 %2").arg(n).arg(c->currentIndex());
  // The enabled state and caption are kept beside the tick because handlers change them as side
  // effects: typing a row count turns the auto_rotate caption from "Auto Rotate" into "Rotate",
  // and unticking duplex disables flip_back. A replay that restored only the ticks would differ
  // here.
  for (auto [n, b] : std::initializer_list<std::pair<const char*, QCheckBox*>>{
           {"auto", w->auto_}, {"fit_page", w->fit_page}, {"fit_to_page", w->fit_to_page},
           {"centre_page", w->centre_page}, {"equal_margins", w->equal_margins}, {"percent", w->percent},
           {"r_mark", w->r_mark}, {"top_strip", w->top_strip}, {"flip_back", w->flip_back},
           {"auto_rotate", w->auto_rotate}, {"duplex", w->duplex}, {"cut_marks", w->cut_marks}, {"inner", w->inner},
           {"opa", w->opa}, {"lmark", w->lmark}, {"side_lay", w->side_lay}, {"sheet_outline", w->sheet_outline},
           {"sheet_centre", w->sheet_centre}, {"cut_stack", w->cut_stack}})
    out << QString("%1 %2 %3 %4").arg(n).arg(b->isChecked()).arg(b->isEnabled()).arg(b->text());
  // The brackets make an empty field visible as "xg []". Both arguments go into one arg call,
  // which substitutes in a single pass, so a percent sequence inside a field's text is not taken
  // for a placeholder.
  for (auto [n, e] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
           {"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht},
           {"bleed", w->bleed}, {"fold_h", w->fold_h}, {"fold_v", w->fold_v}, {"bleed_length", w->bleed_length},
           {"bleed_offset", w->bleed_offset}, {"cut_mark_color", w->cut_mark_color}, {"job_color", w->job_color},
           {"rows", w->rows}, {"columns", w->columns}, {"no_pg", w->no_pg}, {"scale_x", w->scale_x},
           {"scale_y", w->scale_y}, {"xg", w->xg}, {"yg", w->yg}, {"left_margin", w->left_margin},
           {"bottom_margin", w->bottom_margin}, {"r_offset", w->r_offset}, {"plate_desc", w->plate_desc},
           {"plate_desc_size", w->plate_desc_size}, {"job_desc", w->job_desc}, {"job_desc_size", w->job_desc_size},
           {"s_margin", w->s_margin}, {"t_margin", w->t_margin}, {"w_margin", w->w_margin}, {"opa_dia", w->opa_dia},
           {"pages_per_stack", w->pages_per_stack}})
    out << QString("%1 [%2]").arg(n, e->text());
  // These two labels depend on other controls: opalabel4 follows the choice between OPA and L
  // marks, and unit label 10 shows "%" while percent is ticked.
  out << "opalabel4 " + w->opalabel4->text() << "unit_label10 " + w->unit_label(10)->text();
  return out;
}

// Compares by position up to the longer list; value(i) yields an empty string past the end, so a
// missing line is reported instead of read out of bounds. An empty result means equal, and
// otherwise the failure message carries lines such as "rows [3] => rows []".
std::string differences(const QStringList& a, const QStringList& b) {
  QStringList out;
  for (int i = 0; i < qMax(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i)) out << a.value(i) + " => " + b.value(i);
  return out.join("\n").toStdString();
}

// Carries a step through one file on disk: record or write_raw puts it there, and replay or
// parameter_line reads it back. The script streams and the run mode are globals in Module1, so
// each helper that sets them also closes or clears them before it returns.
class SingleCopyScript : public SingleCopyTest {
protected:
  void record(single_copy* w) {
    Module1::script_file_out.file = std::make_unique<QFile>(path);
    // A failed ASSERT leaves only this helper, not the calling test, so the test would go on with
    // whatever the file holds.
    ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The stream keeps a plain pointer to the file, so the file must be created first and must
    // outlive the stream.
    Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
    w->write_script();
    // Closed before returning because the tests open the same path for reading straight afterwards
    // and need the complete step on disk.
    Module1::script_file_out.close();
  }
  void write_raw(const QByteArray& text) {
    QFile f(path);
    // WriteOnly on its own truncates an existing file, so a short step leaves no tail of a longer
    // earlier one. The text is flushed and the file closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A fresh window replaying the step at the start of the script file.
  single_copy* replay() {
    // A window that is still open would carry its state into the replay, so it is deleted and the
    // list of open windows emptied before a new one is built.
    if (single_copy* old = single_copy::existing()) delete old;
    Module1::openwindows.clear();
    // Has to be set before open(), since the window takes its parameters while it is being opened;
    // it is cleared below so that later windows open normally.
    Module1::run_mode = "r";
    Module1::script_file.file = std::make_unique<QFile>(path);
    EXPECT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    // Consumes the step name, which leaves the stream at the parameter line. Without this read the
    // window would start on the wrong line.
    EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "single_copy");
    // The parameters are read inside this call: the script file is closed right after it and
    // nothing else here touches the stream. The caller gets the window and deletes it, or leaves
    // that to the next replay.
    single_copy* w = open();
    Module1::script_file.close();
    Module1::run_mode.clear();
    return w;
  }
  QString parameter_line() {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Index 1 is the line after the step name; value() gives an empty string when the file has no
    // second line.
    return QString::fromUtf8(f.readAll()).split('\n').value(1);
  }
  QString path = dir.file("job.sts");
};

}  // namespace

// Pins the written format itself, which a record and replay round trip cannot do: if writer and
// reader changed together, the round trip would still pass while steps saved earlier stopped
// loading.
TEST_F(SingleCopyScript, TheStepKeepsTheKeyOrderAndRecordsUnits) {
  add_sheet("SRA3", {"pref_unit:mm", "sh_wd:320", "sh_ht:450", "prt_wd:310", "prt_ht:440"});
  add_sheet("B2", {"pref_unit:mm", "sh_wd:500", "sh_ht:700", "prt_wd:490", "prt_ht:690"});
  single_copy* w = open();
  record(w);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  ASSERT_TRUE(text.startsWith("single_copy\n")) << text.toStdString();
  ASSERT_TRUE(text.endsWith("|\n"));
  const QString line = parameter_line();
  // set_names is 1 because "Custom" holds index 0 and the window opens on the first sheet added.
  // Lengths carry their unit, as in "320.00mm", so a replay can convert them.
  EXPECT_TRUE(line.startsWith("plate_names~0|set_names~1|unit~0|auto~0|sh_wd~320.00mm|sh_ht~450.00mm|"))
      << line.toStdString();
  const QStringList items = line.split('|');
  ASSERT_EQ(items.size(), 56);  // 52, the three that follow, and the empty item after the last "|"
  QStringList keys;
  // Takes the text before the first "~" of each item and leaves out the empty 56th item.
  for (const QString& i : items.mid(0, 55)) keys << i.section('~', 0, 0);
  EXPECT_EQ(keys.join(','),
            "plate_names,set_names,unit,auto,sh_wd,sh_ht,prt_wd,prt_ht,bleed,fold_h,fold_v,bleed_length,"
            "bleed_offset,cut_color_picker,cut_mark_color,job_color_picker,job_color,rows,columns,fit_page,"
            "fit_to_page,no_pg,centre_page,equal_margins,scale_x,scale_y,percent,xg,yg,left_margin,bottom_margin,"
            "r_mark,r_offset,top_strip,plate_desc,plate_desc_size,job_desc,job_desc_size,job_location,repeat,"
            "flip_back,auto_rotate,duplex,cut_marks,inner,opa,lmark,s_margin,t_margin,w_margin,side_lay,"
            "sheet_outline,cut_stack,sheet_centre,opa_dia");
  // An empty length is written as the bare key and "~", without a unit, which keeps it distinct
  // from a zero length.
  EXPECT_TRUE(line.contains("|xg~|yg~|left_margin~|bottom_margin~|r_mark~0|r_offset~3.00mm|")) << line.toStdString();
  EXPECT_TRUE(line.endsWith("|side_lay~0|sheet_outline~0|cut_stack~1|sheet_centre~0|opa_dia~4.00mm|"));
}

TEST_F(SingleCopyScript, LoadCases) {
  struct Case {
    const char* line;
    std::function<void(single_copy*)> check;
  };
  // Each line is a hand-written step with only the keys under test; the others keep their opening
  // state, so "repeat~3|" still finds duplex ticked. Keys match in any letter case, numbers lose
  // their fraction (2.9 gives 2), text that is no number counts as 0, and a repeated key is
  // applied again, so the last usable value stands. Handlers run too: centre_page~1 also ticks
  // sheet_centre.
  const Case cases[] = {
      {"repeat~3|", [](single_copy* w) { EXPECT_EQ(w->repeat->currentText(), "Column Wise"); EXPECT_TRUE(w->duplex->isChecked()); }},
      {"", [](single_copy* w) { EXPECT_EQ(w->repeat->currentIndex(), 0); }},
      {"REPEAT~2|", [](single_copy* w) { EXPECT_EQ(w->repeat->currentText(), "Page Wise"); }},
      {"repeat~2.9|", [](single_copy* w) { EXPECT_EQ(w->repeat->currentIndex(), 2); }},
      {"repeat~3|repeat~x|", [](single_copy* w) { EXPECT_EQ(w->repeat->currentIndex(), 0); }},
      {"repeat~2|repeat~9|", [](single_copy* w) { EXPECT_EQ(w->repeat->currentIndex(), 2); }},  // outside the list: kept
      {"duplex~1|", [](single_copy* w) { EXPECT_TRUE(w->duplex->isChecked()); }},
      {"duplex~0|", [](single_copy* w) { EXPECT_FALSE(w->duplex->isChecked()); EXPECT_FALSE(w->flip_back->isEnabled()); }},
      {"duplex~|", [](single_copy* w) { EXPECT_FALSE(w->duplex->isChecked()); }},
      {"duplex|", [](single_copy* w) { EXPECT_FALSE(w->duplex->isChecked()); }},
      {"rows~2|rows~3|", [](single_copy* w) { EXPECT_EQ(w->rows->text(), "3"); EXPECT_EQ(w->auto_rotate->text(), "Rotate"); }},
      {"job_desc~Run {n}|", [](single_copy* w) { EXPECT_EQ(w->job_desc->text(), "Run "); }},
      {"auto~1|", [](single_copy* w) { EXPECT_FALSE(w->auto_->isChecked()); }},  // no counts: stays off, no message
      {"sh_wd~320|", [](single_copy* w) { EXPECT_EQ(w->sh_wd->text(), "320"); }},  // old steps: as they stand
      {"centre_page~1|", [](single_copy* w) { EXPECT_TRUE(w->sheet_centre->isChecked()); }},
      {"xg~5,3|", [](single_copy* w) { EXPECT_EQ(w->xg->text(), "5,3"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write_raw(QByteArray("single_copy\n") + c.line + "\n");
    single_copy* w = replay();
    c.check(w);
    delete w;
  }
  // Checked once after the loop, so it covers the replays of all cases: even auto~1 without counts
  // must stay silent.
  EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
}

TEST_F(SingleCopyScript, AReplayGivesTheRecordedJob) {
  single_copy* w = open();
  w->rows->setText("3");
  w->columns->setText("2");
  // Must follow the two counts, because Auto is refused unless both are above 0. It also turns the
  // sheet and print sizes into "Auto", which the replay has to bring back.
  w->auto_->setChecked(true);
  w->cut_stack->setChecked(false);
  w->flip_back->setChecked(true);
  w->sheet_centre->setChecked(true);
  w->opa_dia->setText("5mm");
  w->xg->setText("10,20");
  w->yg->setText("4");
  w->scale_x->setText("80");
  // Contains the step's own separators "|" and "~" and a line break, so it survives only if
  // writing encodes them and loading decodes them.
  w->job_desc->setText("Line A|B~C\nsecond line");
  w->repeat->setCurrentIndex(4);
  w->opa->setChecked(true);
  w->r_offset->setText("6");
  // Taken before the window is deleted; it is the reference for the replay below.
  const QStringList recorded = snapshot(w);
  record(w);
  delete w;

  single_copy* r = replay();
  EXPECT_EQ(differences(recorded, snapshot(r)), "");
  EXPECT_TRUE(prompts.messages().isEmpty());
  delete r;

  // The same step under inches keeps the lengths.
  Module1::pref_unit = "in";
  // Reads the same file again, so the millimetre lengths in it have to be converted on loading.
  r = replay();
  // 5 mm / 25.4 is 0.197, shown as 0.20. In the same way 6 mm gives 0.24, and the list "10,20" is
  // converted item by item to "0.39,0.79".
  EXPECT_EQ(r->opa_dia->text(), "0.20");
  EXPECT_EQ(r->r_offset->text(), "0.24");
  EXPECT_EQ(r->xg->text(), "0.39,0.79");
  EXPECT_EQ(r->yg->text(), "0.16");
  // With percent unticked the scale is a length: 80 / 25.4 = 3.15.
  EXPECT_EQ(r->scale_x->text(), "3.15");
  // "Auto" is a word, not a length, and must pass through the conversion unchanged.
  EXPECT_EQ(r->sh_wd->text(), "Auto");
  EXPECT_EQ(r->bleed_length->text(), "0.04");
  EXPECT_TRUE(r->auto_->isChecked());
  EXPECT_TRUE(r->flip_back->isChecked());
  EXPECT_FALSE(r->cut_stack->isChecked());
  EXPECT_EQ(r->job_desc->text(), "Line A|B~C\nsecond line");
}
