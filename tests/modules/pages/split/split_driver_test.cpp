// The splitting job and its script step: the blank-part check of a drop, messages for one and
// several files and a failure among them, unit rows, and steps recorded and replayed.
#include "split_test_support.h"

#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

namespace {

using SplitDriver = SplitTest;

} // namespace

// Expectations read the scripted prompter's log, which keeps growing, so it is cleared between
// runs; otherwise the messages of an earlier run would count in the next comparison.
TEST_F(SplitDriver, BlankPartsMessagesAndAFailureAmongTheFiles) {
  const QString a = pages("a.pdf", 1);
  split* w = open();
  w->val_type_button(2)->setChecked(true);
  w->add_part_Action();
  w->add_part_Action();  // "?", "?"
  // Two "?" rows cannot both be the one remainder, so the drop stops with the message before an
  // output file exists.
  w->action_button->files_dropped({a});
  EXPECT_EQ(prompts.messages(), QStringList({"Only one blank part allowed."}));
  EXPECT_FALSE(QFile::exists(out(a)));
  prompts.log.clear();
  // The answer has to be queued before the action asks for it. Both "?" rows are still in the
  // list, so this run also shows that the dialog path goes ahead where the drop was refused.
  prompts.open_answers << QStringList{a};
  w->action_button_Action();  // the dialog path runs
  EXPECT_EQ(prompts.messages(), QStringList({"Split a_split.pdf file created."}));
  EXPECT_EQ(pdf_page_count(out(a)), 1);
  EXPECT_EQ(prompts.log.first(), "open: Select PDF files to split");

  const QString b = dir.file("b.pdf");
  ASSERT_TRUE(write_damaged_pdf(b));
  const QString c = pages("c.pdf", 2);
  prompts.log.clear();
  Module1::view_imposed = true;
  w->val_type_button(0)->setChecked(true);
  // The damaged file sits in the middle on purpose: c can only be split if the job carries on
  // after b fails. The failure is reported at once, and the closing message counts just the two
  // files that worked.
  w->action_button->files_dropped({a, b, c});
  ASSERT_EQ(prompts.messages().size(), 2);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open b.pdf\r"));
  EXPECT_EQ(prompts.messages()[1], "2 split files created.");
  // The list keeps the input paths here, less the one that failed. With viewing switched on, one
  // output is opened, that of the last file.
  EXPECT_EQ(Module1::files, QStringList({a, c}));
  EXPECT_EQ(prompts.opened(), QStringList({out(c)}));
  EXPECT_EQ(w->action_button->text(), "Split Pages");
  EXPECT_EQ(w->pdf_file->text(), "");

  // An entry without a file ends the job there, silently.
  prompts.log.clear();
  // The previous run left this output behind; without removing it the final check could not tell
  // whether c was reached.
  QFile::remove(out(c));
  Module1::files = {a, QString(), c};
  // Called directly with the list preset, so neither the dialog nor the drop check takes part. The
  // file a comes before the empty entry, yet even its closing message is left out.
  w->do_action();
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_FALSE(QFile::exists(out(c)));
}

// Expected rows are in mm: 1in and 72pt both become 25.40, and 2CM shows that the case of the
// suffix does not matter. "?" and the bare 50 keep their text. The lengths add up to 130.8 of the
// 210 mm width, so the remainder still has a size and all six rows give a page.
TEST_F(SplitDriver, UnitRowsAreConvertedBeforeTheFirstFile) {
  const QString a = pages("a.pdf", 1, 595.28, 841.89);
  split* w = open();
  w->val_type_button(2)->setChecked(true);
  for (const char* r : {"10mm", "1in", "2CM", "72pt", "?", "50"}) {
    w->add_part_Action();
    w->set_part_text(w->part_rows().size() - 1, r);
  }
  Module1::files = {a};
  w->do_action();
  EXPECT_EQ(w->part_rows(), QStringList({"10.00", "25.40", "20.00", "25.40", "?", "50"}));
  EXPECT_EQ(pdf_page_count(out(a)), 6);
  EXPECT_NEAR(pdf_box(out(a), 4, "/MediaBox")->width(), 72, 0.01);
}

