#include <gtest/gtest.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>

#include <cstring>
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

// Whole blocks encrypted by nettle's AES-CBC (a 16- or 32-byte key) after the vector, as an
// encrypted file holds them.
std::string aes_cbc_encrypted(const std::string& key, const std::string& iv, const std::string& blocks) {
  std::string out = iv + std::string(blocks.size(), '\0');
  uint8_t vector[16];
  std::memcpy(vector, iv.data(), 16);
  auto* to = reinterpret_cast<uint8_t*>(out.data() + 16);
  const auto* from = reinterpret_cast<const uint8_t*>(blocks.data());
  if (key.size() == 16) {
    aes128_ctx c;
    aes128_set_encrypt_key(&c, reinterpret_cast<const uint8_t*>(key.data()));
    cbc_encrypt(&c, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), 16, vector, blocks.size(), to, from);
  } else {
    aes256_ctx c;
    aes256_set_encrypt_key(&c, reinterpret_cast<const uint8_t*>(key.data()));
    cbc_encrypt(&c, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), 16, vector, blocks.size(), to, from);
  }
  return out;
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
    for (size_t n : {0, 1, 2, 5, 8, 11, 12, 13, 14, 15, 16, 17, 27, 28, 29, 31, 33, 239, 240, 241, 250, 255, 256, 257, 271,
                     1000, 4112}) {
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

// AES-CBC strings and streams as an encrypted file holds them (a vector, then whole blocks, the
// last padded), AES-128 (a key of each object) and AES-256 (the file's), by every path: SP 800-38A's
// CBC vector decrypted first, then data of every length up to a few blocks that nettle encrypted,
// read back by decrypt, by decrypt_string_data with the key kept and, for AES-128, with the key
// scheduled in a batch. Padding that does not hold is refused.
TEST(Ciphers, AesDecryptsKnownAndPaddedDataOnEveryPath) {
  const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
  const std::string block = unhex("6bc1bee22e409f96e93d7e117393172a");
  const struct {
    std::string key, first;  // the key, and the vector's first block encrypted under it
  } keys[] = {
      {unhex("2b7e151628aed2a6abf7158809cf4f3c"), unhex("7649abac8119b246cee98e9b12e9197d")},
      {unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
       unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd6")},
  };
  for (const auto& [key_bytes, first] : keys) {
    SCOPED_TRACE(key_bytes.size() * 8);
    pdfimpl::DataKey key;
    key.cipher = pdfimpl::Cipher::kAes;
    key.key = key_bytes;
    // A second key to run between, so that the one kept is told from the one asked for.
    pdfimpl::DataKey other = key;
    std::string other_bytes = key_bytes;
    other_bytes[0] = static_cast<char>(other_bytes[0] ^ 1);
    other.key = other_bytes;
    auto encrypt = [&](const std::string& plain) {
      std::string padded = plain;
      padded.append(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));
      return aes_cbc_encrypted(key_bytes, iv, padded);
    };
    const std::string known = encrypt(block);
    ASSERT_EQ(known.substr(16, 16), first);
    std::vector<unsigned char> scheduled(pdfimpl::schedule_size(key));
    if (!scheduled.empty()) {
      const pdfimpl::DataKey batch[3] = {other, key, other};
      std::vector<unsigned char> all(3 * scheduled.size());
      pdfimpl::schedule_keys(batch, 3, all.data());
      std::copy(all.begin() + static_cast<std::ptrdiff_t>(scheduled.size()),
                all.begin() + static_cast<std::ptrdiff_t>(2 * scheduled.size()), scheduled.begin());
    }
    std::string plain;
    for (size_t n = 0; n <= 70; ++n) {
      plain.resize(n);
      for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 37 + n);
      const std::string data = n == 16 ? known : encrypt(plain);
      const std::string& want = n == 16 ? block : plain;
      std::string got;
      ASSERT_TRUE(pdfimpl::decrypt(key, data.data(), data.size(), got)) << n;
      EXPECT_EQ(got, want) << "stream of " << n;
      (void)pdfimpl::decrypt_string_data(other, data.data(), data.size(), got);  // its padding may not hold
      ASSERT_TRUE(pdfimpl::decrypt_string_data(key, data.data(), data.size(), got)) << n;
      EXPECT_EQ(got, want) << "string of " << n;
      if (!scheduled.empty()) {
        ASSERT_TRUE(pdfimpl::decrypt_string_data(key, data.data(), data.size(), got, scheduled.data())) << n;
        EXPECT_EQ(got, want) << "scheduled string of " << n;
      }
    }
    // The last block's padding broken: refused on every path.
    std::string bad = encrypt("twelve bytes");
    bad[15] = static_cast<char>(bad[15] ^ 0x40);  // the vector's last byte: the padding's last byte 4 made 0x44
    std::string got;
    EXPECT_FALSE(pdfimpl::decrypt(key, bad.data(), bad.size(), got));
    EXPECT_FALSE(pdfimpl::decrypt_string_data(key, bad.data(), bad.size(), got));
    // Not a vector and whole blocks.
    EXPECT_FALSE(pdfimpl::decrypt_string_data(key, known.data(), known.size() - 1, got));
  }
}

