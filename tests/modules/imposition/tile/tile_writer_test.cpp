// The tile sheet writer through the window: every tile shows exactly its part of the page as a
// viewer shows it, the marks and labels, the refusals that write nothing, and the job's messages.
#include "tile_test_support.h"

#include "shared/controls/measure.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <cmath>

namespace {

// A page of square blocks, each its own colour, so that any region tells where it came from;
// `mirrored` draws the page's mirror image (a back that lies exactly behind its front).
FixturePage blocks(double w, double h, double side = 50, bool mirrored = false) {
  FixturePage p;
  p.w = w;
  p.h = h;
  p.markers = false;
  std::string c = mirrored ? "-1 0 0 1 " + std::to_string(w) + " 0 cm\n" : "";
  for (int i = 0; i * side < w; ++i)
    for (int j = 0; j * side < h; ++j)
      c += std::to_string((i * 47 % 10) / 10.0) + " " + std::to_string((j * 31 % 10) / 10.0) + " " +
           std::to_string(((i + j) * 3 % 10) / 10.0) + " rg " + std::to_string(i * side) + " " +
           std::to_string(j * side) + " " + std::to_string(side) + " " + std::to_string(side) + " re f\n";
  p.content = c;
  return p;
}

}  // namespace

TEST_F(TileTest, TilesShowTheirPartOfThePageAsShown) {
  // The same 600 × 400 page as shown: upright, and stored turned with /Rotate 90, -90 and 180.
  struct Case {
    const char* name;
    int rotate;
  } cases[] = {{"up", 0}, {"r90", 90}, {"m90", -90}, {"r180", 180}};
  tile* w = open();
  example_settings(w);
  for (const Case& c : cases) {
    FixturePage p = blocks(c.rotate % 180 ? 400 : 600, c.rotate % 180 ? 600 : 400);
    if (c.rotate) p.rotate = c.rotate;
    const QString in = dir.file(QString(c.name) + ".pdf");
    ASSERT_TRUE(write_fixture(in, {p}));
    prompts.log.clear();
    w->action_button_DropObject({in});
    const QString out = dir.file(QString(c.name) + "_tile.pdf");
    ASSERT_EQ(pdf_page_count(out), 6) << c.name << prompts.log.join('|').toStdString();
    const PageRender src = render_pdf_page(in, 1);
    ASSERT_NEAR(src.width_pt, 600, 0.5);
    QSet<int> covered;
    for (int k = 1; k <= 6; ++k) {
      const int row = (k - 1) / 3 + 1, col = (k - 1) % 3 + 1;
      const PageRender tile_render = render_pdf_page(out, k);
      ASSERT_NEAR(tile_render.width_pt, 300, 0.5);
      const double x = -(col - 1) * 240.0, y = -(row - 1) * 340.0;
      // Block centres inside the tile area, away from the outline and the dashed lines.
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 8; ++j) {
          const double px = 25 + 50 * i, py = 25 + 50 * j;
          const double sx = 25 + x + px, sy = 25 + y + py;
          if (sx < 28 || sx > 272 || sy < 28 || sy > 372) continue;
          if (std::fabs(sx - 265) < 4 || std::fabs(sy - 365) < 4) continue;
          covered.insert(i * 8 + j);
          const QColor got = tile_render.at(sx, sy), want = src.at(px, py);
          EXPECT_TRUE(color_near(got, want, 30))
              << c.name << " sheet " << k << " block " << i << "," << j << ": " << got.name().toStdString() << " vs "
              << want.name().toStdString();
        }
    }
    EXPECT_EQ(covered.size(), 96) << c.name;  // together the tiles show the whole page
    EXPECT_TRUE(qpdf_check(out));
  }
  // Labels, page by page, row by row, column by column; the font is embedded.
  const QString out = dir.file("up_tile.pdf");
  const QString label = pdf_text(out, 6).simplified();
  EXPECT_TRUE(label.contains("PAGE : 1 ROW : 2 COLUMN : 3")) << label.toStdString();
  // (The fixture's page lists the unembedded standard Helvetica in its resources.)
  int embedded = 0;
  for (const FontInfo& f : pdf_fonts(out)) {
    if (f.name == "Helvetica") continue;
    EXPECT_TRUE(f.embedded) << f.name.toStdString();
    ++embedded;
  }
  EXPECT_EQ(embedded, 1);
  // One template per page: the output is the input plus the font and the sheets' few marks.
  EXPECT_LT(QFileInfo(out).size(), QFileInfo(dir.file("up.pdf")).size() + 40000);
}

