// The job's digest (pdflib_digest.cpp): what the document ID is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdfimpl {

// A 128-bit digest of everything added, in order: the same bytes give the same digest however they
// were split between calls. Not a cryptographic hash: it only makes an ID that follows the job,
// at about a byte an instruction (MD5 took a twentieth of a tiling job's instructions).
class JobDigest {
public:
  void add(std::string_view bytes);
  std::string result() const;  // 16 bytes

private:
  void block(uint64_t k1, uint64_t k2);
  uint64_t h1_ = 0x6a09e667f3bcc908ULL, h2_ = 0xbb67ae8584caa73bULL;
  uint64_t total_ = 0;
  unsigned char tail_[16] = {};
  size_t tail_size_ = 0;
};

}  // namespace pdfimpl
