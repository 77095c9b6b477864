// A dash pattern set on every sheet is read once and kept: the pattern kept is the one last given,
// a new one replaces it, and a pattern that cannot be read is refused after a good one as before.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

TEST(PdfLibDashMemo, EachSheetGetsThePatternItWasGiven) {
  TestDir dir;
  const QString out = dir.file("dashes.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  struct Case {
    const char* dash;
    double phase;
    const char* written;  // nullptr: refused
  } cases[] = {{"5,5", 0, "[5 5] 0 d"},  {"5,5", 0, "[5 5] 0 d"}, {"5,5", 2, "[5 5] 2 d"},
               {"3 2", 0, "[3 2] 0 d"},  {"5,5", 0, "[5 5] 0 d"}, {"0, 0", 3, "[] 0 d"},
               {"0, 0", 3, "[] 0 d"},    {"5,x", 0, nullptr},     {"-1", 0, nullptr},
               {"5,5", 1, "[5 5] 1 d"}};
  int pages = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(pdf.Append());
    ++pages;
    EXPECT_EQ(pdf.SetLineDashPattern(QString::fromLatin1(c.dash), c.phase), c.written != nullptr) << c.dash;
    pdf.MoveTo(10, 10);
    pdf.LineTo(100, 10);
    pdf.StrokePath();
  }
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  for (int k = 0; k < pages; ++k) {
    const QByteArray content = pdf_page_content(out, k + 1);
    SCOPED_TRACE(cases[k].dash);
    if (cases[k].written)
      EXPECT_TRUE(content.contains(cases[k].written)) << content.toStdString();
    else
      EXPECT_FALSE(content.contains(" d\n")) << content.toStdString();
  }
}
