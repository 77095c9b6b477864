// How the layer reads an input stream's data through QPDF (pdflib_input.cpp).
#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfimpl {

// Stream s's data into p, as QPDF's pipeStreamData gives them (true where it gave them all). QPDF
// gives what it read before a failure as if it were all, and tells it only by its result: where
// memory ran out on the way (the allocator's count moved), std::bad_alloc instead.
bool pipe_stream(QPDFObjectHandle s, Pipeline* p, bool* filtered, qpdf_stream_decode_level_e level,
                 bool suppress_warnings = false);

}  // namespace pdfimpl
