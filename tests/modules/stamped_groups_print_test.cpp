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
#include "shared/controls/color_picker.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Inks = std::array<int, 4>;

enum class GroupAfter;

class StampedGroupsPrint : public ModuleRunsTest {
 protected:
  void stamp_every_way(QStringList& files, const std::function<GroupAfter(size_t, bool)>& groups);
  void expect_stamped_as_alone(const std::vector<CmykPlates>& plates, const QStringList& files,
                               const std::vector<std::string>& names, const std::vector<QRegion>& left_out,
                               const std::vector<QRegion>& poppler_out = {});
};

// What differ_beside leaves out beyond the stamp: an area of pixels (from the top left), and on
// screen the pixels beside an edge corner to corner too (anti-aliasing differs there by a few
// levels once a page is drawn inside a group).
struct Beside {
  QRegion left_out;
  bool on_screen = false;
};

// Pixels of `got` that differ from `want` by more than 2 on any channel (4 on screen), away from
// where `stamp` (the same job over blank pages) inks, or a pixel beside it, and from the edges of
// what the page paints (Ghostscript rasterises a glyph's edge a pixel otherwise once a page has
// transparency).
template <class Render>
int differ_beside(const Render& want, const Render& got, const CmykPlates& stamp, std::string* first,
                  const Beside& beside = {}) {
  int n = 0;
  const int tolerance = beside.on_screen ? 4 : 2;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) {
      bool under = beside.left_out.contains(QPoint(x, y));
      for (int dy = -1; dy <= 1 && !under; ++dy)
        for (int dx = -1; dx <= 1 && !under; ++dx) under = stamp.px(x + dx, y + dy) != Inks{0, 0, 0, 0};
      const auto a = want.px(x, y), b = got.px(x, y);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) under = under || want.px(x + dx, y + dy) != a;
      if (beside.on_screen)
        for (auto [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) under = under || want.px(x + dx, y + dy) != a;
      if (under) continue;
      bool same = true;
      for (size_t i = 0; i < a.size(); ++i) same = same && std::abs(a[i] - b[i]) <= tolerance;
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
  // An opaque page in an RGB group under yellow highlights without an appearance, one over the
  // paper, one over its C100 square: Ghostscript draws them multiplied, which composites the page
  // in its group alone, the highlight over the square in RGB as well (green, not C100 Y100).
  const QByteArray highlighted = raw_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R 6 0 R] /Group " + rgb + " >>",
       stream("0 0 0 1 k 10 10 80 80 re f 1 0 0 0 k 110 10 80 80 re f\n"),
       "<< /Type /Annot /Subtype /Highlight /Rect [100 100 190 190] /F 4 /C [1 1 0]"
       " /QuadPoints [100 190 190 190 100 100 190 100] >>",
       "<< /Type /Annot /Subtype /Highlight /Rect [120 30 180 70] /F 4 /C [1 1 0]"
       " /QuadPoints [120 70 180 70 120 30 180 30] >>"});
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
      // The page's annotations print with it, as over the page alone: an opaque stamp leaves it
      // opaque, one at half opacity is transparency of the page's own.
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
        // On screen.
        std::string first;
        EXPECT_EQ(differ_beside(gs_rgb(files[int(i)], 72), gs_rgb(files[int(file)], 72), pages[first_of[stamp_file]],
                                &first),
                  0)
            << how << ": the colours on screen beside the stamp differ from the page alone " << first;
      }
    }
  }
}

