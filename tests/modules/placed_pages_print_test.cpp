// Every job that places pages prints them as they print on their own, whatever it draws before
// them (fill bands, marks, captions): content that relies on the initial black keeps it, and a page
// in a transparency group that is not isolated reaches the plates as it does alone.
#include "support/group_pages.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"

#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/scale/scale.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <functional>
#include <map>

namespace {

// Dark area of every page of a file as poppler prints it, in square points.
double dark_area(const QString& path) {
  double area = 0;
  for (int p = 1; p <= pdf_page_count(path); ++p) {
    const PageRender r = render_pdf_page_poppler(path, p, 36);
    for (int y = 0; y < r.image.height(); ++y)
      for (int x = 0; x < r.image.width(); ++x) area += qGray(r.image.pixel(x, y)) < 80 ? 4.0 : 0.0;
  }
  return area;
}

void margins(resize* w, const char* fill) {
  for (measure_n* m : {w->topm, w->bottomm, w->leftm, w->rightm}) m->setText("20");
  w->fill_color_picker->set_color(fill);
}

struct PlacingRun {
  const char* name;  // module_runs' name
  std::function<void(QWidget*)> extra;
  const char* what;
};

const std::vector<PlacingRun>& placing_runs() {
  static const std::vector<PlacingRun> all = {
      {"resize", with<resize>([](resize* w) { margins(w, "White"); }), "margins filled white"},
      {"resize", with<resize>([](resize* w) { margins(w, "Red"); }), "margins filled red"},
      {"resize set", with<resize>([](resize* w) { w->fill_color_picker->set_color("Red"); }), "a set size, red"},
      {"scale",
       with<scale>([](scale* w) {
         w->Percentage->setChecked(false);
         w->exact_size->setChecked(true);
         w->s_width->setText("300");
         w->s_height->setText("250");
         w->fill_color_picker->set_color("Red");
       }),
       "scaled to an exact size, filled red"},
      {"ups", with<ups>([](ups* w) { w->cut_marks->setChecked(true); }), "N-up with cut marks"},
      {"centre_pin", with<centre_pin>([](centre_pin* w) { w->cut_marks->setChecked(true); }), "a booklet with cut marks"},
      {"single_copy", with<single_copy>([](single_copy* w) { w->cut_marks->setChecked(true); }),
       "single copy with cut marks"},
      {"join", nullptr, "joined"},
      {"tile",
       with<tile>([](tile* w) {
         for (measure* m : {w->sh_wd, w->sh_ht}) m->setText("150");
         for (measure* m : {w->prt_wd, w->prt_ht}) m->setText("130");
         w->overlap->setText("0");
       }),
       "tiled"},
      {"split", nullptr, "split"},
  };
  return all;
}

class PlacedPagesPrint : public ModuleRunsTest {
 protected:
  // The pages of blend_annotation_pages through every placing job, read as asked.
  void blend_annotations_placed(bool through_qpdf);
};

}  // namespace

TEST_F(PlacedPagesPrint, ContentInTheInitialBlackStaysBlackInEveryPlacingJob) {
  const QString own = dir.file("own.pdf");
  ASSERT_TRUE(write_bytes(own, stateless_page()));
  const double alone = dark_area(own);
  ASSERT_GT(alone, 9000);
  for (const PlacingRun& p : placing_runs()) {
    auto run = module_run(QString::fromLatin1(p.name), own, p.extra);
    ASSERT_TRUE(run) << p.name;
    const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", stateless_page());
    ASSERT_FALSE(left.isEmpty()) << p.what << ": no output (" << prompts.log.join(" | ").toStdString() << ")";
    double area = 0;
    for (const QString& out : left) {
      if (!out.endsWith(".pdf")) continue;
      EXPECT_TRUE(qpdf_check(out)) << p.what;
      area += dark_area(out);
    }
    // The page's black at least once (scaled up by the exact size, never down).
    EXPECT_GT(area, 0.8 * alone) << p.what << ": " << area << " square points print dark, " << alone
                                 << " on the page alone";
  }
}

