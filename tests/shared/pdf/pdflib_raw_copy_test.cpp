// Dictionaries copied from a file's bytes into the output: a key given again leaves out the entry
// before it (readers take the last), in small dictionaries and in large ones alike, and a dictionary
// of a quarter of a million entries is copied whole.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_raw.h"

#include <string>

namespace {

std::string copied(const std::string& text) {
  std::string out;
  const bool ok = pdfimpl::raw_copy_text(text, out, [](QPDFObjGen og) {
    return std::to_string(og.getObj() + 1000) + " 0 R";
  });
  return ok ? out : "(not copied)";
}

// n entries /K0 0 0 R ... as written, and as copied (references renumbered by 1000).
std::string keys(int from, int to, bool as_copied) {
  std::string s;
  for (int k = from; k < to; ++k)
    s += "/K" + std::to_string(k) + " " + std::to_string(as_copied ? k + 1000 : k) + " 0 R" + (as_copied ? " " : "\n");
  return s;
}

}  // namespace

TEST(PdfLibRawCopy, AKeyGivenAgainKeepsItsLastValueAtItsLastPlace) {
  struct Case {
    const char* what;
    std::string in, want;
  };
  const Case cases[] = {
      {"small, given twice", "<</A 1 /B 2 /A 3>>", "<</B 2 /A 3 >>"},
      {"small, given three times", "<</A 1 /A 2 /B 2 /A 3>>", "<</B 2 /A 3 >>"},
      {"small, escaped the second time", "<</Foo 1 /B 2 /F#6fo 3>>", "<</B 2 /F#6fo 3 >>"},
      {"large, the first key again at the end", "<<" + keys(0, 40, false) + "/K0 7 0 R>>",
       "<<" + keys(1, 40, true) + "/K0 1007 0 R >>"},
      {"large, a key past the first sixteen given again early and late",
       "<<" + keys(0, 30, false) + "/K20 (x) " + keys(30, 40, false) + "/K#320 [1 2]>>",
       "<<" + keys(0, 20, true) + keys(21, 30, true) + keys(30, 40, true) + "/K#320 [1 2 ] >>"},
      {"large, every key given twice", "<<" + keys(0, 20, false) + keys(0, 20, false) + ">>", "<<" + keys(0, 20, true) + ">>"},
      {"large, holding a small one with a key given again",
       "<<" + keys(0, 20, false) + "/D <</A 1 /A 2>> /K3 true>>",
       "<<" + keys(0, 3, true) + keys(4, 20, true) + "/D <</A 2 >>/K3 true >>"},
      {"large, no key given again", "<<" + keys(0, 50, false) + ">>", "<<" + keys(0, 50, true) + ">>"},
  };
  for (const Case& c : cases) EXPECT_EQ(copied(c.in), c.want) << c.what;
}

TEST(PdfLibRawCopy, AQuarterOfAMillionImagesAreCopiedWhole) {
  const int n = 250000;
  const std::string in = "<<" + keys(0, n, false) + ">>";
  const std::string out = copied(in);
  ASSERT_EQ(out.substr(0, 12), "<</K0 1000 0");
  EXPECT_EQ(out, "<<" + keys(0, n, true) + ">>");
}
