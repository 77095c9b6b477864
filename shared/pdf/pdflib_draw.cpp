// PdfLib: paths, colour, transformations, shadings and opacity.
#include "shared/pdf/pdflib_impl.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <utility>

using namespace std::string_view_literals;  // literals appended without measuring them

using pdfimpl::Mat;
using pdfimpl::num;

namespace {

// NaN and either infinity become 0, so a broken colour or opacity value writes as 0; even plus
// infinity does not become 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// Callers test their numbers here before appending anything, because PDF has no way to write NaN
// or infinity and one such value would spoil the content stream.
bool finite(std::initializer_list<double> vs) {
  for (double v : vs)
    if (!std::isfinite(v)) return false;
  return true;
}

// Exact values at quarter turns, so no 6e-17 reaches the file.
void cos_sin(double degrees, double& c, double& s) {
  // fmod keeps the sign of its first argument, so a negative angle needs a full turn added before
  // it is compared: -90 stays -90, becomes 270, and gives c = 0 and s = -1.
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0) { c = 1; s = 0; }
  else if (r == 90) { c = 0; s = 1; }
  else if (r == 180) { c = -1; s = 0; }
  else if (r == 270) { c = 0; s = -1; }
  else {
    double rad = degrees * M_PI / 180.0;
    c = std::cos(rad);
    s = std::sin(rad);
  }
}

// The four values of a colour, each within 0 and 1, as the content writes them.
void append_cmyk(std::string& s, double c, double m, double y, double k) {
  for (double v : {c, m, y}) {
    pdfimpl::append_num(s, clamp01(v));
    s += ' ';
  }
  // The last value has no space after it; an operator appended next brings its own, as " k\n" does
  // in SetFillColor.
  pdfimpl::append_num(s, clamp01(k));
}

std::string cmyk_ops(double c, double m, double y, double k) {
  std::string s;
  append_cmyk(s, c, m, y, k);
  return s;
}

// The reverse of PdfLib::CMYK: cyan sits in the top byte and black in the lowest. 0xFF000080 gives
// c = 1, m = y = 0 and k = 128 / 255, about 0.502.
void unpack(uint32_t v, double& c, double& m, double& y, double& k) {
  c = ((v >> 24) & 0xFF) / 255.0;
  m = ((v >> 16) & 0xFF) / 255.0;
  y = ((v >> 8) & 0xFF) / 255.0;
  k = (v & 0xFF) / 255.0;
}

}  // namespace

// ---- What the page has painted ----------------------------------------------------------------

void PdfLib::Impl::note_tracking() {
  // Boxes are recorded only while an import, or a file some template still refers to, has
  // grouped_pages set. With tracking off, painting merely sets painted_untracked, and
  // painted_beneath then answers kUnknown.
  track_paint = false;
  // Files closed while their templates are still placed count as open.
  for (const auto& [handle, f] : imports) track_paint = track_paint || f->grouped_pages;
  for (const Template& t : templates) track_paint = track_paint || (t.file && t.file->grouped_pages);
}

// The current path is whatever lies in subpaths from kept_subpaths on; earlier entries belong to
// paints waiting in pending_paint. When the two counts are equal the path has no subpath yet, and
// back() would change one that is already painted. A curved mark, once set, is not taken off here.
void PdfLib::Impl::path_close(bool curved) {
  if (!track_paint || !path_started || subpaths.size() == kept_subpaths) return;
  subpaths.back().closed = true;
  subpaths.back().curved = subpaths.back().curved || curved;
}

namespace {

// Needs at least one point, since the box starts as the first point; callers skip empty subpaths.
PdfRect extent(std::span<const std::pair<double, double>> points) {
  PdfRect r{points[0].first, points[0].second, points[0].first, points[0].second};
  for (auto [x, y] : points) {
    r.Left = std::min(r.Left, x), r.Right = std::max(r.Right, x);
    r.Bottom = std::min(r.Bottom, y), r.Top = std::max(r.Top, y);
  }
  return r;
}

PdfRect grown(PdfRect r, double by) { return PdfRect{r.Left - by, r.Bottom - by, r.Right + by, r.Top + by}; }

// The part of a within b (Left above Right where they do not meet), and the box round both.
PdfRect within(const PdfRect& a, const PdfRect& b) {
  return PdfRect{std::max(a.Left, b.Left), std::max(a.Bottom, b.Bottom), std::min(a.Right, b.Right),
                 std::min(a.Top, b.Top)};
}
PdfRect joined(const PdfRect& a, const PdfRect& b) {
  return PdfRect{std::min(a.Left, b.Left), std::min(a.Bottom, b.Bottom), std::max(a.Right, b.Right),
                 std::max(a.Top, b.Top)};
}

}  // namespace

