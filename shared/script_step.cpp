/*
 * Turns a window's settings into script text and back, and keeps recorded lengths exact on the
 * way. write_step escapes the values and joins them into one line; read_parameters takes a single
 * line, so the stream must already be past the window name, and parse_parameters splits it before
 * unescaping, which works because an escaped value holds no raw separator. For lengths, set_length
 * stores the recorded points on the field beside the text it shows, and length_points prefers them
 * while that text stands.
 */
#include "shared/script_step.h"

#include "shared/module1.h"

#include <QLineEdit>
#include <QTextStream>
#include <QVariant>

#include <cmath>

namespace script_step {

namespace {
constexpr QChar kEsc(0x1B);
}

QString escape_value(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    switch (c.unicode()) {
      case u'|': out += kEsc; out += u'p'; break;
      case u'~': out += kEsc; out += u't'; break;
      case u'\r': out += kEsc; out += u'r'; break;
      case u'\n': out += kEsc; out += u'n'; break;
      // The escape character is escaped too; otherwise a value holding ESC followed by "p" would
      // come back as "|".
      case 0x1B: out += kEsc; out += u'e'; break;
      default: out += c;
    }
  }
  return out;
}

QString unescape_value(const QString& value) {
  if (!value.contains(kEsc)) return value;
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // An ESC at the very end has no letter after it and is kept as it stands; the test also keeps
    // value[i + 1] within the text.
    if (c != kEsc || i + 1 >= value.size()) {
      out += c;
      continue;
    }
    switch (value[i + 1].unicode()) {
      case u'p': out += u'|'; break;
      case u't': out += u'~'; break;
      case u'r': out += u'\r'; break;
      case u'n': out += u'\n'; break;
      case u'e': out += kEsc; break;
      default: out += c; out += value[i + 1]; break;  // not one of ours: keep it as it stands
    }
    // Steps over the letter just used, so that ESC "e" "p" gives ESC and a plain "p", not a second
    // escape.
    ++i;
  }
  return out;
}

QString parameter_line(const QList<item>& items, bool trailing_bar) {
  QString line;
  for (qsizetype i = 0; i < items.size(); ++i) {
    // Keys are written without escaping, so a key must not hold "|", "~" or a line end.
    line += items[i].key;
    line += u'~';
    line += escape_value(items[i].value);
    if (trailing_bar || i + 1 < items.size()) line += u'|';
  }
  return line;
}

bool write_step(const QString& window_name, const QList<item>& items, bool trailing_bar) {
  if (!Module1::script_file_out.is_open() || !Module1::script_file_out.stream) return false;
  QTextStream& out = *Module1::script_file_out.stream;
  out << window_name << '\n' << parameter_line(items, trailing_bar) << '\n';
  // Flushing hands the buffered text to the device before the status is read, so that a failed
  // write shows in the result.
  out.flush();
  return out.status() == QTextStream::Ok;
}

QString read_line(QTextStream& stream) {
  if (const QString* text = stream.string()) {
    // A stream over text in memory (a replayed step's parameter line) is cut directly: a line of
    // megabytes is read at once rather than character by character.
    const qsizetype n = text->size();
    const qsizetype from = qBound(qsizetype(0), qsizetype(stream.pos()), n);
    qsizetype end = from;
    while (end < n && (*text)[end] != u'\n' && (*text)[end] != u'\r') ++end;
    qsizetype next = end < n ? end + 1 : n;
    // CR LF counts as one line end: in "a\r\nb" read from 0, end is 1 and next goes from 2 to 3,
    // so "a" is returned and the next call starts at "b".
    if (end < n && (*text)[end] == u'\r' && next < n && (*text)[next] == u'\n') ++next;
    // The text was cut without reading from the stream, so its position has to be moved by hand or
    // the next call would give the same line again.
    stream.seek(next);
    return text->mid(from, end - from);
  }
  QString line;
  QChar c;
  while (!stream.atEnd()) {
    stream >> c;  // one character, blanks included
    if (stream.status() != QTextStream::Ok) break;
    if (c == u'\n') return line;
    if (c == u'\r') {
      // CR LF is one line end; a lone CR ends the line too.
      if (stream.atEnd()) return line;
      const qint64 pos = stream.pos();
      QChar next;
      stream >> next;
      // The character after a lone CR belongs to the next line, so the stream goes back to before
      // it.
      if (next != u'\n') stream.seek(pos);
      return line;
    }
    line += c;
  }
  return line;
}

