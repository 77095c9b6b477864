// The scale writer end to end: pages placed as a viewer shows them, the page choice, the largest
// page under two units, percentages with the one-page fits, and what a printer sees of the output.
#include "scale_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"
#include "modules/pages/resize/resize_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Runs scaling jobs on fixture PDFs and examines the written file by its page boxes, the offsets
// in its page content and its rendered pixels. Each test sets the unit and the window's fields,
// puts the input into Module1::files and calls do_action, which writes next to the input under the
// name given by out(). Some tests run the same window again with changed settings, and the new
// output replaces the earlier one.
class ScaleWriter : public ScaleTest {};

// Gives one x, y offset per placed copy, in drawing order, so its length is also the number of
// copies.
QList<std::array<double, 2>> placed(const QString& path, int page) { return placements(pdf_page_content(path, page)); }

} // namespace

// The typed width applies to the page as a viewer shows it. A 612 x 792 page turned by 90 degrees
// is 792 wide on screen, so 306 means a factor of 306 / 792 there and not 306 / 612.
TEST_F(ScaleWriter, PagesArePlacedAsShown) {
  struct Case {
    const char* name;
    FixturePage page;
  } cases[3];
  cases[0].name = "rotate 90";
  cases[0].page.w = 612, cases[0].page.h = 792, cases[0].page.rotate = 90;
  cases[1].name = "rotate -90";
  cases[1].page.w = 612, cases[1].page.h = 792, cases[1].page.rotate = -90;
  cases[2].name = "crop box off the origin";
  // The crop box measures 662 - 50 = 612 by 852 - 60 = 792, so the visible page is US Letter, and
  // its offset of 50, 60 has to be taken out when it is placed.
  cases[2].page.w = 700, cases[2].page.h = 900, cases[2].page.crop = FixtureRect{50, 60, 662, 852};
  Module1::pref_unit = "pt";
  for (const Case& c : cases) {
    // The loop variable is a reference into the array, so the pointer difference is the index of
    // the case and gives each one its own file.
    const QString in = dir.file(QString("case%1.pdf").arg(&c - cases));
    ASSERT_TRUE(write_fixture(in, {c.page}));
    scale* w = open();
    w->s_width->setText("306");
    Module1::files = {in};
    w->do_action();
    const QString o = out(in);
    ASSERT_TRUE(QFile::exists(o)) << c.name;
    EXPECT_TRUE(qpdf_check(o)) << c.name;
    const PageRender before = render_pdf_page(in, 1);
    const PageRender after = render_pdf_page(o, 1);
    ASSERT_TRUE(before.ok() && after.ok()) << c.name;
    // Each corner marker of the page as shown lands in the same corner of the scaled page.
    EXPECT_NEAR(after.width_pt, 306, 0.01) << c.name;
    const double k = 306 / before.width_pt;
    // The sample points lie 3 points inside each corner, and multiplying by k finds the same spot
    // on the scaled page. A wrong turn or a lost offset would bring another colour there.
    for (auto [x, y] : {std::pair{3.0, 3.0}, {before.width_pt - 3, 3.0}, {3.0, before.height_pt - 3},
                        {before.width_pt - 3, before.height_pt - 3}})
      EXPECT_TRUE(color_near(after.at(x * k, y * k), before.at(x, y))) << c.name << " " << x << "," << y;
    delete w;
  }
}

// The crop box is 0.5 wide and 490 high. Scaled to a width of 306 it would give a page 490 x 612 =
// 299880 points high; the MediaBox gives 792 x 306 / 612 = 396.
TEST_F(ScaleWriter, ACropBoxUnderOnePointWideGivesWayToTheMediaBox) {
  FixturePage p;
  p.w = 612, p.h = 792, p.crop = FixtureRect{10, 10, 10.5, 500};
  const QString in = dir.file("thin.pdf");
  ASSERT_TRUE(write_fixture(in, {p}));
  Module1::pref_unit = "pt";
  scale* w = open();
  w->s_width->setText("306");
  Module1::files = {in};
  w->do_action();
  const auto box = pdf_box(out(in), 1, "/MediaBox");
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->width(), 306, 0.01);
  EXPECT_NEAR(box->height(), 396, 0.01);
  EXPECT_TRUE(qpdf_check(out(in)));
}

