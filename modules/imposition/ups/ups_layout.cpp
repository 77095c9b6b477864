/*
 * Works out the geometry of one sheet in two steps, each depending on its input alone. The first
 * settles sheet, print area, gutters and mark lengths for the run; the second sizes the copies,
 * counts how many fit, then places the block. Later choices there override earlier ones, so the
 * order of the blocks matters. The result's stop must be read before its numbers.
 */
#include "modules/imposition/ups/ups_layout.h"

#include <cmath>

UpsRunLengths ups_run_lengths(const UpsRunInput& in) {
  UpsRunLengths r;
  if (in.cut_marks) {
    r.bl = in.bleed;
    r.bll = in.bleed_length;
    r.blo = in.bleed_offset;
  }
  r.ogx = in.xg;
  r.ogy = in.yg;
  // Room the cut marks take on both sides together.
  const double m = (in.cut_marks && r.bll + r.blo > 0) ? 2 * (r.bll + r.blo) : 0.0;
  // Auto size adds the mark room m, and the subtraction below takes it off the print area again:
  // two 100-wide pages, gutter 10 and m 20 give osx 230 and opx 210, exactly two columns.
  if (in.auto_size) {
    r.osx = in.columns * in.last_w + (in.columns - 1) * r.ogx + m;
    r.osy = in.rows * in.last_h + (in.rows - 1) * r.ogy + m;
    r.opx = r.osx;
    r.opy = r.osy;
  } else {
    r.osx = in.sh_wd;
    r.osy = in.sh_ht;
    r.opx = in.prt_wd + in.size_tol;
    r.opy = in.prt_ht + in.size_tol;
  }
  r.opx -= m;
  r.opy -= m;
  return r;
}

namespace {

// floor(num / den) as a count; a quotient that is not a finite number counts as nothing fitting.
int fit_count(double num, double den) {
  // Division by zero yields infinity or NaN, hence the test; the clamps come before the cast
  // because converting an out-of-range double to int is undefined.
  const double q = num / den;
  if (!std::isfinite(q)) return 0;
  const double f = std::floor(q);
  if (f > 1e9) return 1000000000;
  if (f < -1e9) return -1000000000;
  return static_cast<int>(f);
}

int typed_count(double number) {
  if (!std::isfinite(number)) return 0;
  const double t = std::trunc(number);
  if (t > 1e9) return 1000000000;
  if (t < -1e9) return -1000000000;
  return static_cast<int>(t);
}

}  // namespace

