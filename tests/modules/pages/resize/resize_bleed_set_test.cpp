// The bleed and set-size writers end to end: page sizes, the mirrored copies seen in renders, the
// matrices written, anchors and the measuring pass.
#include "resize_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "support/content_reader.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class ResizeBleed : public ResizeTest {
protected:
  // Cutting the four characters of ".pdf" leaves the base name, so a4.pdf is looked for as
  // a4_bleed.pdf; an input without a three-letter extension would give a wrong name.
  static QString out(const QString& in) { return in.chopped(4) + "_bleed.pdf"; }
  // The mode is chosen before the widths are typed, because the bleed window shows a width of its
  // own (2.00 in the millimetre test) that the typed one has to replace. The width is read in the
  // current unit.
  resize* bleed(const QString& width) {
    resize* w = open();
    w->as_bleed->setChecked(true);
    for (measure_n* f : {w->topm, w->bottomm, w->leftm, w->rightm}) f->setText(width);
    return w;
  }
};

class ResizeSet : public ResizeTest {
protected:
  static QString out(const QString& in) { return in.chopped(4) + "_resized.pdf"; }
  // In set-size mode the left field carries the width and the right field the height. Anchors
  // count from 0 at the top left, row by row, to 8 at the bottom right, so 4 is the centre.
  resize* set(const QString& wd, const QString& ht, int anchor) {
    resize* w = open();
    w->set_size->setChecked(true);
    w->anchor(anchor)->setChecked(true);
    w->leftm->setText(wd);
    w->rightm->setText(ht);
    return w;
  }
};

// A 600 x 800 page with corner squares and a band of its own colour along each edge between them.
QString banded(const QString& path) {
  // Corner squares of 60 leave 600 - 2 * 60 = 480 across and 800 - 2 * 60 = 680 up for the bands,
  // so the bands and squares meet without overlapping. The differing colours make a copy taken
  // from the wrong edge visible.
  FixturePage p;
  p.w = 600;
  p.h = 800;
  p.marker_size = 60;
  p.content =
      "0.9 0.6 0.1 rg 60 0 480 20 re f\n"    // bottom: orange
      "0.1 0.6 0.3 rg 60 780 480 20 re f\n"  // top: green
      "0.5 0.2 0.7 rg 0 60 20 680 re f\n"    // left: purple
      "0.3 0.3 0.3 rg 580 60 20 680 re f\n"; // right: grey
  EXPECT_TRUE(write_fixture(path, {p}));
  return path;
}

} // namespace

TEST_F(ResizeBleed, TwoMillimetresAroundA4) {
  // The unit has to be set before open(), since the default width is checked on the freshly opened
  // window without typing anything.
  Module1::pref_unit = "mm";
  const QString in = pages("a4.pdf", 595, 842);
  resize* w = open();
  w->as_bleed->setChecked(true);
  EXPECT_EQ(w->topm->text(), "2.00");
  drop(w, {in});
  ASSERT_TRUE(QFile::exists(out(in)));
  EXPECT_EQ(prompts.messages(), QStringList({"Resized a4_bleed.pdf file created."}));
  const auto box = pdf_box(out(in), 1, "/MediaBox");
  ASSERT_TRUE(box);
  // 2 mm is 2 * 72 / 25.4 = 5.67 pt, and both sides together add 11.34 to 595.
  EXPECT_NEAR(box->width(), 606.34, 0.005);
  EXPECT_NEAR(box->height(), 853.34, 0.005);
  EXPECT_TRUE(qpdf_check(out(in)));
}

