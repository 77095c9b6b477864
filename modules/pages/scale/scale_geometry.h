// What the scale writer does to one page, as a plain computation: the page's size and the job's
// settings in, the output page size, where the page is drawn (once, or repeated) and the colour
// bands out. All lengths are points; nothing here reads a window or touches a PDF.
#pragma once

#include <QList>
#include <optional>

// The target of one page, resolved to points: a width, a height, or both (nullopt: not given).
// Percentages and the largest/smallest page are turned into points before they get here.
struct ScaleTarget {
  std::optional<double> width, height;
};

// The fit options as the job started with them.
struct ScaleOptions {
  bool exact_size = false;    // "Increase to Exact Size": fit inside, centred, bands in the margins
  bool crop_size = false;     // "Crop to Exact Size": cover, centred, overflow cut off
  bool stretch_size = false;  // "Stretch to size": both sides scaled separately
  bool repeat_size = false;   // "Repeat to size": whole unscaled copies along the one given side
  bool stretch_side = false;  // "Stretch Side": only the given side is stretched
  bool bands = false;         // the fill chooser shows a colour (not "None" or "White")
};

struct ScaleBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// Most copies "Repeat to size" may place on one page; more is refused (a huge width over a tiny
// page would otherwise stall the job).
constexpr long kScaleMaxCopies = 100000;

struct ScalePage {
  double w = 0, h = 0;          // the output page
  bool too_many_copies = false; // "Repeat to size" would need more than kScaleMaxCopies: nothing placed
  QList<ScaleBox> placements;   // where the page is drawn, in order (several for "Repeat to size")
  QList<ScaleBox> bands;        // colour bands, drawn before the page
};

// A selected page of pw x ph scaled to the target. With both sides given and no fit ticked the page
// is fitted inside, centred, without bands. The target must hold at least one side above 0.
ScalePage scale_page(double pw, double ph, const ScaleTarget& target, const ScaleOptions& options);

// A page outside the selection: its own size, drawn once at the origin.
ScalePage scale_unselected_page(double pw, double ph);
