/*
 * Checks how a page's boxes and rotation become the size it is shown at, and which sizes are
 * usable at all. page_size picks the crop box or falls back to the media box, brings the rotation
 * into the range 0 to 270, and swaps width and height for a quarter turn.
 */
#include "shared/page_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PageGeometry, GeometryRule) {
  const PageBox a4{0, 0, 595, 842};
  const PageBox none{};
  struct Case { PageBox crop; int rot; double w, h; int norm; };
  // For example, -90 + 360 = 270 and 450 - 360 = 90; both are quarter turns, so 500 x 700 is shown
  // as 700 x 500.
  const Case cases[] = {
      {PageBox{10, 10, 510, 710}, 0, 500, 700, 0},       // crop box wins
      {none, 0, 595, 842, 0},                           // no crop box: media box
      {PageBox{100, 100, 100.5, 400}, 0, 595, 842, 0},   // crop < 1 pt wide: media box, both ways
      {PageBox{100, 100, 101, 400}, 0, 1, 300, 0},       // exactly 1 pt is used
      {PageBox{0, 0, 500, 700}, 90, 700, 500, 90},
      {PageBox{0, 0, 500, 700}, -90, 700, 500, 270},
      {PageBox{0, 0, 500, 700}, 270, 700, 500, 270},
      {PageBox{0, 0, 500, 700}, -270, 700, 500, 90},
      {PageBox{0, 0, 500, 700}, 180, 500, 700, 180},
      {PageBox{0, 0, 500, 700}, -180, 500, 700, 180},
      {PageBox{0, 0, 500, 700}, 450, 700, 500, 90},
      {PageBox{0, 0, 500, 700}, 45, 500, 700, 0},        // not a quarter: shown unturned
  };
  for (const auto& c : cases) {
    const PageSize s = page_size(a4, c.crop, c.rot);
    EXPECT_DOUBLE_EQ(s.w, c.w) << c.rot;
    EXPECT_DOUBLE_EQ(s.h, c.h) << c.rot;
    EXPECT_EQ(s.rotation, c.norm) << c.rot;
  }
}

TEST(PageGeometry, UsableSizes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double w, h; bool usable; };
  // Both sides must be above zero and at most 1.08e9, the limit included. NaN needs its own case
  // because comparisons such as w <= 0 or w > limit are false for it.
  const Case cases[] = {{595, 842, true},     {0.5, 0.5, true},   {1.08e9, 1.08e9, true}, {0, 842, false},
                        {595, 0, false},      {-595, 842, false}, {1.08e9 + 1, 842, false}, {595, 1e30, false},
                        {inf, 842, false},    {std::nan(""), 842, false}};
  for (const Case& c : cases) EXPECT_EQ(usable_size(c.w, c.h), c.usable) << c.w << " x " << c.h;
}
