// Markup that prints without an appearance of its own: highlights, underlines, squiggly underlines,
// strike-outs, lines, squares, circles, polygons, polylines and ink. A page copied whole keeps such
// annotations for viewers to draw; where a page becomes a form placed on a sheet nothing draws them
// afterwards, so the layer draws each as viewers draw it: from its geometry (/QuadPoints, /L,
// /Rect less the border, /Vertices, /InkList), its colours (/C, /IC), its border (/BS or /Border:
// width and dash) and its opacity (/CA), highlights multiplied into what lies under them. Line
// endings, leader lines and captions are left out: the line itself is drawn.
#include "shared/pdf/pdflib_impl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using pdfimpl::append_num;

namespace {

// A coordinate beyond this (or not finite) is no place on any page: what uses it is not drawn.
constexpr double kFar = 1e7;
// What one annotation draws at most (points of its paths, a zigzag's steps among them): arrays
// beyond it are drawn as far as whole quadrilaterals and paths go.
constexpr size_t kMostPoints = size_t(1) << 18;
constexpr size_t kMostZigzag = 20000;  // steps of one squiggly underline
constexpr size_t kMostDashes = 32;
constexpr double kWidest = 1e4;  // widest border drawn
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
  bool rect_ok = false;
  double llx = 0, lly = 0, urx = 0, ury = 0;  // /Rect, in order
};

// The content of an appearance being drawn, and the box of what it draws.
struct Drawing {
  std::string c;
  size_t points = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;  // something was drawn