TEST_F(TileTest, MarksAndLabelWhereTheLayoutPutsThem) {
  tile* w = open();
  example_settings(w);
  const QString in = dir.file("p.pdf");
  ASSERT_TRUE(write_fixture(in, {blocks(600, 400)}));
  w->action_button_DropObject({in});
  const QString out = dir.file("p_tile.pdf");
  // Sheet 1: clipped to the tile area, both dashed lines in 30 % black; sheet 6: none, the label
  // origin at 286.34, 39.17, turned a quarter.
  const QByteArray first = pdf_page_content(out, 1), last = pdf_page_content(out, 6);
  for (const char* op : {"1 0 0 1 25 25 cm", "0 0 250 350 re\nW n", "0 0 0 0.3 K", "[5 5] 0 d", "240 0 m", "240 400 l",
                         "0 340 m", "250 340 l", "0.25 w"})
    EXPECT_TRUE(first.contains(op)) << op;
  EXPECT_FALSE(last.contains("240 0 m"));
  EXPECT_FALSE(last.contains("0 340 m"));
  EXPECT_TRUE(last.contains("1 0 0 1 286.34 39.17 cm\n0 1 -1 0 0 0 cm"));
}

TEST_F(TileTest, DuplexBacksAndLabels) {
  tile* w = open();
  example_settings(w);
  w->duplex->setChecked(true);
  const QString in = dir.file("two.pdf");
  ASSERT_TRUE(write_fixture(in, {blocks(600, 400), blocks(600, 400)}));
  w->action_button_DropObject({in});
  const QString out = dir.file("two_tile.pdf");
  ASSERT_EQ(pdf_page_count(out), 12);
  EXPECT_TRUE(pdf_text(out, 1).simplified().contains("PAGE : 1 ROW : 1 COLUMN : 1 FRONT"));
  EXPECT_TRUE(pdf_text(out, 2).simplified().contains("PAGE : 2 ROW : 1 COLUMN : 1 BACK"));
  // The back of column 1 shows the back page from x = 350 on (placed at -350): what lies behind
  // the front's 0 to 250 when the sheet is turned over.
  const PageRender back = render_pdf_page(out, 2), src = render_pdf_page(in, 2);
  EXPECT_TRUE(color_near(back.at(25 + 5, 25 + 25), src.at(355, 25), 30));
  EXPECT_TRUE(pdf_page_content(out, 2).contains("q 1 0 0 1 -350 0 cm"));
  EXPECT_TRUE(pdf_page_content(out, 4).contains("q 1 0 0 1 -110 0 cm"));
  EXPECT_TRUE(pdf_page_content(out, 6).contains("q 1 0 0 1 130 0 cm"));
  // Backs carry no outline: the tile area's left edge is page colour, not black.
  EXPECT_FALSE(color_near(back.at(25.5, 200), QColor(0, 0, 0), 30));
}

