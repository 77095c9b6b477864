// The booklet sheet writers end to end: the window set as a user would, the writer run on
// generated inputs, and the output looked at as a printer would (boxes, renders, text, content).
#include "centre_pin_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"
#include "support/content_reader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <functional>

namespace {

// 148 x 210 mm in points, at 72 to the inch: 148 / 25.4 * 72 = 419.53.
constexpr double kA5w = 419.53, kA5h = 595.28;

// Where each placed page went: the transformation in force at its Do and the clip around it.
struct Placement {
  // With neither rotation nor skew, e and f are where the page's origin lands on the sheet, and a
  // and d its width and height factors.
  double a = 1, d = 1, e = 0, f = 0;  // scale and offset (no rotation in these checks)
  double clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;
};

// Runs just enough of the PDF operators to follow position and clipping: numbers pile up until an
// operator arrives, which uses them and then empties the pile. Operators without a branch here
// merely discard their numbers. Results come in drawing order, which the tests use to tell the
// first page of a side from the second.
std::vector<Placement> placements(const QByteArray& content) {
  struct Mat { double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0; };
  // This is the part of the graphics state that q saves and Q brings back: the matrix and the last
  // clip rectangle in sheet coordinates.
  struct GS { Mat m; double cx = 0, cy = 0, cw = 0, ch = 0; };
  // Applies p first and then o, the order in which cm adds to the current matrix. Under a scale of
  // 2, a cm moving by 10 gives e = 10 * 2 + 0 = 20.
  auto times = [](const Mat& p, const Mat& o) {
    return Mat{p.a * o.a + p.b * o.c, p.a * o.b + p.b * o.d, p.c * o.a + p.d * o.c, p.c * o.b + p.d * o.d,
               p.e * o.a + p.f * o.c + o.e, p.e * o.b + p.f * o.d + o.f};
  };
  std::vector<Placement> out;
  std::vector<GS> stack;
  GS gs;
  std::vector<double> ops;
  double rx = 0, ry = 0, rw = 0, rh = 0;
  bool clip_next = false, in_text = false;
  std::istringstream in(content.toStdString());
  std::string tok;
  while (in >> tok) {
    char* end = nullptr;
    const double v = std::strtod(tok.c_str(), &end);
    // A token is a number if strtod uses all of it. Names such as "/X" fail this test and pass
    // through below as operators without effect.
    if (end && *end == '\0') {
      ops.push_back(v);
      continue;
    }
    // Reads operand i of the last n, so surplus numbers in front do no harm; with too few operands
    // it gives 0.
    auto arg = [&](int i, int n) { return ops.size() >= size_t(n) ? ops[ops.size() - n + i] : 0.0; };
    // Everything up to ET is skipped, because words inside a text string could otherwise pass for
    // operators such as q or re.
    if (in_text) {
      if (tok == "ET") in_text = false;
    } else if (tok == "BT") {
      in_text = true;
    } else if (tok == "q") {
      stack.push_back(gs);
    } else if (tok == "Q" && !stack.empty()) {
      // Leaving a q ... Q pair drops its matrix and clip together, so one page's placement cannot
      // leak into the next. A Q without a matching q is ignored.
      gs = stack.back();
      stack.pop_back();
    } else if (tok == "cm") {
      gs.m = times(Mat{arg(0, 6), arg(1, 6), arg(2, 6), arg(3, 6), arg(4, 6), arg(5, 6)}, gs.m);
    } else if (tok == "re") {
      const double x = arg(0, 4), y = arg(1, 4), w = arg(2, 4), h = arg(3, 4);
      // Two opposite corners are enough while rectangles stay parallel to the axes. Taking the
      // minimum and the absolute size keeps the result right when a negative scale swaps the
      // corners.
      const double x1 = gs.m.a * x + gs.m.c * y + gs.m.e, y1 = gs.m.b * x + gs.m.d * y + gs.m.f;
      const double x2 = gs.m.a * (x + w) + gs.m.c * (y + h) + gs.m.e, y2 = gs.m.b * (x + w) + gs.m.d * (y + h) + gs.m.f;
      rx = std::min(x1, x2), ry = std::min(y1, y2), rw = std::fabs(x2 - x1), rh = std::fabs(y2 - y1);
    } else if (tok == "W") {
      // W only marks the path as a clip; it takes effect with the operator that ends the path,
      // here n. Hence the flag instead of an immediate change.
      clip_next = true;
    } else if (tok == "n") {
      // The rectangle kept is that of the latest re. It replaces the earlier clip and is not
      // intersected with it.
      if (clip_next) gs.cx = rx, gs.cy = ry, gs.cw = rw, gs.ch = rh;
      clip_next = false;
    } else if (tok == "Do") {
      out.push_back({gs.m.a, gs.m.d, gs.m.e, gs.m.f, gs.cx, gs.cy, gs.cw, gs.ch});
    }
    ops.clear();
  }
  return out;
}

FixturePage a5_page(const QString& label) {
  FixturePage p;
  p.w = kA5w;
  p.h = kA5h;
  p.label = label;
  return p;
}

// The colour near each corner of a shown page region x, y, w × h (half a marker in).
struct Corners {
  QColor bl, br, tl, tr;
};
// Takes its samples m points inside the region, with y growing upwards. For the right half of a
// spread, x = 419.53 puts the bottom left sample at 439.53, 20.
Corners corners_at(const PageRender& r, double x, double y, double w, double h, double m = 20) {
  return {r.at(x + m, y + m), r.at(x + w - m, y + m), r.at(x + m, y + h - m), r.at(x + w - m, y + h - m)};
}
// Empty when the four corners match. Otherwise it names each wrong corner with both colours, which
// shows a turned page by its swapped corners.
std::string corner_mismatch(const Corners& got, const Corners& want) {
  std::string out;
  auto one = [&](const char* n, const QColor& g, const QColor& w) {
    if (!color_near(g, w)) out += std::string(n) + " " + g.name().toStdString() + " not " + w.name().toStdString() + "; ";
  };
  one("bottom left", got.bl, want.bl);
  one("bottom right", got.br, want.br);
  one("top left", got.tl, want.tl);
  one("top right", got.tr, want.tr);
  return out;
}

// One window serves a whole test, so fields set for one run stay in force for the next until the
// test changes them.
class CentrePinWriter : public CentrePinTest {
protected:
  void SetUp() override {
    // The base step goes first: it sets the size tolerance that should be in place when the window
    // opens and the writers run.
    CentrePinTest::SetUp();
    w = open();
  }
  QString labelled(const QString& name, int pages) {
    std::vector<FixturePage> list;
    for (int i = 1; i <= pages; ++i) list.push_back(a5_page(QString("page%1").arg(i)));
    const QString path = dir.file(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(write_fixture(path, list));
    return path;
  }
  bool run(const QString& in, bool hor) {
    // The writer takes its input path from the window and leaves the output path in w->pdf_out,
    // which the tests read after the call.
    w->pdf_in = in;
    return hor ? w->write_pdf_hor() : w->write_pdf_ver();
  }
  // Page number label centres of one output page, in PDF coordinates (y up).
  QMap<QString, QPointF> labels(const QString& out, int page) {
    QMap<QString, QPointF> m;
    const auto box = pdf_box(out, page, "/MediaBox");
    // Word positions count down from the top of the page, so the centre is taken from the height:
    // a word between 100 and 120 on a page 595.28 high lies at 485.28.
    for (const TextWord& t : pdf_words(out, page))
      if (t.text.startsWith("page")) m[t.text] = QPointF((t.xmin + t.xmax) / 2, box->height() - (t.ymin + t.ymax) / 2);
    return m;
  }

  centre_pin* w = nullptr;
};

}  // namespace

TEST_F(CentrePinWriter, EightPagesLandInTheHalvesOfTheirPairs) {
  using namespace fixture_colors;
  const QString in = labelled("book.pdf", 8);
  for (bool hor : {true, false}) {
    SCOPED_TRACE(hor ? "side by side" : "stacked");
    ASSERT_TRUE(run(in, hor));
    const QString out = w->pdf_out;
    EXPECT_EQ(out, dir.file("book_imposed.pdf"));
    ASSERT_EQ(pdf_page_count(out), 4);
    EXPECT_TRUE(qpdf_check(out));
    // The first number is the left page side by side, but the lower page when stacked, so "8,1"
    // becomes "1,8" with page 8 on top. The two pages of a side add up to 9, one more than the
    // page count.
    const QStringList pairs = hor ? QStringList{"8,1", "2,7", "6,3", "4,5"} : QStringList{"1,8", "7,2", "3,6", "5,4"};
    if (hor) { EXPECT_EQ(w->ipage, pairs); }
    for (int side = 0; side < 4; ++side) {
      const auto box = pdf_box(out, side + 1, "/MediaBox");
      ASSERT_TRUE(box);
      EXPECT_NEAR(box->width(), hor ? 2 * kA5w : kA5w, 0.01);
      EXPECT_NEAR(box->height(), hor ? kA5h : 2 * kA5h, 0.01);
      const QStringList ab = pairs[side].split(',');
      const auto found = labels(out, side + 1);
      ASSERT_EQ(found.size(), 2) << side;
      const QPointF first = found.value("page" + ab[0]), second = found.value("page" + ab[1]);
      if (hor) {
        EXPECT_LT(first.x(), kA5w);
        EXPECT_GT(second.x(), kA5w);
      } else {
        EXPECT_LT(first.y(), kA5h);
        EXPECT_GT(second.y(), kA5h);
      }
      // Both halves upright.
      const PageRender r = render_pdf_page(out, side + 1);
      const Corners upright{kBottomLeft, kBottomRight, kTopLeft, kTopRight};
      EXPECT_EQ(corner_mismatch(corners_at(r, 0, 0, kA5w, kA5h), upright), "") << side;
      // The second half starts at the fold: 419.53 across when side by side, 595.28 up when
      // stacked.
      EXPECT_EQ(corner_mismatch(corners_at(r, hor ? kA5w : 0, hor ? 0 : kA5h, kA5w, kA5h), upright), "") << side;
    }
  }

  // Stacked with "Rotate Last Page": page 8 head down in the first side's upper half, filling it.
  centre_pin_act(w, "Ver last_rotate+");
  ASSERT_TRUE(run(in, false));
  PageRender r = render_pdf_page(w->pdf_out, 1);
  // A half turn sends each corner to the opposite one, so the bottom left now shows the top right
  // colour. Finding the colours at the very corners also proves that the turned page still fills
  // its half.
  EXPECT_EQ(corner_mismatch(corners_at(r, 0, kA5h, kA5w, kA5h), {kTopRight, kTopLeft, kBottomRight, kBottomLeft}), "");
  EXPECT_EQ(corner_mismatch(corners_at(r, 0, 0, kA5w, kA5h), {kBottomLeft, kBottomRight, kTopLeft, kTopRight}), "");
  r = render_pdf_page(w->pdf_out, 2);
  // The second side's upper page stands upright, so the turn belongs to the last page and not to
  // upper halves in general.
  EXPECT_EQ(corner_mismatch(corners_at(r, 0, kA5h, kA5w, kA5h), {kBottomLeft, kBottomRight, kTopLeft, kTopRight}), "");

  // Blank halves stay empty: six pages with blanks at the end put nothing above page 1.
  centre_pin_act(w, "add_blanks+");
  // Six pages are filled up to eight with blanks as pages 7 and 8, so the half above page 1, where
  // page 8 would go, has nothing to show.
  ASSERT_TRUE(run(labelled("six.pdf", 6), false));
  EXPECT_EQ(labels(w->pdf_out, 1).keys(), QStringList({"page1"}));
  r = render_pdf_page(w->pdf_out, 1);
  // Image rows count from the top, so the first half of them is the upper page. Two rows are left
  // off at the fold, because page 1 below does carry this colour.
  EXPECT_FALSE(render_contains(PageRender{r.image.copy(0, 0, r.image.width(), r.image.height() / 2 - 2), 72,
                                          kA5w, kA5h - 2},
                               kTopRight));
  EXPECT_TRUE(prompts.messages().isEmpty());
}

// Every page stands in its half as a viewer shows it, whatever its boxes and rotation.
TEST_F(CentrePinWriter, PagesPlacedAsAViewerShowsThem) {
  // Each change leaves a page that a viewer shows at A5 size, though its stored size, origin or
  // rotation differs. With "rotate 90" the stored page is 595.28 x 419.53 and is shown as 419.53 x
  // 595.28.
  struct Case {
    const char* name;
    std::function<void(FixturePage&)> set;
  } cases[] = {
      {"rotate 90", [](FixturePage& p) { p.w = kA5h, p.h = kA5w, p.rotate = 90; }},
      {"rotate -90", [](FixturePage& p) { p.w = kA5h, p.h = kA5w, p.rotate = -90; }},
      {"rotate 180", [](FixturePage& p) { p.rotate = 180; }},
      {"crop box", [](FixturePage& p) {
         p.w = 700, p.h = 900;
         p.crop = FixtureRect{50, 60, 50 + kA5w, 60 + kA5h};
       }},
      {"box off the origin", [](FixturePage& p) { p.media = FixtureRect{100, 200, 519.53, 795.28}; }},
  };
  for (const Case& c : cases) {
    for (bool hor : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (hor ? ", side by side" : ", stacked"));
      FixturePage p = a5_page(QString());
      c.set(p);
      const QString in = dir.file(QString(c.name).replace(' ', '_') + ".pdf");
      // Four copies of one page fill two sides, so each of the four halves must show the same
      // corners.
      ASSERT_TRUE(write_fixture(in, {p, p, p, p}));
      const PageRender view = render_pdf_page(in, 1);
      ASSERT_NEAR(view.width_pt, kA5w, 0.5);
      // The wanted corners come from rendering the input itself, because rotation moves the
      // fixture's colours around.
      const Corners shown = corners_at(view, 0, 0, kA5w, kA5h);
      ASSERT_TRUE(run(in, hor));
      EXPECT_TRUE(qpdf_check(w->pdf_out));
      for (int side = 1; side <= 2; ++side) {
        const PageRender r = render_pdf_page(w->pdf_out, side);
        EXPECT_EQ(corner_mismatch(corners_at(r, 0, 0, kA5w, kA5h), shown), "") << side;
        EXPECT_EQ(corner_mismatch(corners_at(r, hor ? kA5w : 0, hor ? 0 : kA5h, kA5w, kA5h), shown), "") << side;
        EXPECT_FALSE(render_contains(r, fixture_colors::kOutside, 20)) << side;
      }
    }
  }
}

