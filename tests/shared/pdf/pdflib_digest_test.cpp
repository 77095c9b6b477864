// The job's digest, that the document ID is made of: the same bytes give the same digest however
// they come, and a byte changed, added or dropped anywhere gives another.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_digest.h"

#include <set>
#include <string>

namespace {

std::string digest_of(const std::string& bytes, size_t chunk) {
  pdfimpl::JobDigest d;
  for (size_t at = 0; at < bytes.size(); at += chunk) d.add(std::string_view(bytes).substr(at, chunk));
  return d.result();
}

}  // namespace

TEST(PdfLibJobDigest, FollowsEveryByteAndNotHowTheBytesCame) {
  std::set<std::string> seen;
  for (size_t size : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + i % 23);
    SCOPED_TRACE(size);
    const std::string whole = digest_of(bytes, bytes.size() + 1);
    ASSERT_EQ(whole.size(), 16u);
    for (size_t chunk : {1u, 3u, 16u, 17u}) EXPECT_EQ(digest_of(bytes, chunk), whole) << chunk;
    EXPECT_TRUE(seen.insert(whole).second);
    for (size_t at = 0; at < size; ++at) {
      std::string changed = bytes;
      changed[at] ^= 1;
      EXPECT_TRUE(seen.insert(digest_of(changed, 5)).second) << at;
    }
    EXPECT_TRUE(seen.insert(digest_of(bytes + '\0', 5)).second);  // a zero more
  }
}
