// Markup that prints without an appearance of its own: highlights, underlines, squiggly underlines,
// strike-outs, lines, squares, circles, polygons, polylines, ink, free text, notes, stamps and file
// attachments. A page copied whole keeps such annotations for viewers to draw; where a page becomes
// a form placed on a sheet nothing draws them afterwards, so the layer draws each as viewers draw
// it: from its geometry (/QuadPoints, /L, /Rect less the border, /Vertices, /InkList), its colours
// (/C, /IC), its border (/BS or /Border: width and dash) and its opacity (/CA), highlights
// multiplied into what lies under them (their ends as a RIP, Ghostscript, draws them); a free
// text's /Contents in the font, size and colour of its /DA; a note or file attachment as an icon by
// its /Name, a stamp as its /Name in a bordered box.
// The shapes a /Rect defines (squares, circles, free text, notes, stamps, attachments) are drawn
// within it; the others are bounded as viewers bound them, by their own geometry grown by their
// stroke, whatever their /Rect says (producers write a point there, or nothing of the mark): both
// cut to the page. A line's and a polyline's endings (/LE) are drawn as poppler draws them, and
// bound them alike; leader lines, callouts and captions are left out (viewers draw them each their
// own way): the line itself is drawn.
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_formfont.h"
#include "shared/pdf/pdflib_forms.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_markup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using pdfimpl::append_num;

namespace {

// A coordinate beyond this (or not finite) is no place on any page: what uses it is not drawn.
constexpr double kFar = 1e7;
constexpr size_t kMostZigzag = 20000;  // steps of one squiggly underline
constexpr size_t kMostDashes = 32;
constexpr double kWidest = 1e4;  // widest border drawn
constexpr double kIcon = 24;     // the box icons are drawn in: a note's size, as viewers draw it
constexpr size_t kMostName = 100;  // characters of a stamp's name shown
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= kFar; }

struct Pt {
  double x = 0, y = 0;
};
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

// The numbers of an array, at most `most` of them; a non-number reads as NaN (never usable).
std::vector<double> numbers_of(QPDFObjectHandle arr, size_t most) {
  std::vector<double> v;
  if (!arr.isArray()) return v;
  const size_t n = std::min(static_cast<size_t>(std::max(arr.getArrayNItems(), 0)), most);
  pdfimpl::read_counts().markup_items += n;
  v.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    QPDFObjectHandle item = arr.getArrayItem(static_cast<int>(i));
    v.push_back(item.isNumber() ? item.getNumericValue() : kNaN);
  }
  return v;
}

// Points from pairs of numbers (an odd last number left over); empty where one is not usable.
std::vector<Pt> points_of(const std::vector<double>& v) {
  std::vector<Pt> pts;
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    if (!usable(v[i]) || !usable(v[i + 1])) return {};
    pts.push_back({v[i], v[i + 1]});
  }
  return pts;
}

// A colour: absent (viewers draw in the initial black), none (an empty array: transparent), or
// gray, RGB, CMYK by its number of components.
struct Colour {
  int n = -1;  // -1 absent, 0 none, 1, 3 or 4 components
  double c[4] = {};
};

Colour colour_of(QPDFObjectHandle v) {
  Colour col;
  if (!v.isArray()) return col;
  const int n = v.getArrayNItems();
  col.n = 0;
  if (n != 1 && n != 3 && n != 4) return col;
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle item = v.getArrayItem(i);
    if (!item.isNumber()) return col;
    const double x = item.getNumericValue();
    col.c[i] = std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
  }
  col.n = n;
  return col;
}

// The operator setting the colour for stroking or filling; empty for none.
std::string colour_op(const Colour& col, bool fill) {
  if (col.n == 0) return {};
  std::string s;
  if (col.n < 0) return fill ? "0 g\n" : "0 G\n";
  for (int i = 0; i < col.n; ++i) {
    append_num(s, col.c[i]);
    s += ' ';
  }
  s += col.n == 1 ? (fill ? "g" : "G") : col.n == 3 ? (fill ? "rg" : "RG") : (fill ? "k" : "K");
  s += '\n';
  return s;
}

struct Border {
  double width = 1;
  std::vector<double> dash;  // empty: solid
};

// A dash array viewers draw: numbers, none negative, not all zero, within bounds; else solid.
std::vector<double> dash_of(QPDFObjectHandle arr) {
  if (!arr.isArray() || arr.getArrayNItems() > static_cast<int>(kMostDashes)) return {};
  std::vector<double> d = numbers_of(arr, kMostDashes);
  bool any = false;
  for (double x : d) {
    if (!std::isfinite(x) || x < 0 || x > kWidest) return {};
    any = any || x > 0;
  }
  return any ? d : std::vector<double>{};
}

// /BS (width /W, dashed with /S /D by /D), else /Border [h v w] or [h v w [dash]], else 1 wide.
Border border_of(QPDFObjectHandle a) {
  Border b;
  auto width = [&](QPDFObjectHandle w) {
    if (!w.isNumber()) return;
    const double x = w.getNumericValue();
    if (std::isfinite(x)) b.width = std::clamp(x, 0.0, kWidest);
  };
  QPDFObjectHandle bs = a.getKey("/BS");
  if (bs.isDictionary()) {
    width(bs.getKey("/W"));
    if (bs.getKey("/S").isNameAndEquals("/D")) {
      QPDFObjectHandle d = bs.getKey("/D");
      b.dash = d.isArray() ? dash_of(d) : std::vector<double>{3};
    }
    return b;
  }
  QPDFObjectHandle border = a.getKey("/Border");
  if (border.isArray() && border.getArrayNItems() >= 3) {
    width(border.getArrayItem(2));
    if (border.getArrayNItems() >= 4) b.dash = dash_of(border.getArrayItem(3));
  }
  return b;
}