// The box and clip_area must be in the same coordinates. The clip comes as an argument because a
// pending paint is measured later, when the current clip may be another one. A box of no width or
// height is kept: a level or upright line measured without its thickness still counts.
void PdfLib::Impl::add_painted(PdfRect r, bool clip, const PdfRect& clip_area) {
  if (clip) {
    r = within(r, clip_area);
    if (r.Left > r.Right || r.Bottom > r.Top) return;  // clipped away
  }
  // A sheet of many marks keeps its boxes; past a bound, neighbours in the order drawn (most often
  // parts of one mark) share a box.
  constexpr size_t kMostBoxes = 4096;
  // Pairs are joined in place, which works because the write position n never passes the read
  // position i; with an odd number the last box moves down alone. 4096 boxes become 2048. A joined
  // box may take in bare ground between its two, so paint can be overstated but is not lost.
  if (painted.size() >= kMostBoxes) {
    size_t n = 0;
    for (size_t i = 0; i < painted.size(); i += 2, ++n) {
      painted[n] = i + 1 < painted.size() ? joined(painted[i], painted[i + 1]) : painted[i];
    }
    painted.resize(n);
  }
  painted.push_back(r);
}

// Call this after the path's operators have gone to the content: it ends the current path and
// works from the recorded subpaths, not from the path's text, which callers have already cleared.
void PdfLib::Impl::path_painted(bool stroke) {
  if (!track_paint) {
    painted_untracked = true;
    return;
  }
  if (!path_started) return;
  path_started = false;
  // Half the line on each side, at no less than the largest scale the matrix gives it.
  const double scale = std::max(std::fabs(ctm.a) + std::fabs(ctm.b), std::fabs(ctm.c) + std::fabs(ctm.d));
  const double half = std::max(line_width, 0.0) * scale * 0.5;
  if (!paper_groups.empty()) {
    // Pending paths are measured before this one, so the boxes stay in the order drawn, which the
    // joining of neighbours in add_painted counts on.
    measure_pending_paths();
    measure_paint(subpaths.data() + kept_subpaths, subpaths.size() - kept_subpaths, path_points.data(), half, stroke,
                  clipped, clip_box);
    drop_pending_paint();
    return;
  }
  // No page over the paper yet: kept where it was built (a bounded number of paths a page) until
  // one is.
  pending_paint.push_back(PendingPaint{kept_subpaths, static_cast<uint32_t>(subpaths.size() - kept_subpaths), half,
                                       stroke, clipped, clip_box});
  // Moving both marks past this path makes the next one start behind it in the same buffers. The
  // entry just pushed holds its own half width and clip, since the matrix, line width and clip may
  // all change before it is measured.
  kept_subpaths = static_cast<uint32_t>(subpaths.size());
  kept_points = static_cast<uint32_t>(path_points.size());
  constexpr size_t kMostPending = 4096;
  if (pending_paint.size() >= kMostPending) measure_pending();
}

// Empties only the list of paints. The subpaths and points stay, because the caller may still have
// a path in the same buffers: path_painted measures its own right after this.
void PdfLib::Impl::measure_pending_paths() {
  for (const PendingPaint& p : pending_paint)
    measure_paint(subpaths.data() + p.first, p.count, path_points.data(), p.half, p.stroke, p.clipped, p.clip_box);
  pending_paint.clear();
}

void PdfLib::Impl::measure_pending() {
  measure_pending_paths();
  // The buffer begins again unless a path is being built in it.
  if (!path_started) drop_pending_paint();
}

