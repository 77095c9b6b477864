// A page in an RGB transparency group stands on the bare paper wherever nothing the sheet paints
// lies beneath it, judged by what the sheet's marks and neighbours paint there (a line's own width,
// the glyphs themselves, a neighbour within its clip), not by boxes drawn round them: each copy
// then prints as the page alone, and the marks as around blank pages. Where the job paints beneath
// the page, that paint keeps showing through the page's empty areas.
#include "support/group_pages.h"
#include "support/module_runs.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"

#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/resize/resize.h"
#include "modules/pages/scale/scale.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <utility>

namespace {

using Inks = std::array<int, 4>;

// A page as cairo draws it, in RGB or (gray) in Gray.
std::string cairo_content(bool gray) {
  auto colour = [gray](const char* rgb, const char* g) { return std::string(gray ? g : rgb); };
  return "1 0 0 -1 0 200 cm\n"
         "q " + colour("0.9 0.6 0.1 rg", "0.3 g") + " 10 10 50 50 re f Q\n"
         "q /a0 gs " + colour("0 0 0 rg", "0 g") + " 75 10 50 50 re f Q\n"
         "q /a1 gs " + colour("1 0 1 rg", "0.2 g") + " 140 10 50 50 re f Q\n"
         "q /a2 gs " + colour("0.1 0.6 0.9 rg", "0.4 g") + " 15 110 60 60 re f Q\n"
         "q /a3 gs " + colour("0.2 0.3 0.8 rg", "0.6 g") + " 90 110 40 40 re f Q\n";
}

// n pages of 200 x 200 as cairo writes them: each with its group of `space` (RGB, Gray, or a
// knocking-out group: "/DeviceCMYK /K true", "/K true" naming no space, or "[/ICCBased 1000 0 R]
// /K true", Ghostscript's CMYK profile), its own content and its own resources; over the paper an opaque square, 50 % black, 40 % magenta, a
// square multiplied at 60 %, one in the Screen blend. A page in `plain` (every page where space is
// empty) is instead one without a group whose square of blue is laid on red in the Difference
// blend. blank: pages that paint nothing.
QByteArray cairo_pages(int n, int plain = -1, bool blank = false, const std::string& space = "/DeviceRGB") {
  PdfBytes pdf;
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int i = 0; i < n; ++i) {
    const int p = 3 + 3 * i;
    const bool grouped = i != plain && !space.empty() && !blank;
    const std::string content = blank ? std::string()
                                : grouped ? cairo_content(space == "/DeviceGray")
                                          : "1 0 0 rg 20 20 160 160 re f /d0 gs 0 0 1 rg 60 60 80 80 re f\n";
    pdf.obj(p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(p + 1) +
                   " 0 R /Resources " + std::to_string(p + 2) + " 0 R" +
                   (grouped ? " /Group << /Type /Group /S /Transparency /I true " +
                                  (space.rfind("/K", 0) == 0 ? space : "/CS " + space) + " >>"
                            : "") +
                   " >>");
    pdf.obj(p + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    pdf.obj(p + 2, grouped ? "<< /ExtGState << /a0 << /CA 0.5 /ca 0.5 >> /a1 << /CA 0.4 /ca 0.4 >>"
                             " /a2 << /BM /Multiply /ca 0.6 >> /a3 << /BM /Screen >> >> >>"
                           : "<< /ExtGState << /d0 << /BM /Difference >> >> >>");
  }
  if (space.find("/ICCBased 1000 0 R") != std::string::npos) {
    const QByteArray icc = ghostscript_profile(QStringLiteral("default_cmyk.icc"));
    pdf.obj(1000, "<< /N 4 /Length " + std::to_string(icc.size()) + " >>\nstream\n" + icc.toStdString() + "\nendstream");
  }
  pdf.end_section(false);
  return pdf.bytes();
}

// Pages of the same shapes as cairo_pages' (plain: the page without a group), opaque in a colour no
// mark prints, without a group: where a job's copies cover its marks.
QByteArray footprint_pages(int n, bool plain) {
  const std::string content = plain ? "0.2 0.4 0.6 0.1 k 20 20 160 160 re f\n"
                                    : "1 0 0 -1 0 200 cm 0.2 0.4 0.6 0.1 k 10 10 50 50 re f 75 10 50 50 re f"
                                      " 140 10 50 50 re f 15 110 60 60 re f 90 110 40 40 re f\n";
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < n; ++i) {
    kids += std::to_string(3 + 2 * i) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(4 + 2 * i) +
                   " 0 R >>");
    objs.push_back(stream(content));
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
  return raw_pdf(objs);
}

