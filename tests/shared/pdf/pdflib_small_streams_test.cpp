// Streams of a few hundred bytes (a sheet's content) coded with fixed codes, and larger ones with
// codes fitted to each block: they decode with zlib and with the reader's inflater to exactly what
// was given, about as small as zlib makes them, whatever the bytes.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

std::string inflated(const std::string& packed, size_t size) {
  std::string out(size + 16, '\0');
  uLongf n = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK)
    return "<not a zlib stream>";
  out.resize(n);
  return out;
}

// Bytes of every value, as incompressible data are.
std::string random_bytes(std::mt19937& rng, size_t size) {
  std::string t(size, '\0');
  for (char& c : t) c = static_cast<char>(rng() & 0xFF);
  return t;
}

// What zlib itself makes of data at its default level: the size the coders are held to.
std::string zlib_packed(const std::string& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  out.resize(n);
  return out;
}

std::string sheet_content(int page, int row, int col) {
  return "q\n1 0 0 1 28.35 28.345 cm\n0 0 538.58 785.2 re\nW n\nq 1 0 0 1 " + std::to_string(-510.23 * (col - 1)) +
         " 0 cm /Vt" + std::to_string(page) +
         " Do Q\n0 0 538.58 785.2 re\nS\n0 0 m\n0 841.89 l\nS\n0 0 0 0.3 K\n[5 5] 0 d\n0.25 w\n510.23 0 m\n510.23 "
         "841.89 l\n0 756.85 m\n538.58 756.85 l\nS\n0 0 0 1 K\nQ\nq\n1 0 0 1 578.27 42.515 cm\n0 1 -1 0 0 0 cm\n0 0 0 "
         "1 k\nBT\n1 0 0 1 0 0 Tm\n/Vf5 10 Tf\n<00310022002800260001001b0001001" +
         std::to_string(page % 10) + "000100010001000100010033003000380001001b00010012000" + std::to_string(row) +
         "0001000100010024003000" + std::to_string(col) + "d0036002e002f0001001b00010012> Tj\nET\nQ\n";
}

}  // namespace

TEST(PdfLibSmallStreams, DecodeToWhatWasGivenAtAboutZlibsSize) {
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, std::string>> cases;
  for (int k = 1; k <= 4; ++k) cases.push_back({"sheet " + std::to_string(k), sheet_content(k, k % 2 + 1, k)});
  cases.push_back({"empty", ""});
  cases.push_back({"one byte", "q"});
  cases.push_back({"one byte repeated to the longest match and past it", std::string(1000, 'Q')});
  std::string noise(1024, '\0');
  for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
  cases.push_back({"random bytes, every value", noise});
  std::string periodic;
  while (periodic.size() < 4096) periodic += "0 0 m 10 10 l S\n" + std::to_string(periodic.size() % 97);
  periodic.resize(4096);
  cases.push_back({"the largest it takes, matches far back", periodic});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    std::string fixed;
    ASSERT_TRUE(pdfimpl::deflate_small(data.data(), data.size(), fixed));
    EXPECT_EQ(inflated(fixed, data.size()), data);
    const std::string zlib = zlib_packed(data);
    // Random bytes grow by their ninth bit; content of the sizes deflate_sized gives it stays
    // within a fifth of zlib's size.
    if (name.rfind("random", 0) == 0) {
      EXPECT_LE(fixed.size(), data.size() * 9 / 8 + 16);
    } else if (data.size() <= pdfimpl::kSmallestTabled) {
      EXPECT_LE(fixed.size(), zlib.size() * 6 / 5 + 8) << fixed.size() << " against " << zlib.size();
    }
    std::printf("%s: %zu bytes, fixed codes %zu, zlib %zu\n", name.c_str(), data.size(), fixed.size(), zlib.size());
  }
  // Any length up to the bound, from alphabets of 2 to 256 values (long runs to no matches).
  for (int round = 0; round < 300; ++round) {
    const size_t size = rng() % 4097;
    const unsigned alphabet = 2u << (round % 8);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>('0' + rng() % alphabet);
    std::string fixed;
    ASSERT_TRUE(pdfimpl::deflate_small(data.data(), data.size(), fixed));
    ASSERT_EQ(inflated(fixed, size), data) << size << " bytes of " << alphabet << " values";
  }
  // Past its bound it refuses.
  std::string big(4097, 'x'), packed;
  EXPECT_FALSE(pdfimpl::deflate_small(big.data(), big.size(), packed));
}

