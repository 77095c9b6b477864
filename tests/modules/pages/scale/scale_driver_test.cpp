// The scaling job driver and script step: refusals without a usable target, files that cannot be
// done, messages, the recorded step and its replay under another unit, every setting round-tripped,
// older step lines, registration and help.
#include "scale_test_support.h"

#include "help/help_scale.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Runs whole jobs through the scaling window and judges them by what they leave behind: the
// messages in prompts, the files on disk, the recorded step and the paths in Module1::files. A job
// starts from do_action, a drop, the SCRIPT button or the action button, and reads its input list
// and unit from the static fields of Module1. Those fields and the typed settings therefore have
// to be in place before the job starts. Replay tests feed a recorded settings line into a fresh
// window and compare the result with the window or output that produced it.
class ScaleDriver : public ScaleTest {};

// The settings a step carries, read from a window in one text.
QString settings(scale* w) {
  QStringList s;
  for (QCheckBox* b : {w->max, w->min, w->values, w->Percentage, w->exact_size, w->crop_size, w->stretch_size,
                       w->repeat_size, w->stretch_side})
    s << b->text() + (b->isChecked() ? "+" : "-");
  // Lengths compare by their number: a replay writes them in the two-decimal form.
  for (QLineEdit* f : {w->s_width, w->s_height})
    s << "[" + (f->text().isEmpty() ? QString() : QString::number(Module1::leading_number(f->text()), 'f', 2)) + "]";
  // These fields compare by their exact text. The cast gives the braced list a single pointer
  // type, which its deduction needs.
  for (QLineEdit* f : {w->p_width, w->p_height, w->fill_col, static_cast<QLineEdit*>(w->pg_no)})
    s << "[" + f->text() + "]";
  s << w->fill_color_picker->currentText();
  // The page choice enters the text as the caption of the ticked button, so a wrong button after a
  // replay shows up as a different word.
  for (int i = 0; i < 4; ++i)
    if (w->sides(i)->isChecked()) s << w->sides(i)->text();
  return s.join(' ');
}

} // namespace

// A refused size leaves the input in Module1::files, unlike a page selection that matches nothing,
// which empties the list.
TEST_F(ScaleDriver, NoUsableTargetIsRefusedBeforeAnyOutput) {
  const QString in = pages("a.pdf", 300, 400);
  // Steps are split at spaces: "%" ticks Percentage and "field=text" types a text. An underscore
  // turns into a space after the split, so "s_width=_" types one blank, which counts as a given
  // size that is not greater than 0 and not as a missing one.
  struct Case {
    const char* steps;
    const char* message;
  } cases[] = {
      {"", "Please specify the page width or height, or tick Maximum or Minimum."},
      {"s_width=0", "Width and Height must be greater than 0."},
      {"s_width=100 s_height=-5", "Width and Height must be greater than 0."},
      {"s_width=_", "Width and Height must be greater than 0."},
      {"%", "Please specify the width or the height as a percentage."},
      {"% p_height=0", "Width and Height must be greater than 0."},
  };
  for (const Case& c : cases) {
    scale* w = open();
    for (const QString& step : QString(c.steps).split(' ', Qt::SkipEmptyParts)) {
      if (step == "%") w->Percentage->setChecked(true);
      else {
        const qsizetype eq = step.indexOf('=');
        // Any name other than s_width and s_height lands in p_height, so a case for another field
        // needs its own branch here.
        QLineEdit* f = step.startsWith("s_width") ? w->s_width : step.startsWith("s_height") ? w->s_height : w->p_height;
        f->setText(step.mid(eq + 1).replace('_', ' '));
      }
    }
    prompts.log.clear();
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(prompts.messages(), QStringList({c.message})) << c.steps;
    EXPECT_FALSE(QFile::exists(out(in))) << c.steps;
    EXPECT_EQ(Module1::files, QStringList({in}));
    delete w;
  }
}

