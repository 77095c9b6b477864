// What the byte reader decrypts an encrypted file with: the file's key as prove_key proved it from
// the bytes (every standard handler, with the ciphers its dictionary names plainly), or as QPDF made
// it when it opened the file and proved its password, the key of each
// object made from it as QPDF makes it (QPDF::compute_data_key), and the ciphers and hashes of
// gnutls, the library QPDF itself works with and loads: a stream is decrypted at once where QPDF's
// own provider takes a call for each 16 bytes. AES's data, and strings, tens of thousands of them in
// a book's links each under a key of its own, by the processor's AES instructions (else nettle's
// ciphers, gnutls's own) and the schedules here, made for many keys at once where a page's links
// are read. Which data are encrypted follows QPDF's reading:
// strings under the handler's /StrF, streams under its /StmF, the cross-reference stream and (where
// the handler says so) metadata in the clear; what it cannot be sure of is QPDF's.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_library.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_xref.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
// The ciphers gnutls itself is made of, for what is decrypted in small pieces (an object's strings):
// a gnutls cipher is allocated and scheduled for each key, and most strings have a key of their own.
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
// RC4's own calls in libcrypto (kept there beside its fetched ciphers), where the processor is not
// x86-64 (there rc4_xor is quicker).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/opensslv.h>
#if !defined(OPENSSL_NO_RC4) && !defined(OPENSSL_NO_DEPRECATED_3_0) && !(defined(__x86_64__) && defined(__GNUC__))
#include <openssl/rc4.h>
#define VORANTE_RC4_CALLS 1
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>

namespace pdfimpl {

struct FileKey {
  std::string key;  // the file's key
  int v = 0, r = 0;
  Cipher streams = Cipher::kNone, strings = Cipher::kNone;
  bool encrypt_metadata = true;
  QPDFObjGen dictionary;  // the /Encrypt dictionary's object, whose strings are stored as they are
};

namespace {

// One cipher's state over the key and algorithm it was last set up with: AES-256's one file key
// (and an object's key, its padding told, then its data) is scheduled once for many calls, only
// the vector set again. An algorithm gnutls refuses (a policy that takes RC4 away) leaves the data
// to QPDF.
class CipherState {
public:
  ~CipherState() { reset(); }
  bool set(gnutls_cipher_algorithm_t algorithm, std::string_view key, const unsigned char* iv, size_t iv_size) {
    if (handle_ && algorithm == algorithm_ && key == key_) {
      if (iv) gnutls_cipher_set_iv(handle_, const_cast<unsigned char*>(iv), iv_size);
      return true;
    }
    reset();
    gnutls_datum_t k{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())), static_cast<unsigned>(key.size())};
    gnutls_datum_t v{const_cast<unsigned char*>(iv), static_cast<unsigned>(iv_size)};
    if (gnutls_cipher_init(&handle_, algorithm, &k, iv ? &v : nullptr) < 0) {
      handle_ = nullptr;
      return false;
    }
    algorithm_ = algorithm;
    key_.assign(key);
    return true;
  }
  bool decrypt(const unsigned char* in, size_t size, unsigned char* out) {
    return handle_ && gnutls_cipher_decrypt2(handle_, in, size, out, size) >= 0;
  }
  bool encrypt(const unsigned char* in, size_t size, unsigned char* out) {
    return handle_ && gnutls_cipher_encrypt2(handle_, in, size, out, size) >= 0;
  }
  void reset() {
    if (handle_) gnutls_cipher_deinit(handle_);
    handle_ = nullptr;
    key_.clear();
  }

private:
  gnutls_cipher_hd_t handle_ = nullptr;
  gnutls_cipher_algorithm_t algorithm_ = GNUTLS_CIPHER_UNKNOWN;
  std::string key_;
};

// The layer's states (it is used from one thread): the data's, and the password proof's.
CipherState& data_state() {
  static CipherState s;
  return s;
}

#ifdef VORANTE_RC4_CALLS
// RC4's data by libcrypto's own RC4 where it opens: gnutls's (nettle's) takes some 1.6 times as long
// over a stream, which a file of tens of megabytes of RC4 data pays. Opened the first time an RC4
// file is read, for no other file; its soname is the major version the headers are of.
#define VORANTE_STRINGIFY2(x) #x
#define VORANTE_STRINGIFY(x) VORANTE_STRINGIFY2(x)
struct Rc4Calls {
  decltype(&::RC4_set_key) set_key = nullptr;
  decltype(&::RC4) crypt = nullptr;
};
const Rc4Calls* rc4_calls() {
  static const Rc4Calls* loaded = []() -> const Rc4Calls* {
    void* lib = open_library({"libcrypto.so." VORANTE_STRINGIFY(OPENSSL_VERSION_MAJOR)}, true);
    static Rc4Calls c;
    return lib && bind_function(lib, c.set_key, "RC4_set_key") && bind_function(lib, c.crypt, "RC4") ? &c : nullptr;
  }();
  return loaded;
}
#endif

gnutls_cipher_algorithm_t aes_of(size_t key_size) {
  return key_size == 16 ? GNUTLS_CIPHER_AES_128_CBC : key_size == 32 ? GNUTLS_CIPHER_AES_256_CBC : GNUTLS_CIPHER_UNKNOWN;
}

// Whether gnutls gives the cipher (asked once each).
bool has_cipher(gnutls_cipher_algorithm_t algorithm) {
  static std::map<int, bool> known;
  auto [it, fresh] = known.emplace(int(algorithm), false);
  if (fresh) {
    const std::string key(algorithm == GNUTLS_CIPHER_AES_256_CBC ? 32 : 16, '\x5a');
    const unsigned char iv[16] = {};
    CipherState probe;
    it->second = probe.set(algorithm, key, algorithm == GNUTLS_CIPHER_ARCFOUR_128 ? nullptr : iv, 16);
  }
  return it->second;
}

// The cipher a handler method stands for; false for one QPDF does not know.
bool cipher_of(QPDF::encryption_method_e m, Cipher& c) {
  switch (m) {
    case QPDF::e_none: c = Cipher::kNone; return true;
    case QPDF::e_rc4: c = Cipher::kRc4; return true;
    case QPDF::e_aes:
    case QPDF::e_aesv3: c = Cipher::kAes; return true;
    default: return false;
  }
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VORANTE_MD5_ONE_BLOCK 1
// MD5 of at most 55 bytes (an object's key is made of 25 at most) in the one block they fill, padded
// as MD5 pads them (md5_pad): the block's words read in place, the 64 steps unrolled. A book's tens
// of thousands of links each have a key of their own.
constexpr uint32_t kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void md5_pad(uint32_t (&x)[16], size_t n) {
  reinterpret_cast<unsigned char*>(x)[n] = 0x80;
  x[14] = static_cast<uint32_t>(n * 8);
}

void md5_one_block(const uint32_t (&x)[16], unsigned char* digest) {
  uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
  auto rotl = [](uint32_t v, int s) { return (v << s) | (v >> (32 - s)); };
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = d ^ (b & (c ^ d));
      g = i;
    } else if (i < 32) {
      f = c ^ (d & (b ^ c));
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + kMd5T[i] + x[g], kMd5Shift[i / 16][i % 4]);
    a = t;
  }
  const uint32_t h[4] = {a + 0x67452301, b + 0xefcdab89, c + 0x98badcfe, d + 0x10325476};
  std::memcpy(digest, h, 16);
}
// An object's key's MD5 input as QPDF::compute_data_key makes it (the file's key, the object's
// number in three bytes and generation in two, low bytes first, "sAlT" for AES), padded in a block
// of its own; n: its bytes. A key of at most 46 bytes (every handler's but AES-256's, which has no
// key of each object).
void key_block(const FileKey& k, QPDFObjGen og, Cipher c, uint32_t (&block)[16], size_t& n) {
  const unsigned obj = static_cast<unsigned>(og.getObj()), gen = static_cast<unsigned>(og.getGen());
  std::memset(block, 0, sizeof block);
  auto* b = reinterpret_cast<unsigned char*>(block);
  std::memcpy(b, k.key.data(), k.key.size());
  n = k.key.size();
  for (unsigned v : {obj, obj >> 8, obj >> 16, gen, gen >> 8}) b[n++] = static_cast<unsigned char>(v & 0xff);
  if (c == Cipher::kAes)
    for (char ch : {'s', 'A', 'l', 'T'}) b[n++] = static_cast<unsigned char>(ch);
  md5_pad(block, n);
}

