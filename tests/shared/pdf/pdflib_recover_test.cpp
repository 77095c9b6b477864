// Files viewers read though PDF does not allow them, and files made to make a reader work: catalog
// words by the hundred thousand, a PDF attached inside a file whose trailer is cut, a damaged
// `endstream` keyword, no header, a header after a mail message. Judged by what poppler shows of
// the input, in both readings, and by what the reading costs (bytes looked at, QPDF not needed).
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_recover.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"
#include "support/temp_dir.h"
#include "support/wild_pdfs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// The file reads as poppler shows it: its pages, their words and colours.
TEST(PdfLibRecover, NewWildFilesAreWhatPopplerShows) {
  TestDir dir;
  for (const WildPdf& w : {wild_damaged_endstream(), wild_headless(false), wild_headless(true), wild_late_header(),
                           wild_embedded_catalog()}) {
    const QString in = dir.file(w.name + ".pdf");
    ASSERT_TRUE(write_bytes(in, w.bytes));
    const std::string name = w.name.toStdString();
    ASSERT_EQ(pdf_page_count_poppler(in), int(w.pages.size())) << name;
    for (size_t p = 0; p < w.pages.size(); ++p) {
      const WildPage& page = w.pages[p];
      const QString text = pdf_text(in, int(p) + 1).remove(QRegularExpression(QStringLiteral("\\s")));
      for (const QString& word : page.words) EXPECT_TRUE(text.contains(word)) << name << " page " << p + 1;
      for (const QString& word : page.never) EXPECT_FALSE(text.contains(word)) << name << " page " << p + 1;
      const PageRender r = render_pdf_page_poppler(in, int(p) + 1, 36);
      ASSERT_FALSE(r.image.isNull()) << name;
      for (const WildSpot& s : page.spots)
        EXPECT_TRUE(color_near(r.at(s.x, s.y), s.colour)) << name << " page " << p + 1 << " at " << s.x << "," << s.y;
    }
  }
}

// A header and a hundred thousand catalog words, alone or after one object header: each word was
// looked up back to the start of the file, so the bytes looked at grew with the square of its
// size. One pass now, refused as before.
TEST(PdfLibRecover, CatalogWordsAreLookedAtInOnePass) {
  TestDir dir;
  const QByteArray words = catalog_words_pdf();
  const QByteArray in_one_object = QByteArray("%PDF-1.4\n1 0 obj\n") + words.mid(9);
  for (const auto& [name, bytes] : {std::pair{"words alone", words}, std::pair{"words in one object", in_one_object}}) {
    ASSERT_GE(bytes.size(), 1500000) << name;
    const QString in = dir.file("catalogs.pdf");
    ASSERT_TRUE(write_bytes(in, bytes));
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const unsigned long long before = pdfimpl::read_counts().catalog_bytes;
      PdfLib pdf;
      EXPECT_LT(pdf.OpenImportFile(in), 0) << name << ", " << reading_name(through_qpdf);
      EXPECT_EQ(pdf.last_error(), "The file is damaged and cannot be repaired.") << name;
      const unsigned long long looked = pdfimpl::read_counts().catalog_bytes - before;
      EXPECT_GE(looked, unsigned(bytes.size())) << name;
      EXPECT_LE(looked, 3ull * unsigned(bytes.size())) << name << ", " << reading_name(through_qpdf);
    }
  }
}

// The catalog words of a PDF attached uncompressed are that PDF's: the file's catalog is the outer
// one, whose words come first.
TEST(PdfLibRecover, CatalogOfAnAttachedPdfIsNotTheFiles) {
  const WildPdf w = wild_embedded_catalog();
  QPDFObjGen catalog;
  ASSERT_TRUE(pdfimpl::last_catalog(w.bytes.constData(), size_t(w.bytes.size()), catalog));
  EXPECT_EQ(catalog, QPDFObjGen(1, 0));
  // The attachment alone: its own catalog, inside no stream.
  const qsizetype at = w.bytes.indexOf("%PDF-1.7", 10);
  ASSERT_GT(at, 0);
  const QByteArray inner = w.bytes.mid(at, w.bytes.indexOf("%%EOF", at) + 5 - at);
  ASSERT_TRUE(pdfimpl::last_catalog(inner.constData(), size_t(inner.size()), catalog));
  EXPECT_EQ(catalog, QPDFObjGen(20, 0));
}

// Where the data of a stream end when its /Length is not followed by `endstream`: at the keyword
// that ends the object, never past the next object's header; with none before it, at /Length.
TEST(PdfLibRecover, StreamDataEndBeforeTheNextObject) {
  const std::string data = "0 0 1 rg 10 10 50 50 re f";
  const std::string next = "\nendobj\n5 0 obj\n<< /Length 9 >>\nstream\n0 g 1 1 m\nendstream\nendobj\n";
  const struct {
    const char* what;
    std::string object;  // from just past "4 0 obj"
    long long length;
    long long size;  // -1: none found
    bool by_length;
  } cases[] = {
      {"keyword damaged, /Length right", "\n<< /Length 25 >>\nstream\n" + data + "\nendstreaM" + next, 25, 25, true},
      {"keyword damaged, no /Length to go by", "\n<< /Length 4 0 R >>\nstream\n" + data + "\nendstreaM" + next, -1, -1,
       false},
      {"keyword damaged, /Length past the data", "\n<< >>\nstream\n" + data + "\nendstrem\nendobj\n", 999, -1, false},
      {"/Length short, keyword right", "\n<< /Length 5 >>\nstream\n" + data + "\nendstream" + next, 5, 25, false},
      {"keyword in a string, /Length short",
       "\n<< /Length 5 >>\nstream\n(endstream\nendobj) Tj " + data + "\nendstream" + next, 5,
       static_cast<long long>(std::string("(endstream\nendobj) Tj ").size() + data.size()), false},
  };
  for (const auto& c : cases) {
    const char* b = c.object.data();
    const char* e = b + c.object.size();
    const char* at = nullptr;
    size_t size = 0;
    bool by_length = false;
    const bool found = pdfimpl::raw_stream_to_endstream(b, e, at, size, c.length, &by_length);
    EXPECT_EQ(found, c.size >= 0) << c.what;
    if (!found || c.size < 0) continue;
    EXPECT_EQ(size, size_t(c.size)) << c.what;
    EXPECT_EQ(by_length, c.by_length) << c.what;
    EXPECT_EQ(std::string(at, size).substr(size - 3), "e f") << c.what;
  }
}

