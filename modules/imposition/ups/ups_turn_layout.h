// Geometry and page order of the work-and-turn and work-and-tumble sheets, as pure functions so
// that the writers' decisions can be checked without a window or a PDF.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ups_turn {

// Work and turn pairs a front with its back along a row; work and tumble along a column.
enum class Kind { Turn, Tumble };

// The settings of one layout, already read from the window: lengths in points.
struct LayoutInput {
  Kind kind = Kind::Turn;
  double gutter_x = 0, gutter_y = 0;
  bool cut_marks = false;
  double bleed = 0, mark_length = 0, mark_offset = 0;  // the offset keeps its sign
  bool auto_sheet = false;
  double sheet_w = 0, sheet_h = 0;
  double print_w = 0, print_h = 0;
  double size_tol = 1.0;
  bool columns_given = false, rows_given = false;
  double columns = 0, rows = 0;                     // as read, fraction included
  bool fit_page = false;
  bool scale_x_given = false, scale_y_given = false;
  double scale_x = 0, scale_y = 0;                  // points, or percent with `percent`
  bool percent = false;
  bool auto_rotate = false;
  bool left_margin_given = false, bottom_margin_given = false;
  double left_margin = 0, bottom_margin = 0;
  bool plate = false;                               // a plate setting is chosen
  double gripper = 0;                               // the plate's gripper in points
  double hand_w = 0, hand_h = 0;                    // size of the last page measured
  double page_w = 0, page_h = 0;                    // size of page 1
  int page_rotation = 0;                            // rotation of page 1
};

enum class Refusal { None, NeedCounts, SheetTooSmall };

struct Layout {
  Refusal refusal = Refusal::None;
  double ogx = 0, ogy = 0, bl = 0, bll = 0, blo = 0;
  double osx = 0, osy = 0, opx = 0, opy = 0;
  qint64 ocol = 0, orow = 0;
  bool turned_tried = false;
  qint64 rocol = 0, rorow = 0;
  QString pmode;
  double cw = 0, ch = 0, plm = 0, pbm = 0;
  double w = 0, h = 0;  // working page size
  int r = 0;            // page 1's rotation
};

Layout compute_layout(const LayoutInput& in);

// The message of a refusal, for the writer of the given kind.
QString refusal_text(Refusal refusal, Kind kind);

// Pool values appended after the n input pages so that the pool fills whole sheets of `cells`
// cells: blanks (0) or, with fill_blanks, the input's pages again from page 1.
QList<qint64> filler_entries(qint64 n, qint64 cells, bool fill_blanks);

// One entry per sheet listing, in cell-loop order, the pool indices 1..pool_size of its cells:
// each front stands in the mirror position of its back within its pair group.
QStringList sheet_entries(qint64 pool_size, qint64 groups, qint64 cells_per_group);

// Pair groups and cells per group of a sheet of ocol x orow cells.
qint64 group_count(Kind kind, qint64 ocol, qint64 orow);
qint64 group_size(Kind kind, qint64 ocol, qint64 orow);

// One cell of a sheet in the order the writer visits them.
struct Cell {
  qint64 number = 0;     // 1-based position in the sheet entry
  qint64 column = 0;     // from 1 at the left
  qint64 row = 0;        // from 1 at the bottom
  double x = 0, y = 0;   // lower left corner on the sheet
  bool back = false;
};
QList<Cell> sheet_cells(Kind kind, qint64 ocol, qint64 orow, double plm, double pbm, double cw, double ch,
                        double ogx, double ogy);

// The quarter and half turns given to a cell's page, in the order they are applied
// (counter-clockwise degrees).
QList<int> cell_turns(Kind kind, bool turned_layout, bool head, bool flip_back, bool back);
int net_turn(const QList<int>& turns);

} // namespace ups_turn
