// The splitting writer on real files: rotated and cropped pages split as a viewer shows them, the
// cover spread, the page choice, the text stamp, and the outputs it refuses to write.
#include "split_test_support.h"

#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class SplitWriter : public SplitTest {
protected:
  void SetUp() override {
    SplitTest::SetUp();
    Module1::pref_unit = "pt";
  }
  QString run(split* w, const QString& in) {
    w->pdf_in = in;
    if (!w->write_pdf()) return QString();
    EXPECT_TRUE(qpdf_check(w->pdf_out));
    return w->pdf_out;
  }
  static InspectRect media(const QString& path, int page) { return pdf_box(path, page, "/MediaBox").value_or(InspectRect{}); }
};

} // namespace

TEST_F(SplitWriter, RotatedAndCroppedPagesSplitAsAViewerShowsThem) {
  // Three pages that a viewer shows 600 x 400.
  FixturePage r90;
  r90.w = 400;
  r90.h = 600;
  r90.rotate = 90;
  FixturePage rm90 = r90;
  rm90.rotate = -90;
  FixturePage cropped;
  cropped.media = FixtureRect{0, 0, 700, 500};
  cropped.crop = FixtureRect{50, 60, 650, 460};
  const std::vector<std::pair<const char*, FixturePage>> fixtures = {{"r90", r90}, {"rm90", rm90}, {"crop", cropped}};
  for (const auto& [name, page] : fixtures) {
    const QString in = dir.file(QString(name) + ".pdf");
    ASSERT_TRUE(write_fixture(in, {page}));
    const PageRender viewer = render_pdf_page(in, 1);
    ASSERT_DOUBLE_EQ(viewer.width_pt, 600);
    for (bool horizontal : {true, false}) {
      for (double o : {0.0, 10.0}) {
        split* w = open();
        w->hor_ver(horizontal ? 0 : 1)->setChecked(true);
        w->olap->setText(QString::number(o));
        const QString out = run(w, in);
        ASSERT_FALSE(out.isEmpty()) << name;
        ASSERT_EQ(pdf_page_count(out), 2);
        for (int k = 0; k < 2; ++k) {
          const InspectRect box = media(out, k + 1);
          EXPECT_DOUBLE_EQ(box.width(), horizontal ? 300 + o : 600) << name;
          EXPECT_DOUBLE_EQ(box.height(), horizontal ? 400 : 200 + o) << name;
          // L-R: part 1 from 0, part 2 from the half less the overlap. T-B (Vertical's default):
          // part 1 is the top half with the strip below it, part 2 the bottom half.
          const double shift = horizontal ? (k == 0 ? 0 : 300 - o) : (k == 0 ? 200 - o : 0);
          const PageRender part = render_pdf_page(out, k + 1);
          for (double fx : {0.0, 1.0})
            for (double fy : {0.0, 1.0}) {
              const double x = 4 + fx * (box.width() - 8), y = 4 + fy * (box.height() - 8);
              const QColor want = horizontal ? viewer.at(x + shift, y) : viewer.at(x, y + shift);
              EXPECT_TRUE(color_near(part.at(x, y), want))
                  << name << (horizontal ? " H" : " V") << " o=" << o << " part " << k + 1 << " at " << x << "," << y;
            }
          EXPECT_FALSE(render_contains(part, fixture_colors::kOutside)) << name;
        }
        delete w;
      }
    }
  }
}

