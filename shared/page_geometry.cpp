#include "shared/page_geometry.h"

#include "shared/pdf/pdflib.h"

#include <utility>

int normal_rotation(int rotation) {
  int r = rotation % 360;
  if (r < 0) r += 360;
  return (r % 90 == 0) ? r : 0;
}

PageSize page_size(const PageBox& media, const PageBox& crop, int rotation) {
  PageSize s;
  s.w = crop.right - crop.left;
  s.h = crop.top - crop.bottom;
  if (!(s.w >= 1.0)) {
    s.w = media.right - media.left;
    s.h = media.top - media.bottom;
  }
  s.rotation = normal_rotation(rotation);
  if (s.rotation == 90 || s.rotation == 270) std::swap(s.w, s.h);
  return s;
}

PageSize shown_page_size(PdfLib& pdf, int page) {
  const PdfRect m = pdf.GetInBBox(page, PdfLib::kMediaBox);
  const PdfRect c = pdf.GetInBBox(page, PdfLib::kCropBox);
  return page_size(PageBox{m.Left, m.Bottom, m.Right, m.Top}, PageBox{c.Left, c.Bottom, c.Right, c.Top},
                   pdf.GetInOrientation(page));
}
