/*
 * Turns a script file into checked steps and works out the batches, captions and messages around a
 * run, without touching a window. read_file yields decoded lines, read_steps pairs step lines with
 * the lines that belong to them, and cut_short, unavailable_keyword and unknown_step then examine
 * the result. Step words are compared through without_blanks, so padding and case make no
 * difference to them. Nothing is kept between calls except constant tables and patterns.
 */
#include "script/script_text.h"

#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/user_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <cmath>

namespace script_text {

// Entries must be lower case: module_keyword hands them out as they stand, and unavailable_keyword
// looks them up with regard to case. Adding a word here also makes read_steps take the line after
// it as its parameters.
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

namespace {

// The line without the blanks and tabs around it.
QString without_blanks(const QString& line) {
  // Only blanks and tabs are stripped, not other white space. A line of nothing else ends with
  // from equal to to and gives an empty text.
  qsizetype from = 0, to = line.size();
  while (from < to && (line[from] == u' ' || line[from] == u'\t')) ++from;
  while (to > from && (line[to - 1] == u' ' || line[to - 1] == u'\t')) --to;
  return line.mid(from, to - from);
}

bool is_one_of(const QString& line, std::initializer_list<const char*> words) {
  const QString word = without_blanks(line);
  for (const char* w : words)
    if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
  return false;
}

} // namespace

// Returns the table's spelling, not the line's, so " Rotate" gives "rotate" and callers can
// compare the result directly.
QString module_keyword(const QString& line) {
  const QString word = without_blanks(line);
  for (const QString& k : module_keywords())
    if (word.compare(k, Qt::CaseInsensitive) == 0) return k;
  return QString();
}

bool is_bare_command(const QString& line) { return is_one_of(line, {"save", "recall", "base", "new"}); }
bool is_command_with_line(const QString& line) { return is_one_of(line, {"wait", "info", "continue"}); }
bool takes_second_line(const QString& line) { return is_command_with_line(line) || !module_keyword(line).isEmpty(); }

file_text read_file(const QString& path) {
  file_text out;
  if (!read_user_file(path, &out.bytes, &out.reason)) return out;
  // Tested on the raw bytes because a NUL is valid UTF-8, so the decoder below would let it
  // through.
  if (out.bytes.contains('\0')) {
    out.reason = QStringLiteral("The file holds NUL bytes: it is no script.");
    return out;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The assignment to a QString is what runs the decoding, so hasError means something only after
  // it.
  QString text = decoder.decode(out.bytes);
  if (decoder.hasError()) {
    out.reason = QStringLiteral("The file is not UTF-8 text.");
    return out;
  }
  // Lines end at LF, CR or CR LF; the end of the text ends a last line that has no line end.
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\n' && c != u'\r') continue;
    out.lines << text.mid(start, i - start);
    // Skips the LF of a CR LF pair, which would otherwise add an empty line after each such line.
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // "a\nb" leaves start at 2 of 3 and adds "b"; "a\n" leaves start at the end, so no empty last
  // line appears.
  if (start < n) out.lines << text.mid(start);
  out.ok = true;
  return out;
}

script_steps read_steps(const QStringList& lines) {
  script_steps out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // This test comes first, but a line already taken as a second line does not reach it: after
    // "info", a line "Description~x" is the message.
    if (is_description_line(line)) {
      out.has_description = true;
      out.description_line = line;
      continue;
    }
    step s;
    s.line = line;
    s.keyword = module_keyword(line);
    // Module keywords win; a command word is stored trimmed and in lower case. Any other line
    // keeps an empty keyword, which is what unknown_step looks for.
    if (s.keyword.isEmpty() && (is_command_with_line(line) || is_bare_command(line)))
      s.keyword = without_blanks(line).toLower();
    if (takes_second_line(line)) {
      // Advancing i here keeps the second line from being read as a step: "rotate" followed by
      // "save" is one step with the parameter line "save". With nothing left, "rotate" is marked
      // cut short while "wait" is not.
      if (i + 1 < lines.size())
        s.second = lines[++i];
      else
        s.cut_short = !module_keyword(line).isEmpty();  // a message or continue line may be missing at the end
    }
    out.steps << s;
  }
  return out;
}

QString cut_short(const QList<step>& steps) {
  for (const step& s : steps)
    if (s.cut_short)
      return QStringLiteral("The file is cut short: the step ") + s.keyword + QStringLiteral(" has no parameter line.");
  return QString();
}

QString cut_short(const QStringList& lines) { return cut_short(read_steps(lines).steps); }

// Command words such as "save" have a keyword too, but they are not in the module table, so
// available is not asked about them.
QString unavailable_keyword(const QList<step>& steps, const std::function<bool(const QString&)>& available) {
  for (const step& s : steps)
    if (module_keywords().contains(s.keyword) && !available(s.keyword)) return s.keyword;
  return QString();
}

QString unavailable_keyword(const QStringList& lines, const std::function<bool(const QString&)>& available) {
  return unavailable_keyword(read_steps(lines).steps, available);
}

QString unknown_step(const QList<step>& steps) {
  for (const step& s : steps) {
    if (!s.keyword.isEmpty()) continue;
    const QString word = without_blanks(s.line);
    // Equal sizes mean nothing was stripped: "rotat" at the left edge is passed over, while "
    // rotat " (7 characters against 5) goes on to the shape test.
    if (word.isEmpty() || word.size() == s.line.size()) continue;
    // Shaped as a keyword is (letters, digits, "_"); a note or a stray parameter line is passed over.
    static const QRegularExpression keyword_shape(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!keyword_shape.match(word).hasMatch()) continue;
    return word;
  }
  return QString();
}

QString shown_step_line(const QString& line) {
  constexpr qsizetype shown = 80;
  if (line.size() <= shown) return line;
  qsizetype cut = shown;
  // With a high surrogate at index 79 the cut moves to 79, so the pair is dropped whole.
  if (line[cut - 1].isHighSurrogate()) --cut;  // never half a character
  return line.left(cut) + QChar(0x2026);
}

QString unreadable_message(const QString& script_name, const QString& reason) {
  return QStringLiteral("Unable to read script file ") + script_name + QStringLiteral(".sts\r") + reason;
}

QString unavailable_message(const QString& keyword) {
  return QStringLiteral("The step ") + keyword + QStringLiteral(" cannot be replayed: its window is not available.");
}

QString unknown_step_message(const QString& word) {
  return QStringLiteral("The step ") + word + QStringLiteral(" cannot be replayed: there is no such step.");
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
    // Going on from the closing brace ensures progress. "{a} {B} {A}" adds "a" and "B"; the last
    // is a repeat in another case.
    from = close;
  }
}

