// What a stream proves of the reading it comes from, and where an object's header counts: streams
// decoded to their end with their check or to their end mark, content read by its syntax, and what
// chance gives (a few bytes, random data in any filter, ciphertext read as content) proving nothing.
// Headers inside strings, comments and streams' data begin no object; nulls and numbers are no
// encryption dictionary. An ordinary file asks nothing of its streams.
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_evidence.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_recover.h"
#include "support/encrypted_pdfs.h"
#include "support/pdf_fixtures.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using pdfimpl::Proof;

// LZW as PDF writes it (early change), ending with the end-of-data code unless `end` is false.
std::string lzw(const std::string& text, bool end = true) {
  std::string out;
  unsigned long long acc = 0;
  int held = 0, bits = 9, next = 258;
  auto put = [&](int code) {
    acc = acc << bits | unsigned(code);
    held += bits;
    while (held >= 8) out += char(acc >> (held -= 8));
  };
  std::vector<std::string> table;
  auto find = [&](const std::string& w) -> int {
    if (w.size() == 1) return static_cast<unsigned char>(w[0]);
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i] == w) return int(258 + i);
    return -1;
  };
  put(256);
  std::string w;
  for (char c : text) {
    if (find(w + c) >= 0) {
      w += c;
      continue;
    }
    put(find(w));
    table.push_back(w + c);
    ++next;
    if (next + 1 >= (1 << bits) && bits < 12) ++bits;
    w = std::string(1, c);
  }
  if (!w.empty()) put(find(w));
  if (end) put(257);
  if (held > 0) out += char(acc << (8 - held));
  return out;
}

std::string ascii85(const std::string& data, bool end = true) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    unsigned long long v = 0;
    const size_t n = std::min<size_t>(4, data.size() - i);
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    char group[5];
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = char('!' + v % 85);
    out.append(group, n + 1);
  }
  return end ? out + "~>" : out;
}

std::string hex(const std::string& data, bool end = true) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) out += {digits[c >> 4], digits[c & 15], ' '};
  return end ? out + ">" : out;
}

std::string run_length(const std::string& data, bool end = true) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 128) {
    const size_t n = std::min<size_t>(128, data.size() - i);
    out += char(n - 1);
    out += data.substr(i, n);
  }
  return end ? out + char(128) : out;
}

const std::string kContent = "BT /F1 24 Tf 40 200 Td (Secret) Tj ET";

