// The geometry of tiling as a plain computation: for one page of a given displayed size and the
// sheet settings (points), whether it needs tiling and, if so, its sheets: row, column, where the
// page lies on each (front and back), which overlap lines each carries and where the label goes.
// No window and no PDF object is involved; the writer draws exactly what this returns.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

struct TileSettings {
  double sheet_w = 0, sheet_h = 0;  // sheet
  double print_w = 0, print_h = 0;  // print area, centred on the sheet
  double overlap = 0;               // strip neighbouring tiles share
  double info = 0;                  // strip at the print area's right kept free for the label
  bool auto_rotate = false;         // turn sheet and print area when that needs fewer sheets
};

enum class TileStop { None, NoSize, PrintLargerThanSheet, OverlapTooLarge };

// Settings that would stall the tile loop, give no tile or put part of a tile off the sheet: a
// zero sheet or print size, a print area larger than the sheet, or an overlap not smaller than
// the tile width (print width less info space) or the print height (with auto rotate also for
// the turned layout).
TileStop tile_check(const TileSettings& s);
QString tile_stop_message(TileStop stop);

// Orientation of sheet and print area; it carries from one page to the next within a file.
struct TileOrientation {
  double osx = 0, osy = 0, opx = 0, opy = 0;
};
TileOrientation tile_start_orientation(const TileSettings& s);

struct TileSheet {
  int row = 0, col = 0;      // from 1: row 1 shows the page's bottom, column 1 its left edge
  double x = 0, y = 0;       // front page's lower-left corner from the print area's corner
  double bx = 0;             // back page's x (duplex): it shows what lies behind the front; same y
  bool dash_col = false;     // dashed line at tile width − overlap (another column follows)
  bool dash_row = false;     // dashed line at print height − overlap (another row follows)
};

struct TilePageLayout {
  bool needs_tiling = false;
  TileOrientation o;         // the orientation this page is tiled in
  double plm = 0, pbm = 0;   // print area's lower-left corner on the sheet
  double tile_w = 0;         // print width less info space
  double back_left = 0;      // a back's tile area starts this far right of the print area's corner
  int cols = 0, rows = 0;    // tiles across and up (when the page needs tiling; 10^9 at most)
  double step_x = 0, step_y = 0;    // where one tile begins after the one before
  double page_w = 0;         // the page's displayed width
  double label_x = 0, label_y = 0;  // front label origin on the sheet (text runs upward)
  double back_label_x = 0;          // back label origin's x; same y
  // Sheets this page gets: fronts only; the writer adds a back to each in duplex.
  qint64 sheet_count() const { return needs_tiling ? qint64(cols) * rows : 0; }
};

// The smallest n for which n tiles of `tile` overlapping by `overlap` exceed `length` (equal is
// not enough). Breaks a tie between the two orientations as the tiling has always broken it.
int tile_count(double tile, double overlap, double length);
// The fewest tiles of `tile`, each beginning `tile − overlap` after the one before, whose last
// reaches `length`: a tile is added only where the one before ends short of the page's edge.
int tile_span(double tile, double overlap, double length);

// Lays out one page of w × h (as displayed). `state` is the orientation left by the previous page
// of the same file and is updated. Settings must have passed tile_check.
TilePageLayout tile_page_layout(double w, double h, const TileSettings& s, TileOrientation& state);
// The sheet in `row` and `col` (from 1) of a page that needs tiling.
TileSheet tile_sheet(const TilePageLayout& L, int row, int col);

// The most pages one output file may get.
constexpr qint64 kTileMaxSheets = 100000;
// Sheets written for these pages (each its w × h as displayed), the turn carried from page to
// page as the writer carries it; each front is followed by its back when `duplex`. Exact up to
// kTileMaxSheets; once past it the count stops early, somewhere above it.
qint64 tile_sheet_total(const QList<double>& w, const QList<double>& h, const TileSettings& s, bool duplex);
