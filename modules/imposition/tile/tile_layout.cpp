#include "modules/imposition/tile/tile_layout.h"

#include "shared/module1.h"

#include <cmath>
#include <utility>

namespace {

// Fixed label offsets in points, rounded as every fixed length of the sheet writers is.
double mm(double millimetres) { return Module1::leading_number(Module1::mm(millimetres)); }

}  // namespace

TileStop tile_check(const TileSettings& s) {
  if (!(s.sheet_w > 0) || !(s.sheet_h > 0) || !(s.print_w > 0) || !(s.print_h > 0)) return TileStop::NoSize;
  const double tile_w = s.print_w - s.info;
  if (!(s.overlap < tile_w) || !(s.overlap < s.print_h)) return TileStop::OverlapTooLarge;
  if (s.auto_rotate && (!(s.overlap < s.print_h - s.info) || !(s.overlap < s.print_w)))
    return TileStop::OverlapTooLarge;
  return TileStop::None;
}

QString tile_stop_message(TileStop stop) {
  switch (stop) {
    case TileStop::None: return QString();
    case TileStop::NoSize: return QStringLiteral("Please specify Sheet size and Print area");
    case TileStop::OverlapTooLarge:
      return QStringLiteral("The overlap must be smaller than the print size less the info space.");
  }
  return QString();
}

TileOrientation tile_start_orientation(const TileSettings& s) {
  return {s.sheet_w, s.sheet_h, s.print_w, s.print_h};
}

int tile_count(double tile, double overlap, double length) {
  // n·tile + (n − 1)·overlap > length, counted up (equal is not enough).
  if (!(tile + overlap > 0)) return 0;
  int n = 0;
  while (!(n * tile + (n - 1) * overlap > length)) ++n;
  return n;
}

TilePageLayout tile_page_layout(double w, double h, const TileSettings& s, TileOrientation& state) {
  TilePageLayout L;
  TileOrientation& o = state;
  L.planned_cols = tile_count(o.opx - s.info, s.overlap, w);
  L.planned_rows = tile_count(o.opy, s.overlap, h);
  if (s.auto_rotate) {
    const int turned_cols = tile_count(o.opy - s.info, s.overlap, w);
    const int turned_rows = tile_count(o.opx, s.overlap, h);
    if (qint64(L.planned_cols) * L.planned_rows > qint64(turned_cols) * turned_rows) {
      std::swap(o.osx, o.osy);
      std::swap(o.opx, o.opy);
      L.planned_cols = turned_cols;
      L.planned_rows = turned_rows;
    }
  }
  L.o = o;
  L.plm = (o.osx - o.opx) / 2;
  L.pbm = (o.osy - o.opy) / 2;
  L.tile_w = o.opx - s.info;
  L.label_x = L.plm + L.tile_w + mm(4);
  L.label_y = mm(5) + L.pbm;
  if (L.tile_w >= w && o.opy >= h) return L;
  L.needs_tiling = true;

  // Offsets are computed from the count, not summed, so no rounding creeps into the last tile.
  const double step_x = L.tile_w - s.overlap, step_y = o.opy - s.overlap;
  for (int r = 0; std::fabs(r * step_y) <= h; ++r) {
    for (int c = 0; std::fabs(c * step_x) <= w; ++c) {
      TileSheet t;
      t.row = r + 1;
      t.col = c + 1;
      t.x = -c * step_x;
      t.y = -r * step_y;
      t.bx = L.tile_w - w + s.overlap + c * step_x;
      t.dash_col = t.col < L.planned_cols;
      t.dash_row = t.row < L.planned_rows;
      L.sheets.append(t);
    }
  }
  return L;
}
