// The program's own outputs are inputs like any other: a file numbered, then numbered again (a user
// correcting the numbers) or stamped otherwise, goes through every job that places pages, read from
// the bytes and through QPDF, and each copy prints as the stamped page alone.
#include "support/group_pages.h"
#include "support/module_runs.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/separations.h"

#include "modules/text/add_text/add_text.h"
#include "shared/pdf/pdflib.h"
#include "shared/controls/color_picker.h"

#include <qpdf/QPDF.hh>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Inks = std::array<int, 4>;

class OwnOutputsAgain : public ModuleRunsTest {
 protected:
  // Every stamp of kStamps over `bytes` and then again (or numbers after it), in the reading
  // asked; every placing job then run on each result, and each result placed by the layer on
  // sheets of its own, printing as it does alone.
  void stamp_twice_then_place(const QByteArray& bytes, bool through_qpdf);
  // The file the job wrote of `bytes`; empty (with a failure) where it wrote none.
  QString stamped(const QByteArray& bytes, const std::function<void(add_text*)>& stamp, const std::string& how);
  // Pages of many printing annotations (see many_annotations_page) numbered twice, then placed.
  void many_annotations_stamped(bool through_qpdf);
  int kept_files_ = 0;
};

struct Stamp {
  const char* what;
  std::function<void(add_text*)> set;
};

const std::vector<Stamp>& stamps() {
  static const std::vector<Stamp> all = {
      {"numbers as the window gives them", [](add_text*) {}},
      {"numbers at 50 %", [](add_text* w) { w->fill_opacity->setText("50"); }},
      {"numbers outlined at 50 %",
       [](add_text* w) {
         w->text_color_picker->set_color("None");
         w->stroke_color_picker->set_color("Black");
         w->stroke_width->setText("1");
         w->stroke_opacity->setText("50");
       }},
      {"cyan blocks across the page",
       [](add_text* w) {
         block_stamp(w, 6, "12", "300");
         w->text_col->setText("1 0 0 0");
       }},
  };
  return all;
}

// An A5 page's height and 46 points: the page on its sheet keeps the pixels it has alone.
constexpr double kSheetHeight = 595.276 + 46;

// Every job that draws the pages as forms (combine merge: the file laid over itself).
const char* const kPlacingJobs[] = {"ups",   "centre_pin", "ss_perfect", "single_copy", "join",
                                    "resize", "resize set", "tile",       "scale",       "duplicate",
                                    "split",  "page split", "rotate",     "combine merge"};

}  // namespace

QString OwnOutputsAgain::stamped(const QByteArray& bytes, const std::function<void(add_text*)>& stamp,
                                 const std::string& how) {
  auto run = module_run(QStringLiteral("add_text"), QString(), with<add_text>(stamp));
  const QStringList left = run_in_folder(*run, prompts, dir.file("stamp"), "pages.pdf", bytes);
  EXPECT_EQ(left.size(), 1) << how << ": " << prompts.log.join(" | ").toStdString();
  if (left.size() != 1) return {};
  const QString kept = dir.file(QStringLiteral("stamped%1.pdf").arg(++kept_files_));
  EXPECT_TRUE(QFile::copy(left[0], kept));
  EXPECT_TRUE(qpdf_check(kept)) << how;
  return kept;
}

