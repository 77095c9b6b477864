// The shown page space of an edited page: stamps and shadings are placed on the page as a viewer
// shows it, whatever its /Rotate and wherever its visible box lies.
#include "shared/pdf/pdflib_impl.h"

#include "shared/page_geometry.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

namespace {

bool box_of(QPDFObjectHandle v, double& l, double& b, double& r, double& t) {
  if (!v.isArray() || v.getArrayNItems() != 4) return false;
  double n[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle e = v.getArrayItem(i);
    if (!e.isNumber()) return false;
    n[i] = e.getNumericValue();
  }
  l = std::min(n[0], n[2]);
  r = std::max(n[0], n[2]);
  b = std::min(n[1], n[3]);
  t = std::max(n[1], n[3]);
  return std::isfinite(l) && std::isfinite(r) && std::isfinite(b) && std::isfinite(t);
}

} // namespace

bool PdfLib::UseShownPageSpace() {
  return pdf_guard(d->error, false, [&] {
    if (!d->need_page("UseShownPageSpace")) return false;
    if (!d->page_edit || d->q_depth != 0 || !d->content.empty() || d->text_open) {
      d->error = QStringLiteral("UseShownPageSpace: only first thing on an edited page");
      return false;
    }
    // The visible box, as viewers show it: the crop box cut to the media box, or the media box
    // when that leaves less than a point of width.
    QPDFPageObjectHelper ph(d->page);
    double l = 0, b = 0, r = 0, t = 0;
    double ml = 0, mb = 0, mr = 0, mt = 0;
    const bool media = box_of(ph.getAttribute("/MediaBox", false), ml, mb, mr, mt);
    const bool crop = box_of(ph.getAttribute("/CropBox", false), l, b, r, t);
    if (crop && media) {
      l = std::max(l, ml);
      b = std::max(b, mb);
      r = std::min(r, mr);
      t = std::min(t, mt);
    }
    if (!crop || r - l < 1 || !(t - b > 0)) {
      if (!media) {
        d->error = QStringLiteral("UseShownPageSpace: the page has no media box");
        return false;
      }
      l = ml, b = mb, r = mr, t = mt;
    }
    int rotate = 0;
    QPDFObjectHandle rv = ph.getAttribute("/Rotate", false);
    if (rv.isInteger()) rotate = rv.getIntValueAsInt();
    else if (rv.isReal()) rotate = static_cast<int>(std::lround(rv.getNumericValue()));
    rotate = normal_rotation(rotate);
    pdfimpl::Mat m;
    switch (rotate) {
      case 90: m = {0, 1, -1, 0, r, b}; break;     // shown x runs up the page, shown y leftwards
      case 180: m = {-1, 0, 0, -1, r, t}; break;
      case 270: m = {0, -1, 1, 0, l, t}; break;
      default: m = {1, 0, 0, 1, l, b}; break;
    }
    const bool identity = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
    if (!identity)
      d->put(pdfimpl::num(m.a, 6) + " " + pdfimpl::num(m.b, 6) + " " + pdfimpl::num(m.c, 6) + " " +
           pdfimpl::num(m.d, 6) + " " + pdfimpl::num(m.e) + " " + pdfimpl::num(m.f) + " cm\n");
    // The shown space is the page space from here on: shadings are painted in it.
    d->ctm = pdfimpl::Mat();
    return true;
  });
}