#if defined(__SSE2__)
// Four such MD5s at once (kSets times), message i in lane i of each word (x[w] holds word w of each
// of the four), the chains of steps side by side: one step waits on the one before it.
#define VORANTE_MD5_FOUR 1
template <int kSets>
void md5_lanes(const uint32_t (*blocks)[16], unsigned char (*digests)[16]) {
  __m128i x[kSets][16];
  for (int h = 0; h < kSets; ++h)
    for (int w = 0; w < 16; w += 4) {
      const uint32_t(*m)[16] = blocks + 4 * h;
      auto row = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m[i][w])); };
      const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3), t2 = _mm_unpackhi_epi32(r0, r1),
                    t3 = _mm_unpackhi_epi32(r2, r3);
      x[h][w] = _mm_unpacklo_epi64(t0, t1);
      x[h][w + 1] = _mm_unpackhi_epi64(t0, t1);
      x[h][w + 2] = _mm_unpacklo_epi64(t2, t3);
      x[h][w + 3] = _mm_unpackhi_epi64(t2, t3);
    }
  const __m128i a0 = _mm_set1_epi32(0x67452301), b0 = _mm_set1_epi32(static_cast<int>(0xefcdab89)),
                c0 = _mm_set1_epi32(static_cast<int>(0x98badcfe)), d0 = _mm_set1_epi32(0x10325476),
                ones = _mm_set1_epi32(-1);
  __m128i a[kSets], b[kSets], c[kSets], d[kSets];
  for (int h = 0; h < kSets; ++h) {
    a[h] = a0;
    b[h] = b0;
    c[h] = c0;
    d[h] = d0;
  }
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    const int sh = kMd5Shift[i / 16][i % 4];
    const int g = i < 16 ? i : i < 32 ? (5 * i + 1) & 15 : i < 48 ? (3 * i + 5) & 15 : (7 * i) & 15;
    const __m128i t = _mm_set1_epi32(static_cast<int>(kMd5T[i]));
    for (int h = 0; h < kSets; ++h) {
      __m128i f;
      if (i < 16) f = _mm_xor_si128(d[h], _mm_and_si128(b[h], _mm_xor_si128(c[h], d[h])));
      else if (i < 32) f = _mm_xor_si128(c[h], _mm_and_si128(d[h], _mm_xor_si128(b[h], c[h])));
      else if (i < 48) f = _mm_xor_si128(_mm_xor_si128(b[h], c[h]), d[h]);
      else f = _mm_xor_si128(c[h], _mm_or_si128(b[h], _mm_xor_si128(d[h], ones)));
      __m128i sum = _mm_add_epi32(_mm_add_epi32(a[h], f), _mm_add_epi32(t, x[h][g]));
      sum = _mm_or_si128(_mm_slli_epi32(sum, sh), _mm_srli_epi32(sum, 32 - sh));
      const __m128i was = d[h];
      d[h] = c[h];
      c[h] = b[h];
      b[h] = _mm_add_epi32(b[h], sum);
      a[h] = was;
    }
  }
  for (int h = 0; h < kSets; ++h) {
    const __m128i fa = _mm_add_epi32(a[h], a0), fb = _mm_add_epi32(b[h], b0), fc = _mm_add_epi32(c[h], c0),
                  fd = _mm_add_epi32(d[h], d0);
    // The lanes back to the messages' digests.
    const __m128i t0 = _mm_unpacklo_epi32(fa, fb), t1 = _mm_unpacklo_epi32(fc, fd), t2 = _mm_unpackhi_epi32(fa, fb),
                  t3 = _mm_unpackhi_epi32(fc, fd);
    unsigned char(*out)[16] = digests + 4 * h;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0]), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1]), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2]), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3]), _mm_unpackhi_epi64(t2, t3));
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight such MD5s in the eight lanes of the processor's 256-bit words, where it has them: half the
// steps of md5_lanes<2> for the same eight keys (a book's links have a key each).
#define VORANTE_MD5_EIGHT 1
__attribute__((target("avx2"))) void md5_eight(const uint32_t (*blocks)[16], unsigned char (*digests)[16]) {
  __m256i x[16];
  for (int w = 0; w < 16; w += 4) {
    __m128i half[2][4];
    for (int h = 0; h < 2; ++h) {
      const uint32_t(*m)[16] = blocks + 4 * h;
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m[0][w])),
                    r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m[1][w])),
                    r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m[2][w])),
                    r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m[3][w]));
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3), t2 = _mm_unpackhi_epi32(r0, r1),
                    t3 = _mm_unpackhi_epi32(r2, r3);
      half[h][0] = _mm_unpacklo_epi64(t0, t1);
      half[h][1] = _mm_unpackhi_epi64(t0, t1);
      half[h][2] = _mm_unpacklo_epi64(t2, t3);
      half[h][3] = _mm_unpackhi_epi64(t2, t3);
    }
    for (int i = 0; i < 4; ++i) x[w + i] = _mm256_set_m128i(half[1][i], half[0][i]);
  }
  const __m256i a0 = _mm256_set1_epi32(0x67452301), b0 = _mm256_set1_epi32(static_cast<int>(0xefcdab89)),
                c0 = _mm256_set1_epi32(static_cast<int>(0x98badcfe)), d0 = _mm256_set1_epi32(0x10325476),
                ones = _mm256_set1_epi32(-1);
  __m256i a = a0, b = b0, c = c0, d = d0;
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    const int sh = kMd5Shift[i / 16][i % 4];
    const int g = i < 16 ? i : i < 32 ? (5 * i + 1) & 15 : i < 48 ? (3 * i + 5) & 15 : (7 * i) & 15;
    __m256i f;
    if (i < 16) f = _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
    else if (i < 32) f = _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c)));
    else if (i < 48) f = _mm256_xor_si256(_mm256_xor_si256(b, c), d);
    else f = _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, ones)));
    __m256i sum = _mm256_add_epi32(_mm256_add_epi32(a, f),
                                   _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(kMd5T[i])), x[g]));
    sum = _mm256_or_si256(_mm256_slli_epi32(sum, sh), _mm256_srli_epi32(sum, 32 - sh));
    const __m256i was = d;
    d = c;
    c = b;
    b = _mm256_add_epi32(b, sum);
    a = was;
  }
  const __m256i fa = _mm256_add_epi32(a, a0), fb = _mm256_add_epi32(b, b0), fc = _mm256_add_epi32(c, c0),
                fd = _mm256_add_epi32(d, d0);
  // The lanes back to the messages' digests (each 128-bit half holds four messages).
  const __m256i t0 = _mm256_unpacklo_epi32(fa, fb), t1 = _mm256_unpacklo_epi32(fc, fd),
                t2 = _mm256_unpackhi_epi32(fa, fb), t3 = _mm256_unpackhi_epi32(fc, fd);
  const __m256i m0 = _mm256_unpacklo_epi64(t0, t1), m1 = _mm256_unpackhi_epi64(t0, t1),
                m2 = _mm256_unpacklo_epi64(t2, t3), m3 = _mm256_unpackhi_epi64(t2, t3);
  const __m256i in_order[4] = {m0, m1, m2, m3};
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digests[i]), _mm256_castsi256_si128(in_order[i]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digests[4 + i]), _mm256_extracti128_si256(in_order[i], 1));
  }
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif
#endif