TEST_F(TileTest, RefusalsWriteNothing) {
  tile* w = open();
  auto run = [&](const QString& in) {
    prompts.log.clear();
    Module1::files.clear();
    w->action_button_DropObject({in});
    return prompts.messages();
  };
  example_settings(w);
  w->duplex->setChecked(true);
  const QString three = dir.file("three.pdf");
  ASSERT_TRUE(write_fixture(three, {blocks(600, 400), blocks(600, 400), blocks(600, 400)}));
  EXPECT_EQ(run(three), QStringList({"Page count is not even."}));
  EXPECT_FALSE(QFile::exists(dir.file("three_tile.pdf")));
  EXPECT_TRUE(Module1::files.isEmpty());

  FixturePage wider = blocks(600, 400);
  wider.w = 600.01;
  const QString four = dir.file("four.pdf");
  ASSERT_TRUE(write_fixture(four, {blocks(600, 400), blocks(600, 400), blocks(600, 400), wider}));
  EXPECT_EQ(run(four), QStringList({"Cannot impose pages with different page sizes. Please use Scale of Resize module "
                                    "to set it right."}));
  EXPECT_FALSE(QFile::exists(dir.file("four_tile.pdf")));

  w->duplex->setChecked(false);
  const QString damaged = dir.file("damaged.pdf"), locked = dir.file("locked.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  ASSERT_TRUE(write_encrypted_pdf(locked, "user", "owner"));
  const QString empty = dir.file("empty.pdf");
  ASSERT_TRUE(write_fixture(empty, {}));
  for (const QString& bad : {damaged, locked, empty}) {
    const QStringList m = run(bad);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("Unable to open " + QFileInfo(bad).fileName() + "\r")) << m[0].toStdString();
    EXPECT_FALSE(QFile::exists(bad.chopped(4) + "_tile.pdf"));
  }

  // Overlap equal to the tile width: refused before an earlier output is touched.
  const QString one = dir.file("one.pdf");
  ASSERT_TRUE(write_fixture(one, {blocks(600, 400)}));
  put_earlier_output(dir.file("one_tile.pdf"));
  w->overlap->setText("250");
  EXPECT_EQ(run(one), QStringList({"The overlap must be smaller than the print size less the info space."}));
  EXPECT_TRUE(earlier_output_kept(dir.file("one_tile.pdf")));
  w->overlap->setText("10");
  w->sh_wd->setText("0");
  EXPECT_EQ(run(one), QStringList({"Please specify Sheet size and Print area"}));
  w->sh_wd->setText("300");

  // An earlier output that cannot be deleted (a folder in its place).
  QFile::remove(dir.file("one_tile.pdf"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("one_tile.pdf"));
  const QStringList m = run(one);
  ASSERT_EQ(m.size(), 1);
  EXPECT_TRUE(m[0].startsWith("Unable to delete existing one_tile.pdf")) << m[0].toStdString();

  // A page that fits is a notice; with nothing to tile no file is written.
  const QString small = dir.file("small.pdf");
  ASSERT_TRUE(write_fixture(small, {blocks(240, 340)}));
  EXPECT_EQ(run(small), QStringList({"Page 1 does not need tiling."}));
  EXPECT_FALSE(QFile::exists(dir.file("small_tile.pdf")));

  // The output is named from the name without its final ".pdf".
  const QString plan = dir.file("plan.pdf.old.pdf");
  ASSERT_TRUE(write_fixture(plan, {blocks(600, 400)}));
  EXPECT_EQ(run(plan), QStringList({"Tiled plan.pdf.old_tile.pdf file created."}));
  EXPECT_TRUE(QFile::exists(dir.file("plan.pdf.old_tile.pdf")));
}

TEST_F(TileTest, JobMessagesAndTheStepChain) {
  tile* w = open();
  example_settings(w);
  QStringList ins;
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    ins << dir.file(name);
    ASSERT_TRUE(write_fixture(ins.back(), {blocks(600, 400)}));
  }
  w->action_button_DropObject(ins);
  EXPECT_EQ(prompts.messages(), QStringList({"3 files tiled."}));
  EXPECT_EQ(w->action_button->text(), "Tiled Pages");
  EXPECT_EQ(w->pdf_file->text(), "");

  // The second refused: its own message, then the count of files tiled; it is not handed on.
  const QString broken = dir.file("b.pdf");
  ASSERT_TRUE(write_damaged_pdf(broken));
  Module1::run_mode = "r";
  prompts.log.clear();
  Module1::files = ins;
  w->do_action();
  EXPECT_EQ(prompts.messages().size(), 1);  // replaying: no end message, the refusal still shown
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_tile.pdf"), dir.file("c_tile.pdf")}));
  Module1::run_mode.clear();
  prompts.log.clear();
  Module1::view_imposed = true;
  w->action_button_DropObject(ins);
  ASSERT_EQ(prompts.messages().size(), 2);
  EXPECT_EQ(prompts.messages()[1], "2 files tiled.");
  EXPECT_EQ(prompts.opened(), QStringList({dir.file("c_tile.pdf")}));
}