TEST_F(CentrePinWriter, CreepMovesOrNarrowsPagesTowardsTheFold) {
  const QString in = labelled("creep.pdf", 32);
  w->custom_sec->setText("2x16");
  w->thick->setText("0.1");  // 0.28 pt
  // 0.1 mm is 0.2835 pt, and the step is that value rounded to two decimals. The 1e-6 tolerance
  // below would reject the unrounded one.
  const double t = 0.28;
  for (bool scale : {false, true}) {
    for (bool hor : {true, false}) {
      SCOPED_TRACE(std::string(scale ? "scale" : "shift") + (hor ? ", side by side" : ", stacked"));
      w->creep_scale->setChecked(scale);
      ASSERT_TRUE(run(in, hor));
      // 32 pages at two per side make 16 sides, eight for each section of 16.
      ASSERT_EQ(pdf_page_count(w->pdf_out), 16);
      for (int side = 0; side < 16; ++side) {
        // The division is between integers, so sides 6 and 7 both give sheet 3 and a shift of 3 *
        // 0.28 = 0.84, while side 8 starts the second section at 0.
        const double k = (side % 8) / 2;  // sheet within its section: both sides alike, again from 0
        const auto p = placements(pdf_page_content(w->pdf_out, side + 1));
        ASSERT_EQ(p.size(), 2u) << side;
        const Placement &first = p[0], &second = p[1];
        if (hor) {
          // left page: its right edge at the fold, moved in by k t, or narrowed from the outside
          EXPECT_NEAR(first.e, k * t, 1e-6) << side;
          // For sheet 3 the left page starts at 0.84 in both modes. Shifted, it keeps its width of
          // 419.53 and runs 0.84 past the fold, where the clip cuts it; scaled, it is 418.69 wide
          // and ends exactly at the fold.
          EXPECT_NEAR(first.a * kA5w, kA5w - (scale ? k * t : 0), 1e-3) << side;
          // The right page mirrors this: shifted it starts at 418.69, while scaled it stays at the
          // fold and gives up its width on the outside.
          EXPECT_NEAR(second.e, kA5w - (scale ? 0 : k * t), 1e-6) << side;
          EXPECT_NEAR(second.a * kA5w, kA5w - (scale ? k * t : 0), 1e-3) << side;
          // The clip keeps the full half whatever the creep, so a shifted page cannot print over
          // its neighbour.
          EXPECT_NEAR(first.clip_w, kA5w, 1e-6);
          EXPECT_NEAR(second.clip_x, kA5w, 1e-6);
        } else {
          // Stacked sheets fold across their height, so the same amounts now apply to f and d.
          EXPECT_NEAR(first.f, k * t, 1e-6) << side;
          EXPECT_NEAR(first.d * kA5h, kA5h - (scale ? k * t : 0), 1e-3) << side;
          EXPECT_NEAR(second.f, kA5h - (scale ? 0 : k * t), 1e-6) << side;
          EXPECT_NEAR(second.d * kA5h, kA5h - (scale ? k * t : 0), 1e-3) << side;
          EXPECT_NEAR(second.clip_y, kA5h, 1e-6);
        }
      }
    }
  }
}

