// The small-stream coder (pdflib_flate.cpp): the layer's own data compressed as their size asks.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfimpl {

// A new stream of pdf holding data, already compressed (pdflib_flate.cpp).
QPDFObjectHandle content_stream(QPDF& pdf, const std::string& data);
// Streams of the layer's own data under this size are written as they are: compressed they would
// save fewer bytes than naming their filter takes.
constexpr size_t kSmallestCompressed = 128;
// Data compressed in the zlib format: with codes fitted to each block (deflate_full), or as its size asks.
bool deflate_full(const char* data, size_t size, std::string& out);
bool deflate_sized(const char* data, size_t size, std::string& out);
// A zlib stream made piece by piece as its data are made, each piece's code appended to out (first:
// the stream begins; last: it ends), coded as deflate_full codes, each piece matched within itself.
// One such stream at a time.
void deflate_piece(const char* data, size_t size, bool first, bool last, std::string& out);
// Up to kSmallestTabled bytes deflate_sized codes with the format's fixed codes (deflate_small,
// at most 4096 bytes): building code tables would cost more than coding the data.
constexpr size_t kSmallestTabled = 1024;
bool deflate_small(const char* data, size_t size, std::string& out);
// Code lengths for n symbols' counts (up to 320 symbols, counts below 2^23), none longer than limit
// bits: a complete prefix code (one of a single symbol gets a second), shorter codes to larger counts.
void huffman_lengths(const uint32_t* counts, unsigned n, unsigned limit, uint8_t* lengths);

}  // namespace pdfimpl