TEST_F(TileTest, DuplexBacksTurnedOverMatchTheirFrontsPixelForPixel) {
  // An A0 front and, as its back, the front's mirror image: where a back registers, the back
  // sheet turned over shows exactly what its front shows.
  const double a0_w = 2383.94, a0_h = 3370.39;
  const QString in = dir.file("poster.pdf");
  ASSERT_TRUE(write_fixture(in, {blocks(a0_w, a0_h, 120), blocks(a0_w, a0_h, 120, true)}));
  const QString out = dir.file("poster_tile.pdf");
  struct Case {
    const char* info;
    double info_pt;
  } cases[] = {{"", 0}, {"10", 28.35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    tile* w = open();
    a4_settings(w);
    w->info_space->setText(c.info);
    w->duplex->setChecked(true);
    ASSERT_TRUE(w->auto_rotate->isChecked());
    w->action_button_DropObject({in});
    delete w;
    ASSERT_EQ(pdf_page_count(out), 50);  // 5 × 5 fronts, each with its back
    EXPECT_TRUE(qpdf_check(out));
    // The front's tile area, less a pixel and a half around its outline and the dashed lines.
    const double sheet_w = 595.28, plm = (595.28 - 538.58) / 2, pbm = (841.89 - 785.2) / 2;
    const double tile_w = 538.58 - c.info_pt, tile_h = 785.2, overlap = 28.35;
    const double dpi = 72 * 120 / sheet_w, px = 72 / dpi, margin = 1.5 * px;
    for (int k = 1; k <= 50; k += 2) {
      const PageRender front = render_pdf_page(out, k, dpi), back = render_pdf_page(out, k + 1, dpi);
      ASSERT_EQ(front.image.width(), 120);
      const QImage turned = back.image.mirrored(true, false);
      int compared = 0, differing = 0;
      QSet<QRgb> colours;
      for (int j = 0; j < front.image.height(); ++j)
        for (int i = 0; i < front.image.width(); ++i) {
          const double x = (i + 0.5) * px, y = front.height_pt - (j + 0.5) * px;
          if (x < plm + margin || x > plm + tile_w - margin || y < pbm + margin || y > pbm + tile_h - margin) continue;
          if (std::fabs(x - (plm + tile_w - overlap)) < margin || std::fabs(y - (pbm + tile_h - overlap)) < margin)
            continue;
          ++compared;
          colours.insert(front.image.pixel(i, j));
          if (!color_near(QColor(front.image.pixel(i, j)), QColor(turned.pixel(i, j)), 24)) ++differing;
        }
      EXPECT_GT(compared, 5000);
      EXPECT_GT(colours.size(), 4);  // the tile shows several blocks: a shift would show
      EXPECT_EQ(differing, 0) << "sheet " << k;
    }
  }
}

TEST_F(TileTest, JobsOfMoreThanOneHundredThousandSheetsAreRefusedBeforeAnyOutput) {
  struct Case {
    const char* name;
    const char* unit;
    const char *sheet, *print, *overlap;  // width = height
    std::vector<QSizeF> pages;
    bool duplex;
  } cases[] = {
      {"huge", "mm", "210", "190", "10", {{200000, 200000}}, false},       // 392 × 392 sheets
      {"vast", "pt", "595.28", "538.58", "28.35", {{1e7, 1e7}}, false},    // billions of sheets
      {"strip", "in", "0.14", "0.14", "0", {{109.88, 91636.28}}, false},  // 10.08 pt tiles: 11 × 9091 = 100,001
      {"pairs", "cm", "0.36", "0.36", "0", {{30, 170002.4}, {30, 170002.4}}, true},  // 10.2 pt tiles: 2 × 3 × 16,667
      {"many", "pt", "10", "10", "0", {{2000, 2000}, {2000, 2000}, {2000, 2000}}, false},  // 3 × 40,000
  };
  tile* w = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module1::pref_unit = c.unit;
    w->sh_wd->setText(c.sheet);
    w->sh_ht->setText(c.sheet);
    w->prt_wd->setText(c.print);
    w->prt_ht->setText(c.print);
    w->overlap->setText(c.overlap);
    w->info_space->setText("");
    w->duplex->setChecked(c.duplex);
    // The file opens with a page (a pair in duplex) small enough to need no tiling: laying out
    // sheets would say so before anything else, so only a refusal from the count alone, before
    // any sheet, leaves the refusal the one message.
    std::vector<FixturePage> pages(c.duplex ? 2 : 1);
    for (FixturePage& small : pages) small.w = small.h = 5;
    for (const QSizeF& s : c.pages) {
      FixturePage p;
      p.w = s.width();
      p.h = s.height();
      pages.push_back(p);
    }
    const QString in = dir.file(QString(c.name) + ".pdf");
    ASSERT_TRUE(write_fixture(in, pages));
    prompts.log.clear();
    w->action_button_DropObject({in});
    EXPECT_EQ(prompts.messages(),
              QStringList({"Please choose sizes that tile " + QString(c.name) + ".pdf onto 100000 sheets or fewer."}));
    EXPECT_FALSE(QFile::exists(dir.file(QString(c.name) + "_tile.pdf")));
  }
}