TEST_F(CentrePinWriter, CentreBleedCutsTheFoldBleed) {
  const QString in = labelled("bleed.pdf", 4);
  w->bleed->setText("3");  // 8.50 pt, "Centre" ticked by the field
  ASSERT_TRUE(w->centre_bleed->isChecked());
  for (bool hor : {true, false}) {
    SCOPED_TRACE(hor ? "side by side" : "stacked");
    ASSERT_TRUE(run(in, hor));
    const auto box = pdf_box(w->pdf_out, 1, "/MediaBox");
    // Each page loses its 8.5 of bleed at the fold, so the spread shrinks by 17: 839.06 becomes
    // 822.06.
    EXPECT_NEAR(box->width(), hor ? 2 * kA5w - 17 : kA5w, 0.01);
    EXPECT_NEAR(box->height(), hor ? kA5h : 2 * kA5h - 17, 0.01);
    const auto p = placements(pdf_page_content(w->pdf_out, 1));
    ASSERT_EQ(p.size(), 2u);
    if (hor) {
      EXPECT_NEAR(p[0].clip_w, kA5w - 8.5, 1e-6);
      EXPECT_NEAR(p[1].clip_x, kA5w - 8.5, 1e-6);
      // The second page starts at 402.53, but its clip starts at 411.03, the new fold. The 8.5
      // between them is the bleed that is cut away.
      EXPECT_NEAR(p[1].e, kA5w - 17, 1e-6);
    } else {
      EXPECT_NEAR(p[0].clip_h, kA5h - 8.5, 1e-6);
      EXPECT_NEAR(p[1].clip_y, kA5h - 8.5, 1e-6);
      EXPECT_NEAR(p[1].f, kA5h - 17, 1e-6);
    }
  }
}

