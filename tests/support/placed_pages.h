// Pages as a printer sees them once placed: fixtures whose print depends on the state a page starts
// in or on its transparency group, pages placed by the layer as imposition places them, and a page's
// CMYK plates as Ghostscript makes them.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <string>

// A 200 x 200 page as producers write one that relies on the initial state: a square filled and a
// line stroked without a colour, width or dash of their own, a word in the default render mode;
// resources given on the page, a q left open at the end.
QByteArray stateless_page();
// A 200 x 200 page in a transparency group of `space` that is not isolated (as Scribus writes
// every page): a spot fill over the whole page, 50 % magenta and yellow over its lower left quarter,
// a cyan square multiplied onto its upper right one.
QByteArray grouped_page(const std::string& space);

// Each page of `in` on a 700 x 500 sheet of its own at (x, y), at its size, written to `out`.
QString placed_on_sheets(const QString& in, const QString& out, double x, double y);

// A page's CMYK plates, 8 bits an ink, as Ghostscript prints them (rows from the top).
struct CmykPlates {
  int w = 0, h = 0;
  double dpi = 0;
  QByteArray data;
  bool ok() const { return w > 0; }
  std::array<int, 4> px(int x, int y) const;
  std::array<int, 4> at(double x_pt, double y_pt) const;  // points from the lower left
};
CmykPlates gs_plates(const QString& pdf, int page, double dpi);
