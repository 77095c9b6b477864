// The job's digest: two 64-bit lanes mixed by multiplication and rotation, 16 bytes a step, each
// lane feeding the other, finished by a full avalanche of both.
#include "shared/pdf/pdflib_digest.h"

#include <algorithm>
#include <cstring>

namespace pdfimpl {

namespace {

constexpr uint64_t kC1 = 0x87c37b91114253d5ULL, kC2 = 0x4cf5ad432745937fULL;

inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t avalanche(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

// One lane's step: its word mixed in, then the other lane's state added.
inline uint64_t step(uint64_t h, uint64_t k, uint64_t ka, uint64_t kb, int rk, int rh, uint64_t other, uint64_t add) {
  k *= ka;
  k = rotl(k, rk);
  k *= kb;
  h ^= k;
  h = rotl(h, rh);
  h += other;
  return h * 5 + add;
}

}  // namespace

void JobDigest::block(uint64_t k1, uint64_t k2) {
  h1_ = step(h1_, k1, kC1, kC2, 31, 27, h2_, 0x52dce729);
  h2_ = step(h2_, k2, kC2, kC1, 33, 31, h1_, 0x38495ab5);
}

void JobDigest::add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  total_ += n;
  if (tail_size_ > 0) {
    const size_t take = std::min(n, sizeof tail_ - tail_size_);
    std::memcpy(tail_ + tail_size_, p, take);
    tail_size_ += take;
    p += take;
    n -= take;
    if (tail_size_ < sizeof tail_) return;
    block(load8(tail_), load8(tail_ + 8));
    tail_size_ = 0;
  }
  for (; n >= 16; p += 16, n -= 16) block(load8(p), load8(p + 8));
  std::memcpy(tail_, p, n);
  tail_size_ = n;
}

std::string JobDigest::result() const {
  // The last bytes padded with zeros and the length mixed in: data that differ only by trailing
  // zeros differ in length.
  uint64_t h1 = h1_, h2 = h2_;
  {
    JobDigest last = *this;
    unsigned char pad[16] = {};
    std::memcpy(pad, tail_, tail_size_);
    last.block(load8(pad) ^ total_, load8(pad + 8) ^ (total_ * kC1));
    h1 = last.h1_;
    h2 = last.h2_;
  }
  h1 ^= total_;
  h2 ^= total_;
  h1 += h2;
  h2 += h1;
  h1 = avalanche(h1);
  h2 = avalanche(h2);
  h1 += h2;
  h2 += h1;
  std::string out(16, '\0');
  std::memcpy(out.data(), &h1, 8);
  std::memcpy(out.data() + 8, &h2, 8);
  return out;
}

}  // namespace pdfimpl
