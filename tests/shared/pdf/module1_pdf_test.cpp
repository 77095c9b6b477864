// The colour control strip and the page turn that the sheet writers draw through the shared PDF object.
#include <gtest/gtest.h>

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <QRegularExpression>

namespace {

struct Square {
  double u;
  QString color;
};

// The filled squares of a page's content, in drawing order, with the fill colour in force.
QList<Square> squares(const QByteArray& content) {
  QList<Square> out;
  QString color;
  QRegularExpression fill(QStringLiteral("^([-0-9. ]+) k$"));
  QRegularExpression rect(QStringLiteral("^([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) re$"));
  for (const QString& line : QString::fromLatin1(content).split(QLatin1Char('\n'))) {
    auto f = fill.match(line);
    if (f.hasMatch()) color = f.captured(1);
    auto r = rect.match(line);
    if (r.hasMatch()) {
      EXPECT_EQ(r.captured(2), QStringLiteral("-5.67"));
      EXPECT_EQ(r.captured(3), QStringLiteral("11.34"));
      out.append({r.captured(1).toDouble(), color});
    }
  }
  return out;
}

class StripTest : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pdfo = &pdf;
    ASSERT_TRUE(pdf.CreateNewPDF(dir.file("strip.pdf")));
    ASSERT_TRUE(pdf.Append());
  }
  void TearDown() override { Module1::pdfo = nullptr; }
  QByteArray close() {
    EXPECT_TRUE(pdf.CloseFile());
    EXPECT_TRUE(qpdf_check(dir.file("strip.pdf")));
    return pdf_page_content(dir.file("strip.pdf"), 1);
  }
  TestDir dir;
  PdfLib pdf;
};

}  // namespace

TEST_F(StripTest, SquareCountsFollowTheMargin) {
  struct Case {
    double x, margin;
    int per_side;
  };
  // Reach = x - margin: below 25.51 nothing; 30 one square each side; 25.51 + 11.34 n.
  for (Case c : {Case{25, 0, 0}, Case{50, 24.6, 0}, Case{50, 20, 1}, Case{100, 20, 5}, Case{300, 100, 16}}) {
    SCOPED_TRACE(c.x);
    ASSERT_TRUE(pdf.CreateNewPDF(dir.file("strip.pdf")));
    ASSERT_TRUE(pdf.Append());
    Module1::cmyk_strip(c.x, 100, 0, c.margin);
    QList<Square> s = squares(close());
    ASSERT_EQ(s.size(), 2 * c.per_side);
    if (c.per_side == 0) continue;
    EXPECT_DOUBLE_EQ(s[0].u, -25.51);
    EXPECT_DOUBLE_EQ(s[c.per_side].u, 14.17);
    // Within the margin on both sides.
    EXPECT_LE(std::abs(s[c.per_side - 1].u), c.x - c.margin);
    EXPECT_LE(s.last().u + 11.34, c.x - c.margin + 1e-9);
    // Both runs start with cyan; the 13th square repeats it.
    EXPECT_EQ(s[0].color, QStringLiteral("1 0 0 0"));
    EXPECT_EQ(s[c.per_side].color, QStringLiteral("1 0 0 0"));
    if (c.per_side >= 13) {
      EXPECT_EQ(s[12].color, QStringLiteral("1 0 0 0"));
      EXPECT_EQ(s[2].color, QStringLiteral("0.65 0.57 0.5 0"));
      EXPECT_EQ(s[8].color, QStringLiteral("0.27 0.2 0.18 0"));
    }
  }
}

TEST_F(StripTest, LeavesStateAsFoundAndDrawsTheTarget) {
  pdf.SetColorSpace(0);
  Module1::cmyk_strip(150, 100, 0, 10);
  EXPECT_EQ(pdf.GetColorSpace(), 0);
  pdf.SetColorSpace(1);
  Module1::cmyk_strip(150, 200, 0, 10);
  EXPECT_EQ(pdf.GetColorSpace(), 1);
  // After the strip, drawing uses the default black again.
  pdf.Rectangle(0, 0, 20, 20, PdfLib::kFill);
  QByteArray c = close();
  EXPECT_EQ(c.count("q\n"), c.count("Q\n"));
  EXPECT_TRUE(c.contains("1 1 1 1 K\n0.25 w\n"));
  EXPECT_TRUE(c.contains("-5.67 0 m\n5.67 0 l\n0 -5.67 m\n0 5.67 l\nS\n")) << c.toStdString();
  PageRender r = render_pdf_page(dir.file("strip.pdf"), 1);
  EXPECT_TRUE(color_near(r.at(10, 10), QColor(0, 0, 0), 60));
  // The first right square is cyan, the first left one too; the gap at the target is paper.
  QColor right = r.at(150 + 14.17 + 5.67, 100);
  EXPECT_LT(right.red(), 80);
  EXPECT_GT(right.blue(), 180);
  EXPECT_LT(r.at(150 - 25.51 + 5.67, 100).red(), 80);
  EXPECT_TRUE(color_near(r.at(150 + 10, 100 + 3), QColor(255, 255, 255)));
}

