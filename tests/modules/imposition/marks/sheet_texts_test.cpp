/*
 * Checks where the job and plate texts land on a sheet by drawing them into a real PDF and reading
 * back the matrices that place them. A drawing test passes a lambda to draw_and_read, which starts
 * a 1000 × 800 sheet, runs it and returns the matrix operands in page order. The tests compare
 * these with positions worked out from block edge, mark sizes and font metrics. Token replacement
 * is checked on plain strings, without a PDF.
 */
#include "modules/imposition/marks/sheet_marks.h"
#include "modules/imposition/marks/sheet_texts.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

using namespace sheet_marks;

namespace {

// The numbers before each "cm" and each "Tm" of the page content, in order.
struct Ops {
  // Each entry holds the six operands a b c d e f: indexes 4 and 5 are the x and y shift, and
  // index 1 is the sine of a rotation.
  QList<QList<double>> cm, tm;
};

// The running count gives each call its own file. Failures use EXPECT because ASSERT can only
// return from a void function.
Ops draw_and_read(const std::function<void(PdfLib&)>& draw, double* descent = nullptr) {
  static TestDir dir;
  static int count = 0;
  PdfLib pdf;
  const QString path = dir.file(QStringLiteral("texts%1.pdf").arg(++count));
  pdf.CreateNewPDF(path);
  start_sheet(pdf, 1000, 800, false, 0, 0, 0);
  // Measured at Helvetica 10, so it only suits expectations for text drawn in that font and size.
  if (descent) {
    pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 10, true, 0x27);
    *descent = pdf.GetDescent();
  }
  draw(pdf);
  EXPECT_TRUE(pdf.CloseFile());
  pdf.FreePDF();
  const QString content = QString::fromLatin1(pdf_page_content(path, 1));
  Ops ops;
  const QRegularExpression op(QStringLiteral("((?:-?[0-9.]+\\s+){6})(cm|Tm)"));
  for (auto it = op.globalMatch(content); it.hasNext();) {
    const auto m = it.next();
    QList<double> v;
    for (const QString& n : m.captured(1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) v << n.toDouble();
    (m.captured(2) == "cm" ? ops.cm : ops.tm).append(v);
  }
  return ops;
}

}  // namespace

// The file name brings in its own [date], which a later step still replaces. The empty last value
// leaves nothing after the slash.
TEST(SheetTexts, TokensAnyCaseInOrder) {
  const SheetTokens v{"a[date].pdf", "17-12-2026", 3, 12, "1", ""};
  EXPECT_EQ(replace_tokens_any_case("[FileName] [PAGEOF] [page] [Stack]/[stackpage]", v),
            "a17-12-2026.pdf 3 of 12 3 1/");
}

TEST(SheetTexts, JobTextOriginsOutsideTheCutMarks) {
  // Block right edge E = 30 + 3 × 200 + 2 × 10 = 650, bottom 40, offset 5, length 10, size 10.
  double d = 0;
  const Ops right = draw_and_read(
      [](PdfLib& pdf) { draw_job_text(pdf, "Job", "Helvetica", 10, 650, 40, 5, 10, JobTextPlace::RightSide); }, &d);
  ASSERT_LT(d, 0);
  ASSERT_GE(right.cm.size(), 2);
  // The descent d is negative, so subtracting it moves the origin outwards, to x = 675 + |d|.
  EXPECT_NEAR(right.cm[0][4], 650 + 5 + 10 + 10 - d, 0.01);
  EXPECT_NEAR(right.cm[0][5], 40 + 5 + 10 + 10 - d, 0.01);
  EXPECT_NEAR(right.cm[1][1], 1, 1e-6);  // then turned a quarter: the line runs upwards

  double width = 0;
  const Ops below = draw_and_read([&width](PdfLib& pdf) {
    pdf.SetFont("Helvetica", PdfLib::kStyleNormal, 10, true, 0x27);
    width = pdf.GetTextWidth("Job");
    draw_job_text(pdf, "Job", "Helvetica", 10, 650, 40, 5, 10, JobTextPlace::Below);
  });
  ASSERT_GE(below.cm.size(), 1);
  EXPECT_NEAR(below.cm[0][4], 650 - 5 - 10 - width, 0.01);
  EXPECT_NEAR(below.cm[0][5], 40 - 5 - 10 - 10 + d, 0.01);

  // Nothing for an empty text or a size of 0.
  const Ops none = draw_and_read([](PdfLib& pdf) {
    draw_job_text(pdf, "", "Helvetica", 10, 650, 40, 5, 10, JobTextPlace::Below);
    draw_job_text(pdf, "x", "Helvetica", 0, 650, 40, 5, 10, JobTextPlace::Below);
  });
  // An empty list also shows that start_sheet writes no cm here, so cm[0] above is the text's own
  // origin.
  EXPECT_TRUE(none.cm.isEmpty());
}

TEST(SheetTexts, PlateTextBelowThePatches) {
  // Patches from y = -14.17; the text's baseline 1.2 × 36 lower: -57.37.
  const Ops ops = draw_and_read([](PdfLib& pdf) { draw_plate_description(pdf, 1000, "Plate", "Helvetica", 36, true); });
  ASSERT_EQ(ops.tm.size(), 5);  // C, M, Y, K, then the text
  EXPECT_NEAR(ops.tm[4][5], -14.17 - 1.2 * 36, 0.01);
  const Ops old = draw_and_read([](PdfLib& pdf) { draw_plate_description(pdf, 1000, "Plate", "Helvetica", 36); });
  ASSERT_EQ(old.tm.size(), 5);
  // Without the flag the baseline is at -56.69, only 0.68 from the other result, which the 0.01
  // tolerance still tells apart.
  EXPECT_NEAR(old.tm[4][5], -56.69, 0.01);
}