namespace {

// The inks at the middles of the four quarters of the first placed copy, found by the spot fill's
// own inks around them, counterclockwise from the lower left; empty when no copy is found.
std::vector<std::array<int, 4>> quarters(const CmykPlates& p) {
  auto gold = [](const std::array<int, 4>& v) {
    return v[0] < 10 && std::abs(v[1] - 77) < 12 && v[2] > 240 && v[3] < 10;
  };
  int l = p.w, b = -1, r = -1, t = p.h;  // in pixels, y down
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (gold(p.px(x, y))) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  if (r < 0) return {};
  // The page is square: 200 points across its spot fill.
  const double s = (r - l + 1) / 200.0;
  auto at = [&](double x, double y) { return p.px(int(l + x * s), int(b + 1 - y * s)); };
  return {at(50, 50), at(150, 50), at(150, 150), at(50, 150)};
}

// How far the worst ink of the copy is from the page alone, in the turn that matches best (a job
// may turn the page on its sheet).
int worst_ink(const std::vector<std::array<int, 4>>& got, const std::vector<std::array<int, 4>>& want) {
  int best = 256;
  for (size_t turn = 0; turn < 4; ++turn) {
    int worst = 0;
    for (size_t q = 0; q < 4; ++q)
      for (size_t ink = 0; ink < 4; ++ink) worst = std::max(worst, std::abs(got[(q + turn) % 4][ink] - want[q][ink]));
    best = std::min(best, worst);
  }
  return best;
}

}  // namespace

TEST_F(PlacedPagesPrint, APageGroupReachesThePlatesAsAlone) {
  for (const std::string space : {"/DeviceRGB", "/DeviceCMYK"}) {
    const QString own = dir.file("own.pdf");
    ASSERT_TRUE(write_bytes(own, grouped_page(space)));
    const auto want = quarters(gs_plates(own, 1, 18));
    ASSERT_EQ(want.size(), 4u) << "Ghostscript did not print the page";
    for (const char* name : {"ups", "centre_pin", "resize", "join"}) {
      auto run = module_run(QString::fromLatin1(name), own);
      ASSERT_TRUE(run) << name;
      const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", grouped_page(space));
      ASSERT_EQ(left.size(), 1) << name;
      const auto got = quarters(gs_plates(left[0], 1, 18));
      ASSERT_EQ(got.size(), 4u) << name << ": the page is not on the first sheet";
      // Ghostscript's own rounding moves an ink by a step or two.
      EXPECT_LE(worst_ink(got, want), 5) << name << ", " << space << ": an ink of the squares differs from the page alone";
    }
  }
}

TEST_F(PlacedPagesPrint, AnOpaquePageInAnRgbOrGrayGroupPrintsItsOwnInks) {
  // A group changes nothing where nothing is transparent: the sheets of such a page are those of the
  // same page without its group, plate for plate, the marks and colour strip included.
  auto inks_pure = [](const CmykPlates& p) {
    for (qsizetype i = 0; i < p.data.size(); ++i)
      if (const int v = uchar(p.data[i]); v > 3 && v < 252) return false;
    return true;
  };
  const QByteArray plain = opaque_grouped_page("");
  const QString own = dir.file("own.pdf");
  const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> jobs = {
      {"ups", with<ups>([](ups* w) {
         for (QCheckBox* c : {w->cut_marks, w->top_strip, w->side_lay, w->sheet_centre}) c->setChecked(true);
       })},
      {"centre_pin", with<centre_pin>([](centre_pin* w) { w->cut_marks->setChecked(true); })},
      {"resize", with<resize>([](resize* w) { margins(w, "Red"); })},
  };
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    for (const auto& [name, extra] : jobs) {
      ASSERT_TRUE(write_bytes(own, plain));
      auto run = module_run(QString::fromLatin1(name), own, extra);
      ASSERT_TRUE(run) << name;
      const QStringList without = run_in_folder(*run, prompts, dir.file("plain"), "page.pdf", plain);
      ASSERT_EQ(without.size(), 1) << name;
      const CmykPlates want = gs_plates(without[0], 1, 36);
      ASSERT_TRUE(want.ok()) << name;
      for (const std::string space : {"/DeviceRGB", "/DeviceGray"}) {
        const QByteArray page = opaque_grouped_page(space);
        ASSERT_TRUE(write_bytes(own, page));
        ASSERT_TRUE(inks_pure(gs_plates(own, 1, 36))) << space << ": the page alone prints mixed inks";
        const QStringList left = run_in_folder(*run, prompts, dir.file("grouped"), "page.pdf", page);
        ASSERT_EQ(left.size(), 1) << name;
        EXPECT_TRUE(qpdf_check(left[0])) << name;
        const CmykPlates got = gs_plates(left[0], 1, 36);
        EXPECT_TRUE(got.data == want.data && got.w == want.w)
            << name << ", " << space << (reader.isNull() ? "" : ", through QPDF")
            << ": the sheet's plates differ from those of the page without its group";
      }
    }
  }
}

