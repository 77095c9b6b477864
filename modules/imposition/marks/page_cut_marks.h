// Cut marks around one placed page, for writers that join pages side by side or stacked: in line
// with the page's trim (its box inset by the bleed), on the sides that face outwards only.
#pragma once

#include "modules/imposition/marks/sheet_marks.h"

class PdfLib;

namespace sheet_marks {

// Sides of a placed page, as bits.
enum PageSide { kSideBottom = 1, kSideTop = 2, kSideLeft = 4, kSideRight = 8 };

// On each side in `sides`, two strokes start on the edge of the box (x, y, w, h), `bleed` in from
// its corners, and reach `length` beyond it (a negative length reaches into the page). All strokes
// form one path, stroked once in `colour` with the line width in force. Nothing is drawn, and no
// colour set, when `sides` is 0.
void draw_page_cut_marks(PdfLib& pdf, double x, double y, double w, double h, double bleed, double length, int sides,
                         const Cmyk& colour);

}  // namespace sheet_marks
