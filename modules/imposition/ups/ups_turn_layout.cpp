/*
 * Computes the grid, cell size, margins and page order of a sheet that carries both fronts and
 * backs, without touching a window or a PDF. compute_layout comes first, and its column and row
 * counts feed the other functions. filler_entries pads the pages to whole sheets, and
 * sheet_entries then lists the pool indices of each sheet. sheet_cells walks the cells in the same
 * order as those lists, so entry and cell match by position alone; changing one order means
 * changing the other. cell_turns says how the page in a cell is turned.
 */
#include "modules/imposition/ups/ups_turn_layout.h"

#include "modules/imposition/ups/ups_layout.h"

#include <cmath>
#include <limits>

namespace ups_turn {

namespace {

// A count from a quotient: rounded down; not finite or out of range counts as none.
qint64 floor_count(double q) {
  if (!std::isfinite(q)) return 0;
  const double f = std::floor(q);
  // The limit lies just under 2^63, about 9.22e18, so the cast below stays within qint64.
  if (f >= 9.2e18 || f <= -9.2e18) return 0;
  return static_cast<qint64>(f);
}

// A typed count: truncated toward zero; out of range counts as none.
qint64 trunc_count(double v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return static_cast<qint64>(t);
}

// The pairing axis needs an even count: an odd positive count loses one.
qint64 made_even(qint64 count) { return count % 2 == 1 ? count - 1 : count; }

bool usable_size(double v) { return std::isfinite(v) && v > 0; }

} // namespace

Layout compute_layout(const LayoutInput& in) {
  Layout out;
  const bool turn = in.kind == Kind::Turn;
  const double C = in.columns, R = in.rows;

  // Gutters, mark sizes, sheet and print area are those of the step-and-repeat writer.
  UpsRunInput run;
  run.cut_marks = in.cut_marks;
  run.bleed = in.bleed;
  run.bleed_length = in.mark_length;
  run.bleed_offset = in.mark_offset;
  run.xg = in.gutter_x;
  run.yg = in.gutter_y;
  run.auto_size = in.auto_sheet;
  // A count left blank is passed as 0, while a typed one goes in with its fraction; truncation
  // happens only where ocol and orow are set.
  run.columns = in.columns_given ? C : 0;
  run.rows = in.rows_given ? R : 0;
  run.last_w = in.hand_w;
  run.last_h = in.hand_h;
  run.sh_wd = in.sheet_w;
  run.sh_ht = in.sheet_h;
  run.prt_wd = in.print_w;
  run.prt_ht = in.print_h;
  run.size_tol = in.size_tol;
  const UpsRunLengths lengths = ups_run_lengths(run);
  out.ogx = lengths.ogx;
  out.ogy = lengths.ogy;
  out.bl = lengths.bl;
  out.bll = lengths.bll;
  out.blo = lengths.blo;
  out.osx = lengths.osx;
  out.osy = lengths.osy;
  out.opx = lengths.opx;
  out.opy = lengths.opy;

  double w = in.page_w, h = in.page_h;
  out.r = in.page_rotation;

  // Scales the page so that the grid fits the print area. An axis without a count keeps the factor
  // 100 and so normally loses to the other. Without gutters, a 200 x 300 page, 2 columns on 600
  // and 2 rows on 800 give 1.5 and 1.33; the smaller is used for both sides, which keeps the
  // proportions.
  if (in.fit_page) {
    if (!in.rows_given && !in.columns_given) {
      out.refusal = Refusal::NeedCounts;
      return out;
    }
    double fx = 100.0, fy = 100.0;
    if (in.columns_given) fx = out.opx / ((C - 1) * out.ogx + C * w);
    if (in.rows_given) fy = out.opy / ((R - 1) * out.ogy + R * h);
    const double s = fx <= fy ? fx : fy;
    w *= s;
    h *= s;
  }

  // Works on the size left by the fit above. One given scale takes the other side along in
  // proportion; two given scales set each side on its own.
  if (in.scale_x_given) {
    const double X = in.scale_x;
    if (in.percent) {
      w = w * X / 100;
      if (!in.scale_y_given) h = h * X / 100;
    } else {
      // Must precede the assignment to w, since the ratio needs the old width: 200 x 300 with X =
      // 100 gives h = 150 and then w = 100.
      if (!in.scale_y_given) h = h * X / w;
      w = X;
    }
  }
  if (in.scale_y_given) {
    const double Y = in.scale_y;
    if (in.percent) {
      h = h * Y / 100;
      if (!in.scale_x_given) w = w * Y / 100;
    } else {
      if (!in.scale_x_given) w = w * Y / h;
      h = Y;
    }
  }
  out.w = w;
  out.h = h;

  // n cells need n * w + (n - 1) * gutter, hence the gutter added to both parts of the quotient. A
  // print width of 450, gutter 10 and page width 100 give 460 / 110 = 4.18, so 4 columns.
  out.ocol = in.columns_given ? trunc_count(C) : floor_count((out.opx + out.ogx) / (out.ogx + w));
  out.orow = in.rows_given ? trunc_count(R) : floor_count((out.opy + out.ogy) / (out.ogy + h));
  if (turn)
    out.ocol = made_even(out.ocol);
  else
    out.orow = made_even(out.orow);

  out.pmode = "P";
  out.cw = w;
  out.ch = h;

  // Tries the page lying on its side and takes it only if it yields more cells; a tie stays
  // upright. For work and turn on 300 x 400 with 100 x 150 pages and no gutters, upright gives 2 x
  // 2 and turned 2 x 4, so "L" wins.
  if (in.auto_rotate) {
    out.turned_tried = true;
    out.rocol = in.columns_given ? trunc_count(C) : floor_count((out.opx + out.ogx) / (out.ogx + h));
    out.rorow = in.rows_given ? trunc_count(R) : floor_count((out.opy + out.ogy) / (out.ogy + w));
    if (turn)
      out.rocol = made_even(out.rocol);
    else
      out.rorow = made_even(out.rorow);
    // Compared in floating point so that huge counts cannot overflow.
    if (double(out.rocol) * double(out.rorow) > double(out.ocol) * double(out.orow)) {
      out.pmode = "L";
      out.ocol = out.rocol;
      out.orow = out.rorow;
      out.cw = h;
      out.ch = w;
    }
  }

  // Centres the block on the sheet, not on the print area: a sheet width of 500, 4 columns of 100
  // and gutters of 10 leave 70, so 35 on each side.
  out.plm = (out.osx - double(out.ocol) * out.cw - double(out.ocol - 1) * out.ogx) / 2;
  out.pbm = (out.osy - double(out.orow) * out.ch - double(out.orow - 1) * out.ogy) / 2;

  // A page without a size, or more cells than a sheet can sensibly carry, cannot be laid out.
  if (out.ocol <= 0 || out.orow <= 0 || !usable_size(w) || !usable_size(h) ||
      double(out.ocol) * double(out.orow) > double(kUpsMaxCells)) {
    out.refusal = Refusal::SheetTooSmall;
    return out;
  }

  if (in.left_margin_given) out.plm = in.left_margin;
  if (in.bottom_margin_given) out.pbm = in.bottom_margin;

  // The bottom margin must clear the gripper plus the length and offset of the cut marks. It is
  // only ever raised, and a typed margin is raised as well: 30 + 3 + 3 turns 20 into 36.
  if (turn && in.plate) {
    const double g = in.gripper + out.bll + out.blo;
    if (g > out.pbm) out.pbm = g;
  }
  return out;
}

QString refusal_text(Refusal refusal, Kind kind) {
  switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::NeedCounts: return QStringLiteral("Please enter the number of rows and/or columns");
    case Refusal::SheetTooSmall:
      return kind == Kind::Turn ? QStringLiteral("Cannot impose for Work and Turn on this sheet size.")
                                : QStringLiteral("Cannot impose for Work and Tumble on this sheet size.");
  }
  return QString();
}