namespace {

// A render on screen as differ_beside reads it.
struct Screen {
  int w = 0, h = 0;
  QImage image;
  explicit Screen(const PageRender& r) : w(r.image.width()), h(r.image.height()), image(r.image) {}
  std::array<int, 3> px(int x, int y) const {
    const QColor c = image.pixelColor(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return {c.red(), c.green(), c.blue()};
  }
};

// The stamps every page is judged under: full blocks across the page, filled in black or outlined
// in cyan, at 50 % and at 100 %.
struct Stamp {
  const char* what;
  bool outline;
  const char* opacity;
  Inks ink;
} const kStamps[] = {
    {"filled in black at 50 %", false, "50", {0, 0, 0, 255}},
    {"filled in black at 100 %", false, "100", {0, 0, 0, 255}},
    {"outlined in cyan at 50 %", true, "50", {255, 0, 0, 0}},
    {"outlined in cyan at 100 %", true, "100", {255, 0, 0, 0}},
};

// What becomes of a page's group once stamped.
enum class GroupAfter {
  kNone,      // none (it had none, or a translucent stamp took out one the page did not use)
  kAsBefore,  // the page's own
  kPress,     // one without a space of its own: the page's content is drawn in its group outside
};

}  // namespace

// Each stamp of kStamps over every page of files[0], in both readings, appended to files in that
// order. The pages keep their boxes, turns and annotations; their groups become what `groups`
// gives at 50 % and at 100 %.
void StampedGroupsPrint::stamp_every_way(QStringList& files, const std::function<GroupAfter(size_t, bool)>& groups) {
  for (const Stamp& s : kStamps)
    for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
      ReaderSwitch reading(reader);
      auto run = module_run(QStringLiteral("add_text"), QString(), with<add_text>([&s](add_text* w) {
                              block_stamp(w, 6, "12", "85");
                              if (s.outline) {
                                w->text_color_picker->set_color("None");
                                w->stroke_color_picker->set_color("Black");
                                w->stroke_col->setText("1 0 0 0");
                                w->stroke_width->setText("3");
                                w->stroke_opacity->setText(s.opacity);
                              } else {
                                w->fill_opacity->setText(s.opacity);
                              }
                            }));
      const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "pages.pdf", read_bytes(files[0]));
      ASSERT_EQ(left.size(), 1) << prompts.log.join(" | ").toStdString();
      files << dir.file(QStringLiteral("f%1.pdf").arg(files.size()));
      ASSERT_TRUE(QFile::copy(left[0], files.back()));
      EXPECT_TRUE(qpdf_check(files.back())) << s.what;
      QPDF in, out;
      in.processFile(QFile::encodeName(files[0]).constData());
      out.processFile(QFile::encodeName(files.back()).constData());
      std::vector<QPDFPageObjectHelper> before = QPDFPageDocumentHelper(in).getAllPages();
      std::vector<QPDFPageObjectHelper> after = QPDFPageDocumentHelper(out).getAllPages();
      ASSERT_EQ(after.size(), before.size());
      for (size_t k = 0; k < before.size(); ++k) {
        QPDFObjectHandle a = before[k].getObjectHandle(), b = after[k].getObjectHandle();
        const std::string how = std::string(s.what) + ", page " + std::to_string(k + 1);
        EXPECT_EQ(b.getKey("/MediaBox").unparse(), a.getKey("/MediaBox").unparse()) << how;
        EXPECT_EQ(b.getKey("/Rotate").unparse(), a.getKey("/Rotate").unparse()) << how;
        EXPECT_EQ(after[k].getAnnotations().size(), before[k].getAnnotations().size()) << how;
        switch (groups(k, s.opacity == std::string("100"))) {
          case GroupAfter::kNone: EXPECT_FALSE(b.hasKey("/Group")) << how; break;
          case GroupAfter::kAsBefore: {
            // The same space (an ICC profile by the output's number for it).
            auto kind = [](QPDFObjectHandle g) {
              QPDFObjectHandle cs = g.getKey("/CS");
              return cs.isArray() ? cs.getArrayItem(0).unparse() : cs.unparse();
            };
            EXPECT_EQ(kind(b.getKey("/Group")), kind(a.getKey("/Group"))) << how;
            break;
          }
          case GroupAfter::kPress:
            EXPECT_TRUE(b.getKey("/Group").isDictionary() && !b.getKey("/Group").hasKey("/CS")) << how;
            break;
        }
      }
    }
}

