/*
 * Assembles whole PDFs in memory, object by object, in the manner of four PDF producers. Each
 * builder lists its objects in a vector whose order gives their numbers: entry 0 is object 1. The
 * references written into the dictionaries rest on that order, so an object inserted in between
 * shifts all that follow it. raw_pdf turns the list into a file, and with_trailer then adds /Info
 * and the shared /ID.
 */
#include "support/producer_pdfs.h"

#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QImage>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Four bytes become five base-85 digits. A last group of n bytes is padded with zeros and keeps
// only n + 1 digits: the single byte A (65) is 65 * 2^24, whose first two digits, 20 and 75, are
// written 5l.
std::string ascii85(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    unsigned long long v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    // The short form z stands for four zero bytes, so a shorter last group of zeros has to be
    // spelt out or it would decode to too many.
    if (n == 4 && v == 0) {
      out += 'z';
      continue;
    }
    char group[5];
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = char('!' + v % 85);
    out.append(group, n + 1);
  }
  return out + "~>";
}

// A page's words and a green bar as wide as its number makes it.
std::string words(int page) {
  return "BT /F1 18 Tf 30 300 Td (Page " + std::to_string(page) + " of a longer document) Tj ET 0 0.5 0 rg 20 20 " +
         std::to_string(50 + 30 * page) + " 60 re f";
}

// Finds the trailer by its exact text, so the catalog has to be object 1. Where the text is
// missing, the file comes back without the entries.
QByteArray with_trailer(const QByteArray& pdf, const std::string& entries) {
  return QByteArray(pdf).replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R " + entries + " >>"));
}

const std::string kId = "/ID [<7c3a10f2b54e9d8861af03c5e2b7d496> <7c3a10f2b54e9d8861af03c5e2b7d496>]";

std::string kids(int first, int step, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(first + step * i) + " 0 R ";
  return s;
}

}  // namespace

QByteArray pdftex_pages() {
  // 1 catalog, 2 pages, 3 resources, 4 font, 5 info, then per page: page, content, its length.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Count 3 /Kids [" + kids(6, 3, 3) + "] >>",
                                   "<< /Font << /F1 4 0 R >> /ProcSet [/PDF /Text] >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                   "<< /Producer (pdfTeX-1.40.24) /Creator (TeX) >>"};
  for (int p = 1; p <= 3; ++p) {
    // Three objects a page: page 2 is object 9, its content 10 and its length 11, in step with
    // kids(6, 3, 3), which lists 6, 9 and 12.
    const int page = 6 + 3 * (p - 1);
    const std::string data = flate(words(p) + " 0 g 1 w 20 100 m 280 390 l S");
    objs.push_back("<< /Type /Page /Contents " + std::to_string(page + 1) + " 0 R /Resources 3 0 R /MediaBox [0 0 300 420] "
                   "/Parent 2 0 R >>");
    objs.push_back("<< /Length " + std::to_string(page + 2) + " 0 R /Filter /FlateDecode >>\nstream\n" + data +
                   "\nendstream");
    // Counts the compressed bytes alone, without the newline put before endstream.
    objs.push_back(std::to_string(data.size()));
  }
  return with_trailer(raw_pdf(objs), "/Info 5 0 R " + kId);
}

QByteArray reportlab_pages() {
  // 1 catalog, 2 pages, 3 font dictionary, 4 font, 5 info, 6 and 7 pages, 8 and 9 content.
  std::vector<std::string> objs = {"<< /PageMode /UseNone /Pages 2 0 R /Type /Catalog >>",
                                   "<< /Count 2 /Kids [6 0 R 7 0 R] /Type /Pages >>", "<< /F1 4 0 R >>",
                                   "<< /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /F1 /Subtype /Type1 /Type /Font >>",
                                   "<< /Author (anonymous) /Producer (ReportLab PDF Library - www.reportlab.com) >>"};
  for (int p = 1; p <= 2; ++p)
    objs.push_back("<< /Contents " + std::to_string(7 + p) + " 0 R /MediaBox [0 0 300 420] /Parent 2 0 R /Resources << "
                   "/Font 3 0 R /ProcSet [/PDF /Text] >> /Rotate 0 /Trans << >> /Type /Page >>");
  // Filters are listed in decoding order, so the data is deflated first and ASCII85 goes over the
  // result.
  for (int p = 1; p <= 2; ++p) objs.push_back(stream(ascii85(flate(words(p))), " /Filter [ /ASCII85Decode /FlateDecode ]"));
  return with_trailer(raw_pdf(objs), "/Info 5 0 R " + kId);
}

