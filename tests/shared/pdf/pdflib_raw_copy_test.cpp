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

// Whether a value needs no renumbering (no reference, string, dictionary or comment, no number
// too long to copy as it is), told sixteen bytes at a time: as byte by byte, for values of every
// length, runs of digits across the sixteen-byte blocks, the four bytes anywhere in them.
TEST(RawCopy, PlainValuesToldAsByteByByte) {
  auto byte_by_byte = [](const std::string& t) {
    size_t digits = 0;
    for (char c : t) {
      if (c == 'R' || c == '(' || c == '<' || c == '%') return false;
      digits = c >= '0' && c <= '9' ? digits + 1 : 0;
      if (digits > 18) return false;
    }
    return true;
  };
  const char alphabet[] = "0123456789 ./[]-\xb0\xff";
  uint32_t state = 97;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  int plain = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string t(next() % 70, ' ');
    for (char& c : t) c = (next() % 4) ? char('0' + next() % 10) : alphabet[next() % (sizeof alphabet - 1)];
    if (round % 5 == 0 && !t.empty()) t[next() % t.size()] = "R(<%"[next() % 4];
    const bool want = byte_by_byte(t);
    plain += want;
    ASSERT_EQ(pdfimpl::raw_plain(t), want) << t;
    // Told in one move of sixteen where short, what follows it (all four) not looked at.
    const std::string padded = t + "R(<%R(<%R(<%R(<%";
    ASSERT_EQ(pdfimpl::raw_plain_padded(std::string_view(padded.data(), t.size())), want) << t;
  }
  EXPECT_GT(plain, 2000);  // plain values and long runs both met
  EXPECT_LT(plain, 18000);
  // A run of 18 digits ending a block and starting the next is plain; one more is not.
  EXPECT_TRUE(pdfimpl::raw_plain(std::string(7, ' ') + std::string(18, '1') + std::string(7, ' ')));
  EXPECT_FALSE(pdfimpl::raw_plain(std::string(7, ' ') + std::string(19, '1') + std::string(6, ' ')));
  EXPECT_FALSE(pdfimpl::raw_plain(std::string(40, ' ') + "1 0 R"));
}

// Decrypted bytes escaped where they were put (close_literal_string) as put_literal_string writes
// them from a copy: every length around the sixteen-byte blocks, the four escaped bytes anywhere,
// after texts shorter and longer than a block (the last bytes read with what lies before them).
TEST(RawCopy, LiteralStringsClosedInPlaceAsWrittenFromACopy) {
  uint32_t state = 11;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  const char alphabet[] = "\\()\r\nab\0\xff";
  for (size_t before : {0, 1, 7, 15, 16, 40})
    for (size_t n = 0; n <= 49; ++n)
      for (int round = 0; round < 8; ++round) {
        std::string bytes(n, 'x');
        for (char& c : bytes) c = next() % 3 ? char('a' + next() % 26) : alphabet[next() % (sizeof alphabet - 1)];
        std::string want(before, '.');
        pdfimpl::put_literal_string(want, bytes);
        std::string got = std::string(before, '.') + "(" + bytes;
        pdfimpl::close_literal_string(got, before + 1);
        ASSERT_EQ(got, want) << before << " " << n << " " << round;
      }
}

// Hex strings read as digit by digit: runs of 0 to 80 digits of both cases, white space anywhere
// (where the runs of thirty-two and sixteen stop), an odd last digit read as its high half.
TEST(RawCopy, HexStringsReadAsDigitByDigit) {
  uint32_t state = 5;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  const char digits[] = "0123456789abcdefABCDEF";
  for (int round = 0; round < 3000; ++round) {
    std::string text = "<";
    std::string want;
    int half = -1;
    const size_t n = next() % 81;
    for (size_t i = 0; i < n; ++i) {
      if (round % 3 == 0 && next() % 23 == 0) text += " \n\r\t\f"[next() % 5];
      const char c = digits[next() % (sizeof digits - 1)];
      text += c;
      const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      if (half < 0) {
        half = v;
      } else {
        want += static_cast<char>(half * 16 + v);
        half = -1;
      }
    }
    if (half >= 0) want += static_cast<char>(half * 16);
    text += '>';
    std::string got = "left from before";
    ASSERT_TRUE(pdfimpl::raw_string(text, got)) << text;
    ASSERT_EQ(got, want) << text;
  }
}