// The N-up sheet: 3 x 4 copies with 50 points between them, every copy at whole points, the
// division lines in the gaps, 30 points round the block for the marks.
void spaced(ups* u) {
  u->sh_wd->setText("760");
  u->prt_wd->setText("760");
  u->sh_ht->setText("1002");
  u->prt_ht->setText("1002");
  u->xg->setText("50");
  u->yg->setText("50");
}

struct Job {
  const char* name;  // module_runs' name
  std::function<void(QWidget*)> extra;
  int pages;
  const char* what;
  // Where the job paints beneath a copy, a point of the sheet in one of the copy's empty areas
  // (none: nothing lies beneath any copy).
  double bx = -1, by = -1;
  std::string space = "/DeviceRGB";  // the pages' group (none where empty)
  // The opacity of a stamp drawn over every page before the job (none where null): two full
  // blocks across the lower squares of the page, black (magenta where opaque: the marks print
  // black).
  const char* stamp = nullptr;
};

}  // namespace

class PaperBeneath : public ModuleRunsTest {
 protected:
  void print_as_alone(const std::vector<Job>& jobs);
  // The pages stamped as job.stamp gives.
  QByteArray stamped(const Job& job, const QByteArray& pages);
};

TEST_F(PaperBeneath, CopiesBesideMarksAndNeighboursPrintAsAloneAndTheMarksKeepTheirPlates) {
  print_as_alone({
      {"ups", with<ups>([](ups* u) { spaced(u), u->sheet_outline->setChecked(true); }), 1, "N-up, sheet outline"},
      {"ups", with<ups>([](ups* u) { spaced(u), u->sheet_centre->setChecked(true); }), 1, "N-up, centre marks"},
      {"ups", with<ups>([](ups* u) { spaced(u), u->job_desc->setText("Job [filename] [date] [pageof]"); }), 1,
       "N-up, job description"},
      {"ups",
       with<ups>([](ups* u) {
         spaced(u);
         for (QCheckBox* c : {u->cut_marks, u->top_strip, u->side_lay, u->r_mark, u->sheet_outline, u->sheet_centre,
                              u->opa, u->lmark})
           c->setChecked(true);
         u->job_desc->setText("Job [filename] [date]");
         u->plate_desc->setText("Plate [page]");
         u->job_color_picker->set_color("Red");
       }),
       1, "N-up, all marks"},
      {"centre_pin",
       with<centre_pin>([](centre_pin* w) {
         w->centre_bleed->setChecked(true);
         w->bleed->setText("9");
       }),
       4, "booklet, centre bleed"},
      // The turn line 1 point wide on the sheet's middle, the copies 1 point apart: each touches it.
      {"ups turn",
       with<ups>([](ups* u) {
         u->sh_wd->setText("701");
         u->prt_wd->setText("701");
         u->xg->setText("1");
         u->sheet_centre->setChecked(true);
       }),
       2, "work and turn, the turn line between the copies"},
  });
}

TEST_F(PaperBeneath, CopiesOverTheSheetsLinesPrintAsAloneAndTheLinesShowWhereThePagesAreEmpty) {
  // At the default gutter of 0 the division lines run on the copies' shared edges, half a point
  // under each, the turn line lies half under the copies either side of it, and a large job
  // description reaches into the copy beside it: each copy prints as alone, over the paper, and
  // the lines and glyphs print where the page leaves them showing, in RGB and Gray groups, and on
  // pages without a group.
  const auto centre = with<ups>([](ups* u) { u->sheet_centre->setChecked(true); });
  const auto turn = with<ups>([](ups* u) { u->sheet_centre->setChecked(true); });
  const auto described = with<ups>([](ups* u) {
    u->job_desc->setText("Job [filename] [date] [pageof]");
    u->job_desc_size->setText("30");
  });
  std::vector<Job> jobs;
  for (const char* space : {"/DeviceRGB", "/DeviceGray"}) {
    jobs.push_back({"ups", centre, 1, "N-up, centre marks across the copies"});
    jobs.push_back({"ups turn", turn, 2, "work and turn, copies over the turn line"});
    jobs.push_back({"ups", described, 1, "N-up, a job description reaching a copy"});
    for (size_t i = jobs.size() - 3; i < jobs.size(); ++i) jobs[i].space = space;
  }
  jobs.push_back({"ups", centre, 1, "N-up, centre marks across pages without a group"});
  jobs.back().space = "";
  print_as_alone(jobs);
}

