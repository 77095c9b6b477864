// The joining writer on real files: output sizes and where the pages land (media boxes, rendered
// corner markers), turned pages, facing pairs, the cut marks read from the content, and the files
// it refuses without touching an earlier output.
#include "join_test_support.h"

#include "support/content_reader.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

namespace fc = fixture_colors;

class JoinWriter : public JoinTest {
protected:
  void SetUp() override {
    JoinTest::SetUp();
    Module1::pref_unit = "pt";  // lengths typed in points: the numbers of the cases read as they are
  }
  // Runs the writer on `in` as the job loop does; the output's path, empty when it failed.
  QString join_file(join* w, const QString& in) {
    w->pdf_in = in;
    if (!w->write_pdf()) return QString();
    EXPECT_TRUE(qpdf_check(w->pdf_out)) << w->pdf_out.toStdString();
    return w->pdf_out;
  }
  static InspectRect media(const QString& path, int page = 1) {
    return pdf_box(path, page, "/MediaBox").value_or(InspectRect{});
  }
};

} // namespace

TEST_F(JoinWriter, SizesAndPlacesByLayout) {
  const QString in = pages("p.pdf", 6);
  struct Marker { double x, y; QColor c; };
  struct Case {
    const char* layout;
    int dir;  // hor_ver member
    const char *gutter, *marks;
    double w, h;
    QList<Marker> at;
  };
  const Case cases[] = {
      {"1,2,3", 0, "10", "5", 330, 210,
       {{8, 8, fc::kBottomLeft}, {118, 8, fc::kBottomLeft}, {228, 8, fc::kBottomLeft}, {322, 202, fc::kTopRight}}},
      {"1,2,^,3,4", 0, "10", "0", 240, 400, {{3, 3, fc::kBottomLeft}, {113, 203, fc::kBottomLeft}, {207, 397, fc::kTopRight}}},
      {"1,2,3", 1, "10", "0", 100, 620, {{3, 3, fc::kBottomLeft}, {3, 213, fc::kBottomLeft}, {3, 423, fc::kBottomLeft}}},
      {"0,1", 0, "10", "0", 210, 200, {{113, 3, fc::kBottomLeft}, {3, 3, Qt::white}}},
      {"1,^,^,2", 0, "0", "0", 100, 600, {{3, 3, fc::kBottomLeft}, {3, 300, Qt::white}, {3, 403, fc::kBottomLeft}}},
  };
  for (const Case& c : cases) {
    join* w = open();
    w->jpages->setText(c.layout);
    w->hor_ver(c.dir)->setChecked(true);
    w->gutter->setText(c.gutter);
    w->bleed_len->setText(c.marks);
    const QString out = join_file(w, in);
    ASSERT_FALSE(out.isEmpty()) << c.layout << ": " << w->mess.toStdString();
    EXPECT_EQ(w->mess, "Joined file p_joined.pdf created.");
    EXPECT_DOUBLE_EQ(media(out).width(), c.w) << c.layout;
    EXPECT_DOUBLE_EQ(media(out).height(), c.h) << c.layout;
    const PageRender r = render_pdf_page(out, 1);
    for (const Marker& m : c.at)
      EXPECT_TRUE(color_near(r.at(m.x, m.y), m.c)) << c.layout << " at " << m.x << "," << m.y;
    delete w;
  }
}