namespace {

using Inks = std::array<int, 4>;

}  // namespace

TEST_F(PlacedPagesPrint, TranslucencyOverThePaperPrintsAsOnItsOwnAndTheMarksKeepTheirPlates) {
  // A cairo page: each area over the paper (opaque, 50 % black, 40 % magenta, multiplied, screened,
  // soft-masked) prints with the inks it has alone, on every copy: each area's pixels come in the
  // same proportion to the opaque square's as on the page alone. The job's marks, colour strip and
  // fill bands print as they do around a blank page.
  const QString own = dir.file("own.pdf");
  const QByteArray blank = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                    stream("")});
  const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> jobs = {
      {"ups", with<ups>([](ups* w) {
         for (QCheckBox* c : {w->cut_marks, w->top_strip, w->side_lay}) c->setChecked(true);
       })},
      {"centre_pin", with<centre_pin>([](centre_pin* w) { w->cut_marks->setChecked(true); })},
      {"resize", with<resize>([](resize* w) { margins(w, "Red"); })},
  };
  for (const std::string space : {"/DeviceRGB", "/DeviceGray"}) {
    const QByteArray page = cairo_page(space);
    ASSERT_TRUE(write_bytes(own, page));
    // The page's areas on the separations (see gs_separations); the marks on the composite plates.
    const CmykPlates alone = gs_separations(own, 1, 36);
    ASSERT_TRUE(alone.ok());
    std::map<Inks, int> areas = ink_counts(alone);
    areas.erase(Inks{0, 0, 0, 0});
    for (auto it = areas.begin(); it != areas.end();) it = it->second < 150 ? areas.erase(it) : std::next(it);
    ASSERT_EQ(areas.size(), 6u) << space << ": the page alone prints other areas than drawn";
    const Inks opaque = alone.at(35, 165);
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const std::string how = space + (reader.isNull() ? "" : ", through QPDF");
      for (const auto& [name, extra] : jobs) {
        ASSERT_TRUE(write_bytes(own, page));
        auto run = module_run(QString::fromLatin1(name), own, extra);
        ASSERT_TRUE(run) << name;
        const QStringList left = run_in_folder(*run, prompts, dir.file("cairo"), "page.pdf", page);
        ASSERT_EQ(left.size(), 1) << name;
        EXPECT_TRUE(qpdf_check(left[0])) << name;
        const CmykPlates sheet = gs_separations(left[0], 1, 36);
        ASSERT_TRUE(sheet.ok()) << name;
        std::map<Inks, int> got = ink_counts(sheet);
        const double copies = double(got[opaque]) / areas[opaque];
        EXPECT_GT(copies, 0.85) << name << ", " << how << ": the opaque square is not on the sheet";
        for (const auto& [inks, n] : areas)
          EXPECT_NEAR(got[inks] / double(n), copies, 0.15 * copies)
              << name << ", " << how << ": the area of inks " << inks[0] << " " << inks[1] << " " << inks[2] << " "
              << inks[3] << " prints on " << got[inks] << " pixels, " << n << " alone, " << copies << " copies";

        // The marks: every inked pixel of the same job around a blank page prints the same.
        ASSERT_TRUE(write_bytes(own, blank));
        const QStringList around = run_in_folder(*run, prompts, dir.file("blank"), "page.pdf", blank);
        ASSERT_EQ(around.size(), 1) << name;
        const CmykPlates marks = gs_plates(around[0], 1, 36), composite = gs_plates(left[0], 1, 36);
        ASSERT_TRUE(marks.ok() && marks.w == composite.w && marks.h == composite.h) << name;
        int changed = 0;
        for (int y = 0; y < marks.h; ++y)
          for (int x = 0; x < marks.w; ++x)
            if (marks.px(x, y) != Inks{0, 0, 0, 0} && marks.px(x, y) != composite.px(x, y)) ++changed;
        EXPECT_EQ(changed, 0) << name << ", " << how << ": pixels of the marks print other inks";
      }
    }
  }
}