// What an annotation of any kind draws with.
struct Markup {
  mutable QPDFObjectHandle a;  // QPDF reads keys through a non-const handle
  Colour stroke, fill;  // /C, /IC
  Border border;
  double llx = 0, lly = 0, urx = 0, ury = 0;  // /Rect, in order (of some size where it defines the shape)
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // the page, where it is known: where a zigzag runs
  const pdfimpl::MarkupTextFn* text = nullptr;
};

// The content of an appearance being drawn, and the box of the points its paths go through.
struct Drawing {
  std::string c;
  size_t points = 0;
  size_t most = 0;   // points it may draw
  bool any = false;  // something was drawn
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box of its path points (a curve's control points too)
  bool boxed = false;
  double widest = 0;  // the widest line it strokes

  void extend(Pt p) {
    if (!boxed) x0 = x1 = p.x, y0 = y1 = p.y, boxed = true;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }

  bool room(size_t n) const { return points + n <= most; }
  size_t left() const { return most - std::min(most, points); }
  void put(Pt p) {
    append_num(c, p.x);
    c += ' ';
    append_num(c, p.y);
    c += ' ';
    ++points;
  }
  void move(Pt p) {
    put(p);
    extend(p);
    c += "m\n";
  }
  void line(Pt p) {
    put(p);
    extend(p);
    c += "l\n";
  }
  // A curve lies within its control points' box.
  void curve(Pt a, Pt b, Pt e) {
    for (Pt p : {a, b, e}) {
      put(p);
      extend(p);
    }
    c += "c\n";
  }
  // Saves the state and scales by (sx, sy) about the origin moved to o: "q sx 0 0 sy x y cm".
  void scaled(double sx, double sy, Pt o) {
    c += "q ";
    append_num(c, sx, 6);
    c += " 0 0 ";
    append_num(c, sy, 6);
    c += ' ';
    put(o);
    c += "cm\n";
  }
  void op(const char* o) {
    c += o;
    c += '\n';
    any = true;
  }
  // An arc of the circle about m of radius r from angle a0 to a1 (radians, counterclockwise where
  // a1 > a0), from the current point at a0, in curves of at most a quarter turn.
  void arc(Pt m, double r, double a0, double a1) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
    const double step = (a1 - a0) / n, k = 4.0 / 3 * std::tan(step / 4) * r;
    for (int i = 0; i < n; ++i) {
      const double s = a0 + step * i, e = s + step;
      const Pt p0 = m + Pt{std::cos(s), std::sin(s)} * r, p1 = m + Pt{std::cos(e), std::sin(e)} * r;
      curve(p0 + Pt{-std::sin(s), std::cos(s)} * k, p1 - Pt{-std::sin(e), std::cos(e)} * k, p1);
    }
  }
  void circle(Pt m, double r) {
    move(m + Pt{r, 0});
    arc(m, r, 0, 2 * kPi);
    c += "h\n";
  }
  // A rectangle with corners rounded by r.
  void rounded(double x0, double y0, double x1, double y1, double r) {
    move({x0 + r, y0});
    line({x1 - r, y0});
    arc({x1 - r, y0 + r}, r, -kPi / 2, 0);
    line({x1, y1 - r});
    arc({x1 - r, y1 - r}, r, 0, kPi / 2);
    line({x0 + r, y1});
    arc({x0 + r, y1 - r}, r, kPi / 2, kPi);
    line({x0, y0 + r});
    arc({x0 + r, y0 + r}, r, kPi, 3 * kPi / 2);
    c += "h\n";
  }
  // The line style of a border (every value set: the appearance assumes nothing of where it is drawn).
  void stroke_style(double width, const std::vector<double>& dash) {
    c += '[';
    for (double d : dash) {
      append_num(c, d);
      c += ' ';
    }
    c += "] 0 d ";
    append_num(c, width);
    c += " w 0 J 0 j 10 M\n";
    widest = std::max(widest, width);
  }
};

// ---- Text markup: each quadrilateral of /QuadPoints, its edges told apart by their geometry.
// Most producers write the top edge first (x1 y1 x2 y2), then the bottom (x3 y3 x4 y4), each from
// the start of the text; some write the four corners counterclockwise from the bottom left. The
// first two points give an edge and the text's direction, the point nearer the first of them
// begins the other edge, and the edge lying to the left of the text's direction is its top.
struct Quad {
  Pt tl, tr, bl, br;
  Pt u, v;        // along the text, and up from it
  double h = 0;  // from the bottom edge to the top
};

