// A step's lengths keep their recorded size whatever unit the window is in: the reader of recorded
// lengths as a table, then every window that records lengths replaying one step under its recorded
// unit and under another, writing the same bytes.
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/blank_pdf/blank_pdf.h"
#include "modules/pages/join/join.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/scale/scale.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text_test_support.h"
#include "shared/controls/measure.h"
#include "shared/script_step.h"
#include "support/module_test.h"
#include "support/pdf_probe.h"

#include <QLineEdit>

#include <functional>

namespace {

// Recorded points are rounded to two decimals, and the shown number follows from that length in
// the unit in force: 12.50mm is 12.5 * 72 / 25.4 = 35.43 pt, shown under inches as 35.43 / 72 =
// 0.49.
TEST(ReplayedLength, RecordedLengthsInPointsAndAsShown) {
  const struct {
    const char* pref;
    const char* value;
    // Whether commas separate several values. With it "10,20mm" gives both numbers the closing
    // unit; without it only the first number is taken, still in millimetres.
    bool list;
    // nullopt stands for a value that carries no unit of its own, which shown_length then gives
    // back unchanged.
    std::optional<QList<double>> points;
    const char* shown;
  } cases[] = {
      {"in", "12.50mm", false, QList<double>{35.43}, "0.49"},
      {"in", "3.70mm", false, QList<double>{10.49}, "0.15"},
      {"pt", "1.00mm", false, QList<double>{2.83}, "2.83"},
      {"in", "1.25cm", false, QList<double>{35.43}, "0.49"},
      {"mm", "12.50mm", false, QList<double>{35.43}, "12.50"},
      {"mm", "12.5mm", false, QList<double>{35.43}, "12.50"},
      {"in", "-2.00MM", false, QList<double>{-5.67}, "-0.08"},
      {"in", "10,20mm", true, QList<double>{28.35, 56.69}, "0.39,0.79"},
      {"in", "10,20mm", false, QList<double>{28.35}, "0.39"},
      {"in", "12.5", false, std::nullopt, "12.5"},  // older steps: a number in the unit in force
      {"in", "Auto", false, std::nullopt, "Auto"},
      {"in", "", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The preferred unit is shared static state, so it is set for each case before the two calls.
    // It may change what is shown, but not the points: 12.50mm is 35.43 under both inches and
    // millimetres.
    Module1::pref_unit = c.pref;
    EXPECT_EQ(script_step::recorded_points(c.value, c.list), c.points) << c.value;
    EXPECT_EQ(script_step::shown_length(c.value, {2, c.list, false}), c.shown) << c.value << " " << c.pref;
  }
  Module1::pref_unit = "mm";
  EXPECT_EQ(script_step::shown_length("12.5mm", {2, false, true}), "12.5");  // as written in its own unit
  // Three decimals ask for more than rounded points can give: 0.1 mm is 0.28 pt at two decimals,
  // which would come back as 0.099 instead of 0.100.
  EXPECT_EQ(script_step::shown_length("0.1mm", {3}), "0.100");
  Module1::pref_unit = "in";
  EXPECT_EQ(script_step::shown_length("0.1mm", {3}), "0.004");
}

// The field remembers the recorded length together with the text shown for it, and length_points
// uses that length only while the text matches. Otherwise it converts the field's number from the
// preferred unit.
TEST(ReplayedLength, AFieldStandsForTheRecordedLengthOnlyWhileItShowsIt) {
  Module1::pref_unit = "in";
  // The plain line edit and the measure field have to behave alike, so the same steps run on both.
  for (bool measured : {false, true}) {
    std::unique_ptr<QLineEdit> f(measured ? new measure : new QLineEdit);
    script_step::set_length(f.get(), "12.50mm");
    EXPECT_EQ(f->text(), "0.49");
    // Reading the shown number back would give 0.49 * 72 = 35.28, so 35.43 proves that the
    // recorded length is used.
    EXPECT_DOUBLE_EQ(script_step::length_points(f.get()), 35.43);
    f->setText("0.5");  // typed over: the field's own number counts
    EXPECT_DOUBLE_EQ(script_step::length_points(f.get()), 36);
    f->setText("0.49");  // showing what was set again, it stands for the recorded length again
    // What counts is the text as it is now, not whether it was edited in between.
    EXPECT_DOUBLE_EQ(script_step::length_points(f.get()), 35.43);
    script_step::set_length(f.get(), "0.25");  // a later value without a unit forgets the recorded one
    EXPECT_DOUBLE_EQ(script_step::length_points(f.get()), 18);
    EXPECT_FALSE(script_step::replayed_points(f.get()));
  }
  // The unit outlives this test, so millimetres are put back for the tests that follow.
  Module1::pref_unit = "mm";
}

// Each case: the unit the step was recorded in and the other unit it is replayed under.
const struct UnitPair {
  const char* recorded;
  const char* other;
} kUnitPairs[] = {{"mm", "in"}, {"cm", "in"}, {"mm", "pt"}};

// A length of `mm` millimetres written as a step records it in `unit`.
QString length_in(double mm, const QString& unit) {
  // Only centimetres are rescaled; another unit would keep the millimetre number under a wrong
  // name, so the recorded side of kUnitPairs must stay mm or cm. Two decimals hold 3.7 mm exactly
  // as 0.37cm.
  const double v = unit == "cm" ? mm / 10 : mm;
  return Module1::format_fixed(v, 2) + unit;
}

// Fixture for one window class W. expect_same_output first lets the window write out its full
// step, then replays that one line under both units and compares the files. The unit, script
// files, run mode and window list are statics of Module1, so each helper clears up what it opened
// before the next window is made.
template <class W>
class ReplayedUnits : public ModuleTest<W> {
protected:
  // Replays the step in a fresh window under `unit`, runs the job on `input` (the window's own
  // action unless `run` is given) and gives the bytes written at `output`.
  QByteArray replayed_job(const QString& unit, const QString& line, const QString& input, const QString& output,
                          const std::function<void(W*)>& run = {}) {
    // Set before replay(), so that the step is read with this unit in force.
    Module1::pref_unit = unit;
    // Both runs write to the same path. A file left by the first would otherwise pass for the
    // output of a second run that wrote nothing.
    QFile::remove(output);
    W* w = this->replay(line);
    Module1::files = input.isEmpty() ? QStringList() : QStringList{input};
    if (run)
      run(w);
    else
      w->do_action();
    Module1::script_file.close();
    Module1::run_mode.clear();
    // The job may have closed its own window, so w is not used again; existing() tells whether one
    // is still there to delete.
    if (W* open = W::existing()) delete open;
    Module1::openwindows.clear();
    QFile f(output);
    // A missing output gives empty bytes, which expect_same_output rejects for the first run and
    // finds unequal for the second.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // For every unit pair: the step recorded in one unit (`line_in` gives it for a unit) writes the
  // same file when replayed under the other.
  void expect_same_output(const std::function<QString(const QString&)>& line_in, const QString& input,
                          const QString& output, const std::function<void(W*)>& run = {}) {
    for (const UnitPair& p : kUnitPairs) {
      // The replayed line is the one the window itself wrote, so lengths that line_in leaves out
      // are recorded and compared too.
      const QString line = full_step(p.recorded, line_in(p.recorded));
      const QByteArray own = replayed_job(p.recorded, line, input, output, run);
      // Two empty results would compare equal, so the first run must have written something.
      ASSERT_FALSE(own.isEmpty()) << line.toStdString() << "\n" << this->prompts.log.join('\n').toStdString();
      EXPECT_TRUE(line.contains(p.recorded)) << line.toStdString();
      // Checked here because the second replay removes and rewrites the same path.
      EXPECT_TRUE(qpdf_check(output));
      const QByteArray other = replayed_job(p.other, line, input, output, run);
      // Compared inside EXPECT_TRUE, so a failure prints the units and the step instead of the
      // bytes of two PDFs.
      EXPECT_TRUE(own == other) << p.recorded << " -> " << p.other << ": " << line.toStdString();
    }
    Module1::pref_unit = "mm";
  }

  // The whole step a window records under `unit` once `partial` is set: every length with its unit.
  QString full_step(const QString& unit, const QString& partial) {
    Module1::pref_unit = unit;
    W* w = this->replay(partial);
    // The replay script is closed before recording starts, so that write_script() works on the new
    // recording only.
    Module1::script_file.close();
    this->start_recording();
    w->write_script();
    Module1::run_mode.clear();
    // No job has run on this window, so it is still open and is deleted directly.
    delete w;
    Module1::openwindows.clear();
    // A recorded step is two lines, the module's name and then its parameters; section 1 is the
    // second of them.
    return this->recorded().section(QLatin1Char('\n'), 1, 1);
  }

  QString pages(const QString& name, int count, double w, double h) { return this->plain_pages(name, count, w, h); }
};

// TEST_F needs a plain class name, so each window's instance of the template gets a named
// subclass.
class BlankPdfUnits : public ReplayedUnits<blank_pdf> {};
TEST_F(BlankPdfUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString out = dir.file("blank.pdf");
  expect_same_output(
      [](const QString& u) {
        return "page_width~" + length_in(320, u) + "|page_height~" + length_in(475, u) + "|page_nos~2";
      },
      QString(), out, [this, &out](blank_pdf* w) {
        // The window asks where to save, so one answer is queued for each run, before the action
        // that uses it.
        prompts.save_answers << out;
        w->do_action();
      });
  // 320 mm is 907.087 pt and 475 mm is 1346.457 pt. The tight tolerance demands the values rounded
  // to two decimals, here from the last run, recorded in millimetres and replayed under points.
  EXPECT_NEAR(pdf_box(out, 1, "/MediaBox")->urx, 907.09, 1e-9);
  EXPECT_NEAR(pdf_box(out, 1, "/MediaBox")->ury, 1346.46, 1e-9);
}

class TileUnits : public ReplayedUnits<tile> {};
TEST_F(TileUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  // The page is 420 x 297 mm, larger than the 297 x 210 mm given as sh_wd and sh_ht.
  const QString in = pages("big.pdf", 1, 1190.55, 841.89);
  expect_same_output(
      [](const QString& u) {
        // Lengths such as 3.7 mm show up a loss: it is 10.49 pt, but its shown 0.15 in read back
        // would be 10.80 pt and change the file.
        return "sh_wd~" + length_in(297, u) + "|sh_ht~" + length_in(210, u) + "|prt_wd~" + length_in(287.5, u) +
               "|prt_ht~" + length_in(200.3, u) + "|overlap~" + length_in(3.7, u) + "|info_space~" + length_in(12.5, u);
      },
      in, dir.file("big_tile.pdf"));
}

class ScaleUnits : public ReplayedUnits<scale> {};
TEST_F(ScaleUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("p.pdf", 2, 595.28, 841.89);
  expect_same_output(
      [](const QString& u) {
        // The 1 mm height is 2.83 pt; taken from its shown 0.04 in it would be 2.88 pt.
        return "max~0|min~0|values~1|Percentage~0|s_width~" + length_in(203.7, u) + "|s_height~" + length_in(1, u) +
               "|exact_size~1";
      },
      in, dir.file("p_scaled.pdf"));
}

class ResizeUnits : public ReplayedUnits<resize> {};
TEST_F(ResizeUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("p.pdf", 2, 595.28, 841.89);
  expect_same_output(
      [](const QString& u) {
        return "as_bleed~0|set_size~0|topm~" + length_in(12.5, u) + "|leftm~" + length_in(3.7, u) + "|rightm~" +
               length_in(1, u) + "|bottomm~" + length_in(12.5, u);
      },
      in, dir.file("p_resized.pdf"));
}

class JoinUnits : public ReplayedUnits<join> {};
TEST_F(JoinUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("p.pdf", 4, 300, 400);
  expect_same_output(
      [](const QString& u) {
        return "jpages~2|gutter~" + length_in(3.7, u) + "|bleed~" + length_in(1, u) + "|cut_marks~" + length_in(12.5, u);
      },
      in, dir.file("p_joined.pdf"));
}

class SplitUnits : public ReplayedUnits<split> {};
TEST_F(SplitUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("p.pdf", 1, 600, 400);
  expect_same_output(
      [](const QString& u) {
        // Here parts has a unit on each number and ends in "?", an item that is no length.
        return "val_type_button~0,0,1|parts~" + length_in(12.5, u) + "," + length_in(103.7, u) + ",?|olap~" +
               length_in(3.7, u) + "|margin~" + length_in(1, u);
      },
      in, dir.file("p_split.pdf"));
}

class AddTextUnits : public ReplayedUnits<add_text> {
protected:
  void SetUp() override {
    // The override hides the base version, which must be called by name or the fixture would go
    // without its set-up.
    ReplayedUnits<add_text>::SetUp();
    use_test_fonts();
  }
};
TEST_F(AddTextUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("p.pdf", 1, 595.28, 841.89);
  expect_same_output(
      [](const QString& u) {
        return "prefix_text~Job|p_x~" + length_in(12.5, u) + "|p_y~" + length_in(103.7, u) + "|p_lead~" +
               length_in(3.7, u) + "|p_kern~" + length_in(1, u) + "|font_family~Helvetica|font_type~0";
      },
      in, dir.file("p_text.pdf"));
}

class CentrePinUnits : public ReplayedUnits<centre_pin> {};
TEST_F(CentrePinUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("book.pdf", 8, 300, 400);
  expect_same_output(
      [](const QString& u) {
        // cut_marks is a bare number here, while the join step gives a length under the same key.
        return "hor~1,0|bleed~" + length_in(3.7, u) + "|extra~" + length_in(12.5, u) + "|thick~" + length_in(1, u) +
               "|cut_marks~1";
      },
      in, dir.file("book_imposed.pdf"));
}

class SingleCopyUnits : public ReplayedUnits<single_copy> {};
TEST_F(SingleCopyUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  // Six pages of 90 x 55 mm, as many as the places of rows~2 by columns~3.
  const QString in = pages("cards.pdf", 6, 255.12, 155.91);
  expect_same_output(
      [](const QString& u) {
        // xg is a list with one unit at its end, "3.70,12.50mm" or "0.37,1.25cm". Its first number
        // gets no unit from length_in and so has to be scaled by hand.
        return "auto~0|sh_wd~" + length_in(320, u) + "|sh_ht~" + length_in(450, u) + "|prt_wd~" + length_in(303.7, u) +
               "|prt_ht~" + length_in(437.5, u) + "|bleed~" + length_in(1, u) + "|xg~" +
               Module1::format_fixed(u == "cm" ? 0.37 : 3.7, 2) + "," + length_in(12.5, u) + "|yg~" +
               length_in(3.7, u) + "|cut_marks~1|rows~2|columns~3|no_pg~1|duplex~0";
      },
      in, dir.file("cards_single.pdf"), [&in](single_copy* w) {
        // write_pdf() is called directly in place of do_action(), so the input path is set first.
        w->pdf_in = in;
        EXPECT_TRUE(w->write_pdf());
      });
}

class UpsUnits : public ReplayedUnits<ups> {};
TEST_F(UpsUnits, ReplayedUnderAnotherUnitWritesTheSameFile) {
  const QString in = pages("cards.pdf", 6, 255.12, 155.91);
  expect_same_output(
      [](const QString& u) {
        // xg is a single length here, unlike the list in the single_copy step.
        return "auto~0|sh_wd~" + length_in(320, u) + "|sh_ht~" + length_in(450, u) + "|prt_wd~" + length_in(303.7, u) +
               "|prt_ht~" + length_in(437.5, u) + "|bleed~" + length_in(1, u) + "|xg~" + length_in(3.7, u) + "|yg~" +
               length_in(12.5, u) + "|cut_marks~1";
      },
      in, dir.file("cards_ups.pdf"));
}

}  // namespace