TEST_F(TileTest, APrintAreaLargerThanTheSheetIsRefused) {
  struct Case {
    const char* unit;
    const char *sheet_w, *sheet_h, *print_w, *print_h;
    bool auto_rotate, refused;
  } cases[] = {
      {"mm", "210", "297", "211", "277", true, true},
      {"mm", "210", "297", "190", "297.5", false, true},
      {"cm", "21", "29.7", "21", "29.8", true, true},
      {"in", "8.5", "11", "8.6", "11.2", false, true},
      {"pt", "300", "400", "300.01", "350", true, true},
      {"in", "8.5", "11", "8.5", "11", true, false},   // the whole sheet is the print area
      {"mm", "297", "210", "277", "190", false, false},
  };
  tile* w = open();
  const QString in = plain_pages("small.pdf", 1, 100, 100);
  put_earlier_output(dir.file("small_tile.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + c.print_w + " x " + c.print_h);
    Module1::pref_unit = c.unit;
    w->sh_wd->setText(c.sheet_w);
    w->sh_ht->setText(c.sheet_h);
    w->prt_wd->setText(c.print_w);
    w->prt_ht->setText(c.print_h);
    w->overlap->setText("0");
    w->auto_rotate->setChecked(c.auto_rotate);
    prompts.log.clear();
    w->action_button_DropObject({in});
    if (c.refused) {
      EXPECT_EQ(prompts.messages(), QStringList({"Improper Print area"}));
      EXPECT_TRUE(earlier_output_kept(dir.file("small_tile.pdf")));  // refused before it is touched
    } else {
      EXPECT_EQ(prompts.messages(), QStringList({"Page 1 does not need tiling."}));
    }
  }
}
