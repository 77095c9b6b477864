/*
 * Turns the typed settings into what a stamping run needs: which input page each output page
 * copies, the text on it, the anchor point and the shading pieces that colour a line. plan_pages
 * comes first, and the page number, total and input page it yields are what compose_stamp takes
 * for a stamped page. Gradients go in two steps: linear_axis or radial_centre fixes the geometry,
 * then linear_segments or radial_segments cuts it at the colour stops. Nothing is kept between
 * calls here; the one running value, the record index, belongs to the caller.
 */
#include "modules/text/add_text/add_text_layout.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

namespace add_text_layout {

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool is_roman(const QString& digits) { return same(digits, "R"); }

QString roman_of(qint64 n, const QString& case_text) {
  if (n < 0) return QStringLiteral("-") + Module1::roman(-n, case_text);
  return Module1::roman(n, case_text);
}

// page_no with at least k digits, the sign before the zeros.
QString padded(qint64 n, int k) {
  // The sign does not count toward k: -7 with k 3 becomes -007. A number that already has k digits
  // or more is not cut.
  QString digits = QString::number(n < 0 ? -n : n);
  if (digits.size() < k) digits = QString(k - digits.size(), QLatin1Char('0')) + digits;
  return n < 0 ? QStringLiteral("-") + digits : digits;
}

QString nth_field(const QString& line, qint64 one_based) {
  const QStringList fields = line.split(QLatin1Char('\t'));
  if (one_based < 1 || one_based > fields.size()) return QString();
  return fields[one_based - 1];
}

} // namespace

// The comparisons are negated so that a NaN ends in the first branch instead of reaching the int
// conversion. Staying one inside both ends lets a caller add or subtract one without overflow.
int whole_number(const QString& text) {
  const double v = std::trunc(Module1::leading_number(text));
  if (!(v > INT_MIN)) return INT_MIN + 1;
  if (!(v < INT_MAX)) return INT_MAX - 1;
  return int(v);
}

page_plan plan_pages(const plan_input& in) {
  page_plan p;
  // The bound is on the typed number before it is cut: 100.9 passes and compose_stamp pads to 100,
  // while 101 is refused.
  if (!is_roman(in.digits) && Module1::leading_number(in.digits) >= kMaxDigits + 1) {
    p.error = QStringLiteral("Min. Digits cannot be more than %1.").arg(kMaxDigits);
    return p;
  }
  qint64 page_no = 0;
  if (!in.num_start.isEmpty()) {
    const double start = Module1::leading_number(in.num_start);
    if (!(std::fabs(start) < 1e9)) {
      p.error = QStringLiteral("Number Start cannot be more than 999999999.");
      return p;
    }
    // One below the start, since both loops count up before they store: a start of 5 is held as 4
    // and the first number is 5.
    page_no = qint64(std::trunc(start - 1));
  }

  // A comma or hyphen makes the text a list, a range or a pair such as Right,Left, so making
  // copies of one page needs a text without either.
  p.quantity_mode = in.selected && !in.pg_no.contains(QLatin1Char(',')) && !in.pg_no.contains(QLatin1Char('-')) &&
                    !in.pg_qty.isEmpty();
  if (p.quantity_mode) {
    const double q = Module1::leading_number(in.pg_qty);
    if (!(q < kMaxQuantity + 1)) {
      p.error = QStringLiteral("The quantity cannot be more than %1.").arg(kMaxQuantity);
      return p;
    }
    if (!(std::trunc(q) >= 1)) {
      p.error = QStringLiteral("The quantity must be at least 1.");
      return p;
    }
    const int page = whole_number(in.pg_no);
    if (page < 1 || page > in.page_count) {
      p.error = QStringLiteral("Page %1 is not in the file: it has %2 pages.")
                    .arg(in.pg_no.trimmed().isEmpty() ? QStringLiteral("(none)") : in.pg_no.trimmed())
                    .arg(in.page_count);
      return p;
    }
    p.total = q;
    const int copies = int(std::trunc(q));
    p.pages.reserve(copies);
    // Each copy is the same input page with the next number: start 5 and quantity 3 give 5, 6 and
    // 7.
    for (int i = 1; i <= copies; ++i) p.pages.append({page, true, int(++page_no)});
    return p;
  }

  p.total = in.page_count;
  // The page list's items, so that page i is stamped when ",i," stands in it ("03" never matches 3).
  const QStringList items = page_list::expand(in.pg_no, in.page_count).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QSet<QString> chosen(items.begin(), items.end());
  p.pages.reserve(in.page_count);
  bool any = false;
  for (int i = 1; i <= in.page_count; ++i) {
    const bool stamped = chosen.contains(QString::number(i));
    any = any || stamped;
    // Unselected pages use up numbers unless only_selected is on. With pages 2 and 4 chosen from
    // four and a start of 1, the stamps read 2 and 4, or 1 and 2 with only_selected.
    if (stamped || !in.only_selected) ++page_no;
    p.pages.append({i, stamped, int(page_no)});
  }
  // Stamping no page would hand the file back unchanged as if it were stamped.
  if (!any) {
    p.pages.clear();
    p.error = page_list::nothing_selected(in.pg_no);
  }
  return p;
}

