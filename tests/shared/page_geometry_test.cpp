#include "shared/page_geometry.h"

#include <gtest/gtest.h>

TEST(PageGeometry, GeometryRule) {
  const PageBox a4{0, 0, 595, 842};
  const PageBox none{};
  struct Case { PageBox crop; int rot; double w, h; int norm; };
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