TEST_F(ResizeBleed, MirrorsContinueThePictureWithoutSeams) {
  const QString in = banded(dir.file("band.pdf"));
  resize* w = bleed("10");
  drop(w, {in});
  const QString o = out(in);
  ASSERT_TRUE(QFile::exists(o));
  EXPECT_TRUE(qpdf_check(o));

  // The matrices written are those of the mirrored copies, in order.
  const auto ms = set_matrices(pdf_page_content(o, 1));
  // A row holds a, b, c, d, e, f, with x' = a * x + e when b and c are 0. The first is the right
  // copy: x = 600 lands on -600 + 1210 = 610, the page's right edge after a 10 pt shift. Left,
  // bottom and top follow, then the corners from the lower left counter-clockwise. The comparison
  // is exact, so a change of order fails too.
  const QList<std::array<double, 6>> expected = {
      {-1, 0, 0, 1, 1210, 10}, {-1, 0, 0, 1, 10, 10},     {1, 0, 0, -1, 10, 10},     {1, 0, 0, -1, 10, 1610},
      {-1, 0, 0, -1, 10, 10},  {-1, 0, 0, -1, 1210, 10},  {-1, 0, 0, -1, 1210, 1610}, {-1, 0, 0, -1, 10, 1610},
  };
  EXPECT_EQ(ms, expected);
  // All nine drawings come from the one imported page.
  const ContentPaint paint = read_content(pdf_page_content(o, 1));
  // Nine is the page itself plus its eight mirrored copies.
  ASSERT_EQ(paint.form_names.size(), 9u);
  for (const std::string& name : paint.form_names) EXPECT_EQ(name, paint.form_names.front());

  for (double dpi : {72.0, 144.0}) {
    const PageRender r = render_pdf_page(o, 1, dpi);
    ASSERT_TRUE(r.ok());
    // Half a pixel in points, 0.5 at 72 dpi and 0.25 at 144, puts the samples at the centres of
    // the two pixels that touch the edge from either side.
    const double px = 72.0 / dpi, half = px / 2;
    // Just outside each edge equals just inside it, all along the edge.
    for (double t = 5; t < 800; t += 37) {
      EXPECT_EQ(r.at(10 - half, 10 + t).rgb(), r.at(10 + half, 10 + t).rgb()) << "left " << t << " @" << dpi;
      EXPECT_EQ(r.at(610 + half, 10 + t).rgb(), r.at(610 - half, 10 + t).rgb()) << "right " << t << " @" << dpi;
    }
    for (double t = 5; t < 600; t += 37) {
      EXPECT_EQ(r.at(10 + t, 10 - half).rgb(), r.at(10 + t, 10 + half).rgb()) << "bottom " << t << " @" << dpi;
      EXPECT_EQ(r.at(10 + t, 810 + half).rgb(), r.at(10 + t, 810 - half).rgb()) << "top " << t << " @" << dpi;
    }
    // The corner squares show the page's corners turned.
    EXPECT_TRUE(color_near(r.at(5, 5), fixture_colors::kBottomLeft, 10));
    EXPECT_TRUE(color_near(r.at(615, 5), fixture_colors::kBottomRight, 10));
    EXPECT_TRUE(color_near(r.at(5, 815), fixture_colors::kTopLeft, 10));
    EXPECT_TRUE(color_near(r.at(615, 815), fixture_colors::kTopRight, 10));
    // No light line anywhere in the bleed: every pixel of the four strips is painted.
    int light = 0;
    // The bleed is 10 pixels wide at 72 dpi and 20 at 144, and the loop below skips what lies
    // inside that frame.
    const int wpx = r.image.width(), hpx = r.image.height(), edge = int(10 * dpi / 72);
    for (int y = 0; y < hpx; ++y)
      for (int x = 0; x < wpx; ++x) {
        if (x >= edge && x < wpx - edge && y >= edge && y < hpx - edge) continue;
        const QColor c(r.image.pixel(x, y));
        if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++light;
      }
    EXPECT_EQ(light, 0) << dpi;
  }
}

TEST_F(ResizeBleed, RotatedWideAndSelectedPages) {
  // A quarter-turned page bleeds around the page as shown.
  const QString rot = pages("rot.pdf", 600, 800, 1, 90);
  resize* w = bleed("10");
  drop(w, {rot});
  auto box = pdf_box(out(rot), 1, "/MediaBox");
  ASSERT_TRUE(box);
  // The quarter turn shows the 600 x 800 page as 800 x 600, and 10 on either side makes 820 x 620.
  EXPECT_NEAR(box->width(), 820, 0.01);
  EXPECT_NEAR(box->height(), 620, 0.01);
  const PageRender before = render_pdf_page(rot, 1);
  const PageRender after = render_pdf_page(out(rot), 1);
  // The page sits 10 pt in from the left and bottom, so (12, 12) in the output is (2, 2) in the
  // source. The last check of the three reads x = 8, 2 pt outside the edge, and expects the same
  // colour.
  EXPECT_TRUE(color_near(after.at(12, 12), before.at(2, 2)));
  EXPECT_TRUE(color_near(after.at(808, 608), before.at(798, 598)));
  EXPECT_TRUE(color_near(after.at(8, 12), before.at(2, 2))) << "mirrored across the left edge";

  // Bleed wider than the page: one mirrored page width, the rest empty.
  const QString small = pages("small.pdf", 100, 100);
  // The window still holds the widths of 10 from the first file, so they are zeroed to leave a
  // bleed on the left only.
  for (measure_n* f : {w->topm, w->bottomm, w->rightm}) f->setText("0");
  w->leftm->setText("150");
  drop(w, {small});
  box = pdf_box(out(small), 1, "/MediaBox");
  EXPECT_NEAR(box->width(), 250, 0.01);
  const PageRender wide = render_pdf_page(out(small), 1);
  // The page covers x from 150 to 250 and its mirror 50 to 150. At x = 52 the mirror shows the
  // page's x = 150 - 52 = 98, which lies in the lower right corner square.
  EXPECT_TRUE(color_near(wide.at(52, 2), fixture_colors::kBottomRight)) << "the mirror reaches 100 pt out";
  EXPECT_TRUE(color_near(wide.at(20, 50), QColor(255, 255, 255), 5)) << "beyond it nothing";

  // "Odd Pages" on five pages.
  const QString five = pages("five.pdf", 200, 300, 5);
  w->leftm->setText("10");
  w->sides(0)->setChecked(true);
  drop(w, {five});
  for (int page = 1; page <= 5; ++page)
    EXPECT_NEAR(pdf_box(out(five), page, "/MediaBox")->width(), page % 2 ? 210 : 200, 0.01) << page;
}

