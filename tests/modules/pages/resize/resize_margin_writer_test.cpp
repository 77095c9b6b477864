// The margin writer end to end: the window set as a user would, a drop, and the output looked at
// as a printer would (boxes, renders, content, fonts, qpdf --check).
#include "resize_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "support/pdf_probe.h"
#include "support/content_reader.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The fill tests look for this colour in the rendered page, so it has to match what the picker's
// "Yellow" paints.
const QColor kYellow(255, 255, 0);

// Works in the margin mode the window opens in. The unit is pt, set by the base class, so a margin
// of "10" moves the page by 10 points and the expected sizes are plain sums.
class ResizeMargins : public ResizeTest {
protected:
  // The order is left, right, top, bottom. An empty text leaves that field empty, which the job
  // takes as no margin.
  resize* margins(const char* l, const char* r, const char* t, const char* b) {
    resize* w = open();
    w->leftm->setText(l);
    w->rightm->setText(r);
    w->topm->setText(t);
    w->bottomm->setText(b);
    return w;
  }
  // Cuts the last four characters, so the input name must end in ".pdf".
  static QString out(const QString& in) { return in.chopped(4) + "_resized.pdf"; }
};

} // namespace

TEST_F(ResizeMargins, MarginsAddFilledSpaceAroundThePage) {
  const QString in = pages("m.pdf", 600, 800);
  resize* w = margins("10", "20", "30", "40");
  w->fill_color_picker->set_color("Yellow");
  // The drop starts the job at once, so all fields have to be set before it.
  drop(w, {in});
  const QString o = out(in);
  ASSERT_TRUE(QFile::exists(o));
  EXPECT_EQ(prompts.messages(), QStringList({"Resized m_resized.pdf file created."}));
  const auto box = pdf_box(o, 1, "/MediaBox");
  ASSERT_TRUE(box);
  // 10 + 600 + 20 = 630 wide and 30 + 800 + 40 = 870 high.
  EXPECT_NEAR(box->width(), 630, 0.01);
  EXPECT_NEAR(box->height(), 870, 0.01);
  EXPECT_TRUE(qpdf_check(o));

  const PageRender r = render_pdf_page(o, 1);
  ASSERT_TRUE(r.ok());
  // Points are measured from the bottom left. The strips are x 0 to 10, x 610 to 630, y 0 to 40
  // and y 840 to 870, and each sample lies inside one of them.
  EXPECT_TRUE(color_near(r.at(5, 435), kYellow)) << "left fill";
  EXPECT_TRUE(color_near(r.at(625, 435), kYellow)) << "right fill";
  EXPECT_TRUE(color_near(r.at(315, 20), kYellow)) << "bottom fill";
  EXPECT_TRUE(color_near(r.at(315, 855), kYellow)) << "top fill";
  // Both samples are 2 points inside the old page, whose corners now stand at (10, 40) and (610,
  // 840).
  EXPECT_TRUE(color_near(r.at(12, 42), fixture_colors::kBottomLeft)) << "page at (10, 40)";
  EXPECT_TRUE(color_near(r.at(608, 838), fixture_colors::kTopRight));
  EXPECT_EQ(placements(pdf_page_content(o, 1)), (QList<std::array<double, 2>>{{10, 40}}));
}

TEST_F(ResizeMargins, NegativeMarginCropsWithoutFill) {
  FixturePage p;
  p.w = 600;
  p.h = 800;
  // With 20 points cropped from the left, 10 of the marker's 30 remain, so x 8 hits it and x 12
  // misses it.
  p.marker_size = 30;
  const QString in = dir.file("crop.pdf");
  ASSERT_TRUE(write_fixture(in, {p}));
  resize* w = margins("-20", "0", "", "");
  w->fill_color_picker->set_color("Yellow");
  drop(w, {in});
  const auto box = pdf_box(out(in), 1, "/MediaBox");
  ASSERT_TRUE(box);
  // 600 - 20 = 580, while the empty top and bottom fields leave the height at 800.
  EXPECT_NEAR(box->width(), 580, 0.01);
  EXPECT_NEAR(box->height(), 800, 0.01);
  const PageRender r = render_pdf_page(out(in), 1);
  EXPECT_TRUE(color_near(r.at(8, 5), fixture_colors::kBottomLeft));    // page x 28
  EXPECT_FALSE(color_near(r.at(12, 5), fixture_colors::kBottomLeft));  // page x 32: past the marker
  // Yellow was chosen in the window, yet a crop opens no new space that could show it.
  EXPECT_FALSE(render_contains(r, kYellow));
}

