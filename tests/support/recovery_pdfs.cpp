/*
 * Builds PDFs for tests of damaged and unusual input. write_mailed_book assembles its pages
 * through qpdf and writes them to disk; the other public functions return bytes. Apart from the
 * plain run of catalog words, those write their objects as strings in a vector and hand it to
 * table_pdf. An object's number is its place in that vector plus one, so references written as
 * text, such as 4 0 R, hold only while the order of the vector is kept.
 */
#include "support/recovery_pdfs.h"

#include "support/wild_pdfs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

QByteArray catalog_words_pdf(int words) {
  QByteArray b = "%PDF-1.4\n";
  b.reserve(b.size() + qsizetype(words) * 15);
  for (int i = 0; i < words; ++i) b += "/Type /Catalog ";
  return b;
}

bool write_mailed_book(const QString& path, int pages, int text_before) {
  if (pages < 1) return false;
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle fonts = q.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >> >> >>"));
  std::vector<QPDFObjectHandle> made;
  for (int p = 1; p <= pages; ++p) {
    std::string c = "BT /F2 9 Tf 42 560 Td (The book, chapter " + std::to_string((p - 1) / 24 + 1) + ") Tj ET\n";
    if (p % 24 == 1) c += "BT /F2 18 Tf 42 500 Td (Chapter " + std::to_string((p - 1) / 24 + 1) + ") Tj ET\n";
    c += "BT /F1 10 Tf 12 TL 42 470 Td";
    // The ' operator moves down by the leading before it shows its string, so TL has to be set
    // first; the baselines run from 458 down to 110, above the page number at 30.
    for (int line = 0; line < 30; ++line) c += " (Line " + std::to_string(line + 1) + " of page " + std::to_string(p) + ", set as the book sets its text.) '";
    c += " ET\nBT /F1 9 Tf 200 30 Td (" + std::to_string(p) + ") Tj ET\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 419.53 595.28] >>");
    page.replaceKey("/Resources", fonts);
    page.replaceKey("/Contents", q.newStream(c));
    made.push_back(q.makeIndirectObject(page));
  }
  // The links need a second pass, as a destination refers to a page object that must already
  // exist. The index wraps, so the last page links to the first and a single page to itself.
  for (size_t i = 0; i < made.size(); ++i) {
    QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [190 20 230 45] /Border [0 0 0] >>");
    link.replaceKey("/Dest", QPDFObjectHandle::newArray({made[(i + 1) % made.size()], QPDFObjectHandle::newName("/Fit")}));
    made[i].replaceKey("/Annots", QPDFObjectHandle::newArray({q.makeIndirectObject(link)}));
  }
  for (QPDFObjectHandle& page : made) q.addPage(page, false);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.setStaticID(true);
  w.write();
  std::shared_ptr<Buffer> out = w.getBufferSharedPointer();
  // The text goes in front after qpdf has finished, so the offsets inside stay as they were: what
  // qpdf places at 1000 lies 1000 bytes after the header, not after the start of the file.
  QByteArray bytes = text_before > 0 ? mail_lines(text_before) : QByteArray();
  bytes += QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

