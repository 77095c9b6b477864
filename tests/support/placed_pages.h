// Pages as a printer sees them once placed: fixtures whose print depends on the state a page starts
// in or on its transparency group, pages placed by the layer as imposition places them, and a page's
// CMYK plates as Ghostscript makes them.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <string>
#include <vector>

// A 200 x 200 page as producers write one that relies on the initial state: a square filled and a
// line stroked without a colour, width or dash of their own, a word in the default render mode;
// resources given on the page, a q left open at the end.
QByteArray stateless_page();
// A 200 x 200 page in a transparency group of `space` that is not isolated (as Scribus writes
// every page): a spot fill over the whole page, 50 % magenta and yellow over its lower left quarter,
// a cyan square multiplied onto its upper right one.
QByteArray grouped_page(const std::string& space);

// A 200 x 200 page as pdfLaTeX writes one whose page attributes set a group by hand
// (/Group << /S /Transparency /I true /CS space >>) and that uses no transparency: a K100 bar and
// rule and a C100 square drawn by a form of its own (a picture kept as an XObject), a K100 square
// drawn by the page; an ExtGState that sets opacity 1 and the Normal blend; the page, its
// resources and the form's dictionary in an object stream; no group where space is empty. `gstate` replaces the ExtGState's
// entries and `form_resources` is added to the form's resources (to hide transparency there), `more`
// written as objects 8, 9, ... for it to refer to.
QByteArray opaque_grouped_page(const std::string& space, const std::string& gstate = "/CA 1 /ca 1 /BM /Normal",
                               const std::string& form_resources = "", const std::vector<std::string>& more = {});

// A 200 x 200 page as cairo (Inkscape) writes one: /Group << /S /Transparency /I true /CS space >>
// on the page, y flipped by the first cm, colours in the group's space ("rg", or "g" for
// /DeviceGray); over the bare paper an opaque orange square, 50 % black, 40 % magenta, a circle
// multiplied at 60 %, a square in the Screen blend and one under a luminosity soft mask (a form of
// 50 % grey in a group of its own); resources in an object stream.
QByteArray cairo_page(const std::string& space);

// Each page of `in` on a sheet of its own (700 x 500 unless given) at (x, y), at its size, written
// to `out`.
QString placed_on_sheets(const QString& in, const QString& out, double x, double y, double w = 700, double h = 500);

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
// The same of every page of the file, from one run of Ghostscript; empty where it fails.
std::vector<CmykPlates> gs_plates(const QString& pdf, double dpi);
// A page's colours as Ghostscript shows them on screen (RGB, rows from the top).
struct RgbRender {
  int w = 0, h = 0;
  QByteArray data;
  std::array<int, 3> px(int x, int y) const;
  std::array<int, 3> at(double x_pt, double y_pt, double dpi) const;  // points from the lower left
};
// The first page of the file; empty where Ghostscript fails.
RgbRender gs_rgb(const QString& pdf, double dpi);
// How many pixels print each set of inks.
std::map<std::array<int, 4>, int> ink_counts(const CmykPlates& p);