// The quadrilaterals of as many as the drawing has room for. Those that cannot be drawn are
// charged to it all the same: many annotations may share one long array of them by reference.
std::vector<Quad> quads_of(const Markup& m, Drawing& d) {
  const std::vector<double> n = numbers_of(m.a.getKey("/QuadPoints"), d.left() / 2 * 8);
  std::vector<Quad> quads;
  for (size_t i = 0; i + 8 <= n.size(); i += 8) {
    if (!std::all_of(n.begin() + static_cast<std::ptrdiff_t>(i), n.begin() + static_cast<std::ptrdiff_t>(i + 8), usable)) {
      d.points += 4;
      continue;
    }
    const Pt p[4] = {{n[i], n[i + 1]}, {n[i + 2], n[i + 3]}, {n[i + 4], n[i + 5]}, {n[i + 6], n[i + 7]}};
    const Pt a0 = p[0], a1 = p[1];
    const bool crossed = dot(p[3] - a0, p[3] - a0) < dot(p[2] - a0, p[2] - a0);
    const Pt b0 = crossed ? p[3] : p[2], b1 = crossed ? p[2] : p[3];
    const Pt d = (a1 - a0) + (b1 - b0);
    const double len = std::hypot(d.x, d.y);
    Quad q;
    q.u = len > 0 && std::isfinite(len) ? d * (1 / len) : Pt{1, 0};
    q.v = {-q.u.y, q.u.x};
    const double s = dot((a0 + a1 - b0 - b1) * 0.5, q.v);
    const bool a_top = s >= 0;
    q.tl = a_top ? a0 : b0, q.tr = a_top ? a1 : b1;
    q.bl = a_top ? b0 : a0, q.br = a_top ? b1 : a1;
    q.h = std::fabs(s);
    quads.push_back(q);
  }
  return quads;
}

// Filled, each end an arc through its corners that bulges out by an eighth of its height, as a RIP
// (Ghostscript) draws it: a circle's of radius 17/16 of the height, its centre 15/16 of the height
// within. One Bezier curve an end (the arc spans 56 degrees).
void highlight(const Markup& m, Drawing& d) {
  const std::string fill = colour_op(m.stroke, true);
  if (fill.empty()) return;
  d.c += fill;
  // The handles' length, as a share of the height: 4/3 tan(span / 4) of the radius.
  static const double handle = 4.0 / 3 * std::tan(std::asin(8.0 / 17) / 2) * 17 / 16;
  for (const Quad& q : quads_of(m, d)) {
    if (!d.room(8)) break;
    // From p0 to p1 about the centre c: each handle along the circle, towards the other end.
    auto arc = [&](Pt p0, Pt p1, Pt c) {
      auto along = [&](Pt p) {
        Pt t{-(p - c).y, (p - c).x};
        const double len = std::hypot(t.x, t.y);
        t = len > 0 ? t * (handle * q.h / len) : Pt{0, 0};
        return dot(t, p1 - p0) < 0 ? t * -1 : t;
      };
      d.curve(p0 + along(p0), p1 - along(p1), p1);
    };
    const Pt in = q.u * (q.h * 15 / 16);
    d.move(q.bl);
    arc(q.bl, q.tl, (q.bl + q.tl) * 0.5 + in);
    d.line(q.tr);
    arc(q.tr, q.br, (q.tr + q.br) * 0.5 - in);
    d.op("f");
  }
}

// The text lines: one point wide, solid.
bool text_line_start(const Markup& m, Drawing& d) {
  const std::string stroke = colour_op(m.stroke, false);
  if (stroke.empty()) return false;
  d.c += stroke;
  d.stroke_style(1, {});
  return true;
}

// Along the bottom edge.
void underline(const Markup& m, Drawing& d) {
  if (!text_line_start(m, d)) return;
  for (const Quad& q : quads_of(m, d)) {
    if (!d.room(2)) break;
    d.move(q.bl);
    d.line(q.br);
    d.op("S");
  }
}

// Through the middle.
void strike_out(const Markup& m, Drawing& d) {
  if (!text_line_start(m, d)) return;
  for (const Quad& q : quads_of(m, d)) {
    if (!d.room(2)) break;
    d.move((q.tl + q.bl) * 0.5);
    d.line((q.tr + q.br) * 0.5);
    d.op("S");
  }
}

// Narrows [lo, hi] to where p + u t lies in the box; empty (lo > hi) where it lies there nowhere.
void within(Pt p, Pt u, const Markup& m, double& lo, double& hi) {
  const double from[2] = {m.x0, m.y0}, to[2] = {m.x1, m.y1}, at[2] = {p.x, p.y}, along[2] = {u.x, u.y};
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(along[i]) < 1e-12) {
      if (at[i] < from[i] || at[i] > to[i]) hi = lo - 1;
      continue;
    }
    double t0 = (from[i] - at[i]) / along[i], t1 = (to[i] - at[i]) / along[i];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0), hi = std::min(hi, t1);
  }
}

// A zigzag along the bottom, a sixth of the height high, in steps of two points from where the
// top edge starts to past where it ends: the steps that lie on the page (what lies beyond never
// shows).
void squiggly(const Markup& m, Drawing& d) {
  if (!text_line_start(m, d)) return;
  for (const Quad& q : quads_of(m, d)) {
    const Pt start = q.bl + q.u * dot(q.tl - q.bl, q.u);
    const double length = dot(q.tr - q.tl, q.u), h6 = q.h / 6, step = 2;
    const double steps = length > 0 ? std::ceil(length / step) : 1;
    double lo = 0, hi = steps * step, top_lo = lo, top_hi = hi;
    within(start, q.u, m, lo, hi);
    within(start + q.v * h6, q.u, m, top_lo, top_hi);
    if (!(top_lo <= top_hi)) top_lo = lo, top_hi = hi;
    if (!(lo <= hi)) lo = top_lo, hi = top_hi;
    if (!(lo <= hi)) continue;
    lo = std::min(lo, top_lo), hi = std::max(hi, top_hi);
    const double k0 = std::floor(lo / step), k1 = std::min({std::ceil(hi / step), steps, k0 + static_cast<double>(kMostZigzag)});
    const size_t n = static_cast<size_t>(std::max(k1 - k0, 1.0));
    if (!d.room(n + 1)) break;
    auto at = [&](double k) { return start + q.u * (step * k) + q.v * (std::fmod(k, 2) != 0 ? 0 : h6); };
    d.move(at(k0));
    for (size_t k = 1; k <= n; ++k) d.line(at(k0 + static_cast<double>(k)));
    d.op("S");
  }
}

