// The shared functions of Module1: numbers and lengths, small text values, page lists,
// numerals, folder removal, the defaults reader and the support locations.
#include "shared/module1.h"
#include "shared/defaults_file.h"
#include "shared/prompter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Module1 {

// ---------------------------------------------------------------- numbers

double leading_number(const QString& text) {
  // Hand-written so that neither the user's locale nor Qt's stricter parsers decide what a field means:
  // blanks, optional sign, digits with an optional fraction (".25" counts), optional exponent.
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') { ++i; ++digits; }
  if (i < n && text[i] == u'.') {
    qsizetype j = i + 1;
    qsizetype frac = 0;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') { ++j; ++frac; }
    if (digits + frac > 0) { i = j; digits += frac; }
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    const qsizetype exp_start = j;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') ++j;
    if (j > exp_start) i = j;
  }
  const QByteArray ascii = text.mid(start, i - start).toLatin1();
  const double v = std::strtod(ascii.constData(), nullptr);  // only ASCII digits, sign, '.', 'e' reach here
  if (!std::isfinite(v)) return 0;
  return v == 0 ? 0.0 : v;  // no negative zero
}

QString format_fixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  QString s = QString::number(value, 'f', decimals);
  // A value that rounds to zero is written without a sign.
  if (s.startsWith(u'-')) {
    bool all_zero = true;
    for (qsizetype i = 1; i < s.size(); ++i)
      if (s[i] != u'0' && s[i] != u'.') { all_zero = false; break; }
    if (all_zero) s.remove(0, 1);
  }
  return s;
}

