// The paper laid beneath a copy where the sheet painted under part of it: the part of the copy's box
// that no painted box covers, as boxes that do not overlap (one fill, so no seam and no paint
// covered twice).
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_paper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool inside(const PdfRect& r, double x, double y) { return x > r.Left && x < r.Right && y > r.Bottom && y < r.Top; }

}  // namespace

TEST(PaperBesidePaint, EveryUncoveredPointOnceAndNoCoveredOne) {
  struct Case {
    const char* what;
    std::vector<PdfRect> covers;
    bool exact;  // false: past the bound, neighbours share a box (less paper, never paper over paint)
  };
  std::vector<PdfRect> ticks;
  for (int i = 0; i < 1500; ++i) ticks.push_back(PdfRect{double(i % 40) * 5, double(i / 40) * 5, i % 40 * 5 + 2.0, i / 40 * 5 + 2.0});
  const std::vector<Case> cases = {
      {"nothing painted", {}, true},
      {"a line along the left edge", {{-0.5, -10, 1.5, 210}}, true},
      {"crossing lines", {{99, -10, 101, 210}, {-10, 99, 210, 101}}, true},
      {"overlapping glyph boxes in a row, one taller", {{150, 20, 170, 60}, {165, 20, 185, 80}, {180, 10, 195, 60}}, true},
      {"a box within another", {{20, 20, 120, 120}, {40, 40, 60, 60}}, true},
      {"everything", {{-5, -5, 205, 205}}, true},
      {"more boxes than are kept apart", ticks, false},
  };
  const PdfRect area{0, 0, 200, 200};
  for (const Case& c : cases) {
    const std::vector<PdfRect> paper = pdfimpl::uncovered(area, c.covers);
    EXPECT_LE(paper.size(), 4096u) << c.what;
    int wrong = 0;
    std::string first;
    for (double y = 0.3; y < 200; y += 0.7)
      for (double x = 0.3; x < 200; x += 0.7) {
        bool covered = false;
        for (const PdfRect& b : c.covers) covered = covered || inside(b, x, y);
        int on = 0;
        for (const PdfRect& p : paper) on += inside(p, x, y) ? 1 : 0;
        const bool right = covered ? on == 0 : (c.exact ? on == 1 : on <= 1);
        if (!right && wrong++ == 0) first = std::to_string(x) + " " + std::to_string(y) + ": on " + std::to_string(on);
      }
    EXPECT_EQ(wrong, 0) << c.what << ", first at " << first;
  }
}
