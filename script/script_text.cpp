#include "script/script_text.h"

#include "shared/module1.h"
#include "shared/script_step.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <cmath>

namespace script_text {

const QStringList& module_keywords() {
  static const QStringList keys = {
      QStringLiteral("ups"),        QStringLiteral("centre_pin"), QStringLiteral("single_copy"),
      QStringLiteral("combine"),    QStringLiteral("split"),      QStringLiteral("join"),
      QStringLiteral("tile"),       QStringLiteral("add_text"),   QStringLiteral("scale"),
      QStringLiteral("resize"),     QStringLiteral("page"),       QStringLiteral("blank_page"),
      QStringLiteral("rotate"),     QStringLiteral("ss_perfect"), QStringLiteral("blank_pdf"),
      QStringLiteral("duplicate")};
  return keys;
}

QString module_keyword(const QString& line) {
  for (const QString& k : module_keywords())
    if (line.compare(k, Qt::CaseInsensitive) == 0) return k;
  return QString();
}

namespace {
bool is_one_of(const QString& line, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (line.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
  return false;
}
} // namespace

bool is_bare_command(const QString& line) { return is_one_of(line, {"save", "recall", "base", "new"}); }
bool is_command_with_line(const QString& line) { return is_one_of(line, {"wait", "info", "continue"}); }

file_text read_file(const QString& path) {
  file_text out;
  QFileInfo fi(path);
  if (!fi.exists()) {
    out.reason = QStringLiteral("The file does not exist.");
    return out;
  }
  if (!fi.isFile()) {
    out.reason = QStringLiteral("It is not a file.");
    return out;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out.reason = QStringLiteral("The file cannot be opened: ") + f.errorString();
    return out;
  }
  out.bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    out.reason = QStringLiteral("The file cannot be read: ") + f.errorString();
    out.bytes.clear();
    return out;
  }
  if (out.bytes.contains('\0')) {
    out.reason = QStringLiteral("The file holds NUL bytes: it is no script.");
    return out;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(out.bytes);
  if (decoder.hasError()) {
    out.reason = QStringLiteral("The file is not UTF-8 text.");
    return out;
  }
  QTextStream stream(&text, QIODevice::ReadOnly);
  while (!stream.atEnd()) out.lines << script_step::read_line(stream);
  out.ok = true;
  return out;
}

namespace {

// Walks the lines as a replay does; `module_step` sees each module step's keyword and whether its
// parameter line is there, and stops the walk by returning false.
void walk(const QStringList& lines, const std::function<bool(const QString&, bool)>& module_step) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (is_command_with_line(line)) {
      ++i;
      continue;
    }
    const QString key = module_keyword(line);
    if (key.isEmpty()) continue;
    const bool has_parameters = i + 1 < lines.size();
    if (!module_step(key, has_parameters)) return;
    ++i;
  }
}

} // namespace

QString cut_short(const QStringList& lines) {
  QString reason;
  walk(lines, [&reason](const QString& key, bool has_parameters) {
    if (has_parameters) return true;
    reason = QStringLiteral("The file is cut short: the step ") + key + QStringLiteral(" has no parameter line.");
    return false;
  });
  return reason;
}

QString unavailable_keyword(const QStringList& lines, const std::function<bool(const QString&)>& available) {
  QString found;
  walk(lines, [&](const QString& key, bool) {
    if (available(key)) return true;
    found = key;
    return false;
  });
  return found;
}

QString unreadable_message(const QString& script_name, const QString& reason) {
  return QStringLiteral("Unable to read script file ") + script_name + QStringLiteral(".sts\r") + reason;
}

QString unavailable_message(const QString& keyword) {
  return QStringLiteral("The step ") + keyword + QStringLiteral(" cannot be replayed: its window is not available.");
}

