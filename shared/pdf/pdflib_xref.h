// A file's cross-reference read from its bytes (pdflib_xref.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pdfimpl {

// A file's cross-reference read from its bytes (pdflib_xref.cpp): by object number, where each
// object lies (type 1: at an offset, with its generation; 2: in an object stream; 0: none), and
// what the trailer says. False for anything the reader is not sure of: QPDF reads the file.
// One object of a file's table in eight bytes (a long document lists millions): the type in the top
// two bits (3 while read: freed by a newer section); type 1 an offset and a generation, type 2 the
// object stream's number and the object's place in it. Values beyond what a file can hold are kept
// as the largest that fits, which no file reaches: such an object is not found.
class XrefEntry {
public:
  unsigned char type() const { return static_cast<unsigned char>(bits_ >> 62); }
  unsigned long long where() const { return type() == 2 ? (bits_ >> 31) & kLow31 : (bits_ >> 16) & kLow46; }
  unsigned index() const { return type() == 2 ? static_cast<unsigned>(bits_ & kLow31) : 0; }
  unsigned short gen() const { return type() == 2 ? 0 : static_cast<unsigned short>(bits_ & 0xffff); }
  void set_offset(unsigned char type, unsigned long long offset, unsigned short gen) {
    bits_ = static_cast<unsigned long long>(type) << 62 | std::min(offset, kLow46) << 16 | gen;
  }
  void set_in_stream(unsigned long long stream, unsigned long long index) {
    bits_ = 2ULL << 62 | std::min(stream, kLow31) << 31 | std::min(index, kLow31);
  }
  void set_type(unsigned char type) { bits_ = static_cast<unsigned long long>(type) << 62; }

private:
  static constexpr unsigned long long kLow31 = (1ULL << 31) - 1, kLow46 = (1ULL << 46) - 1;
  unsigned long long bits_ = 0;
};
struct XrefTable {
  std::vector<XrefEntry> entries;
  // Where the offsets count from: the header's place when it is not at the file's start (what a
  // mail program or a transfer left before it), less than 0 when the header was taken off, else 0.
  long long frame = 0;
  unsigned long long newest = 0;  // the offset of the newest section (startxref's)
  QPDFObjGen root;
  std::string id[2];
  bool has_id = false;
  QPDFObjGen info;         // the trailer's /Info (none: 0 0)
  bool info_sure = false;  // /Info was absent or a reference
  // What the sections read name as /Encrypt (the table is then not read): references, 0 0 for a
  // value given directly.
  std::vector<QPDFObjGen> encrypt_named;
  // The numbers the table gives as free (the newest section that lists them), in order.
  std::vector<int> freed;
  // Entries whose generation the object at their offset contradicts (the table is then not read):
  // the file is read by its objects, as rebuilt_input gives them.
  bool generations_lie = false;
  // A cross-reference stream that decodes past what its entries hold (see past_its_entries): the
  // file is refused.
  bool past_bound = false;
  // The newest section's /Encrypt as written (an encrypted file's table only: see read_xref).
  std::string encrypt_text;
};
// With encrypted_table, the table of an encrypted file (one that reads so but for its /Encrypt) is
// read on into it, the reading itself still refused (its entries, frame and what its newest
// trailer says; encrypt_named is not set).
bool read_xref(const char* data, size_t size, XrefTable& out, XrefTable* encrypted_table = nullptr);

}  // namespace pdfimpl
