// Page numbers stamped at an opacity below 100 % over pages in an RGB or Gray group: where the page
// itself uses no transparency (pdfTeX's group on every page, PyMuPDF's), the stamp's opacity must
// not make the whole page composite in that space. Judged on Ghostscript's separations and its RGB
// render of each stamped page against the page alone, everywhere but under the stamp.
#include "support/group_pages.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"

#include "modules/text/add_text/add_text.h"

#include <QFile>
#include <QLineEdit>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Inks = std::array<int, 4>;

class StampedGroupsPrint : public ModuleRunsTest {};

// Pixels of `got` that differ from `want` by more than 2 on any channel, away from where `stamp`
// (the same job over blank pages) inks, or a pixel beside it, and from the edges of what the page
// paints (Ghostscript rasterises a glyph's edge a pixel otherwise once a page has transparency).
template <class Render>
int differ_beside(const Render& want, const Render& got, const CmykPlates& stamp, std::string* first) {
  int n = 0;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) {
      bool under = false;
      for (int dy = -1; dy <= 1 && !under; ++dy)
        for (int dx = -1; dx <= 1 && !under; ++dx) under = stamp.px(x + dx, y + dy) != Inks{0, 0, 0, 0};
      const auto a = want.px(x, y), b = got.px(x, y);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) under = under || want.px(x + dx, y + dy) != a;
      if (under) continue;
      bool same = true;
      for (size_t i = 0; i < a.size(); ++i) same = same && std::abs(a[i] - b[i]) <= 2;
      if (same) continue;
      if (n++ == 0 && first) {
        *first = "at " + std::to_string(x) + "," + std::to_string(y) + ":";
        for (size_t i = 0; i < a.size(); ++i) *first += " " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
      }
    }
  return n;
}

}  // namespace

TEST_F(StampedGroupsPrint, AStampsOpacityLeavesAPageAsItPrintsAloneBesideTheStamp) {
  // Each page stamped at 50 % and at 100 %: beside the stamp, its plates (and at 50 % its colours
  // on screen) are those of the page alone. An opaque page keeps K100 and C100 single inks (its group would
  // turn them into four colours, a Gray one into grey); a page with transparency of its own keeps
  // its group and prints as alone; a page without a group is given none (a CMYK group would shift
  // its RGB image on screen).
  const std::string rgb = "<< /Type /Group /S /Transparency /I true /CS /DeviceRGB >>";
  // An opaque page in an RGB group under a yellow highlight without an appearance: Ghostscript
  // draws it multiplied, which composites the page in its group alone.
  const QByteArray highlighted = raw_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] /Group " + rgb + " >>",
       stream("0 0 0 1 k 10 10 80 80 re f 1 0 0 0 k 110 10 80 80 re f\n"),
       "<< /Type /Annot /Subtype /Highlight /Rect [100 100 190 190] /F 4 /C [1 1 0]"
       " /QuadPoints [100 190 190 190 100 100 190 100] >>"});
  struct Case {
    const char* what;
    QByteArray bytes;
    bool opaque;  // K100 prints K alone on the page alone
  } cases[] = {
      {"pdfTeX's RGB group on every page",
       colour_pages(Producer::kPdfLatex, "<< /S /Transparency /I true /CS /DeviceRGB >>", false), true},
      {"PyMuPDF's RGB group", colour_pages(Producer::kPyMuPdf, "<< /CS /DeviceRGB /I true /S /Transparency /Type /Group >>", false),
       true},
      {"cairo's Gray group", colour_pages(Producer::kCairo, "<< /Type /Group /S /Transparency /I true /CS /DeviceGray >>", false),
       true},
      {"cairo, translucent in its RGB group", colour_pages(Producer::kCairo, rgb, true), false},
      {"PyMuPDF, no group", colour_pages(Producer::kPyMuPdf, "", false), true},
      // The page's annotations print with it: an opaque stamp leaves it opaque, one at half
      // opacity is transparency of the page's own.
      {"an RGB group under an opaque stamp", stamped_page(""), true},
      {"an RGB group under a stamp at half opacity", stamped_page("/CA 0.5"), false},
      {"an RGB group under a highlight", highlighted, false},
  };
  const QByteArray blank = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                    stream(""),
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"});
  // Files in the order printed: each case alone, then per opacity the stamp over blank pages and
  // each case stamped in each reading.
  QStringList files;
  auto next = [&] {
    files << dir.file(QStringLiteral("f%1.pdf").arg(files.size()));
    return files.back();
  };
  auto stamped = [&](const char* opacity, const QByteArray& bytes) {
    auto run = module_run(QStringLiteral("add_text"), QString(), with<add_text>([opacity](add_text* w) {
                            w->text_size->setText("30");
                            w->fill_opacity->setText(opacity);
                          }));
    const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", bytes);
    EXPECT_EQ(left.size(), 1) << prompts.log.join(" | ").toStdString();
    const QString out = next();
    EXPECT_TRUE(!left.isEmpty() && QFile::copy(left[0], out));
    EXPECT_TRUE(qpdf_check(out));
  };
  for (const Case& c : cases) ASSERT_TRUE(write_bytes(next(), c.bytes));
  for (const char* opacity : {"50", "100"}) {
    stamped(opacity, blank);
    for (const Case& c : cases)
      for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
        ReaderSwitch reading(reader);
        stamped(opacity, c.bytes);
      }
  }
  std::vector<CmykPlates> pages = gs_separations(files, 72);
  // Every page of each file, in turn: the first of each file found by the files' page counts.
  std::vector<size_t> first_of;
  for (size_t at = 0; const QString& f : files) {
    first_of.push_back(at);
    at += size_t(pdf_page_count(f));
  }
  ASSERT_EQ(pages.size(), first_of.back() + size_t(pdf_page_count(files.back()))) << "Ghostscript did not print every file";
  const size_t n = std::size(cases);
  for (size_t o = 0; o < 2; ++o) {
    const size_t stamp_file = n + o * (1 + 2 * n);
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      const int page_count = pdf_page_count(files[int(i)]);
      EXPECT_EQ(pages[first_of[i]].at(20, 20) == (Inks{0, 0, 0, 255}), c.opaque) << c.what << ": K100 alone";
      for (size_t reading = 0; reading < 2; ++reading) {
        const size_t file = stamp_file + 1 + 2 * i + reading;
        const std::string how =
            std::string(c.what) + (o ? ", at 100 %" : ", at 50 %") + (reading ? ", through QPDF" : "");
        ASSERT_EQ(pdf_page_count(files[int(file)]), page_count) << how;
        for (int p = 0; p < page_count; ++p) {
          std::string first;
          EXPECT_EQ(differ_beside(pages[first_of[i] + size_t(p)], pages[first_of[file] + size_t(p)],
                                  pages[first_of[stamp_file] + size_t(p)], &first),
                    0)
              << how << ", page " << p + 1 << ": the plates beside the stamp differ from the page alone " << first;
        }
        // On screen (an opaque stamp changes no group).
        if (o) continue;
        std::string first;
        EXPECT_EQ(differ_beside(gs_rgb(files[int(i)], 72), gs_rgb(files[int(file)], 72), pages[first_of[stamp_file]],
                                &first),
                  0)
            << how << ": the colours on screen beside the stamp differ from the page alone " << first;
      }
    }
  }
}
