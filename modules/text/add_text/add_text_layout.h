// What the text stamping writer works out, as pure functions (no window, no PDF): the page plan,
// the stamp text, its position and style, line widths and the gradient segments.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace add_text_layout {

// Limits that keep a mistyped field from stalling a job or filling the disk.
constexpr int kMaxQuantity = 100000;
constexpr int kMaxDigits = 100;

// The number a text begins with, cut toward zero, kept inside the int range.
int whole_number(const QString& text);

// The lines of a data file's bytes: UTF-16 with its BOM, else UTF-8 (BOM dropped), else
// Windows-1252; lines end at CR, LF or CR LF, and a final line end adds no record. False, with
// the reason, for bytes that are no text (NUL bytes outside UTF-16, broken UTF-16).
bool decode_data_file(const QByteArray& raw, QStringList& lines, QString& reason);

// ---- Which pages are copied, stamped and numbered how
struct plan_input {
  bool selected = false;     // "Selected" is on
  QString pg_no;             // the page selection as typed
  QString pg_qty;            // the quantity as typed
  QString num_start;         // the start number as typed
  QString digits;            // "Min. Digits" as typed
  bool only_selected = false;
  int page_count = 0;        // pages of the input
};
struct plan_page {
  int input_page = 0;        // 1-based page of the input copied onto this output page
  bool stamped = false;
  int page_no = 0;           // the number printed on it (when stamped)
};
struct page_plan {
  QString error;             // a refusal to show (the job then writes nothing)
  bool quantity_mode = false;
  double total = 0;          // the page total shown after " of "
  QList<plan_page> pages;    // one per output page, in order
};
page_plan plan_pages(const plan_input& in);

// ---- The stamp text
struct compose_input {
  QString prefix, suffix, num_start, digits, field, d_page;
  bool of_pages = false;
  const QStringList* filedata = nullptr;
  const QList<int>* filepage = nullptr;
};
// The text for one stamped page. By-page records are those whose page is `input_page`; in-order
// records are taken from `record_index`, which advances.
QString compose_stamp(const compose_input& in, int page_no, double total, int input_page, int& record_index);

// ---- Position and font
// A position field as the writer reads it: its length in points and whether it was typed with a
// leading "-" (which measures from the far edge, "-0" included).
struct length_text {
  bool empty = true;
  double pts = 0;
  bool minus = false;
};
struct stamp_place {
  double x = 0, y = 0;
  QString align;
};
// page_index is the 1-based position of the output page (even pages mirror with "Right,Left"
// or "Bottom,Top").
stamp_place place_stamp(const length_text& px, const length_text& py, const QString& pg_no, const QString& align,
                        int page_index, double W, double H);
// The layer's style code for "Normal", "Bold", "Italic" or "BoldItalic" (any case); another text keeps
// `previous`.
int64_t style_code(const QString& font_type, int64_t previous);

// Width of a line of `pieces` pieces (its characters, or the clusters of a shaped line: see
// PdfLib::GetTextPieces): k × pieces with a kern step, else the pieces' widths at sizes growing in
// typed order (the whole line's width when there is no growth). `width(piece, size)` measures the
// piece typed at that place, piece -1 the whole line.
double line_width(int pieces, bool kern, double k, double size, double growth,
                  const std::function<double(int, double)>& width);
// The size of each piece in typed order: size, then each one growth larger.
QList<double> piece_sizes(int pieces, double size, double growth);

// ---- Gradients
// The CMYK components of a colour text: fields 1 to 4 split at single blanks, missing ones 0.
std::array<double, 4> read_cmyk(const QString& text);
// The integer components (0..255 for fractions 0..1) a shading colour is packed from.
std::array<int, 4> pack_components(const QString& text);

struct axis {
  double x1 = 0, y1 = 0, ex = 0, ey = 0;  // start and extent
};
// The linear gradient's axis for a line anchored at (x, y): along the baseline for "0" and "180",
// else across it from the descender line over one font size. `depth` is the descent as a
// positive depth below the baseline.
axis linear_axis(const QString& ang_rad, const QString& align, double x, double y, double W, double theta,
                 double size, double depth);

struct stop_row {
  QString color, loc;
};
struct segment {
  bool radial = false;
  double sx = 0, sy = 0, r1 = 0, ex = 0, ey = 0, r2 = 0;
  std::array<int, 4> c1{}, c2{};
  bool extend1 = false, extend2 = false;
};
QList<segment> linear_segments(const QList<stop_row>& rows, const QString& ang_rad, const axis& a);
// Centre of a radial gradient: the middle of the line's baseline.
void radial_centre(const QString& align, double x, double y, double W, double theta, double& cx, double& cy);
QList<segment> radial_segments(const QList<stop_row>& rows, double cx, double cy, double W);

} // namespace add_text_layout
