// The PDF test support itself: fixtures come out as described, the inspectors read them back.
#include <gtest/gtest.h>

#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

// Writes two pages with different traits, reads their entries back, then renders them and compares
// colours near the corners.
TEST(PdfSupport, FixtureBoxesRotateInheritanceAndMarkers) {
  TestDir dir;
  QString f = dir.file("fx.pdf");
  FixturePage a;
  a.w = 200;
  a.h = 100;
  a.label = QStringLiteral("A");
  FixturePage b;
  // The box starts away from the origin but still measures 200 x 100, so a reader that ignores the
  // offset shows up.
  b.media = FixtureRect{50, 60, 250, 160};
  b.rotate = -90;
  b.inherit_rotate = true;
  b.inherit_media = true;
  b.trim = FixtureRect{60, 70, 240, 150};
  ASSERT_TRUE(write_fixture(f, {a, b}));
  EXPECT_EQ(pdf_page_count(f), 2);
  EXPECT_TRUE(qpdf_check(f));
  auto m = pdf_box(f, 2, QStringLiteral("/MediaBox"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->llx, 50);
  // With false as the last argument only the page's own entry counts. The box found above is
  // inherited, so here it must be missing; the rotation below behaves alike.
  EXPECT_FALSE(pdf_box(f, 2, QStringLiteral("/MediaBox"), false));
  // The rotation comes back as written, not normalised to 270.
  EXPECT_EQ(pdf_rotate(f, 2), -90);
  EXPECT_FALSE(pdf_rotate(f, 2, false));
  EXPECT_FALSE(pdf_box(f, 1, QStringLiteral("/CropBox")));

  // At 72 dpi one pixel is one point.
  PageRender r = render_pdf_page(f, 1, 72);
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r.width_pt, 200, 0.5);
  // Samples lie 3 points inside each corner, within the coloured markers and clear of the blended
  // page edge.
  EXPECT_TRUE(color_near(r.at(3, 3), fixture_colors::kBottomLeft));
  EXPECT_TRUE(color_near(r.at(197, 3), fixture_colors::kBottomRight));
  EXPECT_TRUE(color_near(r.at(3, 97), fixture_colors::kTopLeft));
  EXPECT_TRUE(color_near(r.at(197, 97), fixture_colors::kTopRight));
  EXPECT_TRUE(pdf_text(f, 1).contains(QStringLiteral("A")));

  // Rotated -90 (= 270): shown 100 wide and 200 high, turned anticlockwise by a quarter.
  PageRender r2 = render_pdf_page(f, 2, 72);
  ASSERT_TRUE(r2.ok());
  EXPECT_NEAR(r2.width_pt, 100, 0.5);
  EXPECT_NEAR(r2.height_pt, 200, 0.5);
  // The page's bottom-left corner is shown at the bottom right.
  EXPECT_TRUE(color_near(r2.at(97, 3), fixture_colors::kBottomLeft)) << r2.at(97, 3).name().toStdString();
}

TEST(PdfSupport, BrokenAndEncryptedFiles) {
  TestDir dir;
  ASSERT_TRUE(write_damaged_pdf(dir.file("d.pdf")));
  ASSERT_TRUE(write_not_pdf(dir.file("n.pdf")));
  ASSERT_TRUE(write_encrypted_pdf(dir.file("e.pdf"), QStringLiteral("user"), QStringLiteral("owner")));
  EXPECT_EQ(pdf_page_count(dir.file("d.pdf")), -1);
  EXPECT_EQ(pdf_page_count(dir.file("n.pdf")), -1);
  // No password is given, so an encrypted file counts as unreadable, just like the broken ones.
  EXPECT_EQ(pdf_page_count(dir.file("e.pdf")), -1);
  EXPECT_FALSE(qpdf_check(dir.file("d.pdf")));
}
