/*
 * Turns sheet settings into a cell grid with margins, then turns a page count into the page
 * numbers each output side carries. The layout runs as one chain of steps over a single result,
 * each step reading what earlier ones left there, so their order matters. A step that cannot go on
 * sets a stop and returns at once, leaving the later fields at their defaults. The page plan needs
 * a grid of at least one column and one row, which a layout without a stop has. It first builds
 * one flat page sequence, then deals it out to the sides.
 */
#include "modules/imposition/single_copy/single_copy_layout.h"

#include "shared/module1.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds a count before the cast to int, since converting a double outside the int range is
// undefined. Two such counts still multiply without overflow in qint64.
constexpr double kMaxCount = 1e9;

// floor(num / den) as a count; a quotient that is no finite number, or a divisor that is not
// positive, counts as nothing fitting (the caller then refuses the sheet).
int fit_count(double num, double den) {
  // Written as a negation so that a NaN divisor is caught too.
  if (!(den > 0)) return 0;
  const double q = std::floor(num / den);
  if (!std::isfinite(q)) return 0;
  return static_cast<int>(std::clamp(q, -kMaxCount, kMaxCount));
}

// Cuts toward zero, so 2.9 gives 2. A negative count passes through and is refused later by the
// cell check.
int typed_count(double number) {
  if (!std::isfinite(number)) return 0;
  return static_cast<int>(std::clamp(std::trunc(number), -kMaxCount, kMaxCount));
}

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

QString single_copy_layout_message(ScLayoutStop stop) {
  switch (stop) {
    case ScLayoutStop::NeedRowsOrColumns: return QStringLiteral("Please enter the number of rows and/or columns");
    case ScLayoutStop::SheetTooSmall: return QStringLiteral("Sheet size is small.");
    case ScLayoutStop::NeedSheetCount: return QStringLiteral("Please enter a number of sheets of 1 or more to fit to.");
    case ScLayoutStop::None: break;
  }
  return QString();
}