// The pages of files[0] (names, then a blank page) under each stamp of stamp_every_way's files,
// given their plates: the stamp's own pixels print as its ink at its opacity composited in the
// press's inks with what the page prints alone there (black at 50 % over the paper K 50 alone),
// across the paper and (for every page but the blank one) across art; beside the stamp, the page
// prints as alone and at 50 % shows so on screen, as Qt PDF and poppler show it. left_out: what of
// each page is judged by neither (what the page prints there over the stamp); poppler_out: where
// poppler shows the page alone otherwise than it prints (an appearance's isolated group blended
// into the page), not judged on poppler's screen.
void StampedGroupsPrint::expect_stamped_as_alone(const std::vector<CmykPlates>& plates, const QStringList& files,
                                                 const std::vector<std::string>& names, const std::vector<QRegion>& left_out,
                                                 const std::vector<QRegion>& poppler_out) {
  const size_t n = names.size();
  ASSERT_EQ(plates.size(), size_t(files.size()) * (n + 1)) << "Ghostscript did not print every page";
  auto interior = [](const CmykPlates& mask, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (mask.px(x + dx, y + dy) == Inks{0, 0, 0, 0}) return false;
    return true;
  };
  for (size_t si = 0; si < std::size(kStamps); ++si) {
    const Stamp& s = kStamps[si];
    const double a = QString(s.opacity).toDouble() / 100;
    for (size_t reading = 0; reading < 2; ++reading) {
      const size_t file = 1 + 2 * si + reading;
      const CmykPlates& mask = plates[file * (n + 1) + n];  // the stamp over the blank page
      for (size_t k = 0; k <= n; ++k) {
        const std::string how = (k < n ? names[k] : "the blank page") + ", " + s.what + ", " + reading_name(reading == 1);
        const CmykPlates& alone = plates[k];
        const CmykPlates& got = plates[file * (n + 1) + k];
        int over_paper = 0, over_art = 0, wrong = 0;
        std::string first;
        const QRegion out = k < n ? left_out[k] : QRegion();
        for (int y = 0; y < got.h; ++y)
          for (int x = 0; x < got.w; ++x) {
            if (!interior(mask, x, y)) continue;
            const Inks below = alone.px(x, y), is = got.px(x, y);
            over_paper += below == Inks{0, 0, 0, 0};
            over_art += below != Inks{0, 0, 0, 0};
            if (out.contains(QPoint(x, y))) continue;
            bool same = true;
            Inks want;
            for (size_t i = 0; i < 4; ++i) {
              want[i] = int(std::lround(below[i] * (1 - a) + s.ink[i] * a));
              same = same && std::abs(want[i] - is[i]) <= 3;
            }
            if (same || wrong++) continue;
            first = "at " + std::to_string(x) + "," + std::to_string(y) + ":";
            for (size_t i = 0; i < 4; ++i) first += " " + std::to_string(is[i]) + " for " + std::to_string(want[i]);
          }
        EXPECT_GT(over_paper, 100) << how << ": the stamp crosses the paper";
        if (k < n) {
          EXPECT_GT(over_art, 100) << how << ": the stamp crosses the page's art";
        }
        EXPECT_EQ(wrong, 0) << how << ": the stamp's pixels are not its ink composited with the page " << first;
        std::string beside;
        EXPECT_EQ(differ_beside(alone, got, mask, &beside, Beside{out}), 0)
            << how << ": the plates beside the stamp differ from the page alone " << beside;
        if (s.opacity != std::string("50") || k == n) continue;
        for (bool poppler : {false, true}) {
          const auto render = [poppler](const QString& f, int page) {
            return Screen(poppler ? render_pdf_page_poppler(f, page, 72) : render_pdf_page(f, page, 72));
          };
          EXPECT_EQ(differ_beside(render(files[0], int(k) + 1), render(files[int(file)], int(k) + 1), mask, &beside,
                                  Beside{poppler && k < poppler_out.size() ? poppler_out[k] : QRegion(), true}),
                    0)
              << how << (poppler ? ", poppler" : ", Qt PDF") << ": the page on screen beside the stamp differs " << beside;
        }
      }
    }
  }
}

