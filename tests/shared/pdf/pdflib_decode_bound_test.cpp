// Content of 100 MB, honestly written under Flate, LZW and RunLength (blanks, then a square): the
// layer's decodings stop at the bound of what they read for, and such content is within every one
// of them. The grey-page test finds the grey page grey, and a stamp over a page whose content must
// be drawn through a form (it leaves 65 states open) prints its square and the stamp, in both
// readings.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"
#include "support/temp_dir.h"

#include <string>

namespace {

class PdfLibDecodeBoundByFilter : public ::testing::TestWithParam<const char*> {};

TEST_P(PdfLibDecodeBoundByFilter, ContentOf100MBIsJudgedWholeForGrey) {
  TestDir dir;
  const char* filter = GetParam();
  const QString in = dir.file("large.pdf");
  ASSERT_TRUE(write_bytes(in, large_content_pdf(filter)));
  for (const QByteArray& reading : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reader(reading);
    const std::string where = std::string(filter) + (reading.isEmpty() ? ", from the bytes" : ", through QPDF");
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << where << ": " << pdf.last_error().toStdString();
    ASSERT_TRUE(pdf.CreateNewPDF());
    ASSERT_EQ(pdf.ImportPDFFile(1), 2) << where;
    // Past a bound it would be judged colour: only read whole is it grey.
    EXPECT_TRUE(pdf.IsGreyPage(1)) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, PdfLibDecodeBoundByFilter,
                         ::testing::Values("/FlateDecode", "/LZWDecode", "/RunLengthDecode"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

TEST(PdfLibDecodeBound, ContentOf100MBDrawnThroughAFormUnderAStampPrintsWhole) {
  TestDir dir;
  const QString in = dir.file("flate.pdf");
  ASSERT_TRUE(write_bytes(in, large_content_pdf("/FlateDecode")));
  for (const QByteArray& reading : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reader(reading);
    const std::string where = reading.isEmpty() ? "from the bytes" : "through QPDF";
    const QString out = dir.file(QStringLiteral("stamped%1.pdf").arg(reading.isEmpty() ? 0 : 1));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << where;
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_EQ(pdf.ImportPDFFile(1), 2) << where;
    ASSERT_TRUE(pdf.EditPage(2));
    ASSERT_TRUE(pdf.SetFillColor(0, 0, 0, 1));
    ASSERT_TRUE(pdf.Rectangle(200, 300, 40, 40, PdfLib::kFill));
    ASSERT_TRUE(pdf.EndPage());
    ASSERT_TRUE(pdf.CloseFile()) << where << ": " << pdf.last_error().toStdString();
    const PageRender r = render_pdf_page_poppler(out, 2, 36);
    ASSERT_TRUE(r.ok()) << where;
    EXPECT_TRUE(color_near(r.at(100, 80), Qt::blue)) << where << ": the page's own square";
    EXPECT_TRUE(color_near(r.at(220, 320), Qt::black)) << where << ": the stamp";
  }
}

}  // namespace