// The points, half and clip_area all have to be in one coordinate system; nothing is transformed
// here. A filled or curved subpath gives one box, while a stroked one with straight sides gives a
// box for each segment and more for sharp corners.
void PdfLib::Impl::measure_paint(const SubPath* sps, size_t count, const std::pair<double, double>* points,
                                 double half, bool stroke, bool clip, const PdfRect& clip_area) {
  auto add_painted = [&](PdfRect r) { this->add_painted(r, clip, clip_area); };
  for (const SubPath& sp : std::span<const SubPath>(sps, count)) {
    const std::span<const std::pair<double, double>> p(points + sp.first, sp.count);
    if (p.empty()) continue;
    if (!stroke || sp.curved) {
      add_painted(grown(extent(p), stroke ? half : 0));
      continue;
    }
    // Each segment as far as the line reaches across it and past its ends (a cap, a join of a
    // quarter turn or a bevel); a sharper join as far as its miter (the layer leaves the miter
    // limit at 10).
    const size_t n = p.size();
    // A closed subpath of more than two points has one more segment, from the last point back to
    // the first. With two points the closing segment would only retrace the first. The empty check
    // above keeps n - 1 from wrapping below zero.
    const size_t segments = sp.closed && n > 2 ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      // Boxing segments one by one leaves the inside of a frame bare: for a stroked square from 0
      // to 100 with half = 1, the bottom side gives (-1, -1) to (101, 1), and the middle of the
      // square is in none of the four boxes.
      const std::pair<double, double> ends[2] = {p[i], p[(i + 1) % n]};
      add_painted(grown(extent(ends), half));
    }
    // A lone point has no segment, so the loop above gave it no box; it counts as a dot of the
    // line's width.
    if (n == 1) add_painted(grown(extent(p), half));
    for (size_t i = 0; i < n; ++i) {
      // The two ends of an open subpath have caps, not joins, and the segment boxes already reach
      // past them. In a closed one the indexes below wrap round, so its first and last points are
      // corners too.
      if (!sp.closed && (i == 0 || i + 1 == n)) continue;
      const auto prev = p[(i + n - 1) % n], at = p[i], next = p[(i + 1) % n];
      double ix = at.first - prev.first, iy = at.second - prev.second;
      double ox = next.first - at.first, oy = next.second - at.second;
      const double li = std::hypot(ix, iy), lo = std::hypot(ox, oy);
      // Repeated points make a segment without length or direction, and scaling it to unit length
      // would divide by zero.
      if (li <= 0 || lo <= 0) continue;
      ix /= li, iy /= li, ox /= lo, oy /= lo;
      // The miter's length over the line's width is 1 / sin(half the angle between the segments);
      // its tip lies that far out along the bisector, past the square round the corner unless the
      // segments are upright and level.
      const double sine = std::hypot(ix + ox, iy + oy) / 2;
      // The unit vectors in and out are subtracted to point at the outside of the corner. Going
      // right and then up, (1, 0) - (0, 1) = (1, -1), down and to the right. There sine is 0.707,
      // so with half = 1 the reach is 1.414 and the tip lies at (1, -1) from the corner, just on
      // the square's own corner, and needs no box of its own.
      const double bx = ix - ox, by = iy - oy, lb = std::hypot(bx, by);
      // A line running straight on has lb = 0 and no corner. One that doubles back has sine = 0,
      // and leaving here also keeps the next line from dividing by it. A 60 degree corner has sine
      // 0.5 and a tip 2 * half away.
      if (sine * 10 < 1 || lb <= 0) continue;  // beveled
      const double reach = half / sine;
      PdfRect corner = grown(extent({&at, 1}), half);
      const double tx = at.first + bx / lb * reach, ty = at.second + by / lb * reach;
      if (tx >= corner.Left && tx <= corner.Right && ty >= corner.Bottom && ty <= corner.Top) continue;
      corner = PdfRect{std::min(corner.Left, tx), std::min(corner.Bottom, ty), std::max(corner.Right, tx),
                       std::max(corner.Top, ty)};
      add_painted(corner);
    }
  }
}

void PdfLib::Impl::path_clips() {
  if (!track_paint || !path_started) return;
  path_started = false;
  PdfRect r{0, 0, 0, 0};
  bool first = true;
  for (const SubPath& sp : std::span<const SubPath>(subpaths).subspan(kept_subpaths)) {
    if (sp.count == 0) continue;
    const PdfRect e = extent({path_points.data() + sp.first, sp.count});
    r = first ? e : joined(r, e);
    first = false;
  }
  clear_subpaths();
  if (first) return;
  // A new clip can only narrow the one in force, so the boxes are intersected; the wider clip
  // comes back through RestoreGraphicState. The box round the path stands for its shape, so a
  // round or slanted clip is taken as larger than it is. A path without points leaves the clip as
  // it was.
  clip_box = clipped ? within(r, clip_box) : r;
  clipped = true;
}