TEST_F(PaperBeneath, PaintBeneathAPageShowsThroughItAndFillBandsBesideItLeaveItOnThePaper) {
  print_as_alone({
      // A page laid over another: the background's red shows through the page.
      {"combine merge", nullptr, 1, "over a background page", 65, 115},
      // Fill bands that only touch the page: it stands on the paper.
      {"resize",
       with<resize>([](resize* w) {
         for (measure_n* m : {w->topm, w->bottomm, w->leftm, w->rightm}) m->setText("20");
         w->fill_color_picker->set_color("Red");
       }),
       1, "margins filled red"},
      {"scale",
       with<scale>([](scale* w) {
         w->Percentage->setChecked(false);
         w->exact_size->setChecked(true);
         w->s_width->setText("300");
         w->s_height->setText("250");
         w->fill_color_picker->set_color("Red");
       }),
       1, "scaled to an exact size, filled red"},
  });
}

TEST_F(PaperBeneath, StampedPagesPlacedLaterPrintAsStampedAloneAndKeepTheSheetsLines) {
  // A page whose group composites over the paper is stamped outside that group, its content then
  // painting the paper itself; placed afterwards where the sheet's lines run beneath it (the
  // division lines on the copies' shared edges at the gutter of 0, the turn line between copies),
  // each copy prints as the stamped page alone and every line prints where the page leaves it
  // showing, as beside the page unstamped; as in the jobs that paint nothing beneath it.
  const auto centre = with<ups>([](ups* u) { u->sheet_centre->setChecked(true); });
  std::vector<Job> jobs;
  for (const char* space : {"/DeviceRGB", "/DeviceGray"}) {
    jobs.push_back({"ups", centre, 1, "N-up, centre marks across the stamped copies"});
    jobs.push_back({"ups turn", centre, 2, "work and turn, stamped copies over the turn line"});
    jobs.push_back({"centre_pin", nullptr, 4, "booklet of stamped pages"});
    // Cut between the page's rows of squares.
    jobs.push_back({"tile", with<tile>([](tile* w) {
                      w->prt_ht->setText("100");
                      w->sh_ht->setText("150");
                      w->overlap->setText("0");
                    }),
                    1, "tiles of a stamped page"});
    for (size_t i = jobs.size() - 4; i < jobs.size(); ++i) jobs[i].space = space, jobs[i].stamp = "50";
  }
  jobs.push_back({"ups", centre, 1, "N-up, centre marks across copies stamped opaque"});
  jobs.back().stamp = "100";
  // A knocking-out group of CMYK, or of no space of its own, is drawn outside too: its paper is
  // left out beneath the lines as well.
  for (const char* space : {"/DeviceCMYK /K true", "/K true"})
    for (const char* opacity : {"50", "100"}) {
      jobs.push_back({"ups", centre, 1, "N-up, centre marks across stamped copies that knock out"});
      jobs.push_back({"ups turn", centre, 2, "work and turn, stamped copies that knock out over the turn line"});
      for (size_t i = jobs.size() - 2; i < jobs.size(); ++i) jobs[i].space = space, jobs[i].stamp = opacity;
    }
  // And one of a CMYK profile.
  jobs.push_back({"ups", centre, 1, "N-up, centre marks across stamped copies of a CMYK profile that knock out"});
  jobs.back().space = "[/ICCBased 1000 0 R] /K true";
  jobs.back().stamp = "50";
  print_as_alone(jobs);
}

QByteArray PaperBeneath::stamped(const Job& job, const QByteArray& pages) {
  if (!job.stamp) return pages;
  const char* opacity = job.stamp;
  auto run = module_run(QStringLiteral("add_text"), QString(), with<add_text>([opacity](add_text* w) {
                          block_stamp(w, 2, "70", "40");
                          w->fill_opacity->setText(opacity);
                          if (opacity == std::string("100")) w->text_col->setText("0 1 0 0");
                        }));
  const QStringList left = run ? run_in_folder(*run, prompts, dir.file("stamp"), "page.pdf", pages) : QStringList();
  EXPECT_EQ(left.size(), 1) << prompts.log.join(" | ").toStdString();
  return left.size() == 1 ? read_bytes(left[0]) : QByteArray();
}

