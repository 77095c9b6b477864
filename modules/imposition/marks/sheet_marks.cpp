/*
 * Starts output sheets and draws the marks and texts around the imposed cells, with small helpers
 * that turn field texts into colours, fold counts and captions. No drawing state is kept here:
 * everything goes to the PdfLib page and coordinates in force, so start_sheet comes first and its
 * plate shift moves all that follows. The three cut mark functions only choose the sides and the
 * cell's orientation, then share cell_marks. Several functions leave the line width to the caller,
 * who must set it beforehand.
 */
#include "modules/imposition/marks/sheet_marks.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <QStringList>
#include <cmath>

namespace sheet_marks {

namespace {

constexpr int kCodePage = 0x27;

void set_fill(PdfLib& pdf, const Cmyk& c) { pdf.SetFillColor(c.c, c.m, c.y, c.k); }
void set_stroke(PdfLib& pdf, const Cmyk& c) { pdf.SetStrokeColor(c.c, c.m, c.y, c.k); }

// Only adds to the current path. Nothing shows until StrokePath, so many segments can share one
// stroke.
void segment(PdfLib& pdf, double x1, double y1, double x2, double y2) {
  pdf.MoveTo(x1, y1);
  pdf.LineTo(x2, y2);
}

// Which sides of a cell get marks, and how many folds divide its height (side) and width (ends).
struct Sides {
  bool left = false, right = false, bottom = false, top = false;
};

// Moves the origin to the cell's corner, adds the strokes of the chosen sides to one path and
// strokes it once. The colour is set before the state is saved, so it stays in force after the
// return; the shift does not.
void cell_marks(PdfLib& pdf, const CellMarks& s, double x, double y, double W, double H, int n_side,
                int n_end, const Sides& sides) {
  set_stroke(pdf, s.colour);
  pdf.SaveGraphicState();
  pdf.TranslateCoords(x, y);
  const double bl = s.bl, bll = s.bll, blo = s.blo;
  bool any = false;
  auto vertical_side = [&](double from, double dir) {
    // Marks on a left (dir −1) or right (dir +1) side: horizontal strokes away from the cell.
    const double a = from + dir * blo, b = from + dir * (blo + bll);
    // The marks line up with the trim, bl in from the cell's corners. They begin blo outside the
    // edge and are bll long.
    segment(pdf, a, bl, b, bl);
    segment(pdf, a, H - bl, b, H - bl);
    for (int k = 1; k <= n_side; ++k) {
      // Folds divide the trimmed height evenly: with H = 300, bl = 10 and one fold the mark is at
      // 10 + 280 / 2 = 150.
      const double t = bl + k * (H - 2 * bl) / (n_side + 1);
      segment(pdf, a, t, b, t);
    }
    any = true;
  };
  auto horizontal_side = [&](double from, double dir) {
    const double a = from + dir * blo, b = from + dir * (blo + bll);
    segment(pdf, bl, a, bl, b);
    segment(pdf, W - bl, a, W - bl, b);
    for (int k = 1; k <= n_end; ++k) {
      const double t = bl + k * (W - 2 * bl) / (n_end + 1);
      segment(pdf, t, a, t, b);
    }
    any = true;
  };
  if (sides.left) vertical_side(0, -1);
  if (sides.right) vertical_side(W, +1);
  if (sides.bottom) horizontal_side(0, -1);
  if (sides.top) horizontal_side(H, +1);
  // With no side chosen there is no path, so nothing is stroked.
  if (any) pdf.StrokePath();
  pdf.RestoreGraphicState();
}

}  // namespace

// Missing fields count as 0: "0 0 0 1" is black, and "1 0" gives cyan alone. Each single space
// separates, so a doubled space makes an empty field that takes up a position.
Cmyk parse_cmyk(const QString& text) {
  const QStringList f = text.split(QLatin1Char(' '));
  auto field = [&](int i) { return i < f.size() ? Module1::leading_number(f[i]) : 0.0; };
  return Cmyk{field(0), field(1), field(2), field(3)};
}

double mm(double millimetres) {
  // 25.4 mm are 72 points. The result is rounded to hundredths of a point: 5 mm gives 14.17 and 3
  // mm gives 8.5.
  return std::round(millimetres / 25.4 * 72 * 100) / 100;
}

int fold_count(const QString& text) {
  const double v = std::trunc(Module1::leading_number(text));
  // Written as a negated test so that a NaN also gives 0. Fractions are cut off first: 2.9 means 2
  // folds and 0.9 means none.
  if (!(v > 0)) return 0;
  // More folds than this cannot be told apart on any sheet; the cap keeps a slip from stalling a job.
  return v > 1000 ? 1000 : static_cast<int>(v);
}

QString replace_name_and_date(const QString& text, const QString& file_name, const QString& date) {
  // Tokens match by exact case, so "[Date]" stays as typed.
  QString t = text;
  t.replace(QLatin1String("[filename]"), file_name);
  t.replace(QLatin1String("[date]"), date);
  return t;
}

QString replace_sheet_tokens(const QString& text, const QString& file_name, const QString& date,
                             qint64 page, qint64 page_count) {
  QString t = replace_name_and_date(text, file_name, date);
  t.replace(QLatin1String("[page]"), QString::number(page));
  // The closing bracket keeps "[page]" from matching inside "[pageof]", so the order of these two
  // lines is free. Page 3 of 8 gives "3 of 8".
  t.replace(QLatin1String("[pageof]"), QString::number(page) + QLatin1String(" of ") + QString::number(page_count));
  return t;
}

void start_sheet(PdfLib& pdf, double osx, double osy, bool plate, double plate_w, double plate_h,
                 double plate_offset) {
  pdf.Append();
  pdf.SetColorSpace(1);
  if (plate) {
    // A plate setting without a width or height cannot size the page (the library would keep its
    // A4 default): the sheet, raised by the offset, stands in for the missing side.
    const double w = plate_w > 0 ? plate_w : osx;
    const double h = plate_h > 0 ? plate_h : osy + plate_offset;
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    // Centres the sheet across the plate and raises it by the offset: a 700 wide sheet on an 800
    // wide plate moves 50 to the right. When the sheet's width stands in for the plate's, the
    // sideways shift is 0.
    pdf.TranslateCoords((w - osx) / 2, plate_offset);
  } else {
    pdf.SetPageWidth(osx);
    pdf.SetPageHeight(osy);
  }
}

void draw_job_colour_bar(PdfLib& pdf, double osx, double osy, const Cmyk& colour) {
  set_fill(pdf, colour);
  // A strip 5 mm wide along the whole right edge, inside the sheet.
  pdf.Rectangle(osx - mm(5), 0, mm(5), osy, PdfLib::kFill);
}

void draw_sheet_outline(PdfLib& pdf, double osx, double osy, const Cmyk& colour) {
  set_stroke(pdf, colour);
  pdf.Rectangle(0, 0, osx, osy, PdfLib::kStroke);
}

void draw_division_lines(PdfLib& pdf, double osx, double osy, int columns, int rows, const Cmyk& colour) {
  set_stroke(pdf, colour);
  // One line fewer than there are columns: 4 columns on a width of 800 give lines at 200, 400 and
  // 600, and a single column gives none.
  for (int i = 1; i <= columns - 1; ++i) {
    segment(pdf, osx / columns * i, 0, osx / columns * i, osy);
    pdf.StrokePath();
  }
  for (int j = 1; j <= rows - 1; ++j) {
    segment(pdf, 0, osy / rows * j, osx, osy / rows * j);
    pdf.StrokePath();
  }
}

void draw_centre_line(PdfLib& pdf, double osx, double osy, const Cmyk& colour) {
  set_stroke(pdf, colour);
  segment(pdf, osx / 2, 0, osx / 2, osy);
  pdf.StrokePath();
}

void draw_register_marks(PdfLib& pdf, double block_left, double block_right, double osy, double offset) {
  // The circle is 3 mm across, and the cross reaches 1 mm beyond it on all sides: 4.25 + 2.83 =
  // 7.08 points from the centre.
  const double r = mm(3) / 2;
  const double e = mm(1);
  const double yc = osy / 2;
  const double xl = block_left - offset;
  const double xr = block_right + offset;
  // All four inks at full strength, so the marks appear on each colour plate and the plates can be
  // aligned by them.
  pdf.SetStrokeColor(1, 1, 1, 1);
  pdf.SetLineWidth(0.25);
  pdf.DrawCircle(xl, yc, r, PdfLib::kStroke);
  pdf.DrawCircle(xr, yc, r, PdfLib::kStroke);
  segment(pdf, xl + r + e, yc, xl - r - e, yc);
  segment(pdf, xl, yc - (e + r), xl, yc + (e + r));
  segment(pdf, xr - r - e, yc, xr + r + e, yc);
  segment(pdf, xr, yc - (e + r), xr, yc + (e + r));
  pdf.StrokePath();
}

void draw_colour_strip(double osx, double block_top, double margin) {
  Module1::cmyk_strip(osx / 2, block_top + mm(5), 0, margin);
}

void draw_side_lay(PdfLib& pdf, double osx, double pbm, const Cmyk& line_colour, const QString& font) {
  // The second row is reversed because the scale is drawn at both sheet edges with the same
  // offsets; this way the smallest number is innermost on both.
  static const char* const upper[2][3] = {{"0.0", "4.0", "8.0"}, {"8.0", "4.0", "0.0"}};
  static const char* const lower[2][3] = {{"0.5", "4.5", "8.5"}, {"8.5", "4.5", "0.5"}};
  const double upper_at[3] = {0, -mm(4), -mm(8)};
  const double lower_at[3] = {-mm(0.5), -mm(4.5), -mm(8.5)};

  set_stroke(pdf, line_colour);
  pdf.SaveGraphicState();
  pdf.SetLineWidth(0.25);
  // The origin lies 4 mm inside the left edge and the ticks run leftwards from it, so the scale
  // straddles the edge.
  pdf.TranslateCoords(mm(4), mm(30) + pbm);
  pdf.SetFont(font, PdfLib::kStyleNormal, 5, true, kCodePage);
  for (int side = 0; side < 2; ++side) {
    double u = 0;
    for (int k = 1; k <= 9; ++k) {
      // Ticks alternate between 25 mm and 20 mm. The lower row is shifted by half a millimetre,
      // which makes the two rows read in between each other.
      const bool odd = (k % 2) == 1;
      segment(pdf, u, 0, u, odd ? mm(25) : mm(20));
      segment(pdf, u - mm(0.5), 0, u - mm(0.5), odd ? -mm(25) : -mm(20));
      u -= mm(1);
    }
    pdf.SetLineWidth(0.5);
    segment(pdf, 0, 0, -mm(8.5), 0);
    segment(pdf, -mm(8), mm(25), -mm(0.5), -mm(25));
    pdf.StrokePath();
    pdf.SetFillColor(0, 0, 0, 1);
    for (int i = 0; i < 3; ++i) {
      const QString label = QString::fromLatin1(upper[side][i]);
      pdf.WriteText(upper_at[i] - pdf.GetTextWidth(label) / 2, mm(25.5), label);
    }
    for (int i = 0; i < 3; ++i) {
      const QString label = QString::fromLatin1(lower[side][i]);
      pdf.WriteText(lower_at[i] - pdf.GetTextWidth(label) / 2, -mm(25.5) - pdf.GetAscent(), label);
    }
    // Carries the origin across to the right edge for the second pass. The restore after the loop
    // undoes this shift along with the first one.
    pdf.TranslateCoords(osx, 0);
  }
  pdf.RestoreGraphicState();
}

void draw_job_description(PdfLib& pdf, const QString& text, const QString& font, double size,
                          double block_right, double pbm) {
  // The form without a gap places the text 5 mm from the block.
  draw_job_description(pdf, text, font, size, block_right, pbm, mm(5));
}

void draw_job_description(PdfLib& pdf, const QString& text, const QString& font, double size,
                          double block_right, double pbm, double gap) {
  if (text.isEmpty()) return;
  // A size of 0 or less gives no readable line; writing it in whatever font was left set would be worse.
  if (!(size > 0)) return;
  pdf.SetFont(font, PdfLib::kStyleNormal, size, true, kCodePage);
  pdf.SaveGraphicState();
  // Shift first, then turn about the new origin, so the line starts beside the block and runs
  // along its side. Swapping the two calls would move it elsewhere.
  pdf.TranslateCoords(block_right + gap, pbm + mm(5));
  pdf.RotateCoords(90, 0, 0);
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText(0, 0, text);
  pdf.RestoreGraphicState();
}

void draw_plate_description(PdfLib& pdf, double osx, const QString& text, const QString& font, double size,
                            bool below_patches) {
  if (text.isEmpty()) return;
  static const struct { const char* letter; Cmyk colour; } patches[4] = {
      {"C", {1, 0, 0, 0}}, {"M", {0, 1, 0, 0}}, {"Y", {0, 0, 1, 0}}, {"K", {0, 0, 0, 1}}};
  pdf.SetFont(font, PdfLib::kStyleNormal, 36, true, kCodePage);
  // Four patches of 10 mm make 40 mm, so starting 20 mm left of the middle centres the row. At y =
  // -5 mm each patch lies half below the sheet's lower edge, in the space a plate offset opens up.
  double x = osx / 2 - mm(20);
  const double y = -mm(5);
  for (const auto& p : patches) {
    set_fill(pdf, p.colour);
    pdf.Rectangle(x, y, mm(10), mm(10), PdfLib::kFill);
    // No ink at all: the letters appear white on their patches.
    pdf.SetFillColor(0, 0, 0, 0);
    const QString letter = QString::fromLatin1(p.letter);
    pdf.WriteText(x + mm(5) - pdf.GetTextWidth(letter) / 2, y, letter);
    x += mm(10);
  }
  if (!(size > 0)) return;  // as for the job description: no size, no line
  pdf.SetFont(font, PdfLib::kStyleNormal, size, true, kCodePage);
  pdf.SetFillColor(0, 0, 0, 1);
  // With size 10 the line under the patches is at -14.17 - 12 = -26.17; otherwise it is at -56.69
  // whatever the size. The font has to be set before the width is measured.
  pdf.WriteText((osx - pdf.GetTextWidth(text)) / 2, below_patches ? y - 1.2 * size : -mm(20), text);
}

void draw_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row) {
  Sides sd;
  // On the back the columns run mirrored, so column 1 gets its outer marks at the right and the
  // last column at the left. A grid of one column and one row, as the booklet writer asks for,
  // gets all four sides.
  sd.left = s.inner || (!s.back && column == 1) || (s.back && column == s.ocol);
  sd.right = s.inner || (!s.back && column == s.ocol) || (s.back && column == 1);
  sd.bottom = s.inner || row == 1;
  sd.top = s.inner || row == s.orow;
  // For an upright cell fold_v divides the height and fold_h the width. The booklet's side-by-side
  // spread sets fold_h to 1 and so gets a mark at mid-width, above and below.
  const int n_side = s.upright ? s.fold_v : s.fold_h;
  const int n_end = s.upright ? s.fold_h : s.fold_v;
  cell_marks(pdf, s, x, y, s.cw, s.ch, n_side, n_end, sd);
}