TEST(PdfLibEvidence, ContentSyntaxProvesOnlyOverTensOfBytesOfKnownOperators) {
  const struct {
    const char* what;
    std::string data;
    bool proves;
  } cases[] = {
      {"a word drawn", kContent, true},
      {"a page drawing an image and a square", "q 1 0 0 1 0 0 cm /Im0 Do Q q 0 0 1 rg 10 10 50 50 re f Q", true},
      {"marked content, an array, a dash", "/P << /MCID 0 >> BDC [3 1] 0 d 1 w 0 0 m 100 100 l S EMC", true},
      {"an inline image's binary data",
       std::string("q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xff\x80\x10 EI Q BT /F1 9 Tf (x) Tj ET", 75),
       true},
      {"unknown operators between BX and EX", "BX /Foo 1 foo EX " + kContent, true},
      {"two bytes", "q Q", false},
      {"a space", " ", false},
      {"four bytes", "q\nQ\n", false},
      {"one operator however long", "1 0 0 1 100 200 300 400 500 600 700 800 cm", false},
      {"a comment only", "% a comment only, long enough for twenty-four bytes\n", false},
      {"names and no operator", "/A /B /C /D /E /F /G /H /I /J /K /L /M", false},
      {"an unknown operator", kContent + " xyz", false},
      {"an operator inside an array", "[ 1 Tj ] TJ " + kContent, false},
      {"a string left open", "BT /F1 24 Tf 40 200 Td (Secret Tj ET", false},
      {"a bad hex string", "BT /F1 24 Tf 40 200 Td <41 4G> Tj ET", false},
      {"a dictionary left open", "/P << /MCID 0 BDC BT /F1 24 Tf 40 200 Td (x) Tj ET", false},
      {"ID without BI", "BT /F1 24 Tf 40 200 Td (x) Tj ET ID abc EI", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pdfimpl::content_syntax(c.data), c.proves) << c.what;
  // Bytes of no text where operators and numbers stand break content; in strings, names, comments
  // and image data they are its own, and text that breaks the syntax is only no proof.
  using pdfimpl::ContentRead;
  const struct {
    const char* what;
    std::string data;
    ContentRead read;
  } broken[] = {
      {"ciphertext", "\x8a\x13\xff\x02 q\x9c", ContentRead::kBroken},
      {"a byte of no text in a number", "1 0 0 1 \x85\x10 cm", ContentRead::kBroken},
      {"a byte of no text in a hex string", "<41\x9f> Tj", ContentRead::kBroken},
      {"binary in a string and a comment", "% \xff\xfe\n(\x80\x81) Tj BT /F1 24 Tf 40 200 Td ET",
       ContentRead::kProves},
      {"a name of bytes of no text", "/\xc3\xa4 BDC EMC", ContentRead::kNothing},
      {"an unknown word", "BT foo ET", ContentRead::kNothing},
      {"binary after content proved", kContent + " \x8a\x13", ContentRead::kNothing},
      // Ciphertext whose first bytes happen to make a printable word, a stray delimiter or a string
      // that never closes: what follows still shows it is no content.
      {"ciphertext after a printable word", "aY \x8a\x13\xff\x02\x9c\x10\x85\xee\x01\xc4\x97", ContentRead::kBroken},
      {"ciphertext after a stray delimiter", ")\x8a\x13\xff\x02\x9c\x10\x85\xee\x01\xc4\x97", ContentRead::kBroken},
      {"ciphertext in a string left open", "(\x8a\x13\xff\x02\x9c\x10\x85\xee\x01\xc4\x97", ContentRead::kBroken},
      {"an unknown word before binary in a string", "Tx (\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b) Tj", ContentRead::kNothing},
  };
  for (const auto& c : broken) EXPECT_EQ(int(pdfimpl::read_content(c.data)), int(c.read)) << c.what;
  // A first part read of a longer stream may end inside a token.
  EXPECT_TRUE(pdfimpl::content_syntax(kContent + " BT /F1 24 Tf (Sec", false));
  EXPECT_FALSE(pdfimpl::content_syntax(kContent + " BT /F1 24 Tf (Sec", true));
}

// Ciphertext, and what a wrong key makes of content, is spread over every byte value: at no length
// from tens of bytes up does it read as content.
TEST(PdfLibEvidence, RandomBytesNeverReadAsContent) {
  std::mt19937 random(82);
  int proved = 0, silent = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string s(size_t(pdfimpl::kContentProves + random() % 300), '\0');
    for (char& c : s) c = char(random() & 0xff);
    const pdfimpl::ContentRead read = pdfimpl::read_content(s);
    proved += read == pdfimpl::ContentRead::kProves;
    silent += read == pdfimpl::ContentRead::kNothing;
  }
  EXPECT_EQ(proved, 0);
  // And it shows itself broken: read plain, a file's lone content stream of ciphertext refuses it
  // every time but where chance hides it all (a comment or a string over the whole of it).
  EXPECT_LT(silent, 200000 / 5000) << silent << " of 200,000 told nothing";
  // Ciphertext of a short content (a vector and a block or two) with text after it in the same data,
  // as a faulty copy leaves an object written into a stream: the ciphertext at its start tells.
  const std::string tail = "\n7 0 obj\n<< /Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O <" + std::string(96, 'a') +
                           "> /U <" + std::string(96, 'b') + "> /OE <" + std::string(64, 'c') + "> /UE <" +
                           std::string(64, 'd') + "> /Perms <" + std::string(32, 'e') + "> >>\nendobj\n";
  int untold = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s(size_t(32 + 16 * (i % 2)), '\0');
    for (char& c : s) c = char(random() & 0xff);
    untold += pdfimpl::read_content(s + tail) != pdfimpl::ContentRead::kBroken;
  }
  // (Chance hides it only where a string opens in its first bytes and closes at its last.)
  EXPECT_LT(untold, 20000 / 2500) << untold << " of 20,000 ciphertexts before text told nothing";
  // Beside them, a short content in the clear with the same text after it is content that went
  // wrong, not data of another kind.
  EXPECT_EQ(int(pdfimpl::read_content("/Fm Do\n" + tail)), int(pdfimpl::ContentRead::kNothing));
}

