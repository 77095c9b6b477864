// What a tiling job works out once and uses on every sheet: a page's annotations, told once for all
// of its tiles (what prints shows on each tile where it lies, what does not on none), and what the
// layer keeps for the sheets of one job, which the next job in the same run never sees.
#include "tile_test_support.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QCheckBox>
#include <QFile>

#include <set>

TEST_F(TileTest, APagesAnnotationsAreToldOnceForAllItsTiles) {
  // A 480 x 680 page onto four sheets (tiles of 250 x 350 stepping 240 and 340): a printing stamp
  // on the first tile alone, one across the overlaps of all four, and a link with an appearance
  // that does not print, on the second tile.
  const std::string ap = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [1 0 0 1 0 0]";
  const QString in = dir.file("stamped.pdf");
  ASSERT_TRUE(write_raw_pdf(
      in, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 480 680] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
           stream("0 0 0 1 k 400 600 20 20 re f\n"),
           "<< /Type /Annot /Subtype /Stamp /Rect [40 40 120 120] /F 4 /AP << /N 8 0 R >> >>",
           "<< /Type /Annot /Subtype /Stamp /Rect [236 336 254 354] /F 4 /AP << /N 8 0 R >> >>",
           "<< /Type /Annot /Subtype /Link /Rect [300 100 400 200] /F 0 /Border [0 0 1] /Dest [3 0 R /Fit]"
           " /AP << /N 9 0 R >> >>",
           stream("0 1 0 rg 0 0 1 1 re f\n", ap), stream("1 0 0 rg 0 0 1 1 re f\n", ap)}));
  tile* w = open();
  example_settings(w);
  w->action_button_DropObject({in});
  const QString out = dir.file("stamped_tile.pdf");
  ASSERT_EQ(pdf_page_count(out), 4);
  EXPECT_TRUE(qpdf_check(out));

  // One form for the page, with what prints over it, placed on every sheet.
  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  std::set<QPDFObjGen> forms;
  for (QPDFObjectHandle sheet : q.getAllPages()) {
    QPDFObjectHandle xo = sheet.getKey("/Resources").getKey("/XObject");
    ASSERT_TRUE(xo.isDictionary());
    for (const std::string& k : xo.getKeys()) forms.insert(xo.getKey(k).getObjGen());
    EXPECT_FALSE(sheet.hasKey("/Annots"));
  }
  EXPECT_EQ(forms.size(), 1u);

  // Page point (x, y) on the sheet of tile (row, col), where that tile shows it.
  struct Seen {
    double x, y;
    int row, col;
    QColor want;
  };
  const QColor green(0, 255, 0), white(255, 255, 255);
  const std::vector<Seen> seen = {
      {80, 80, 1, 1, green},                                            // the first stamp
      {245, 345, 1, 1, green}, {245, 345, 1, 2, green}, {245, 345, 2, 1, green}, {245, 345, 2, 2, green},
      {350, 150, 1, 2, white},                                          // the link, not printed
      {80, 80 + 340, 2, 1, white},                                      // no stamp a tile above the first
  };
  for (const Seen& s : seen) {
    const int sheet = (s.row - 1) * 2 + s.col;
    const PageRender r = render_pdf_page(out, sheet);
    ASSERT_TRUE(r.ok());
    const double sx = 25 + s.x - (s.col - 1) * 240, sy = 25 + s.y - (s.row - 1) * 340;
    EXPECT_TRUE(color_near(r.at(sx, sy), s.want))
        << "page " << s.x << "," << s.y << " on sheet " << sheet << ": " << r.at(sx, sy).name().toStdString();
  }
}

TEST_F(TileTest, AJobAfterAnotherGivesWhatItGivesAlone) {
  // What the layer keeps for one job's sheets (their boxes, the label's font and glyphs, a page's
  // text) is the job's own: the second job of a run writes the file it writes as the first.
  FixturePage wide;
  wide.w = 600;
  wide.h = 400;
  FixturePage tall;
  tall.w = 700;
  tall.h = 1000;
  const QString first = dir.file("first.pdf"), second = dir.file("second.pdf");
  ASSERT_TRUE(write_fixture(first, {wide, wide, wide}));
  ASSERT_TRUE(write_fixture(second, {tall, tall}));
  tile* w = open();
  auto second_job = [&] {
    Module1::pref_unit = QStringLiteral("mm");
    a4_settings(w);
    w->duplex->setChecked(true);
    Module1::default_font = QStringLiteral("Courier");
    w->action_button_DropObject({second});
    return read_bytes(dir.file("second_tile.pdf"));
  };
  const QString font = Module1::default_font;
  example_settings(w);
  Module1::default_font = QStringLiteral("Helvetica");
  w->action_button_DropObject({first});
  ASSERT_EQ(pdf_page_count(dir.file("first_tile.pdf")), 18);
  const QByteArray after = second_job();
  // The same job in a layer of its own.
  PdfLib fresh;
  PdfLib* kept = Module1::pdfo;
  Module1::pdfo = &fresh;
  const QByteArray alone = second_job();
  Module1::pdfo = kept;
  Module1::default_font = font;
  ASSERT_FALSE(alone.isEmpty());
  EXPECT_EQ(pdf_page_count(dir.file("second_tile.pdf")), 8);  // two by two tiles, each with its back
  EXPECT_EQ(after, alone);
}