TEST_F(CentrePinWriter, MarksCaptionsAndSectionMarkers) {
  const QString in = labelled("marks.pdf", 12);
  // The order counts here: filling in the bleed ticks centre_bleed, so unticking it has to come
  // afterwards. The underscore in the description arrives as a blank.
  centre_pin_act(w, "custom_sec=3x4 bleed=3 centre_bleed- cut_marks+ extra=5 ecut_marks+ ecut_color_picker#3 "
                    "desc=[filename]_[page]");
  ASSERT_TRUE(w->sec_mark->isChecked());
  for (bool hor : {true, false}) {
    SCOPED_TRACE(hor ? "side by side" : "stacked");
    ASSERT_TRUE(run(in, hor));
    const QString out = w->pdf_out;
    EXPECT_TRUE(qpdf_check(out));
    // In points these are 5 mm for the margin, 3 mm for the bleed and 1 mm for the gap and length
    // of a mark. The larger of the two margins wins, so the sheet grows by 14.17 on each side.
    const double E = 14.17, ms = E, b = 8.5, o = 2.83;  // extra 5 mm is more than the 11 pt of the cut marks
    // With centre_bleed off, the spread keeps the full size of both pages and nothing is taken off
    // at the fold.
    const double sw = hor ? 2 * kA5w : kA5w, sh = hor ? kA5h : 2 * kA5h;
    const auto box = pdf_box(out, 1, "/MediaBox");
    EXPECT_NEAR(box->width(), sw + 2 * ms, 0.01);
    EXPECT_NEAR(box->height(), sh + 2 * ms, 0.01);
    for (int side = 0; side < 6; ++side) {
      SCOPED_TRACE(side);
      const ContentPaint paint = read_content(pdf_page_content(out, side + 1));
      // Cut marks continue the trim lines and the fold outwards, 2.83 from the spread.
      EXPECT_TRUE(has_segment(paint, ms + b, ms - o, ms + b, ms - 2 * o));
      // The top right end of the same pattern. A mark starts 2.83 outside the spread and is 2.83
      // long, which leaves 14.17 - 5.66 = 8.51 to the edge of the sheet.
      EXPECT_TRUE(has_segment(paint, ms + sw - b, ms + sh + o, ms + sw - b, ms + sh + 2 * o));
      EXPECT_TRUE(has_segment(paint, ms - o, ms + b, ms - 2 * o, ms + b));
      // The fold runs upwards at x = 14.17 + 419.53 = 433.70 side by side, and across at y = 14.17
      // + 595.28 = 609.45 when stacked.
      if (hor)
        EXPECT_TRUE(has_segment(paint, ms + kA5w, ms - o, ms + kA5w, ms - 2 * o));
      else
        EXPECT_TRUE(has_segment(paint, ms + sw + o, ms + kA5h, ms + sw + 2 * o, ms + kA5h));
      // External marks: angles at the page corners and ticks at the ends of the fold.
      EXPECT_TRUE(has_segment(paint, 0, 0, 0, o));
      EXPECT_TRUE(has_segment(paint, 0, 0, o, 0));
      EXPECT_TRUE(has_segment(paint, sw + 2 * ms, sh + 2 * ms, sw + 2 * ms - o, sh + 2 * ms));
      if (hor)
        EXPECT_TRUE(has_segment(paint, ms + kA5w, 0, ms + kA5w, o));
      else
        EXPECT_TRUE(has_segment(paint, 0, ms + kA5h, o, ms + kA5h));
      // Cut marks in the cut-mark colour (black), external marks in their own (red), both 0.5 wide.
      for (const ContentSeg& s : paint.strokes) {
        // Strokes of another width are left out of the colour check.
        if (std::abs(s.width - 0.5) > 1e-9) continue;
        // External marks are recognised by touching the edge of the sheet. Cut marks stop 8.51
        // short of it, so a limit of 0.01 separates the two kinds.
        const bool external = std::min(std::min(s.x1, s.x2), std::min(s.y1, s.y2)) < 0.01 ||
                              std::max(s.x1, s.x2) > sw + 2 * ms - 0.01 || std::max(s.y1, s.y2) > sh + 2 * ms - 0.01;
        EXPECT_EQ(QString("%1 %2 %3 %4").arg(s.c).arg(s.m).arg(s.y).arg(s.k), external ? "0 1 1 0" : "0 0 0 1");
      }
      // One marker a third of the fold long on the first side of each section, in binding order.
      const double step = (hor ? kA5h : kA5w) / 3, at = (side / 2) * step;
      // Worked for side 4, the first of section 3, side by side: the step is 595.28 / 3 = 198.43
      // and the marker runs from 14.17 + 396.85 = 411.02 to 609.45, the top of the fold.
      const bool first_side = side % 2 == 0;
      const bool marker = hor ? has_segment(paint, ms + kA5w, ms + at, ms + kA5w, ms + at + step)
                              : has_segment(paint, ms + at, ms + kA5h, ms + at + step, ms + kA5h);
      // Comparing the two flags also demands that the second side of a section has no marker at
      // this place.
      EXPECT_EQ(marker, first_side);
      // The caption names the file (and leaves "[page]"), the section and the side within it.
      const QString text = pdf_text(out, side + 1).simplified();
      // Side 3 is the second side of section 2, so its caption ends in "Section : 2 Sheet : 2".
      // The count starts again with each section.
      EXPECT_TRUE(text.contains(QString("marks.pdf [page] Section : %1 Sheet : %2").arg(side / 2 + 1).arg(side % 2 + 1)))
          << text.toStdString();
    }
  }
  bool embedded = false;
  for (const FontInfo& f : pdf_fonts(w->pdf_out)) embedded = embedded || f.embedded;
  EXPECT_TRUE(embedded);
}

