// Whole-page copies of a file whose object streams are more than the byte reader keeps inflated:
// what each page names there is copied while its stream is at hand and written from that copy.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <string>
#include <vector>

namespace {

constexpr int kPages = 240;

// kPages pages as qpdf packs them, each naming a resource dictionary of its own that holds a 100 kB
// string (its page's number first) beside the font the pages share: some 24 MB of object streams,
// a hundred dictionaries to a stream.
QByteArray many_streams_pdf() {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  for (int k = 0; k < kPages; ++k) {
    std::string note(100000, char('a' + k % 26));
    note.replace(0, std::to_string(k + 1).size(), std::to_string(k + 1));
    QPDFObjectHandle res = QPDFObjectHandle::parse("<< /Font << >> >>");
    res.getKey("/Font").replaceKey("/F1", font);
    res.replaceKey("/Note", QPDFObjectHandle::newString(note));
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    page.replaceKey("/Resources", q.makeIndirectObject(res));
    page.replaceKey("/Contents", q.newStream("BT /F1 12 Tf 20 100 Td (" + std::to_string(k + 1) + ") Tj ET"));
    q.addPage(page, false);
  }
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

// Each output page's resources as QPDF reads them: the font's name and the string.
std::vector<std::string> resources_of(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<std::string> all;
  for (QPDFObjectHandle page : q.getAllPages()) {
    QPDFObjectHandle res = page.getKey("/Resources");
    all.push_back(res.getKey("/Font").getKey("/F1").getKey("/BaseFont").unparse() + " " +
                  res.getKey("/Note").getStringValue());
  }
  return all;
}

}  // namespace

// Reversed from the bytes (the streams let go for room as the job goes) and through QPDF: every
// page keeps its own resources, as QPDF reads them from the input, in both readings.
TEST(PdfLibHeldValues, PagesOfAFileWithMoreStreamsThanAreKeptKeepTheirResources) {
  TestDir dir;
  const QString in = dir.file("many.pdf");
  ASSERT_TRUE(write_bytes(in, many_streams_pdf()));
  std::vector<std::string> want = resources_of(in);
  std::reverse(want.begin(), want.end());
  for (bool through_qpdf : {false, true}) {
    SCOPED_TRACE(reading_name(through_qpdf));
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    const auto before = pdfimpl::read_counts();
    PdfLib pdf;
    {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      ASSERT_GE(pdf.OpenImportFile(in), 0);
    }
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int p = kPages; p >= 1; --p) ASSERT_GT(pdf.ImportPDFPage(p), 0);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    if (!through_qpdf && !reading_through_qpdf()) {
      EXPECT_GT(pdfimpl::read_counts().streams_dropped, before.streams_dropped);
    }
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_EQ(resources_of(out), want);
  }
}
