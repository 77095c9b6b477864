// Compression of the layer's own data: content streams as they are made, and what the writer packs.
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdfimpl {

// Code lengths for counts, at most limit bits: a Huffman tree (leaves sorted by count, two
// queues), lengths past the limit cut to it and the code's sum mended by moving leaves down,
// then the lengths given back in count order. A code of one symbol gets a second, so that
// every code is complete.
void huffman_lengths(const uint32_t* freq, unsigned n, unsigned limit, uint8_t* lens) {
  uint32_t sorted[320];  // count << 9 | symbol
  unsigned used = 0;
  for (unsigned s = 0; s < n; ++s) {
    lens[s] = 0;
    if (freq[s]) sorted[used++] = freq[s] << 9 | s;
  }
  if (used < 2) {
    const unsigned one = used ? (sorted[0] & 511) : 0;
    lens[one] = 1;
    lens[one == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(sorted, sorted + used);
  // Nodes: leaves 0..used-1, inner used..2*used-2, each with its weight and parent.
  uint64_t weight[640];
  uint16_t parent[640];
  for (unsigned k = 0; k < used; ++k) weight[k] = sorted[k] >> 9;
  unsigned leaf = 0, inner = used, made = used;
  auto take = [&]() {
    if (leaf < used && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  while (made < 2 * used - 1) {
    const unsigned a = take(), b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint16_t>(made);
    ++made;
  }
  unsigned depth[640];
  unsigned count[33] = {};
  depth[made - 1] = 0;
  for (unsigned k = made - 1; k-- > used;) depth[k] = depth[parent[k]] + 1;
  for (unsigned k = 0; k < used; ++k) ++count[std::min(depth[parent[k]] + 1, 32u)];
  for (unsigned b = limit + 1; b <= 32; ++b) {
    count[limit] += count[b];
    count[b] = 0;
  }
  uint64_t total = 0;
  for (unsigned b = 1; b <= limit; ++b) total += uint64_t{count[b]} << (limit - b);
  while (total > (uint64_t{1} << limit)) {
    --count[limit];
    for (unsigned b = limit - 1; b > 0; --b)
      if (count[b]) {
        --count[b];
        count[b + 1] += 2;
        break;
      }
    --total;
  }
  unsigned k = 0;
  for (unsigned b = limit; b > 0; --b)
    for (unsigned c = count[b]; c > 0; --c) lens[sorted[k++] & 511] = static_cast<uint8_t>(b);
}

namespace {

// The format's match lengths and distances: each code's first value and its count of extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// How far b agrees with the earlier a, from the known first bytes up to limit, eight at a time.
inline size_t match_length(const unsigned char* a, const unsigned char* b, size_t known, size_t limit) {
  size_t n = known;
#if defined(__SSE2__)
  // Sixteen at a time first: an object stream's matches run some thirty bytes.
  while (n + 16 <= limit) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    const unsigned differ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    if (differ) return n + static_cast<size_t>(__builtin_ctz(differ));
    n += 16;
  }
#endif
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The writer's object streams and larger streams: greedy LZ77 through a single-probe table of
// five-byte hashes, with Huffman codes fitted to each block and blocks cut where the text changes.
// On object text (link dictionaries that differ in a few numbers) this costs half of libdeflate's
// first level's instructions and comes out a little smaller: long matches are the rule there, and
// only their last places are noted, where libdeflate notes every one. The same data always give
// the same bytes.
class WholeDeflater {
public:
  bool run(const char* data, size_t size, std::string& out) {
    // Tables sized once, when first needed; where there is no memory for them, bad_alloc ends the job.
    if (head_.empty()) {
      head_.resize(size_t{1} << kHashBits);
      items_.resize(kBudget + 1);
    }
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    // At worst every block stored (5 bytes each 65,535 and a byte's alignment), a block at least
    // every kCheck bytes; header, checksum and room for the bit writer's 8-byte stores besides.
    const size_t bound = size + 6 * (size / kCheck + size / 65535 + size / kSegment + 3) + 32;
    // Coded into a buffer kept from call to call (out would be cleared to its whole size first),
    // unless the stream is larger than what is worth keeping.
    const bool kept = bound <= kKept;
    if (kept && buf_.size() < bound) buf_.resize(bound);
    if (!kept) out.resize(bound);
    unsigned char* o = kept ? buf_.data() : reinterpret_cast<unsigned char*>(out.data());
    o[0] = 0x78;  // deflate, 32 kB window
    o[1] = 0x01;  // fastest: no preset dictionary
    Bits bits{o + 2};
    size_t seg = 0;
    do {
      // Positions are kept in 32 bits: a few-gigabyte stream is coded in segments, each matched
      // only within itself.
      const size_t seg_size = std::min(size - seg, kSegment);
      code_segment(in + seg, seg_size, seg + seg_size == size, bits);
      seg += seg_size;
    } while (seg < size);
    bits.align();
    unsigned char* at = bits.at;
    const uint32_t sum = libdeflate_adler32(1, in, size);
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<unsigned char>((sum >> shift) & 0xFF);
    if (kept) out.assign(reinterpret_cast<const char*>(o), static_cast<size_t>(at - o));
    else out.resize(static_cast<size_t>(at - o));
    return true;
  }

  // One piece of a stream made piece by piece (see deflate_piece): coded as run codes a whole
  // buffer, each piece matched within itself, the bits not yet whole bytes held to the next.
  void piece(const char* data, size_t size, bool first, bool last, std::string& out) {
    if (head_.empty()) {
      head_.resize(size_t{1} << kHashBits);
      items_.resize(kBudget + 1);
    }
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const size_t bound = size + 6 * (size / kCheck + size / 65535 + size / kSegment + 3) + 32;
    const size_t from = out.size();
    out.resize(from + bound);
    unsigned char* o = reinterpret_cast<unsigned char*>(out.data()) + from;
    if (first) {
      *o++ = 0x78;
      *o++ = 0x01;
      piece_acc_ = 0;
      piece_count_ = 0;
      piece_sum_ = 1;
    }
    Bits bits{o, piece_acc_, piece_count_};
    // No bytes code nothing, but an end: the last block (empty) closes the stream.
    for (size_t seg = 0; seg < size || (seg == 0 && last);) {
      const size_t seg_size = std::min(size - seg, kSegment);
      code_segment(in + seg, seg_size, last && seg + seg_size == size, bits);
      seg += seg_size;
      if (size == 0) break;
    }
    piece_sum_ = libdeflate_adler32(piece_sum_, in, size);
    if (last) {
      bits.align();
      for (int shift = 24; shift >= 0; shift -= 8)
        *bits.at++ = static_cast<unsigned char>((piece_sum_ >> shift) & 0xFF);
    }
    piece_acc_ = bits.acc;
    piece_count_ = bits.count;
    out.resize(static_cast<size_t>(bits.at - reinterpret_cast<unsigned char*>(out.data())));
  }

private:
  uint64_t piece_acc_ = 0;
  unsigned piece_count_ = 0;
  uint32_t piece_sum_ = 1;
  static constexpr unsigned kHashBits = 15;
  static constexpr uint32_t kWindow = 32768;
  static constexpr size_t kBudget = 1u << 14;        // symbols a block at most
  static constexpr size_t kCheck = 512;             // symbols between looks at the block's mix
  static constexpr uint64_t kSplitNum = 2, kSplitDen = 5;
  static_assert(kBudget % kCheck == 0, "the budget is met at a look");
  static constexpr size_t kSegment = size_t{1} << 30;
  static constexpr size_t kKept = 1u << 20;
  static constexpr uint32_t kNoted = kWindow + 1;   // a segment's places start this far past the last

  struct Bits {
    unsigned char* at;
    uint64_t acc = 0;
    unsigned count = 0;
    // Up to 32 bits, first bit lowest, as the format packs them; stored four bytes at a time.
    void put(uint64_t v, unsigned n) {
      acc |= v << count;
      count += n;
      if (count >= 32) {
        std::memcpy(at, &acc, 8);
        at += 4;
        acc >>= 32;
        count -= 32;
      }
    }
    // To the next whole byte, everything stored.
    void align() {
      count = (count + 7) & ~7u;
      std::memcpy(at, &acc, 8);
      at += count >> 3;
      acc = 0;
      count = 0;
    }
  };

  struct Code {
    uint16_t code = 0;  // bit-reversed: sent first bit first
    uint8_t bits = 0;
  };

  static constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

  struct Tables {
    uint8_t length_sym[259] = {};  // a match's length to its symbol, less 257
    uint8_t dist_sym[512] = {};    // distance - 1 below 256, else 256 + (distance - 1) / 128
    uint8_t fixed_lit[288] = {};
    uint8_t reversed[256] = {};  // each byte's bits in the other order
    Tables() {
      for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 8; ++k)
          if (v & (1u << k)) reversed[v] |= static_cast<uint8_t>(0x80u >> k);
      for (unsigned n = 3; n <= 258; ++n) {
        unsigned k = 28;
        while (kLengthBase[k] > n) --k;
        length_sym[n] = static_cast<uint8_t>(k);
      }
      for (unsigned c = 0; c < 30; ++c)
        for (unsigned d = kDistBase[c]; d < kDistBase[c] + (1u << kDistExtra[c]) && d <= kWindow; ++d)
          dist_sym[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)] = static_cast<uint8_t>(c);
      for (unsigned c = 0; c < 288; ++c) fixed_lit[c] = c < 144 ? 8 : c < 256 ? 9 : c < 280 ? 7 : 8;
    }
    unsigned dist_code(uint32_t d) const { return dist_sym[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)]; }
  };

  static const Tables& tables() {
    static const Tables t;
    return t;
  }

  // What a block's symbols are made of, coarsely: literals by their top three bits (digits and
  // spaces, letters, bytes past ASCII), short and long matches. Each kCheck symbols the latest are
  // held against the block's so far; where their shares differ by two fifths, the block ends, as a
  // new code fits the text that follows better (an object stream's table of numbers, then its
  // objects) than one table fits both.
  struct Mix {
    static constexpr unsigned kKinds = 10;
    uint32_t kinds[kKinds] = {};
    size_t total = 0;
    bool changed(const uint32_t* lit_freq, size_t n) {
      uint32_t now[kKinds] = {};
      for (unsigned c = 0; c < 8; ++c)
        for (unsigned s = 32 * c; s < 32 * c + 32; ++s) now[c] += lit_freq[s];
      for (unsigned s = 257; s < 263; ++s) now[8] += lit_freq[s];
      for (unsigned s = 263; s < 286; ++s) now[9] += lit_freq[s];
      const uint64_t fresh = n - total;
      if (total > 0) {
        uint64_t delta = 0;
        for (unsigned k = 0; k < kKinds; ++k) {
          const uint64_t expected = uint64_t{kinds[k]} * fresh, actual = uint64_t{now[k] - kinds[k]} * total;
          delta += actual > expected ? actual - expected : expected - actual;
        }
        if (delta * kSplitDen >= fresh * total * kSplitNum) return true;
      }
      std::memcpy(kinds, now, sizeof kinds);
      total = n;
      return false;
    }
  };

  // Canonical codes for lengths, bit-reversed.
  static void codes_for(const uint8_t* lens, unsigned n, Code* codes) {
    const Tables& t = tables();
    unsigned count[16] = {}, next[16] = {};
    for (unsigned s = 0; s < n; ++s) ++count[lens[s]];
    count[0] = 0;
    for (unsigned b = 1, c = 0; b < 16; ++b) next[b] = c = (c + count[b - 1]) << 1;
    for (unsigned s = 0; s < n; ++s) {
      const unsigned b = lens[s];
      const unsigned v = b ? next[b]++ : 0;
      const unsigned r = (unsigned{t.reversed[v & 0xFF]} << 8 | t.reversed[v >> 8]) >> (16 - b);
      codes[s] = Code{static_cast<uint16_t>(r), static_cast<uint8_t>(b)};
    }
  }

  void code_segment(const unsigned char* in, size_t size, bool last, Bits& bits) {
    // The table is not cleared between segments: each starts its places past the last one's by
    // more than the window, so that what an earlier one noted is never in reach (and the bytes
    // never depend on it). When the places would run out of 32 bits, the table starts again.
    if (uint64_t{base_} + size + 2 * kNoted >= UINT32_MAX) {
      std::fill(head_.begin(), head_.end(), 0);
      base_ = 0;
    }
    const uint32_t base = base_ + kNoted;
    base_ = base + static_cast<uint32_t>(size);
    const Tables& t = tables();
    auto load4 = [&](size_t i) {
      uint32_t v;
      std::memcpy(&v, in + i, 4);
      return v;
    };
    // Places are hashed by their first five bytes: on object text four-byte matches are mostly
    // pieces of numbers, and a table of four-byte hashes keeps those in place of the longer
    // matches that follow (the output came out a twentieth larger).
    auto slot = [&](size_t p) -> uint32_t& {
      uint64_t w;
      std::memcpy(&w, in + p, 8);
      return head_[((w & 0xFFFFFFFFFFull) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits)];
    };
    // Places with eight bytes left are looked up; the rest are literals.
    const size_t searched = size >= 8 ? size - 7 : 0;
    size_t i = 0;
    do {
      const size_t start = i;
      uint32_t lit_freq[286] = {}, dist_freq[30] = {};
      size_t n = 0;
      uint32_t* items = items_.data();
      Mix seen;
      size_t next_check = kCheck;
      for (;;) {
        if (n == next_check) {
          if (n == kBudget || seen.changed(lit_freq, n)) break;
          next_check += kCheck;
        }
        if (i >= searched) break;
        const uint32_t v = load4(i);
        uint32_t& h = slot(i);
        const uint32_t here = static_cast<uint32_t>(i) + base;
        const uint32_t dist = here - h;
        h = here;
        if (dist <= kWindow && load4(i - dist) == v) {
          const size_t len = match_length(in + i - dist, in + i, 4, std::min<size_t>(258, size - i));
          ++lit_freq[257 + t.length_sym[len]];
          const unsigned dc = t.dist_code(dist);
          ++dist_freq[dc];
          items[n++] = dc << 27 | static_cast<uint32_t>(len) << 16 | dist;
          // Of the match's places only its last is noted (where the next match most likely
          // starts): noting each would cost more than the few bytes it saves.
          const size_t end = i + len;
          if (end - 1 < searched) slot(end - 1) = static_cast<uint32_t>(end - 1) + base;
          i = end;
        } else {
          ++lit_freq[in[i]];
          items[n++] = in[i];
          ++i;
        }
      }
      if (i >= searched)
        for (; i < size && n < kBudget; ++i) {
          ++lit_freq[in[i]];
          items[n++] = in[i];
        }
      ++lit_freq[256];
      write_block(in + start, i - start, items, n, lit_freq, dist_freq, last && i == size, bits);
    } while (i < size);
  }

  static void write_block(const unsigned char* raw, size_t raw_size, const uint32_t* items, size_t n,
                          const uint32_t* lit_freq, const uint32_t* dist_freq, bool final, Bits& bits) {
    const Tables& t = tables();
    uint8_t lens[286 + 30];
    huffman_lengths(lit_freq, 286, 15, lens);
    huffman_lengths(dist_freq, 30, 15, lens + 286);
    unsigned nlit = 286, ndist = 30;
    while (nlit > 257 && lens[nlit - 1] == 0) --nlit;
    while (ndist > 1 && lens[286 + ndist - 1] == 0) --ndist;
    // The code lengths, run-length coded: 16 repeats the last length 3-6 times, 17 and 18 give
    // 3-10 and 11-138 zeros.
    uint8_t all[286 + 30];
    std::memcpy(all, lens, nlit);
    std::memcpy(all + nlit, lens + 286, ndist);
    const unsigned total = nlit + ndist;
    uint16_t runs[286 + 30];  // symbol | extra << 5
    unsigned nruns = 0;
    uint32_t cl_freq[19] = {};
    for (unsigned k = 0; k < total;) {
      const uint8_t l = all[k];
      unsigned r = 1;
      while (k + r < total && all[k + r] == l) ++r;
      k += r;
      if (l == 0) {
        while (r >= 11) {
          const unsigned c = std::min(r, 138u);
          runs[nruns++] = static_cast<uint16_t>(18 | (c - 11) << 5);
          r -= c;
        }
        if (r >= 3) {
          runs[nruns++] = static_cast<uint16_t>(17 | (r - 3) << 5);
          r = 0;
        }
      } else {
        runs[nruns++] = l;
        --r;
        while (r >= 3) {
          const unsigned c = std::min(r, 6u);
          runs[nruns++] = static_cast<uint16_t>(16 | (c - 3) << 5);
          r -= c;
        }
      }
      for (; r > 0; --r) runs[nruns++] = l;
    }
    for (unsigned k = 0; k < nruns; ++k) ++cl_freq[runs[k] & 31];
    uint8_t cl_lens[19];
    huffman_lengths(cl_freq, 19, 7, cl_lens);
    unsigned ncl = 19;
    while (ncl > 4 && cl_lens[kLengthOrder[ncl - 1]] == 0) --ncl;

    // The block's size in each form, to the bit: the smallest is written.
    uint64_t extra = 0, dyn = 0, fixed = 0;
    for (unsigned s = 0; s < 286; ++s) {
      dyn += uint64_t{lit_freq[s]} * lens[s];
      fixed += uint64_t{lit_freq[s]} * t.fixed_lit[s];
      if (s > 256) extra += uint64_t{lit_freq[s]} * kLengthExtra[s - 257];
    }
    for (unsigned s = 0; s < 30; ++s) {
      dyn += uint64_t{dist_freq[s]} * lens[286 + s];
      fixed += uint64_t{dist_freq[s]} * 5;
      extra += uint64_t{dist_freq[s]} * kDistExtra[s];
    }
    dyn += 5 + 5 + 4 + 3 * ncl;
    for (unsigned s = 0; s < 19; ++s) dyn += uint64_t{cl_freq[s]} * cl_lens[s];
    dyn += 2 * cl_freq[16] + 3 * cl_freq[17] + 7 * cl_freq[18];
    dyn += extra;
    fixed += extra;
    // Stored: the bits to the next byte, then 4 bytes of length and the bytes, each 65,535.
    const uint64_t pieces = std::max<uint64_t>(1, (raw_size + 65534) / 65535);
    const uint64_t stored = ((bits.count + 3 + 7) & ~7u) - bits.count + 32 + 8 * raw_size + (pieces - 1) * 40;

    if (stored <= dyn + 3 && stored <= fixed + 3) {
      size_t done = 0;
      do {
        const size_t piece = std::min<size_t>(raw_size - done, 65535);
        bits.put((final && done + piece == raw_size) ? 1 : 0, 3);
        bits.align();
        bits.put(piece | (~piece & 0xFFFF) << 16, 32);
        std::memcpy(bits.at, raw + done, piece);
        bits.at += piece;
        done += piece;
      } while (done < raw_size);
      return;
    }
    Code lit[288], dist[30];
    if (fixed < dyn) {
      // All 288 lengths: the two symbols past 285 count in the 9-bit codes' place.
      codes_for(t.fixed_lit, 288, lit);
      uint8_t five[30];
      std::memset(five, 5, sizeof five);
      codes_for(five, 30, dist);
      bits.put(final ? 0b011 : 0b010, 3);
    } else {
      codes_for(lens, 286, lit);
      codes_for(lens + 286, 30, dist);
      Code cl[19];
      codes_for(cl_lens, 19, cl);
      bits.put((final ? 0b101 : 0b100) | (nlit - 257) << 3 | (ndist - 1) << 8 | (ncl - 4) << 13, 17);
      for (unsigned k = 0; k < ncl; ++k) bits.put(cl_lens[kLengthOrder[k]], 3);
      static constexpr uint8_t kRunExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
      for (unsigned k = 0; k < nruns; ++k) {
        const unsigned s = runs[k] & 31;
        bits.put(cl[s].code | static_cast<uint64_t>(runs[k] >> 5) << cl[s].bits, cl[s].bits + kRunExtra[s]);
      }
    }
    // Each length's code and extra bits at once.
    uint32_t len_code[259];
    uint8_t len_bits[259];
    for (unsigned l = 3; l <= 258; ++l) {
      const unsigned s = t.length_sym[l];
      const Code& c = lit[257 + s];
      len_code[l] = c.code | (l - kLengthBase[s]) << c.bits;
      len_bits[l] = static_cast<uint8_t>(c.bits + kLengthExtra[s]);
    }
    for (size_t k = 0; k < n; ++k) {
      const uint32_t it = items[k];
      if (it < 256) {
        bits.put(lit[it].code, lit[it].bits);
      } else {
        const uint32_t l = (it >> 16) & 511, d = it & 0xFFFF, dc = it >> 27;
        const uint64_t dbits = dist[dc].code | uint64_t{d - kDistBase[dc]} << dist[dc].bits;
        bits.put(len_code[l], len_bits[l]);
        bits.put(dbits, dist[dc].bits + kDistExtra[dc]);
      }
    }
    bits.put(lit[256].code, lit[256].bits);
  }

  std::vector<uint32_t> head_;
  uint32_t base_ = 0;  // past the last place the table holds
  std::vector<uint32_t> items_;
  std::vector<unsigned char> buf_;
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
          const size_t n = match_length(a, b, 3, limit);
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

namespace {

WholeDeflater& whole_deflater() {
  static WholeDeflater whole;
  return whole;
}

}  // namespace

bool deflate_full(const char* data, size_t size, std::string& out) { return whole_deflater().run(data, size, out); }

void deflate_piece(const char* data, size_t size, bool first, bool last, std::string& out) {
  whole_deflater().piece(data, size, first, last, out);
}

// Building code tables costs more than coding a few hundred bytes with the fixed ones; past
// kSmallestTabled, the data are coded with codes fitted to them.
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