TEST_F(StripTest, TurnedStripUsesTheHeightAsReach) {
  // Angle 90: turned, and the reach is y - margin.
  Module1::cmyk_strip(10, 60, 90, 20);
  QList<Square> s = squares(close());
  EXPECT_EQ(s.size(), 2 * 2);  // 25.51 and 36.85 fit into 40
}

TEST(PageRotate, PointsLandAsTheTableSays) {
  TestDir dir;
  PdfLib pdf;
  Module1::pdfo = &pdf;
  const double w = 200, h = 100, u = 30, v = 20;
  struct Case {
    int angle;
    double x, y;  // where (u, v) lands relative to the old origin
  };
  const Case cases[] = {{90, h - v, u}, {180, w - u, h - v}, {270, v, w - u}, {0, u, v}, {45, u, v}, {-90, u, v}};
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("rot.pdf")));
  for (const Case& c : cases) {
    ASSERT_TRUE(pdf.Append());
    pdf.SetPageWidth(400);
    pdf.SetPageHeight(400);
    pdf.SaveGraphicState();
    pdf.TranslateCoords(50, 50);
    Module1::page_rotate(c.angle, w, h);
    pdf.SetFillColor(0, 1, 0, 0);
    pdf.Rectangle(u - 2, v - 2, 4, 4, PdfLib::kFill);
    pdf.RestoreGraphicState();
  }
  ASSERT_TRUE(pdf.CloseFile());
  Module1::pdfo = nullptr;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(cases[i].angle);
    PageRender r = render_pdf_page(dir.file("rot.pdf"), i + 1);
    QColor c = r.at(50 + cases[i].x, 50 + cases[i].y);
    EXPECT_GT(c.red(), 150);
    EXPECT_LT(c.green(), 100);
  }
}

TEST(PageRotate, APageDrawnAtTheOriginFillsTheTurnedBox) {
  TestDir dir;
  FixturePage p;
  p.w = 200;
  p.h = 100;
  p.marker_size = 20;
  ASSERT_TRUE(write_fixture(dir.file("in.pdf"), {p}));
  PdfLib pdf;
  Module1::pdfo = &pdf;
  ASSERT_GE(pdf.OpenImportFile(dir.file("in.pdf")), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
  for (int angle : {90, 180, 270}) {
    ASSERT_TRUE(pdf.Append());
    pdf.SetPageWidth(300);
    pdf.SetPageHeight(300);
    int t = pdf.ImportPage(1);
    pdf.SaveGraphicState();
    pdf.TranslateCoords(10, 10);
    Module1::page_rotate(angle, 200, 100);
    pdf.PlaceTemplateEx(t, 0, 0, 200, 100);
    pdf.RestoreGraphicState();
  }
  ASSERT_TRUE(pdf.CloseFile());
  Module1::pdfo = nullptr;
  using namespace fixture_colors;
  QString out = dir.file("out.pdf");
  // 90: head to the left, in the box 100 wide and 200 high.
  PageRender r90 = render_pdf_page(out, 1);
  EXPECT_TRUE(color_near(r90.at(10 + 95, 10 + 5), kBottomLeft));
  EXPECT_TRUE(color_near(r90.at(10 + 5, 10 + 5), kTopLeft));
  EXPECT_TRUE(color_near(r90.at(10 + 5, 10 + 195), kTopRight));
  // 180: upside down in the box 200 x 100.
  PageRender r180 = render_pdf_page(out, 2);
  EXPECT_TRUE(color_near(r180.at(10 + 195, 10 + 95), kBottomLeft));
  EXPECT_TRUE(color_near(r180.at(10 + 5, 10 + 5), kTopRight));
  // 270: head to the right.
  PageRender r270 = render_pdf_page(out, 3);
  EXPECT_TRUE(color_near(r270.at(10 + 5, 10 + 195), kBottomLeft));
  EXPECT_TRUE(color_near(r270.at(10 + 95, 10 + 195), kTopLeft));
  EXPECT_TRUE(color_near(r270.at(10 + 95, 10 + 5), kTopRight));
}
