// A small reader of page content for mark tests: follows q/Q/cm and collects what is stroked and
// filled, in page coordinates, with the colour and line width in force when it was painted.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// Replays a page content stream token by token and records what it paints. Numbers wait in ops
// until an operator uses them, path pieces wait in lines and rects already turned into page
// coordinates, and a painting operator copies them into ContentPaint with the colours and width
// then in force. The graphics state is saved by q and restored by Q, so colour and matrix must be
// followed in stream order. has_segment searches the finished strokes afterwards.
struct ContentSeg {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 1;
  double c = 0, m = 0, y = 0, k = 0;  // stroke colour
};

struct ContentRect {
  double x = 0, y = 0, w = 0, h = 0;  // page coordinates of the corners (no rotation expected)
  double c = 0, m = 0, yy = 0, k = 0;  // fill colour
};

struct ContentPaint {
  std::vector<ContentSeg> strokes;      // straight segments of stroked paths
  std::vector<ContentRect> fills;       // rectangles of filled paths
  int filled_curves = 0;                // filled paths made of curves (circles)
  // Adds one for a stroked path that holds curves, however many curves it has.
  int stroked_curves = 0;
  int forms = 0;                        // Do operators
  std::vector<std::string> form_names;
};

inline ContentPaint read_content(const QByteArray& content) {
  struct Mat { double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0; };
  // Applies p first and o after it, as cm needs with the new matrix as p. Scaling by 2 and then
  // moving by 10 gives e = 10 * 2 = 20, so x = 1 lands at 2 + 20 = 22.
  auto times = [](const Mat& p, const Mat& o) {
    return Mat{p.a * o.a + p.b * o.c, p.a * o.b + p.b * o.d, p.c * o.a + p.d * o.c, p.c * o.b + p.d * o.d,
               p.e * o.a + p.f * o.c + o.e, p.e * o.b + p.f * o.d + o.f};
  };
  struct GS { Mat ctm; double w = 1; double sc[4] = {0, 0, 0, 1}; double fc[4] = {0, 0, 0, 1}; };
  ContentPaint out;
  GS gs;
  std::vector<GS> stack;
  std::vector<double> ops;
  struct PSeg { double x1, y1, x2, y2; };
  std::vector<PSeg> lines;
  std::vector<ContentRect> rects;
  bool curves = false;
  double cx = 0, cy = 0;
  auto tx = [&](double x, double y) {
    return std::pair<double, double>{gs.ctm.a * x + gs.ctm.c * y + gs.ctm.e, gs.ctm.b * x + gs.ctm.d * y + gs.ctm.f};
  };
  auto clear_path = [&] { lines.clear(); rects.clear(); curves = false; };
  std::istringstream in(content.toStdString());
  std::string tok;
  bool in_text = false;
  std::string last_name;
  while (in >> tok) {
    char* end = nullptr;
    const double v = std::strtod(tok.c_str(), &end);
    // A token counts as a number when strtod reads it to its end, so 1.5 is an operand and 1.5x is
    // not.
    const bool number = end && *end == '\0' && !tok.empty();
    if (in_text) {
      // Inside text only colours matter here; string tokens must not be read as operators.
      if (tok == "ET") in_text = false;
      else if (number) { ops.push_back(v); continue; }
      else if ((tok == "k" || tok == "K") && ops.size() >= 4) {
        double* dst = tok == "k" ? gs.fc : gs.sc;
        for (int i = 0; i < 4; ++i) dst[i] = ops[ops.size() - 4 + i];
      }
      ops.clear();
      continue;
    }
    if (number) { ops.push_back(v); continue; }
    if (tok[0] == '/') { last_name = tok; continue; }
    // Takes operand i of the last n, so surplus ones in front are ignored: with 9 1 2 3 4, arg(0,
    // 4) is 1. With fewer than n operands it gives 0 instead of reading out of range.
    auto arg = [&](int i, int n) { return ops.size() >= static_cast<size_t>(n) ? ops[ops.size() - n + i] : 0.0; };
    if (tok == "BT") in_text = true;
    else if (tok == "q") stack.push_back(gs);
    else if (tok == "Q") { if (!stack.empty()) { gs = stack.back(); stack.pop_back(); } }
    else if (tok == "cm") gs.ctm = times(Mat{arg(0, 6), arg(1, 6), arg(2, 6), arg(3, 6), arg(4, 6), arg(5, 6)}, gs.ctm);
    else if (tok == "w") gs.w = arg(0, 1);
    else if (tok == "K") for (int i = 0; i < 4; ++i) gs.sc[i] = arg(i, 4);
    else if (tok == "k") for (int i = 0; i < 4; ++i) gs.fc[i] = arg(i, 4);
    else if (tok == "m") { auto p = tx(arg(0, 2), arg(1, 2)); cx = p.first; cy = p.second; }
    else if (tok == "l") { auto p = tx(arg(0, 2), arg(1, 2)); lines.push_back({cx, cy, p.first, p.second}); cx = p.first; cy = p.second; }
    else if (tok == "c" || tok == "v" || tok == "y") { curves = true; }
    else if (tok == "re") {
      // Two opposite corners are enough without rotation, and taking the smaller value and the
      // absolute difference evens out negative sizes. Under the identity matrix 10 50 20 -30 re
      // has corners (10, 50) and (30, 20), which gives x 10, y 20, w 20, h 30.
      auto p1 = tx(arg(0, 4), arg(1, 4));
      auto p2 = tx(arg(0, 4) + arg(2, 4), arg(1, 4) + arg(3, 4));
      rects.push_back({std::min(p1.first, p2.first), std::min(p1.second, p2.second), std::fabs(p2.first - p1.first),
                       std::fabs(p2.second - p1.second)});
      const double x = rects.back().x, y = rects.back().y, w = rects.back().w, h = rects.back().h;
      // The edges go into lines too, so a stroked rectangle can be found with has_segment.
      lines.push_back({x, y, x + w, y}); lines.push_back({x + w, y, x + w, y + h});
      lines.push_back({x + w, y + h, x, y + h}); lines.push_back({x, y + h, x, y});
    }
    else if (tok == "S" || tok == "s") {
      for (const auto& l : lines) out.strokes.push_back({l.x1, l.y1, l.x2, l.y2, gs.w, gs.sc[0], gs.sc[1], gs.sc[2], gs.sc[3]});
      if (curves) ++out.stroked_curves;
      // Without this the next painting operator would record the same path again.
      clear_path();
    }
    else if (tok == "f" || tok == "f*" || tok == "F") {
      for (auto r : rects) { r.c = gs.fc[0]; r.m = gs.fc[1]; r.yy = gs.fc[2]; r.k = gs.fc[3]; out.fills.push_back(r); }
      if (curves) ++out.filled_curves;
      clear_path();
    }
    else if (tok == "n" || tok == "B" || tok == "b" || tok == "B*" || tok == "b*") clear_path();
    else if (tok == "Do") { ++out.forms; out.form_names.push_back(last_name); }
    ops.clear();
  }
  return out;
}

// Whether a stroked segment joins the two points (either direction) within tol.
inline bool has_segment(const ContentPaint& p, double x1, double y1, double x2, double y2, double tol = 0.011) {
  for (const auto& s : p.strokes) {
    auto near = [&](double a, double b) { return std::fabs(a - b) <= tol; };
    if ((near(s.x1, x1) && near(s.y1, y1) && near(s.x2, x2) && near(s.y2, y2)) ||
        (near(s.x1, x2) && near(s.y1, y2) && near(s.x2, x1) && near(s.y2, y1)))
      return true;
  }
  return false;
}
