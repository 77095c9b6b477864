// Tiling judged from outside: for a table of pages, the sheets written are read back and compared
// with what the page size, the print area and the overlap alone demand — the fewest sheets, every
// point of the page on a front tile, every back registered behind its front, a dashed line where
// each next tile begins and no sheet that only repeats what another shows.
#include "tile_test_support.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr double kTol = 0.011;  // the writer's numbers carry two decimals and more

// Fewest tiles of `tile` that overlap by `overlap` and together reach `length`.
int span(double tile, double overlap, double length) {
  int n = 1;
  while (n * tile - (n - 1) * overlap < length) ++n;
  return n;
}

struct Settings {
  double sw, sh, pw, ph, overlap, info;
  bool auto_rotate, duplex;
};

// Front sheets the page needs: none when one tile holds it; with Auto Rotate the better turn.
int fronts_needed(double w, double h, const Settings& s) {
  const int upright = span(s.pw - s.info, s.overlap, w) * span(s.ph, s.overlap, h);
  const int turned = span(s.ph - s.info, s.overlap, w) * span(s.pw, s.overlap, h);
  const int n = s.auto_rotate ? std::min(upright, turned) : upright;
  return n == 1 ? 0 : n;
}

bool near(double a, double b) { return std::fabs(a - b) <= kTol; }

// The part of the page (w × h) that a sheet shows: its clip less where the page lies.
QRectF region(const SeenSheet& s, double w, double h) {
  return s.clip.translated(-s.page_at).intersected(QRectF(0, 0, w, h));
}

bool same_rect(const QRectF& a, const QRectF& b) {
  return near(a.left(), b.left()) && near(a.right(), b.right()) && near(a.top(), b.top()) &&
         near(a.bottom(), b.bottom());
}

bool inside(const QRectF& a, const QRectF& b) {  // a within b
  return a.left() >= b.left() - kTol && a.right() <= b.right() + kTol && a.top() >= b.top() - kTol &&
         a.bottom() <= b.bottom() + kTol;
}

// Whether a dashed stroke of the sheet runs along x = at (vertical) or y = at, over [from, to].
bool dashed_along(const SeenSheet& s, bool vertical, double at, double from, double to) {
  for (const QLineF& l : s.dashed) {
    if (vertical && near(l.x1(), at) && near(l.x2(), at) && std::min(l.y1(), l.y2()) <= from + kTol &&
        std::max(l.y1(), l.y2()) >= to - kTol)
      return true;
    if (!vertical && near(l.y1(), at) && near(l.y2(), at) && std::min(l.x1(), l.x2()) <= from + kTol &&
        std::max(l.x1(), l.x2()) >= to - kTol)
      return true;
  }
  return false;
}

FixturePage page_of(double w, double h) {
  FixturePage p;
  p.w = w;
  p.h = h;
  return p;
}

struct Case {
  const char* name;
  std::vector<FixturePage> pages;
  std::vector<QSizeF> shown;  // each page as a viewer shows it
  Settings s;
};

}  // namespace