namespace {

// The number a files-at-a-time text stands for: the whole text, blanks around it allowed, is a
// decimal number. NaN when it is not.
double batch_number(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
  // The whole text must match before the number is taken, so "3 files" and "1e3" give NaN while "
  // +2.5 " passes.
  if (!number.match(text).hasMatch()) return std::nan("");
  return Module1::leading_number(text);
}

} // namespace

batch_plan plan_batches(int rows, const QString& text) {
  batch_plan plan;
  rows = qMax(0, rows);
  QList<int> all;
  for (int r = 0; r < rows; ++r) all << r;
  // Only a truly empty text means one pass; a single blank goes on to batch_number and is refused.
  if (text.isEmpty()) {
    plan.passes << all;
    return plan;
  }
  const double n = batch_number(text);
  // Written as a negation because every comparison with NaN is false. Refusing values below 1 also
  // keeps size at 1 or more, without which the loop below would not advance.
  if (!(n >= 1)) {  // NaN too
    plan.valid = false;
    return plan;
  }
  if (rows == 0) {
    plan.passes << QList<int>();
    return plan;
  }
  // Large numbers are capped before the conversion, as a double beyond the range of int must not
  // be converted. With 7 rows, "3.9" gives size 3 and the passes 0-2, 3-5 and 6, since mid stops
  // at the end of the list.
  const int size = n >= rows ? rows : int(std::floor(n));
  for (int first = 0; first < rows; first += size) plan.passes << all.mid(first, size);
  return plan;
}

QString invalid_batch_message(const QString& text) {
  return QStringLiteral("Invalid number of files at a time: ") + text;
}

QString execute_caption(int rows, const QString& text) {
  QString suffix;
  const double v = batch_number(text);
  // The text is shown as typed: 5 rows with "2" give "Execute Script - 5 Files, 2 files at a
  // time." Without rows the suffix is dropped.
  if (v >= 1)  // as plan_batches: a text it refuses (NaN included) names no batch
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
  // CR LF has to go first; replaced singly, its two characters would become "||", an extra empty
  // line when read back.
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
  // Without a "~" the whole line is compared, so a bare "Description" counts, but one with a
  // leading blank does not.
  const QString head = tilde < 0 ? line : line.left(tilde);
  return head.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0;
}

QString description_text(const QString& line) {
  const qsizetype first = line.indexOf(u'~');
  if (first < 0) return QString();
  const qsizetype second = line.indexOf(u'~', first + 1);
  // "Description~a|b~x" gives "a" and "b" on two lines; what follows the second "~" is left out.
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
    // Group 3 is the unit; groups 1 and 2 belong to the number.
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
  // Units stand in order of first appearance and only a strictly greater count replaces the best,
  // which settles ties. "w~10mm|h~1in|d~5mm" counts mm 2 and in 1, giving "mm".
  int most = 0;
  for (qsizetype i = 0; i < order.size(); ++i)
    if (counts[i] > most) {
      most = counts[i];
      best = order[i];
    }
  return best;
}

} // namespace script_text