PdfRect PdfLib::Impl::page_space_box(double x0, double y0, double x1, double y1) const {
  std::pair<double, double> corners[4];
  int i = 0;
  // All four corners are needed because the matrix may turn the box: a unit square turned 45
  // degrees reaches from -0.707 to 0.707 across and from 0 to 1.414 up, which its two opposite
  // corners alone would not show.
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    ctm.apply(x, y, corners[i].first, corners[i].second);
    ++i;
  }
  return extent(corners);
}

void PdfLib::Impl::box_painted(double x0, double y0, double x1, double y1) {
  if (!track_paint) {
    painted_untracked = true;
    return;
  }
  // As the filled path of its four corners, without building one.
  path_started = false;
  clear_subpaths();
  add_painted(page_space_box(x0, y0, x1, y1));
}

void PdfLib::Impl::paint_everywhere() {
  if (!track_paint) {
    painted_untracked = true;
    return;
  }
  // Without a clip there is no box to record, so the flag stands for the whole page and
  // painted_beneath stops giving boxes.
  if (clipped)
    add_painted(clip_box);
  else
    painted_everywhere = true;
}

PdfLib::Impl::Beneath PdfLib::Impl::painted_beneath(double x0, double y0, double x1, double y1, PdfRect& shown,
                                                     std::vector<PdfRect>& under) {
  under.clear();
  // On kUnknown the caller gets an empty under and an untouched shown, so neither may be used.
  if (painted_everywhere || painted_untracked || page_edit) return Beneath::kUnknown;
  // Paints still pending are not in painted yet; reading the list without this would report them
  // as bare paper.
  measure_pending();
  // Only what shows of the page within the clip covers anything.
  shown = page_space_box(x0, y0, x1, y1);
  if (clipped) shown = within(shown, clip_box);
  // Boxes that only touch the page's edge do not lie beneath it. What does is kept from the paper
  // by half a point more: a RIP paints every pixel a shape touches, so paper reaching the paint's
  // edge would cover the pixel the paint shares with it (at 72 dpi, all of a 1 point line half
  // under the page), and a viewer's smoothing would pale it.
  constexpr double kTouch = 0.01, kKeepOff = 0.5;
  // With the shown box ending at 100 on the right, a mark starting at 99.995 only touches it and
  // is left out. One starting at 99 counts, and its box is widened to start at 98.5 and cut off at
  // 100.
  for (const PdfRect& b : painted)
    if (b.Left < shown.Right - kTouch && b.Right > shown.Left + kTouch && b.Bottom < shown.Top - kTouch &&
        b.Top > shown.Bottom + kTouch)
      under.push_back(within(grown(b, kKeepOff), shown));
  return under.empty() ? Beneath::kBare : Beneath::kPart;
}

// ---- Paths -------------------------------------------------------------------------------

bool PdfLib::MoveTo(double x, double y) {
  if (!d->need_page("MoveTo") || !finite({x, y})) return false;
  pdfimpl::append_num(d->path, x);
  d->path += ' ';
  pdfimpl::append_num(d->path, y);
  d->path += " m\n"sv;
  // The path is kept twice: as text for the content and as points for measuring what it paints.
  // The last argument begins a new subpath.
  d->path_point(x, y, true);
  return true;
}

// A path has to begin with MoveTo or a shape first, since PDF does not let it start with a line;
// that order is left to the caller.
bool PdfLib::LineTo(double x, double y) {
  if (!d->need_page("LineTo") || !finite({x, y})) return false;
  pdfimpl::append_num(d->path, x);
  d->path += ' ';
  pdfimpl::append_num(d->path, y);
  d->path += " l\n"sv;
  d->path_point(x, y);
  return true;
}

bool PdfLib::StrokePath() {
  if (!d->need_page("StrokePath") || d->path.empty()) return false;
  // PDF allows no path operators within a text object, so the text is ended before the path's
  // operators are appended.
  d->close_text();
  d->content += d->path;
  d->content += "S\n"sv;
  d->path.clear();
  d->path_painted(true);
  return true;
}

static bool paint(PdfLib::Impl& d, int mode) {
  switch (mode) {
    case PdfLib::kFill:
      d.close_text();
      d.content += d.path;
      d.content += "f\n"sv;
      d.path.clear();
      d.path_painted(false);
      return true;
    case PdfLib::kStroke:
      d.close_text();
      d.content += d.path;
      d.content += "S\n"sv;
      d.path.clear();
      d.path_painted(true);
      return true;
    case PdfLib::kNoFill:
      // The path's text and points both stay, so several shapes can be gathered before one
      // ClipPath or StrokePath uses them together.
      return true;  // kept for ClipPath
  }
  d.path.clear();
  d.path_started = false;
  d.error = QStringLiteral("unknown painting mode %1").arg(mode);
  return false;
}

