// What the layer keeps of the paint on a sheet (the boxes painted, paths not yet measured, a path
// built and never painted) belongs to that sheet: one PdfLib running job after job, as the program
// does for its whole run, places a page in an RGB group over the bare paper wherever the job at
// hand painted nothing beneath it, whatever the job before left.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <QFile>

namespace {

// A page as cairo writes it: its RGB group and resources in the page, the y axis flipped, a 50 %
// black square in the middle over the paper, the rest of the page empty.
QByteArray translucent_page() {
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /ExtGState "
                  "<< /a0 << /CA 0.5 /ca 0.5 >> >> >> /Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB "
                  ">> >>",
                  stream("1 0 0 -1 0 200 cm\nq /a0 gs 0 0 0 rg 50 50 100 100 re f Q\n")});
}

}  // namespace

TEST(PdfLibPaintJobs, APageStandsOnThePaperWhateverTheJobBeforePaintedBeneathIt) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(translucent_page());
  }
  const CmykPlates alone = gs_plates(in, 1, 36);
  ASSERT_TRUE(alone.ok());
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    const ReaderSwitch reading(reader);
    SCOPED_TRACE(reader.isNull() ? "from the bytes" : "through QPDF");
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    const int t = pdf.ImportPage(1);
    // job 0 paints beneath the page and leaves a path built under it; jobs 1 and 3 paint nothing;
    // job 2 strokes a line down the page's empty left edge before placing it.
    for (int job = 0; job < 4; ++job) {
      SCOPED_TRACE(job);
      const QString out = dir.file(QStringLiteral("job%1.pdf").arg(job));
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      ASSERT_TRUE(pdf.Append());
      pdf.SetPageWidth(200);
      pdf.SetPageHeight(200);
      pdf.SetStrokeColor(0, 0, 0, 1);
      if (job == 0 || job == 2) {
        pdf.SetLineWidth(job == 0 ? 150 : 8);
        pdf.MoveTo(job == 0 ? 100 : 10, 0);
        pdf.LineTo(job == 0 ? 100 : 10, 200);
        pdf.StrokePath();
      }
      ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 200, 200));
      if (job == 0) {
        pdf.MoveTo(20, 20);
        pdf.LineTo(180, 180);
      }
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      const CmykPlates sheet = gs_plates(out, 1, 36);
      ASSERT_TRUE(sheet.ok());
      if (job == 0) continue;  // the compositing over a neighbour's paint: judged elsewhere
      if (job == 2) {
        EXPECT_EQ(sheet.at(10, 20), (std::array<int, 4>{0, 0, 0, 255})) << "the line beneath shows through";
      }
      // Beside the line (up to 14.5 points, 7.25 pixels at 36 dpi, with the paper kept off it)
      // the copy stands on the paper.
      const int from = job == 2 ? 9 : 0;
      int differ = 0;
      for (int y = 0; y < alone.h; ++y)
        for (int x = from; x < alone.w; ++x) differ += sheet.px(x, y) != alone.px(x, y) ? 1 : 0;
      EXPECT_EQ(differ, 0) << "the copy prints other plates than the page alone";
    }
  }
}
