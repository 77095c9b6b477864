// The paper beneath a grouped page drawn under something new (pdflib_paper.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <vector>

namespace pdfimpl {

// The part of area that none of covers covers, as boxes that do not overlap (pdflib.cpp).
std::vector<PdfRect> uncovered(const PdfRect& area, std::vector<PdfRect> covers);

}  // namespace pdfimpl