TEST_F(JoinWriter, TurnedSlotsRotatedPagesMergeAndFacingPairs) {
  // A page turned by its slot takes its turned place; its corners are no longer where they were.
  const QString in = pages("p.pdf", 2);
  join* w = open();
  w->jpages->setText("1,2R90");
  QString out = join_file(w, in);
  ASSERT_FALSE(out.isEmpty());
  EXPECT_DOUBLE_EQ(media(out).width(), 300);
  EXPECT_DOUBLE_EQ(media(out).height(), 200);
  PageRender r = render_pdf_page(out, 1);
  EXPECT_TRUE(color_near(r.at(3, 3), fc::kBottomLeft));
  EXPECT_FALSE(color_near(r.at(103, 3), fc::kBottomLeft));  // page 2's red corner moved with its turn
  EXPECT_TRUE(render_contains(r, fc::kTopRight));
  EXPECT_TRUE(color_near(r.at(200, 150), Qt::white));      // above the turned page: nothing
  delete w;

  // A /Rotate 270 page lands as a viewer shows it.
  FixturePage rotated;
  rotated.w = 100;
  rotated.h = 200;
  rotated.rotate = 270;
  const QString rin = dir.file("r.pdf");
  ASSERT_TRUE(write_fixture(rin, {rotated}));
  w = open();
  w->jpages->setText("1");
  out = join_file(w, rin);
  ASSERT_FALSE(out.isEmpty());
  EXPECT_DOUBLE_EQ(media(out).width(), 200);
  EXPECT_DOUBLE_EQ(media(out).height(), 100);
  const PageRender viewer = render_pdf_page(rin, 1);
  r = render_pdf_page(out, 1);
  for (const auto& [x, y] : std::initializer_list<std::pair<double, double>>{{4, 4}, {196, 4}, {4, 96}, {196, 96}})
    EXPECT_TRUE(color_near(r.at(x, y), viewer.at(x, y))) << x << "," << y;
  delete w;

  // Merge: both pages at the origin, the later one over the earlier; the page as large as the larger.
  FixturePage small;
  small.w = 100;
  small.h = 200;
  FixturePage big;
  big.w = 150;
  big.h = 250;
  const QString min = dir.file("m.pdf");
  ASSERT_TRUE(write_fixture(min, {small, small, small, small, big}));
  w = open();
  w->jpages->setText("5,1");
  w->hor_ver(2)->setChecked(true);
  out = join_file(w, min);
  ASSERT_FALSE(out.isEmpty());
  EXPECT_DOUBLE_EQ(media(out).width(), 150);
  EXPECT_DOUBLE_EQ(media(out).height(), 250);
  r = render_pdf_page(out, 1);
  EXPECT_TRUE(color_near(r.at(146, 246), fc::kTopRight));  // page 5's corner
  EXPECT_TRUE(color_near(r.at(96, 196), fc::kTopRight));   // page 1 drawn over it
  delete w;

  // Vertical facing pairs: the lower page number on top.
  FixturePage tall = small;
  FixturePage low = small;
  low.h = 150;
  const QString fin = dir.file("f.pdf");
  ASSERT_TRUE(write_fixture(fin, {small, tall, low}));
  w = open();
  w->facing->setChecked(true);
  w->hor_ver(1)->setChecked(true);
  out = join_file(w, fin);
  ASSERT_FALSE(out.isEmpty());
  ASSERT_EQ(pdf_page_count(out), 2);
  EXPECT_DOUBLE_EQ(media(out, 2).height(), 350);
  r = render_pdf_page(out, 2);
  EXPECT_TRUE(color_near(r.at(3, 153), fc::kBottomLeft));  // page 2 starts above page 3 (150 high)
  EXPECT_TRUE(color_near(r.at(96, 146), fc::kTopRight));
  delete w;
}

