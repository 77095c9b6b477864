// Compression of the layer's own data: content streams as they are made, and what the writer packs.
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pdfimpl {

namespace {

// libdeflate codes a whole buffer at once. At its first level it codes the writer's object streams
// (some 16 kB of object text each) in some three tenths of zlib's instructions, within a tenth of
// zlib's size; its sixth would make them a tenth smaller than zlib does, at twice the work of the
// first, and whole-document jobs spent a fifth of their time there. Its state is made once (the
// layer is used from one thread).
class WholeDeflater {
public:
  static constexpr int kLevel = 1;
  WholeDeflater() = default;
  ~WholeDeflater() {
    if (c_) libdeflate_free_compressor(c_);
  }
  WholeDeflater(const WholeDeflater&) = delete;
  WholeDeflater& operator=(const WholeDeflater&) = delete;

  bool run(const char* data, size_t size, std::string& out) {
    // Made when first needed; where there is no memory for it, the job has none to go on with.
    if (!c_) c_ = libdeflate_alloc_compressor(kLevel);
    if (!c_) throw std::bad_alloc();
    out.resize(libdeflate_zlib_compress_bound(c_, size));
    const size_t n = libdeflate_zlib_compress(c_, data, size, out.data(), out.size());
    out.resize(n);
    return n > 0;
  }

private:
  libdeflate_compressor* c_ = nullptr;
};

// A few hundred bytes compressed with the format's fixed codes: zlib builds code tables for every
// block, and on a sheet's 450 bytes of content that and its search cost some 100,000 instructions
// (a third of a tiling job); fixed codes cost nothing to set up and code such data within a fifth
// of zlib's size, for a quarter of the work. Matches are found through a short chain of earlier
// places with the same three bytes, compared eight bytes at a time.
class FixedDeflater {
public:
  static constexpr size_t kLargest = 4096;  // positions fit the tables below

  static bool run(const char* data, size_t size, std::string& out) {
    if (size > kLargest) return false;
    static const Tables t;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    // At worst every byte a 9-bit literal: header, block bits, end code, checksum besides.
    out.resize(size + size / 8 + 16);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = 0x78;  // deflate, 32 kB window
    o[1] = 0x01;  // fastest: no preset dictionary
    // Bits into bytes, first bit lowest, as the format packs them: the last block, fixed codes.
    unsigned char* at = o + 2;
    uint64_t acc = 0b011;
    unsigned pending = 3;
    auto put = [&](uint64_t v, unsigned count) {  // count up to 32
      acc |= v << pending;
      pending += count;
      if (pending >= 32) {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(acc >> (8 * k));
        at += 4;
        acc >>= 32;
        pending -= 32;
      }
    };
    int16_t head[kHashSize];
    int16_t prev[kLargest];
    std::memset(head, 0xFF, sizeof head);  // -1: no earlier place
    auto load4 = [&](size_t i) { uint32_t v; std::memcpy(&v, in + i, 4); return v; };
    auto hash = [](uint32_t v) { return ((v & 0xFFFFFFu) * 2654435761u) >> (32 - kHashBits); };
    // The last place before i whose first three bytes (v's) hash alike (-1: none), i noted as the latest.
    auto insert = [&](size_t i, uint32_t v) {
      int16_t& h = head[hash(v)];
      const int before = h;
      prev[i] = h;
      h = static_cast<int16_t>(i);
      return before;
    };
    // Places with four bytes left are looked for (three read as part of four); the last three
    // are literals.
    const size_t searched = size >= 4 ? size - 3 : 0;
    size_t i = 0;
    while (i < searched) {
      const uint32_t first = load4(i);
      int cand = insert(i, first);
      size_t best = 0, best_dist = 0;
      if (cand >= 0) {
        const size_t limit = std::min<size_t>(258, size - i);
        const auto* b = in + i;
        for (int depth = 0; cand >= 0 && depth < kChain; ++depth, cand = prev[cand]) {
          const auto* a = in + cand;
          if (((load4(static_cast<size_t>(cand)) ^ first) & 0xFFFFFFu) != 0 || a[best] != b[best]) continue;
          size_t n = 3;
          while (n + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) {
              n += static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
              goto measured;
            }
            n += 8;
          }
          while (n < limit && a[n] == b[n]) ++n;
        measured:
          if (n > best) {
            best = n;
            best_dist = i - static_cast<size_t>(cand);
            if (n == limit) break;
          }
        }
      }
      if (best >= 3) {
        // The length's code and extra bits, then the distance's (at most 13 and 18 bits), put at once.
        const Code& lc = t.length[best];
        const unsigned dc = t.dist_code[best_dist];
        const unsigned length_count = lc.bits + t.length_extra[best];
        const uint64_t length_bits = lc.code | static_cast<uint64_t>(best - t.length_base[best]) << lc.bits;
        const uint64_t dist_bits = t.dist[dc].code | static_cast<uint64_t>(best_dist - kDistBase[dc]) << 5;
        put(length_bits | dist_bits << length_count, length_count + 5 + kDistExtra[dc]);
        const size_t end = std::min(i + best, searched);
        for (size_t k = i + 1; k < end; ++k) insert(k, load4(k));
        i += best;
      } else {
        put(t.lit[in[i]].code, t.lit[in[i]].bits);
        ++i;
      }
    }
    for (; i < size; ++i) put(t.lit[in[i]].code, t.lit[in[i]].bits);
    put(t.lit[256].code, t.lit[256].bits);  // end of block
    for (; pending > 0; pending = pending > 8 ? pending - 8 : 0, acc >>= 8) *at++ = static_cast<unsigned char>(acc & 0xFF);
    const uint32_t sum = libdeflate_adler32(1, in, size);
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<unsigned char>((sum >> shift) & 0xFF);
    out.resize(static_cast<size_t>(at - o));
    return true;
  }

private:
  static constexpr unsigned kHashBits = 10;
  static constexpr unsigned kHashSize = 1u << kHashBits;
  static constexpr int kChain = 8;
  static constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

  struct Code {
    uint16_t code = 0;  // bit-reversed: sent first bit first
    uint8_t bits = 0;
  };
  struct Tables {
    Code lit[288];
    Code length[259];
    uint16_t length_base[259] = {};
    uint8_t length_extra[259] = {};
    Code dist[30];
    uint8_t dist_code[kLargest + 1] = {};
    Tables() {
      for (unsigned c = 0; c < 288; ++c) {
        if (c < 144) lit[c] = reversed(0x30 + c, 8);
        else if (c < 256) lit[c] = reversed(0x190 + c - 144, 9);
        else if (c < 280) lit[c] = reversed(c - 256, 7);
        else lit[c] = reversed(0xC0 + c - 280, 8);
      }
      for (unsigned n = 3; n <= 258; ++n) {
        unsigned k = 28;
        while (kLengthBase[k] > n) --k;
        length[n] = lit[257 + k];
        length_base[n] = kLengthBase[k];
        length_extra[n] = kLengthExtra[k];
      }
      for (unsigned c = 0; c < 30; ++c) dist[c] = reversed(c, 5);
      for (unsigned d = 1; d <= kLargest; ++d) {
        unsigned k = 29;
        while (kDistBase[k] > d) --k;
        dist_code[d] = static_cast<uint8_t>(k);
      }
    }
    static Code reversed(unsigned v, int n) {
      unsigned r = 0;
      for (int i = 0; i < n; ++i, v >>= 1) r = (r << 1) | (v & 1);
      return Code{static_cast<uint16_t>(r), static_cast<uint8_t>(n)};
    }
  };
};

}  // namespace

bool deflate_small(const char* data, size_t size, std::string& out) { return FixedDeflater::run(data, size, out); }

bool deflate_full(const char* data, size_t size, std::string& out) {
  static WholeDeflater whole;
  return whole.run(data, size, out);
}

// Building code tables costs more than coding a few hundred bytes with the fixed ones; past
// kSmallestTabled, libdeflate codes the data.
bool deflate_sized(const char* data, size_t size, std::string& out) {
  if (size <= kSmallestTabled) return deflate_small(data, size, out);
  return deflate_full(data, size, out);
}

// Content of under 128 bytes (a sheet that places a page or two) is kept as it is: compressed it
// would save a few bytes, fewer than naming its filter takes, at some microseconds a stream.
QPDFObjectHandle content_stream(QPDF& pdf, const std::string& data) {
  QPDFObjectHandle stream = pdf.newStream();
  std::string packed;
  if (data.size() < kSmallestCompressed || !deflate_sized(data.data(), data.size(), packed)) {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
  }
  stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  return stream;
}

}  // namespace pdfimpl