// Longer AES data beside nettle's (the library's) encryption of them, in every mix of the
// decryption's runs of four blocks and the blocks left after them, and the padding QPDF takes off
// told byte for byte: every pad length, and pads broken at their first byte, in their middle or
// by a count of 0 or 17, refused by decrypt and decrypts and read whole by decrypt_as_read.
TEST(Ciphers, AesRunsOfBlocksAndEveryPaddingAsTheLibraryMakesThem) {
  const std::string iv = unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  for (const std::string& key_bytes : {unhex("2b7e151628aed2a6abf7158809cf4f3c"),
                                       unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")}) {
    SCOPED_TRACE(key_bytes.size() * 8);
    pdfimpl::DataKey key;
    key.cipher = pdfimpl::Cipher::kAes;
    key.key = key_bytes;
    // The blocks given (whole ones, their padding as they hold it) encrypted after the vector.
    auto encrypt = [&](const std::string& blocks) { return aes_cbc_encrypted(key_bytes, iv, blocks); };
    for (size_t blocks : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 63, 64, 65, 259}) {
      for (int pad = 1; pad <= 16; pad += pad < 3 ? 1 : 13) {  // 1, 2, 3 and 16
        std::string plain(blocks * 16 - static_cast<size_t>(pad), '\0');
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 131 + blocks);
        const std::string data = encrypt(plain + std::string(static_cast<size_t>(pad), static_cast<char>(pad)));
        std::string got;
        ASSERT_TRUE(pdfimpl::decrypt(key, data.data(), data.size(), got)) << blocks << " " << pad;
        EXPECT_EQ(got, plain) << "stream of " << blocks << " blocks";
        EXPECT_TRUE(pdfimpl::decrypts(key, data.data(), data.size()));
        ASSERT_TRUE(pdfimpl::decrypt_string_data(key, data.data(), data.size(), got));
        EXPECT_EQ(got, plain) << "string of " << blocks << " blocks";
      }
    }
    const struct {
      const char* name;
      std::string last;  // the last block as decrypted
      int pad;           // what is taken off, -1 where the padding does not hold
    } lasts[] = {
        {"one", std::string(15, 'x') + "\x01", 1},
        {"a whole block", std::string(16, '\x10'), 16},
        {"five", std::string(11, 'x') + std::string(5, '\x05'), 5},
        {"its first byte", std::string(11, 'x') + "\x04" + std::string(4, '\x05'), -1},
        {"its middle", std::string(10, 'x') + "\x06\x06\x06\x07\x06\x06", -1},
        {"a whole block but one", "\x11" + std::string(15, '\x10'), -1},
        {"0", std::string(15, 'x') + std::string(1, '\0'), -1},
        {"17", std::string(15, 'x') + "\x11", -1},
        {"255", std::string(16, '\xff'), -1},
    };
    for (const auto& [name, last, pad] : lasts) {
      SCOPED_TRACE(name);
      for (size_t before : {0, 3, 4}) {  // blocks before the last: the last alone, or after a run of four
        const std::string blocks = std::string(before * 16, 'b') + last;
        const std::string data = encrypt(blocks);
        std::string got;
        EXPECT_EQ(pdfimpl::decrypts(key, data.data(), data.size()), pad > 0);
        EXPECT_EQ(pdfimpl::decrypt(key, data.data(), data.size(), got), pad > 0);
        EXPECT_EQ(pdfimpl::decrypt_string_data(key, data.data(), data.size(), got), pad > 0);
        if (pad > 0) {
          EXPECT_EQ(got, blocks.substr(0, blocks.size() - static_cast<size_t>(pad)));
        }
        ASSERT_TRUE(pdfimpl::decrypt_as_read(key, data.data(), data.size(), got));
        EXPECT_EQ(got, pad > 0 ? blocks.substr(0, blocks.size() - static_cast<size_t>(pad)) : blocks);
      }
    }
    // No vector and whole blocks: 0, 1, 15, 16 (a vector alone), 17 and 47 bytes.
    const std::string some = encrypt(std::string(32, '\x10'));
    for (size_t n : {0, 1, 15, 16, 17, 47}) {
      std::string got;
      EXPECT_EQ(pdfimpl::decrypt(key, some.data(), n, got), n == 0) << n;  // nothing encrypted reads as nothing
      EXPECT_EQ(pdfimpl::decrypt_string_data(key, some.data(), n, got), n == 0) << n;
      EXPECT_TRUE(got.empty()) << n;
    }
  }
}
