// Step-and-repeat geometry as plain computations: output naming, page sizes, the run's lengths
// and the layout of one sheet. No window and no PDF object is involved, so every number can be
// checked on its own. All lengths are points.
#pragma once

#include <QString>
#include <optional>

// A plate length as the sheet writers use it: points to two decimals, like every other length they read.
double ups_plate_points(double points);

// The lengths of one run, read from the window once before the first sheet.
struct UpsRunInput {
  bool cut_marks = true;
  double bleed = 0, bleed_length = 0, bleed_offset = 0;  // offset keeps its sign
  double xg = 0, yg = 0;
  bool auto_size = false;       // sheet follows the pages: columns × rows of the last page
  double columns = 0, rows = 0; // numbers typed (Auto Sheet Size only)
  double last_w = 0, last_h = 0;
  double sh_wd = 0, sh_ht = 0, prt_wd = 0, prt_ht = 0;
  double size_tol = 1.0;
};

struct UpsRunLengths {
  double bl = 0, bll = 0, blo = 0;
  double ogx = 0, ogy = 0;
  double osx = 0, osy = 0;
  double opx = 0, opy = 0;
};

UpsRunLengths ups_run_lengths(const UpsRunInput& in);

// What the layout of one sheet reads. Blank fields are nullopt; lengths are already in points.
struct UpsLayoutInput {
  double page_w = 0, page_h = 0;
  double osx = 0, osy = 0, opx = 0, opy = 0;
  double bll = 0, blo = 0;
  double xg = 0, yg = 0;
  std::optional<double> columns, rows;  // the numbers typed (counts are their integer parts)
  bool fit_page = false;
  std::optional<double> scale_x, scale_y;  // points, or percentages when `percent`
  bool percent = false;
  bool auto_rotate = false;
  bool mixed = false;
  std::optional<double> left_margin, bottom_margin;
  bool plate = false;
  double gripper = 0;
  bool centre_page = false;
  bool equal_margins = false;
};

enum class UpsLayoutStop { None, NeedRowsOrColumns, SheetTooSmall };

struct UpsLayout {
  UpsLayoutStop stop = UpsLayoutStop::None;
  double w = 0, h = 0;          // size every copy is drawn at, before it is turned
  QString pmode = "p";          // "p" upright, "l" turned by a quarter
  int ocol = 0, orow = 0;
  int rocol = 0, rorow = 0;
  double cw = 0, ch = 0;
  double ogx = 0, ogy = 0;
  double plm = 0, pbm = 0;
  bool extra_columns = false, extra_rows = false;
  int aocol = 0, aorow = 0;
  qint64 total = 0;
};

// Most copies one sheet may carry; more is refused as a sheet that does not work.
constexpr qint64 kUpsMaxCells = 100000;

UpsLayout ups_layout(const UpsLayoutInput& in);

// The messages of the two stops.
QString ups_layout_message(UpsLayoutStop stop);