TEST_F(TileTest, SheetsAgreeWithAnOracle) {
  const Settings a4{595.28, 841.89, 538.58, 785.2, 28.35, 0, true, true};
  const Settings example{300, 400, 250, 350, 10, 0, false, true};
  Settings a4_upright = a4, example_turn = example, example_info = example, flush = example, single = example;
  a4_upright.auto_rotate = false;
  example_turn.auto_rotate = true;
  example_info.info = 20;
  flush.overlap = 0;
  single.duplex = false;
  single.auto_rotate = true;
  Settings big = a4;
  big.duplex = false;

  FixturePage turned = page_of(400, 600), turned_back = page_of(400, 600), m90 = page_of(400, 600);
  turned.rotate = 90;
  turned_back.rotate = 450;
  m90.rotate = -90;
  FixturePage cropped = page_of(700, 500);
  cropped.crop = FixtureRect{30, 40, 630, 440};
  FixturePage off_origin;
  off_origin.media = FixtureRect{100, 200, 800, 700};
  off_origin.crop = FixtureRect{130, 240, 730, 640};
  off_origin.rotate = 270;
  FixturePage sliver = page_of(600, 400);
  sliver.crop = FixtureRect{10, 0, 10.5, 400};  // under a point wide: the media box counts

  const Case cases[] = {
      {"a0", {page_of(2383.94, 3370.39), page_of(2383.94, 3370.39)}, {{2383.94, 3370.39}}, a4},
      {"a0_upright", {page_of(2383.94, 3370.39), page_of(2383.94, 3370.39)}, {{2383.94, 3370.39}}, a4_upright},
      {"a0_across", {page_of(3370.39, 2383.94), page_of(3370.39, 2383.94)}, {{3370.39, 2383.94}}, a4},
      {"big", {page_of(14400, 14400)}, {{14400, 14400}}, big},
      {"example", {page_of(600, 400), page_of(600, 400)}, {{600, 400}}, example},
      {"example_turn", {page_of(600, 400), page_of(600, 400)}, {{600, 400}}, example_turn},
      {"w480", {page_of(480, 400), page_of(480, 400)}, {{480, 400}}, example},
      {"info", {page_of(600, 400), page_of(600, 400)}, {{600, 400}}, example_info},
      {"flush", {page_of(500, 700), page_of(500, 700)}, {{500, 700}}, flush},
      {"rotated", {turned, turned_back}, {{600, 400}}, example},
      {"m90", {m90, m90}, {{600, 400}}, example},
      {"cropped", {cropped, cropped}, {{600, 400}}, example},
      {"off_origin", {off_origin, off_origin}, {{400, 600}}, example},
      {"sliver", {sliver, sliver}, {{600, 400}}, example},
      {"mixed",
       {page_of(600, 400), page_of(500, 500), page_of(250, 350), page_of(400, 600), page_of(240, 340), page_of(490, 690)},
       {{600, 400}, {500, 500}, {250, 350}, {400, 600}, {240, 340}, {490, 690}},
       single},
  };

  tile* w = open();
  Module1::pref_unit = QStringLiteral("pt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings& s = c.s;
    w->sh_wd->setText(QString::number(s.sw));
    w->sh_ht->setText(QString::number(s.sh));
    w->prt_wd->setText(QString::number(s.pw));
    w->prt_ht->setText(QString::number(s.ph));
    w->overlap->setText(QString::number(s.overlap));
    w->info_space->setText(QString::number(s.info));
    w->auto_rotate->setChecked(s.auto_rotate);
    w->duplex->setChecked(s.duplex);
    const QString in = dir.file(QString(c.name) + ".pdf"), out = dir.file(QString(c.name) + "_tile.pdf");
    ASSERT_TRUE(write_fixture(in, c.pages));
    prompts.log.clear();
    w->action_button_DropObject({in});

    // The fewest sheets, page by page; a page that one tile holds is a notice.
    const int per_front = s.duplex ? 2 : 1;
    QList<int> fronts;
    QStringList notices;
    int total = 0;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      fronts << fronts_needed(c.shown[i].width(), c.shown[i].height(), s);
      total += fronts.back() * per_front;
      if (fronts.back() == 0) notices << QString("Page %1 does not need tiling.").arg(1 + int(i) * per_front);
    }
    if (total == 0) {
      EXPECT_EQ(prompts.messages(), notices);
      EXPECT_FALSE(QFile::exists(out));
      continue;
    }
    EXPECT_EQ(prompts.messages(), notices + QStringList{"Tiled " + QString(c.name) + "_tile.pdf file created."});
    const QList<SeenSheet> sheets = read_tile_sheets(out);
    ASSERT_EQ(sheets.size(), total);
    EXPECT_TRUE(qpdf_check(out));

    int next = 0;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      const double pw = c.shown[i].width(), ph = c.shown[i].height();
      const int page = 1 + int(i) * per_front;
      if (fronts[int(i)] == 0) continue;  // one tile holds it: the notice said so
      QList<SeenSheet> front, back;
      for (int k = 0; k < fronts[int(i)]; ++k) {
        front << sheets[next++];
        if (s.duplex) back << sheets[next++];
      }
      QList<QRectF> regions;
      std::set<double> xs{0, pw}, ys{0, ph};
      for (const SeenSheet& f : front) {
        ASSERT_EQ(f.placed, 1);
        EXPECT_TRUE(f.full_size);
        // The tile area is on the sheet (turned or not) and shows some of the page.
        const bool upright = near(f.w, s.sw) && near(f.h, s.sh), across = near(f.w, s.sh) && near(f.h, s.sw);
        EXPECT_TRUE(upright || across) << f.w << " x " << f.h;
        EXPECT_TRUE(inside(f.clip, QRectF(0, 0, f.w, f.h)));
        regions << region(f, pw, ph);
        EXPECT_GT(regions.back().width(), kTol);
        EXPECT_GT(regions.back().height(), kTol);
        xs.insert(regions.back().left());
        xs.insert(regions.back().right());
        ys.insert(regions.back().top());
        ys.insert(regions.back().bottom());
      }
      // Every point of the page is on a front tile.
      const std::vector<double> vx(xs.begin(), xs.end()), vy(ys.begin(), ys.end());
      int uncovered = 0;
      for (size_t a = 0; a < vx.size(); ++a)
        for (size_t b = 0; b < vy.size(); ++b) {
          const double px = a + 1 < vx.size() ? (vx[a] + vx[a + 1]) / 2 : vx[a];
          const double py = b + 1 < vy.size() ? (vy[b] + vy[b + 1]) / 2 : vy[b];
          if (std::none_of(regions.begin(), regions.end(), [&](const QRectF& r) { return inside(QRectF(px, py, 0, 0), r); }))
            ++uncovered;
        }
      EXPECT_EQ(uncovered, 0) << "page " << page;
      // No sheet shows only what another shows.
      for (int a = 0; a < regions.size(); ++a)
        for (int b = 0; b < regions.size(); ++b)
          if (a != b) {
            EXPECT_FALSE(inside(regions[a], regions[b])) << "sheet " << a + 1 << " inside " << b + 1;
          }
      // Row by row from the bottom, column by column from the left, as the labels say.
      std::set<double> lefts, bottoms;
      for (const QRectF& r : regions) {
        lefts.insert(std::round(r.left() * 100) / 100);
        bottoms.insert(std::round(r.top() * 100) / 100);
      }
      for (int a = 0; a < front.size(); ++a) {
        const int col = int(std::distance(lefts.begin(), lefts.find(std::round(regions[a].left() * 100) / 100))) + 1;
        const int row = int(std::distance(bottoms.begin(), bottoms.find(std::round(regions[a].top() * 100) / 100))) + 1;
        EXPECT_EQ(a, (row - 1) * int(lefts.size()) + col - 1);
        const QString where = QString("ROW : %1 COLUMN : %2").arg(row).arg(col);
        EXPECT_EQ(front[a].label, QString("PAGE : %1 %2%3").arg(page).arg(where).arg(s.duplex ? " FRONT" : ""));
        if (s.duplex) {
          EXPECT_EQ(back[a].label, QString("PAGE : %1 %2 BACK").arg(page + 1).arg(where));
        }
      }
      // A dashed line wherever the next tile begins, to the right or above, and nowhere else.
      for (int a = 0; a < front.size(); ++a) {
        const QRectF& r = regions[a];
        int lines = 0;
        for (int b = 0; b < front.size(); ++b) {
          const QRectF& n = regions[b];
          if (near(n.top(), r.top()) && n.left() > r.left() + kTol && n.left() <= r.right() + kTol) {
            ++lines;
            EXPECT_TRUE(dashed_along(front[a], true, front[a].page_at.x() + n.left(), front[a].page_at.y() + r.top(),
                                     front[a].page_at.y() + r.bottom()))
                << "sheet " << a + 1 << ": no line where sheet " << b + 1 << " begins";
          }
          if (near(n.left(), r.left()) && n.top() > r.top() + kTol && n.top() <= r.bottom() + kTol) {
            ++lines;
            EXPECT_TRUE(dashed_along(front[a], false, front[a].page_at.y() + n.top(), front[a].page_at.x() + r.left(),
                                     front[a].page_at.x() + r.right()))
                << "sheet " << a + 1 << ": no line where sheet " << b + 1 << " begins";
          }
        }
        EXPECT_LE(front[a].dashed.size(), lines) << "sheet " << a + 1;
      }
      // Each back lies exactly behind its front: the sheet turned over, the back page's part
      // there is the mirror of the front's part.
      for (int a = 0; a < back.size(); ++a) {
        const SeenSheet& f = front[a];
        const SeenSheet& b = back[a];
        EXPECT_TRUE(near(b.w, f.w) && near(b.h, f.h));
        ASSERT_EQ(b.placed, 1);
        EXPECT_TRUE(b.full_size);
        EXPECT_TRUE(b.dashed.isEmpty());
        const QRectF mirrored_clip(f.w - f.clip.right(), f.clip.top(), f.clip.width(), f.clip.height());
        EXPECT_TRUE(same_rect(b.clip, mirrored_clip)) << "back of sheet " << a + 1;
        const QRectF r = region(b, pw, ph);
        EXPECT_TRUE(same_rect(QRectF(pw - r.right(), r.top(), r.width(), r.height()), regions[a]))
            << "back of sheet " << a + 1 << " shows " << r.left() << ".." << r.right() << ", front "
            << regions[a].left() << ".." << regions[a].right();
      }
    }
  }
}