void OwnOutputsAgain::stamp_twice_then_place(const QByteArray& bytes, bool through_qpdf) {
  ReaderSwitch reading(through_qpdf ? QByteArray("qpdf") : QByteArray());
  const int pages = [&] {
    const QString f = dir.file("input.pdf");
    return write_bytes(f, bytes) ? pdf_page_count(f) : 0;
  }();
  ASSERT_GT(pages, 0);
  QStringList twice;
  std::vector<std::string> names;
  for (const Stamp& first : stamps()) {
    const std::string once_how = std::string(first.what) + ", " + reading_name(through_qpdf);
    const QString once = stamped(bytes, first.set, once_how);
    ASSERT_FALSE(once.isEmpty());
    // The same again, and numbers after it.
    std::vector<const Stamp*> agains{&first};
    if (&first != &stamps()[0]) agains.push_back(&stamps()[0]);
    for (const Stamp* again : agains) {
      const std::string how = once_how + ", then " + again->what;
      const QString out = stamped(read_bytes(once), again->set, how);
      ASSERT_FALSE(out.isEmpty());
      EXPECT_EQ(pdf_page_count(out), pages) << how;
      twice << out;
      names.push_back(how);
    }
  }
  for (int i = 0; i < twice.size(); ++i)
    for (const char* job : kPlacingJobs) {
      const std::string how = names[size_t(i)] + ", " + job;
      auto run = module_run(QString::fromLatin1(job), twice[i]);
      ASSERT_TRUE(run) << job;
      const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "pages.pdf", read_bytes(twice[i]));
      ASSERT_FALSE(left.isEmpty()) << how << ": no output (" << prompts.log.join(" | ").toStdString() << ")";
      for (const QString& out : left) {
        if (!out.endsWith(".pdf")) continue;
        EXPECT_TRUE(qpdf_check(out)) << how;
        EXPECT_GT(pdf_page_count(out), 0) << how;
      }
    }
  // Each copy as the page stamped twice prints alone.
  QStringList files = twice;
  for (int i = 0; i < twice.size(); ++i)
    files << placed_on_sheets(twice[i], dir.file(QStringLiteral("placed%1.pdf").arg(i)), 20, 30, 460, kSheetHeight);
  const std::vector<CmykPlates> plates = gs_separations(files, 36);
  ASSERT_EQ(plates.size(), size_t(files.size() * pages)) << "Ghostscript did not print every page";
  const size_t placed = size_t(twice.size()) * size_t(pages);
  for (size_t i = 0; i < placed; ++i) {
    std::string first;
    // (20, 30) points from the lower left: 10 and 15 pixels.
    const CmykPlates &alone = plates[i], &sheet = plates[placed + i];
    EXPECT_EQ(plates_differ(alone, sheet, 10, sheet.h - 15 - alone.h, 3, &first), 0)
        << names[i / size_t(pages)] << ", page " << i % size_t(pages) + 1
        << ": placed on a sheet, the page prints otherwise than alone " << first;
  }
}

TEST_F(OwnOutputsAgain, APdfTeXShowcaseStampedTwiceGoesThroughEveryPlacingJobFromTheBytes) {
  // Seven TikZ pages (the sixteen blend modes in RGB, CMYK, Gray, knocking-out and no groups,
  // opacity, a fading, a spot colour): every job that places the twice-stamped pages writes them.
  stamp_twice_then_place(tikz_showcase(), false);
}

TEST_F(OwnOutputsAgain, APdfTeXShowcaseStampedTwiceGoesThroughEveryPlacingJobThroughQpdf) {
  stamp_twice_then_place(tikz_showcase(), true);
}

namespace {

// A page in an RGB group whose resources (an object of their own) name, as attackers nest them,
// Type 3 fonts written inside the font dictionaries of each other's resources `levels` deep, each
// dictionary with a plain font beside, the deepest naming an opaque ExtGState and then one at 50 %.
QByteArray nested_type3_page(int levels) {
  const std::string plain = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  std::string res = "<< /ExtGState << /G0 << /CA 1 >> /G1 << /ca 0.5 >> >> >>";
  for (int k = 0; k < levels; ++k)
    res = "<< /Font << /F1 " + plain +
          " /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
          " /CharProcs << /a 5 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
          " /Widths [1000] /Resources " + res + " >> >> >>";
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 6 0 R"
                  " /Group << /S /Transparency /I true /CS /DeviceRGB >> >>",
                  stream("0 0 0 1 k 10 10 80 80 re f 0.2 0.5 0.9 rg 110 10 80 80 re f\n"
                         "BT /T3 40 Tf 20 120 Td (aa) Tj /F1 20 Tf 100 0 Td (Ag) Tj ET\n"),
                  stream("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"), res});
}

}  // namespace

