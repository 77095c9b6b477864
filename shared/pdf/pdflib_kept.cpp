#include "shared/pdf/pdflib_kept.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pdfimpl {

uint64_t KeptBytes::hash_of(std::string_view bytes) {
  // Eight bytes a step, each mixed in by a multiply; the length and the last bytes besides.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  const char* p = bytes.data();
  size_t left = bytes.size();
  uint64_t h = 0x2545F4914F6CDD1DULL ^ (left * kMul);
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  if (left) std::memcpy(&w, p, left);
  h = (h ^ w) * kMul;
  return h ^ (h >> 32);
}

uint32_t KeptBytes::find(std::string_view bytes) const {
  if (kept_.empty()) return 0;
  const uint64_t h = hash_of(bytes);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.n == 0) return 0;
    if (s.hash == h && kept_[s.kept] == bytes) return s.n;
  }
}

void KeptBytes::add(std::string_view bytes, uint32_t n) {
  if (n == 0) throw std::logic_error("kept bytes need a number");
  if (kept_.size() >= UINT32_MAX / 2) throw std::length_error("too many strings kept");
  if (2 * (kept_.size() + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot());
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.n == 0) continue;
      size_t i = s.hash & mask;
      while (slots_[i].n != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  // The bytes at the end of the last block, or at the start of a new one (a string longer than a
  // block in one of its own size).
  constexpr size_t kBlock = 64 * 1024;
  const char* kept = "";
  if (!bytes.empty()) {
    if (bytes.size() > block_left_) {
      block_size_ = std::max(kBlock, bytes.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
      block_left_ = block_size_;
    }
    char* to = blocks_.back().get() + (block_size_ - block_left_);
    std::memcpy(to, bytes.data(), bytes.size());
    block_left_ -= bytes.size();
    kept = to;
  }
  const uint64_t h = hash_of(bytes);
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].n != 0) i = (i + 1) & mask;
  slots_[i] = Slot{h, static_cast<uint32_t>(kept_.size()), n};
  kept_.emplace_back(kept, bytes.size());
}

}  // namespace pdfimpl
