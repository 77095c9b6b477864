#include "shared/controls/page_list.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Numbers a range may add beyond the larger of its first bound and the page count. They select no
// page, so the cap only keeps a mistyped end ("1-99999999999") from stalling the job.
constexpr qint64 range_overrun = 1000;
constexpr qint64 bound_limit = qint64(1) << 50;

// The decimal number at the start of a range bound (digits, optional fraction), fraction dropped.
qint64 bound_value(const QString& text) {
  qint64 value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = std::min(bound_limit, value * 10 + (c.unicode() - '0'));
  }
  return value;
}

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

page_list::page_list(QWidget* parent) : QLineEdit(parent) {}

QString page_list::pages(qint64 n) const { return expand(text(), n); }

QString page_list::expand(const QString& selection, qint64 n) {
  QString text = selection;
  text.remove(QLatin1Char(' '));
  QString result = QStringLiteral(",");
  auto append = [&result](qint64 p) {
    result += QString::number(p);
    result += QLatin1Char(',');
  };

  if (same(text, "Odd")) {
    for (qint64 p = 1; p <= n; p += 2) append(p);
    return result;
  }
  if (same(text, "Even")) {
    for (qint64 p = 2; p <= n; p += 2) append(p);
    return result;
  }
  if (text.isEmpty() || same(text, "All") || same(text, "Right,Left") || same(text, "Bottom,Top")) {
    for (qint64 p = 1; p <= n; ++p) append(p);
    return result;
  }

  const qsizetype last = text.indexOf(QLatin1String("L-1"), 0, Qt::CaseInsensitive);
  if (last >= 0) text.replace(last, 3, QString::number(n - 1));

  const QStringList parts = text.split(QLatin1Char(','));
  for (const QString& part : parts) {
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    if (dash < 0) {
      result += part;
      result += QLatin1Char(',');
      continue;
    }
    const qint64 first = bound_value(part.left(dash));
    const qsizetype dash2 = part.indexOf(QLatin1Char('-'), dash + 1);
    const QString second = part.mid(dash + 1, dash2 < 0 ? -1 : dash2 - dash - 1);
    qint64 end = second.isEmpty() ? n : bound_value(second);
    end = std::min(end, std::max(n, first) + range_overrun);
    for (qint64 p = first; p <= end; ++p) append(p);
  }
  return result;
}

bool page_list::selects_any(const QString& selection, qint64 n) {
  // A page is selected when the list holds its number as written: "05" names no page.
  for (const QString& item : expand(selection, n).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 p = item.toLongLong(&ok);
    if (ok && p >= 1 && p <= n && QString::number(p) == item) return true;
  }
  return false;
}

QString page_list::nothing_selected(const QString& selection) {
  return QStringLiteral("No page of the file is selected by \"") + selection + QStringLiteral("\".");
}

void page_list::Event_KeyUp(const QString& key) {
  if (key.size() != 1) return;
  switch (key.at(0).toLower().unicode()) {
  case 'o': setText(QStringLiteral("Odd")); break;
  case 'e': setText(QStringLiteral("Even")); break;
  case 'r': setText(QStringLiteral("Right,Left")); break;
  case 'b': setText(QStringLiteral("Bottom,Top")); break;
  default: break;
  }
}

void page_list::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  // Shortcuts such as Ctrl+B are the platform's, not ours.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
  Event_KeyUp(event->text());
}