TEST_F(SplitDriver, StepsAreWrittenWithUnitsAndReplayTheRecordedJob) {
  const QString a = pages("a.pdf", 1, 595.28, 841.89);
  split* w = open();
  start_recording();
  w->val_type_button(2)->setChecked(true);
  w->add_part_Action();
  w->add_part_Action();
  w->set_part_text(0, "100");
  w->olap->setText("3.00");
  w->action_button->files_dropped({a});
  const QString text = recorded();
  // A group of buttons is written as one 0 or 1 for each button in index order, so 0,0,1 means
  // button 2. Lengths carry the unit in force, while "?" and the font size go without one.
  EXPECT_EQ(text,
            "split\nhor_ver~1,0|direction~1,0|val_type_button~0,0,1|parts~100mm,?|cover~0|olap~3.00mm|font_size~10|"
            "margin~0mm|desc~|sides~0,0,1,0|pg_no~|ignore_other_pages~0\n");
  // With recording on, the list holds the output after the job, not the input as in the first
  // test: this width is about 292 pt, not 595.28. It is read now to compare with the replay under
  // inches.
  const double first_w = pdf_box(Module1::files[0], 1, "/MediaBox")->width();
  delete w;

  // Read back into a fresh window: every control as recorded.
  const QString line = text.section('\n', 1, 1);
  split* r = replay(line);
  EXPECT_TRUE(r->val_type_button(2)->isChecked());
  EXPECT_EQ(r->part_rows(), QStringList({"100", "?"}));
  // The recorded step has no field for the count; it follows from the two rows.
  EXPECT_EQ(r->split_into->text(), "2");
  EXPECT_EQ(r->olap->text(), "3.00");
  EXPECT_EQ(r->margin->text(), "0");
  EXPECT_TRUE(r->sides(2)->isChecked());
  delete r;

  // The same step without units reads as before.
  r = replay("hor_ver~1,0|direction~1,0|val_type_button~0,0,1|parts~100,?|cover~0|olap~3.00|font_size~10|margin~0|"
             "desc~|sides~0,0,1,0|pg_no~|ignore_other_pages~0");
  EXPECT_EQ(r->part_rows(), QStringList({"100", "?"}));
  EXPECT_EQ(r->olap->text(), "3.00");
  delete r;

  // Replayed under inches it cuts the same sizes.
  QFile::remove(out(a));
  // The unit has to change before the replay, because the rows are converted for display while the
  // step is read.
  Module1::pref_unit = "in";
  Module1::files = {a};
  r = replay(line);
  EXPECT_EQ(r->part_rows(), QStringList({"3.94", "?"}));  // shown in inches; cut at the recorded 100 mm
  r->script_button_Action();
  // The shown 3.94 in would be 283.68 pt, against 283.46 pt for 100 mm, so this exact comparison
  // fails if the cut is taken from the displayed text.
  EXPECT_DOUBLE_EQ(pdf_box(out(a), 1, "/MediaBox")->width(), first_w);
  EXPECT_NEAR(first_w, 100 / 25.4 * 72 + 3 / 25.4 * 72, 0.02);
  Module1::pref_unit = "mm";

  // A dropped row and a recorded margin come back as recorded; odd steps change nothing odd.
  r = replay("val_type_button~1,0,0|parts~1,-1,1|margin~0mm|desc~[page]|sides~0,0,1,0,1|HOR_VER~0,1");
  EXPECT_EQ(r->part_rows(), QStringList({"1", "-1", "1"}));
  EXPECT_EQ(r->split_into->text(), "3");
  // Entering a stamp text over a margin of 0 normally raises it to 5.00; in a replay the recorded
  // 0 has to win.
  EXPECT_EQ(r->margin->text(), "0");
  EXPECT_EQ(r->desc->text(), "[page]");
  // The key was given in capitals, so keys match in either case. The fifth value of sides has no
  // button and is passed over.
  EXPECT_TRUE(r->hor_ver(1)->isChecked());
  EXPECT_TRUE(r->sides(2)->isChecked());
  delete r;
  // A "|" separates fields, so inside a text it is written as the escape character followed by
  // "p". The empty parts field clears the two rows a window opens with.
  r = replay("parts~|desc~a\x1bpb");
  EXPECT_TRUE(r->part_rows().isEmpty());
  EXPECT_EQ(r->desc->text(), "a|b");
}

TEST_F(SplitDriver, ReplayWaitsWithoutFilesAndResumes) {
  const QString a = pages("a.pdf", 1);
  Module1::files = {a};
  Module1::wait = true;
  // The window may be gone once the resumed job ends; the guarded pointer then turns null, which
  // keeps the visibility check and the later delete valid.
  QPointer<split> w = replay("val_type_button~1,0,0");
  w->script_button_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  // The same button now continues the held job instead of asking for files. Afterwards the list
  // holds the output in place of the input, and no closing message is shown.
  w->action_button_Action();
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_EQ(Module1::files, QStringList({out(a)}));
  EXPECT_TRUE(prompts.messages().isEmpty());
  delete w;
  // The wait flag is already off here, so the empty list alone is what keeps the window open.
  Module1::files.clear();
  w = replay("val_type_button~1,0,0");
  w->script_button_Action();
  EXPECT_TRUE(w->isVisible());
}