QList<qint64> filler_entries(qint64 n, qint64 cells, bool fill_blanks) {
  QList<qint64> out;
  if (n <= 0 || cells <= 0) return out;
  const qint64 m = n % cells;
  if (m == 0) return out;
  qint64 c = 1;
  for (qint64 i = 0; i < cells - m; ++i) {
    out.append(fill_blanks ? c : 0);
    // Starts again at page 1 once the input is used up: 2 pages on 8 cells add 1, 2, 1, 2, 1, 2.
    // With n and cells both even, each repeated front is still followed by its back.
    if (++c > n) c = 1;
  }
  return out;
}

// Fronts run forward and backs are prepended, so each pair mirrors about the middle of its group.
// Two groups of 4 cells give "1 3 4 2 5 7 8 6". cells_per_group must be even and at least 2,
// because k advances only in the inner loop.
QStringList sheet_entries(qint64 pool_size, qint64 groups, qint64 cells_per_group) {
  QStringList out;
  if (groups <= 0 || cells_per_group <= 0) return out;
  qint64 k = 1;
  while (k <= pool_size) {
    QStringList fields;
    for (qint64 g = 0; g < groups; ++g) {
      QStringList fronts, backs;
      for (qint64 j = 1; j <= cells_per_group / 2; ++j) {
        fronts.append(QString::number(k));
        backs.prepend(QString::number(k + 1));
        k += 2;
      }
      fields += fronts;
      fields += backs;
    }
    out.append(fields.join(' '));
  }
  return out;
}