  bool room(size_t n) const { return points + n <= kMostPoints; }
  void extend(Pt p) {
    if (points == 0) x0 = x1 = p.x, y0 = y1 = p.y;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    ++points;
  }
  void put(Pt p) {
    append_num(c, p.x);
    c += ' ';
    append_num(c, p.y);
    c += ' ';
    extend(p);
  }
  void move(Pt p) {
    put(p);
    c += "m\n";
  }
  void line(Pt p) {
    put(p);
    c += "l\n";
  }
  void curve(Pt a, Pt b, Pt e) {
    put(a);
    put(b);
    put(e);
    c += "c\n";
  }
  void op(const char* o) {
    c += o;
    c += '\n';
    any = true;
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

std::vector<Quad> quads_of(const Markup& m) {
  const std::vector<double> n = numbers_of(m.a.getKey("/QuadPoints"), kMostPoints * 2);
  std::vector<Quad> quads;
  for (size_t i = 0; i + 8 <= n.size(); i += 8) {
    if (!std::all_of(n.begin() + static_cast<std::ptrdiff_t>(i), n.begin() + static_cast<std::ptrdiff_t>(i + 8), usable))
      continue;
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

// Filled, its ends bulging by a quarter of its height.
void highlight(const Markup& m, Drawing& d) {
  const std::string fill = colour_op(m.stroke, true);
  if (fill.empty()) return;
  d.c += fill;
  for (const Quad& q : quads_of(m)) {
    if (!d.room(8)) break;
    const double h4 = q.h / 4;
    const Pt out = q.u * h4, up = q.v * h4;
    d.move(q.bl);
    d.curve(q.bl - out + up, q.tl - out - up, q.tl);
    d.line(q.tr);
    d.curve(q.tr + out - up, q.br + out + up, q.br);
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
  for (const Quad& q : quads_of(m)) {
    if (!d.room(2)) break;
    d.move(q.bl);
    d.line(q.br);
    d.op("S");
  }
}

// Through the middle.
void strike_out(const Markup& m, Drawing& d) {
  if (!text_line_start(m, d)) return;
  for (const Quad& q : quads_of(m)) {
    if (!d.room(2)) break;
    d.move((q.tl + q.bl) * 0.5);
    d.line((q.tr + q.br) * 0.5);
    d.op("S");
  }
}

// A zigzag along the bottom, a sixth of the height high, in steps of two points from where the
// top edge starts to past where it ends.
void squiggly(const Markup& m, Drawing& d) {
  if (!text_line_start(m, d)) return;
  for (const Quad& q : quads_of(m)) {
    const Pt start = q.bl + q.u * dot(q.tl - q.bl, q.u);
    const double length = dot(q.tr - q.tl, q.u), h6 = q.h / 6;
    double step = 2;
    double steps = length > 0 ? std::ceil(length / step) : 1;
    if (!(steps <= static_cast<double>(kMostZigzag))) {
      steps = static_cast<double>(kMostZigzag);
      step = length / steps;
    }
    const size_t n = static_cast<size_t>(std::max(steps, 1.0));
    if (!d.room(n + 1)) break;
    d.move(start + q.v * h6);
    for (size_t k = 1; k <= n; ++k) d.line(start + q.u * (step * static_cast<double>(k)) + q.v * (k % 2 ? 0 : h6));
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

void line(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = points_of(numbers_of(m.a.getKey("/L"), 5));
  if (p.size() != 2 || !border_stroke(m, d)) return;
  d.move(p[0]);
  d.line(p[1]);
  d.op("S");
}

void square(const Markup& m, Drawing& d) {
  if (!m.rect_ok) return;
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
  if (!m.rect_ok) return;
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

void polygon(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = points_of(numbers_of(m.a.getKey("/Vertices"), kMostPoints * 2));
  const bool stroked = border_stroke(m, d);
  if ((stroked || m.fill.n > 0) && path(p, d)) paint_closed(m, d, stroked);
}

void polyline(const Markup& m, Drawing& d) {
  const std::vector<Pt> p = points_of(numbers_of(m.a.getKey("/Vertices"), kMostPoints * 2));
  if (border_stroke(m, d) && path(p, d)) d.op("S");
}

// Each path of /InkList as line segments.
void ink(const Markup& m, Drawing& d) {
  QPDFObjectHandle list = m.a.getKey("/InkList");
  if (!list.isArray() || !border_stroke(m, d)) return;
  const int n = list.getArrayNItems();
  for (int i = 0; i < n && d.room(2); ++i) {
    const std::vector<double> v = numbers_of(list.getArrayItem(i), kMostPoints * 2);
    if (path(points_of(v), d)) d.op("S");
  }
}

struct Kind {
  std::string_view subtype;
  void (*draw)(const Markup&, Drawing&);
  bool multiply;  // blended into what lies under it
};

constexpr Kind kKinds[] = {
    {"/Highlight", highlight, true}, {"/Underline", underline, false}, {"/Squiggly", squiggly, false},
    {"/StrikeOut", strike_out, false}, {"/Line", line, false},           {"/Square", square, false},
    {"/Circle", circle, false},        {"/Polygon", polygon, false},     {"/PolyLine", polyline, false},
    {"/Ink", ink, false},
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

}  // namespace pdfimpl

namespace {

// What markup a draws: its content in the page's space and the box it lies in, its kind and
// opacity; nothing drawn where it is no kind drawn here, or it draws nothing.
struct Drawn {
  Drawing d;
  const Kind* kind = nullptr;
  double opacity = 1;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Drawn drawn_markup(QPDFObjectHandle a) {
  Drawn out;
  if (!a.isDictionary()) return out;
  QPDFObjectHandle subtype = a.getKey("/Subtype");
  out.kind = subtype.isName() ? kind_of(subtype.getName()) : nullptr;
  if (!out.kind) return out;
  Markup m;
  m.a = a;
  m.stroke = colour_of(a.getKey("/C"));
  m.fill = colour_of(a.getKey("/IC"));
  m.border = border_of(a);
  const std::vector<double> r = numbers_of(a.getKey("/Rect"), 5);
  if (r.size() == 4 && std::all_of(r.begin(), r.end(), usable)) {
    m.rect_ok = true;
    m.llx = std::min(r[0], r[2]), m.urx = std::max(r[0], r[2]);
    m.lly = std::min(r[1], r[3]), m.ury = std::max(r[1], r[3]);
  }
  if (QPDFObjectHandle ca = a.getKey("/CA"); ca.isNumber() && std::isfinite(ca.getNumericValue()))
    out.opacity = std::clamp(ca.getNumericValue(), 0.0, 1.0);
  if (!(out.opacity > 0)) return out;
  out.kind->draw(m, out.d);
  if (!out.d.any) return out;
  // The box: the annotation's rectangle, and all it draws with room for its strokes' joins.
  const double margin = 5 * m.border.width + 1;
  out.x0 = out.d.x0 - margin, out.y0 = out.d.y0 - margin, out.x1 = out.d.x1 + margin, out.y1 = out.d.y1 + margin;
  if (m.rect_ok) {
    out.x0 = std::min(out.x0, m.llx), out.y0 = std::min(out.y0, m.lly);
    out.x1 = std::max(out.x1, m.urx), out.y1 = std::max(out.y1, m.ury);
  }
  return out;
}

}  // namespace

std::string pdfimpl::markup_content(QPDFObjectHandle a) {
  Drawn drawn = drawn_markup(a);
  return drawn.d.any ? std::move(drawn.d.c) : std::string();
}

QPDFObjectHandle PdfLib::Impl::markup_appearance(QPDFObjectHandle a) {
  const Drawn m = drawn_markup(a);
  if (!m.d.any) return QPDFObjectHandle();
  auto form = [&](const std::string& content) {
    QPDFObjectHandle s = pdfimpl::content_stream(*out, content);
    QPDFObjectHandle dict = s.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", pdfimpl::rect_array(m.x0, m.y0, m.x1, m.y1));
    return s;
  };
  QPDFObjectHandle drawn = form(m.d.c);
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