TEST_F(StampedGroupsPrint, AStampCompositesWithThePrintedPageInThePressInks) {
  // Pages in an RGB, ICC or Gray group, and without one, with and without transparency of their
  // own, under a stamp that crosses the paper and a C100 box (see expect_stamped_as_alone). A page
  // that keeps its group (it uses transparency itself and its group composites apart) has its
  // content drawn in that group and every stamp, opaque too, composites with the printed page
  // outside it; an opaque page loses its group under a translucent stamp; a page without a group is
  // given none (a CMYK group would shift its RGB image on screen).
  struct Kind {
    const char* what;
    InkPage page;
  } kinds[] = {
      {"an RGB group, opaque", {"RGB", OwnTransparency::kNone}},
      {"an RGB group, an ExtGState at 50 %", {"RGB", OwnTransparency::kExtGState}},
      {"an RGB group, a soft mask in a form", {"RGB", OwnTransparency::kSoftMaskInForm}},
      {"an RGB group, an annotation at 50 %", {"RGB", OwnTransparency::kAnnotationOpacity}},
      {"an RGB group that knocks out, an ExtGState at 50 %", {"RGB", OwnTransparency::kExtGState, true}},
      {"an RGB group, an ExtGState at 50 %, a clip left open", {"RGB", OwnTransparency::kExtGState, false, true}},
      {"a CMYK group that knocks out, an ExtGState at 50 %", {"CMYK", OwnTransparency::kExtGState, true}},
      {"an ICC RGB group, an ExtGState at 50 %", {"ICC", OwnTransparency::kExtGState}},
      {"an ICC RGB group, opaque", {"ICC", OwnTransparency::kNone}},
      {"a Gray group, opaque", {"Gray", OwnTransparency::kNone}},
      {"a Gray group, an ExtGState at 50 %", {"Gray", OwnTransparency::kExtGState}},
      {"a Gray group, a soft mask in a form", {"Gray", OwnTransparency::kSoftMaskInForm}},
      {"a Gray group, an annotation at 50 %", {"Gray", OwnTransparency::kAnnotationOpacity}},
      {"no group, opaque", {"", OwnTransparency::kNone}},
      {"no group, an ExtGState at 50 %", {"", OwnTransparency::kExtGState}},
      {"no group, a soft mask in a form", {"", OwnTransparency::kSoftMaskInForm}},
      {"no group, an annotation at 50 %", {"", OwnTransparency::kAnnotationOpacity}},
  };
  std::vector<InkPage> pages;
  std::vector<std::string> names;
  for (const Kind& k : kinds) {
    pages.push_back(k.page);
    names.push_back(k.what);
  }
  const size_t n = pages.size();  // then the blank page
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], stamp_ink_pages(pages)));
  stamp_every_way(files, [&](size_t k, bool opaque) {
    if (k >= n || !*kinds[k].page.group) return GroupAfter::kNone;
    const InkPage& p = kinds[k].page;
    if (p.own == OwnTransparency::kNone) return opaque ? GroupAfter::kAsBefore : GroupAfter::kNone;
    return GroupAfter::kPress;
  });
  // The pages stamped in black at 50 % and at 100 % placed by the layer afterwards, each on a sheet
  // of its own: as they print alone.
  const int placed = int(files.size());
  for (int f = 1; f <= 4; ++f)
    files << placed_on_sheets(files[f], dir.file(QStringLiteral("placed%1.pdf").arg(f)), 20, 30);
  std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size()) * (n + 1)) << "Ghostscript did not print every page";
  for (int f = 1; f <= 4; ++f)
    for (size_t k = 0; k <= n; ++k) {
      std::string first;
      EXPECT_EQ(plates_differ(plates[size_t(f) * (n + 1) + k], plates[size_t(placed + f - 1) * (n + 1) + k], 20, 270, 3,
                              &first),
                0)
          << (k < n ? kinds[k].what : "the blank page") << ", " << kStamps[(f - 1) / 2].what << ", "
          << reading_name(f % 2 == 0) << ": the stamped page placed on a sheet prints otherwise than alone " << first;
    }
  plates.resize(size_t(placed) * (n + 1));
  files = files.mid(0, placed);
  // An annotation with an opacity of its own prints as over the page alone, in its group.
  expect_stamped_as_alone(plates, files, names, std::vector<QRegion>(n));
}

