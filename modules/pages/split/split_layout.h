// The split geometry: how one page is cut into parts. A pure function of the page's size, the
// rows of the parts list and the settings; no window, no PDF. Lengths are points; values typed in
// the preferred unit are converted through Module1 as the writer converts them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SplitInput {
  double W = 0, H = 0;        // the page as a viewer shows it
  QStringList rows;           // the parts list, first row first
  // Lengths (type 2) in points where a row stands for a replayed length it shows rounded; a row
  // without one is its number in the preferred unit.
  QList<std::optional<double>> row_points;
  int val_type = 0;           // 0 equal parts, 1 percentages, 2 lengths in the preferred unit
  bool horizontal = true;     // parts side by side (else one above the other)
  bool first_side = true;     // "L-R" / "B-T" ticked (else "R-L" / "T-B")
  double overlap = 0;         // o
  double margin = 0;          // m, below the content of every output page
};

struct SplitPart {
  int index = 0;              // i, 1-based row
  bool written = false;       // false: dropped ("-" row) or of no size
  double size = 0;            // s, along the split
  double page_w = 0, page_h = 0;  // the output page
  double x = 0, y = 0;        // where the page's lower-left corner is placed on it
};

struct SplitPlan {
  QList<SplitPart> parts;
  int remainder_row = -1;     // the "?" / "-?" row, -1 when none
  QString remainder_text;     // what that row reads while the page is split
};

SplitPlan split_plan(const SplitInput& in);

// An unselected page copied whole, above the margin.
SplitPart split_whole(double W, double H, double margin);
// A cover spread's half: the right half (front, the first output page) or the left half (back, the last).
SplitPart split_cover(double W, double H, double margin, bool front);

// The percentage check: empty when the rows cover 100 %, else the warning.
QString split_percent_warning(const QStringList& rows);

// The sum of the rows as the warning writes it: 30, 120, 99.5.
double split_row_sum(const QStringList& rows);