bool PdfLib::Rectangle(double x, double y, double w, double h, int mode) {
  if (!d->need_page("Rectangle") || !finite({x, y, w, h})) return false;
  // The mode is checked before the path is touched, so a refused call leaves a path under
  // construction as it was.
  if (mode != kFill && mode != kStroke && mode != kNoFill) return false;
  for (double v : {x, y, w, h}) {
    pdfimpl::append_num(d->path, v);
    d->path += ' ';
  }
  d->path += "re\n"sv;
  // The same four corners as the re operator draws, recorded as one closed subpath so that a
  // stroke is measured side by side. A negative width or height is fine, as extent sorts the
  // edges.
  d->path_point(x, y, true);
  d->path_point(x + w, y);
  d->path_point(x + w, y + h);
  d->path_point(x, y + h);
  d->path_close();
  return paint(*d, mode);
}

bool PdfLib::DrawCircle(double x, double y, double r, int mode) {
  if (!d->need_page("DrawCircle") || !finite({x, y, r}) || r <= 0) return false;
  if (mode != kFill && mode != kStroke && mode != kNoFill) return false;
  // Each quarter is one Bézier curve whose control points lie k along the tangent from its ends,
  // the usual close fit to a circle. For r = 10, k is about 5.52.
  const double k = 0.5522847498 * r;
  auto p = [](double a, double b) { return num(a) + " " + num(b) + " "; };
  std::string s = p(x + r, y) + "m\n";
  s += p(x + r, y + k) + p(x + k, y + r) + p(x, y + r) + "c\n";
  s += p(x - k, y + r) + p(x - r, y + k) + p(x - r, y) + "c\n";
  s += p(x - r, y - k) + p(x - k, y - r) + p(x, y - r) + "c\n";
  s += p(x + k, y - r) + p(x + r, y - k) + p(x + r, y) + "c\nh\n";
  d->path += s;
  d->path_point(x - r, y - r, true);
  d->path_point(x + r, y + r);
  d->path_close(true);
  return paint(*d, mode);
}

bool PdfLib::ClipPath(int clip_mode, int fill_mode) {
  if (!d->need_page("ClipPath") || d->path.empty()) return false;
  d->close_text();
  d->content += d->path;
  // Mode 0 clips by the even-odd rule, any other by the nonzero winding rule; n then ends the path
  // without painting it.
  d->content += clip_mode == 0 ? "W* n\n" : "W n\n";
  d->path.clear();
  d->path_clips();
  // path_clips returns early when tracking is off, before it resets this flag, so it is cleared
  // here for both cases.
  d->path_started = false;
  return true;
}

bool PdfLib::SetLineWidth(double w) {
  if (!d->need_page("SetLineWidth") || !finite({w}) || w < 0) return false;
  pdfimpl::append_num(d->content, w);
  d->content += " w\n"sv;
  // The flag tells initial_state which settings have to be put back to PDF's defaults. The width
  // itself is also remembered, because path_painted needs it to measure strokes.
  d->gs_changed |= Impl::kGsLineWidth;
  d->line_width = w;
  return true;
}

bool PdfLib::SetLineDashPattern(const QString& dash, double phase) {
  if (!d->need_page("SetLineDashPattern") || !finite({phase})) return false;
  // A job sets the same pattern on every sheet: the last one read is kept.
  static QString known_dash;
  static std::string known_arr;
  static bool known = false;
  // The pattern's operator written straight into the content.
  auto put = [this, phase](const std::string& arr) {
    std::string& c = d->content;
    c += '[';
    c += arr;
    c += "] "sv;
    // An empty array means a solid line, for which the phase has no use, so 0 is written.
    pdfimpl::append_num(c, arr.empty() ? 0 : phase);
    c += " d\n"sv;
    d->gs_changed |= Impl::kGsDash;
  };
  // Only the text of the pattern is compared. The phase is not part of what is kept and is written
  // anew by each call, so one pattern with two phases still comes out right.
  if (known && dash == known_dash) {
    put(known_arr);
    return true;
  }
  std::string arr;
  double total = 0;
  // Made once: compiling the expression for every call was a quarter of a tiling job's time.
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  const QStringList parts = dash.split(separators, Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    bool ok = false;
    double v = part.toDouble(&ok);
    if (!ok || v < 0 || !std::isfinite(v)) {
      d->error = QStringLiteral("invalid dash pattern");
      return false;
    }
    total += v;
    if (!arr.empty()) arr += ' ';
    arr += num(v);
  }
  if (total == 0) arr.clear();  // all-zero dashes are invalid: a solid line
  // Remembered only once the whole pattern has been read: an invalid one returns above, with the
  // content and the last good pattern unchanged. "3, 2" is kept as "3 2".
  known_dash = dash;
  known_arr = arr;
  known = true;
  put(arr);
  return true;
}