DataKey key_for(const FileKey& k, QPDFObjGen og, Cipher c) {
  DataKey d;
  if (c == Cipher::kNone) return d;
  d.cipher = c;
  // As QPDF::compute_data_key makes it: AES-256's is the file's key; else MD5 of the file's key, the
  // object's number (three bytes) and generation (two), low bytes first, and "sAlT" for AES, cut to
  // 16 bytes: one for each object a job reads.
  if (k.v >= 5) {
    d.key = k.key;
    return d;
  }
  unsigned char digest[16];
  size_t size = 0;
#ifdef VORANTE_MD5_ONE_BLOCK
  if (k.key.size() <= 46) {
    uint32_t block[16];
    key_block(k, og, c, block, size);
    md5_one_block(block, digest);
  } else
#endif
  {
    const unsigned obj = static_cast<unsigned>(og.getObj()), gen = static_cast<unsigned>(og.getGen());
    unsigned char more[9];
    size_t n = 0;
    for (unsigned b : {obj, obj >> 8, obj >> 16, gen, gen >> 8}) more[n++] = static_cast<unsigned char>(b & 0xff);
    if (c == Cipher::kAes)
      for (char ch : {'s', 'A', 'l', 'T'}) more[n++] = static_cast<unsigned char>(ch);
    size = k.key.size() + n;
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, k.key.size(), reinterpret_cast<const uint8_t*>(k.key.data()));
    md5_update(&md5, n, more);
    md5_digest(&md5, sizeof digest, digest);
  }
  d.key.assign(reinterpret_cast<const char*>(digest), std::min<size_t>(size, 16));
  return d;
}

#if defined(__x86_64__) && defined(__GNUC__)
// AES's decryption by the processor's AES instructions, where it has them: each object of AES-128
// has a key of its own, which these schedule in a few dozen instructions (nettle's C takes some two
// thousand, more than the rest of the string's reading).
#define VORANTE_AES_INSTRUCTIONS 1
namespace aesni {

__attribute__((target("aes,sse2"))) inline __m128i expand(__m128i key, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xff);
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

// The decryption's round keys of a 128-bit key, in the order they are used.
__attribute__((target("aes,sse2"))) void schedule(const char* key, __m128i* out) {
  __m128i k[11];
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = expand(k[0], _mm_aeskeygenassist_si128(k[0], 0x01));
  k[2] = expand(k[1], _mm_aeskeygenassist_si128(k[1], 0x02));
  k[3] = expand(k[2], _mm_aeskeygenassist_si128(k[2], 0x04));
  k[4] = expand(k[3], _mm_aeskeygenassist_si128(k[3], 0x08));
  k[5] = expand(k[4], _mm_aeskeygenassist_si128(k[4], 0x10));
  k[6] = expand(k[5], _mm_aeskeygenassist_si128(k[5], 0x20));
  k[7] = expand(k[6], _mm_aeskeygenassist_si128(k[6], 0x40));
  k[8] = expand(k[7], _mm_aeskeygenassist_si128(k[7], 0x80));
  k[9] = expand(k[8], _mm_aeskeygenassist_si128(k[8], 0x1b));
  k[10] = expand(k[9], _mm_aeskeygenassist_si128(k[9], 0x36));
  out[0] = k[10];
  for (int r = 1; r < 10; ++r) out[r] = _mm_aesimc_si128(k[10 - r]);
  out[10] = k[0];
}

// An odd round key of a 256-bit key: from the last word of the one before through SubWord, without
// RotWord or a round constant.
__attribute__((target("aes,sse2"))) inline __m128i odd(__m128i before, __m128i last) {
  return expand(before, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(last, 0), 0xaa));
}

// The decryption's round keys of a 256-bit key (AES-256's strings are all under the file's key, and
// nettle's rounds through its generic CBC cost more than the short strings they decrypt).
__attribute__((target("aes,sse2"))) void schedule256(const char* key, __m128i* out) {
  __m128i k[15];
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  k[2] = expand(k[0], _mm_aeskeygenassist_si128(k[1], 0x01));
  k[3] = odd(k[1], k[2]);
  k[4] = expand(k[2], _mm_aeskeygenassist_si128(k[3], 0x02));
  k[5] = odd(k[3], k[4]);
  k[6] = expand(k[4], _mm_aeskeygenassist_si128(k[5], 0x04));
  k[7] = odd(k[5], k[6]);
  k[8] = expand(k[6], _mm_aeskeygenassist_si128(k[7], 0x08));
  k[9] = odd(k[7], k[8]);
  k[10] = expand(k[8], _mm_aeskeygenassist_si128(k[9], 0x10));
  k[11] = odd(k[9], k[10]);
  k[12] = expand(k[10], _mm_aeskeygenassist_si128(k[11], 0x20));
  k[13] = odd(k[11], k[12]);
  k[14] = expand(k[12], _mm_aeskeygenassist_si128(k[13], 0x40));
  out[0] = k[14];
  for (int r = 1; r < 14; ++r) out[r] = _mm_aesimc_si128(k[14 - r]);
  out[14] = k[0];
}

// The same of four keys at once (n of them), the four chains of rounds side by side: each object of
// a book has a key of its own, and a round waits on the one before it.
__attribute__((target("aes,sse2"))) void schedule4(const char* const* keys, size_t n, __m128i (*out)[11]) {
  __m128i k[4][11];
  for (size_t c = 0; c < 4; ++c) k[c][0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[c < n ? c : 0]));
#define VORANTE_AES_ROUND(r, rcon)                                                     \
  k[0][r] = expand(k[0][r - 1], _mm_aeskeygenassist_si128(k[0][r - 1], rcon));        \
  k[1][r] = expand(k[1][r - 1], _mm_aeskeygenassist_si128(k[1][r - 1], rcon));        \
  k[2][r] = expand(k[2][r - 1], _mm_aeskeygenassist_si128(k[2][r - 1], rcon));        \
  k[3][r] = expand(k[3][r - 1], _mm_aeskeygenassist_si128(k[3][r - 1], rcon));
  VORANTE_AES_ROUND(1, 0x01)
  VORANTE_AES_ROUND(2, 0x02)
  VORANTE_AES_ROUND(3, 0x04)
  VORANTE_AES_ROUND(4, 0x08)
  VORANTE_AES_ROUND(5, 0x10)
  VORANTE_AES_ROUND(6, 0x20)
  VORANTE_AES_ROUND(7, 0x40)
  VORANTE_AES_ROUND(8, 0x80)
  VORANTE_AES_ROUND(9, 0x1b)
  VORANTE_AES_ROUND(10, 0x36)
#undef VORANTE_AES_ROUND
  for (size_t c = 0; c < n; ++c) {
    out[c][0] = k[c][10];
    for (int r = 1; r < 10; ++r) out[c][r] = _mm_aesimc_si128(k[c][10 - r]);
    out[c][10] = k[c][0];
  }
}

// CBC decryption by the round keys of schedule (kRounds 10) or schedule256 (14), four blocks at a
// time where there are four (each block's rounds wait on the round before: four chains keep the
// processor's AES unit busy). In place too (out == in): each block's ciphertext is read before its
// text is written.
template <int kRounds = 10>
__attribute__((target("aes,sse2"))) void cbc_decrypt(const __m128i* rounds, const unsigned char* iv,
                                                     const unsigned char* in, size_t size, unsigned char* out) {
  __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
    const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 32));
    const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 48));
    __m128i x0 = _mm_xor_si128(c0, rounds[0]), x1 = _mm_xor_si128(c1, rounds[0]);
    __m128i x2 = _mm_xor_si128(c2, rounds[0]), x3 = _mm_xor_si128(c3, rounds[0]);
    for (int r = 1; r < kRounds; ++r) {
      x0 = _mm_aesdec_si128(x0, rounds[r]);
      x1 = _mm_aesdec_si128(x1, rounds[r]);
      x2 = _mm_aesdec_si128(x2, rounds[r]);
      x3 = _mm_aesdec_si128(x3, rounds[r]);
    }
    x0 = _mm_aesdeclast_si128(x0, rounds[kRounds]);
    x1 = _mm_aesdeclast_si128(x1, rounds[kRounds]);
    x2 = _mm_aesdeclast_si128(x2, rounds[kRounds]);
    x3 = _mm_aesdeclast_si128(x3, rounds[kRounds]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_xor_si128(x0, before));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), _mm_xor_si128(x1, c0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 32), _mm_xor_si128(x2, c1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 48), _mm_xor_si128(x3, c2));
    before = c3;
  }
  for (; at + 16 <= size; at += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    __m128i x = _mm_xor_si128(c, rounds[0]);
    for (int r = 1; r < kRounds; ++r) x = _mm_aesdec_si128(x, rounds[r]);
    x = _mm_aesdeclast_si128(x, rounds[kRounds]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_xor_si128(x, before));
    before = c;
  }
}

bool usable() {
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return has;
}

}  // namespace aesni
#endif