UpsLayout ups_layout(const UpsLayoutInput& in) {
  UpsLayout L;
  double w = in.page_w;
  double h = in.page_h;
  double ogx = in.xg;
  double ogy = in.yg;

  if (in.fit_page) {
    if (!in.columns && !in.rows) {
      L.stop = UpsLayoutStop::NeedRowsOrColumns;
      return L;
    }
  }
  // A page or sheet without area gives no sensible count; say so rather than divide by it.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(in.osx > 0) || !(in.osy > 0)) {
    L.stop = UpsLayoutStop::SheetTooSmall;
    return L;
  }

  if (in.fit_page) {
    // 100 is the starting cap for a direction left blank; the smaller factor wins for both sides
    // and so keeps the proportions.
    double fx = 100, fy = 100;
    if (in.columns) {
      const double n = *in.columns;
      fx = in.opx / (n * w + (n - 1) * ogx);
    }
    if (in.rows) {
      const double m = *in.rows;
      fy = in.opy / (m * h + (m - 1) * ogy);
    }
    const double f = (fy < fx) ? fy : fx;
    w *= f;
    h *= f;
  }

  if (in.scale_x) {
    if (in.percent) {
      const double p = *in.scale_x;
      w = (p / 100) * w;
      if (!in.scale_y) h = (p / 100) * h;
    } else {
      const double s = *in.scale_x;
      // Needs the old w, so it must precede the assignment: 200 x 100 scaled to 50 wide gives h
      // 25.
      if (!in.scale_y) h = (s / w) * h;
      w = s;
    }
  }
  if (in.scale_y) {
    if (in.percent) {
      const double q = *in.scale_y;
      h = (q / 100) * h;
      if (!in.scale_x) w = (q / 100) * w;
    } else {
      const double t = *in.scale_y;
      if (!in.scale_x) w = (t / h) * w;
      h = t;
    }
  }
  L.w = w;
  L.h = h;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
    L.stop = UpsLayoutStop::SheetTooSmall;
    return L;
  }

  // n cells need n - 1 gutters, so one gutter is added to both sides of the division: 420 wide,
  // cells 100, gutter 20 gives 440 / 120, so 3 columns.
  int ocol = in.columns ? typed_count(*in.columns) : fit_count(in.opx + ogx, w + ogx);
  int orow = in.rows ? typed_count(*in.rows) : fit_count(in.opy + ogy, h + ogy);
  int rocol = 0, rorow = 0;
  if (in.auto_rotate) {
    rocol = fit_count(in.opx + ogy, h + ogy);
    rorow = fit_count(in.opy + ogx, w + ogx);
  }
  L.rocol = rocol;
  L.rorow = rorow;
  double cw, ch;
  // Turning must hold strictly more, so a tie stays upright; the product is 64-bit because each
  // count may reach 1e9.
  if (static_cast<qint64>(rocol) * rorow > static_cast<qint64>(ocol) * orow) {
    L.pmode = "l";
    ocol = rocol;
    orow = rorow;
    cw = h;
    ch = w;
    std::swap(ogx, ogy);
  } else {
    L.pmode = "p";
    cw = w;
    ch = h;
  }

  double plm = (in.osx - ocol * cw - (ocol - 1) * ogx) / 2;
  double pbm = (in.osy - orow * ch - (orow - 1) * ogy) / 2;

  if (ocol <= 0 || orow <= 0) {
    L.stop = UpsLayoutStop::SheetTooSmall;
    return L;
  }
  qint64 total = static_cast<qint64>(ocol) * orow;

  int aocol = 0, aorow = 0;
  if (in.mixed) {
    // Turned extras are ch wide and each brings its own gutter: 150 left over, ch 100, ogy 20
    // gives one column. Extra rows are tried just when no column fits.
    aocol = fit_count(in.opx - ocol * cw - (ocol - 1) * ogx, ch + ogy);
    if (aocol > 0) {
      L.extra_columns = true;
      aorow = fit_count(in.opy + ogx, cw + ogx);
      plm = (in.osx - ocol * cw - (ocol - 1) * ogx - aocol * (ch + ogy)) / 2;
      if (aorow > 0) total += static_cast<qint64>(aocol) * aorow;
    } else if (aocol == 0) {
      aorow = fit_count(in.opy - orow * ch - (orow - 1) * ogy, cw + ogx);
      if (aorow > 0) {
        L.extra_rows = true;
        aocol = fit_count(in.opx + ogy, ch + ogy);
        pbm = (in.osy - orow * ch - (orow - 1) * ogy - aorow * (cw + ogx)) / 2;
        if (aocol > 0) total += static_cast<qint64>(aocol) * aorow;
      }
    }
  }

  if (in.left_margin) plm = *in.left_margin;
  if (in.bottom_margin) pbm = *in.bottom_margin;

  if (in.plate) {
    const double lift = in.gripper + in.bll + in.blo;
    if (lift > pbm) pbm = lift;
  }

  // Replaces typed margins and the plate lift: 600 wide with two 200 cells gives gutter 100 and
  // margin 50.
  if (in.centre_page) {
    ogx = (in.osx - ocol * cw) / ocol;
    plm = ogx / 2;
    ogy = (in.osy - orow * ch) / orow;
    pbm = ogy / 2;
  }
  // Runs last, so it wins over centring: the same sheet gets three gaps of 66.7.
  if (in.equal_margins) {
    ogx = (in.osx - ocol * cw) / (ocol + 1);
    plm = ogx;
    ogy = (in.osy - orow * ch) / (orow + 1);
    pbm = ogy;
  }

  L.ocol = ocol;
  L.orow = orow;
  L.cw = cw;
  L.ch = ch;
  L.ogx = ogx;
  L.ogy = ogy;
  L.plm = plm;
  L.pbm = pbm;
  L.aocol = aocol;
  L.aorow = aorow;
  L.total = total;
  // A sheet of this many copies is a typing slip, not a job: refuse it before it stalls the writer.
  if (total > kUpsMaxCells) L.stop = UpsLayoutStop::SheetTooSmall;
  return L;
}

QString ups_layout_message(UpsLayoutStop stop) {
  switch (stop) {
    case UpsLayoutStop::NeedRowsOrColumns: return QStringLiteral("Please enter the number of rows and/or columns");
    case UpsLayoutStop::SheetTooSmall: return QStringLiteral("Sheet size is small.");
    case UpsLayoutStop::None: break;
  }
  return QString();
}

// Drops the sign too: -28.346 becomes 28.35.
double ups_plate_points(double points) { return std::round(std::abs(points) * 100) / 100; }