// ---- Colour ------------------------------------------------------------------------------

bool PdfLib::SetColorSpace(int space) {
  d->color_space = space;
  return true;
}

int PdfLib::GetColorSpace() const { return d->color_space; }

uint32_t PdfLib::CMYK(int c, int m, int y, int k) {
  // Clamping keeps a value inside its own byte: 300 becomes 255 instead of spilling into the ink
  // above it, and a negative value becomes 0.
  auto b = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (b(c) << 24) | (b(m) << 16) | (b(y) << 8) | b(k);
}

bool PdfLib::SetFillColor(uint32_t cmyk) {
  double c, m, y, k;
  unpack(cmyk, c, m, y, k);
  return SetFillColor(c, m, y, k);
}

bool PdfLib::SetStrokeColor(uint32_t cmyk) {
  double c, m, y, k;
  unpack(cmyk, c, m, y, k);
  return SetStrokeColor(c, m, y, k);
}

// The colour operator op with the four values, written straight into the content.
static void put_cmyk(PdfLib::Impl& d, double c, double m, double y, double k, std::string_view op, unsigned change) {
  append_cmyk(d.content, c, m, y, k);
  d.content += op;
  d.gs_changed |= change;
}

bool PdfLib::SetFillColor(double c, double m, double y, double k) {
  if (!d->need_page("SetFillColor")) return false;
  put_cmyk(*d, c, m, y, k, " k\n", Impl::kGsFill);
  return true;
}

bool PdfLib::SetStrokeColor(double c, double m, double y, double k) {
  if (!d->need_page("SetStrokeColor")) return false;
  put_cmyk(*d, c, m, y, k, " K\n", Impl::kGsStroke);
  return true;
}

// ---- Transformations -----------------------------------------------------------------------

static bool concat(PdfLib::Impl& d, const Mat& m, const char* op) {
  if (!d.need_page(op)) return false;
  if (!finite({m.a, m.b, m.c, m.d, m.e, m.f})) return false;
  d.close_text();
  d.drop_path(op);
  std::string& c = d.content;
  // An exact comparison is enough, because TranslateCoords passes literal ones and zeros and
  // cos_sin returns exact values for a turn of 0 or 360 degrees.
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
    c += "1 0 0 1 "sv;  // a move, as append_num writes its four
  } else {
    pdfimpl::append_num(c, m.a, 6);
    c += ' ';
    pdfimpl::append_num(c, m.b, 6);
    c += ' ';
    pdfimpl::append_num(c, m.c, 6);
    c += ' ';
    pdfimpl::append_num(c, m.d, 6);
    c += ' ';
  }
  pdfimpl::append_num(c, m.e);
  c += ' ';
  pdfimpl::append_num(c, m.f);
  c += " cm\n"sv;
  // Mirrors what cm does in the PDF: the new matrix acts first and the earlier ones after it, so a
  // move by 10 under a scale of 2 shifts things by 20 on the page. The measuring and ApplyShading
  // rely on ctm matching the content written.
  d.ctm = m.times(d.ctm);
  return true;
}

bool PdfLib::SaveGraphicState() {
  if (!d->need_page("SaveGraphicState")) return false;
  d->close_text();
  d->drop_path("SaveGraphicState");
  d->put("q\n");
  // The four stacks and q_depth move together, and RestoreGraphicState takes back the same set. A
  // setting newly tracked as part of the graphics state needs a push here and a pop there.
  d->ctm_stack.push_back(d->ctm);
  d->gs_stack.push_back(d->gs_changed);
  d->line_width_stack.push_back(d->line_width);
  d->clip_stack.emplace_back(d->clipped, d->clip_box);
  ++d->q_depth;
  return true;
}

