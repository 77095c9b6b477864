// How the layer reads an input stream's data through QPDF, and how far a decoding may grow
// (pdflib_input.cpp).
#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfimpl {

// The most one stored byte can decode to through the first `stages` filters of a stream's /Filter
// (a name or an array): deflate's longest match in two bits (1032 bytes), LZW's codes of nine bits
// or more, each for at most 4,096 bytes, a run-length pair for 128, ASCII85's z for four. Other
// filters pass the data on or shrink them, or are image codings the layer does not undo.
double decode_growth(QPDFObjectHandle filter, size_t stages = SIZE_MAX);
// Stream s decoded (its filters undone at `level`) into out, through a DecodeBound of `most`:
// past them the decoding stops, `over` is set and out holds only the data's start. False where
// the filters cannot be undone at that level; data that break off give what decoded of them.
bool decode_within(QPDFObjectHandle s, size_t most, std::string& out, qpdf_stream_decode_level_e level, bool& over);
// What an object stream of a file of file_size bytes decodes to at most: writers put some hundred
// objects in one, a few megabytes at the most, so 64 MB (or, in a larger file, its own size) is
// far past any real one.
size_t object_stream_bound(size_t file_size);
// Stream s's data into p, as QPDF's pipeStreamData gives them (true where it gave them all). QPDF
// gives what it read before a failure as if it were all, and tells it only by its result: where
// memory ran out on the way (the allocator's count moved), std::bad_alloc instead.
bool pipe_stream(QPDFObjectHandle s, Pipeline* p, bool* filtered, qpdf_stream_decode_level_e level,
                 bool suppress_warnings = false);

}  // namespace pdfimpl