// ---- Shapes and paths, in the border's width and dash.

// Sets the border's stroke; false where none is drawn (no width, or a transparent colour).
bool border_stroke(const Markup& m, Drawing& d) {
  const std::string stroke = colour_op(m.stroke, false);
  if (stroke.empty() || !(m.border.width > 0)) return false;
  d.c += stroke;
  d.stroke_style(m.border.width, m.border.dash);
  return true;
}

// A closed shape: filled in the interior colour where it has one, its border stroked.
void paint_closed(const Markup& m, Drawing& d, bool stroked) {
  const bool filled = m.fill.n > 0;
  if (filled) d.c += colour_op(m.fill, true);
  if (filled && stroked) d.op("b");
  else if (filled) d.op("f");
  else if (stroked) d.op("s");
  else d.c += "n\n";
}

// ---- Line endings (/LE of a line or polyline), drawn as poppler draws them: each in a frame at
// the line's end whose axis points out of the line, sized six times the border's width (at most
// half its end segment), the closed ones filled in the interior colour and the line stopping where
// they begin.
enum class Ending {
  kNone, kSquare, kCircle, kDiamond, kOpenArrow, kClosedArrow, kButt, kROpenArrow, kRClosedArrow, kSlash
};

Ending ending_of(QPDFObjectHandle n) {
  static const std::pair<std::string_view, Ending> kNames[] = {
      {"/Square", Ending::kSquare},         {"/Circle", Ending::kCircle},   {"/Diamond", Ending::kDiamond},
      {"/OpenArrow", Ending::kOpenArrow},   {"/ClosedArrow", Ending::kClosedArrow}, {"/Butt", Ending::kButt},
      {"/ROpenArrow", Ending::kROpenArrow}, {"/RClosedArrow", Ending::kRClosedArrow}, {"/Slash", Ending::kSlash}};
  if (!n.isName()) return Ending::kNone;
  const std::string name = n.getName();
  for (const auto& [k, e] : kNames)
    if (k == name) return e;
  return Ending::kNone;
}

// Viewers take /LE as a pair of names: the start's and the end's.
std::pair<Ending, Ending> endings_of(QPDFObjectHandle le) {
  if (!le.isArray() || le.getArrayNItems() != 2) return {Ending::kNone, Ending::kNone};
  pdfimpl::read_counts().markup_items += 2;
  return {ending_of(le.getArrayItem(0)), ending_of(le.getArrayItem(1))};
}

// The shapes the line stops short of by their size.
bool closed(Ending e) {
  return e == Ending::kSquare || e == Ending::kCircle || e == Ending::kDiamond || e == Ending::kClosedArrow;
}

// An end of a path: its tip, the way out of the path there, and the ending's size.
struct End {
  Pt tip, out;
  double size = 0;
  Ending kind = Ending::kNone;
};

// The end at `tip` of the segment from `from`; sized from the border's width.
End end_at(Pt from, Pt tip, Ending kind, double width) {
  End e;
  e.tip = tip, e.kind = kind;
  const Pt d = tip - from;
  const double len = std::hypot(d.x, d.y);
  // A segment of no length points along the page's x axis, as viewers take it (and has no room).
  e.out = len > 0 && std::isfinite(len) ? d * (1 / len) : Pt{1, 0};
  e.size = std::isfinite(len) ? std::min(6 * width, len / 2) : 0;
  return e;
}

// Where the path's stroke stops at end e.
Pt stop_of(const End& e) { return closed(e.kind) && e.size > 0 ? e.tip - e.out * e.size : e.tip; }

void ending(const End& e, bool filled, Drawing& d) {
  if (e.kind == Ending::kNone || !(e.size > 0) || !d.room(16)) return;
  const double s = e.size, h = s / 2;
  const Pt n{-e.out.y, e.out.x};
  auto at = [&](double along, double across) { return e.tip + e.out * along + n * across; };
  auto shut = [&] { d.op(filled ? "b" : "s"); };
  const double barb = std::tan(kPi / 6) * s;
  switch (e.kind) {
    case Ending::kSquare:
      d.move(at(0, h)), d.line(at(-s, h)), d.line(at(-s, -h)), d.line(at(0, -h));
      shut();
      break;
    case Ending::kCircle:
      d.move(e.tip);
      d.arc(at(-h, 0), h, std::atan2(e.out.y, e.out.x), std::atan2(e.out.y, e.out.x) + 2 * kPi);
      shut();
      break;
    case Ending::kDiamond:
      d.move(e.tip), d.line(at(-h, h)), d.line(at(-s, 0)), d.line(at(-h, -h));
      shut();
      break;
    case Ending::kOpenArrow:
    case Ending::kClosedArrow:
    case Ending::kROpenArrow:
    case Ending::kRClosedArrow: {
      // The reversed arrows' barbs lie beyond the tip.
      const bool reversed = e.kind == Ending::kROpenArrow || e.kind == Ending::kRClosedArrow;
      const double back = reversed ? s : -s;
      d.move(at(back, barb)), d.line(e.tip), d.line(at(back, -barb));
      if (e.kind == Ending::kOpenArrow || e.kind == Ending::kROpenArrow) d.op("S");
      else shut();
      break;
    }
    case Ending::kButt:
      d.move(at(0, h)), d.line(at(0, -h));
      d.op("S");
      break;
    case Ending::kSlash: {
      const double lean = std::cos(kPi / 3) * h;
      d.move(at(-lean, -h)), d.line(at(lean, h));
      d.op("S");
      break;
    }
    case Ending::kNone:
      break;
  }
}