ScLayout single_copy_layout(const ScLayoutInput& in) {
  ScLayout L;
  // The copy handed back keeps the fields filled so far, so a caller has to look at stop before
  // using any number.
  auto refuse = [&L](ScLayoutStop s) {
    L.stop = s;
    return L;
  };

  // 1. Cut-mark allowance.
  if (in.cut_marks) {
    L.bl = in.bleed;
    L.bll = in.bleed_length;
    L.blo = in.bleed_offset;
  }
  // A negative offset can use up the mark length: length 10 with offset -12 gives no allowance,
  // though bll and blo keep their values.
  const bool allowance = in.cut_marks && L.bll + L.blo > 0;
  const double a = allowance ? L.bll + L.blo : 0.0;

  // 2-3. Gutters.
  L.ogx = in.xg;
  L.ogy = in.yg;

  // 4-5. Sheet and print area.
  if (in.auto_size) {
    // With 3 columns, a last page 100 wide, gutter 10 and allowance 5, the sheet is 300 + 20 + 10
    // = 330 wide.
    const double c = in.columns.value_or(0), r = in.rows.value_or(0);
    L.osx = c * in.last_w + (c - 1) * L.ogx + 2 * a;
    L.osy = r * in.last_h + (r - 1) * L.ogy + 2 * a;
    L.opx = L.osx;
    L.opy = L.osy;
  } else {
    L.osx = in.sh_wd;
    L.osy = in.sh_ht;
    L.opx = in.prt_wd + in.size_tol;
    L.opy = in.prt_ht + in.size_tol;
  }
  L.opx -= a;
  L.opy -= a;

  // 6. Placed page size.
  double W = in.page_w, H = in.page_h;

  // 7. Fit to the page.
  if (in.fit_to_page) {
    if (!in.columns && !in.rows) return refuse(ScLayoutStop::NeedRowsOrColumns);
    // A blank field leaves its factor at 100, so the other direction decides unless its own factor
    // is larger; 100 is then the ceiling.
    double wf = 100, hf = 100;
    if (in.columns) {
      const double c = *in.columns;
      wf = L.opx / (c * W + (c - 1) * L.ogx);
    }
    if (in.rows) {
      const double r = *in.rows;
      hf = L.opy / (r * H + (r - 1) * L.ogy);
    }
    // The tighter direction decides: factors 2 and 1.5 give 1.5, applied to both sides to keep the
    // proportions.
    const double f = hf < wf ? hf : wf;
    if (!positive_finite(f)) return refuse(ScLayoutStop::SheetTooSmall);
    W *= f;
    H *= f;
  }

  // 8. Side count.
  const int S = in.duplex ? 2 : 1;

  // 9. Sheet-count fit: the scale found goes into scale_x as a percentage.
  std::optional<double> scale_x = in.scale_x, scale_y = in.scale_y;
  bool percent = in.percent;
  if (in.fit_page) {
    const double N = in.no_pg;
    if (!(N >= 1) || !std::isfinite(N)) return refuse(ScLayoutStop::NeedSheetCount);
    if (!positive_finite(W) || !positive_finite(H)) return refuse(ScLayoutStop::SheetTooSmall);
    // Cells needed on one side of all sheets together; 5 duplex pages need 2.5, so the division
    // must not be done in integers.
    const double target = double(in.page_count) / S;
    // Columns first, then rows first; each search ends when the sheets hold the run, or refuses
    // when the cells would shrink to nothing.
    auto search = [&](bool columns_first, double& s, bool& found) -> bool {
      // Starts from one cell per sheet; if that already holds the run, found stays false and the
      // typed scale stands. With N 1, target 4, area 400 x 600, page 200 x 200 and no gutters,
      // columns first gives 2 columns at scale 1 and 3 rows: 6 cells, enough.
      qint64 rocol = 1, rorow = 1;
      found = false;
      while (N * double(rocol) * double(rorow) < target) {
        if (columns_first) {
          ++rocol;
          s = ((L.opx - (rocol - 1) * L.ogx) / rocol) / W;
          // A negative gutter can bring the divisor to zero or below even when the scale is
          // positive.
          if (!positive_finite(s) || !(s * H + L.ogy > 0)) return false;
          rorow = fit_count(L.opy + L.ogy, s * H + L.ogy);
        } else {
          ++rorow;
          s = ((L.opy - (rorow - 1) * L.ogy) / rorow) / H;
          if (!positive_finite(s) || !(s * W + L.ogx > 0)) return false;
          rocol = fit_count(L.opx + L.ogx, s * W + L.ogx);
        }
        found = true;
        if (rocol > kScMaxCells || rorow > kScMaxCells) return false;
      }
      // Working values only: the turning step sets both counts anew.
      L.rocol = int(rocol);
      L.rorow = int(rorow);
      return true;
    };
    double s = 0;
    bool found = false;
    if (!search(true, s, found)) return refuse(ScLayoutStop::SheetTooSmall);
    if (found) {
      // Rounded down to a whole percent so the cells do not outgrow the space found: 0.678 becomes
      // 67.
      L.fit_scale = int(std::floor(100 * s));
      scale_x = double(*L.fit_scale);
      percent = true;
    }
    if (!search(false, s, found)) return refuse(ScLayoutStop::SheetTooSmall);
    // Both searches start from the same test, so when this one found a scale the first did too,
    // and scale_x holds its rounded percentage. The larger scale wins.
    if (found && s > scale_x.value_or(0) / 100) {
      L.fit_scale = int(std::floor(100 * s));
      scale_x = double(*L.fit_scale);
      percent = true;
    }
  }

  // 10. Scale: one value scales both sides in proportion, two set each side.
  const double sx_pt = in.scale_x_pt;
  if (scale_x) {
    if (percent) {
      W *= *scale_x / 100;
      if (!scale_y) H *= *scale_x / 100;
    } else {
      if (!(W > 0)) return refuse(ScLayoutStop::SheetTooSmall);
      // The other side must be scaled before W is overwritten, because the ratio needs the old
      // width: 200 x 300 set to width 100 becomes 100 x 150.
      if (!scale_y) H *= sx_pt / W;
      W = sx_pt;
    }
  }
  if (scale_y) {
    if (percent) {
      H *= *scale_y / 100;
      if (!scale_x) W *= *scale_y / 100;
    } else {
      if (!(H > 0)) return refuse(ScLayoutStop::SheetTooSmall);
      if (!scale_x) W *= in.scale_y_pt / H;
      H = in.scale_y_pt;
    }
  }
  // Catches a scale of 0 or a bad number before the size is used as a divisor for the counts.
  if (!positive_finite(W) || !positive_finite(H)) return refuse(ScLayoutStop::SheetTooSmall);
  L.w = W;
  L.h = H;

  // 11. Cell counts.
  L.ocol = in.columns ? typed_count(*in.columns) : fit_count(L.opx + L.ogx, L.ogx + W);
  // n cells have only n - 1 gaps, so one gutter is added to the area before dividing: 620 with
  // cells of 200 and gutter 10 gives 630 / 210 = 3.
  L.orow = in.rows ? typed_count(*in.rows) : fit_count(L.opy + L.ogy, L.ogy + H);

  // 12-13. Turning.
  if (in.rotate == ScRotate::Auto) {
    // A turned page lies with its height along x and takes its gutters with it, hence the vertical
    // gutter in the horizontal count.
    L.rocol = fit_count(L.opx + L.ogy, L.ogy + H);
    L.rorow = fit_count(L.opy + L.ogx, L.ogx + W);
  } else {
    L.rocol = 0;
    L.rorow = 0;
  }
  // Turning needs strictly more cells; a tie stays upright. The product is taken in 64 bits
  // because each count may reach a billion.
  if (in.rotate == ScRotate::Auto && qint64(L.rocol) * L.rorow > qint64(L.ocol) * L.orow) {
    L.pmode = QStringLiteral("l");
    L.ocol = L.rocol;
    L.orow = L.rorow;
    // From here ogx is again the horizontal gap, which the margin formulas below rely on.
    std::swap(L.ogx, L.ogy);
    L.cw = H;
    L.ch = W;
  } else {
    L.pmode = QStringLiteral("p");
    L.cw = W;
    L.ch = H;
  }
  if (in.rotate == ScRotate::Forced) {
    L.cw = H;
    L.ch = W;
  }

  // 14-15. Centred block; a sheet without a cell is refused.
  L.plm = (L.osx - L.ocol * L.cw - (L.ocol - 1) * L.ogx) / 2;
  L.pbm = (L.osy - L.orow * L.ch - (L.orow - 1) * L.ogy) / 2;
  // Must stay ahead of the centring steps, which divide by the counts, and of the gutter loops,
  // whose length it bounds.
  if (L.ocol <= 0 || L.orow <= 0 || qint64(L.ocol) * L.orow > kScMaxCells)
    return refuse(ScLayoutStop::SheetTooSmall);

  // 16-18. Typed margins, the back's left margin, the plate gripper.
  if (in.left_margin) L.plm = *in.left_margin;
  // The back's left margin is what the front leaves free on its right, so both blocks coincide:
  // sheet 500, block 400 and front margin 30 give 70.
  L.plmb = in.duplex ? L.osx - L.ocol * L.cw - (L.ocol - 1) * L.ogx - L.plm : L.plm;
  if (in.bottom_margin) L.pbm = *in.bottom_margin;
  // Only ever raises the margin: 20 becomes 40 with gripper 30, mark length 8 and offset 2.
  if (in.plate && in.gripper + L.bll + L.blo > L.pbm) L.pbm = in.gripper + L.bll + L.blo;

  // 19-20. Centred pages, equal margins (equal margins win).
  if (in.centre_page) {
    // Each page sits in the middle of an equal share of the sheet: 460 wide with 2 columns of 200
    // gives gaps of 30 and outer margins of 15.
    L.ogx = (L.osx - L.ocol * L.cw) / L.ocol;
    L.plm = L.plmb = L.ogx / 2;
    L.ogy = (L.osy - L.orow * L.ch) / L.orow;
    L.pbm = L.ogy / 2;
  }
  if (in.equal_margins) {
    // Margins count as gaps here, hence the extra 1: the same 460 sheet gives 60 / 3 = 20
    // everywhere.
    L.ogx = (L.osx - L.ocol * L.cw) / (L.ocol + 1);
    L.plm = L.plmb = L.ogx;
    L.ogy = (L.osy - L.orow * L.ch) / (L.orow + 1);
    L.pbm = L.ogy;
  }

  // 21. Gutter lists: one gutter per gap, the last item repeated.
  if (!in.gsx.empty()) {
    // A list of 10 and 20 over 4 columns gives gaps 10, 20, 20. A single column has no gap and
    // appends nothing.
    for (int k = 1; k <= L.ocol - 1; ++k) {
      const double g = size_t(k) <= in.gsx.size() ? in.gsx[size_t(k - 1)] : in.gsx.back();
      L.gax.append(g);
      L.gutter_x += g;
    }
    if (!in.left_margin) L.plm = (L.osx - L.ocol * L.cw - L.gutter_x) / 2;
    L.plmb = in.duplex ? L.osx - L.ocol * L.cw - L.gutter_x - L.plm : L.plm;
  }
  if (!in.gsy.empty()) {
    for (int k = 1; k <= L.orow - 1; ++k) {
      const double g = size_t(k) <= in.gsy.size() ? in.gsy[size_t(k - 1)] : in.gsy.back();
      L.gay.append(g);
      L.gutter_y += g;
    }
    if (!in.bottom_margin) L.pbm = (L.osy - L.orow * L.ch - L.gutter_y) / 2;
  }
  return L;
}