TEST(PdfLibEvidence, StreamsProveByTheirFiltersEndsAndChecks) {
  QPDF q;
  q.emptyPDF();
  std::mt19937 random(7);
  std::string noise(600, '\0');
  for (char& c : noise) c = char(random() & 0xff);
  const std::string image = " /Type /XObject /Subtype /Image /Width 10 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  const std::string long_text = kContent + " " + kContent + " " + kContent;
  const std::string flated = flate(kContent);
  std::string bad_check = flated;
  bad_check.back() = char(bad_check.back() ^ 1);
  const struct {
    const char* what;
    std::string data;
    std::string dict;
    Proof proves;
  } cases[] = {
      {"flate to its end with its Adler-32", flated, " /Filter /FlateDecode", Proof::kYes},
      {"flate of an image to its end", flate(noise), " /Filter /FlateDecode" + image, Proof::kYes},
      {"flate without its Adler-32", flated.substr(0, flated.size() - 4), " /Filter /FlateDecode", Proof::kUnknown},
      {"flate cut in half", flated.substr(0, flated.size() / 2), " /Filter /FlateDecode", Proof::kUnknown},
      {"flate whose Adler-32 is wrong", bad_check, " /Filter /FlateDecode", Proof::kUnknown},
      {"noise as flate", noise, " /Filter /FlateDecode", Proof::kNo},
      {"flate then ASCII85", ascii85(flated), " /Filter [/ASCII85Decode /FlateDecode]", Proof::kYes},
      {"LZW to its end", lzw(long_text), " /Filter /LZWDecode", Proof::kYes},
      {"LZW without its end code", lzw(long_text, false), " /Filter /LZWDecode", Proof::kUnknown},
      {"noise as LZW", noise, " /Filter /LZWDecode", Proof::kNo},
      {"ASCII85 to its end", ascii85(long_text), " /Filter /ASCII85Decode" + image, Proof::kYes},
      {"ASCII85 without its end", ascii85(long_text, false), " /Filter /ASCII85Decode" + image, Proof::kUnknown},
      {"ASCIIHex to its end", hex(noise.substr(0, 20)), " /Filter /ASCIIHexDecode" + image, Proof::kYes},
      {"ASCIIHex of three bytes", hex("abc"), " /Filter /ASCIIHexDecode" + image, Proof::kUnknown},
      {"ASCIIHex without its end", hex(noise.substr(0, 20), false), " /Filter /ASCIIHexDecode" + image,
       Proof::kUnknown},
      {"noise as ASCIIHex", noise, " /Filter /ASCIIHexDecode", Proof::kNo},
      {"run-length content", run_length(long_text), " /Filter /RunLengthDecode", Proof::kYes},
      {"a run-length image: its end mark alone", run_length(noise), " /Filter /RunLengthDecode" + image,
       Proof::kUnknown},
      {"run-length without its end", run_length(long_text, false), " /Filter /RunLengthDecode", Proof::kUnknown},
      {"content in the clear", kContent, "", Proof::kYes},
      {"content of three bytes", "q Q", "", Proof::kUnknown},
      {"noise as content: bytes of no text", noise, "", Proof::kNo},
      {"text that is no content", "<html><body>" + long_text + "</body></html>", "", Proof::kUnknown},
      {"an image in the clear", noise, image, Proof::kUnknown},
      {"a font in the clear", kContent, " /Length1 37", Proof::kUnknown},
      {"a filter not undone here", noise, " /Filter /DCTDecode" + image, Proof::kUnknown},
  };
  for (const auto& c : cases) {
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&q, c.data);
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<<" + c.dict + " >>");
    for (const auto& [key, value] : dict.ditems()) s.getDict().replaceKey(key, value);
    s.getDict().replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(c.data.size())));
    EXPECT_EQ(int(pdfimpl::stream_proof(s, pdfimpl::Cipher::kNone)), int(c.proves)) << c.what;
  }
}

