// What the form fields' code offers the other files (pdflib_forms.cpp).
#pragma once

#include <string>

namespace pdfimpl {

// What a /DA sets, read as the content stream it is (pdflib_forms.cpp): the font resource and size
// of its last Tf and its last fill colour; comments, other operators and what they take are passed
// over.
struct DefaultAppearance {
  std::string font;  // a resource name as QPDF keys it, "/Helv"; empty when it sets none
  double size = 0;
  std::string colour = "0 g";
};
DefaultAppearance parse_da(const std::string& da);

}  // namespace pdfimpl