// Past the fixed codes' sizes the writer's streams (object streams of a hundred objects, page
// contents, fonts) are coded with fitted codes: zlib inflates them to what was given, within a
// fifth of zlib's own size on text, and incompressible bytes grow by no more than the format's stored blocks.
TEST(PdfLibSmallStreams, LargeStreamsInflateWithZlibToWhatWasGiven) {
  std::mt19937 rng(11);
  auto object_text = [&](size_t size) {
    std::string t;
    for (int n = 1; t.size() < size; ++n)
      t += std::to_string(n) + " 0 obj <</Type /Annot /Subtype /Link /Rect [56 " + std::to_string(700 - n % 600) +
           " 300 " + std::to_string(712 - n % 600) + "] /A <</S /GoTo /D (section." + std::to_string(rng() % 90) +
           "." + std::to_string(rng() % 9) + ")>>>>\n";
    t.resize(size);
    return t;
  };
  auto noise = [&](size_t size) { return random_bytes(rng, size); };
  const struct {
    const char* name;
    std::string data;
    bool text;
  } cases[] = {
      {"text, just past the fixed codes", object_text(pdfimpl::kSmallestTabled + 1), true},
      {"text, past the fixed codes' bound", object_text(4097), true},
      {"an object stream's text", object_text(20000), true},
      {"a batch at its bound", object_text(256 << 10), true},
      {"text past the format's 32 kB window, many times", object_text(3 << 20), true},
      {"random bytes past the window", noise(200000), false},
      {"one byte over and over", std::string(1 << 20, 'Q'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sized, full;
    ASSERT_TRUE(pdfimpl::deflate_sized(c.data.data(), c.data.size(), sized));
    ASSERT_TRUE(pdfimpl::deflate_full(c.data.data(), c.data.size(), full));
    EXPECT_EQ(inflated(sized, c.data.size()), c.data);
    EXPECT_EQ(inflated(full, c.data.size()), c.data);
    const std::string zlib = zlib_packed(c.data);
    if (c.text) EXPECT_LE(full.size(), zlib.size() * 6 / 5 + 64) << full.size() << " against zlib's " << zlib.size();
    else EXPECT_LE(full.size(), c.data.size() + c.data.size() / 1000 + 64);
  }
}

// The input's object streams are inflated by libdeflate: what zlib packed comes back whole, however
// far it packs (past the room first given), with bytes after its end; a stream cut short or with a
// wrong checksum is refused as zlib refuses it.
TEST(PdfLibSmallStreams, InflatesWhatZlibPackedAndRefusesWhatZlibRefuses) {
  std::string text;
  for (int n = 0; text.size() < 300000; ++n) text += std::to_string(n % 50) + " 0 obj << /Type /Annot >> ";
  const std::string zeros(3 << 20, '\0');  // packs a thousand to one
  for (const std::string* data : std::initializer_list<const std::string*>{&text, &zeros}) {
    const std::string packed = zlib_packed(*data);
    std::string out;
    ASSERT_TRUE(pdfimpl::inflate_data(packed.data(), packed.size(), out));
    EXPECT_EQ(out, *data);
    const std::string trailing = packed + "\r\nendstream";
    ASSERT_TRUE(pdfimpl::inflate_data(trailing.data(), trailing.size(), out));
    EXPECT_EQ(out, *data);
    EXPECT_FALSE(pdfimpl::inflate_data(packed.data(), packed.size() / 2, out));
    std::string wrong = packed;
    wrong.back() = static_cast<char>(wrong.back() ^ 1);
    EXPECT_FALSE(pdfimpl::inflate_data(wrong.data(), wrong.size(), out));
  }
  std::string out;
  EXPECT_TRUE(pdfimpl::inflate_data(zlib_packed("").data(), zlib_packed("").size(), out));
  EXPECT_TRUE(out.empty());
}

namespace {

// Link dictionaries as the writer batches them into an object stream: a table of numbers, then
// objects that differ in a few numbers.
std::string link_batch(std::mt19937& rng, int first, int count) {
  std::string table, body;
  for (int k = 0; k < count; ++k) {
    table += std::to_string(first + k) + " " + std::to_string(body.size()) + " ";
    const double x = 50 + rng() % 400 + (rng() % 1000) / 1000.0, y = 60 + rng() % 650 + (rng() % 100) / 100.0;
    body += "<</Type /Annot /Subtype /Link /Border [0 0 1] /H /I /C [1 0 0] /Rect [" + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(x + 20 + rng() % 90) + " " + std::to_string(y + 11.7) +
            "] /A <</S /GoTo /D [" + std::to_string(rng() % 9000) + " 0 R /XYZ 71 " + std::to_string(rng() % 721) +
            " null ] >> >>\n";
  }
  return table + "\n" + body;
}

// The reader's inflater (libdeflate's) gives back data, or says it did not.
std::string reader_inflated(const std::string& packed) {
  std::string out;
  if (!pdfimpl::inflate_data(packed.data(), packed.size(), out)) return "<refused by the reader>";
  return out;
}

}  // namespace

// The whole-buffer coder on the shapes that reach its corners: no data, fewer bytes than it looks
// up, runs coded as 258-byte matches one back, a match exactly the window's length back (and one
// just past it, which must not be taken), incompressible bytes (stored blocks), letters counted as
// Fibonacci numbers, several blocks and several megabytes. Each decodes with zlib and with the
// reader's inflater; the same data give the same bytes whatever was coded before them.
TEST(PdfLibSmallStreams, WholeCoderDecodesToWhatWasGivenOnEveryShape) {
  std::mt19937 rng(97);
  auto noise = [&](size_t size) { return random_bytes(rng, size); };
  const std::string window = noise(32768);
  std::string fibonacci;
  for (int block = 0; block < 4; ++block) {
    std::string part;
    for (unsigned a = 1, b = 1, k = 0; k < 20; ++k, b = a + b, a = b - a) part.append(a, static_cast<char>('A' + k));
    std::shuffle(part.begin(), part.end(), rng);
    fibonacci += part;
  }
  std::string batches;
  for (int k = 0; k < 40; ++k) batches += link_batch(rng, 1000 + 400 * k, 400);
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "q"},
      {"three bytes", "obj"},
      {"fewer bytes than a look-up takes", "1 0 obj\n"},
      {"just past it, repeating", "<<>><<>><<>>"},
      {"one byte, long runs", std::string(100000, 'Q')},
      {"random bytes: stored", noise(200000)},
      {"a match exactly the window back", window + window.substr(0, 5000)},
      {"a match just past the window", window + "a" + window.substr(0, 3000)},
      {"Fibonacci counts", fibonacci},
      {"a link batch", link_batch(rng, 1, 400)},
      {"past 64 kB", link_batch(rng, 1, 1200)},
      {"several megabytes of batches", batches},
  };
  libdeflate_compressor* fastest = libdeflate_alloc_compressor(1);
  ASSERT_NE(fastest, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string packed, again, between;
    ASSERT_TRUE(pdfimpl::deflate_full(c.data.data(), c.data.size(), packed));
    EXPECT_EQ(inflated(packed, c.data.size()), c.data);
    EXPECT_EQ(reader_inflated(packed), c.data);
    ASSERT_TRUE(pdfimpl::deflate_full(window.data(), window.size(), between));
    ASSERT_TRUE(pdfimpl::deflate_full(c.data.data(), c.data.size(), again));
    EXPECT_EQ(again, packed);
    EXPECT_LE(packed.size(), c.data.size() + c.data.size() / 1000 + 16);
    // On object text, no larger than libdeflate's fastest level makes it (it was the coder before).
    if (c.data.find("/Annot") != std::string::npos) {
      std::string theirs(libdeflate_zlib_compress_bound(fastest, c.data.size()), '\0');
      theirs.resize(libdeflate_zlib_compress(fastest, c.data.data(), c.data.size(), theirs.data(), theirs.size()));
      EXPECT_LE(packed.size(), theirs.size() * 103 / 100) << packed.size() << " against " << theirs.size();
    }
  }
  libdeflate_free_compressor(fastest);
}

