// The rotation arithmetic and the orientation test.
#include "modules/pages/rotate/rotate_plan.h"

#include <gtest/gtest.h>

using namespace rotate_plan;

TEST(RotatePlan, RotationAfterTurning) {
  const struct {
    int rotation, angle, after;
  } cases[] = {{0, 90, 90},   {270, 180, 90}, {90, 270, 360}, {180, 180, 360}, {-90, 90, 0},
               {90, 90, 180}, {360, 90, 90},  {450, 90, 180}, {0, 270, 270},   {-270, 270, 0},
               // No quarter: the turn viewers show (none) plus the angle.
               {45, 90, 90}, {-45, 180, 180}, {2147483647, 270, 270},
               // Far out of range: the turn it shows.
               {2147483610, 270, 0}};
  for (const auto& c : cases) EXPECT_EQ(rotation_after(c.rotation, c.angle), c.after) << c.rotation << "+" << c.angle;
}

TEST(RotatePlan, OrientationJobsTurnOnlyPagesOfTheOtherOrientation) {
  const struct {
    double w, h;
    int rotation;
    bool to_landscape, to_portrait;
  } cases[] = {
      {595, 842, 0, true, false},    // portrait
      {842, 595, 0, false, true},    // landscape
      {595, 842, 90, false, true},   // shows landscape
      {842, 595, 90, true, false},   // shows portrait
      {842, 595, 180, false, true},  // still landscape
      {842, 595, -90, true, false},  // normalised: 270
      {842, 595, 450, true, false},  // normalised: 90
      {500, 500, 0, false, false},   // square pages never turn
      {500, 500, 90, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(turns_page(true, c.w, c.h, c.rotation), c.to_landscape) << c.w << "x" << c.h << "@" << c.rotation;
    EXPECT_EQ(turns_page(false, c.w, c.h, c.rotation), c.to_portrait) << c.w << "x" << c.h << "@" << c.rotation;
  }
}
