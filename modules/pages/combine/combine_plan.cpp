/*
 * Computes which pages a combined PDF holds and where they sit, from page counts and sizes alone,
 * without opening a file. Inserting, replacing and interleaving give lists of PageRef, a file
 * index from 0 with a page number from 1; joining and attaching give a page size with rectangles
 * as x, y, width and height. The functions share no state, so they can be called in any order.
 */
#include "modules/pages/combine/combine_plan.h"

#include "shared/module1.h"

#include <algorithm>
#include <cmath>

namespace combine_plan {

namespace {

// A typed number adjusted and made whole toward zero; kept within what a page number can be.
int whole(double v) {
  // Converting a NaN or a value beyond int's range is undefined, so both are dealt with before the
  // cast.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}

} // namespace

// keep_to is the first file's last page before the second file, resume_from its next page after
// it. Insert with 5 gives 5 and 6, replace with 5 gives 4 and 6, and replace with 10-15 gives 9
// and 16.
Split insert_replace_split(const QString& mode, const QString& field) {
  Split s;
  if (mode.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0) {
    const double a = Module1::leading_number(field);
    s.keep_to = whole(a);
    s.resume_from = whole(a + 1);
  } else if (!field.contains(u'-')) {
    const double p = Module1::leading_number(field);
    s.keep_to = whole(p - 1);
    s.resume_from = whole(p + 1);
  } else {
    const QStringList parts = field.split(u'-');
    s.keep_to = whole(Module1::leading_number(parts.value(0)) - 1);
    s.resume_from = whole(Module1::leading_number(parts.value(1)) + 1);
  }
  return s;
}

// The split is not limited to real pages, so the loops clip it. Replacing 10-15 of 20 pages with 3
// pages gives 9 + 3 + 5 = 17.
QList<PageRef> insert_replace_pages(const QString& mode, const QString& field, int first_count, int second_count) {
  const Split s = insert_replace_split(mode, field);
  QList<PageRef> out;
  for (int i = 1; i <= std::min(s.keep_to, first_count); ++i) out.append({0, i});
  for (int i = 1; i <= second_count; ++i) out.append({1, i});
  for (int i = std::max(s.resume_from, 1); i <= first_count; ++i) out.append({0, i});
  return out;
}

QList<PageRef> interleave_pages(const QList<int>& counts) {
  int passes = 0;
  for (int c : counts) passes = std::max(passes, c);
  QList<PageRef> out;
  // Shorter files start over until the longest is done: counts 3 and 2 give pages 1, 1, 2, 2, 3,
  // 1. Skipping empty files also avoids a remainder by zero.
  for (int p = 0; p < passes; ++p)
    for (int i = 0; i < counts.size(); ++i)
      if (counts[i] > 0) out.append({i, p % counts[i] + 1});
  return out;
}

// Gives the length of interleave_pages without building the list, in 64 bits because the product
// can exceed an int.
qint64 interleave_count(const QList<int>& counts) {
  qint64 passes = 0, files = 0;
  for (int c : counts) {
    passes = std::max<qint64>(passes, c);
    files += c > 0 ? 1 : 0;
  }
  return passes * files;
}

QList<int> uneven_rows(const QList<int>& counts) {
  QList<int> rows;
  for (int i = 1; i < counts.size(); ++i)
    if (counts[i] != counts[0]) rows.append(i);
  return rows;
}

QString join_suffix(const QString& side) { return QStringLiteral("_Join_") + side + QStringLiteral(".pdf"); }

// The joined page, jw by jh, is placed first for left and bottom. Left with w 200 and jw 100 gives
// a width of 300, the main page starting at x 100.
JoinPage join_page(const QString& side, double w, double h, double jw, double jh) {
  JoinPage p;
  if (side == QLatin1String("left")) {
    p.width = w + jw;
    p.height = h;
    p.first = {0, 0, jw, jh};
    p.second = {jw, 0, w, h};
    p.joined_first = true;
  } else if (side == QLatin1String("right")) {
    p.width = w + jw;
    p.height = h;
    p.first = {0, 0, w, h};
    p.second = {w, 0, jw, jh};
    p.joined_first = false;
  } else if (side == QLatin1String("top")) {
    p.width = w;
    p.height = h + jh;
    p.first = {0, 0, w, h};
    p.second = {0, h, jw, jh};
    p.joined_first = false;
  } else {
    p.width = w;
    p.height = h + jh;
    p.first = {0, 0, jw, jh};
    p.second = {0, jh, w, h};
    p.joined_first = true;
  }
  return p;
}

// Widths 200 and 100 with heights 300 and 400 give a horizontal page of 300 by 400, with cells at
// x 0 and 200.
AttachLayout attach_layout(bool horizontal, const QList<double>& widths, const QList<double>& heights) {
  AttachLayout l;
  double x = 0, y = 0;
  for (qsizetype i = 0; i < widths.size(); ++i) {
    const double w = widths[i], h = heights.value(i);
    l.cells.append({x, y, w, h});
    if (horizontal) {
      x += w;
      l.width += w;
      l.height = std::max(l.height, h);
    } else {
      y += h;
      l.height += h;
      l.width = std::max(l.width, w);
    }
  }
  return l;
}

} // namespace combine_plan
