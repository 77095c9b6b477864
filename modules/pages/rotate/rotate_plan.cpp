#include "modules/pages/rotate/rotate_plan.h"

#include "shared/page_geometry.h"

#include <utility>

namespace rotate_plan {

int rotation_after(int rotation, int angle) {
  // A turn that is no quarter is taken as viewers show it, so what is written is always a
  // multiple of 90.
  if (rotation % 90 != 0) rotation = normal_rotation(rotation);
  if (angle % 90 != 0) angle = normal_rotation(angle);
  long long sum = static_cast<long long>(rotation) + angle;
  if (sum > 360) sum -= 360;
  // Kept within what /Rotate can hold, whatever a damaged file gives: there, the turn it shows.
  if (sum > 1000000000LL || sum < -1000000000LL) sum = normal_rotation(static_cast<int>(sum % 360));
  return static_cast<int>(sum);
}

bool turns_page(bool landscape, double w, double h, int rotation) {
  const int r = normal_rotation(rotation);
  if (r == 90 || r == 270) std::swap(w, h);
  return landscape ? h > w : w > h;
}

} // namespace rotate_plan