void PaperBeneath::print_as_alone(const std::vector<Job>& jobs) {
  const QString own = dir.file("own.pdf"), helper = dir.file("red.pdf");
  ASSERT_TRUE(write_bytes(helper, raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                           stream("0 1 1 0 k 0 0 200 200 re f\n")})));
  // The page alone in each group, on the separations (a Gray group's nested groups print alike
  // there, as on a RIP).
  struct Alone {
    std::map<Inks, int> areas;
    Inks opaque;
  };
  std::map<std::string, Alone> alone_in;
  auto alone_key = [](const Job& job) { return job.space + (job.stamp ? std::string(" ") + job.stamp : ""); };
  for (const Job& job : jobs) {
    if (alone_in.count(alone_key(job))) continue;
    ASSERT_TRUE(write_bytes(own, stamped(job, cairo_pages(1, -1, false, job.space))));
    const CmykPlates alone = gs_separations(own, 1, 72);
    ASSERT_TRUE(alone.ok());
    Alone& a = alone_in[alone_key(job)];
    a.areas = ink_counts(alone);
    a.areas.erase(Inks{0, 0, 0, 0});
    if (!job.stamp) {
      ASSERT_EQ(a.areas.size(), job.space.empty() ? 2u : 5u) << job.space << ": the page alone prints other areas than drawn";
    }
    a.opaque = alone.at(35, 165);
  }

  for (const Job& job : jobs) {
    const std::map<Inks, int>& areas = alone_in[alone_key(job)].areas;
    const Inks opaque = alone_in[alone_key(job)].opaque;
    // The marks and the shapes the copies cover (the stamp's among them) as the job draws them
    // around blank pages and opaque ones stamped alike.
    const QByteArray blank = stamped(job, cairo_pages(job.pages, -1, true));
    const QByteArray shapes = stamped(job, footprint_pages(job.pages, job.space.empty()));
    // The pages, stamped in each reading (the stamp is made before the job's window opens).
    QByteArray page[2];
    for (int reading = 0; reading < 2; ++reading) {
      ReaderSwitch switched(reading ? QByteArray("qpdf") : QByteArray());
      page[reading] = stamped(job, cairo_pages(job.pages, -1, false, job.space));
    }
    ASSERT_TRUE(write_bytes(own, blank));
    auto run = module_run(QString::fromLatin1(job.name), helper, job.extra);
    ASSERT_TRUE(run) << job.what;
    const QStringList around = run_in_folder(*run, prompts, dir.file("blank"), "page.pdf", blank);
    ASSERT_EQ(around.size(), 1) << job.what << ": " << prompts.log.join(" | ").toStdString();
    // Every sheet of it.
    const std::vector<CmykPlates> marks = gs_separations(QStringList{around[0]}, 72);
    ASSERT_FALSE(marks.empty()) << job.what;
    ASSERT_TRUE(write_bytes(own, shapes));
    const QStringList covered = run_in_folder(*run, prompts, dir.file("shapes"), "page.pdf", shapes);
    ASSERT_EQ(covered.size(), 1) << job.what;
    const std::vector<CmykPlates> footprint = gs_separations(QStringList{covered[0]}, 72);
    ASSERT_EQ(footprint.size(), marks.size()) << job.what;
    for (size_t i = 0; i < marks.size(); ++i)
      ASSERT_TRUE(footprint[i].w == marks[i].w && footprint[i].h == marks[i].h) << job.what;
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      const std::string how = std::string(job.what) + ", " + job.space + (reader.isNull() ? "" : ", through QPDF");
      const QByteArray& pages = page[reader.isNull() ? 0 : 1];
      ASSERT_TRUE(write_bytes(own, pages));
      const QStringList left = run_in_folder(*run, prompts, dir.file("cairo"), "page.pdf", pages);
      ASSERT_EQ(left.size(), 1) << how;
      EXPECT_TRUE(qpdf_check(left[0])) << how;
      const std::vector<CmykPlates> sheets = gs_separations(QStringList{left[0]}, 72);
      ASSERT_EQ(sheets.size(), marks.size()) << how;
      for (size_t i = 0; i < marks.size(); ++i) ASSERT_TRUE(sheets[i].w == marks[i].w && sheets[i].h == marks[i].h) << how;
      if (job.bx >= 0) {
        // What the job painted there still shows through the page.
        EXPECT_EQ(sheets[0].at(job.bx, job.by), marks[0].at(job.bx, job.by)) << how << ": the paint beneath the page is covered";
        EXPECT_NE(marks[0].at(job.bx, job.by), (Inks{0, 0, 0, 0})) << how << ": nothing painted at the point";
        continue;
      }
      // Every copy prints every area with the inks it has alone: each area on as many pixels, over
      // all the sheets, for the copies there are, as the opaque square (one copy composited
      // otherwise is off by a whole copy's area).
      std::map<Inks, int> got;
      for (const CmykPlates& sheet : sheets)
        for (const auto& [inks, n] : ink_counts(sheet)) got[inks] += n;
      const double copies = double(got[opaque]) / areas.at(opaque);
      EXPECT_GT(copies, 0.9) << how << ": the opaque square is not on the sheet";
      for (const auto& [inks, n] : areas)
        EXPECT_NEAR(got[inks], copies * n, 0.04 * copies * n)
            << how << ": the area of inks " << inks[0] << " " << inks[1] << " " << inks[2] << " " << inks[3]
            << " prints on " << got[inks] << " pixels, " << n << " alone, " << copies << " copies";
      // The marks: every inked pixel of the same job around blank pages prints the same wherever
      // the pages leave it showing, but for the pixel by which Ghostscript widens a line where it
      // touches a copy (the line's own pixels beside it still print).
      int changed = 0;
      for (size_t i = 0; i < marks.size(); ++i) {
        const CmykPlates &m_i = marks[i], &sheet = sheets[i];
        for (int y = 0; y < m_i.h; ++y)
          for (int x = 0; x < m_i.w; ++x) {
            const Inks m = m_i.px(x, y);
            if (m == Inks{0, 0, 0, 0} || m == sheet.px(x, y) || footprint[i].px(x, y) != m) continue;
            bool beside = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
              beside = beside || (x + dx >= 0 && x + dx < m_i.w && y + dy >= 0 && y + dy < m_i.h &&
                                  m_i.px(x + dx, y + dy) == m && sheet.px(x + dx, y + dy) == m);
            if (!beside) ++changed;
          }
      }
      EXPECT_EQ(changed, 0) << how << ": pixels of the marks print other inks";
    }
  }
}