bool PdfLib::RestoreGraphicState() {
  // A depth of 0 means the stacks hold nothing saved here; the test keeps back() off an empty
  // stack and an unmatched Q out of the content.
  if (!d->need_page("RestoreGraphicState") || d->q_depth == 0) return false;
  d->close_text();
  d->drop_path("RestoreGraphicState");
  d->put("Q\n");
  d->ctm = d->ctm_stack.back();
  d->ctm_stack.pop_back();
  // Q undoes the settings made since the matching q, so their flags go back as well and
  // initial_state does not reset them needlessly.
  d->gs_changed = d->gs_stack.back();
  d->gs_stack.pop_back();
  d->line_width = d->line_width_stack.back();
  d->line_width_stack.pop_back();
  std::tie(d->clipped, d->clip_box) = d->clip_stack.back();
  d->clip_stack.pop_back();
  --d->q_depth;
  return true;
}

bool PdfLib::TranslateCoords(double x, double y) {
  return concat(*d, Mat{1, 0, 0, 1, x, y}, "TranslateCoords");
}

// Moves the origin to the given point and turns the axes about it, counterclockwise for positive
// degrees. At 90 the matrix is 0 1 -1 0, so (1, 0) lands one unit above the new origin. An angle
// that is NaN or infinite yields NaN factors, which concat refuses.
bool PdfLib::RotateCoords(double degrees, double origin_x, double origin_y) {
  double c, s;
  cos_sin(degrees, c, s);
  return concat(*d, Mat{c, s, -s, c, origin_x, origin_y}, "RotateCoords");
}

bool PdfLib::SetMatrix(const PdfMatrix& m) {
  return concat(*d, Mat{m.a, m.b, m.c, m.d, m.x, m.y}, "SetMatrix");
}

// ---- Shadings and opacity ------------------------------------------------------------------

static int add_shading(PdfLib::Impl& d, int type, const std::string& coords, uint32_t c1, uint32_t c2,
                       bool e1, bool e2) {
  if (!d.out) {
    d.error = QStringLiteral("no output document");
    return -1;
  }
  double a[4], b[4];
  unpack(c1, a[0], a[1], a[2], a[3]);
  unpack(c2, b[0], b[1], b[2], b[3]);
  // One function of exponent 1 blends the colours in a straight line: halfway along, each ink is
  // the mean of its two values. The handle returned is the index in shadings.
  std::string s = "<< /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceCMYK /Coords [" + coords +
                  "] /Function << /FunctionType 2 /Domain [0 1] /C0 [" + cmyk_ops(a[0], a[1], a[2], a[3]) +
                  "] /C1 [" + cmyk_ops(b[0], b[1], b[2], b[3]) + "] /N 1 >> /Extend [" +
                  (e1 ? "true" : "false") + " " + (e2 ? "true" : "false") + "] >>";
  d.shadings.push_back(d.out->makeIndirectObject(QPDFObjectHandle::parse(s)));
  return static_cast<int>(d.shadings.size()) - 1;
}

int PdfLib::CreateAxialShading(double sx, double sy, double ex, double ey, double, uint32_t color1,
                               uint32_t color2, bool extend1, bool extend2) {
  return pdf_guard(*d, -1, [&] {
    if (!finite({sx, sy, ex, ey})) return -1;
    return add_shading(*d, 2, num(sx) + " " + num(sy) + " " + num(ex) + " " + num(ey), color1, color2, extend1,
                       extend2);
  });
}

int PdfLib::CreateRadialShading(double sx, double sy, double r1, double ex, double ey, double r2, double,
                                uint32_t color1, uint32_t color2, bool extend1, bool extend2) {
  return pdf_guard(*d, -1, [&] {
    if (!finite({sx, sy, r1, ex, ey, r2})) return -1;
    // PDF requires radii of at least 0, so a negative one becomes a point rather than an error.
    r1 = std::max(0.0, r1);
    r2 = std::max(0.0, r2);
    return add_shading(*d, 3,
                       num(sx) + " " + num(sy) + " " + num(r1) + " " + num(ex) + " " + num(ey) + " " + num(r2),
                       color1, color2, extend1, extend2);
  });
}