// A few hundred inputs of mixed kinds and sizes (a block's budget and the look-up's reach crossed at
// every offset) round-trip.
TEST(PdfLibSmallStreams, WholeCoderRoundTripsMixedInputs) {
  std::mt19937 rng(4);
  for (int round = 0; round < 300; ++round) {
    const size_t size = round % 10 == 0 ? 40000 + rng() % 60000 : rng() % 6000;
    std::string data;
    while (data.size() < size) {
      switch (rng() % 4) {
        case 0:  // bytes from a small alphabet
          for (unsigned k = 0, alphabet = 2u << (rng() % 8), n = rng() % 300; k < n; ++k)
            data += static_cast<char>(rng() % alphabet);
          break;
        case 1:  // a copy of something earlier, near or far
          if (!data.empty()) {
            const size_t from = rng() % data.size();
            data += data.substr(from, rng() % 400);
          }
          break;
        case 2:
          data.append(rng() % 600, static_cast<char>(rng()));
          break;
        default:
          data += link_batch(rng, static_cast<int>(rng() % 5000), 1 + static_cast<int>(rng() % 3));
      }
    }
    data.resize(size);
    std::string packed;
    ASSERT_TRUE(pdfimpl::deflate_full(data.data(), data.size(), packed));
    ASSERT_EQ(inflated(packed, data.size()), data) << "round " << round << ", " << size << " bytes";
    ASSERT_EQ(reader_inflated(packed), data) << "round " << round;
  }
}