// AES's own structure: the streams of a file encrypted with AES-256 read with its key hold whole
// blocks and valid padding; that says of an image's data only what chance gives one whole-block
// stream in some 250, and nothing of content's. Read with that key, a stream of the file in the
// clear that is no whole number of blocks is no AES ciphertext at all.
TEST(PdfLibEvidence, AesStreamsReadWithTheirKeyHaveItsStructure) {
  std::string pixels(10 * 20 * 3, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7);
  const QByteArray plain = raw_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /XObject << /I 5 0 R >> "
       ">> >>",
       stream("q /I Do Q"),
       stream(pixels, " /Type /XObject /Subtype /Image /Width 10 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8")});
  const QByteArray locked = encrypted_by_writer(plain, Lock::kAes256);
  QPDF keyed;
  keyed.processMemoryFile("locked", locked.constData(), size_t(locked.size()));
  QPDFObjectHandle page = keyed.getAllPages().front();
  QPDFObjectHandle image = page.getKey("/Resources").getKey("/XObject").getKey("/I");
  EXPECT_EQ(int(pdfimpl::stream_proof(image, pdfimpl::Cipher::kAes)), int(Proof::kStructure));
  // Its short content proves nothing by syntax; AES's structure over content does not prove it.
  EXPECT_EQ(int(pdfimpl::stream_proof(page.getKey("/Contents"), pdfimpl::Cipher::kAes)), int(Proof::kUnknown));
  // The plain file read with that key (its dictionary named by the plain file's trailer): its 9-byte
  // content and 600-byte image are no AES ciphertext.
  const qsizetype filter = locked.indexOf("/Filter /Standard");
  const qsizetype from = locked.lastIndexOf(" obj", filter) + 4, to = locked.indexOf("endobj", filter);
  QByteArray named = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << "
                              "/XObject << /I 5 0 R >> >> >>",
                              stream("q /I Do Q"),
                              stream(pixels, " /Type /XObject /Subtype /Image /Width 10 /Height 20 /ColorSpace "
                                             "/DeviceRGB /BitsPerComponent 8"),
                              locked.mid(from, to - from).trimmed().toStdString()});
  named.replace("/Root 1 0 R >>", "/Root 1 0 R /Encrypt 6 0 R >>");
  QPDF leftover;
  leftover.processMemoryFile("leftover", named.constData(), size_t(named.size()));
  ASSERT_TRUE(leftover.isEncrypted());
  QPDFObjectHandle clear = leftover.getAllPages().front();
  EXPECT_EQ(int(pdfimpl::stream_proof(clear.getKey("/Contents"), pdfimpl::Cipher::kAes)), int(Proof::kUnshaped));
  EXPECT_EQ(int(pdfimpl::stream_proof(clear.getKey("/Resources").getKey("/XObject").getKey("/I"), pdfimpl::Cipher::kAes)),
            int(Proof::kUnshaped));
}

TEST(PdfLibEvidence, HeadersCountOnlyWhereAnObjectBegins) {
  auto held = [](const std::string& body) {
    const std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + body + "trailer\n<< /Root 1 0 R >>\n";
    return pdfimpl::held_value(pdf.data(), pdf.size(), QPDFObjGen(99, 0));
  };
  using pdfimpl::Held;
  const struct {
    const char* what;
    std::string body;
    Held held;
  } cases[] = {
      {"a dictionary", "99 0 obj\n<< /Filter /Standard /V 2 >>\nendobj\n", Held::kOther},
      {"a damaged dictionary", "99 0 obj\n<< /Filter /Standard /V \x8a\x00\xff\nendobj\n", Held::kOther},
      {"a null", "99 0 obj\nnull\nendobj\n", Held::kSimple},
      {"a number", "99 0 obj\n42\nendobj\n", Held::kSimple},
      {"a real", "99 0 obj -3.5 endobj\n", Held::kSimple},
      {"a boolean", "99 0 obj\ntrue\nendobj\n", Held::kSimple},
      {"nothing", "", Held::kNone},
      {"in a string", "2 0 obj\n<< /Title (see\n99 0 obj\n<< >>) >>\nendobj\n", Held::kNone},
      {"in a stream's data", "2 0 obj\n<< /Length 22 >>\nstream\n99 0 obj\n<< >>\nendobj\n\nendstream\nendobj\n",
       Held::kNone},
      {"in a comment", "2 0 obj\n<< % 99 0 obj\n>>\nendobj\n", Held::kNone},
      // A string left open by damage stops at the object's end: what follows is read.
      {"after a string left open", "2 0 obj\n<< /Title (open >>\nendobj\n99 0 obj\n<< >>\nendobj\n", Held::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(int(held(c.body)), int(c.held)) << c.what;
}

// The book and an office page, intact, in both readings: no stream is asked what it proves, no
// byte is scanned for a lost trailer.
TEST(PdfLibEvidence, AnOrdinaryFileAsksNothingOfItsStreams) {
  TestDir dir;
  const QString book = dir.file("book.pdf"), page = dir.file("page.pdf");
  ASSERT_TRUE(write_mailed_book(book, 60, 0));
  ASSERT_TRUE(write_bytes(page, four_pages("0 g", 1)));
  for (const QString& in : {book, page})
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const pdfimpl::ReadCounts before = pdfimpl::read_counts();
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
      for (int p = 1; p <= pdf.GetInPageCount(); ++p) ASSERT_GT(pdf.ImportPDFPage(p), 0);
      ASSERT_TRUE(pdf.CloseFile());
      EXPECT_EQ(pdfimpl::read_counts().evidence_streams, before.evidence_streams) << reading_name(through_qpdf);
      EXPECT_EQ(pdfimpl::read_counts().catalog_bytes, before.catalog_bytes) << reading_name(through_qpdf);
    }
}

}  // namespace