TEST_F(ResizeSet, AnchorsAndStrips) {
  const QString in = pages("port.pdf", 595, 842);
  resize* w = set("842", "595", 4);
  EXPECT_EQ(w->anchor_index, 4);
  w->fill_color_picker->set_color("Yellow");
  drop(w, {in});
  const QString o = out(in);
  ASSERT_TRUE(QFile::exists(o));
  EXPECT_TRUE(qpdf_check(o));
  auto box = pdf_box(o, 1, "/MediaBox");
  EXPECT_NEAR(box->width(), 842, 0.01);
  EXPECT_NEAR(box->height(), 595, 0.01);
  // Centring gives (842 - 595) / 2 = 123.5 across and (595 - 842) / 2 = -123.5 up: the page is
  // neither scaled nor clamped, and its top and bottom are cut off.
  EXPECT_EQ(placements(pdf_page_content(o, 1)), (QList<std::array<double, 2>>{{123.5, -123.5}}));
  const PageRender r = render_pdf_page(o, 1);
  // The side strips run from 0 to 123.5 and from 718.5 to 842, so both samples fall well inside
  // the fill.
  EXPECT_TRUE(color_near(r.at(60, 300), QColor(255, 255, 0)));
  EXPECT_TRUE(color_near(r.at(780, 300), QColor(255, 255, 0)));

  const QString small = pages("small.pdf", 400, 500);
  w->anchor(2)->setChecked(true);
  EXPECT_EQ(w->anchor_index, 2);
  w->leftm->setText("600");
  w->rightm->setText("800");
  drop(w, {small});
  // The top right anchor puts the page at 600 - 400 = 200 and 800 - 500 = 300.
  EXPECT_EQ(placements(pdf_page_content(out(small), 1)), (QList<std::array<double, 2>>{{200, 300}}));
}

TEST_F(ResizeSet, LargestAndSmallestPages) {
  FixturePage tall, wide;
  tall.w = 100;
  tall.h = 300;
  wide.w = 300;
  wide.h = 100;
  const QString in = dir.file("mixed.pdf");
  ASSERT_TRUE(write_fixture(in, {tall, wide}));
  resize* w = set("", "", 4);
  w->max->setChecked(true);
  EXPECT_EQ(w->leftm->text(), "max");
  EXPECT_FALSE(w->leftm->isEnabled());
  drop(w, {in});
  // The run replaces the word "max" with the measured size. Width and height are taken separately,
  // the width from the second page and the height from the first, so the result is 300 x 300
  // although neither page has that size.
  EXPECT_EQ(w->leftm->text(), "300.000");
  EXPECT_EQ(w->rightm->text(), "300.000");
  for (int page : {1, 2}) {
    EXPECT_NEAR(pdf_box(out(in), page, "/MediaBox")->width(), 300, 0.001);
    EXPECT_NEAR(pdf_box(out(in), page, "/MediaBox")->height(), 300, 0.001);
  }
  w->min->setChecked(true);
  EXPECT_FALSE(w->max->isChecked());
  drop(w, {in});
  EXPECT_EQ(w->leftm->text(), "100.000");
  EXPECT_NEAR(pdf_box(out(in), 1, "/MediaBox")->width(), 100, 0.001);
  EXPECT_DOUBLE_EQ(w->max_wd, 300);
  EXPECT_DOUBLE_EQ(w->min_ht, 100);
}

TEST_F(ResizeSet, MeasuredSizeIsExactAndRotationCounts) {
  Module1::pref_unit = "mm";
  const QString a4 = pages("a4.pdf", 595, 842, 2);
  resize* w = set("", "", 4);
  w->max->setChecked(true);
  drop(w, {a4});
  // The fields show rounded millimetres: 595 pt is 209.903 mm. Converted back, 209.900 mm would be
  // 594.992 pt, outside the 1e-4 tolerance below, so the page must be built from the measured
  // points and not from the field.
  EXPECT_EQ(w->leftm->text(), "209.900");
  EXPECT_EQ(w->rightm->text(), "297.040");
  const auto box = pdf_box(out(a4), 1, "/MediaBox");
  EXPECT_NEAR(box->width(), 595, 1e-4);
  EXPECT_NEAR(box->height(), 842, 1e-4);

  Module1::pref_unit = "pt";
  const QString rot = pages("rot.pdf", 200, 300, 1, 90);
  // Setting a ticked box to ticked again signals nothing in Qt, so it is cleared first to make the
  // choice take effect anew after the previous run filled the fields.
  w->max->setChecked(false);
  w->max->setChecked(true);
  drop(w, {rot});
  EXPECT_EQ(w->leftm->text(), "300.000");
  EXPECT_EQ(w->rightm->text(), "200.000");
}