TEST_F(ResizeMargins, PageSelections) {
  // "Right,Left": left and right change places on even pages.
  const QString three = pages("three.pdf", 300, 400, 3);
  resize* w = margins("10", "30", "", "");
  // Comes before the page text, because choosing this button puts "1" into the field.
  w->sides(3)->setChecked(true);
  w->pg_no->setText("Right,Left");
  drop(w, {three});
  for (int page : {1, 2, 3}) {
    const auto xy = placements(pdf_page_content(out(three), page));
    ASSERT_EQ(xy.size(), 1);
    // The x offset is the margin at the left edge: 10 on pages 1 and 3, 30 on page 2. The width is
    // 300 + 10 + 30 = 340 either way.
    EXPECT_DOUBLE_EQ(xy[0][0], page == 2 ? 30 : 10) << page;
    EXPECT_NEAR(pdf_box(out(three), page, "/MediaBox")->width(), 340, 0.01);
  }

  // "1" on eleven pages: page 1 alone, page 11 untouched.
  const QString eleven = pages("eleven.pdf", 300, 400, 11);
  // The same window goes on with its margins of 10 and 30. Pages 10 and 11 also contain the digit
  // 1, so matching the selection as text would wrongly widen them.
  w->pg_no->setText("1");
  drop(w, {eleven});
  EXPECT_NEAR(pdf_box(out(eleven), 1, "/MediaBox")->width(), 340, 0.01);
  for (int page : {2, 10, 11}) EXPECT_NEAR(pdf_box(out(eleven), page, "/MediaBox")->width(), 300, 0.01) << page;
  // A page outside the selection is still placed as a form, but at the origin.
  EXPECT_EQ(placements(pdf_page_content(out(eleven), 11)), (QList<std::array<double, 2>>{{0, 0}}));
}

TEST_F(ResizeMargins, RotatedPageGetsItsMarginsOnTheEdgesShown) {
  // 450 shows as 90 and -90 as 270, so values outside 0 to 270 are covered too.
  for (int rotate : {90, 450, -90}) {
    // Adding 100 keeps the number in the name positive: rot190, rot550 and rot10.
    const QString in = pages(QString("rot%1.pdf").arg(rotate + 100), 600, 800, 1, rotate);
    resize* w = margins("10", "20", "30", "40");
    drop(w, {in});
    const QString o = out(in);
    const auto box = pdf_box(o, 1, "/MediaBox");
    ASSERT_TRUE(box);
    // The page shows as 800 x 600, so the margins give 800 + 10 + 20 = 830 by 600 + 30 + 40 = 670.
    EXPECT_NEAR(box->width(), 830, 0.01) << rotate;
    EXPECT_NEAR(box->height(), 670, 0.01) << rotate;
    EXPECT_FALSE(pdf_rotate(o, 1).value_or(0) % 360) << rotate;
    // Each corner of the page as shown lands at the same corner inside the margins.
    const PageRender before = render_pdf_page(in, 1);
    const PageRender after = render_pdf_page(o, 1);
    // Every sample moves by the left and bottom margins (10, 40), for example (798, 598) to (808,
    // 638).
    EXPECT_TRUE(color_near(after.at(12, 42), before.at(2, 2))) << rotate;
    EXPECT_TRUE(color_near(after.at(808, 42), before.at(798, 2))) << rotate;
    EXPECT_TRUE(color_near(after.at(12, 638), before.at(2, 598))) << rotate;
    EXPECT_TRUE(color_near(after.at(808, 638), before.at(798, 598))) << rotate;
    delete w;
  }
}

TEST_F(ResizeMargins, CutMarksAndCaption) {
  const QString in = pages("marks.pdf", 400, 500);
  resize* w = margins("20", "20", "20", "30");
  w->cut_mark_length->setText("10");
  // The letters g, j, p and q reach below the baseline, which the check on the lower page edge
  // needs.
  w->desc->setText("gjpq [page] [FILENAME]");
  drop(w, {in});
  const QString o = out(in);
  ASSERT_TRUE(QFile::exists(o));
  EXPECT_TRUE(qpdf_check(o));

  const ContentPaint paint = read_content(pdf_page_content(o, 1));
  ASSERT_EQ(paint.strokes.size(), 8u);
  const ContentSeg& first = paint.strokes[0];
  // The first mark starts 2.83 points left of the page edge at x 20 and runs 10 further out, from
  // 17.17 to 7.17, level with the page's bottom at y 30.
  EXPECT_NEAR(first.x1, 20 - 2.83, 0.01);
  EXPECT_NEAR(first.x2, 20 - 2.83 - 10, 0.01);
  EXPECT_NEAR(first.y1, 30, 0.01);
  // The page's top is at 30 + 500 = 530, and the last mark starts the same gap above it.
  EXPECT_NEAR(paint.strokes[7].y1, 530 + 2.83, 0.01);
  EXPECT_GT(first.width, 0);

  const QList<TextWord> words = pdf_words(o, 1);
  ASSERT_FALSE(words.isEmpty());
  double left = 1e9, right = -1e9, bottom = -1e9;
  // Word boxes count y downwards from the top, so the largest ymax is the lowest point of the
  // text. It must stay below the page height of 20 + 500 + 30 = 550, and the middle of 440 is 220.
  for (const TextWord& t : words) {
    left = std::min(left, t.xmin);
    right = std::max(right, t.xmax);
    bottom = std::max(bottom, t.ymax);
  }
  EXPECT_NEAR((left + right) / 2, 220, 2) << "centred on the new page";
  EXPECT_LT(bottom, 550) << "descenders inside the page";
  EXPECT_TRUE(pdf_text(o, 1).contains("gjpq 1 marks.pdf"));
  // The caption's font is embedded (the fixture's own label refers to a standard font).
  int ours = 0;
  for (const FontInfo& f : pdf_fonts(o))
    if (f.type.startsWith("CID")) {
      ++ours;
      EXPECT_TRUE(f.embedded) << f.name.toStdString();
    }
  EXPECT_EQ(ours, 1);
}