TEST_F(OwnOutputsAgain, ResourcesNestedDeepInsideEachOtherAreToldAndPlacedAlike) {
  // Told where they lie in the file's bytes, each dictionary read while the one around it is in
  // the middle of its entries: stamped, then placed, the page prints as alone in both readings.
  const QByteArray page = nested_type3_page(15);
  QStringList files{dir.file("alone.pdf")};
  ASSERT_TRUE(write_bytes(files[0], page));
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reading(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString once = stamped(page, stamps()[1].set, reading_name(through_qpdf));
    ASSERT_FALSE(once.isEmpty());
    files << placed_on_sheets(files[0], dir.file(QStringLiteral("placed%1.pdf").arg(through_qpdf)), 20, 30, 240, 260)
          << placed_on_sheets(once, dir.file(QStringLiteral("stamped_placed%1.pdf").arg(through_qpdf)), 20, 30, 240, 260)
          << once;
  }
  const std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size())) << "Ghostscript did not print every page";
  for (size_t reading = 0; reading < 2; ++reading) {
    std::string first;
    const size_t at = 1 + 3 * reading;
    EXPECT_EQ(plates_differ(plates[0], plates[at], 20, 260 - 30 - 200, 3, &first), 0)
        << reading_name(reading == 1) << ": placed, the page prints otherwise than alone " << first;
    EXPECT_EQ(plates_differ(plates[at + 2], plates[at + 1], 20, 260 - 30 - 200, 3, &first), 0)
        << reading_name(reading == 1) << ": stamped and placed, the page prints otherwise than stamped alone " << first;
  }
}

namespace {

// Every page of `in` drawn over by the drawings asked (bits: 1 numbers at the foot of the page,
// 2 an opaque cyan band across its middle), each opening the page again, into `out`; false where
// the layer refused.
bool drawn_over(const QString& in, const QString& out, int drawings) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out)) return false;
  const int n = pdf.GetInPageCount();
  if (pdf.ImportPDFFile(1) != n) return false;
  for (int p = 1; p <= n; ++p) {
    for (int d = 0; d < 2; ++d) {
      if (!(drawings & (1 << d))) continue;
      if (!pdf.EditPage(p)) return false;
      const bool ok = d == 0 ? pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 12) &&
                                   pdf.WriteText(80, 4, QStringLiteral("%1").arg(p))
                             : pdf.SetFillColor(1, 0, 0, 0) && pdf.Rectangle(20, 90, 160, 20, PdfLib::kFill);
      if (!ok || !pdf.EndPage()) return false;
    }
  }
  return pdf.CloseFile();
}

}  // namespace

