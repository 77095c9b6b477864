// Byte strings kept once, each with a number, found again by their bytes (pdflib_kept.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pdfimpl {

// One flat table of hashes over blocks of the bytes: a look-up that finds nothing touches one slot
// of the table and compares no bytes, and keeping a string makes no object of its own nor moves
// the strings kept before (a tiling job asks for each of its ten thousand sheets, and finds almost
// none).
class KeptBytes {
public:
  // The number kept with bytes, or 0.
  uint32_t find(std::string_view bytes) const;
  // Keeps bytes (not kept yet) with the number n (not 0).
  void add(std::string_view bytes, uint32_t n);
  size_t size() const { return kept_.size(); }
  // The k-th bytes kept, in the order they were kept.
  std::string_view at(size_t k) const { return kept_[k]; }

private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t kept = 0;  // its place in kept_
    uint32_t n = 0;     // 0: empty
  };
  static uint64_t hash_of(std::string_view bytes);
  std::vector<Slot> slots_;  // a power of two, at most half of them used
  std::vector<std::string_view> kept_;  // into blocks_
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_size_ = 0, block_left_ = 0;  // the last block's size, and the room at its end
};

}  // namespace pdfimpl