QString format_plain(double value) {
  if (!std::isfinite(value) || value == 0) return QStringLiteral("0");
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------- lengths

namespace {

enum class Unit { none, mm, in, cm, pt };

Unit unit_of(const QString& text) {
  if (text.compare(u"mm", Qt::CaseInsensitive) == 0) return Unit::mm;
  if (text.compare(u"in", Qt::CaseInsensitive) == 0) return Unit::in;
  if (text.compare(u"cm", Qt::CaseInsensitive) == 0) return Unit::cm;
  if (text.compare(u"pt", Qt::CaseInsensitive) == 0) return Unit::pt;
  return Unit::none;
}

// Preferred-unit value to points, in the order of operations the results were fixed with.
double to_points(double x, Unit u) {
  switch (u) {
    case Unit::in: return x * 72;
    case Unit::mm: return x / 25.4 * 72;
    case Unit::cm: return x / 2.54 * 72;
    case Unit::pt: return x;
    case Unit::none: break;
  }
  return 0;
}

double from_points(double x, Unit u) {
  switch (u) {
    case Unit::in: return x / 72;
    case Unit::mm: return x / 72 * 25.4;
    case Unit::cm: return x / 72 * 2.54;
    case Unit::pt: return x;
    case Unit::none: break;
  }
  return 0;
}

double convert_between(double v, Unit from, Unit to) {
  switch (from) {
    case Unit::mm:
      switch (to) {
        case Unit::mm: return v;
        case Unit::in: return v / 25.4;
        case Unit::cm: return v / 10;
        case Unit::pt: return v / 25.4 * 72;
        case Unit::none: break;
      }
      break;
    case Unit::in:
      switch (to) {
        case Unit::mm: return v * 25.4;
        case Unit::in: return v;
        case Unit::cm: return v * 2.54;
        case Unit::pt: return v * 72;
        case Unit::none: break;
      }
      break;
    case Unit::cm:
      switch (to) {
        case Unit::mm: return v * 10;
        case Unit::in: return v / 2.54;
        case Unit::cm: return v;
        case Unit::pt: return v / 2.54 * 72;
        case Unit::none: break;
      }
      break;
    case Unit::pt:
      switch (to) {
        case Unit::mm: return v / 72 * 25.4;
        case Unit::in: return v / 72;
        case Unit::cm: return v / 72 * 2.54;
        case Unit::pt: return v;
        case Unit::none: break;
      }
      break;
    case Unit::none: break;
  }
  return 0;
}

QString convert_typed(const QString& t, int decimals) {
  if (!t.isEmpty() && t.back() >= u'0' && t.back() <= u'9')
    return format_fixed(leading_number(t), decimals);
  if (unit_of(t.trimmed()) != Unit::none) return QString();
  const Unit pref = unit_of(pref_unit);
  if (pref == Unit::none) return QString();
  const Unit typed = unit_of(t.right(2));
  if (typed == Unit::none) return QStringLiteral("0");
  const double v = leading_number(t.left(t.size() - 2).trimmed());
  return format_fixed(convert_between(v, typed, pref), decimals);
}

} // namespace

double round_decimal(double x, qint64 n) {
  const double p = std::pow(10.0, static_cast<double>(n));
  const double r = std::round(x * p) / p;
  if (!std::isfinite(r)) return x;  // absurd counts leave the value as it is
  return r == 0 ? 0.0 : r;
}

QString mm(double millimetres) { return format_plain(round_decimal(millimetres / 25.4 * 72, 2)); }

QString smm(double millimetres) { return format_fixed(millimetres / 25.4 * 72, 2); }

QString points(double value) {
  const Unit u = unit_of(pref_unit);
  if (u == Unit::none) return QString();
  return format_plain(std::fabs(round_decimal(to_points(value, u), 2)));
}

QString spoints(double value) {
  const Unit u = unit_of(pref_unit);
  if (u == Unit::none) return QString();
  return format_plain(round_decimal(to_points(value, u), 2));
}

double pref_units(double pts) {
  const Unit u = unit_of(pref_unit);
  if (u == Unit::none) return 0;
  return round_decimal(from_points(pts, u), 2);
}

QString pref_units_string(double pts) {
  const Unit u = unit_of(pref_unit);
  if (u == Unit::none) return QString();
  return format_fixed(round_decimal(from_points(pts, u), 2), 2);
}

QString convert_units(const QString& text) { return convert_typed(text, 2); }

QString convert_unitsd(const QString& text, qint64 n) {
  return convert_typed(text, static_cast<int>(std::clamp<qint64>(n, 0, 17)));
}

// ---------------------------------------------------------------- text, date and script values

QString one_zero(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool true_false(const QString& value) {
  // The whole-number reading of the text (its leading number, fraction dropped), then the text itself.
  const double v = leading_number(value);
  if (std::trunc(v) == 1) return true;
  return value == u"1";
}

QString decode_desc(const QString& text) {
  QString result;
  QString t = text;
  for (;;) {
    const qsizetype open = t.indexOf(u'{');
    if (open < 0) {
      result += t;
      return result;
    }
    result += t.left(open);
    const QString u = t.mid(open + 1);
    const qsizetype close = u.indexOf(u'}');
    if (close < 0) {
      t = u;  // an unmatched "{" is dropped
      continue;
    }
    const QString name = u.left(close);
    for (qsizetype i = 0; i < script_key.size(); ++i) {
      if (script_key[i].compare(name, Qt::CaseInsensitive) == 0) {
        if (i < script_var.size()) result += script_var[i];
        break;
      }
    }
    t = u.mid(close + 1);
  }
}

QString linefeed(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

QStringList split_line(const QString& text) { return linefeed(text).split(u'\n'); }

QString replicate(const QString& text, qint64 count) {
  if (count <= 0 || text.isEmpty()) return QString();
  // A typed count must not exhaust memory: the result is held to a size no caller comes near.
  constexpr qint64 max_chars = qint64(1) << 24;
  const qint64 limit = max_chars / text.size();
  return text.repeated(static_cast<qsizetype>(std::min(count, std::max<qint64>(limit, 1))));
}

QString date_string(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString current_date_string() { return date_string(QDate::currentDate()); }

// ---------------------------------------------------------------- page lists

namespace {

// How far past the page count a range may still run. Numbers above the count stay in the list
// (the caller refuses them), but a typed "1-2000000000" no longer expands number by number.
constexpr qint64 range_slack = 1000;

// A range bound: the whole part of the decimal number at the start of the text (its fraction dropped),
// 0 when it starts with no digit; held to the limit while it is read, so no length of digits overflows.
qint64 range_bound(const QString& text, qint64 limit) {
  qint64 v = 0;
  for (const QChar ch : text) {
    if (ch < u'0' || ch > u'9') break;
    v = v * 10 + (ch.unicode() - u'0');
    if (v >= limit) return limit;
  }
  return v;
}

} // namespace

QString get_page_list(const QString& selection, qint64 page_count) {
  QString t = selection;
  t.remove(u' ');
  if (t.isEmpty()) return QString();
  const qint64 n = std::max<qint64>(page_count, 0);
  QStringList out;
  auto keyword = [&](const char16_t* k) { return t.compare(QStringView(k), Qt::CaseInsensitive) == 0; };
  if (keyword(u"Odd")) {
    for (qint64 p = 1; p <= n; p += 2) out << QString::number(p);
  } else if (keyword(u"Even")) {
    for (qint64 p = 2; p <= n; p += 2) out << QString::number(p);
  } else if (keyword(u"All") || keyword(u"Others") || keyword(u"Right,Left") || keyword(u"Bottom,Top")) {
    for (qint64 p = 1; p <= n; ++p) out << QString::number(p);
  } else {
    const qint64 limit = n + range_slack;
    for (const QString& part : t.split(u',')) {
      if (!part.contains(u'-')) {
        out << part;
        continue;
      }
      const QStringList bounds = part.split(u'-');
      const qint64 first = range_bound(bounds[0], limit);
      const qint64 second = range_bound(bounds.value(1), limit);
      if (first <= second)
        for (qint64 p = first; p <= second; ++p) out << QString::number(p);
      else
        for (qint64 p = first; p >= second; --p) out << QString::number(p);
    }
  }
  return out.join(u',');
}

// ---------------------------------------------------------------- numerals and arithmetic

QString roman(qint64 number, const QString& case_text) {
  if (number > 1000) return QStringLiteral("?");
  if (number <= 0) return QString();  // no numeral below 1 (also for negative start numbers)
  static const struct { int value; const char* letters; } table[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
  QString s;
  qint64 rest = number;
  for (const auto& e : table)
    while (rest >= e.value) {
      s += QLatin1String(e.letters);
      rest -= e.value;
    }
  if (!case_text.isEmpty() && case_text[0] == u'R') return s;
  return s.toLower();
}

namespace {
double four_decimals(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v * 10000) / 10000;
  return r == 0 ? 0.0 : r;
}
} // namespace

// The angle goes to radians with pi taken as 3.14159: stamped texts were placed with that value.
double sin_deg(double degrees) { return four_decimals(std::sin(degrees / 180 * 3.14159)); }
double cos_deg(double degrees) { return four_decimals(std::cos(degrees / 180 * 3.14159)); }

qint64 lcm(qint64 a, qint64 b) {
  // The least common multiple of the sizes; 0 when either is 0. Computed through the greatest common
  // divisor, so it ends at once for any arguments (negative ones count by their size).
  if (a == 0 || b == 0) return 0;
  quint64 x = a < 0 ? 0 - static_cast<quint64>(a) : static_cast<quint64>(a);
  quint64 y = b < 0 ? 0 - static_cast<quint64>(b) : static_cast<quint64>(b);
  quint64 g = x, h = y;
  while (h != 0) {
    const quint64 r = g % h;
    g = h;
    h = r;
  }
  const quint64 q = x / g;
  if (y != 0 && q > static_cast<quint64>(std::numeric_limits<qint64>::max()) / y)
    return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(q * y);
}

// ---------------------------------------------------------------- folders

void get_folder_list(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isSymLink() || !info.isDir()) {
    msgbox(QStringLiteral("Not a Directory"));
    return;
  }
  md << folder;
  const QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QFileInfo& e : entries) {
    // A link is an entry of its own: removed, never followed, so nothing outside the tree is touched.
    if (e.isSymLink() || e.isJunction() || !e.isDir())
      mf << e.filePath();
    else
      get_folder_list(e.filePath());
  }
}

bool del_folder(const QString& folder) {
  mf.clear();
  md.clear();
  const QFileInfo top(folder);
  if (top.isSymLink()) {
    // The folder named is only a link: removing the link empties the place, the target stays as it is.
    if (!QFile::remove(folder)) {
      msgbox(QStringLiteral("Aborting process. Unable to delete ") + top.fileName());
      return false;
    }
    return true;
  }
  get_folder_list(folder);
  if (md.isEmpty()) return false;  // not a folder: nothing was deleted, so the caller must not go on
  for (qsizetype i = mf.size() - 1; i >= 0; --i) {
    if (!QFile::remove(mf[i])) {
      msgbox(QStringLiteral("Aborting process. Unable to delete ") + QFileInfo(mf[i]).fileName());
      return false;
    }
  }
  for (qsizetype i = md.size() - 1; i >= 0; --i) {
    if (!QDir().rmdir(md[i])) {
      msgbox(QStringLiteral("Aborting process. Unable to delete ") + QFileInfo(md[i]).fileName());
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- defaults file

void scan_defaults() {
  default_group_name.clear();
  default_group_val.clear();
  if (defaults_folder.isEmpty() || !QFileInfo::exists(defaults_folder)) return;
  QFile f(defaults_folder);
  if (!f.open(QIODevice::ReadOnly)) {
    msgbox(QStringLiteral("Unable to open defaults folder"));
    return;
  }
  const DefaultsFile d = parse_defaults(QString::fromUtf8(f.readAll()));
  f.close();
  default_font = d.has_font_line ? d.font : QString();
  default_style = d.has_font_line ? d.style : QString();
  default_size = d.has_font_line ? d.size : 10;
  default_group_name += d.group_name;
  default_group_val += d.group_val;
  default_plate_name += d.plate_name;
  default_plate_val += d.plate_val;
}

// ---------------------------------------------------------------- support locations

QString support_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VORANTE");
}

QString desktop_folder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
  return QDir::homePath();
}

} // namespace Module1
