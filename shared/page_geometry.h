// The page geometry rule every module reads page sizes by: a page is as large as its crop box cut
// to its media box (as viewers show it), or its media box when that leaves less than one point of
// width or nothing at all (or there is no crop box); width and height swap for pages turned by a
// quarter. Rotations are normalised first, so -90 reads as 270.
#pragma once

#include <QString>

class PdfLib;

struct PageBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};

struct PageSize {
  double w = 0;
  double h = 0;
  int rotation = 0;  // normalised: 0, 90, 180 or 270
};

// A page rotation as a viewer applies it: 0, 90, 180 or 270 (anything not a multiple of 90 is 0).
int normal_rotation(int rotation);

// The box a viewer shows: the crop box cut to the media box, or the media box when that leaves
// less than one point of width or nothing at all (or there is no crop box; absent boxes are zero).
PageBox visible_box(const PageBox& media, const PageBox& crop);

// Size of a page as it is shown, from its boxes and raw /Rotate.
PageSize page_size(const PageBox& media, const PageBox& crop, int rotation);

// The same for page `page` (1-based) of the PDF object's import file.
PageSize shown_page_size(PdfLib& pdf, int page);

// The longest side a page may have to be placed: the largest page a PDF can describe, 14,400
// units of at most 75,000 points each (UserUnit). Anything longer is a damaged value.
inline constexpr double kMaxPageSide = 14400.0 * 75000.0;

// Whether a shown size can be placed: both sides finite, above 0 and at most kMaxPageSide.
bool usable_size(double w, double h);

// The check every writer makes before it places page `page` of the import file: an empty text
// when the page has a usable size (then given in *size), else the one message all modules show,
// "Unable to open " + file_name + "\r" + "Page N has no usable size.".
QString page_size_refusal(PdfLib& pdf, int page, const QString& file_name, PageSize* size = nullptr);
// Its second line alone, for the layer's own reason.
QString no_usable_size_reason(int page);
