#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_impl.h"

namespace {

std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

pdfimpl::DataKey rc4_key(const std::string& bytes) {
  pdfimpl::DataKey k;
  k.cipher = pdfimpl::Cipher::kRc4;
  k.key = bytes;
  return k;
}

}  // namespace

// RC4 by the byte reader's generator, for streams (decrypt) and for strings (decrypt_string_data,
// with the key scheduled there or among a batch of one, three or four keys): RFC 6229's keystream
// for a 40-bit and a 128-bit key at its offsets, and every length around the generator's rounds of
// sixteen and the wrap of i at 256, each byte XORed with its data.
TEST(Ciphers, Rc4GivesTheKnownKeystreamAtEveryLengthAndPath) {
  const struct {
    std::string key;
    std::vector<std::pair<size_t, std::string>> known;
  } keys[] = {
      {unhex("0102030405"),
       {{0, "b2396305f03dc027ccc3524a0a1118a8"}, {16, "6982944f18fc82d589c403a47a0d0919"},
        {240, "28cb1132c96ce286421dcaadb8b69eae"}, {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {1520, "3294f744d8f9790507e70f62e5bbceea"}, {1536, "d8729db41882259bee4f825325f5a130"},
        {4080, "068326a2118416d21f9d04b2cd1ca050"}, {4096, "ff25b58995996707e51fbdf08b34d875"}}},
      {unhex("0102030405060708090a0b0c0d0e0f10"),
       {{0, "9ac7cc9a609d1ef7b2932899cde41b97"}, {16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {240, "065902e4b620f6cc36c8589f66432f2b"}, {256, "d39d566bc6bce3010768151549f3873f"},
        {1520, "b40110c4190b5622a96116b0017ed297"}, {1536, "ffa0b514647ec04f6306b892ae661181"},
        {4080, "ff38265c1642c1abe8d3c2fe5e572bf8"}, {4096, "a36a4c301ae8ac13610ccbc12256cacc"}}},
  };
  for (const auto& [key_bytes, known] : keys) {
    SCOPED_TRACE(key_bytes.size() * 8);
    const pdfimpl::DataKey key = rc4_key(key_bytes);
    std::string stream;
    ASSERT_TRUE(pdfimpl::decrypt(key, std::string(4112, '\0').data(), 4112, stream));
    ASSERT_EQ(stream.size(), 4112u);
    for (const auto& [at, want] : known) EXPECT_EQ(stream.substr(at, 16), unhex(want)) << at;

    // Another key beside it in the batches, so that each chain of a batch is its own.
    const pdfimpl::DataKey other = rc4_key(std::string(key_bytes.rbegin(), key_bytes.rend()));
    const size_t size = pdfimpl::schedule_size(key);
    ASSERT_EQ(size, 256u);
    std::vector<std::vector<unsigned char>> batches;
    for (size_t n : {1, 3, 4}) {
      std::vector<pdfimpl::DataKey> batch(n, other);
      batch[n - 1] = key;
      std::vector<unsigned char> schedules(n * size);
      pdfimpl::schedule_keys(batch.data(), n, schedules.data());
      batches.emplace_back(schedules.end() - static_cast<std::ptrdiff_t>(size), schedules.end());
    }
    for (size_t n : {0, 1, 5, 15, 16, 17, 31, 33, 239, 240, 241, 255, 256, 257, 271, 1000, 4112}) {
      std::string data(n, '\0'), want(n, '\0');
      for (size_t i = 0; i < n; ++i) {
        data[i] = static_cast<char>(i * 7 + 3);
        want[i] = static_cast<char>(data[i] ^ stream[i]);
      }
      std::string got;
      ASSERT_TRUE(pdfimpl::decrypt(key, data.data(), n, got));
      EXPECT_EQ(got, want) << "stream of " << n;
      ASSERT_TRUE(pdfimpl::decrypt_string_data(key, data.data(), n, got));
      EXPECT_EQ(got, want) << "string of " << n;
      for (const auto& scheduled : batches) {
        ASSERT_TRUE(pdfimpl::decrypt_string_data(key, data.data(), n, got, scheduled.data()));
        EXPECT_EQ(got, want) << "scheduled string of " << n;
      }
    }
  }
}