TEST_F(JoinWriter, CutMarksOnOutwardSidesInsetByTheBleed) {
  const QString in = pages("p.pdf", 3);
  auto strokes = [](const QString& out) { return read_content(pdf_page_content(out, 1)).strokes; };
  auto has = [](const std::vector<ContentSeg>& s, double x1, double y1, double x2, double y2) {
    for (const ContentSeg& g : s)
      if (std::abs(g.x1 - x1) < 0.01 && std::abs(g.y1 - y1) < 0.01 && std::abs(g.x2 - x2) < 0.01 &&
          std::abs(g.y2 - y2) < 0.01)
        return true;
    return false;
  };

  join* w = open();
  w->jpages->setText("3");
  w->bleed->setText("2");
  w->bleed_len->setText("5");
  QString out = join_file(w, in);
  ASSERT_FALSE(out.isEmpty());
  std::vector<ContentSeg> s = strokes(out);
  // Slot 1: bottom, top and left pairs; slot 2: bottom and top; slot 3: bottom, top and right.
  EXPECT_EQ(s.size(), 6u + 4u + 6u);
  EXPECT_TRUE(has(s, 7, 5, 7, 0));          // slot 1, bottom, inset by the bleed
  EXPECT_TRUE(has(s, 5, 7, 0, 7));          // slot 1, left
  EXPECT_TRUE(has(s, 305, 203, 310, 203));  // slot 3, right, near the top
  EXPECT_FALSE(has(s, 105, 7, 100, 7));     // slot 2 has no side marks
  for (const ContentSeg& g : s) {
    EXPECT_DOUBLE_EQ(g.k, 1);
    EXPECT_DOUBLE_EQ(g.c + g.m + g.y, 0);
  }
  delete w;

  // A single slot of a vertical join: all four pairs; a negative length reaches inwards, no margin.
  w = open();
  w->jpages->setText("1");
  w->hor_ver(1)->setChecked(true);
  w->bleed_len->setText("-5");
  out = join_file(w, in);
  ASSERT_FALSE(out.isEmpty());
  EXPECT_DOUBLE_EQ(media(out).width(), 100);
  s = strokes(out);
  EXPECT_EQ(s.size(), 8u);
  EXPECT_TRUE(has(s, 0, 0, 0, 5));
  EXPECT_TRUE(has(s, 100, 200, 100, 195));
  delete w;

  // "Random": one colour per page, in tenths, black at most 0.3; "None" draws nothing.
  w = open();
  w->jpages->setText("1,2,3");
  w->bleed_len->setText("5");
  w->stroke_color_picker->set_color("Random");
  out = join_file(w, in);
  ASSERT_FALSE(out.isEmpty());
  s = strokes(out);
  ASSERT_EQ(s.size(), 16u);
  for (const ContentSeg& g : s) {
    for (double v : {g.c, g.m, g.y, g.k}) EXPECT_NEAR(v * 10, std::round(v * 10), 1e-6);
    EXPECT_LE(g.k, 0.3 + 1e-9);
  }
  w->stroke_color_picker->set_color("None");
  out = join_file(w, in);
  EXPECT_TRUE(strokes(out).empty());
  delete w;
}

TEST_F(JoinWriter, RefusedFilesLeaveAnEarlierOutputAlone) {
  const QString in = pages("p.pdf", 3);
  const QString earlier = out(in);
  auto stamp_earlier = [&] {
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  };
  struct Case { const char* layout; const char* gutter; const char* says; };
  const Case cases[] = {
      {"1,4", "0", "Unable to join p.pdf\r" "Join pages: \"4\" names no page of the file (3 pages)."},
      {"1,2", "-200", "Unable to join p.pdf\r" "Join pages: the gutter leaves the joined page no size."},
  };
  for (const Case& c : cases) {
    stamp_earlier();
    join* w = open();
    w->jpages->setText(c.layout);
    w->gutter->setText(c.gutter);
    w->pdf_in = in;
    EXPECT_FALSE(w->write_pdf());
    EXPECT_EQ(w->mess, QString(c.says));
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "earlier");
    delete w;
  }

  // Inputs that cannot be opened or have no page.
  const QString damaged = dir.file("d.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  const QString locked = dir.file("e.pdf");
  ASSERT_TRUE(write_encrypted_pdf(locked, "secret", "owner"));
  for (const QString& bad : {damaged, locked}) {
    join* w = open();
    w->pdf_in = bad;
    EXPECT_FALSE(w->write_pdf());
    EXPECT_TRUE(w->mess.startsWith("Unable to open " + QFileInfo(bad).fileName() + "\r")) << w->mess.toStdString();
    EXPECT_FALSE(QFile::exists(out(bad)));
    delete w;
  }

  // An empty entry is one blank page of the last page's size, never a page of no size.
  join* w = open();
  w->jpages->setText("1;;2;");
  const QString done = join_file(w, in);
  ASSERT_FALSE(done.isEmpty());
  ASSERT_EQ(pdf_page_count(done), 4);
  EXPECT_DOUBLE_EQ(media(done, 2).width(), 100);
  EXPECT_DOUBLE_EQ(media(done, 4).height(), 200);
}
