// Byte strings kept with a number: each found by its bytes alone (not by a prefix, a length or a
// hash alike), through the table's growth, and given back in the order kept.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_kept.h"

#include <string>
#include <vector>

TEST(PdfLibKeptBytes, FindsEachStringByAllOfItsBytes) {
  pdfimpl::KeptBytes kept;
  EXPECT_EQ(kept.find(""), 0u);
  EXPECT_EQ(kept.find("q 1 0 0 1 0 0 cm"), 0u);
  // Strings that share all but one byte, a prefix, the length, or only the first eight bytes; and
  // strings as long as the blocks the bytes are kept in, or longer.
  const std::vector<std::string> strings = {
      "",
      std::string(1, '\0'),
      std::string(2, '\0'),
      "q 1 0 0 1 0 0 cm /Vt4 Do Q",
      "q 1 0 0 1 0 0 cm /Vt4 Do Q\n",
      "q 1 0 0 1 0 0 cm /Vt5 Do Q",
      "q 1 0 0 1 0 0 cm /Vt4 Do ",
      "12345678",
      "123456781",
      "123456782",
      std::string(300, 'x'),
      std::string(299, 'x') + 'y',
      std::string(65536, 'w'),  // a whole block, and one larger than a block
      std::string(70000, 'z'),
      "after the large ones",
  };
  for (size_t k = 0; k < strings.size(); ++k) {
    EXPECT_EQ(kept.find(strings[k]), 0u) << k;
    kept.add(strings[k], static_cast<uint32_t>(k + 1));
  }
  ASSERT_EQ(kept.size(), strings.size());
  for (size_t k = 0; k < strings.size(); ++k) {
    EXPECT_EQ(kept.find(strings[k]), k + 1) << k;
    EXPECT_EQ(kept.at(k), strings[k]) << k;
  }
  EXPECT_EQ(kept.find("q 1 0 0 1 0 0 cm /Vt6 Do Q"), 0u);
  EXPECT_EQ(kept.find(std::string(301, 'x')), 0u);
  EXPECT_EQ(kept.find(std::string(3, '\0')), 0u);
}

TEST(PdfLibKeptBytes, KeepsEveryStringThroughTheTablesGrowth) {
  // Sheets' texts that differ in a few digits, as a tiling job's do.
  auto sheet = [](int k) {
    return "q\n1 0 0 1 28.35 28.345 cm\nq 1 0 0 1 -" + std::to_string(k % 977) + ".23 0 cm /Vt" +
           std::to_string(k) + " Do Q\n";
  };
  pdfimpl::KeptBytes kept;
  constexpr int kCount = 20000;
  for (int k = 0; k < kCount; ++k) kept.add(sheet(k), static_cast<uint32_t>(3 * k + 7));
  ASSERT_EQ(kept.size(), static_cast<size_t>(kCount));
  for (int k = 0; k < kCount; ++k) {
    ASSERT_EQ(kept.find(sheet(k)), static_cast<uint32_t>(3 * k + 7)) << k;
    ASSERT_EQ(kept.at(static_cast<size_t>(k)), sheet(k)) << k;
  }
  for (int k = kCount; k < kCount + 2000; ++k) ASSERT_EQ(kept.find(sheet(k)), 0u) << k;
}