TEST_F(PaperBeneath, ASheetOfPagesOnThePaperTakesNoPageGroup) {
  // Beside a page in an RGB group placed on the paper, a page without a group blends on screen as
  // it does alone (its blue laid on red in the Difference blend); its plates are those of the page
  // alone too.
  const QString own = dir.file("own.pdf");
  const QByteArray pages = cairo_pages(4, 3);
  ASSERT_TRUE(write_bytes(own, pages));
  const QString alone = dir.file("alone.pdf");
  ASSERT_TRUE(write_bytes(alone, cairo_pages(1, 0)));
  const std::array<int, 3> difference = gs_rgb(alone, 36).at(100, 100, 36);
  const Inks inks = gs_plates(alone, 1, 36).at(100, 100);
  ASSERT_NE(difference, (std::array<int, 3>{255, 0, 0})) << "Ghostscript did not blend the page";
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    auto run = module_run(QStringLiteral("centre_pin"), own);
    ASSERT_TRUE(run);
    const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", pages);
    ASSERT_EQ(left.size(), 1);
    // The sheet's front: the last page (the one without a group) on the left, the first on the right.
    const RgbRender sheet = gs_rgb(left[0], 36);
    ASSERT_GT(sheet.w, 0);
    const CmykPlates plates = gs_plates(left[0], 1, 36);
    EXPECT_EQ(sheet.at(100, 100, 36), difference) << (reader.isNull() ? "" : "through QPDF");
    EXPECT_EQ(plates.at(100, 100), inks) << (reader.isNull() ? "" : "through QPDF");
  }
}

