// The resize writers' geometry as plain computations: new page sizes, where the page lands, the
// fill rectangles, cut marks, the mirrored copies of the bleed and the set-size anchors. No window
// and no PDF object is involved. All lengths are points, origin bottom left, y up.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

struct ResizeRect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct ResizeLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Margins of one page: positive adds space outside that edge, negative cuts it away.
struct ResizeMargins {
  double left = 0, right = 0, top = 0, bottom = 0;
};

// A page of w x h with margins added: the new page, where the page lands, the margin fills (only
// margins above 0) and, when cut_length > 0, the eight cut marks `offset` away from the corners.
struct ResizeMarginPage {
  double w = 0, h = 0;  // new page
  double x = 0, y = 0;  // lower left of the placed page
  QList<ResizeRect> fills;
  QList<ResizeLine> cut_marks;
};
ResizeMarginPage resize_margin_page(double page_w, double page_h, const ResizeMargins& m, double cut_length,
                                    double offset);

// The margins of page i (1-based) for the page selection text: "Right,Left" exchanges left and
// right on even pages, "Bottom,Top" exchanges top and bottom on even pages (case ignored).
ResizeMargins resize_page_margins(const ResizeMargins& typed, const QString& selection, int page);

// The eight mirrored copies around a page of w x h placed at (left, bottom): a, b, c, d, x, y of
// each matrix, in drawing order (right, left, bottom, top strip; corners bottom-left, bottom-right,
// top-right, top-left).
using ResizeMatrix = std::array<double, 6>;
std::array<ResizeMatrix, 8> resize_bleed_matrices(double w, double h, double left, double bottom);

// Where a page of w x h lands on a target of tw x th at anchor 0..8 (3 x row + column, rows from
// the top), unclamped, and the strips it leaves uncovered (only those wider or higher than 0).
struct ResizeSetPage {
  double x = 0, y = 0;
  QList<ResizeRect> strips;
};
ResizeSetPage resize_set_page(double tw, double th, double w, double h, int anchor);

// The fill of a fill text: none for "None" and "White" (case ignored); for "Random", cyan,
// magenta and yellow in tenths from 0 to 1 and black from 0 to 0.3, drawn by `draw(lo, hi)`
// (whole numbers, both ends included); otherwise the first four blank-separated numbers.
std::optional<std::array<double, 4>> resize_fill(const QString& text, const std::function<int(int, int)>& draw);

// The caption with "[filename]", "[date]" and "[page]" replaced (case ignored). Inserted text is not
// searched again, so a file name holding a token stays as it is.
QString resize_caption(const QString& desc, const QString& file_name, const QString& date, int page);

// True when page i is in the expanded list (",1,3,") or every page is chosen.
bool resize_page_selected(bool all_pages, const QString& list, int page);