// Code lengths for counts as skewed as Fibonacci numbers (a Huffman tree as deep as there are
// symbols) stay within the limit and still make a complete code, shorter codes to larger counts;
// a code of one symbol or of none is given two one-bit codes.
TEST(PdfLibSmallStreams, CodeLengthsStayWithinTheirLimitAndComplete) {
  const struct {
    const char* name;
    std::vector<uint32_t> counts;
    unsigned limit;
  } cases[] = {
      {"30 Fibonacci counts, 15 bits", {}, 15},
      {"19 Fibonacci counts, 7 bits", {}, 7},
      {"a literal alphabet, one of each but one", std::vector<uint32_t>(286, 1), 15},
      {"one symbol", {0, 0, 0, 9, 0}, 15},
      {"none", {0, 0, 0}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> counts = c.counts;
    if (counts.empty())
      for (uint32_t a = 1, b = 1; counts.size() < (c.limit == 7 ? 19u : 30u); b = a + b, a = b - a) counts.push_back(a);
    if (counts.size() == 286) counts[100] = 5000000;
    std::vector<uint8_t> lengths(counts.size());
    pdfimpl::huffman_lengths(counts.data(), static_cast<unsigned>(counts.size()), c.limit, lengths.data());
    uint64_t kraft = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
      EXPECT_LE(lengths[s], c.limit);
      if (lengths[s]) kraft += uint64_t{1} << (c.limit - lengths[s]);
      if (!counts[s]) continue;
      EXPECT_GT(lengths[s], 0) << s;
      for (size_t t = 0; t < counts.size(); ++t) {
        if (counts[t] > counts[s]) {
          EXPECT_LE(lengths[t], lengths[s]) << t << " against " << s;
        }
      }
    }
    EXPECT_EQ(kraft, uint64_t{1} << c.limit);
  }
}

// A stream made piece by piece (as the cross-reference rows are) decodes to its pieces one after
// another, with zlib and with the reader's inflater: empty pieces first, between and last, a piece
// of one byte, a run across pieces, random bytes (stored blocks), a piece past 64 kB and one that
// repeats, a window back, what the piece before it held (each piece is matched within itself).
// One piece alone is what the whole-buffer coder makes of it.
TEST(PdfLibSmallStreams, PiecesDecodeToWhatWasGivenInTurn) {
  std::mt19937 rng(5);
  auto noise = [&](size_t size) { return random_bytes(rng, size); };
  const std::string window = noise(32768);
  const std::vector<std::vector<std::string>> streams = {
      {""},
      {"", ""},
      {"q"},
      {"", "q", ""},
      {std::string(5000, 'R'), std::string(5000, 'R'), "x"},
      {noise(70000), "", noise(3)},
      {link_batch(rng, 1, 1200), link_batch(rng, 1201, 10)},
      {window, window, window.substr(0, 100)},
  };
  for (size_t k = 0; k < streams.size(); ++k) {
    SCOPED_TRACE("stream " + std::to_string(k));
    std::string packed, all;
    for (size_t p = 0; p < streams[k].size(); ++p) {
      const std::string& piece = streams[k][p];
      pdfimpl::deflate_piece(piece.data(), piece.size(), p == 0, p + 1 == streams[k].size(), packed);
      all += piece;
    }
    EXPECT_EQ(inflated(packed, all.size()), all);
    EXPECT_EQ(reader_inflated(packed), all);
  }
  const std::string batch = link_batch(rng, 1, 400);
  std::string whole, piece;
  ASSERT_TRUE(pdfimpl::deflate_full(batch.data(), batch.size(), whole));
  pdfimpl::deflate_piece(batch.data(), batch.size(), true, true, piece);
  EXPECT_EQ(piece, whole);
}