// Here the cell lies turned: its height is passed as the width, and the fold counts swap with it.
// Without inner, the left side is marked only on the back and the right side only on the front.
void draw_ac_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row) {
  Sides sd;
  sd.left = s.inner || (s.back && column == 1);
  sd.right = s.inner || (!s.back && column == s.aocol);
  sd.bottom = s.inner || row == 1;
  sd.top = s.inner || row == s.aorow;
  const int n_side = s.upright ? s.fold_h : s.fold_v;
  const int n_end = s.upright ? s.fold_v : s.fold_h;
  cell_marks(pdf, s, x, y, s.ch, s.cw, n_side, n_end, sd);
}

void draw_ar_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row) {
  Sides sd;
  sd.left = s.inner || (!s.back && column == 1) || (s.back && column == s.aocol);
  sd.right = s.inner || (!s.back && column == s.aocol) || (s.back && column == 1);
  // The bottom row gets no marks below it unless inner asks for them on all sides.
  sd.bottom = s.inner;
  sd.top = s.inner || row == s.aorow;
  const int n_side = s.upright ? s.fold_h : s.fold_v;
  const int n_end = s.upright ? s.fold_v : s.fold_h;
  cell_marks(pdf, s, x, y, s.ch, s.cw, n_side, n_end, sd);
}

