/*
 * Reads transformation matrices back out of a page's content stream, so that tests can compare
 * numbers instead of bytes. Both functions turn the bytes into text, walk the matches of a pattern
 * in stream order and return the values as doubles. Content without a match gives an empty list.
 */
#include "resize_test_support.h"

#include <QRegularExpression>
#include <QString>

QList<std::array<double, 6>> set_matrices(const QByteArray& content) {
  static const QRegularExpression re(QStringLiteral(
      R"(^(-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) cm\s*$)"),
      QRegularExpression::MultilineOption);
  QList<std::array<double, 6>> out;
  auto it = re.globalMatch(QString::fromLatin1(content));
  while (it.hasNext()) {
    const auto m = it.next();
    std::array<double, 6> v{};
    for (int i = 0; i < 6; ++i) v[i] = m.captured(i + 1).toDouble();
    out << v;
  }
  return out;
}

QList<std::array<double, 2>> placements(const QByteArray& content) {
  static const QRegularExpression re(
      QStringLiteral(R"(q (?:(?:[\d.]+ [gGw]|\[\] 0 d|\d Tr|/\S+ gs) )*(-?[\d.]+) 0 0 (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) cm /\S+ Do Q)"));
  // The initial state a placed page is given back may stand between q and the matrix.
  QList<std::array<double, 2>> out;
  auto it = re.globalMatch(QString::fromLatin1(content));
  while (it.hasNext()) {
    const auto m = it.next();
    // Groups 1 and 2 are the scales and are dropped.
    out << std::array<double, 2>{m.captured(3).toDouble(), m.captured(4).toDouble()};
  }
  return out;
}
