#include "modules/imposition/tile/tile_layout.h"

#include "shared/module1.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Fixed label offsets in points, rounded as every fixed length of the sheet writers is.
double mm(double millimetres) { return Module1::leading_number(Module1::mm(millimetres)); }
// The two the layout uses, worked out once.
double label_gap() {
  static const double v = mm(4);
  return v;
}
double label_rise() {
  static const double v = mm(5);
  return v;
}

// Counts beyond this are refused long before; it keeps products of two counts within 64 bits.
constexpr int kCountCap = 1000000000;

}  // namespace

TileStop tile_check(const TileSettings& s) {
  if (!(s.sheet_w > 0) || !(s.sheet_h > 0) || !(s.print_w > 0) || !(s.print_h > 0)) return TileStop::NoSize;
  // Whatever of a tile lay beyond the sheet would be printed nowhere.
  if (s.print_w > s.sheet_w || s.print_h > s.sheet_h) return TileStop::PrintLargerThanSheet;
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
    case TileStop::PrintLargerThanSheet: return QStringLiteral("Improper Print area");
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
  const double estimate = std::floor((length + overlap) / (tile + overlap)) + 1;
  if (!(estimate < kCountCap)) return kCountCap;
  int n = std::max(0, int(estimate));
  while (n > 0 && (n - 1) * tile + (n - 2) * overlap > length) --n;
  while (!(n * tile + (n - 1) * overlap > length)) ++n;
  return n;
}

int tile_span(double tile, double overlap, double length) {
  const double step = tile - overlap;
  if (!(step > 0)) return 0;
  if (!(length > tile)) return 1;
  const double estimate = std::ceil((length - overlap) / step);
  if (!(estimate < kCountCap)) return kCountCap;
  // The estimate may be one off through rounding: the reach as the sheets place it decides.
  int n = std::max(1, int(estimate));
  while (n > 1 && (n - 2) * step + tile >= length) --n;
  while ((n - 1) * step + tile < length) ++n;
  return n;
}

TilePageLayout tile_page_layout(double w, double h, const TileSettings& s, TileOrientation& state) {
  TilePageLayout L;
  TileOrientation& o = state;
  if (s.auto_rotate) {
    // The turn that gives fewer sheets; where both give as many, the planned counts decide.
    auto sheets = [&](double tile_w, double tile_h) {
      return qint64(tile_span(tile_w, s.overlap, w)) * tile_span(tile_h, s.overlap, h);
    };
    const qint64 now = sheets(o.opx - s.info, o.opy), turned = sheets(o.opy - s.info, o.opx);
    bool turn = now > turned;
    if (now == turned)
      turn = qint64(tile_count(o.opx - s.info, s.overlap, w)) * tile_count(o.opy, s.overlap, h) >
             qint64(tile_count(o.opy - s.info, s.overlap, w)) * tile_count(o.opx, s.overlap, h);
    if (turn) {
      std::swap(o.osx, o.osy);
      std::swap(o.opx, o.opy);
    }
  }
  L.o = o;
  L.plm = (o.osx - o.opx) / 2;
  L.pbm = (o.osy - o.opy) / 2;
  L.tile_w = o.opx - s.info;
  // Turned over, the sheet shows the front's tile area mirrored: on the back it begins where the
  // front's info strip ends, and the back's label stands in that strip.
  L.back_left = o.opx - L.tile_w;
  L.label_x = L.plm + L.tile_w + label_gap();
  L.label_y = label_rise() + L.pbm;
  L.back_label_x = s.info > 0 ? L.plm + L.back_left - label_gap() : L.label_x;
  L.page_w = w;
  L.step_x = L.tile_w - s.overlap;
  L.step_y = o.opy - s.overlap;
  if (L.tile_w >= w && o.opy >= h) return L;
  L.needs_tiling = true;
  L.cols = tile_span(L.tile_w, s.overlap, w);
  L.rows = tile_span(o.opy, s.overlap, h);
  return L;
}

TileSheet tile_sheet(const TilePageLayout& L, int row, int col) {
  TileSheet t;
  t.row = row;
  t.col = col;
  // Offsets are computed from the count, not summed, so no rounding creeps into the last tile.
  const int c = col - 1, r = row - 1;
  t.x = -c * L.step_x;
  t.y = -r * L.step_y;
  // The back page's part behind this tile: its right edge, at the back tile area's right edge,
  // is the mirror of where the front tile begins.
  t.bx = L.back_left + L.tile_w - (L.page_w - c * L.step_x);
  t.dash_col = col < L.cols;
  t.dash_row = row < L.rows;
  return t;
}

qint64 tile_sheet_total(const QList<double>& w, const QList<double>& h, const TileSettings& s, bool duplex) {
  TileOrientation o = tile_start_orientation(s);
  qint64 total = 0;
  for (qsizetype i = 0; i < w.size() && i < h.size(); ++i) {
    total += tile_page_layout(w[i], h[i], s, o).sheet_count() * (duplex ? 2 : 1);
    if (total > kTileMaxSheets) break;
  }
  return total;
}
