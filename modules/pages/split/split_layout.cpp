/*
 * Turns a page size and the rows of the parts list into placements: how large each output page is
 * and where the source page's lower-left corner sits on it. split_plan first works a remainder row
 * out into a number, then walks the rows once with a running offset, so a part's place depends on
 * the sizes before it. split_whole and split_cover give the same kind of placement without rows.
 * Nothing is kept between calls.
 */
#include "modules/pages/split/split_layout.h"

#include "shared/module1.h"

#include <cmath>

namespace {

double val(const QString& text) { return Module1::leading_number(text); }

bool is_remainder(const QString& text) { return text == QLatin1String("?") || text == QLatin1String("-?"); }

} // namespace

double split_row_sum(const QStringList& rows) {
  double sum = 0;
  // The sign only marks a dropped part, so 30 and -70 add up to 100.
  for (const QString& r : rows) sum += std::fabs(val(r));
  return sum;
}

QString split_percent_warning(const QStringList& rows) {
  const double sum = split_row_sum(rows);
  if (sum == 100) return QString();
  return QStringLiteral("Warning : Split value covers only ") + Module1::format_plain(Module1::round_decimal(sum, 6)) +
         QStringLiteral(" %");
}

SplitPlan split_plan(const SplitInput& in) {
  SplitPlan plan;
  QStringList rows = in.rows;
  const qsizetype n = rows.size();
  const double along = in.horizontal ? in.W : in.H;

  // A length row in points, sign dropped.
  auto length_points = [&in, &rows](qsizetype r) {
    if (r < in.row_points.size() && in.row_points[r]) return std::fabs(*in.row_points[r]);
    return std::fabs(Module1::points(val(rows[r])).toDouble());
  };
  // The remainder of lengths is taken in points, so that the parts cover the page exactly whatever
  // the unit; its text shows it in the preferred unit.
  double remainder_points = along;
  if (in.val_type == 2)
    for (qsizetype r = 0; r < n; ++r)
      if (!is_remainder(rows[r])) remainder_points -= length_points(r);

  // The remainder: what the other rows leave of the whole.
  if (in.val_type == 1 || in.val_type == 2) {
    double rest = in.val_type == 1 ? 100.0 : Module1::pref_units(along);
    int sign = 1;
    for (qsizetype r = 0; r < n; ++r) {
      if (is_remainder(rows[r])) {
        plan.remainder_row = int(r);
        sign = rows[r].startsWith(QLatin1Char('-')) ? -1 : 1;
      } else {
        // A dropped row still takes its share: with 30, -20 and ? the remainder is 50, while -?
        // would read -50 and be dropped in its turn.
        rest -= std::fabs(val(rows[r]));
      }
    }
    if (plan.remainder_row >= 0) {
      plan.remainder_text = Module1::format_plain(Module1::round_decimal(rest * sign, 6));
      rows[plan.remainder_row] = plan.remainder_text;
    }
  }

  double x = 0, y = 0, dx = 0, dy = 0;
  for (qsizetype i = 1; i <= n; ++i) {
    const QString& e = rows[i - 1];
    double s = 0;
    if (in.val_type == 0)
      s = along / double(n);
    else if (in.val_type == 1)
      s = std::fabs(val(e)) * along / 100.0;
    else if (i - 1 == plan.remainder_row)
      s = std::fabs(remainder_points);
    else
      s = length_points(i - 1);

    if (i == 1) {
      if (in.horizontal) {
        y = dy = 0;
        if (in.first_side) {
          x = dx = 0;
        } else {
          // Counting from the right, part 1 shows the page's right end. W = 600, two parts of 300
          // and an overlap of 10 give x = 300 - 600 + 10 = -290, so the 310 wide page shows 290 to
          // 600; part 2 lands at 0 and shows 0 to 310.
          x = s - in.W;
          dx = in.overlap;
        }
      } else {
        x = dx = 0;
        if (in.first_side) {
          y = dy = 0;
        } else {
          y = s - in.H;
          dy = in.overlap;
        }
      }
    } else if (!in.first_side) {
      if (in.horizontal) {
        x += s;
        dx = 0;
      } else {
        y += s;
        dy = 0;
      }
    }

    SplitPart part;
    part.index = int(i);
    part.size = s;
    part.page_w = in.horizontal ? s + in.overlap : in.W;
    part.page_h = in.horizontal ? in.H + in.margin : s + in.overlap + in.margin;
    part.x = x + dx;
    part.y = y + dy + in.margin;
    // A dropped row keeps its place; a part of no size (and no overlap) has no page to write.
    part.written = !e.startsWith(QLatin1Char('-')) && s + in.overlap > 0.005 && std::isfinite(part.page_w) &&
                   std::isfinite(part.page_h);
    plan.parts.append(part);

    // Moves on only after the part is stored: the next one starts s further along, pulled back by
    // the overlap, so 300 and 10 give part 2 an x of -290.
    if (in.first_side) {
      if (in.horizontal) {
        x -= s;
        dx = in.overlap;
      } else {
        y -= s;
        dy = in.overlap;
      }
    }
  }
  return plan;
}

SplitPart split_whole(double W, double H, double margin) {
  SplitPart p;
  p.written = true;
  p.size = W;
  p.page_w = W;
  p.page_h = H + margin;
  p.y = margin;
  return p;
}

SplitPart split_cover(double W, double H, double margin, bool front) {
  SplitPart p;
  p.written = true;
  p.size = W / 2;
  p.page_w = W / 2;
  p.page_h = H + margin;
  // The front half shifts the page left: W = 800 gives a 400 wide page at x = -400, showing 400 to
  // 800.
  p.x = front ? -W / 2 : 0;
  p.y = margin;
  return p;
}
