// What pdflib.cpp offers the other files of the layer: an input page's boxes, turn and what it
// draws as read through QPDF, boxes as arrays, new transparency groups.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <vector>

namespace pdfimpl {

// A page's visible box by the page geometry rule, and its raw inherited /Rotate (pdflib.cpp).
PdfRect visible_box_of(QPDFObjectHandle page);
int rotate_of(QPDFObjectHandle page);
// A transparency group blending in space (none given, or null: the space it is drawn in).
QPDFObjectHandle new_group(QPDFObjectHandle space, bool isolated = true, bool knockout = false);
// The box a viewer shows of a page of these media and crop boxes (see visible_box).
PdfRect visible_rect(const PdfRect& media, const PdfRect& crop);
// What the layer reads of an input page (see PageInfo), read through QPDF.
PageInfo page_info_from(QPDFObjectHandle page, DrawnTexts& texts);
// A page or page tree node: by the file's page list, or by its type.
bool is_tree_object(QPDFObjectHandle o, const std::vector<QPDFObjGen>& tree);
// A box of four numbers, normalised, with at most 4 decimals, put as numbers (pdflib.cpp).
QPDFObjectHandle rect_array(double x1, double y1, double x2, double y2);
// Whether annotation og of f may print, told from its bytes (an appearance, a widget, printing
// markup the layer draws); true where they cannot tell (pdflib.cpp). For a file read from its bytes.
bool annotation_may_print(ImportFile& f, QPDFObjGen og);

}  // namespace pdfimpl