// AES-CBC over an object's data: the key last used kept scheduled (AES-256's is the file's for all
// of its strings and streams; AES-128's, an object's for all of the object's, and a stream's for
// the telling of its padding and then its data). Whole blocks; in place too (out == in).
class AesKeyed {
public:
  bool decrypt(std::string_view key, const unsigned char* iv, const unsigned char* in, size_t size,
               unsigned char* out) {
    if ((key.size() != 16 && key.size() != 32) || size % 16 != 0) return false;
    if (!same_key(key)) {
      size_ = key.size();
      std::memcpy(key_, key.data(), size_);
      const auto* k = reinterpret_cast<const uint8_t*>(key.data());
#ifdef VORANTE_AES_INSTRUCTIONS
      if (aesni::usable()) {
        if (size_ == 16) aesni::schedule(key_, rounds_);
        else aesni::schedule256(key_, rounds_);
      } else
#endif
      if (size_ == 16) aes128_set_decrypt_key(&aes128_, k);
      else aes256_set_decrypt_key(&aes256_, k);
    }
#ifdef VORANTE_AES_INSTRUCTIONS
    if (aesni::usable()) {
      if (size_ == 16) aesni::cbc_decrypt(rounds_, iv, in, size, out);
      else aesni::cbc_decrypt<14>(rounds_, iv, in, size, out);
      return true;
    }
#endif
    uint8_t vector[16];
    std::memcpy(vector, iv, 16);
    if (size_ == 16)
      cbc_decrypt(&aes128_, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), 16, vector, size, out, in);
    else
      cbc_decrypt(&aes256_, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), 16, vector, size, out, in);
    return true;
  }

private:
  // Whether key is the one scheduled (told in two moves of sixteen: a call to memcmp costs more
  // than a short string's blocks).
  bool same_key(std::string_view key) const {
    if (key.size() != size_) return false;
    uint64_t a[4], b[4];
    std::memcpy(a, key.data(), 16);
    std::memcpy(b, key_, 16);
    uint64_t differ = (a[0] ^ b[0]) | (a[1] ^ b[1]);
    if (size_ == 32) {
      std::memcpy(a + 2, key.data() + 16, 16);
      std::memcpy(b + 2, key_ + 16, 16);
      differ |= (a[2] ^ b[2]) | (a[3] ^ b[3]);
    }
    return differ == 0;
  }
  char key_[32] = {};
  size_t size_ = 0;
  aes128_ctx aes128_{};
  aes256_ctx aes256_{};
#ifdef VORANTE_AES_INSTRUCTIONS
  __m128i rounds_[15];
#endif
};

// `size` bytes of AES-CBC at in decrypted (or encrypted) with the vector iv into out, no padding taken
// off or added, in `state`, by the key's own length.
bool aes_cbc(CipherState& state, bool encrypt, std::string_view key, const unsigned char* iv, const unsigned char* in,
             size_t size, unsigned char* out) {
  const gnutls_cipher_algorithm_t aes = aes_of(key.size());
  if (aes == GNUTLS_CIPHER_UNKNOWN || size % 16 != 0) return false;
  if (!state.set(aes, key, iv, 16) || !(encrypt ? state.encrypt(in, size, out) : state.decrypt(in, size, out))) {
    state.reset();
    return false;
  }
  return true;
}
// The same of an object's ciphertext, decrypted with the key kept scheduled (no cipher of gnutls's
// set up for each stream: AES-128's have a key each). In place too.
bool aes_blocks(const DataKey& k, const unsigned char* iv, const unsigned char* in, size_t size, unsigned char* out) {
  static AesKeyed aes;  // the layer is used from one thread
  return aes.decrypt(k.key, iv, in, size, out);
}

// What QPDF takes off the end of decrypted AES data: the last byte's count of bytes, 1 to 16, where
// they all hold it (QPDF also takes a 0 as nothing to take off: not sure of it, the byte reader leaves
// such data to QPDF); -1 for anything else.
int padding(const unsigned char* last_block) {
  const int n = last_block[15];
  if (n < 1 || n > 16) return -1;
#if defined(__SSE2__)
  // The last n bytes at once.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_block));
  const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(n)))));
  const unsigned last = 0xffffu & (0xffffu << (16 - n));
  return (same & last) == last ? n : -1;
#else
  for (int i = 16 - n; i < 16; ++i)
    if (last_block[i] != n) return -1;
  return n;
#endif
}

// AES data (a vector, then whole blocks) decrypted onto the end of out by `blocks` (vector, data,
// size, where to), the padding QPDF takes off taken off; false, out as it was, where they are no
// such data or the padding does not hold.
template <typename Blocks>
bool unpadded(const unsigned char* in, size_t size, std::string& out, const Blocks& blocks) {
  if (size < 32 || size % 16 != 0) return false;
  // The blocks copied and decrypted in place (a string sized first is zeroed first: a page's
  // stream written twice over).
  const size_t from = out.size();
  out.append(reinterpret_cast<const char*>(in) + 16, size - 16);
  auto* plain = reinterpret_cast<unsigned char*>(out.data()) + from;
  const int pad = blocks(in, plain, size - 16, plain) ? padding(plain + (size - 32)) : -1;
  if (pad < 0) {
    out.resize(from);
    return false;
  }
  out.resize(out.size() - static_cast<size_t>(pad));
  return true;
}

// Whether gnutls gives the ciphers the key's data are under.
bool usable(const FileKey& k) {
  for (Cipher used : {k.streams, k.strings}) {
    if (used == Cipher::kRc4 && !has_cipher(GNUTLS_CIPHER_ARCFOUR_128)) return false;
    if (used == Cipher::kAes && !has_cipher(aes_of(key_for(k, QPDFObjGen(1, 0), Cipher::kAes).key.size()))) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const FileKey> file_key(QPDF& pdf, bool proved_here) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files)) return nullptr;
  // A key QPDF was handed (a file whose pages and strings are in the clear) proves nothing here.
  if (!proved_here && !pdf.userPasswordMatched() && !pdf.ownerPasswordMatched()) return nullptr;
  QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
  auto k = std::make_shared<FileKey>();
  k->key = pdf.getEncryptionKey();
  k->v = v;
  k->r = r;
  if (k->key.empty() || !encrypt.isDictionary()) return nullptr;
  if (v < 4) {
    k->streams = k->strings = Cipher::kRc4;
  } else {
    Cipher attachments = Cipher::kNone;
    if (!cipher_of(streams, k->streams) || !cipher_of(strings, k->strings) || !cipher_of(files, attachments))
      return nullptr;
    // Attachments under a filter of their own: QPDF tells them by where they are reached from.
    if (attachments != k->streams) return nullptr;
    QPDFObjectHandle metadata = encrypt.getKey("/EncryptMetadata");
    k->encrypt_metadata = metadata.isBool() ? metadata.getBoolValue() : true;
  }
  if (encrypt.isIndirect()) k->dictionary = encrypt.getObjGen();
  return usable(*k) ? k : nullptr;
}

bool is_encryption_dictionary(const FileKey& k, QPDFObjGen og) { return og == k.dictionary; }

DataKey string_key(const FileKey& k, QPDFObjGen og) { return key_for(k, og, k.strings); }

bool keys_per_object(const FileKey& k) { return k.v < 5 && k.strings != Cipher::kNone; }

void string_keys(const FileKey& k, const QPDFObjGen* objects, size_t n, DataKey* out) {
  size_t at = 0;
#if defined(VORANTE_MD5_FOUR)
  auto made = [&](size_t count, auto md5) {
    uint32_t blocks[8][16];
    unsigned char digests[8][16];
    size_t size = 0;
    for (size_t c = 0; c < count; ++c) key_block(k, objects[at + c], k.strings, blocks[c], size);
    md5(blocks, digests);
    for (size_t c = 0; c < count; ++c) {
      out[at + c].cipher = k.strings;
      out[at + c].key.assign(reinterpret_cast<const char*>(digests[c]), std::min<size_t>(size, 16));
    }
    at += count;
  };
  if (keys_per_object(k) && k.key.size() <= 46) {
#if defined(VORANTE_MD5_EIGHT)
    if (has_avx2())
      for (; at + 8 <= n;) made(8, md5_eight);
#endif
    for (; at + 8 <= n;) made(8, md5_lanes<2>);
    if (at + 4 <= n) made(4, md5_lanes<1>);
  }
#endif
  for (; at < n; ++at) out[at] = string_key(k, objects[at]);
}
bool strings_clear(const FileKey& k) { return k.strings == Cipher::kNone; }

