// PdfLib: fonts through fontconfig/FreeType, text drawing and subset embedding through HarfBuzz.
#include "shared/pdf/pdflib_impl.h"

void PdfLib::Impl::build_fonts() {}

bool PdfLib::SetFont(const QString&, int64_t, double, bool, int) { return false; }
bool PdfLib::HasFont(const QString&) const { return false; }
bool PdfLib::WriteText(double, double, const QString&) { return false; }
double PdfLib::GetTextWidth(const QString&) const { return 0; }
double PdfLib::GetAscent() const { return 0; }
double PdfLib::GetDescent() const { return 0; }