TEST_F(OwnOutputsAgain, WhatIsDrawnAgainOverAPagesBlendingAnnotationsPrintsOverThem) {
  // Pages whose annotations blend (see blend_annotation_pages), drawn outside their groups: numbered,
  // then given an opaque cyan band across their annotations, in the same output or by another run
  // on the numbered output, read from the bytes and through QPDF. The band prints over them, whole,
  // in its own ink; beside it and the numbers the page prints as alone; placed by the layer
  // afterwards, the page prints as drawn over alone.
  const std::vector<std::string> groups = {"RGB", "Gray", "ICC", "CMYK /K true"};
  const size_t n = groups.size();
  QStringList files{dir.file("alone.pdf"), dir.file("blank.pdf"), dir.file("blank_drawn.pdf")};
  ASSERT_TRUE(write_bytes(files[0], blend_annotation_pages(groups)));
  // The same drawing over blank pages of the same size: where it inks.
  FixturePage blank;
  blank.w = blank.h = 200;
  blank.markers = false;
  ASSERT_TRUE(write_fixture(files[1], std::vector<FixturePage>(n + 1, blank)));
  ASSERT_TRUE(drawn_over(files[1], files[2], 3));
  std::vector<std::string> names;
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reading(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString both = dir.file(QStringLiteral("both%1.pdf").arg(through_qpdf));
    const QString once = dir.file(QStringLiteral("once%1.pdf").arg(through_qpdf));
    const QString again = dir.file(QStringLiteral("again%1.pdf").arg(through_qpdf));
    ASSERT_TRUE(drawn_over(files[0], both, 3));
    ASSERT_TRUE(drawn_over(files[0], once, 1));
    ASSERT_TRUE(drawn_over(once, again, 2));
    for (const QString& f : {both, again}) EXPECT_TRUE(qpdf_check(f)) << f.toStdString();
    files << both << again;
    names.push_back(std::string("in one output, ") + reading_name(through_qpdf));
    names.push_back(std::string("by another run, ") + reading_name(through_qpdf));
  }
  // Placed afterwards, as drawn over alone.
  const int drawn = int(files.size());
  for (int f = 3; f < drawn; ++f) files << placed_on_sheets(files[f], dir.file(QStringLiteral("placed%1.pdf").arg(f)), 20, 30);
  const std::vector<CmykPlates> plates = gs_separations(files, 72);
  ASSERT_EQ(plates.size(), size_t(files.size()) * (n + 1)) << "Ghostscript did not print every page";
  const size_t pages = n + 1;
  for (size_t file = 3; file < size_t(drawn); ++file)
    for (size_t k = 0; k < n; ++k) {
      std::string first;
      EXPECT_EQ(plates_differ(plates[file * pages + k], plates[(file + size_t(drawn) - 3) * pages + k], 20, 270, 3, &first), 0)
          << names[file - 3] << ", " << groups[k] << ": placed on a sheet, the page prints otherwise than alone " << first;
    }
  for (size_t file = 3; file < size_t(drawn); ++file)
    for (size_t k = 0; k < n; ++k) {
      const std::string how = names[file - 3] + ", " + groups[k];
      const CmykPlates &alone = plates[k], &mask = plates[2 * pages + k], &got = plates[file * pages + k];
      int band = 0, wrong = 0, beside = 0;
      for (int y = 1; y + 1 < got.h; ++y)
        for (int x = 1; x + 1 < got.w; ++x) {
          bool under = false, inside = true;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const bool inked = mask.px(x + dx, y + dy) != Inks{0, 0, 0, 0};
              under = under || inked;
              inside = inside && inked;
            }
          if (inside && mask.px(x, y) == Inks{255, 0, 0, 0}) {
            ++band;
            wrong += got.px(x, y) != Inks{255, 0, 0, 0};
          } else if (!under && got.px(x, y) != alone.px(x, y)) {
            ++beside;
          }
        }
      EXPECT_GT(band, 2000) << how << ": the band";
      EXPECT_EQ(wrong, 0) << how << ": pixels of the opaque cyan band print otherwise";
      EXPECT_EQ(beside, 0) << how << ": beside what was drawn, the page prints otherwise than alone";
    }
}

namespace {

// One 600 x 600 page in an RGB group, a fill of its own at 50 %, and `n` printing Squares (in an
// object stream, as a drawing program's strokes are written), all drawn by one appearance in the
// Screen blend: side by side in a grid of 5-point cells, or each over the whole page.
QByteArray many_annotations_page(int n, bool stacked) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots;
  for (int i = 0; i < n; ++i) {
    const double x = 10 + (i % 100) * 5.8, y = 10 + (i / 100) * 5.8;
    const std::string rect = stacked ? "0 0 600 600"
                                     : std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 5) + " " +
                                           std::to_string(y + 5);
    pdf.packed(10 + i, "<< /Type /Annot /Subtype /Square /Rect [" + rect + "] /F 4 /AP << /N 5 0 R >> >>");
    annots += std::to_string(10 + i) + " 0 R ";
  }
  pdf.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R /Resources << /ExtGState << /H << /ca"
             " 0.5 >> >> >> /Group << /S /Transparency /I true /CS /DeviceRGB >> /Annots [" + annots + "] >>");
  const std::string content = "0.2 0.5 0.9 rg 0 0 600 300 re f q /H gs 1 0 0 rg 0 300 600 300 re f Q\n";
  pdf.obj(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  const std::string look = "q /S gs 1 1 0 rg 0 0 5 5 re f Q\n";
  pdf.obj(5, "<< /Type /XObject /Subtype /Form /BBox [0 0 5 5] /Resources << /ExtGState << /S << /BM /Screen >> >> >>"
             " /Length " + std::to_string(look.size()) + " >>\nstream\n" + look + "endstream");
  pdf.end_section(true);
  return pdf.bytes();
}