void draw_opa(PdfLib& pdf, const Opa& o) {
  const double W = o.w, H = o.h, S = o.side, T = o.top, R = o.r, D = 2 * o.r;
  // Centres lie one radius in from the inset lines, so the discs touch those lines without
  // crossing them.
  const double cx[4] = {S + R, W - S - R, S + R, W - S - R};
  const double cy[4] = {T + R, T + R, H - T - R, H - T - R};
  if (o.opa) {
    if (o.white > 0) {
      pdf.SetFillColor(0, 0, 0, 0);
      // The larger white discs go down first and leave a clear ring around the black ones; drawn
      // afterwards they would cover them.
      for (int i = 0; i < 4; ++i) pdf.DrawCircle(cx[i], cy[i], R + o.white, PdfLib::kFill);
    }
    pdf.SetFillColor(0, 0, 0, 1);
    for (int i = 0; i < 4; ++i) pdf.DrawCircle(cx[i], cy[i], R, PdfLib::kFill);
  }
  if (o.lmark) {
    set_stroke(pdf, o.lmark_colour);
    const double px[4] = {S, W - S, S, W - S};
    const double py[4] = {T, T, H - T, H - T};
    const double hx[4] = {S + D, W - S - D, S + D, W - S - D};
    const double vy[4] = {T + D, T + D, H - T - D, H - T - D};
    // Two arms run from each corner towards the inside, each 2 * r long. The booklet writer passes
    // half a length as r to get arms of exactly that length.
    for (int i = 0; i < 4; ++i) {
      segment(pdf, px[i], py[i], hx[i], py[i]);
      segment(pdf, px[i], py[i], px[i], vy[i]);
    }
    pdf.StrokePath();
  }
}

}  // namespace sheet_marks