DataKey stream_key(const FileKey& k, QPDFObjGen og, std::string_view type) {
  if (type == "/XRef" || (k.v >= 4 && !k.encrypt_metadata && type == "/Metadata")) return DataKey();
  return key_for(k, og, k.streams);
}

bool decrypts(const DataKey& k, const char* data, size_t size) {
  if (k.cipher != Cipher::kAes || size == 0) return true;
  // A vector and whole blocks, the last padded: its last block decrypted alone tells.
  if (size < 32 || size % 16 != 0) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  unsigned char last[16];
  return aes_blocks(k, in + size - 32, in + size - 16, 16, last) && padding(last) > 0;
}

namespace {
void rc4_state(std::string_view key, unsigned char* state);
void rc4_xor(unsigned char* s, unsigned char* data, size_t n);
}  // namespace

bool decrypt(const DataKey& k, const char* data, size_t size, std::string& out) {
  out.clear();
  if (size == 0) return true;  // as QPDF reads nothing encrypted
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  if (k.cipher == Cipher::kRc4) {
    // RC4's keys here are 5 to 16 bytes, each object's its own.
#if defined(__x86_64__) && defined(__GNUC__)
    if (!k.key.empty() && k.key.size() <= 256) {
      unsigned char state[256];
      rc4_state(k.key, state);
      out.assign(data, size);
      rc4_xor(state, reinterpret_cast<unsigned char*>(out.data()), size);
      return true;
    }
#endif
#ifdef VORANTE_RC4_CALLS
    if (const Rc4Calls* f = rc4_calls(); f && !k.key.empty() && k.key.size() <= 256) {
      RC4_KEY rc4;
      if (k.key.size() <= 16) {
        // The key scheduled here, the state put into RC4_KEY's entries as its header lays them out
        // (libcrypto's schedule takes twice as long, and each stream has a key of its own).
        unsigned char state[256];
        rc4_state(k.key, state);
        rc4.x = rc4.y = 0;
        for (size_t i = 0; i < 256; ++i) rc4.data[i] = state[i];
      } else {
        f->set_key(&rc4, static_cast<int>(k.key.size()), reinterpret_cast<const unsigned char*>(k.key.data()));
      }
      out.resize(size);
      f->crypt(&rc4, size, in, reinterpret_cast<unsigned char*>(out.data()));
      return true;
    }
#endif
    CipherState& state = data_state();
    out.resize(size);
    if (!state.set(GNUTLS_CIPHER_ARCFOUR_128, k.key, nullptr, 0) ||
        !state.decrypt(in, size, reinterpret_cast<unsigned char*>(out.data()))) {
      state.reset();
      out.clear();
      return false;
    }
    // RC4's state runs on with the data: the next object starts from its key again.
    state.reset();
    return true;
  }
  if (k.cipher != Cipher::kAes) {
    out.assign(data, size);
    return true;
  }
  return unpadded(in, size, out, [&](const unsigned char* iv, const unsigned char* blocks, size_t n, unsigned char* to) {
    return aes_blocks(k, iv, blocks, n, to);
  });
}

bool decrypt_as_read(const DataKey& k, const char* data, size_t size, std::string& out) {
  if (k.cipher != Cipher::kAes || size == 0) return decrypt(k, data, size, out);
  if (size < 32 || size % 16 != 0) return false;
  if (decrypt(k, data, size, out)) return true;
  // Padding that does not hold: all of the blocks after the vector.
  out.resize(size - 16);
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  if (aes_blocks(k, in, in + 16, size - 16, reinterpret_cast<unsigned char*>(out.data()))) return true;
  out.clear();
  return false;
}