// A stroked path through p (of two points or more) with the annotation's endings at its ends.
void ended_path(const Markup& m, const std::vector<Pt>& p, Drawing& d) {
  const auto [first, last] = endings_of(m.a.getKey("/LE"));
  const size_t n = p.size();
  const End start = end_at(p[1], p[0], first, m.border.width), end = end_at(p[n - 2], p[n - 1], last, m.border.width);
  d.move(stop_of(start));
  for (size_t i = 1; i + 1 < n; ++i) d.line(p[i]);
  d.line(stop_of(end));
  d.op("S");
  if (first == Ending::kNone && last == Ending::kNone) return;
  const bool filled = m.fill.n > 0;
  if (filled) d.c += colour_op(m.fill, true);
  ending(start, filled, d);
  ending(end, filled, d);
}

void line(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = points_of(numbers_of(m.a.getKey("/L"), 5));
  if (p.size() != 2 || !border_stroke(m, d)) return;
  ended_path(m, p, d);
}

void square(const Markup& m, Drawing& d) {
  const bool stroked = border_stroke(m, d);
  const double w = m.border.width;
  const Pt a{m.llx + w / 2, m.lly + w / 2}, b{m.urx - w / 2, m.ury - w / 2};
  d.move(a);
  d.line({b.x, a.y});
  d.line(b);
  d.line({a.x, b.y});
  paint_closed(m, d, stroked);
}

