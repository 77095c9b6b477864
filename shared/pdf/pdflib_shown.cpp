// The shown page space of an edited page: stamps and shadings are placed on the page as a viewer
// shows it, whatever its /Rotate and wherever its visible box lies.
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_impl.h"

#include "shared/page_geometry.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

bool PdfLib::UseShownPageSpace() {
  return pdf_guard(*d, false, [&] {
    if (!d->need_page("UseShownPageSpace")) return false;
    if (!d->page_edit || d->q_depth != 0 || !d->content.empty() || d->text_open) {
      d->error = QStringLiteral("UseShownPageSpace: only first thing on an edited page");
      return false;
    }
    // The visible box, as viewers show it, and the turn a viewer gives the page.
    const PdfRect v = pdfimpl::visible_box_of(d->page);
    if (v.IsEmpty() && !QPDFPageObjectHelper(d->page).getAttribute("/MediaBox", false).isArray()) {
      d->error = QStringLiteral("UseShownPageSpace: the page has no media box");
      return false;
    }
    const double l = v.Left, b = v.Bottom, r = v.Right, t = v.Top;
    const int rotate = normal_rotation(pdfimpl::rotate_of(d->page));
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