// A book with a mail message's 490 bytes before its header is read by the byte reader as the same
// book without them: its table from the bytes, QPDF not needed, every object found where it lies;
// so is a file without a header, its first object at byte 0. Through QPDF alone, the same pages.
TEST(PdfLibRecover, FilesWithTextBeforeTheHeaderOrNoneAreReadFromTheirBytes) {
  TestDir dir;
  const int pages = 120;
  const QString intact = dir.file("book.pdf"), mailed = dir.file("mailed.pdf"), headless = dir.file("headless.pdf");
  ASSERT_TRUE(write_mailed_book(intact, pages, 0));
  ASSERT_TRUE(write_mailed_book(mailed, pages, 490));
  ASSERT_TRUE(write_bytes(headless, wild_headless(true).bytes));
  ASSERT_EQ(pdf_page_count_poppler(mailed), pages);
  struct Read {
    int pages = 0;
    unsigned long long located = 0;
    unsigned long long qpdf_to_open = 0, qpdf = 0;  // files QPDF read to open the file, and in all
    QString out;
  };
  // Every page copied whole into an output.
  auto copy = [&](const QString& in, bool through_qpdf, const QString& tag) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    Read r;
    const pdfimpl::ReadCounts before = pdfimpl::read_counts();
    PdfLib pdf;
    EXPECT_GE(pdf.OpenImportFile(in), 0) << tag.toStdString() << ": " << pdf.last_error().toStdString();
    r.pages = pdf.GetInPageCount();
    r.qpdf_to_open = pdfimpl::read_counts().qpdf_readings - before.qpdf_readings;
    r.out = dir.file(tag + ".pdf");
    EXPECT_TRUE(pdf.CreateNewPDF(r.out));
    for (int p = 1; p <= r.pages; ++p) EXPECT_GT(pdf.ImportPDFPage(p), 0) << tag.toStdString() << " page " << p;
    EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    r.located = pdfimpl::read_counts().located - before.located;
    r.qpdf = pdfimpl::read_counts().qpdf_readings - before.qpdf_readings;
    return r;
  };
  const Read plain = copy(intact, false, "intact"), late = copy(mailed, false, "mailed"),
             bare = copy(headless, false, "headless");
  EXPECT_EQ(plain.qpdf_to_open, 0u) << "the intact book opened through QPDF";
  EXPECT_EQ(late.qpdf_to_open, 0u) << "the mailed book opened through QPDF";
  EXPECT_EQ(bare.qpdf_to_open, 0u) << "the file without a header opened through QPDF";
  EXPECT_EQ(late.qpdf, plain.qpdf);
  EXPECT_EQ(late.pages, pages);
  EXPECT_EQ(bare.pages, 2);
  EXPECT_GT(plain.located, unsigned(pages));
  EXPECT_EQ(late.located, plain.located);
  const Read through = copy(mailed, true, "mailed-qpdf");
  EXPECT_EQ(through.pages, pages);
  const PageRender shown = render_pdf_page_poppler(mailed, pages, 36);
  for (const Read& r : {late, through}) {
    QString check;
    EXPECT_TRUE(qpdf_check(r.out, &check)) << check.toStdString();
    ASSERT_EQ(pdf_page_count(r.out), pages);
    EXPECT_TRUE(pdf_text(r.out, pages).contains(QStringLiteral("Line 30 of page %1,").arg(pages)));
    // The last page's lines and number, where poppler shows them on the input's.
    const PageRender out = render_pdf_page_poppler(r.out, pages, 36);
    ASSERT_EQ(out.image.size(), shown.image.size());
    EXPECT_EQ(out.image, shown.image);
  }
}

// Where a stream's data lie is told the same way whatever stands before the header: a damaged
// `endstream` after a mail message's lines ends the data at /Length in both readings.
TEST(PdfLibRecover, DamagedEndstreamAfterAMailMessageEndsAtItsLengthBothWays) {
  TestDir dir;
  const QString in = dir.file("mailed_damaged.pdf");
  ASSERT_TRUE(write_bytes(in, mail_lines(490) + wild_damaged_endstream().bytes));
  QByteArray content[2];
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_GT(pdf.ImportPDFPage(1), 0);
    ASSERT_TRUE(pdf.CloseFile());
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << check.toStdString();
    content[through_qpdf] = pdf_page_content(out, 1);
    EXPECT_TRUE(content[through_qpdf].contains("(damaged) Tj ET") && !content[through_qpdf].contains("endstr"))
        << reading_name(through_qpdf) << ": " << content[through_qpdf].toHex().toStdString();
  }
  EXPECT_EQ(content[0], content[1]);
}

}  // namespace