namespace {

// RC4's state after the schedule of a key (5 to 16 bytes), which every string of the key's object
// is run from.
struct Rc4Schedule {
  unsigned char s[256];
};

constexpr std::array<unsigned char, 256> kRc4Identity = [] {
  std::array<unsigned char, 256> a{};
  for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  return a;
}();

// The schedules of n keys (at most four) side by side: each key repeated over 256 bytes, and the
// four chains of swaps run together, so that the processor works on one while the others wait on
// their loads (an object's key is made for each link of a book, its schedule the bulk of the work).
// The swaps as the compiler cannot write them where the processor is x86-64: j added up in a byte
// of a register whose other bytes stay zero, so that it indexes the state as it stands (six
// instructions a swap, where the compiler's take eight).
void rc4_schedule(const std::string_view* keys, size_t n, Rc4Schedule* out) {
  const size_t chains = n == 1 ? 1 : 4;
  // The states made in place where every chain is one of the n (an Rc4Schedule is its 256 bytes).
  static_assert(sizeof(Rc4Schedule) == 256);
  alignas(16) unsigned char room[4][256], k[4][256];
  unsigned char(*s)[256] = chains == n ? reinterpret_cast<unsigned char(*)[256]>(out[0].s) : room;
  for (size_t c = 0; c < chains; ++c) {
    std::memcpy(s[c], kRc4Identity.data(), 256);
    const std::string_view key = keys[c < n ? c : 0];
    // The key, then what is written of it doubled, to 256 bytes (a 16-byte key's in sixteen moves).
    size_t filled = key.size();
    if (filled == 16) {
      unsigned char sixteen[16];
      std::memcpy(sixteen, key.data(), 16);
      for (size_t at = 0; at < 256; at += 16) std::memcpy(k[c] + at, sixteen, 16);
      continue;
    }
    std::memcpy(k[c], key.data(), filled);
    for (; filled < 256; filled += std::min(filled, 256 - filled)) std::memcpy(k[c] + filled, k[c], std::min(filled, 256 - filled));
  }
#if defined(__x86_64__) && defined(__GNUC__)
  // One swap of the chain whose state starts `at` bytes into s, j in the byte register j8 of j64.
#define VORANTE_RC4_SWAP(at, j8, j64)                                   \
  "movzbl (" at " + .Lvorante_rc4_at)(%[s],%%rsi), %%eax\n\t"          \
  "addb %%al, %%" j8 "\n\t"                                            \
  "addb (" at " + .Lvorante_rc4_at)(%[k],%%rsi), %%" j8 "\n\t"          \
  "movzbl " at "(%[s],%%" j64 "), %%ecx\n\t"                            \
  "movb %%cl, (" at " + .Lvorante_rc4_at)(%[s],%%rsi)\n\t"             \
  "movb %%al, " at "(%[s],%%" j64 ")\n\t"
  // The 256 swaps, sixteen a round.
#define VORANTE_RC4_ROUNDS(swaps)                                       \
  "xorl %%esi, %%esi\n\t"                                              \
  "1:\n\t"                                                             \
  ".set .Lvorante_rc4_at, 0\n\t"                                       \
  ".rept 16\n\t" swaps ".set .Lvorante_rc4_at, .Lvorante_rc4_at + 1\n\t" \
  ".endr\n\t"                                                          \
  "addq $16, %%rsi\n\t"                                                \
  "cmpq $256, %%rsi\n\t"                                               \
  "jne 1b\n\t"
  if (chains == 1) {
    asm volatile("xorl %%r8d, %%r8d\n\t" VORANTE_RC4_ROUNDS(VORANTE_RC4_SWAP("0", "r8b", "r8"))
                 :
                 : [s] "r"(&s[0][0]), [k] "r"(&k[0][0])
                 : "rax", "rcx", "rsi", "r8", "memory", "cc");
  } else {
    asm volatile("xorl %%r8d, %%r8d\n\t"
                 "xorl %%r9d, %%r9d\n\t"
                 "xorl %%r10d, %%r10d\n\t"
                 "xorl %%r11d, %%r11d\n\t" VORANTE_RC4_ROUNDS(
                     VORANTE_RC4_SWAP("0", "r8b", "r8") VORANTE_RC4_SWAP("256", "r9b", "r9")
                         VORANTE_RC4_SWAP("512", "r10b", "r10") VORANTE_RC4_SWAP("768", "r11b", "r11"))
                 :
                 : [s] "r"(&s[0][0]), [k] "r"(&k[0][0])
                 : "rax", "rcx", "rsi", "r8", "r9", "r10", "r11", "memory", "cc");
  }
#undef VORANTE_RC4_ROUNDS
#undef VORANTE_RC4_SWAP
#else
  uint8_t j[4] = {};
  for (unsigned i = 0; i < 256; ++i)
    for (size_t c = 0; c < chains; ++c) {
      const uint8_t t = s[c][i];
      j[c] = static_cast<uint8_t>(j[c] + t + k[c][i]);
      s[c][i] = s[c][j[c]];
      s[c][j[c]] = t;
    }
#endif
  if (s == room)
    for (size_t c = 0; c < n; ++c) std::memcpy(out[c].s, s[c], 256);
}

// RC4's state after one key's schedule.
void rc4_state(std::string_view key, unsigned char* state) {
  Rc4Schedule scheduled;
  rc4_schedule(&key, 1, &scheduled);
  std::memcpy(state, scheduled.s, 256);
}

// RC4's output from the state s (consumed: each object's data start from its key again) XORed into
// the n bytes at data. Where the processor is x86-64, sixteen steps at a time as the compiler cannot
// write them: i is a displacement of the unrolled steps, j and t + u added up in whole registers and
// cut to their low byte, the output XORed into the data in place (ten instructions a byte, where the
// compiler's take some seventeen). Sums kept in byte registers take two instructions fewer but,
// measured on an AMD EPYC, three to five times as long: each step's j waits on a partial register's
// merge. The last bytes, where more than a few, are run as a whole round on a copy (the state is
// not used again).
void rc4_xor(unsigned char* s, unsigned char* data, size_t n) {
  uint64_t i = 1, j = 0;  // the step's i, and j so far
  auto step = [&](unsigned char& byte) {
    const unsigned char t = s[i];
    j = (j + t) & 0xff;
    const unsigned char u = s[j];
    s[i] = u;
    s[j] = t;
    byte = static_cast<unsigned char>(byte ^ s[(t + u) & 0xff]);
    i = (i + 1) & 0xff;
  };
#if defined(__x86_64__) && defined(__GNUC__)
  auto rounds = [&](unsigned char* at, uint64_t count) {
    asm volatile(
        "1:\n\t"
        ".set .Lvorante_rc4_at, 0\n\t"
        ".rept 16\n\t"
        "movzbl .Lvorante_rc4_at(%[s],%[i]), %%eax\n\t"
        "addl %%eax, %k[j]\n\t"
        "movzbl %b[j], %k[j]\n\t"
        "movzbl (%[s],%[j]), %%ecx\n\t"
        "movb %%cl, .Lvorante_rc4_at(%[s],%[i])\n\t"
        "movb %%al, (%[s],%[j])\n\t"
        "addl %%ecx, %%eax\n\t"
        "movzbl %%al, %%eax\n\t"
        "movzbl (%[s],%%rax), %%eax\n\t"
        "xorb %%al, .Lvorante_rc4_at(%[at])\n\t"
        ".set .Lvorante_rc4_at, .Lvorante_rc4_at + 1\n\t"
        ".endr\n\t"
        "addq $16, %[at]\n\t"
        "addq $16, %[i]\n\t"
        "subq $1, %[count]\n\t"
        "jnz 1b\n\t"
        : [at] "+r"(at), [i] "+r"(i), [j] "+r"(j), [count] "+r"(count)
        : [s] "r"(s)
        : "rax", "rcx", "memory", "cc");
  };
  size_t done = 0;
  while (n - done >= 16) {
    // Whole rounds while i does not pass 255 within one; single steps up to its wrap.
    if (i > 240) {
      step(data[done++]);
      continue;
    }
    const uint64_t count = std::min<uint64_t>((n - done) / 16, (256 - i) / 16);
    rounds(data + done, count);
    done += 16 * count;
    i &= 0xff;
  }
  // A few last bytes step by step (a string's tail: a round on a copy costs some twelve steps' worth).
  if (n - done > 12 && i <= 240) {
    unsigned char last[16] = {};
    std::memcpy(last, data + done, n - done);
    rounds(last, 1);
    std::memcpy(data + done, last, n - done);
    return;
  }
  for (; done < n; ++done) step(data[done]);
#else
  for (size_t k = 0; k < n; ++k) step(data[k]);
#endif
}

// RC4 over a string from an object's schedule.
void rc4_run(const unsigned char* scheduled, const unsigned char* in, size_t size, unsigned char* out) {
  unsigned char s[256];
  std::memcpy(s, scheduled, sizeof s);
  if (out != in) std::memmove(out, in, size);
  rc4_xor(s, out, size);
}

// RC4 over an object's strings: its key scheduled once, the schedule kept for the object's other
// strings.
class Rc4Strings {
public:
  bool crypt(std::string_view key, const unsigned char* in, size_t size, unsigned char* out) {
    if (key.empty() || key.size() > sizeof key_) return false;
    if (key.size() != size_ || std::memcmp(key.data(), key_, size_) != 0) {
      size_ = key.size();
      std::memcpy(key_, key.data(), size_);
      rc4_schedule(&key, 1, &scheduled_);
    }
    rc4_run(scheduled_.s, in, size, out);
    return true;
  }

private:
  char key_[16] = {};
  size_t size_ = 0;
  Rc4Schedule scheduled_{};
};


}  // namespace

size_t schedule_size(const DataKey& k) {
  if (k.cipher == Cipher::kRc4 && !k.key.empty() && k.key.size() <= 16) return sizeof(Rc4Schedule);
#ifdef VORANTE_AES_INSTRUCTIONS
  if (k.cipher == Cipher::kAes && k.key.size() == 16 && aesni::usable()) return 11 * sizeof(__m128i);
#endif
  return 0;
}

void schedule_keys(const DataKey* keys, size_t n, unsigned char* out) {
  const size_t size = n ? schedule_size(keys[0]) : 0;
  for (size_t at = 0; at < n && size; at += 4) {
    const size_t count = std::min<size_t>(4, n - at);
    if (keys[0].cipher == Cipher::kRc4) {
      std::string_view four[4];
      for (size_t c = 0; c < count; ++c) four[c] = keys[at + c].key;
      rc4_schedule(four, count, reinterpret_cast<Rc4Schedule*>(out) + at);
      continue;
    }
#ifdef VORANTE_AES_INSTRUCTIONS
    const char* four[4];
    for (size_t c = 0; c < count; ++c) four[c] = keys[at + c].key.data();
    __m128i rounds[4][11];
    aesni::schedule4(four, count, rounds);
    std::memcpy(out + at * size, rounds, count * size);
#endif
  }
}

bool decrypt_string_data(const DataKey& k, const char* data, size_t size, std::string& out,
                         const unsigned char* scheduled) {
  out.clear();
  return decrypt_string_onto(k, data, size, out, scheduled);
}

bool decrypt_string_onto(const DataKey& k, const char* data, size_t size, std::string& out,
                         const unsigned char* scheduled) {
  if (size == 0) return true;  // as QPDF reads nothing encrypted
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  // The layer is used from one thread.
  static Rc4Strings rc4;
  if (k.cipher == Cipher::kRc4) {
    // Copied, then run over in place (a string sized first is zeroed first).
    const size_t from = out.size();
    out.append(data, size);
    auto* plain = reinterpret_cast<unsigned char*>(out.data()) + from;
    if (scheduled) {
      rc4_run(scheduled, plain, size, plain);
      return true;
    }
    if (rc4.crypt(k.key, plain, size, plain)) return true;
    // A key of more than sixteen bytes.
    static std::string other;
    out.resize(from);
    if (!decrypt(k, data, size, other)) return false;
    out.append(other);
    return true;
  }
  if (k.cipher != Cipher::kAes) {
    out.append(data, size);
    return true;
  }
  return unpadded(in, size, out, [&](const unsigned char* iv, const unsigned char* blocks, size_t n, unsigned char* to) {
#ifdef VORANTE_AES_INSTRUCTIONS
    if (scheduled && k.key.size() == 16) {
      __m128i rounds[11];
      std::memcpy(rounds, scheduled, sizeof rounds);
      aesni::cbc_decrypt(rounds, iv, blocks, n, to);
      return true;
    }
#endif
    return aes_blocks(k, iv, blocks, n, to);
  });
}

