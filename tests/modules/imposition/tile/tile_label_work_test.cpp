// The labels of a long tiling job measure each glyph once, not once a sheet, and every sheet still
// carries its outline clip, its dashed overlap lines and its own label.
#include "tile_test_support.h"

#include "shared/pdf/pdflib_fontface.h"
#include "shared/pdf/pdflib_impl.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QSet>

TEST_F(TileTest, LabelsMeasureEachGlyphOnceAndEverySheetKeepsItsMarks) {
  tile* w = open();
  example_settings(w);
  FixturePage p;
  p.w = 600;
  p.h = 400;
  const QString in = dir.file("three.pdf");
  ASSERT_TRUE(write_fixture(in, {p, p, p}));
  const uint64_t before = pdfimpl::font_advance_lookups;
  w->action_button_DropObject({in});
  const uint64_t asked = pdfimpl::font_advance_lookups - before;
  const QString out = dir.file("three_tile.pdf");
  const QList<SeenSheet> sheets = read_tile_sheets(out);
  ASSERT_EQ(sheets.size(), 18);
  QSet<QChar> distinct;
  for (int k = 0; k < 18; ++k) {
    const int page = k / 6 + 1, row = k % 6 / 3 + 1, col = k % 3 + 1;
    const QString want = QStringLiteral("PAGE : %1 ROW : %2 COLUMN : %3").arg(page).arg(row).arg(col);
    for (QChar c : want) distinct.insert(c);
    SCOPED_TRACE(want.toStdString());
    EXPECT_TRUE(sheets[k].label.contains(want)) << sheets[k].label.toStdString();
    EXPECT_EQ(sheets[k].placed, 1);
    EXPECT_NEAR(sheets[k].clip.width(), 250, 0.01);
    // A dashed line where the next column, and where the next row, begins.
    EXPECT_EQ(sheets[k].dashed.size(), (col < 3 ? 1 : 0) + (row < 2 ? 1 : 0));
  }
  // 18 labels of 37 characters: each distinct character asked at most once, and the .notdef glyph
  // for the font's /DW (none when this process measured them before).
  EXPECT_LE(asked, static_cast<uint64_t>(distinct.size() + 1));
  EXPECT_TRUE(qpdf_check(out));
}