TEST_F(ScaleWriter, EvenPagesOnlyAndTheOutputOverwritten) {
  const QString in = pages("five.pdf", 612, 792, 5);
  {
    // The inner scope closes the file before the job runs, so the placeholder is complete on disk
    // and no longer held open.
    QFile old(out(in));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  scale* w = open();
  w->sides(1)->setChecked(true);
  w->s_width->setText("200");
  Module1::files = {in};
  w->do_action();
  EXPECT_EQ(prompts.messages(), QStringList({"Scaled five_scaled.pdf file created."}));
  EXPECT_EQ(pdf_page_count(out(in)), 5);
  // Odd pages are outside the choice and keep 612; even ones become 200 mm = 566.93 points wide.
  // The output still has all five pages.
  for (int p = 1; p <= 5; ++p)
    EXPECT_NEAR(pdf_box(out(in), p, "/MediaBox")->width(), p % 2 ? 612 : 566.93, 0.01) << p;
  EXPECT_EQ(w->action_button->text(), "Scale Pages");
}

TEST_F(ScaleWriter, ExactSizeBandsInTheChosenColour) {
  const QString in = pages("letter.pdf", 612, 792);
  scale* w = open();
  w->s_width->setText("210");
  w->s_height->setText("210");
  // Typing both sizes ticks the exact fit without a click.
  EXPECT_TRUE(w->exact_size->isChecked());
  w->fill_color_picker->set_color("Yellow");
  Module1::files = {in};
  w->do_action();
  const PageRender r = render_pdf_page(out(in), 1);
  // x = 30 lies in the left band, from 0 to 67.65, and x = 565 in the right one, from 527.63 to
  // 595.28.
  EXPECT_TRUE(color_near(r.at(30, 300), QColor(255, 255, 0)));
  EXPECT_TRUE(color_near(r.at(565, 300), QColor(255, 255, 0)));
  const auto xy = placed(out(in), 1);
  ASSERT_EQ(xy.size(), 1);
  EXPECT_NEAR(xy[0][0], 67.65, 0.01);
  EXPECT_EQ(xy[0][1], 0);

  w->fill_color_picker->set_color("White");
  w->do_action();
  EXPECT_FALSE(render_contains(render_pdf_page(out(in), 1), QColor(255, 255, 0)));
}

// Width and height are maximised separately: 612 comes from the Letter page and 841.89 from the A4
// page, so the target matches neither page.
TEST_F(ScaleWriter, LargestPageIsExactUnderAnyUnit) {
  FixturePage letter, a4;
  letter.w = 612, letter.h = 792;
  a4.w = 595.28, a4.h = 841.89;
  const QString in = dir.file("mixed.pdf");
  ASSERT_TRUE(write_fixture(in, {letter, a4}));
  for (const char* unit : {"mm", "in"}) {
    Module1::pref_unit = unit;
    scale* w = open();
    w->max->setChecked(true);
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(w->s_width->text(), QString(unit) == "mm" ? "215.900" : "8.500");
    for (int p : {1, 2}) {
      const auto box = pdf_box(out(in), p, "/MediaBox");
      EXPECT_NEAR(box->width(), 612, 0.001) << unit;
      // The tolerance is tighter than the displayed text allows. In inches the height is 841.89 /
      // 72 = 11.6929, shown with three decimals as 11.693, and that text would give 841.896. The
      // job must therefore work from the unrounded size.
      EXPECT_NEAR(box->height(), 841.89, 0.001) << unit;
    }
    const auto l = placed(out(in), 1), a = placed(out(in), 2);
    ASSERT_EQ(l.size(), 1);
    ASSERT_EQ(a.size(), 1);
    EXPECT_NEAR(l[0][1], 24.945, 0.01) << unit;
    EXPECT_NEAR(a[0][0], 8.36, 0.01) << unit;
    delete w;
  }
}

TEST_F(ScaleWriter, PercentagesKeepTheFitTheUserChose) {
  const QString in = pages("letter.pdf", 612, 792);
  scale* w = open();
  w->Percentage->setChecked(true);
  w->p_width->setText("50");
  Module1::files = {in};
  w->do_action();
  auto box = pdf_box(out(in), 1, "/MediaBox");
  EXPECT_NEAR(box->width(), 306, 0.001);
  EXPECT_NEAR(box->height(), 396, 0.001);
  // The size field ends up holding the percentage itself, not the length of 306 points it stands
  // for.
  EXPECT_EQ(w->s_width->text(), "50");

  // Crop stays crop: 50 % wide and 25 % high covers the target and cuts the top and bottom.
  w->p_height->setText("25");
  w->crop_size->setChecked(true);
  w->do_action();
  EXPECT_TRUE(w->crop_size->isChecked());
  box = pdf_box(out(in), 1, "/MediaBox");
  EXPECT_NEAR(box->width(), 306, 0.001);
  EXPECT_NEAR(box->height(), 198, 0.001);
  // The larger factor, 0.5, makes the page 306 x 396 on a sheet 198 high, so it starts at (198 -
  // 396) / 2 = -99 and loses 99 points at either end.
  EXPECT_EQ(placed(out(in), 1), (QList<std::array<double, 2>>{{0, -99}}));

  // Repeat with a width percentage alone draws its copies: 250 % holds two whole pages.
  w->p_height->setText("");
  w->p_width->setText("250");
  w->repeat_size->setChecked(true);
  w->do_action();
  // 250 % is taken from the input's 612, not from the 306 of the earlier output. A third copy
  // would need 3 x 612 = 1836 points, so two are drawn and the rest stays empty.
  EXPECT_NEAR(pdf_box(out(in), 1, "/MediaBox")->width(), 1530, 0.001);
  EXPECT_EQ(placed(out(in), 1), (QList<std::array<double, 2>>{{0, 0}, {612, 0}}));
}

TEST_F(ScaleWriter, ASelectionWithoutAPageIsRefusedAndWritesNothing) {
  const QString in = pages("five.pdf", 612, 792, 5);
  // None of these lists holds a page of the five: one runs backwards, one lies before the first
  // page and one after the last.
  for (const char* selection : {"6-4", "0", "9"}) {
    scale* w = open();
    prompts.log.clear();
    // Ticked before the list is typed, since choosing this button puts "1" into the field.
    w->sides(3)->setChecked(true);
    w->pg_no->setText(selection);
    w->s_width->setText("200");
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(prompts.messages(), QStringList({QString("No page of the file is selected by \"%1\".").arg(selection)}));
    EXPECT_FALSE(QFile::exists(out(in))) << selection;
    // This refusal happens per file, and with no output to hand on the list ends up empty.
    EXPECT_TRUE(Module1::files.isEmpty());
    delete w;
  }
  // One page on a one-page file: "Even" holds none.
  const QString one = pages("one.pdf", 612, 792, 1);
  scale* w = open();
  prompts.log.clear();
  w->sides(1)->setChecked(true);
  w->s_width->setText("200");
  Module1::files = {one};
  w->do_action();
  // For a page button the message quotes its caption in place of a typed list.
  EXPECT_EQ(prompts.messages(), QStringList({"No page of the file is selected by \"Even\"."}));
  EXPECT_FALSE(QFile::exists(out(one)));
}
