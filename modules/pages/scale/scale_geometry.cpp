/*
 * Works out where one page lands on its output page, using nothing but the numbers passed in.
 * scale_page first derives the output size, the scale factors and the centring offsets from the
 * target, then the colour bands, and last the placements. A one-sided stretch or repeat builds its
 * boxes from the raw page size instead of those factors.
 */
#include "modules/pages/scale/scale_geometry.h"

#include <cmath>

ScalePage scale_unselected_page(double pw, double ph) {
  ScalePage p;
  p.w = pw;
  p.h = ph;
  p.placements = {{0, 0, pw, ph}};
  return p;
}

ScalePage scale_page(double pw, double ph, const ScaleTarget& target, const ScaleOptions& o) {
  ScalePage p;
  double sx = 1, sy = 1, ox = 0, oy = 0;
  const bool one_side = o.stretch_side || o.repeat_size;
  bool fitted_inside = false;

  if (target.width && !target.height) {
    p.w = *target.width;
    sx = p.w / pw;
    // Without a one-side option the page keeps its proportions: 600 x 800 brought to width 300
    // gives a factor of 0.5 and a height of 400.
    sy = one_side ? 1 : sx;
    p.h = sy * ph;
  } else if (target.height && !target.width) {
    p.h = *target.height;
    sy = p.h / ph;
    sx = one_side ? 1 : sy;
    p.w = sx * pw;
  } else if (target.width && target.height) {
    p.w = *target.width;
    p.h = *target.height;
    // The three fits in their order, a later one replacing an earlier; none ticked fits inside.
    const bool none = !o.stretch_size && !o.crop_size && !o.exact_size;
    if (o.stretch_size) {
      sx = p.w / pw;
      sy = p.h / ph;
      ox = oy = 0;
    }
    if (o.crop_size) {
      sx = p.w / pw;
      sy = p.h / ph;
      // Cropping takes the larger factor, so the offset is zero or negative. A 100 x 200 page on a
      // 100 x 100 target keeps factor 1 and gets oy = -50.
      if (sx * ph > p.h) {
        sy = sx;
        ox = 0;
        oy = (p.h - sx * ph) / 2;
      } else {
        sx = sy;
        oy = 0;
        ox = (p.w - sy * pw) / 2;
      }
    }
    if (o.exact_size || none) {
      sx = p.w / pw;
      sy = p.h / ph;
      // Fitting inside takes the smaller factor. The same 100 x 200 page on 100 x 100 is scaled by
      // 0.5 and gets ox = 25, which leaves bands at x = 0 and x = 75.
      if (p.h > ph * sx) {
        sy = sx;
        ox = 0;
        oy = (p.h - sx * ph) / 2;
      } else {
        sx = sy;
        oy = 0;
        ox = (p.w - sy * pw) / 2;
      }
      fitted_inside = o.exact_size;
    }
  }

  if (fitted_inside && o.bands && (ox != 0 || oy != 0)) {
    if (ox > 0) p.bands << ScaleBox{0, 0, ox, p.h} << ScaleBox{p.w - ox, 0, ox, p.h};
    if (oy > 0) p.bands << ScaleBox{0, 0, p.w, oy} << ScaleBox{0, p.h - oy, p.w, oy};
  }

  if (o.stretch_side) {
    p.placements << (target.width ? ScaleBox{0, 0, p.w, ph} : ScaleBox{0, 0, pw, p.h});
  } else if (o.repeat_size) {
    const bool along_width = bool(target.width);
    const double side = along_width ? std::fabs(*target.width) : std::fabs(target.height.value_or(0));
    const double step = along_width ? pw : ph;
    // A hair of tolerance, so that a side of exactly n pages is not cut to n - 1 by rounding.
    const double count = step > 0 ? std::floor(side / step + 1e-9) : 0;
    // The negated test also catches NaN, and it must come before the cast to long, which is
    // undefined for values out of range.
    if (!(count <= kScaleMaxCopies)) {
      p.too_many_copies = true;
      return p;
    }
    const long n = long(count);
    for (long j = 0; j < n; ++j)
      p.placements << (along_width ? ScaleBox{j * pw, 0, pw, ph} : ScaleBox{0, j * ph, pw, ph});
  } else {
    p.placements << ScaleBox{ox, oy, pw * sx, ph * sy};
  }
  return p;
}