namespace {

// Objects numbered 1, 2, ... in order with a classic table; each entry's generation `gen` gives,
// a negative one marking the entry free.
template <class Gen>
QByteArray table_pdf(const std::vector<std::string>& objs, Gen gen) {
  std::string s = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<size_t> at;
  for (size_t i = 0; i < objs.size(); ++i) {
    at.push_back(s.size());
    s += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  const size_t xref = s.size();
  // Object 0 heads the free list, hence one entry more than there are objects. An entry is exactly
  // 20 bytes, its blank and newline included, so that a reader can reach one by multiplying.
  s += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < objs.size(); ++i) {
    const int g = gen(int(i) + 1);
    char line[32];
    if (g < 0) std::snprintf(line, sizeof line, "%010d %05d f \n", 0, 1);
    else std::snprintf(line, sizeof line, "%010zu %05d n \n", at[i], g);
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
       "\n%%EOF\n";
  return QByteArray::fromStdString(s);
}

std::string stream_of(const std::string& data, const std::string& extra = "") {
  // The length covers the data alone; the newline before endstream is outside it. extra follows
  // the number directly, so it has to begin with a blank.
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// `size` blanks as LZW codes them (early change, as PDF's default): a run one longer each code,
// the table cleared before it is full.
std::string lzw_blanks(size_t size) {
  std::string out;
  unsigned long long bits = 0;
  int held = 0, width = 9;
  unsigned next = 258;  // the entry a reader adds with the next code after the first
  bool first = true;
  auto put = [&](unsigned code) {
    bits = bits << width | code;
    held += width;
    while (held >= 8) {
      out += char((bits >> (held - 8)) & 0xff);
      held -= 8;
    }
    if (code == 256) {
      width = 9, next = 258, first = true;
      return;
    }
    if (code == 257) return;
    // The first code after a clear adds no entry. The width grows one entry early: once 510 is
    // added, the next code takes 10 bits.
    if (!first) {
      const unsigned added = next++;
      if (added + 1 == 511 || added + 1 == 1023 || added + 1 == 2047) ++width;
    }
    first = false;
  };
  put(256);
  size_t longest = 1;
  // From two blanks upwards a run of n has code 256 + n, the entry the reader completes as that
  // code arrives. Six blanks become 256, 32, 258, 259, 257: runs of 1, 2 and 3 between clear and
  // end.
  for (size_t left = size; left > 0;) {
    // The next longer run would be 3840 blanks with code 4096, which 12 bits cannot hold.
    if (!first && next == 4096) {
      put(256);
      longest = 1;
    }
    const size_t run = std::min(left, longest);
    put(run == 1 ? unsigned(' ') : unsigned(256 + run));
    left -= run;
    ++longest;
  }
  put(257);
  if (held > 0) out += char((bits << (8 - held)) & 0xff);
  return out;
}

}  // namespace

QByteArray decompression_bomb_pdf(bool beside_words) {
  std::string filter = "/Filter [/ASCIIHexDecode";
  // 0x81 tells a run-length reader to repeat the next byte 257 - 129 = 128 times. The two bytes 81
  // 81 thus become 128 bytes of 0x81, again pairs of the same kind, which the next stage turns
  // into 8192.
  for (int k = 0; k < 8; ++k) filter += " /RunLengthDecode";
  filter += "]";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " +
          std::string(beside_words ? "[4 0 R 6 0 R]" : "4 0 R") + " /Resources << /Font << /F1 5 0 R >> >> >>",
      stream_of("8181>", " " + filter), kHelvetica};
  if (beside_words) objs.push_back(stream_of("BT /F1 24 Tf 40 200 Td (Beside) Tj ET"));
  return table_pdf(objs, [](int) { return 0; });
}

QByteArray large_content_pdf(const std::string& filter) {
  constexpr size_t kSize = size_t(100) << 20;
  std::string data;
  if (filter == "/FlateDecode") {
    const std::string blanks(kSize, ' ');
    uLongf n = compressBound(uLong(blanks.size()));
    data.resize(n);
    compress2(reinterpret_cast<Bytef*>(data.data()), &n, reinterpret_cast<const Bytef*>(blanks.data()),
              uLong(blanks.size()), 1);
    data.resize(n);
  } else if (filter == "/LZWDecode") {
    data = lzw_blanks(kSize);
  } else {
    // Runs of 128 blanks, then the end.
    data.reserve(kSize / 64 + 1);
    // 819,200 pairs of a length and a blank, plus the end byte, fill exactly the 1,638,401 bytes
    // reserved.
    for (size_t k = 0; k < kSize / 128; ++k) data += "\x81 ";
    data += '\x80';
  }
  std::string open;
  for (int k = 0; k < 65; ++k) open += "q ";
  const std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents [4 0 R 5 0 R] >>",
      stream_of(data, " /Filter " + filter),
      stream_of(open + "0.5 g 40 40 120 80 re f"),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents [4 0 R 7 0 R] >>",
      stream_of(open + "0 0 1 rg 40 40 120 80 re f")};
  return table_pdf(objs, [](int) { return 0; });
}

QByteArray lying_generations_book(int pages) {
  // 1 catalog, 2 the tree, 3 to 12 the fonts, then each page and its content.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int f = 0; f < 10; ++f) objs.push_back(kHelvetica);
  for (int p = 0; p < pages; ++p) {
    // Multiplying before dividing spreads the fonts: of 1000 pages, the first hundred use object 3
    // and the last hundred object 12.
    const int page = 13 + 2 * p, font = 3 + p * 10 / pages;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " + std::to_string(page + 1) +
                   " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>");
    objs.push_back(stream_of("BT /F1 24 Tf 40 200 Td (Leaf " + std::to_string(p + 1) + ") Tj ET"));
  }
  // The tree is filled in last, when the kids are known; its empty place kept the later objects'
  // numbers right.
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return table_pdf(objs, [](int n) { return n == 9 ? -1 : n >= 3 && n <= 12 ? n - 2 : 0; });
}
