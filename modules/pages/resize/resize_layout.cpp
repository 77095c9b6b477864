/*
 * Works out, in plain numbers, the margin, bleed and set-size layouts, the fill colour, the
 * caption text and whether a page is chosen. The margins resize_page_margins returns have the form
 * resize_margin_page takes, so the even-page exchange has to come first. Rectangles, lines and
 * matrices are returned to the caller, and no result is kept between calls.
 */
#include "modules/pages/resize/resize_layout.h"

#include "shared/module1.h"

#include <QStringList>

ResizeMarginPage resize_margin_page(double page_w, double page_h, const ResizeMargins& m, double cut_length,
                                    double offset) {
  // Negative margins need no branch: a 600 wide page with left 10 and right -20 gives a width of
  // 590, and a negative left or bottom puts the page's origin outside the new page.
  ResizeMarginPage p;
  p.w = m.left + page_w + m.right;
  p.h = m.bottom + page_h + m.top;
  p.x = m.left;
  p.y = m.bottom;
  if (m.left > 0) p.fills.append({0, 0, m.left, p.h});
  if (m.right > 0) p.fills.append({m.left + page_w, 0, m.right, p.h});
  if (m.bottom > 0) p.fills.append({0, 0, p.w, m.bottom});
  if (m.top > 0) p.fills.append({0, m.bottom + page_h, p.w, m.top});
  if (cut_length > 0) {
    const double x0 = p.x, x1 = p.x + page_w, y0 = p.y, y1 = p.y + page_h;
    // Each mark starts d outside a corner and runs c further out: with x0 = 20, d = 5 and c = 10,
    // it runs from 15 to 5.
    const double d = offset, c = cut_length;
    p.cut_marks = {
        {x0 - d, y0, x0 - d - c, y0}, {x0, y0 - d, x0, y0 - d - c},
        {x1 + d, y0, x1 + d + c, y0}, {x1, y0 - d, x1, y0 - d - c},
        {x0 - d, y1, x0 - d - c, y1}, {x0, y1 + d, x0, y1 + d + c},
        {x1 + d, y1, x1 + d + c, y1}, {x1, y1 + d, x1, y1 + d + c},
    };
  }
  return p;
}

ResizeMargins resize_page_margins(const ResizeMargins& typed, const QString& selection, int page) {
  ResizeMargins m = typed;
  const bool even = page % 2 == 0;
  if (even && selection.compare(QLatin1String("Right,Left"), Qt::CaseInsensitive) == 0)
    std::swap(m.left, m.right);
  if (even && selection.compare(QLatin1String("Bottom,Top"), Qt::CaseInsensitive) == 0)
    std::swap(m.top, m.bottom);
  return m;
}

// The mirrored edge must meet the page's own: with w = 100 and l = 10, the first matrix sends x =
// 100 to 210 - 100 = 110, which is l + w.
std::array<ResizeMatrix, 8> resize_bleed_matrices(double w, double h, double l, double b) {
  return {{
      {-1, 0, 0, 1, l + 2 * w, b},
      {-1, 0, 0, 1, l, b},
      {1, 0, 0, -1, l, b},
      {1, 0, 0, -1, l, b + 2 * h},
      {-1, 0, 0, -1, l, b},
      {-1, 0, 0, -1, l + 2 * w, b},
      {-1, 0, 0, -1, l + 2 * w, b + 2 * h},
      {-1, 0, 0, -1, l, b + 2 * h},
  }};
}

ResizeSetPage resize_set_page(double tw, double th, double w, double h, int anchor) {
  ResizeSetPage p;
  // Anchor 5 gives column 2, row 1. As y grows upwards, row 0 takes th - h. A page larger than the
  // target gets a negative position and no strip on that side.
  const int column = ((anchor % 3) + 3) % 3;
  const int row = anchor / 3;
  p.x = column == 0 ? 0 : column == 1 ? (tw - w) / 2 : tw - w;
  p.y = row == 0 ? th - h : row == 1 ? (th - h) / 2 : 0;
  if (p.x > 0) p.strips.append({0, 0, p.x, th});
  if (tw - p.x - w > 0) p.strips.append({p.x + w, 0, tw - p.x - w, th});
  if (p.y > 0) p.strips.append({0, 0, tw, p.y});
  if (th - p.y - h > 0) p.strips.append({0, p.y + h, tw, th - p.y - h});
  return p;
}

std::optional<std::array<double, 4>> resize_fill(const QString& text, const std::function<int(int, int)>& draw) {
  if (text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("White"), Qt::CaseInsensitive) == 0)
    return std::nullopt;
  if (text.compare(QLatin1String("Random"), Qt::CaseInsensitive) == 0) {
    std::array<double, 4> c{};
    for (int i = 0; i < 3; ++i) c[i] = draw(0, 10) / 10.0;
    c[3] = draw(0, 3) / 10.0;
    return c;
  }
  // Empty parts are kept, so a doubled blank uses up one of the four places; missing fields count
  // as 0.
  const QStringList fields = text.split(QLatin1Char(' '));
  std::array<double, 4> c{};
  for (int i = 0; i < 4; ++i) c[i] = i < fields.size() ? Module1::leading_number(fields[i]) : 0.0;
  return c;
}

QString resize_caption(const QString& desc, const QString& file_name, const QString& date, int page) {
  static const QString tokens[] = {QStringLiteral("[filename]"), QStringLiteral("[date]"), QStringLiteral("[page]")};
  const QString values[] = {file_name, date, QString::number(page)};
  QString out;
  qsizetype i = 0;
  while (i < desc.size()) {
    bool replaced = false;
    for (int t = 0; t < 3; ++t) {
      if (QStringView(desc).mid(i).startsWith(tokens[t], Qt::CaseInsensitive)) {
        out += values[t];
        i += tokens[t].size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += desc[i++];
  }
  return out;
}

bool resize_page_selected(bool all_pages, const QString& list, int page) {
  // The commas on both sides keep page 1 from matching 11, so the list must begin and end with
  // one.
  return all_pages || list.contains(QLatin1Char(',') + QString::number(page) + QLatin1Char(','));
}
