#include "shared/page_geometry.h"

#include "shared/pdf/pdflib.h"

#include <algorithm>
#include <cmath>
#include <utility>

int normal_rotation(int rotation) {
  int r = rotation % 360;
  if (r < 0) r += 360;
  return (r % 90 == 0) ? r : 0;
}

PageBox visible_box(const PageBox& media, const PageBox& crop) {
  const bool no_media = media.left == 0 && media.bottom == 0 && media.right == 0 && media.top == 0;
  const bool no_crop = crop.left == 0 && crop.bottom == 0 && crop.right == 0 && crop.top == 0;
  PageBox v = crop;
  if (!no_media && !no_crop) {
    v.left = std::max(crop.left, media.left);
    v.bottom = std::max(crop.bottom, media.bottom);
    v.right = std::min(crop.right, media.right);
    v.top = std::min(crop.top, media.top);
  }
  if (!(v.right - v.left >= 1.0) || !(v.top - v.bottom > 0)) return media;
  return v;
}

PageSize page_size(const PageBox& media, const PageBox& crop, int rotation) {
  PageSize s;
  const PageBox v = visible_box(media, crop);
  s.w = v.right - v.left;
  s.h = v.top - v.bottom;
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

bool usable_size(double w, double h) {
  return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w <= kMaxPageSide && h <= kMaxPageSide;
}

QString no_usable_size_reason(int page) {
  return QStringLiteral("Page ") + QString::number(page) + QStringLiteral(" has no usable size.");
}

QString page_size_refusal(PdfLib& pdf, int page, const QString& file_name, PageSize* size) {
  const PageSize s = shown_page_size(pdf, page);
  if (size) *size = s;
  if (usable_size(s.w, s.h)) return QString();
  return QStringLiteral("Unable to open ") + file_name + QStringLiteral("\r") + no_usable_size_reason(page);
}