// A failing file must not stop the ones after it: c.pdf comes last and is still scaled, which
// makes the count 2 out of five dropped files.
TEST_F(ScaleDriver, BadFilesLeaveNoFileAndAreNotCounted) {
  const QString a = pages("a.pdf", 300, 400);
  const QString bad = dir.file("bad.pdf");
  ASSERT_TRUE(write_damaged_pdf(bad));
  const QString locked = dir.file("locked.pdf");
  ASSERT_TRUE(write_encrypted_pdf(locked, "secret", "owner"));
  // This file can be written and opened, but its page is 300 wide and 0 high, so the refusal comes
  // from the page size and names the page.
  FixturePage flat;
  flat.w = 300;
  flat.h = 0;
  flat.markers = false;
  const QString sizeless = dir.file("sizeless.pdf");
  ASSERT_TRUE(write_fixture(sizeless, {flat}));
  const QString c = pages("c.pdf", 300, 400);
  start_recording();
  scale* w = open();
  w->s_width->setText("100");
  w->action_button_DropObject({a, bad, locked, sizeless, c});
  const QStringList m = prompts.messages();
  ASSERT_EQ(m.size(), 4);
  // The prefix leaves open the reason that follows the carriage return.
  EXPECT_TRUE(m[0].startsWith("Unable to open bad.pdf\r"));
  EXPECT_TRUE(m[1].startsWith("Unable to open locked.pdf\r"));
  EXPECT_EQ(m[2], "Unable to open sizeless.pdf\rPage 1 has no usable size.");
  EXPECT_EQ(m[3], "2 files scaled.");
  EXPECT_FALSE(QFile::exists(out(sizeless)));
  EXPECT_FALSE(QFile::exists(out(bad)));
  EXPECT_FALSE(QFile::exists(out(locked)));
  // The list now holds the outputs of the files that succeeded, in the order of the drop.
  EXPECT_EQ(Module1::files, QStringList({out(a), out(c)}));
  EXPECT_TRUE(recorded().startsWith("scale\n"));

  // The last file failing: no end message and nothing opened, not even an older output.
  Module1::run_mode.clear();
  Module1::view_imposed = true;
  // The copy puts a readable PDF at the failing file's output path, so a job that merely looked
  // for an existing output would find one to open.
  QFile::copy(out(a), out(bad));
  prompts.log.clear();
  w->action_button_DropObject({bad});
  EXPECT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.opened().isEmpty());
}

// A length is recorded with its unit, so the step means the same size under another preference:
// 254 mm / 25.4 = 10.00 in, and 10 x 72 = 720 points.
TEST_F(ScaleDriver, RecordedLineAndReplayUnderInches) {
  const QString in = pages("a.pdf", 612, 792);
  start_recording();
  scale* w = open();
  w->s_width->setText("254");
  w->action_button_DropObject({in});
  // The whole text is pinned, including the order of the items, the empty values that are still
  // written and the four flags of sides, where the first one stands for sides(0).
  EXPECT_EQ(recorded(),
            "scale\n"
            "max~0|min~0|values~1|Percentage~0|p_width~|p_height~|s_width~254mm|s_height~|exact_size~0|crop_size~0|"
            "stretch_size~0|repeat_size~0|stretch_side~0|fill_color_picker~2|fill_col~0 0 0 0|sides~1,0,0,0|pg_no~\n");
  const double recorded_width = pdf_box(out(in), 1, "/MediaBox")->width();
  delete w;
  // With the first output gone, the width measured after the replay can come only from the
  // replayed job.
  QFile::remove(out(in));

  // The unit has to change before replay(), because loading the line is what converts 254mm into
  // the text of the field.
  Module1::pref_unit = "in";
  Module1::files = {in};
  scale* r = replay(
      "max~0|min~0|values~1|Percentage~0|p_width~|p_height~|s_width~254mm|s_height~|exact_size~0|crop_size~0|"
      "stretch_size~0|repeat_size~0|stretch_side~0|fill_color_picker~2|fill_col~0 0 0 0|sides~1,0,0,0|pg_no~");
  EXPECT_EQ(r->s_width->text(), "10.00");
  r->script_button->click();
  // The replay must match the recorded job far more closely than the 0.01 allowed against the
  // nominal 720, so the detour through inches may not shift the size.
  EXPECT_NEAR(pdf_box(out(in), 1, "/MediaBox")->width(), recorded_width, 1e-6);
  EXPECT_NEAR(recorded_width, 720, 0.01);
  EXPECT_EQ(Module1::files, QStringList({out(in)}));
}

// While Module1::wait is set, the script press does not run the job but offers RESUME. The next
// press of the action button takes the files already listed, clears the flag and closes the
// window.
TEST_F(ScaleDriver, AWaitingReplayResumesWithoutADialog) {
  const QString in = pages("a.pdf", 612, 792);
  Module1::files = {in};
  Module1::wait = true;
  scale* w = replay("s_width~100mm");
  w->script_button->click();  // the timer's press
  EXPECT_EQ(w->action_button->text(), "RESUME");
  EXPECT_FALSE(QFile::exists(out(in)));
  w->action_button_Action();
  EXPECT_TRUE(prompts.log.filter("open: ").isEmpty()) << "no file dialog";
  EXPECT_TRUE(QFile::exists(out(in)));
  EXPECT_FALSE(Module1::wait);
  EXPECT_EQ(scale::existing(), nullptr) << "the window closed itself";
  EXPECT_EQ(Module1::files, QStringList({out(in)}));
}