void PlacedPagesPrint::blend_annotations_placed(bool through_qpdf) {
  const QByteArray pages = blend_annotation_pages({"RGB", "Gray", "ICC", "CMYK /K true", "CMYK"});
  const QString own = dir.file("own.pdf");
  ASSERT_TRUE(write_bytes(own, pages));
  std::map<Inks, int> areas;
  for (const CmykPlates& p : gs_separations(QStringList{own}, 72))
    for (const auto& [inks, n] : ink_counts(p)) areas[inks] += n;
  areas.erase(Inks{0, 0, 0, 0});
  for (auto it = areas.begin(); it != areas.end();) it = it->second < 150 ? areas.erase(it) : std::next(it);
  ASSERT_GT(areas.size(), 20u) << "the pages alone print fewer areas than drawn";
  int all = 0;
  for (const auto& [inks, n] : areas) all += n;
  ReaderSwitch reading(through_qpdf ? QByteArray("qpdf") : QByteArray());
  // The jobs above, and those that place pages with nothing beside them.
  std::vector<PlacingRun> runs = placing_runs();
  runs.insert(runs.end(), {{"duplicate", nullptr, "duplicated"},
                           {"flip", nullptr, "flipped"},
                           {"ss_perfect", nullptr, "cut back into pages"}});
  for (const PlacingRun& p : runs) {
    const std::string how = std::string(p.what) + ", " + reading_name(through_qpdf);
    auto run = module_run(QString::fromLatin1(p.name), own, p.extra);
    ASSERT_TRUE(run) << p.name;
    const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", pages);
    ASSERT_FALSE(left.isEmpty()) << how << ": no output (" << prompts.log.join(" | ").toStdString() << ")";
    std::map<Inks, int> got;
    for (const QString& out : left) {
      if (!out.endsWith(".pdf")) continue;
      EXPECT_TRUE(qpdf_check(out)) << how;
      for (const CmykPlates& sheet : gs_separations(QStringList{out}, 72))
        for (const auto& [inks, n] : ink_counts(sheet)) got[inks] += n;
    }
    int printed = 0;
    for (const auto& [inks, n] : areas) printed += got[inks];
    const double copies = double(printed) / all;
    EXPECT_GT(copies, 0.85) << how << ": the pages are not there";
    for (const auto& [inks, n] : areas) {
      const double ratio = got[inks] / double(n);
      EXPECT_TRUE(ratio > 0.6 * copies && ratio < 1.5 * copies)
          << how << ": the area of inks " << inks[0] << " " << inks[1] << " " << inks[2] << " " << inks[3] << " prints on "
          << got[inks] << " pixels, " << n << " alone, " << copies << " copies";
    }
  }
}

TEST_F(PlacedPagesPrint, AnnotationsInEveryBlendModePrintAsAloneInEveryPlacingJobFromTheBytes) {
  // Square annotations drawing the sixteen blend modes over the paper and the page's art, with and
  // without a group of their own (see blend_annotation_pages), on pages in RGB, Gray, ICC and CMYK
  // groups: every copy composites them in the page's group over its content and empty backdrop,
  // as the page alone does. Each area of inks of the pages alone prints, over all that the job
  // writes, on about as many pixels for the copies there are (those areas all told); a bar
  // composited otherwise prints other inks, and its area goes (a copy scaled to an exact size
  // widens a two-point gap between bars by a pixel or none).
  blend_annotations_placed(false);
}

TEST_F(PlacedPagesPrint, AnnotationsInEveryBlendModePrintAsAloneInEveryPlacingJobThroughQpdf) {
  blend_annotations_placed(true);
}