namespace {

// The encryption dictionary's text as the newest section gives it: written in place, or the object
// it names where that stands at the top level (an object stream's strings would need the key).
bool encryption_text(const char* data, size_t size, const XrefTable& t, std::string_view& out) {
  const std::string_view named = t.encrypt_text;
  const char* end = data + size;
  const char* b = named.data();
  const char* e = named.data() + named.size();
  QPDFObjGen og;
  if (raw_reference(named, og)) {
    if (og.getObj() <= 0 || static_cast<size_t>(og.getObj()) >= t.entries.size()) return false;
    const XrefEntry& x = t.entries[static_cast<size_t>(og.getObj())];
    if (x.type() != 1 || x.gen() != og.getGen()) return false;
    const long long at = static_cast<long long>(x.where()) + t.frame;
    if (at < 0 || at >= static_cast<long long>(size)) return false;
    Reader r(data + at, end);
    if (!r.header(og)) return false;
    b = r.pos();
    e = end;
  }
  b = skip_space(b, e);
  const char* after = b;
  if (e - b < 2 || b[0] != '<' || b[1] != '<' || !raw_value_end(after, e)) return false;
  out = std::string_view(b, static_cast<size_t>(after - b));
  return true;
}

// The same of the proof's strings, in its own cipher state.
bool aes_cbc(bool encrypt, const std::string& key, const unsigned char* iv, const std::string& in, std::string& out) {
  static CipherState state;
  out.resize(in.size());
  return aes_cbc(state, encrypt, key, iv, reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                 reinterpret_cast<unsigned char*>(out.data()));
}

// One of SHA-256, -384 and -512 of `size` bytes at data into out; false where gnutls refuses.
bool sha2(gnutls_digest_algorithm_t algorithm, const void* data, size_t size, std::string& out) {
  unsigned char digest[64];
  const unsigned length = gnutls_hash_get_len(algorithm);
  if (length == 0 || length > sizeof digest || gnutls_hash_fast(algorithm, data, size, digest) < 0) return false;
  out.assign(reinterpret_cast<const char*>(digest), length);
  return true;
}

// The hash of the password with a salt and (for the owner's) the user's 48 bytes: SHA-256 of them
// for /R 5; for /R 6 that hash worked on as ISO 32000-2's algorithm 2.B says: at least 64 rounds,
// and on until the last byte of the latest round's data is at most the rounds done less 32.
bool password_hash(int r, const std::string& password, std::string_view salt, std::string_view udata, std::string& out) {
  std::string in = password;
  in.append(salt).append(udata);
  std::string k;
  if (!sha2(GNUTLS_DIG_SHA256, in.data(), in.size(), k)) return false;
  if (r >= 6) {
    std::string once, k1, e;
    for (int rounds = 1;; ++rounds) {
      once = password;
      once.append(k).append(udata);
      k1.clear();
      k1.reserve(once.size() * 64);
      for (int i = 0; i < 64; ++i) k1 += once;
      if (!aes_cbc(true, k.substr(0, 16), reinterpret_cast<const unsigned char*>(k.data()) + 16, k1, e)) return false;
      unsigned sum = 0;
      for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[static_cast<size_t>(i)]);
      static const gnutls_digest_algorithm_t next[] = {GNUTLS_DIG_SHA256, GNUTLS_DIG_SHA384, GNUTLS_DIG_SHA512};
      if (!sha2(next[sum % 3], e.data(), e.size(), k)) return false;
      if (rounds >= 64 && static_cast<unsigned char>(e.back()) <= static_cast<unsigned>(rounds - 32)) break;
    }
  }
  out = k.substr(0, 32);
  return true;
}

}  // namespace

