/*
 * Draws the cut marks of one placed page by gathering two strokes for each requested side into a
 * single path, which is stroked once at the end.
 */
#include "modules/imposition/marks/page_cut_marks.h"

#include "shared/pdf/pdflib.h"

namespace sheet_marks {

void draw_page_cut_marks(PdfLib& pdf, double x, double y, double w, double h, double bleed, double length, int sides,
                         const Cmyk& colour) {
  if (!sides) return;
  const double t = bleed, l = length;
  auto seg = [&pdf](double x1, double y1, double x2, double y2) {
    pdf.MoveTo(x1, y1);
    pdf.LineTo(x2, y2);
  };
  if (sides & kSideBottom) {
    // With x = 100, w = 200 and t = 10 the strokes stand at 110 and 290, running from y down to y
    // - l.
    seg(x + t, y, x + t, y - l);
    seg(x + w - t, y, x + w - t, y - l);
  }
  if (sides & kSideTop) {
    seg(x + t, y + h, x + t, y + h + l);
    seg(x + w - t, y + h, x + w - t, y + h + l);
  }
  if (sides & kSideLeft) {
    seg(x, y + t, x - l, y + t);
    seg(x, y + h - t, x - l, y + h - t);
  }
  if (sides & kSideRight) {
    seg(x + w, y + t, x + w + l, y + t);
    seg(x + w, y + h - t, x + w + l, y + h - t);
  }
  pdf.SetStrokeColor(colour.c, colour.m, colour.y, colour.k);
  pdf.StrokePath();
}

}  // namespace sheet_marks
