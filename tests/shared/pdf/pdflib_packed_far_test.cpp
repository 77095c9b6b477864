// Object streams that inflate to far more than their size, and more of them than the reader keeps
// inflated at once: each page reads and is copied as QPDF reads it, in either reading, whichever
// streams were let go and inflated again in between; a stream larger than the writer's buffer
// lands whole where the file says it is.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_index.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <QFile>

namespace {

constexpr int kPages = 24;

// The pages' one content stream, stored unfiltered and larger than the writer's output buffer
// (it is copied as it stands): a square, and a comment of 300 kB.
std::string big_content() {
  std::string c = "0 0 1 rg 10 10 50 50 re f\n%";
  for (int k = 0; c.size() < (300u << 10); ++k) c += static_cast<char>('a' + k % 26);
  return c + "\n";
}

// Page i's dictionary in an object stream of its own beside an object no page names, a string of
// 768 kB (the stream packs some thousand to one): 18 MB inflated in all, past the 16 MB the reader
// keeps.
QByteArray far_packed_pages() {
  const std::string content = big_content();
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(10 + i) + " 0 R ";
  pdf.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  pdf.obj(3, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  for (int i = 0; i < kPages; ++i) {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + i) + " " +
                             std::to_string(300 - i) + "] /Contents 3 0 R >>";
    const std::string filler = "<< /Private (" + std::string(768 << 10, static_cast<char>('a' + i % 26)) + ") >>";
    const std::string head = std::to_string(10 + i) + " 0 " + std::to_string(100 + i) + " " +
                             std::to_string(page.size() + 1) + " ";
    const std::string packed = flate(head + page + "\n" + filler);
    const int stm = 200 + i;
    pdf.obj(stm, "<< /Type /ObjStm /N 2 /First " + std::to_string(head.size()) + " /Filter /FlateDecode /Length " +
                     std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    pdf.listed_in(10 + i, stm, 0);
    pdf.listed_in(100 + i, stm, 1);
  }
  pdf.end_section(true);
  return pdf.bytes();
}

}  // namespace

TEST(PdfLibPackedFar, PagesInMoreFarPackedStreamsThanAreKeptCopyWhole) {
  TestDir dir;
  const QString in = dir.file(QStringLiteral("in.pdf"));
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(far_packed_pages());
  }
  for (const bool qpdf : {false, true}) {
    SCOPED_TRACE(reading_name(qpdf));
    ReaderSwitch reading(qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(qpdf ? QStringLiteral("out_qpdf.pdf") : QStringLiteral("out.pdf"));
    const unsigned long long dropped = pdfimpl::read_counts().streams_dropped;
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    ASSERT_EQ(pdf.GetInPageCount(), kPages);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    // Last page first: the streams inflated first were let go, and are inflated again.
    for (int p = kPages; p >= 1; --p) ASSERT_GT(pdf.ImportPDFPage(p), 0) << p;
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    if (!qpdf) {
      EXPECT_GT(pdfimpl::read_counts().streams_dropped, dropped);
    }
    ASSERT_EQ(pdf_page_count(out), kPages);
    EXPECT_TRUE(qpdf_check(out));
    for (int k = 1; k <= kPages; ++k) {
      const int i = kPages - k;  // the input page's index
      const auto box = pdf_box(out, k, QStringLiteral("/MediaBox"));
      ASSERT_TRUE(box) << k;
      EXPECT_EQ(box->width(), 100 + i) << k;
      EXPECT_EQ(box->height(), 300 - i) << k;
    }
    for (const int k : {1, kPages})
      EXPECT_NE(pdf_page_content(out, k).toStdString().find(big_content()), std::string::npos) << k;
  }
}
