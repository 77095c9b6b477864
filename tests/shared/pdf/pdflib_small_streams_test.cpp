// Streams of a few hundred bytes (a sheet's content) coded with fixed codes, and larger ones coded
// by libdeflate: they decode with zlib to exactly what was given, about as small as zlib makes them,
// whatever the bytes.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"

#include <zlib.h>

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
// contents, fonts) are coded by libdeflate: zlib inflates them to what was given, within a fifth of
// zlib's own size on text, and incompressible bytes grow by no more than the format's stored blocks.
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
  auto noise = [&](size_t size) {
    std::string t(size, '\0');
    for (char& c : t) c = static_cast<char>(rng() & 0xFF);
    return t;
  };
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