QString compose_stamp(const compose_input& in, int page_no, double total, int input_page, int& record_index) {
  QString s = in.prefix;
  if (!in.num_start.isEmpty()) {
    if (is_roman(in.digits)) {
      s += roman_of(page_no, in.digits);
      if (in.of_pages) s += QStringLiteral(" of ") + roman_of(qint64(std::trunc(total)), in.digits);
    } else if (in.of_pages) {
      s += QString::number(page_no) + QStringLiteral(" of ") + Module1::format_plain(total);
    } else {
      const double k = std::trunc(Module1::leading_number(in.digits));
      s += padded(page_no, int(std::clamp(k, 0.0, double(kMaxDigits))));
    }
  }
  if (in.filedata && !in.filedata->isEmpty()) {
    if (!in.num_start.isEmpty()) s += QLatin1Char(' ');
    if (!in.d_page.isEmpty()) {
      // The record of the input page that is stamped, as the data file names pages.
      const qsizetype i = in.filepage ? in.filepage->indexOf(input_page) : -1;
      // indexOf finds the first match, so of several records for one page the first is used; a
      // page without a record adds no field.
      if (i >= 0 && i < in.filedata->size()) s += nth_field(in.filedata->at(i), whole_number(in.field));
    } else if (record_index >= 0 && record_index < in.filedata->size()) {
      // The index advances even when the field turns out missing, so later pages stay in step with
      // their records.
      const QString& line = in.filedata->at(record_index++);
      const double j = std::trunc(Module1::leading_number(in.field) - 1);
      if (j >= 0 && j < 1e9) s += nth_field(line, qint64(j) + 1);
    }
  }
  return s + in.suffix;
}

stamp_place place_stamp(const length_text& px, const length_text& py, const QString& pg_no, const QString& align,
                        int page_index, double W, double H) {
  stamp_place p;
  p.align = align;
  const bool even = page_index % 2 == 0;
  auto edge = [](const length_text& l, bool turn, double extent) {
    double v = l.pts;
    bool minus = l.minus;
    if (turn) {
      v = -v;
      minus = !minus;
    }
    // With a 600 point width, 20 stays 20 and -20 becomes 580. Turned, 20 becomes 580 and -20
    // becomes 20; a typed -0 lands on 600, or on 0 when turned.
    return (v < 0 || minus) ? extent + v : v;
  };
  p.y = py.empty ? H / 2 : edge(py, same(pg_no, "Bottom,Top") && even, H);
  if (px.empty) {
    p.x = W / 2;
  } else {
    const bool turn = same(pg_no, "Right,Left") && even;
    p.x = edge(px, turn, W);
    // The anchor has moved to the opposite side, so the alignment is swapped for the line to run
    // the other way from it.
    if (turn) {
      if (same(align, "Left"))
        p.align = QStringLiteral("Right");
      else if (same(align, "Right"))
        p.align = QStringLiteral("Left");
    }
  }
  return p;
}

int64_t style_code(const QString& font_type, int64_t previous) {
  if (same(font_type, "Normal")) return PdfLib::kStyleNormal;
  if (same(font_type, "Bold")) return PdfLib::kStyleBold;
  if (same(font_type, "Italic")) return PdfLib::kStyleItalic;
  if (same(font_type, "BoldItalic")) return PdfLib::kStyleBoldItalic;
  return previous;
}

double line_width(int pieces, bool kern, double k, double size, double growth,
                  const std::function<double(int, double)>& width) {
  if (kern) return k * double(pieces);
  if (growth == 0) return width(-1, size);
  double w = 0;
  // Size 10 with growth 2 measures three pieces at 10, 12 and 14.
  const QList<double> sizes = piece_sizes(pieces, size, growth);
  for (int i = 0; i < pieces; ++i) w += width(i, sizes[i]);
  return w;
}

QList<double> piece_sizes(int pieces, double size, double growth) {
  QList<double> sizes;
  sizes.reserve(pieces);
  for (int i = 0; i < pieces; ++i, size += growth) sizes << size;
  return sizes;
}