qint64 group_count(Kind kind, qint64 ocol, qint64 orow) { return kind == Kind::Turn ? orow : ocol; }
qint64 group_size(Kind kind, qint64 ocol, qint64 orow) { return kind == Kind::Turn ? ocol : orow; }

QList<Cell> sheet_cells(Kind kind, qint64 ocol, qint64 orow, double plm, double pbm, double cw, double ch,
                        double ogx, double ogy) {
  QList<Cell> cells;
  qint64 q = 0;
  if (kind == Kind::Turn) {
    double y = pbm;
    for (qint64 r = 1; r <= orow; ++r) {
      double x = plm;
      for (qint64 c = 1; c <= ocol; ++c) {
        // The second half of a row holds the backs, columns 3 and 4 of 4, matching the place of
        // the backs in sheet_entries.
        cells.append({++q, c, r, x, y, c > ocol / 2});
        x += cw + ogx;
      }
      y += ch + ogy;
    }
  } else {
    double x = plm;
    for (qint64 c = 1; c <= ocol; ++c) {
      double y = pbm;
      for (qint64 r = 1; r <= orow; ++r) {
        cells.append({++q, c, r, x, y, r > orow / 2});
        y += ch + ogy;
      }
      x += cw + ogx;
    }
  }
  return cells;
}

// In a turned work-and-turn layout fronts and backs differ by a half turn, 90 against 270. In work
// and tumble it is the upright layout whose backs get the half turn. The flip option adds another
// 180, which cancels that one.
QList<int> cell_turns(Kind kind, bool turned_layout, bool head, bool flip_back, bool back) {
  QList<int> turns;
  if (kind == Kind::Turn) {
    if (turned_layout) turns.append(head ? 270 : 90);
    if (back && turned_layout) turns.append(180);
  } else {
    if (turned_layout) turns.append(90);
    if (back && !turned_layout) turns.append(180);
  }
  if (back && flip_back) turns.append(180);
  return turns;
}

int net_turn(const QList<int>& turns) {
  int sum = 0;
  for (int t : turns) sum += t;
  // The second modulo brings negative sums into 0 to 359: -90 becomes 270, and 270 + 180 becomes
  // 90.
  return ((sum % 360) + 360) % 360;
}

} // namespace ups_turn