TEST_F(SplitWriter, CoverPageChoiceAndStamp) {
  const QString two = pages("two.pdf", 2);
  split* w = open();
  w->cover->setChecked(true);
  w->margin->setText("20");
  w->desc->setText("[page]");
  QString out = run(w, two);
  ASSERT_FALSE(out.isEmpty());
  ASSERT_EQ(pdf_page_count(out), 4);
  EXPECT_DOUBLE_EQ(media(out, 1).width(), 300);
  EXPECT_DOUBLE_EQ(media(out, 1).height(), 420);
  EXPECT_EQ(pdf_text(out, 1).trimmed(), "1(1-2)");
  EXPECT_EQ(pdf_text(out, 2).trimmed(), "2 (2-1)");
  EXPECT_EQ(pdf_text(out, 4).trimmed(), "4 (1-1)");
  // The right half first, the left half last.
  EXPECT_TRUE(color_near(render_pdf_page(out, 1).at(296, 24), fixture_colors::kBottomRight));
  EXPECT_TRUE(color_near(render_pdf_page(out, 4).at(4, 24), fixture_colors::kBottomLeft));
  delete w;

  // Odd pages, with and without the others.
  const QString four = pages("four.pdf", 4);
  for (bool drop : {true, false}) {
    w = open();
    w->sides(0)->setChecked(true);
    w->ignore_other_pages->setChecked(drop);
    w->margin->setText("20");
    out = run(w, four);
    ASSERT_FALSE(out.isEmpty());
    ASSERT_EQ(pdf_page_count(out), drop ? 4 : 6);
    if (!drop) {
      EXPECT_DOUBLE_EQ(media(out, 3).width(), 600);  // page 2 whole, the margin below it
      EXPECT_DOUBLE_EQ(media(out, 3).height(), 420);
    }
    delete w;
  }

  // The stamp: file name, page label and date, centred in the margin, font embedded.
  const QString three = pages("three.pdf", 3);
  w = open();
  w->cover->setChecked(true);
  w->margin->setText("20");
  w->desc->setText("[filename] [page] [date]");
  out = run(w, three);
  ASSERT_FALSE(out.isEmpty());
  const QList<TextWord> words = pdf_words(out, 5);
  QStringList texts;
  double left = 1e9, right = -1e9;
  for (const TextWord& t : words) {
    texts << t.text;
    left = std::min(left, t.xmin);
    right = std::max(right, t.xmax);
    EXPECT_GT(t.ymin, 400 - 1);  // inside the margin below the content (420 high)
    EXPECT_LT(t.ymax, 420 + 0.5);
  }
  EXPECT_EQ(texts, QStringList({"three.pdf", "5", "(3-2)", QDate::currentDate().toString("dd-MM-yyyy")}));
  EXPECT_NEAR((left + right) / 2, 150, 1.0);
  // The stamp's font is embedded (the input's own Helvetica, as it came, is not ours to judge).
  bool stamp_font = false;
  for (const FontInfo& f : pdf_fonts(out))
    if (f.name.contains('+')) stamp_font = f.embedded && f.subset;
  EXPECT_TRUE(stamp_font);
  // Margin 0: the stamp lies below the page and does not show.
  w->margin->setText("0");
  w->desc->setText("[page]");
  w->margin->setText("0");
  out = run(w, three);
  EXPECT_TRUE(pdf_text(out, 2).trimmed().isEmpty());
}

TEST_F(SplitWriter, RefusedAndEmptyOutputs) {
  const QString in = pages("a.pdf", 2);
  split* w = open();
  w->split_into->setText("0");  // no parts, every page selected: nothing to write
  w->pdf_in = in;
  EXPECT_FALSE(w->write_pdf());
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to write a_split.pdf\rNo pages to write."}));
  EXPECT_FALSE(QFile::exists(out(in)));

  const QString damaged = dir.file("d.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  prompts.log.clear();
  w->pdf_in = damaged;
  EXPECT_FALSE(w->write_pdf());
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open d.pdf\r"));

  // A part of no size writes no page; the percentages are checked.
  prompts.log.clear();
  w->val_type_button(1)->setChecked(true);
  w->set_part_text(0, "0");
  w->set_part_text(1, "90");
  const QString out = [&] { w->pdf_in = in; return w->write_pdf() ? w->pdf_out : QString(); }();
  EXPECT_EQ(prompts.messages(), QStringList({"Warning : Split value covers only 90 %"}));
  ASSERT_EQ(pdf_page_count(out), 2);
  EXPECT_DOUBLE_EQ(media(out, 1).width(), 540);
}

TEST_F(SplitWriter, ASelectionWithoutAPageIsRefusedAndWritesNothing) {
  const QString in = pages("twelve.pdf", 12);
  for (bool drop_others : {false, true}) {
    for (const char* selection : {"6-4", "0-0,0", "13"}) {
      split* w = open();
      prompts.log.clear();
      w->sides(3)->setChecked(true);
      w->pg_no->setText(selection);
      w->ignore_other_pages->setChecked(drop_others);
      w->pdf_in = in;
      EXPECT_FALSE(w->write_pdf());
      EXPECT_EQ(prompts.messages(), QStringList({QString("No page of the file is selected by \"%1\".").arg(selection)}));
      EXPECT_FALSE(QFile::exists(out(in))) << selection;
      delete w;
    }
  }
}

TEST_F(SplitWriter, ALengthAndTheRemainderCoverThePageInEveryUnit) {
  const QString in = pages("wide.pdf", 1, 600, 400);
  const struct {
    const char* unit;
    const char* first;
    double first_pt;
  } cases[] = {{"in", "4", 288}, {"cm", "4", 113.39}, {"mm", "12.5", 35.43}, {"pt", "3.7", 3.7}};
  for (const auto& c : cases) {
    Module1::pref_unit = c.unit;
    split* w = open();
    prompts.log.clear();
    w->val_type_button(2)->setChecked(true);
    w->add_part_Action();
    w->add_part_Action();
    w->set_part_text(0, c.first);
    w->set_part_text(1, "?");
    w->pdf_in = in;
    ASSERT_TRUE(w->write_pdf()) << c.unit << " " << prompts.log.join(";").toStdString();
    ASSERT_EQ(pdf_page_count(out(in)), 2);
    const double a = pdf_box(out(in), 1, "/MediaBox")->width(), b = pdf_box(out(in), 2, "/MediaBox")->width();
    EXPECT_NEAR(a, c.first_pt, 1e-6) << c.unit;
    EXPECT_NEAR(a + b, 600, 1e-6) << c.unit;
    EXPECT_TRUE(qpdf_check(out(in)));
    delete w;
  }
  Module1::pref_unit = "mm";
}