bool PdfLib::ApplyShading(int handle) {
  return pdf_guard(*d, false, [&] {
    if (!d->need_page("ApplyShading")) return false;
    if (handle < 0 || handle >= static_cast<int>(d->shadings.size())) return false;
    Mat inv;
    // The shading's coordinates are meant for the untransformed page, so the current matrix is
    // cancelled by its inverse; under a scale of 2 a factor of 0.5 is written. A matrix that
    // flattens everything has no inverse, and the call fails before it writes to the content.
    if (!d->ctm.invert(inv)) return false;
    // The clip of text drawn in a clip mode takes effect at ET.
    d->close_text();
    d->drop_path("ApplyShading");
    QPDFObjectHandle sh = d->shadings[handle];
    std::string name = "/Vs" + std::to_string(sh.getObjectID());
    d->add_resource("/Shading", name, sh);
    d->paint_everywhere();  // as far as the clip reaches
    // The q and Q confine the inverse matrix to this one operator, which is why ctm is not changed
    // and no state is pushed for it.
    d->put("q " + num(inv.a, 6) + " " + num(inv.b, 6) + " " + num(inv.c, 6) + " " + num(inv.d, 6) + " " +
            num(inv.e) + " " + num(inv.f) + " cm " + name + " sh Q\n");
    return true;
  });
}

bool PdfLib::SetUseTransparency(bool) { return true; }

// Returns the operators that put the settings marked in gs_changed back to PDF's initial values,
// or nothing when none is marked. The flags themselves are not cleared here.
std::string PdfLib::Impl::initial_state() {
  if (gs_changed == 0) return std::string();
  std::string s;
  if (gs_changed & kGsFill) s += "0 g ";
  if (gs_changed & kGsStroke) s += "0 G ";
  if (gs_changed & kGsLineWidth) s += "1 w ";
  if (gs_changed & kGsDash) s += "[] 0 d ";
  if (gs_changed & kGsTextMode) s += "0 Tr ";
  if (gs_changed & kGsExtGState) {
    // Made at the first need and reused afterwards, so the output holds one such object however
    // often the state is reset.
    if (!initial_gs.isInitialized())
      initial_gs = out->makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /ExtGState /CA 1 /ca 1 /BM /Normal /SMask /None /OP false /op false /OPM 0 /AIS false >>"));
    const std::string name = "/Vg" + std::to_string(initial_gs.getObjectID());
    add_resource("/ExtGState", name, initial_gs);
    s += name + " gs ";
  }
  return s;
}

int PdfLib::CreateExtGState(const PdfExtGState& gs) {
  return pdf_guard(*d, -1, [&] {
    if (!d->out) return -1;
    double f = clamp01(gs.FillAlpha), s = clamp01(gs.StrokeAlpha);
    // Compared after clamping, so opacities of 1 and 1.5 share one entry and one handle. The
    // search keeps repeated calls from adding equal objects to the file.
    for (size_t i = 0; i < d->gstates.size(); ++i)
      if (d->gstates[i].fill == f && d->gstates[i].stroke == s) return static_cast<int>(i);
    QPDFObjectHandle o = QPDFObjectHandle::newDictionary();
    o.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    o.replaceKey("/ca", QPDFObjectHandle::newReal(f, 4, true));
    o.replaceKey("/CA", QPDFObjectHandle::newReal(s, 4, true));
    d->gstates.push_back({d->out->makeIndirectObject(o), f, s});
    return static_cast<int>(d->gstates.size()) - 1;
  });
}

bool PdfLib::SetExtGState(int handle) {
  return pdf_guard(*d, false, [&] {
    if (!d->need_page("SetExtGState")) return false;
    if (handle < 0 || handle >= static_cast<int>(d->gstates.size())) return false;
    const auto& g = d->gstates[handle];
    std::string name = "/Vg" + std::to_string(g.obj.getObjectID());
    d->add_resource("/ExtGState", name, g.obj);
    d->put_state(name + " gs\n", Impl::kGsExtGState);
    // Set only when something is really see-through; going back to a fully opaque state later does
    // not take the mark off the page.
    if (g.fill < 1 || g.stroke < 1) d->page_transparency = true;
    return true;
  });
}

bool PdfLib::SetTextDrawMode(int mode) {
  // PDF defines text rendering modes 0 to 7. Modes 4 to 7 add the glyphs to the clip once the text
  // object ends, which is why ApplyShading closes the text before it paints.
  if (!d->need_page("SetTextDrawMode") || mode < 0 || mode > 7) return false;
  d->put_state(std::to_string(mode) + " Tr\n", Impl::kGsTextMode);
  return true;
}