std::array<double, 4> read_cmyk(const QString& text) {
  std::array<double, 4> c{0, 0, 0, 0};
  const QStringList f = text.split(QLatin1Char(' '));
  for (int i = 0; i < 4 && i < f.size(); ++i) c[size_t(i)] = Module1::leading_number(f[i]);
  return c;
}

std::array<int, 4> pack_components(const QString& text) {
  std::array<int, 4> out{};
  const std::array<double, 4> c = read_cmyk(text);
  // Clamping first keeps the conversion to int defined; the result is cut, so 0.5 gives 127.
  for (size_t i = 0; i < 4; ++i) out[i] = int(std::trunc(std::clamp(c[i] * 255.0, -1e6, 1e6)));
  return out;
}

axis linear_axis(const QString& ang_rad, const QString& align, double x, double y, double W, double theta,
                 double size, double depth) {
  const double c = Module1::cos_deg(theta), s = Module1::sin_deg(theta);
  axis a;
  if (ang_rad == u"0" || ang_rad == u"180") {
    // The share of the width that lies before the anchor: at theta 0 a right-aligned line of 100
    // points at x 300 starts its axis at 200.
    const double back = same(align, "Centre") ? 0.5 : same(align, "Right") ? 1.0 : 0.0;
    a.x1 = x - back * c * W;
    a.y1 = y - back * s * W;
    a.ex = c * W;
    a.ey = s * W;
  } else {
    a.x1 = x + depth * s;
    a.y1 = y - depth * c;
    a.ex = -s * size;
    a.ey = c * size;
  }
  return a;
}

QList<segment> linear_segments(const QList<stop_row>& rows, const QString& ang_rad, const axis& a) {
  QList<segment> out;
  const qsizetype n = rows.size();
  const bool mirrored = ang_rad == u"180" || ang_rad == u"270";
  if (n < 2 || !(ang_rad == u"0" || ang_rad == u"90" || mirrored)) return out;
  QStringList colors;
  QList<double> pos;
  if (!mirrored) {
    for (const stop_row& r : rows) {
      colors << r.color;
      pos << Module1::leading_number(r.loc);
    }
  } else {
    // The same stops seen from the last one, at the same spacing.
    double m = 0;
    // Stops at 0, 0.3 and 1 become 0, 0.7 and 1 with the colours in reverse.
    for (qsizetype r = n - 1; r >= 0; --r) {
      colors << rows[r].color;
      pos << m;
      if (r > 0) m += Module1::leading_number(rows[r].loc) - Module1::leading_number(rows[r - 1].loc);
    }
  }
  // Only the distances between stops count, so the first stop sits at the axis start whatever its
  // own location.
  double sx = a.x1, sy = a.y1;
  for (qsizetype k = 0; k + 1 < n; ++k) {
    const double d = pos[k + 1] - pos[k];
    segment g;
    g.sx = sx;
    g.sy = sy;
    g.ex = sx + d * a.ex;
    g.ey = sy + d * a.ey;
    g.c1 = pack_components(colors[k]);
    g.c2 = pack_components(colors[k + 1]);
    g.extend1 = g.extend2 = (ang_rad == u"0" && k == 0);
    out << g;
    sx = g.ex;
    sy = g.ey;
  }
  return out;
}

void radial_centre(const QString& align, double x, double y, double W, double theta, double& cx, double& cy) {
  const double c = Module1::cos_deg(theta), s = Module1::sin_deg(theta);
  if (same(align, "Centre")) {
    cx = x;
    cy = y;
  } else if (same(align, "Right")) {
    cx = x - c * W / 2;
    cy = y - s * W / 2;
  } else {
    cx = x + c * W / 2;
    cy = y + s * W / 2;
  }
}

QList<segment> radial_segments(const QList<stop_row>& rows, double cx, double cy, double W) {
  QList<segment> out;
  // Rings run inward from half the width: stops 0, 0.25 and 1 on a 200 point line give radii 100,
  // 75 and 0.
  double r = W / 2;
  for (qsizetype k = 0; k + 1 < rows.size(); ++k) {
    const double d = Module1::leading_number(rows[k + 1].loc) - Module1::leading_number(rows[k].loc);
    segment g;
    g.radial = true;
    g.sx = g.ex = cx;
    g.sy = g.ey = cy;
    g.r1 = r;
    g.r2 = r - d * W / 2;
    g.c1 = pack_components(rows[k].color);
    g.c2 = pack_components(rows[k + 1].color);
    g.extend1 = g.extend2 = k == 0;
    out << g;
    r = g.r2;
  }
  return out;
}

} // namespace add_text_layout