TEST_F(StampedGroupsPrint, EveryBlendModeOfAGroupedPagePrintsAsAloneUnderEveryStamp) {
  // The sixteen blend modes over the paper and over the page's art, in RGB, Gray and ICC groups,
  // isolated and not, knocking out and not, written as TikZ, cairo and Ghostscript write them,
  // under each stamp (see expect_stamped_as_alone): the page keeps its content in its group, which
  // composites on its own empty backdrop and then over the paper, as alone (a Screen bar over the
  // paper stays magenta, a Difference one is not turned green), and the stamp composites outside.
  std::vector<BlendPage> pages;
  std::vector<std::string> names;
  const char* writers[] = {"TikZ", "cairo", "Ghostscript"};
  for (const char* group : {"RGB", "Gray", "ICC"})
    for (bool isolated : {true, false})
      for (bool knockout : {false, true}) {
        const size_t k = pages.size();
        pages.push_back({group, isolated, knockout, BlendWriter(k % 3)});
        names.push_back(std::string(writers[k % 3]) + ", " + group + (isolated ? ", isolated" : ", not isolated") +
                        (knockout ? ", knocking out" : ""));
      }
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], blend_pages(pages)));
  stamp_every_way(files, [&](size_t k, bool) { return k < pages.size() ? GroupAfter::kPress : GroupAfter::kNone; });
  const std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size()) * (pages.size() + 1)) << "Ghostscript did not print every page";
  // Alone, the bars over the paper in Screen and Difference print as the bar, not as the paper.
  for (size_t k = 0; k < pages.size(); ++k)
    for (int mode : {2, 10})
      EXPECT_NE(plates[k].at(9 + 12 * mode, 40), (Inks{0, 0, 0, 0})) << names[k] << ", " << kBlendModes[mode];
  expect_stamped_as_alone(plates, files, names, std::vector<QRegion>(pages.size()));
}

TEST_F(StampedGroupsPrint, APagesLinksNeverMakeItKeepItsGroupWhatPrintsOverItDoes) {
  // Pages in an RGB group with nothing transparent in their content, with hyperref links, as pdfTeX
  // writes them (in an object stream, asked of in another order than they lie there) and as office
  // suites do: links alone, even links whose addresses read like what prints, leave the page
  // without transparency of its own (it loses its group under a translucent stamp, keeps it under
  // an opaque one); a stamp at 50 % or a highlight beside them, wherever it lies, keeps the page's
  // content in its group, the stamp outside. Every other page names its resources by reference
  // (told from the page as read, its dictionary not read again). Judged on the plates as stamped
  // pages are.
  struct Kind {
    const char* what;
    LinkedPage page;
    bool prints;
  } kinds[] = {
      {"links alone", LinkedPage::kLinksOnly, false},
      {"links and a stamp at 50 % after them", LinkedPage::kStamp, true},
      {"links and a highlight", LinkedPage::kHighlight, true},
      {"links whose addresses read /AP and #Widget", LinkedPage::kLinksNamingPrint, false},
      {"links and a stamp whose /AP is written with escapes", LinkedPage::kEscapedKey, true},
      {"links and a stamp at 50 %, in the file's body", LinkedPage::kStampInBody, true},
      {"links alone, in the file's body", LinkedPage::kLinksInBody, false},
      {"links alone again, after the rest", LinkedPage::kLinksOnly, false},
      {"links and a stamp at 50 %, in the file's body, resources in the page", LinkedPage::kStampInBody, true},
  };
  std::vector<LinkedPage> pages;
  std::vector<std::string> names;
  for (const Kind& k : kinds) {
    pages.push_back(k.page);
    names.push_back(k.what);
  }
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], linked_pages(pages)));
  stamp_every_way(files, [&](size_t k, bool opaque) {
    if (k >= pages.size()) return GroupAfter::kNone;
    if (kinds[k].prints) return GroupAfter::kPress;
    return opaque ? GroupAfter::kAsBefore : GroupAfter::kNone;
  });
  expect_stamped_as_alone(gs_separations(files, 72), files, names, std::vector<QRegion>(pages.size()));
}