TEST_F(PaperBeneath, WhatTheLayerPaintsCountsByItsLineItsMiterItsGlyphsAndItsClip) {
  // A page placed at (100, 100) on a 400 x 400 sheet after the sheet painted beside it: over the
  // paper, the copy prints as alone; where the paint truly reaches beneath it, that paint shows
  // through the page's empty area at `at` (sheet points) as before, and the copy prints as alone
  // beside it (turned a quarter where `turns`).
  struct Case {
    const char* what;
    std::function<void(PdfLib&)> paint;
    bool beneath;
    double ax = 0, ay = 0;
    int turns = 0;
  };
  auto line = [](double width, std::vector<std::pair<double, double>> points) {
    return [width, points](PdfLib& pdf) {
      pdf.SetLineWidth(width);
      pdf.MoveTo(points[0].first, points[0].second);
      for (size_t i = 1; i < points.size(); ++i) pdf.LineTo(points[i].first, points[i].second);
      pdf.StrokePath();
    };
  };
  auto ticks = [line](bool first_beneath) {
    return [line, first_beneath](PdfLib& pdf) {
      if (first_beneath) line(20, {{95, 20}, {95, 380}})(pdf);
      pdf.SetLineWidth(0.5);
      for (int i = 0; i < 5000; ++i) {
        const double x = 20 + i % 50, y = 20 + (i / 50) * 3.5;
        pdf.MoveTo(x, y);
        pdf.LineTo(x, y + 2);
        pdf.StrokePath();
      }
    };
  };
  auto clipped_fill = [](double clip_right) {
    return [clip_right](PdfLib& pdf) {
      pdf.SaveGraphicState();
      pdf.Rectangle(50, 150, clip_right - 50, 100, PdfLib::kNoFill);
      pdf.ClipPath(1, PdfLib::kNoFill);
      pdf.Rectangle(50, 150, 100, 100, PdfLib::kFill);
      pdf.RestoreGraphicState();
    };
  };
  const std::vector<Case> cases = {
      {"a hairline whose width touches the page", line(1, {{99.5, 20}, {99.5, 380}}), false},
      {"a line whose width reaches under the page", line(20, {{95, 20}, {95, 380}}), true, 102, 215},
      {"a line reaching under a page turned a quarter", line(20, {{95, 20}, {95, 380}}), true, 102, 215, 1},
      {"a rectangle stroked round the page", [](PdfLib& pdf) { pdf.Rectangle(90, 90, 220, 220, PdfLib::kStroke); }, false},
      {"a sharp miter whose tip reaches under the page", line(4, {{40, 190}, {95, 200}, {40, 210}}), true, 102, 200},
      {"text whose glyphs end before the page",
       [](PdfLib& pdf) {
         pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 40);
         pdf.WriteText(100 - 2 - pdf.GetTextWidth(QStringLiteral("HH")), 200, QStringLiteral("HH"));
       },
       false},
      {"a fill clipped before the page", clipped_fill(100), false},
      {"a fill whose clip reaches under the page", clipped_fill(103), true, 101, 200},
      // More paths than are kept unmeasured at once.
      {"five thousand short lines beside the page", ticks(false), false},
      {"the first of five thousand lines reaching under the page", ticks(true), true, 102, 215},
      {"a path built beneath the page and never painted",
       [](PdfLib& pdf) {
         pdf.MoveTo(150, 150);
         pdf.LineTo(250, 250);
       },
       false},
  };
  const QString own = dir.file("own.pdf"), out = dir.file("sheet.pdf");
  ASSERT_TRUE(write_bytes(own, cairo_pages(1)));
  const CmykPlates alone = gs_plates(own, 1, 72);
  ASSERT_TRUE(alone.ok());
  std::map<Inks, int> areas = ink_counts(alone);
  areas.erase(Inks{0, 0, 0, 0});
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    for (const Case& c : cases) {
      const std::string how = std::string(c.what) + (reader.isNull() ? "" : ", through QPDF");
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(own), 0);
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      ASSERT_TRUE(pdf.Append());
      pdf.SetPageWidth(400);
      pdf.SetPageHeight(400);
      pdf.SetFillColor(0, 0, 0, 1);
      pdf.SetStrokeColor(0, 0, 0, 1);
      c.paint(pdf);
      int t = pdf.ImportPage(1);
      if (c.turns) t = pdf.RotateTemplate(t, 90 * c.turns);
      ASSERT_TRUE(pdf.PlaceTemplateEx(t, 100, 100, 200, 200)) << how;
      ASSERT_TRUE(pdf.EndPage());
      ASSERT_TRUE(pdf.CloseFile()) << how;
      EXPECT_TRUE(qpdf_check(out)) << how;
      const CmykPlates sheet = gs_plates(out, 1, 72);
      ASSERT_TRUE(sheet.ok()) << how;
      if (c.beneath) {
        EXPECT_EQ(sheet.at(c.ax, c.ay), (Inks{0, 0, 0, 255})) << how << ": the paint beneath the page is covered";
      }
      std::map<Inks, int> got = ink_counts(sheet);
      for (const auto& [inks, n] : areas) EXPECT_EQ(got[inks], n) << how << ": an area prints other inks than alone";
    }
  }
}