QList<item> parse_parameters(const QString& line, const QStringList& known) {
  QList<item> out;
  const QStringList parts = line.split(u'|');
  for (const QString& part : parts) {
    const qsizetype first = part.indexOf(u'~');
    const QString key = first < 0 ? part : part.left(first);
    QString canonical;
    for (const QString& k : known) {
      if (k.compare(key, Qt::CaseInsensitive) == 0) {
        canonical = k;
        break;
      }
    }
    if (canonical.isEmpty()) continue;
    QString raw;
    if (first >= 0) {
      const qsizetype second = part.indexOf(u'~', first + 1);
      // For "Width~10mm~x" first is 5 and second is 10, so four characters from 6 are taken:
      // "10mm". An item without "~" keeps an empty value.
      raw = second < 0 ? part.mid(first + 1) : part.mid(first + 1, second - first - 1);
    }
    // Unescaping comes first, so that decode_desc sees the value's own characters and not the
    // escape pairs.
    out.append(item{canonical, Module1::decode_desc(unescape_value(raw))});
  }
  return out;
}

QList<item> read_parameters(const QStringList& known) {
  if (!Module1::script_file.stream) return {};
  return parse_parameters(read_line(*Module1::script_file.stream), known);
}

namespace {

// The two properties are set and cleared together: the text shown, and the points that text stands
// for.
constexpr const char* kShownProperty = "replayed_length_text";
constexpr const char* kPointsProperty = "replayed_length_points";

// The unit a value ends in and its factor to points; none when it names no unit.
std::optional<double> unit_factor(const QString& value, QString* unit = nullptr) {
  // Factors at 72 points to the inch, so 25.4mm gives 72. Names must keep two letters, because
  // callers cut the unit off with chopped(2).
  static const struct {
    const char* name;
    double factor;
  } units[] = {{"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"in", 72.0}, {"pt", 1.0}};
  // A unit needs at least one character before it; "mm" alone is not a length.
  if (value.size() < 3) return std::nullopt;
  for (const auto& u : units)
    if (value.endsWith(QLatin1String(u.name), Qt::CaseInsensitive)) {
      if (unit) *unit = QString::fromLatin1(u.name);
      return u.factor;
    }
  return std::nullopt;
}

QStringList items_of(const QString& number_text, bool list) {
  return list ? number_text.split(u',') : QStringList{number_text};
}

} // namespace

std::optional<QList<double>> recorded_points(const QString& value, bool list) {
  const QString v = value.trimmed();
  const std::optional<double> factor = unit_factor(v);
  if (!factor) return std::nullopt;
  QList<double> out;
  for (const QString& item : items_of(v.chopped(2).trimmed(), list)) {
    // "12.50mm" gives 12.5 * 72 / 25.4 = 35.433, kept as 35.43.
    const double pts = Module1::round_decimal(Module1::leading_number(item.trimmed()) * *factor, 2);
    // One item that is not finite rejects the whole value, so a caller never gets a shortened
    // list.
    if (!std::isfinite(pts)) return std::nullopt;
    out << pts;
  }
  return out;
}

QString shown_length(const QString& value, const shown_as& how) {
  const QString v = value.trimmed();
  QString unit;
  if (!unit_factor(v, &unit)) return value;
  const QString number_text = v.chopped(2).trimmed();
  if (how.own_unit_as_written && unit.compare(Module1::pref_unit, Qt::CaseInsensitive) == 0) return number_text;
  QStringList shown;
  // Only the end of the list carried the unit, so it is put back on each item before converting;
  // an empty item stays empty and the commas keep their places.
  for (const QString& item : items_of(number_text, how.list))
    shown << (item.isEmpty() ? item : Module1::convert_unitsd(item.trimmed() + unit, how.decimals));
  return shown.join(u',');
}

void set_length(QLineEdit* field, const QString& value, const shown_as& how) {
  // Kept before the text is set, so that the field's own change handlers already read the recorded
  // lengths.
  const std::optional<QList<double>> pts = recorded_points(value, how.list);
  const QString shown = shown_length(value, how);
  // An invalid QVariant removes the property, so a value without a unit also clears what an
  // earlier recorded length left on the field.
  field->setProperty(kShownProperty, pts ? QVariant(shown) : QVariant());
  field->setProperty(kPointsProperty, pts ? QVariant::fromValue(*pts) : QVariant());
  field->setText(shown);
}

std::optional<QList<double>> replayed_points(const QLineEdit* field) {
  const QVariant shown = field->property(kShownProperty);
  // An edit is noticed by comparing texts; the properties stay on the field, so typing the same
  // text again makes the recorded lengths count again.
  if (!shown.isValid() || shown.toString() != field->text()) return std::nullopt;
  return field->property(kPointsProperty).value<QList<double>>();
}

double length_points(const QLineEdit* field) {
  // Of a field that holds a list, only the first length counts here.
  if (const auto pts = replayed_points(field); pts && !pts->isEmpty()) return pts->first();
  return Module1::leading_number(Module1::spoints(Module1::leading_number(field->text())));
}

QString length_value(const QString& text) {
  // Only the last character is tested, so a text already ending in "mm" gets no second unit.
  if (text.isEmpty() || !text.back().isDigit()) return text;
  return text + Module1::pref_unit;
}

} // namespace script_step