// What a stamped page of many annotations holds: its annotations, how many draw the page alone
// under them, how many annotations the forms of the page alone they draw name in all, and the
// file's objects.
struct ManyLooks {
  int annotations = 0, drawn_alone = 0, drawn_in_groups = 0, objects = 0;
};
ManyLooks many_looks(const QString& path) {
  ManyLooks m;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(QFile::encodeName(path).constData());
  m.objects = int(pdf.getObjectCount());
  QPDFObjectHandle first = pdf.getAllPages().at(0);
  QPDFObjectHandle annots = first.getKey("/Annots");
  for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
    ++m.annotations;
    QPDFObjectHandle n = annots.getArrayItem(i).getKey("/AP").getKey("/N");
    // A look draws (/Vo, drawn over again) a look or (/Vs) the paper form, whose /P0 draws the
    // page's content (its own /P0) and the annotations (/Va...) in the page's group.
    for (int depth = 0; depth < 8 && n.isStream(); ++depth) {
      QPDFObjectHandle xo = n.getDict().getKey("/Resources").getKey("/XObject");
      if (!xo.isDictionary()) break;
      if (xo.hasKey("/Vs")) {
        ++m.drawn_alone;
        QPDFObjectHandle grouped = xo.getKey("/Vs").getDict().getKey("/Resources").getKey("/XObject").getKey("/P0");
        if (grouped.isStream())
          for (const std::string& key : grouped.getDict().getKey("/Resources").getKey("/XObject").getKeys())
            m.drawn_in_groups += key.rfind("/Va", 0) == 0;
        break;
      }
      n = xo.getKey("/Vo");
    }
  }
  return m;
}

}  // namespace

void OwnOutputsAgain::many_annotations_stamped(bool through_qpdf) {
  // Each annotation given an appearance draws the page and the annotations that reach into its
  // box once more, and a RIP draws those for each: the page gives its first 1,024 annotations
  // such appearances, and only as many as keep the draws they name in all within 2^15 (the rest
  // keep their own). Numbered, then numbered again, then placed by N-up: the outputs hold about
  // as many objects as the page has annotations.
  constexpr int kMostShown = 1024, kMostDrawn = 1 << 15;
  const struct {
    const char* what;
    int n;
    bool stacked;
    int drawn_alone, drawn_in_groups;
  } cases[] = {
      {"10,000 side by side", 10000, false, kMostShown, kMostShown},
      // k of them name k * k: 181 within the bound.
      {"400 over each other", 400, true, 181, 181 * 181},
  };
  ReaderSwitch reading(through_qpdf ? QByteArray("qpdf") : QByteArray());
  for (const auto& c : cases) {
    const std::string how = std::string(c.what) + ", " + reading_name(through_qpdf);
    const QByteArray page = many_annotations_page(c.n, c.stacked);
    const QString once = stamped(page, stamps()[0].set, how + ", numbered");
    ASSERT_FALSE(once.isEmpty());
    const QString twice = stamped(read_bytes(once), stamps()[1].set, how + ", numbered twice");
    ASSERT_FALSE(twice.isEmpty());
    for (const QString& f : {once, twice}) {
      const ManyLooks m = many_looks(f);
      EXPECT_EQ(m.annotations, c.n) << how;
      EXPECT_EQ(m.drawn_alone, c.drawn_alone) << how << ": annotations drawn over the page alone";
      EXPECT_EQ(m.drawn_in_groups, c.drawn_in_groups) << how << ": annotations those draw in the page's group";
      EXPECT_LE(m.drawn_in_groups, kMostDrawn) << how;
      EXPECT_LT(m.objects, c.n + 5 * c.drawn_alone + 100) << how;
    }
    auto run = module_run(QStringLiteral("ups"), QString());
    ASSERT_TRUE(run);
    const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "pages.pdf", read_bytes(twice));
    ASSERT_EQ(left.size(), 1) << how << ": " << prompts.log.join(" | ").toStdString();
    EXPECT_TRUE(qpdf_check(left[0])) << how;
    EXPECT_EQ(pdf_page_count(left[0]), 1) << how;
    EXPECT_LT(QFileInfo(left[0]).size(), 2 * QFileInfo(twice).size()) << how;
  }
}

TEST_F(OwnOutputsAgain, APageOfManyPrintingAnnotationsStampedTwiceAndPlacedStaysBoundedFromTheBytes) {
  many_annotations_stamped(false);
}

TEST_F(OwnOutputsAgain, APageOfManyPrintingAnnotationsStampedTwiceAndPlacedStaysBoundedThroughQpdf) {
  many_annotations_stamped(true);
}