TEST_F(StampedGroupsPrint, GroupsAsProducersAndAttackersWriteThemAreReadAlikeBothWays) {
  // The page reader holds one value for a group many pages write alike and takes a grouped page's
  // resources as it read them; QPDF's reading reads each page on its own. Both must leave every
  // page with the same group (kept, given up or drawn over outside it) under a stamp at 50 % and
  // at 100 %, stamped twice in a row (the second job reads what the first held).
  const QString in = dir.file("wild.pdf");
  ASSERT_TRUE(write_bytes(in, wild_grouped_pages()));
  const size_t n = kWildGroupTransparent.size();
  for (const char* opacity : {"50", "100"}) {
    std::vector<std::string> groups[2];
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reading(way == 0 ? QByteArray() : QByteArray("qpdf"));
      auto run = module_run(QStringLiteral("add_text"), QString(), with<add_text>([opacity](add_text* w) {
                              block_stamp(w, 6, "12", "85");
                              w->fill_opacity->setText(opacity);
                            }));
      for (int again = 0; again < 2; ++again) {
        const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "pages.pdf", read_bytes(in));
        ASSERT_EQ(left.size(), 1) << prompts.log.join(" | ").toStdString();
        EXPECT_TRUE(qpdf_check(left[0])) << opacity;
        QPDF out;
        out.processFile(QFile::encodeName(left[0]).constData());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(out).getAllPages();
        ASSERT_EQ(pages.size(), n + 1);
        std::vector<std::string> now;
        for (size_t k = 0; k < n; ++k) {
          QPDFObjectHandle page = pages[k].getObjectHandle(), g = page.getKey("/Group");
          const std::string how = std::string(opacity) + " %, page " + std::to_string(k + 1);
          // The space is named as itself, whatever object the output gave it.
          now.push_back(g.isDictionary() ? "/CS " + g.getKey("/CS").unparseResolved() : g.unparse());
          if (opacity == std::string("50") && kWildGroupTransparent[k]) {
            EXPECT_TRUE(g.isDictionary() && !g.hasKey("/CS")) << how << ": drawn over outside its group";
          }
          // (A group that is the page itself is no group: it stays as the page named it.)
          if (opacity == std::string("50") && !kWildGroupTransparent[k]) {
            EXPECT_FALSE(g.isDictionary() && g.getKey("/S").isNameAndEquals("/Transparency")) << how;
          }
          EXPECT_EQ(pages[k].getAnnotations().size(), k < 2 ? size_t(2 - k) : size_t(0)) << how;
        }
        if (again) {
          EXPECT_EQ(now, groups[way]) << opacity << " %: stamped again";
        }
        groups[way] = now;
      }
    }
    for (size_t k = 0; k < n; ++k)
      EXPECT_EQ(groups[0][k], groups[1][k]) << opacity << " %, page " << k + 1 << ": from the bytes, then through QPDF";
  }
}