// Each stop is judged by three things: the writer returns false, the user sees the expected
// prompts, and no file stands at the output path. The prompt log is cleared between cases so that
// each one sees its own entries.
TEST_F(CentrePinWriter, StopsLeaveNoOutput) {
  // Pages of two sizes.
  FixturePage big = a5_page("x");
  // 1.5 lies beyond the size tolerance of 1.0 that the fixture sets, so the two pages count as
  // different.
  big.w += 1.5;
  const QString mixed = dir.file("mixed.pdf");
  ASSERT_TRUE(write_fixture(mixed, {a5_page("a"), big}));
  EXPECT_FALSE(run(mixed, true));
  EXPECT_EQ(prompts.messages(), QStringList({"Cannot impose files with different page sizes. Use Resize module "
                                             "to make all pages the same size."}));
  EXPECT_FALSE(QFile::exists(dir.file("mixed_imposed.pdf")));

  // A declined question: no output, no message; and an old output is gone all the same.
  prompts.log.clear();
  const QString seven = labelled("seven.pdf", 7);
  // An output from an earlier run is planted first, to show that a declined run also removes it.
  QFile old(dir.file("seven_imposed.pdf"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // No answer is queued, and the run ends as if the question had been declined.
  EXPECT_FALSE(run(seven, false));
  EXPECT_EQ(prompts.log, QStringList({"ask: Add a blank page at the end and proceed ?"}));
  EXPECT_FALSE(QFile::exists(dir.file("seven_imposed.pdf")));
  prompts.yes_no_answers << true;
  EXPECT_TRUE(run(seven, false));
  // Seven pages and the accepted blank make eight, which fill four sides.
  EXPECT_EQ(pdf_page_count(w->pdf_out), 4);

  // A plan refusal.
  prompts.log.clear();
  // One section of four pages cannot hold seven, so the plan is refused before anything is
  // written.
  w->custom_sec->setText("1x4");
  EXPECT_FALSE(run(seven, true));
  EXPECT_EQ(prompts.messages(), QStringList({"The custom sections hold 4 pages; the file has 7."}));
  EXPECT_FALSE(QFile::exists(dir.file("seven_imposed.pdf")));
  // Emptied again, since the following inputs would otherwise be planned with this list.
  w->custom_sec->setText("");

  // Inputs that cannot be read.
  struct Unreadable {
    // Three ways for an input to fail at opening: broken content, a password that is not supplied,
    // and a document without pages.
    const char* name;
    std::function<bool(const QString&)> make;
  } cases[] = {
      {"damaged.pdf", [](const QString& p) { return write_damaged_pdf(p); }},
      {"locked.pdf", [](const QString& p) { return write_encrypted_pdf(p, "user", "owner"); }},
      {"empty.pdf", [](const QString& p) { return write_fixture(p, {}); }},
  };
  for (const auto& c : cases) {
    prompts.log.clear();
    const QString path = dir.file(c.name);
    ASSERT_TRUE(c.make(path));
    EXPECT_FALSE(run(path, true)) << c.name;
    ASSERT_EQ(prompts.messages().size(), 1) << c.name;
    // A carriage return separates the two parts of the message. The first must name the file; the
    // wording of the second is left open.
    const QStringList lines = prompts.messages()[0].split('\r');
    EXPECT_EQ(lines[0], QStringLiteral("Unable to open ") + c.name);
    EXPECT_EQ(lines.size(), 2) << c.name;
    EXPECT_FALSE(QFileInfo::exists(w->pdf_out)) << c.name;
  }

  // An output that cannot be written.
  prompts.log.clear();
  // The length is chosen around the usual limit of 255 characters for a file name: the input has
  // 245 + 4 = 249 and can be created, while "_imposed.pdf" brings the output to 257.
  const QString stem(245, QLatin1Char('a'));
  const QString longer = labelled(stem + ".pdf", 4);
  EXPECT_FALSE(run(longer, true));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_EQ(prompts.messages()[0].split('\r')[0], "Unable to write " + stem + "_imposed.pdf");
  EXPECT_FALSE(QFileInfo::exists(w->pdf_out));
}