TEST_F(ScaleDriver, EverySettingRoundTrips) {
  const std::function<void(scale*)> setups[] = {
      [](scale* w) {
        w->s_width->setText("100");
        w->repeat_size->setChecked(true);
        w->sides(3)->setChecked(true);
        // Typed after sides(3) is ticked, because choosing that button writes its own "1" into the
        // field. The one-page input still has page 1 in this list, so the job runs.
        w->pg_no->setText("1,5-10");
        {
          // "Custom" as the dialog would leave it, without showing the dialog.
          const QSignalBlocker quiet(w->fill_color_picker);
          w->fill_color_picker->setCurrentIndex(9);
        }
        w->fill_col->setText("0.1 0.2 0.3 0.4");
      },
      [](scale* w) {
        w->Percentage->setChecked(true);
        w->p_height->setText("40");
        w->stretch_side->setChecked(true);
        w->sides(2)->setChecked(true);
      },
      [](scale* w) {
        w->Percentage->setChecked(true);
        w->p_width->setText("80");
        w->p_height->setText("60");
        // Two percentages tick the exact fit by themselves; ticking crop afterwards replaces it,
        // as the fits exclude each other.
        w->crop_size->setChecked(true);
      },
      [](scale* w) {
        w->s_width->setText("210");
        w->s_height->setText("297");
        w->stretch_size->setChecked(true);
        w->fill_color_picker->set_color("Random");
      },
      [](scale* w) { w->min->setChecked(true); },
  };
  const QString in = pages("a.pdf", 612, 792);
  for (const auto& setup : setups) {
    Module1::run_mode.clear();
    scale* w = open();
    setup(w);
    start_recording();
    Module1::files = {in};
    w->do_action();
    // Read after the run, since do_action can write into the size fields itself, as it does for
    // the largest page and for percentages.
    const QString want = settings(w);
    // Section 0 is the step name "scale" and section 1 its settings line, so each round relies on
    // a recording that starts afresh.
    const QString line = recorded().section('\n', 1, 1);
    delete w;

    Module1::files.clear();  // the replayed window waits: nothing runs
    scale* r = replay(line);
    EXPECT_EQ(settings(r).toStdString(), want.toStdString()) << line.toStdString();
    delete r;
  }
}

TEST_F(ScaleDriver, OlderStepLinesStillLoad) {
  // The example line of the step's format.
  scale* w = replay("max~0|min~0|values~1|Percentage~0|s_width~210|s_height~297|exact_size~1|crop_size~0|"
                    "stretch_size~0|fill_color_picker~2|fill_col~0 0 0 0|sides~0,0,0,1|pg_no~1,5-10");
  // A length without a unit stays as written, and items absent from the line, such as repeat_size,
  // do not hinder the loading.
  EXPECT_EQ(w->s_width->text(), "210");
  EXPECT_EQ(w->s_height->text(), "297");
  EXPECT_TRUE(w->exact_size->isChecked());
  EXPECT_TRUE(w->sides(3)->isChecked());
  EXPECT_EQ(w->pg_no->text(), "1,5-10");
  EXPECT_EQ(w->fill_col->text(), "0 0 0 0");
  delete w;

  // A percentage job recorded before the percentages had items of their own; odd values are skipped.
  w = replay("MAX~0|values~0|Percentage~1|s_width~50|s_height~|fill_color_picker~2.7|sides~0,1,0,0,1|nokey~1");
  EXPECT_TRUE(w->Percentage->isChecked());
  // The line has Percentage~1 but no p_width item, so the 50 under s_width is taken as the width
  // percentage.
  EXPECT_EQ(w->p_width->text(), "50");
  EXPECT_EQ(w->p_height->text(), "");
  EXPECT_EQ(w->fill_color_picker->currentText(), "White");
  // The second of the five flags is the one that counts; the surplus fifth has no button to tick.
  EXPECT_TRUE(w->sides(1)->isChecked());
  delete w;

  w = replay("fill_color_picker~99");
  EXPECT_EQ(w->fill_color_picker->currentText(), "White") << "a row the chooser does not hold keeps its row";
}

TEST_F(ScaleDriver, RegisteredWithHelpThatNamesTheCaptions) {
  EXPECT_TRUE(window_registry::available("scale"));
  scale* w = open();
  EXPECT_EQ(w->open_dialog_title(), "Select PDF files to scale");
  const QString help = QString::fromUtf8(help_scale::text);
  // The help text must quote these captions literally, so rewording a button means rewording the
  // help with it.
  for (const QString& caption : {w->exact_size->text(), w->crop_size->text(), w->stretch_side->text(),
                                 w->action_button->text()})
    EXPECT_TRUE(help.contains(caption)) << caption.toStdString();
}