TEST_F(StampedGroupsPrint, AnnotationsInEveryBlendModePrintAsOverThePageAloneUnderEveryStamp) {
  // Square annotations whose appearances draw the sixteen blend modes over the paper and over the
  // page's art, with and without a group of their own, one beside an opacity of its own and under a
  // matrix, on pages in RGB, Gray, ICC and CMYK groups, under each stamp (see
  // expect_stamped_as_alone): each composites in the page's group over its content and empty
  // backdrop, as alone (a Screen bar over the paper prints its own colour, not the paper). A page
  // drawn outside its group has the stamp over its annotations, in its own inks; one that keeps its
  // CMYK group has its annotations over the stamp, as over any page stamped in its own space.
  // Placed by the layer afterwards, each prints as stamped alone.
  const std::vector<std::string> groups = {"RGB", "Gray", "ICC", "CMYK /K true", "CMYK"};
  const size_t n = groups.size();
  std::vector<std::string> names;
  std::vector<QRegion> over_stamp, poppler_out;
  for (const std::string& g : groups) {
    names.push_back("annotations on a page in a " + g + " group");
    // The bars of the rows the stamp crosses, from the top left.
    QRegion bars;
    for (int i = 0; i < 16; ++i) bars += QRect(3 + 12 * i, 55, 12, 90).adjusted(0, 0, -1, 0);
    over_stamp.push_back(g == "CMYK" ? bars : QRegion());
    poppler_out.push_back(QRect(0, 100, 200, 45));  // row 1
  }
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], blend_annotation_pages(groups)));
  stamp_every_way(files, [&](size_t k, bool) {
    return k >= n ? GroupAfter::kNone : groups[k] == "CMYK" ? GroupAfter::kAsBefore : GroupAfter::kPress;
  });
  const int placed = int(files.size());
  for (int f = 1; f < placed; ++f)
    files << placed_on_sheets(files[f], dir.file(QStringLiteral("placed%1.pdf").arg(f)), 20, 30);
  std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size()) * (n + 1)) << "Ghostscript did not print every page";
  // Alone, the Screen and Difference bars over the paper print as the bar, not as the paper.
  for (size_t k = 0; k < n; ++k)
    for (int row = 0; row < 4; ++row)
      for (int mode : {2, 10})
        EXPECT_NE(plates[k].at(9 + 12 * mode, 22 + 45 * row), (Inks{0, 0, 0, 0})) << names[k] << ", row " << row << ", "
                                                                                 << kBlendModes[mode];
  for (int f = 1; f < placed; ++f)
    for (size_t k = 0; k <= n; ++k) {
      std::string first;
      EXPECT_EQ(plates_differ(plates[size_t(f) * (n + 1) + k], plates[size_t(placed + f - 1) * (n + 1) + k], 20, 270, 3,
                              &first),
                0)
          << (k < n ? names[k] : "the blank page") << ", " << kStamps[(f - 1) / 2].what << ", " << reading_name(f % 2 == 0)
          << ": the stamped page placed on a sheet prints otherwise than alone " << first;
    }
  plates.resize(size_t(placed) * (n + 1));
  files = files.mid(0, placed);
  expect_stamped_as_alone(plates, files, names, over_stamp, poppler_out);
}

TEST_F(StampedGroupsPrint, AnnotationsAsProducersAndAttackersWriteThemPrintAsOverThePageAlone) {
  // A turned page's annotations written every way (see wild_annotated_page) under each stamp:
  // what prints of them prints as over the page alone, and what does not stays off the paper.
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], wild_annotated_page()));
  stamp_every_way(files, [](size_t k, bool) { return k == 0 ? GroupAfter::kPress : GroupAfter::kNone; });
  const int placed = int(files.size());
  for (int f = 1; f < placed; ++f)
    files << placed_on_sheets(files[f], dir.file(QStringLiteral("placed%1.pdf").arg(f)), 20, 30);
  std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size()) * 2) << "Ghostscript did not print every page";
  plates.resize(size_t(placed) * 2);
  files = files.mid(0, placed);
  expect_stamped_as_alone(plates, files, {"annotations written every way"}, std::vector<QRegion>(1));
}
