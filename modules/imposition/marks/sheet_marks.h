// Sheet furniture shared by the imposition writers (step-and-repeat, work-and-turn and -tumble,
// and the later sheet writers): sheet start, job colour bar, outline, division and centre lines, side register marks,
// colour strip, side-lay gauges, job and plate descriptions with colour patches, cut and fold
// marks around cells, OPA targets and L marks.
//
// Every painter draws on the current page of the given PDF object, in the sheet frame: points,
// origin at the sheet's lower-left corner, x right, y up. They take their settings as arguments
// (already read from the window and converted to points), so each writer decides where the values
// come from. Painters leave colours, fonts and line width as noted; none of them ends a job.
#pragma once

#include <QString>

class PdfLib;

namespace sheet_marks {

// A colour as four ink fractions.
struct Cmyk {
  double c = 0, m = 0, y = 0, k = 0;
};

// CMYK text: split at each single blank; fields 1..4 read as leading numbers, missing or
// non-numeric fields (and the empty field between two blanks) read 0.
Cmyk parse_cmyk(const QString& text);

// A fixed length in millimetres as points rounded to two decimals (1 mm = 2.83, 5 mm = 14.17).
double mm(double millimetres);

// A fold count field: integer part of its leading number; 0 or less means none.
int fold_count(const QString& text);

// Replaces "[filename]", then "[date]", the second on the result of the first. For sheets that
// know no page tokens (they stay as typed).
QString replace_name_and_date(const QString& text, const QString& file_name, const QString& date);

// Replaces "[filename]", "[date]", "[page]" and "[pageof]" in this order, each on the result of
// the one before ("[pageof]" reads "<page> of <count>").
QString replace_sheet_tokens(const QString& text, const QString& file_name, const QString& date,
                             qint64 page, qint64 page_count);

// New page in DeviceCMYK, sized to the sheet, or to the plate with the sheet frame centred across
// it and raised by the plate offset (the shift lasts for the whole page).
void start_sheet(PdfLib& pdf, double osx, double osy, bool plate, double plate_w, double plate_h,
                 double plate_offset);

// Filled bar 5 mm wide along the sheet's right edge, over its full height. Leaves the fill colour.
void draw_job_colour_bar(PdfLib& pdf, double osx, double osy, const Cmyk& colour);

// The sheet's edge, stroked in the current line width. Leaves the stroke colour.
void draw_sheet_outline(PdfLib& pdf, double osx, double osy, const Cmyk& colour);

// Lines across the sheet dividing it into `columns` × `rows` equal shares, each stroked on its own.
void draw_division_lines(PdfLib& pdf, double osx, double osy, int columns, int rows, const Cmyk& colour);

// One vertical line at half the sheet's width, bottom to top (the turning writers' centre mark).
void draw_centre_line(PdfLib& pdf, double osx, double osy, const Cmyk& colour);

// Registration circles (3 mm across) with crosses, at half the sheet's height, `offset` left of
// the block's left edge and right of its right edge. Leaves stroke "1 1 1 1" and line width 0.25.
void draw_register_marks(PdfLib& pdf, double block_left, double block_right, double osy, double offset);

// Colour control strip centred across the sheet 5 mm above the block's top edge, kept within
// `margin` of the side edges. Draws through Module1::cmyk_strip on Module1::pdfo.
void draw_colour_strip(double osx, double block_top, double margin);

// Side-lay gauges straddling both side edges, 30 mm above `pbm`. Lines in `line_colour`, labels
// black 5 pt in `font`. Leaves the stroke colour at `line_colour`; restores everything else.
void draw_side_lay(PdfLib& pdf, double osx, double pbm, const Cmyk& line_colour, const QString& font);

// One line of text (tokens already replaced) written up the sheet, starting 5 mm right of
// `block_right` and 5 mm above `pbm`, black. Empty text, or a size of 0 or less, draws nothing
// and sets no font.
void draw_job_description(PdfLib& pdf, const QString& text, const QString& font, double size,
                          double block_right, double pbm);
// The same with the line `gap` points right of `block_right` (the tiling label stands 4 mm off).
void draw_job_description(PdfLib& pdf, const QString& text, const QString& font, double size,
                          double block_right, double pbm, double gap);

// C, M, Y, K patches (10 mm, white letters) centred across the sheet straddling its lower edge,
// and the description (tokens already replaced) centred 20 mm below it, or 1.2 × its size below
// the patches with `below_patches`. Empty text draws nothing; a size of 0 or less leaves out the
// description line but not the patches.
void draw_plate_description(PdfLib& pdf, double osx, const QString& text, const QString& font, double size,
                            bool below_patches = false);

// What the cut and fold marks of one sheet read.
struct CellMarks {
  double cw = 0, ch = 0;        // main-block cell; extra cells are ch wide and cw high
  double bl = 0, bll = 0, blo = 0;  // bleed, mark length, offset from the cell edge (signed)
  int ocol = 0, orow = 0;       // main block
  int aocol = 0, aorow = 0;     // extra cells of the mixed layout
  bool back = false;            // back sheet: column 1 is the rightmost
  bool upright = true;          // pmode "p"/"P"
  bool inner = false;           // marks on every side of every cell
  int fold_h = 0, fold_v = 0;   // fold counts (see fold_count)
  Cmyk colour{0, 0, 0, 1};
};

// Marks around a main-block cell whose lower-left corner is (x, y); column and row in placement
// order. Sets the stroke colour (left in force) and no line width.
void draw_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row);
// The same around an extra cell of the mixed layout's extra columns / extra rows.
void draw_ac_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row);
void draw_ar_cut_marks(PdfLib& pdf, const CellMarks& s, double x, double y, int column, int row);

// OPA targets (black dot of radius r in a white ring of width white) and/or L marks (arms 2r long)
// near the four corners of a sheet w × h, `side` from the side edges and `top` from top and bottom.
struct Opa {
  double w = 0, h = 0;
  double side = 0, top = 0;
  double r = 0, white = 0;
  bool opa = false, lmark = false;
  Cmyk lmark_colour{0, 0, 0, 1};  // stroke colour of the L marks
};
void draw_opa(PdfLib& pdf, const Opa& o);

}  // namespace sheet_marks