void collect_names(const QString& line, QStringList& names) {
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = line.indexOf(u'{', from);
    if (open < 0) return;
    const qsizetype close = line.indexOf(u'}', open + 1);
    if (close < 0) return;  // an unclosed "{" names nothing
    const QString name = line.mid(open + 1, close - open - 1);
    if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    from = close;
  }
}

namespace {

// The number a files-at-a-time text stands for: the whole text, blanks around it allowed, is a
// decimal number. NaN when it is not.
double batch_number(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
  if (!number.match(text).hasMatch()) return std::nan("");
  return Module1::leading_number(text);
}

} // namespace

batch_plan plan_batches(int rows, const QString& text) {
  batch_plan plan;
  rows = qMax(0, rows);
  QList<int> all;
  for (int r = 0; r < rows; ++r) all << r;
  if (text.isEmpty()) {
    plan.passes << all;
    return plan;
  }
  const double n = batch_number(text);
  if (!(n >= 1)) {  // NaN too
    plan.valid = false;
    return plan;
  }
  if (rows == 0) {
    plan.passes << QList<int>();
    return plan;
  }
  const int size = n >= rows ? rows : int(std::floor(n));
  for (int first = 0; first < rows; first += size) plan.passes << all.mid(first, size);
  return plan;
}

QString invalid_batch_message(const QString& text) {
  return QStringLiteral("Invalid number of files at a time: ") + text;
}

QString execute_caption(int rows, const QString& text) {
  QString suffix;
  const double v = Module1::leading_number(text);
  if (v > 0)
    suffix = QStringLiteral(", ") + text + (v == 1 ? QStringLiteral(" file at a time.") : QStringLiteral(" files at a time."));
  if (rows <= 0) return QStringLiteral("Execute Script");
  if (rows == 1) return QStringLiteral("Execute Script - 1 File") + suffix;
  return QStringLiteral("Execute Script - ") + QString::number(rows) + QStringLiteral(" Files") + suffix;
}

bool valid_script_name(const QString& name) {
  if (name.trimmed().isEmpty()) return false;
  if (name.startsWith(u'.')) return false;  // ".", ".." and hidden files
  for (const QChar c : name) {
    if (c == u'/' || c == u'\\') return false;
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

QString description_line(const QString& description) {
  QString text = description;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
  text.replace(u'\r', u'|');
  text.replace(u'\n', u'|');
  // A paragraph or line separator of the text area counts as a line break too.
  text.replace(QChar(QChar::ParagraphSeparator), u'|');
  text.replace(QChar(QChar::LineSeparator), u'|');
  return QStringLiteral("Description~") + text;
}

bool is_description_line(const QString& line) {
  const qsizetype tilde = line.indexOf(u'~');
  const QString head = tilde < 0 ? line : line.left(tilde);
  return head.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0;
}

QString description_text(const QString& line) {
  const qsizetype first = line.indexOf(u'~');
  if (first < 0) return QString();
  const qsizetype second = line.indexOf(u'~', first + 1);
  QString text = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
  text.replace(u'|', u'\n');
  return text;
}

QString recorded_unit(const QString& parameter_line) {
  static const QRegularExpression length(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)(mm|cm|in|pt)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  QStringList order;
  QList<int> counts;
  for (const QString& item : parameter_line.split(u'|')) {
    const qsizetype first = item.indexOf(u'~');
    if (first < 0) continue;
    const qsizetype second = item.indexOf(u'~', first + 1);
    const QString value = second < 0 ? item.mid(first + 1) : item.mid(first + 1, second - first - 1);
    const QRegularExpressionMatch m = length.match(value);
    if (!m.hasMatch()) continue;
    const QString unit = m.captured(3).toLower();
    const qsizetype at = order.indexOf(unit);
    if (at < 0) {
      order << unit;
      counts << 1;
    } else {
      ++counts[at];
    }
  }
  QString best;
  int most = 0;
  for (qsizetype i = 0; i < order.size(); ++i)
    if (counts[i] > most) {
      most = counts[i];
      best = order[i];
    }
  return best;
}

} // namespace script_text
