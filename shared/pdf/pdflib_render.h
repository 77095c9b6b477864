// What the rendering code offers the other files (pdflib_render.cpp): content parsed within the
// bound of what a page can hold.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <string>
#include <vector>

namespace pdfimpl {

// The content of `streams` in turn (an end of line between two where the first has none), then
// `then`, parsed by `cb` through `scratch`, a stream of the document kept for it: false, nothing
// parsed, where they decode to more than a page can hold (kMostJoined: the decoding stops there).
// A stream that cannot be decoded gives what QPDF gives of it, as QPDF's own parse of a page reads
// it (pdflib_render.cpp).
bool parse_bounded(const std::vector<QPDFObjectHandle>& streams, QPDFObjectHandle scratch,
                   QPDFObjectHandle::ParserCallbacks* cb, const std::string* then = nullptr);

}  // namespace pdfimpl