namespace {

// A whole number written plainly, at most `digits` of them after an optional minus (anything else
// is QPDF's to read).
bool plain_number(std::string_view t, int digits, long long& out) {
  t = trimmed(t);
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  if (t.empty() || t.size() > size_t(digits) || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  out = 0;
  for (char c : t) out = out * 10 + (c - '0');
  if (negative) out = -out;
  return true;
}

// The cipher a crypt filter's name stands for in the handler's /CF (its text): /Identity, or a
// filter written there plainly whose /CFM is one `aes` takes (/AESV2 for /V 4, /AESV3 for /V 5) or
// RC4's /V2, its /Length (where given) the handler's key's. False for anything else (a filter given
// by reference, one the handler does not define, /None, a method left out): QPDF reads such a
// handler as it reads it.
bool filter_cipher(std::string_view name, std::string_view cf, std::string_view aes, int key_bytes, Cipher& out) {
  name = trimmed(name);
  if (name.empty() || name == "/Identity") {
    out = Cipher::kNone;
    return true;
  }
  if (name.front() != '/' || name.find('#') != std::string_view::npos) return false;
  std::string filter;
  bool found = false;
  if (!raw_text_entries(trimmed(cf), [&](std::string_view key, std::string_view value) {
        if (key.find('#') != std::string_view::npos) return false;
        if (key == name) {
          filter.assign(trimmed(value));
          found = true;
        }
        return true;
      }) ||
      !found)
    return false;
  static const std::string_view keys[] = {"/CFM", "/Length"};
  std::string v[2];
  if (filter.compare(0, 2, "<<") != 0 || !raw_text_values(filter, keys, v, 2)) return false;
  long long length = 0;
  if (!v[1].empty() && (!plain_number(v[1], 3, length) || (length != key_bytes && length != key_bytes * 8))) return false;
  const std::string_view method = trimmed(v[0]);
  if (method == "/V2" && key_bytes == 16) out = Cipher::kRc4;
  else if (method == aes) out = Cipher::kAes;
  else return false;
  return true;
}

// The padding a password of RC4 and AES-128's handlers is filled out with to 32 bytes.
constexpr unsigned char kPasswordPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                            0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                            0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
std::string padded(const std::string& password) {
  std::string p = password.substr(0, 32);
  p.append(reinterpret_cast<const char*>(kPasswordPad), 32 - p.size());
  return p;
}

bool md5(const std::string& in, std::string& out) {
  unsigned char digest[16];
  if (gnutls_hash_fast(GNUTLS_DIG_MD5, in.data(), in.size(), digest) < 0) return false;
  out.assign(reinterpret_cast<const char*>(digest), 16);
  return true;
}

// RC4 over `in` with `key` (decrypting and encrypting are one), and the twenty rounds of /R 3 and 4
// with each byte of the key XORed with the round's number, counting up or down.
bool rc4_with(const std::string& key, const std::string& in, std::string& out) {
  DataKey k;
  k.cipher = Cipher::kRc4;
  k.key = key;
  return decrypt(k, in.data(), in.size(), out);
}
bool rc4_rounds(const std::string& key, std::string data, bool down, std::string& out) {
  for (int i = 0; i < 20; ++i) {
    const int round = down ? 19 - i : i;
    std::string k = key;
    for (char& c : k) c = static_cast<char>(c ^ round);
    if (!rc4_with(k, data, out)) return false;
    data = out;
  }
  return true;
}

// Whether `key` is the one the user's password makes: /U is the padding sealed with it (/R 2), or
// the padding's and /ID's hash sealed in twenty rounds (its first 16 bytes, /R 3 and 4).
bool user_key(const std::string& key, int r, const std::string& u, const std::string& id1) {
  std::string sealed;
  if (r == 2) return rc4_with(key, std::string(reinterpret_cast<const char*>(kPasswordPad), 32), sealed) && sealed == u;
  std::string hash;
  return md5(std::string(reinterpret_cast<const char*>(kPasswordPad), 32) + id1, hash) &&
         rc4_rounds(key, hash, false, sealed) && sealed.compare(0, 16, u, 0, 16) == 0;
}

}  // namespace

std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password) {
  std::string_view dict;
  if (!data || table.encrypt_text.empty() || !encryption_text(data, size, table, dict)) return std::nullopt;
  static const std::string_view keys[] = {"/Filter", "/V",  "/R",    "/O",    "/U",   "/OE",  "/UE",
                                          "/P",      "/Length", "/EncryptMetadata", "/CF", "/StmF", "/StrF", "/EFF"};
  constexpr int kKeys = 14;
  std::string v[kKeys];
  if (!raw_text_values(dict, keys, v, kKeys)) return std::nullopt;
  ProvedKey k;
  long long number = 0;
  if (trimmed(v[0]) != "/Standard" || !plain_number(v[1], 3, number) || number < 0) return std::nullopt;
  k.v = int(number);
  if (!plain_number(v[2], 3, number) || number < 0) return std::nullopt;
  k.r = int(number);
  if (!raw_string(v[3], k.o) || !raw_string(v[4], k.u)) return std::nullopt;
  // What the ciphers are, from the bytes where they say it plainly (else QPDF's reading says it).
  const int key_bytes = k.v >= 5 ? 32 : k.v == 4 ? 16 : 0;
  auto fk = std::make_shared<FileKey>();
  fk->v = k.v;
  fk->r = k.r;
  bool plain_handler = true;
  if (k.v >= 4) {
    const std::string_view aes = k.v >= 5 ? "/AESV3" : "/AESV2";
    Cipher files = Cipher::kNone;
    plain_handler = filter_cipher(v[11], v[10], aes, key_bytes, fk->streams) &&
                    filter_cipher(v[12], v[10], aes, key_bytes, fk->strings) &&
                    (v[13].empty() || (filter_cipher(v[13], v[10], aes, key_bytes, files) && files == fk->streams));
    const std::string_view metadata = trimmed(v[9]);
    fk->encrypt_metadata = metadata != "false";
    plain_handler = plain_handler && (metadata.empty() || metadata == "true" || metadata == "false");
  } else {
    fk->streams = fk->strings = Cipher::kRc4;
  }
  // The password as QPDF takes it: AES-256's first 127 bytes.
  if (k.v == 5 && (k.r == 5 || k.r == 6)) {
    if (!raw_string(v[5], k.oe) || !raw_string(v[6], k.ue) || k.o.size() < 48 || k.u.size() < 48 || k.oe.size() < 32 ||
        k.ue.size() < 32)
      return std::nullopt;
    const std::string pw = password.substr(0, 127);
    // The handler and password proved last, by what they are (the password by its hash): a file
    // opened again (combined with itself, opened for its pages and then for the job) is not proved
    // again.
    struct Proved {
      std::string what, key;
    };
    static std::vector<Proved> proved;
    std::string pw_hash;
    if (!sha2(GNUTLS_DIG_SHA256, pw.data(), pw.size(), pw_hash)) return std::nullopt;
    std::string what = std::to_string(k.r) + k.o + k.u + k.oe + k.ue + pw_hash;
    bool known = false;
    for (const Proved& p : proved)
      if (p.what == what) {
        k.key = p.key;
        known = true;
      }
    if (!known) {
      // The user's password first: the publishers' files open without one, and a password that is
      // both (one key sealed twice, as every writer seals it) gives the same key either way. The
      // owner's hash, over the user's 48 bytes as well, is the longer.
      const std::string_view o(k.o), u(k.u);
      std::string hash, intermediate;
      const std::string* sealed = nullptr;
      if (!password_hash(k.r, pw, u.substr(32, 8), {}, hash)) return std::nullopt;
      if (hash == u.substr(0, 32)) {
        if (!password_hash(k.r, pw, u.substr(40, 8), {}, intermediate)) return std::nullopt;
        sealed = &k.ue;
      } else {
        if (!password_hash(k.r, pw, o.substr(32, 8), u.substr(0, 48), hash)) return std::nullopt;
        if (hash != o.substr(0, 32)) return std::nullopt;
        if (!password_hash(k.r, pw, o.substr(40, 8), u.substr(0, 48), intermediate)) return std::nullopt;
        sealed = &k.oe;
      }
      const unsigned char zeros[16] = {};
      if (!aes_cbc(false, intermediate, zeros, sealed->substr(0, 32), k.key)) return std::nullopt;
      if (proved.size() >= 4) proved.erase(proved.begin());
      proved.push_back({std::move(what), k.key});
    }
  } else if (((k.v == 1 || k.v == 2) && (k.r == 2 || k.r == 3)) || (k.v == 4 && k.r == 4)) {
    // The key's length: 40 bits for /V 1, /Length for /V 2 (whole bytes, 40 to 128 bits), 128 for
    // /V 4; anything else is QPDF's to read.
    long long length = k.v == 1 ? 40 : 128;
    if (!v[8].empty() && !plain_number(v[8], 4, length)) return std::nullopt;
    if (k.v == 2 && v[8].empty()) return std::nullopt;
    if ((k.v == 1 && length != 40) || (k.v == 4 && length != 128) || length % 8 != 0 || length < 40 || length > 128)
      return std::nullopt;
    // /P as QPDF takes it, its low 32 bits; /O and /U 32 bytes each; the first /ID string.
    long long p = 0;
    if (!plain_number(v[7], 10, p) || k.o.size() != 32 || k.u.size() != 32 || !table.has_id) return std::nullopt;
    if (!has_cipher(GNUTLS_CIPHER_ARCFOUR_128)) return std::nullopt;
    const QPDF::EncryptionData e(k.v, k.r, int(length / 8), static_cast<int>(static_cast<unsigned>(p & 0xffffffffLL)),
                                 k.o, k.u, "", "", "", table.id[0], k.r < 4 || fk->encrypt_metadata);
    // The password as QPDF takes it as it stands (a password it proves only transcoded, as one
    // typed in another encoding, is QPDF's to prove).
    k.key = QPDF::compute_encryption_key(password, e);
    if (!user_key(k.key, k.r, k.u, table.id[0])) {
      // The owner's: its hash (fifty rounds more for /R 3 and 4) unseals the user's from /O.
      std::string hash, user;
      if (!md5(padded(password), hash)) return std::nullopt;
      for (int i = 0; k.r >= 3 && i < 50; ++i)
        if (!md5(hash.substr(0, size_t(length / 8)), hash)) return std::nullopt;
      const std::string owner_key = hash.substr(0, size_t(length / 8));
      if (!(k.r == 2 ? rc4_with(owner_key, k.o, user) : rc4_rounds(owner_key, k.o, true, user))) return std::nullopt;
      k.key = QPDF::compute_encryption_key(user, e);
      if (!user_key(k.key, k.r, k.u, table.id[0])) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (plain_handler) {
    fk->key = k.key;
    QPDFObjGen og;
    if (raw_reference(table.encrypt_text, og)) fk->dictionary = og;
    if (usable(*fk)) k.file = std::move(fk);
  }
  return k;
}

bool same_handler(QPDF& pdf, const ProvedKey& k) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files) || r != k.r || v != k.v) return false;
  QPDFObjectHandle e = pdf.getTrailer().getKey("/Encrypt");
  auto same = [&](const char* key, const std::string& want) {
    QPDFObjectHandle s = e.getKey(key);
    return s.isString() && s.getStringValue() == want;
  };
  return e.isDictionary() && e.getKey("/Filter").isNameAndEquals("/Standard") && same("/O", k.o) && same("/U", k.u) &&
         same("/OE", k.oe) && same("/UE", k.ue);
}

bool without_crypt_filter(QPDFObjectHandle& filter, QPDFObjectHandle& parms) {
  if (filter.isNameAndEquals("/Crypt")) {
    filter = parms = QPDFObjectHandle::newNull();
    return true;
  }
  if (!filter.isArray()) return false;
  std::vector<QPDFObjectHandle> names = filter.getArrayAsVector(), kept_names, kept_parms;
  if (std::none_of(names.begin(), names.end(), [](QPDFObjectHandle n) { return n.isNameAndEquals("/Crypt"); }))
    return false;
  const bool each = parms.isArray();
  bool any_parms = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].isNameAndEquals("/Crypt")) continue;
    kept_names.push_back(names[i]);
    QPDFObjectHandle p = each && static_cast<int>(i) < parms.getArrayNItems() ? parms.getArrayItem(static_cast<int>(i))
                                                                             : QPDFObjectHandle::newNull();
    any_parms = any_parms || !p.isNull();
    kept_parms.push_back(p);
  }
  filter = kept_names.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newArray(kept_names);
  parms = any_parms ? QPDFObjectHandle::newArray(kept_parms) : QPDFObjectHandle::newNull();
  return true;
}

}  // namespace pdfimpl