QByteArray ghostscript_pages() {
  // 1 catalog, 2 pages, 3 fonts, 4 font, 5 info, 6 and 7 pages, 8 and 9 content.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [6 0 R 7 0 R] /Count 2 >>",
                                   "<< /F1 4 0 R >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                   "<< /Producer (GPL Ghostscript 10.00.0) >>"};
  for (int p = 1; p <= 2; ++p)
    objs.push_back("<< /Type /Page /MediaBox [0 0 300 420] /Parent 2 0 R /Resources << /ProcSet [/PDF /Text] /Font 3 0 R "
                   ">> /Contents " + std::to_string(7 + p) + " 0 R >>");
  // Under the 0.1 scale the first page's box is 150 x 80 points at (20, 170). Q has to come before
  // the words, or they too would shrink to a tenth.
  for (int p = 1; p <= 2; ++p)
    objs.push_back(stream(flate("q 0.1 0 0 0.1 0 0 cm\n0 0 1 rg\n200 " + std::to_string(1400 + 300 * p) +
                                " 1500 800 re\nf\nQ\n" + words(p)),
                          " /Filter /FlateDecode"));
  return with_trailer(raw_pdf(objs), "/Info 5 0 R " + kId);
}

QByteArray img2pdf_pages() {
  // 1 catalog, 2 pages, 3 info, then per page: page, content, image.
  const int side = 24;
  QImage picture(side, side, QImage::Format_RGB888);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) picture.setPixelColor(x, y, QColor(10 * x, 255 - 10 * y, 128));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 90);
  std::string rows;  // each row after its PNG filter byte (0: none)
  for (int y = 0; y < side; ++y) {
    // Added as a char, since "\0" as a string would append nothing. A row is 1 + 24 * 3 = 73
    // bytes; without the first, /Predictor 15 would take a sample for the filter type.
    rows += '\0';
    for (int x = 0; x < side; ++x) rows += {char(200 - 5 * x), char(8 * y), char(60)};
  }
  // The size is spelt out here and in /Columns below, so both have to change with side.
  const std::string image = " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Height 24 /Subtype /Image /Type /XObject /Width 24";
  std::vector<std::string> objs = {"<< /Pages 2 0 R /Type /Catalog >>", "<< /Count 2 /Kids [4 0 R 7 0 R] /Type /Pages >>",
                                   "<< /Producer (img2pdf 0.4.4) >>"};
  for (int p = 0; p < 2; ++p) {
    const int page = 4 + 3 * p;
    objs.push_back("<< /Contents " + std::to_string(page + 1) + " 0 R /MediaBox [0 0 300 420] /Parent 2 0 R /Resources << "
                   "/XObject << /Im0 " + std::to_string(page + 2) + " 0 R >> >> /Type /Page >>");
    // An image fills the unit square, so this cm draws it 240 x 240 points at (30, 90).
    objs.push_back(stream("q\n240.0000 0 0 240.0000 30.0000 90.0000 cm\n/Im0 Do\nQ"));
    objs.push_back(p == 0 ? stream(jpeg.toStdString(), image + " /Filter /DCTDecode")
                          : stream(flate(rows), image + " /Filter /FlateDecode /DecodeParms << /BitsPerComponent 8 "
                                                        "/Colors 3 /Columns 24 /Predictor 15 >>"));
  }
  return with_trailer(raw_pdf(objs), "/Info 3 0 R " + kId);
}