// ---- Page plan

ScRepeat single_copy_repeat(const QString& text) {
  auto is = [&text](const char* s) { return text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
  if (is("Repeat Off")) return ScRepeat::Off;
  if (is("Page Wise")) return ScRepeat::PageWise;
  if (is("Column Wise")) return ScRepeat::ColumnWise;
  if (is("Row Wise")) return ScRepeat::RowWise;
  return ScRepeat::On;
}

QString single_copy_pad_question(qint64 pad) {
  return QStringLiteral("Add ") + QString::number(pad) + QStringLiteral(" pages at end and proceed ?");
}

namespace {

// A side from its slot values; a back lists every row right to left.
QList<qint64> side_of(const QList<qint64>& values, int ocol, bool mirrored) {
  // Rows keep their order and only columns reverse, as when a sheet is turned over sideways: 1 2 3
  // / 4 5 6 becomes 3 2 1 / 6 5 4.
  if (!mirrored) return values;
  QList<qint64> out;
  out.reserve(values.size());
  for (qsizetype row = 0; row < values.size() / ocol; ++row)
    for (int c = 0; c < ocol; ++c) out.append(values[row * ocol + (ocol - 1 - c)]);
  return out;
}

}  // namespace

ScPlan single_copy_plan(const ScPlanInput& in) {
  ScPlan P;
  const qint64 n = in.pages;
  // An empty plan comes back with no stop set, so empty sides are the only sign of unusable input.
  if (n < 1 || in.ocol < 1 || in.orow < 1) return P;
  const int ocol = in.ocol, orow = in.orow;
  // C is the cells of one side and K the page positions of one sheet: 2 x 2 duplex gives 4 and 8.
  const qint64 C = qint64(ocol) * orow;
  const int S = in.duplex ? 2 : 1;
  const qint64 K = C * S;
  QList<qint64>& seq = P.sequence;
  QList<qint64> values(C);

  if (in.repeat == ScRepeat::ColumnWise || in.repeat == ScRepeat::RowWise) {
    // The run: pages 1..n; with duplex and an odd count the last page's back stays blank, so the
    // run is whole pairs (a run of n - 1 positions would never fill the sheets).
    QList<qint64> run;
    for (qint64 p = 1; p <= n; ++p) run.append(p);
    if (in.duplex && n % 2 == 1) run.append(0);
    const qint64 m = run.size() / S;
    const bool by_column = in.repeat == ScRepeat::ColumnWise;
    const qint64 lines = by_column ? ocol : orow;
    // The fewest sheets after which the run ends exactly at a sheet's end: 3 columns and 2 pages
    // give lcm 6, so 2 sheets, with columns 1 2 1 and then 2 1 2.
    const qint64 T = Module1::lcm(lines, m) / lines;
    const qint64 E = T * lines * S;
    seq.reserve(E);
    for (qint64 i = 0; i < E; ++i) seq.append(run[i % run.size()]);
    for (qint64 i = 0; i < T; ++i) {
      const qint64 b = i * lines * S;
      for (qint64 k = 0; k < C; ++k) values[k] = seq[b + (by_column ? k % ocol : k / ocol) * S];
      P.sides.append(values);
      if (in.duplex) {
        for (qint64 k = 0; k < C; ++k) values[k] = seq[b + 1 + (by_column ? k % ocol : k / ocol) * 2];
        P.sides.append(side_of(values, ocol, true));
      }
    }
    return P;
  }

  seq.reserve(n);
  for (qint64 p = 1; p <= n; ++p) seq.append(p);
  const qint64 r = n % K;
  // Pages that fill their sheets exactly skip every rule below, whatever repeat was chosen.
  if (r != 0) {
    const qint64 pad = K - r;
    if (in.repeat == ScRepeat::Off) {
      if (!in.pad_accepted) {
        P.stop = ScPlanStop::AskPad;
        P.pad = pad;
        P.sequence.clear();
        return P;
      }
      for (qint64 i = 0; i < pad; ++i) seq.append(0);
    } else if (in.repeat == ScRepeat::PageWise && K < n) {
      P.stop = ScPlanStop::InvalidRepeat;
      P.sequence.clear();
      return P;
    } else if (in.repeat == ScRepeat::PageWise) {
      // One sheet: each page (pair) takes `copies` positions, the last one fills the rest.
      const qint64 copies = qint64(std::floor((double(K) / 2) / (double(n) / 2)));
      seq.clear();
      qint64 remaining = K, p = 1;
      // Ends because K exceeds n here, so copies is at least 1. With 3 single-sided pages on 8
      // cells, copies is 2 and the result is 1 1 2 2 3 3 3 3.
      while (remaining > 0) {
        for (qint64 c = 0; c < copies; ++c) {
          seq.append(p);
          --remaining;
          if (in.duplex) {
            seq.append(p + 1 > n ? 0 : p + 1);
            --remaining;
          }
          if (remaining <= 0) break;
        }
        p += S;
        if (p > n) p -= S;
      }
    } else {
      // Starts over from page 1: 3 pages on 8 positions give 1 2 3 1 2 3 1 2.
      qint64 p = 1;
      for (qint64 i = 0; i < pad; ++i) {
        seq.append(p);
        if (++p > n) p = 1;
      }
    }
  }

  // The sequence is now a whole number of sheets, so neither this division nor E / K leaves a
  // remainder.
  const qint64 E = seq.size();
  const qint64 F = E / C;
  if (!in.cut_stack) {
    for (qint64 i = 0; i < E / K; ++i) {
      const qint64 b = i * K;
      // Steps by S to pick the fronts; the backs are the entries just after them. Two duplex cells
      // with pages 1 to 4 give front 1 3 and back 4 2 once mirrored.
      for (qint64 k = 0; k < C; ++k) values[k] = seq[b + k * S];
      P.sides.append(values);
      if (in.duplex) {
        for (qint64 k = 0; k < C; ++k) values[k] = seq[b + 1 + k * 2];
        P.sides.append(side_of(values, ocol, true));
      }
    }
  } else {
    // One stack: each cell position runs through consecutive entries from side to side.
    for (qint64 j = 1; j <= F; ++j) {
      // Neighbouring cells lie F entries apart: 6 single-sided pages on 2 cells give sides 1 4, 2
      // 5 and 3 6, so the cut piles laid together run in order.
      for (qint64 k = 0; k < C; ++k) values[k] = seq[(j - 1) + k * F];
      P.sides.append(side_of(values, ocol, in.duplex && j % 2 == 0));
    }
  }
  return P;
}