void circle(const Markup& m, Drawing& d) {
  const bool stroked = border_stroke(m, d);
  const double w = m.border.width, k = 0.55228475;
  const double cx = (m.llx + m.urx) / 2, cy = (m.lly + m.ury) / 2;
  const double rx = (m.urx - m.llx) / 2 - w / 2, ry = (m.ury - m.lly) / 2 - w / 2;
  d.move({cx + rx, cy});
  d.curve({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  d.curve({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  d.curve({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  d.curve({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  paint_closed(m, d, stroked);
}

// A path through points; false (nothing put) where it has fewer than two or no room.
bool path(const std::vector<Pt>& p, Drawing& d) {
  if (p.size() < 2 || !d.room(p.size())) return false;
  d.move(p[0]);
  for (size_t i = 1; i < p.size(); ++i) d.line(p[i]);
  return true;
}

// The points of a path's array; none where it has more than the drawing has room for. One that
// cannot be drawn is charged to the drawing as read (an ink list may list it again and again).
std::vector<Pt> path_points(QPDFObjectHandle arr, Drawing& d) {
  if (!arr.isArray() || static_cast<size_t>(std::max(arr.getArrayNItems(), 0)) / 2 > d.left()) {
    ++d.points;
    return {};
  }
  const std::vector<double> n = numbers_of(arr, d.left() * 2 + 1);
  std::vector<Pt> p = points_of(n);
  if (p.size() < 2) d.points += std::max<size_t>(n.size() / 2, 1);
  return p;
}

void polygon(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = path_points(m.a.getKey("/Vertices"), d);
  const bool stroked = border_stroke(m, d);
  if ((stroked || m.fill.n > 0) && path(p, d)) paint_closed(m, d, stroked);
}

void polyline(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = path_points(m.a.getKey("/Vertices"), d);
  if (p.size() >= 2 && d.room(p.size()) && border_stroke(m, d)) ended_path(m, p, d);
}

// Each path of /InkList as line segments.
void ink(const Markup& m, Drawing& d) {
  QPDFObjectHandle list = m.a.getKey("/InkList");
  if (!list.isArray() || !border_stroke(m, d)) return;
  const int n = list.getArrayNItems();
  for (int i = 0; i < n && d.room(2); ++i)
    if (path(path_points(list.getArrayItem(i), d), d)) d.op("S");
}

// ---- Free text, notes, stamps and file attachments: within the /Rect.

// A fill colour operator ("0 0 1 rg", "0 g", "0 0 0 1 k") made the stroking one.
std::string stroking(std::string fill) {
  const size_t op = fill.find_last_of(' ') + 1;
  for (size_t i = op; i < fill.size(); ++i) fill[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(fill[i])));
  return fill + "\n";
}

// A string entry's text as viewers read it, of at most `most` characters.
std::u32string text_entry(QPDFObjectHandle s, size_t most) {
  if (!s.isString()) return {};
  std::string bytes = s.getStringValue();
  const size_t keep = std::min(most, size_t(1) << 28) * 4;
  if (bytes.size() > keep) bytes.resize(keep);
  std::u32string t = pdfimpl::viewer_text(bytes);
  if (t.size() > most) t.resize(most);
  pdfimpl::read_counts().markup_items += t.size();
  return t;
}

// Its box filled in its interior colour (/IC; else /C, as files from before interior colours write
// it), its border in the colour of its text, its /Contents in lines within twice the border.
void free_text(const Markup& m, Drawing& d) {
  QPDFObjectHandle da = m.a.getKey("/DA");
  const pdfimpl::DefaultAppearance look = pdfimpl::parse_da(da.isString() ? da.getStringValue() : std::string());
  const double bw = m.border.width, w = m.urx - m.llx, h = m.ury - m.lly;
  const Colour fill = m.fill.n >= 0 ? m.fill : m.stroke;
  const bool filled = fill.n > 0, stroked = bw > 0;
  if (filled || stroked) {
    if (filled) d.c += colour_op(fill, true);
    if (stroked) {
      d.c += stroking(look.colour);
      d.stroke_style(bw, m.border.dash);
    }
    d.put({m.llx + bw / 2, m.lly + bw / 2});
    d.put({w - bw, h - bw});
    d.c += "re\n";
    d.op(filled && stroked ? "b" : filled ? "f" : "S");
  }
  const double margin = 2 * bw;
  pdfimpl::MarkupText t;
  t.da = look;
  t.width = w - 2 * margin, t.height = h - 2 * margin;
  if (!(t.width > 0) || !(t.height > 0) || !m.text) return;
  QPDFObjectHandle q = m.a.getKey("/Q");
  t.q = q.isInteger() && q.getIntValue() >= 0 && q.getIntValue() <= 2 ? static_cast<int>(q.getIntValue()) : 0;
  t.most = d.left();
  t.text = text_entry(m.a.getKey("/Contents"), t.most);
  const pdfimpl::MarkupTextShown shown = (*m.text)(t);
  // The whole text is laid out, shown or not: charged as laid out, as the grey test charges it.
  d.points += t.text.size() - std::min(t.text.size(), shown.glyphs);
  if (shown.glyphs == 0) return;
  d.c += "q\n";
  d.put({m.llx + margin, m.lly + margin});
  d.put({t.width, t.height});
  d.c += "re W n\n1 0 0 1 ";
  d.put({m.llx + margin, m.lly + margin});
  d.c += "cm\n" + shown.content + "Q\n";
  d.points += shown.glyphs;
  d.any = true;
}

// An icon's shape by its name, in a box 24 wide: lines viewers' icons are drawn with, each kind its
// own (an unknown name is the kind's first).
void icon_shape(std::string_view name, bool attachment, Drawing& p) {
  auto lines = [&](std::initializer_list<Pt> pts) {
    bool first = true;
    for (Pt q : pts) {
      if (first) p.move(q);
      else p.line(q);
      first = false;
    }
  };
  auto dot = [&](Pt q) { lines({q, q + Pt{0, 0.1}}); };
  if (attachment) {
    if (name == "/Paperclip") {
      lines({{9, 16}, {9, 8}});
      p.arc({12, 8}, 3, kPi, 2 * kPi);
      p.line({15, 17});
      p.arc({13, 17}, 2, 0, kPi);
      p.line({11, 9.5});
    } else if (name == "/Graph") {
      lines({{5, 19}, {5, 5}, {19, 5}});
      lines({{7, 8}, {10, 13}, {13, 10}, {18, 16}});
    } else if (name == "/Tag") {
      lines({{5, 12}, {10, 17}, {19, 17}, {19, 7}, {10, 7}, {5, 12}});
      dot({15.5, 12});
    } else {  // a push pin
      lines({{13.5, 13.5}, {5, 5}});
      lines({{9.5, 18}, {18, 9.5}});
      lines({{13.5, 13.5}, {18, 18}});
    }
    return;
  }
  if (name == "/Comment") {
    p.rounded(5, 9, 19, 19, 2);
    lines({{8.5, 9}, {7, 5}, {12, 9}});
  } else if (name == "/Key") {
    p.circle({8.5, 15.5}, 3.5);
    lines({{11, 13}, {19, 5}});
    lines({{16.5, 7.5}, {18.5, 9.5}});
    lines({{14.5, 9.5}, {16, 11}});
  } else if (name == "/Help") {
    p.move({8.5, 15});
    p.arc({12, 15}, 3.5, kPi, -kPi / 4);
    lines({{12, 10.5}, {12, 9}});
    dot({12, 6});
  } else if (name == "/NewParagraph") {
    lines({{5, 20}, {8, 17}, {5, 14}});
    lines({{10, 17}, {18, 17}});
    lines({{6, 13}, {18, 13}});
    lines({{6, 9}, {18, 9}});
  } else if (name == "/Paragraph") {
    lines({{18, 19}, {10, 19}});
    p.arc({10, 15.5}, 3.5, kPi / 2, 3 * kPi / 2);
    p.line({12, 12});
    lines({{12, 19}, {12, 5}});
    lines({{16, 19}, {16, 5}});
  } else if (name == "/Insert") {
    lines({{6, 6}, {12, 18}, {18, 6}});
  } else if (name == "/Cross") {
    lines({{6, 6}, {18, 18}});
    lines({{6, 18}, {18, 6}});
  } else if (name == "/Circle") {
    p.circle({12, 12}, 6);
  } else {  // a page of notes
    lines({{7, 4}, {17, 4}, {17, 16}, {13, 20}, {7, 20}, {7, 4}});
    lines({{13, 20}, {13, 16}, {17, 16}});
    for (double y : {13.0, 10.0, 7.0}) lines({{9.5, y}, {14.5, y}});
  }
}

// An icon in a box 24 wide put where the content's matrix places it: a rounded square in /C (white
// where it has none), the shape drawn light with a dark edge, as viewers draw theirs.
void icon(const Markup& m, Drawing& d, bool attachment) {
  QPDFObjectHandle name = m.a.getKey("/Name");
  Drawing shape;
  shape.most = d.left();
  icon_shape(name.isName() ? name.getName() : std::string(), attachment, shape);
  if (!d.room(2 * shape.points + 20)) return;
  Colour back = m.stroke;
  if (back.n < 0) back.n = 1, back.c[0] = 1;
  if (back.n > 0) {
    d.c += colour_op(back, true);
    d.rounded(1, 1, kIcon - 1, kIcon - 1, 3);
    d.op("f");
  }
  d.c += "0.36 G [] 0 d 3 w 1 J 1 j\n" + shape.c + "S\n0.82 G 1.5 w\n" + shape.c + "S\n";
  d.points += 2 * shape.points;
  d.any = true;
}

// A note: its icon at the top left of its /Rect at the size viewers give it, smaller where the
// /Rect is.
void note(const Markup& m, Drawing& d) {
  const double s = std::min({1.0, (m.urx - m.llx) / kIcon, (m.ury - m.lly) / kIcon});
  d.scaled(s, s, {m.llx, m.ury - kIcon * s});
  icon(m, d, false);
  d.c += "Q\n";
}

// A file attachment: its icon filling its /Rect.
void attachment(const Markup& m, Drawing& d) {
  d.scaled((m.urx - m.llx) / kIcon, (m.ury - m.lly) / kIcon, {m.llx, m.lly});
  icon(m, d, true);
  d.c += "Q\n";
}

// A stamp: its name in words ("NotApproved" reads "Not Approved"; none is "Draft") in a bordered
// box filling its /Rect, in the colour viewers give that name: blue for the approving names, red
// for the refusing and secret ones, dark grey for the others.
void stamp(const Markup& m, Drawing& d) {
  QPDFObjectHandle n = m.a.getKey("/Name");
  const std::string name = n.isName() && n.getName().size() > 1 ? n.getName().substr(1) : std::string("Draft");
  std::string words;
  for (size_t i = 0; i < name.size() && words.size() < kMostName; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) words += ' ';
    words += name[i];
  }
  static const char* const kBlue[] = {"Approved", "Experimental", "AsIs", "Final", "Departmental", "ForComment",
                                      "ForPublicRelease"};
  static const char* const kRed[] = {"NotApproved", "Expired", "NotForPublicRelease", "Confidential", "Sold",
                                     "TopSecret"};
  pdfimpl::MarkupText t;
  t.da.font = "/Helvetica-Bold";
  t.da.size = 22.5;
  t.da.colour = "0.212 g";
  for (const char* b : kBlue)
    if (name == b) t.da.colour = "0 0.298 0.431 rg";
  for (const char* r : kRed)
    if (name == r) t.da.colour = "0.749 0 0 rg";
  t.file_font = false;
  t.text = pdfimpl::viewer_text(words);
  t.width = 1e9, t.height = t.da.size;
  t.most = std::min(d.left(), kMostName);
  const pdfimpl::MarkupTextShown shown = m.text ? (*m.text)(t) : pdfimpl::MarkupTextShown{};
  // Drawn in a box of the text's size, stretched to the /Rect as viewers stretch theirs.
  const double bw = shown.widest + 24, bh = 32;
  d.scaled((m.urx - m.llx) / bw, (m.ury - m.lly) / bh, {m.llx, m.lly});
  d.c += stroking(t.da.colour) + "[] 0 d 3 w 0 J 0 j\n";
  d.rounded(2.5, 2.5, bw - 2.5, bh - 2.5, 5);
  d.op("S");
  if (shown.glyphs > 0) d.c += "q 1 0 0 1 12 9.9 cm\n" + shown.content + "Q\n";
  d.points += shown.glyphs;
  d.c += "Q\n";
}

struct Kind {
  std::string_view subtype;
  void (*draw)(const Markup&, Drawing&);
  bool multiply;  // blended into what lies under it
  bool in_rect;   // a shape its /Rect defines, drawn within it; else bounded by what it draws
};

constexpr Kind kKinds[] = {
    {"/Highlight", highlight, true, false},     {"/Underline", underline, false, false},
    {"/Squiggly", squiggly, false, false},      {"/StrikeOut", strike_out, false, false},
    {"/Line", line, false, false},              {"/Square", square, false, true},
    {"/Circle", circle, false, true},           {"/Polygon", polygon, false, false},
    {"/PolyLine", polyline, false, false},      {"/Ink", ink, false, false},
    {"/FreeText", free_text, false, true},      {"/Text", note, false, true},
    {"/Stamp", stamp, false, true},             {"/FileAttachment", attachment, false, true},
};

const Kind* kind_of(std::string_view subtype) {
  for (const Kind& k : kKinds)
    if (k.subtype == subtype) return &k;
  return nullptr;
}


}  // namespace

namespace pdfimpl {

bool markup_may_print(std::string_view subtype, std::string_view flags) {
  subtype = trimmed(subtype);
  flags = trimmed(flags);
  // A subtype or flags the bytes do not say plainly (a reference, a name with # escapes, a real):
  // QPDF's reading tells.
  if (!subtype.empty() && (subtype.front() != '/' || subtype.find('#') != std::string_view::npos)) return true;
  if (!kind_of(subtype)) return false;
  if (flags.empty()) return false;
  unsigned long long f = 0;
  const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), f);
  if (ec != std::errc() || end != flags.data() + flags.size() || f > 0xffffffffULL) return true;
  return (f & an_print) && !(f & an_hidden);
}

bool markup_blends(std::string_view subtype) {
  const Kind* k = kind_of(trimmed(subtype));
  return k && k->multiply;
}

}  // namespace pdfimpl

namespace {

// What markup a draws: its content in the page's space, its kind and opacity, and the box it shows
// in; nothing drawn where it is no kind drawn here, has no /Rect (one of some size where that
// defines its shape), draws nothing, or nothing on the page.
struct Drawn {
  Drawing d;
  const Kind* kind = nullptr;
  double opacity = 1;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// page: the page's visible box, where it is known; budget as markup_content takes it.
Drawn drawn_markup(QPDFObjectHandle a, const PdfRect* page, size_t& budget, const pdfimpl::MarkupTextFn& text) {
  Drawn out;
  if (!a.isDictionary() || budget == 0) return out;
  QPDFObjectHandle subtype = a.getKey("/Subtype");
  out.kind = subtype.isName() ? kind_of(subtype.getName()) : nullptr;
  if (!out.kind) return out;
  Markup m;
  m.a = a;
  const std::vector<double> r = numbers_of(a.getKey("/Rect"), 5);
  if (r.size() != 4 || !std::all_of(r.begin(), r.end(), usable)) return out;
  m.llx = std::min(r[0], r[2]), m.urx = std::max(r[0], r[2]);
  m.lly = std::min(r[1], r[3]), m.ury = std::max(r[1], r[3]);
  // Beyond any coordinate drawn: where the page is not known, nothing of the mark is cut.
  m.x0 = m.y0 = -2 * kFar, m.x1 = m.y1 = 2 * kFar;
  if (page) m.x0 = page->Left, m.y0 = page->Bottom, m.x1 = page->Right, m.y1 = page->Top;
  // Where it shows: within its /Rect for the shapes it defines, else within what it draws.
  auto shows = [&](double x0, double y0, double x1, double y1) {
    out.x0 = std::max(x0, m.x0), out.y0 = std::max(y0, m.y0);
    out.x1 = std::min(x1, m.x1), out.y1 = std::min(y1, m.y1);
    return out.x1 > out.x0 && out.y1 > out.y0;  // else off the page: nothing of it shows
  };
  if (out.kind->in_rect && (!(m.urx > m.llx) || !(m.ury > m.lly) || !shows(m.llx, m.lly, m.urx, m.ury))) return out;
  m.stroke = colour_of(a.getKey("/C"));
  m.fill = colour_of(a.getKey("/IC"));
  m.border = border_of(a);
  m.text = &text;
  if (QPDFObjectHandle ca = a.getKey("/CA"); ca.isNumber() && std::isfinite(ca.getNumericValue()))
    out.opacity = std::clamp(ca.getNumericValue(), 0.0, 1.0);
  if (!(out.opacity > 0)) return out;
  out.d.most = budget;
  out.kind->draw(m, out.d);
  budget -= std::min(budget, out.d.points);
  if (!out.kind->in_rect && out.d.any) {
    // Its paths' box, grown by as far as a stroke reaches past its points (mitred joins of the
    // limit drawn, 10, reach five widths) and by a pixel's smoothing.
    const Drawing& d = out.d;
    const double grow = 5 * d.widest + 1;
    if (!d.boxed || !shows(d.x0 - grow, d.y0 - grow, d.x1 + grow, d.y1 + grow)) out.d.any = false;
  }
  return out;
}

// Markup text as the grey-page test reads it: only the colour it paints.
pdfimpl::MarkupTextShown colour_only(const pdfimpl::MarkupText& t) {
  pdfimpl::MarkupTextShown s;
  s.glyphs = std::min(t.text.size(), t.most);
  if (s.glyphs == 0) return s;
  s.widest = 0.5 * (t.da.size > 0 ? t.da.size : 10) * static_cast<double>(s.glyphs);
  s.content = "BT\n" + t.da.colour + "\n() Tj\nET\n";
  return s;
}

}  // namespace

std::string pdfimpl::markup_content(QPDFObjectHandle a, size_t& budget) {
  static const MarkupTextFn text = colour_only;
  Drawn drawn = drawn_markup(a, nullptr, budget, text);
  return drawn.d.any ? std::move(drawn.d.c) : std::string();
}

QPDFObjectHandle PdfLib::Impl::markup_appearance(ImportFile& f, QPDFObjectHandle a, const PdfRect& page, size_t& budget) {
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  const pdfimpl::MarkupTextFn text = [&](const pdfimpl::MarkupText& t) { return markup_text(f, t, fonts); };
  const Drawn m = drawn_markup(a, &page, budget, text);
  if (!m.d.any) return QPDFObjectHandle();
  // Its box: its /Rect, or what it draws, on the page.
  auto form = [&](const std::string& content) {
    QPDFObjectHandle s = pdfimpl::content_stream(*out, content);
    QPDFObjectHandle dict = s.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", pdfimpl::rect_array(m.x0, m.y0, m.x1, m.y1));
    return s;
  };
  QPDFObjectHandle drawn = form(m.d.c);
  if (!fonts.getKeys().empty()) {
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", fonts);
    drawn.getDict().replaceKey("/Resources", res);
  }
  if (!m.kind->multiply && m.opacity == 1) return drawn;
  // Its opacity (and blending) applies to the markup as a whole, where its parts overlap too.
  drawn.getDict().replaceKey("/Group", QPDFObjectHandle::parse("<< /S /Transparency >>"));
  QPDFObjectHandle gs = QPDFObjectHandle::newDictionary();
  gs.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
  gs.replaceKey("/CA", QPDFObjectHandle::newReal(pdfimpl::num(m.opacity)));
  gs.replaceKey("/ca", QPDFObjectHandle::newReal(pdfimpl::num(m.opacity)));
  if (m.kind->multiply) gs.replaceKey("/BM", QPDFObjectHandle::newName("/Multiply"));
  QPDFObjectHandle gstates = QPDFObjectHandle::newDictionary();
  gstates.replaceKey("/GS0", gs);
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Fm0", drawn);
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  res.replaceKey("/ExtGState", gstates);
  res.replaceKey("/XObject", xobjects);
  QPDFObjectHandle outer = form("/GS0 gs /Fm0 Do\n");
  outer.getDict().replaceKey("/Resources", res);
  return outer;
}
