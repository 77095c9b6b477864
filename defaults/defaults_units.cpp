/*
 * Turns typed lengths into two-decimal text in a preferred unit. convert_units takes the last two
 * characters as the unit, reads the number before them with leading_number, passes both to convert
 * and formats the result with fixed2.
 */
#include "defaults/defaults_units.h"

#include <cmath>

namespace defaults_units {

namespace {

// Points per unit; 0 for an unknown unit.
double points_per(const QString& unit) {
  const QString u = unit.toLower();
  if (u == QLatin1String("pt")) return 1.0;
  if (u == QLatin1String("in")) return 72.0;
  if (u == QLatin1String("mm")) return 72.0 / 25.4;
  if (u == QLatin1String("cm")) return 72.0 / 2.54;
  return 0;
}

// The exact conversions, written as divisions and products of the defining constants.
double convert(double v, const QString& from, const QString& to) {
  // Both units must be known: an unknown source would count as mm and an unknown target as points.
  // convert_units checks both beforehand.
  const QString f = from.toLower(), t = to.toLower();
  if (f == t) return v;
  double mm = v;
  if (f == QLatin1String("in")) mm = v * 25.4;
  else if (f == QLatin1String("cm")) mm = v * 10;
  else if (f == QLatin1String("pt")) mm = v / 72 * 25.4;
  if (t == QLatin1String("mm")) return mm;
  // Points and inches are converted directly, not by way of mm, which saves rounding steps: 72 pt
  // gives exactly 1 in.
  if (t == QLatin1String("in")) return f == QLatin1String("pt") ? v / 72 : mm / 25.4;
  if (t == QLatin1String("cm")) return f == QLatin1String("in") ? v * 2.54 : (f == QLatin1String("pt") ? v / 72 * 2.54 : mm / 10);
  // to points
  if (f == QLatin1String("in")) return v * 72;
  if (f == QLatin1String("cm")) return v / 2.54 * 72;
  return mm / 25.4 * 72;
}

} // namespace

// At least one digit is needed, so "-" and "." give 0. Leading blanks are not skipped and
// exponents are not read: "1e5" gives 1.
double leading_number(const QString& text) {
  const int n = text.size();
  int i = 0;
  QString digits;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) digits += text[i++];
  bool any = false;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') { digits += text[i++]; any = true; }
  if (i < n && text[i] == u'.') {
    digits += text[i++];
    while (i < n && text[i] >= u'0' && text[i] <= u'9') { digits += text[i++]; any = true; }
  }
  if (!any) return 0;
  const double v = digits.toDouble();
  // A run of digits too long for a double becomes infinite and is returned as 0.
  return std::isfinite(v) ? v : 0;
}

QString fixed2(double value) {
  // A small negative such as -0.004 is formatted as "-0.00", hence the replacement below.
  QString s = QString::number(value, 'f', 2);
  if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
  return s;
}

QString convert_units(const QString& text, const QString& pref) {
  // Text ending in a digit counts as already being in the preferred unit: "12" becomes "12.00"
  // whatever pref is.
  if (!text.isEmpty() && text.back() >= u'0' && text.back() <= u'9') return fixed2(leading_number(text));
  const QString trimmed = text.trimmed();
  if (points_per(trimmed) > 0) return QString();
  if (points_per(pref) == 0) return QString();
  const QString typed = text.right(2);
  // "12 ft" and text shorter than two characters end here; "1 in" with pref "mm" goes on and gives
  // "25.40".
  if (text.size() < 2 || points_per(typed) == 0) return QStringLiteral("0");
  const double v = leading_number(text.left(text.size() - 2).trimmed());
  return fixed2(convert(v, typed, pref));
}

} // namespace defaults_units
