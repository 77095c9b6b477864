#include "modules/imposition/marks/sheet_marks.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"
#include "support/content_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

using namespace sheet_marks;

namespace {

// Draws on one sheet of a fresh document and reads back what the page paints.
ContentPaint paint_sheet(double osx, double osy, const std::function<void(PdfLib&)>& draw,
                         bool plate = false, double pw = 0, double ph = 0, double po = 0,
                         QString* written = nullptr) {
  static TestDir dir;
  static int count = 0;
  Module1::default_font = QStringLiteral("Helvetica");
  PdfLib pdf;
  PdfLib* before = Module1::pdfo;
  Module1::pdfo = &pdf;
  const QString path = dir.file(QStringLiteral("marks%1.pdf").arg(++count));
  pdf.CreateNewPDF(path);
  start_sheet(pdf, osx, osy, plate, pw, ph, po);
  draw(pdf);
  EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  pdf.FreePDF();
  Module1::pdfo = before;
  if (written) *written = path;
  return read_content(pdf_page_content(path, 1));
}

CellMarks one_cell() {
  CellMarks s;
  s.cw = 200; s.ch = 300;
  s.bl = 5; s.bll = 10; s.blo = 3;
  s.ocol = 1; s.orow = 1;
  return s;
}

}  // namespace

TEST(SheetMarksText, CmykFoldsAndTokens) {
  struct C { const char* text; double c, m, y, k; };
  const C colours[] = {
      {"0 0 0 1", 0, 0, 0, 1}, {"0 1 1 0", 0, 1, 1, 0}, {"1", 1, 0, 0, 0}, {"", 0, 0, 0, 0},
      {"Gradient", 0, 0, 0, 0}, {"0  0 0 1", 0, 0, 0, 0},  // double blank: an empty field, values shift
      {".5 .25x 0 1", 0.5, 0.25, 0, 1},
  };
  for (const auto& c : colours) {
    const Cmyk v = parse_cmyk(c.text);
    EXPECT_DOUBLE_EQ(v.c, c.c) << c.text; EXPECT_DOUBLE_EQ(v.m, c.m) << c.text;
    EXPECT_DOUBLE_EQ(v.y, c.y) << c.text; EXPECT_DOUBLE_EQ(v.k, c.k) << c.text;
  }
  EXPECT_EQ(fold_count("2.9"), 2);
  EXPECT_EQ(fold_count("-1"), 0);
  EXPECT_EQ(fold_count("x"), 0);
  EXPECT_DOUBLE_EQ(mm(5), 14.17);
  EXPECT_DOUBLE_EQ(mm(3), 8.5);
  EXPECT_DOUBLE_EQ(mm(25.5), 72.28);

  EXPECT_EQ(replace_sheet_tokens("[filename] [pageof]", "job.pdf", "05-03-2024", 2, 5), "job.pdf 2 of 5");
  EXPECT_EQ(replace_sheet_tokens("[page]", "job.pdf", "d", 2, 5), "2");
  EXPECT_EQ(replace_sheet_tokens("[date]", "job.pdf", "05-03-2024", 1, 1), "05-03-2024");
  // A token that the file name brings in is replaced by the later steps.
  EXPECT_EQ(replace_sheet_tokens("[filename]", "[page].pdf", "d", 2, 5), "2.pdf");
}

TEST(SheetMarks, CutMarksAroundOneCell) {
  CellMarks s = one_cell();
  s.colour = parse_cmyk("0 1 1 0");
  const ContentPaint p = paint_sheet(600, 600, [&](PdfLib& pdf) { draw_cut_marks(pdf, s, 100, 100, 1, 1); });
  ASSERT_EQ(p.strokes.size(), 8u);
  // Left, right, bottom, top: two marks each, on the trim lines, starting blo outside the cell.
  EXPECT_TRUE(has_segment(p, 97, 105, 87, 105));
  EXPECT_TRUE(has_segment(p, 97, 395, 87, 395));
  EXPECT_TRUE(has_segment(p, 303, 105, 313, 105));
  EXPECT_TRUE(has_segment(p, 303, 395, 313, 395));
  EXPECT_TRUE(has_segment(p, 105, 97, 105, 87));
  EXPECT_TRUE(has_segment(p, 295, 97, 295, 87));
  EXPECT_TRUE(has_segment(p, 105, 403, 105, 413));
  EXPECT_TRUE(has_segment(p, 295, 403, 295, 413));
  for (const auto& seg : p.strokes) {
    EXPECT_EQ(seg.c, 0); EXPECT_EQ(seg.m, 1); EXPECT_EQ(seg.y, 1); EXPECT_EQ(seg.k, 0);
  }

  // A negative offset starts the marks inside the cell.
  s.blo = -3;
  const ContentPaint q = paint_sheet(600, 600, [&](PdfLib& pdf) { draw_cut_marks(pdf, s, 100, 100, 1, 1); });
  EXPECT_TRUE(has_segment(q, 103, 105, 93, 105));
}

TEST(SheetMarks, CutMarkSidesFollowBlockEdges) {
  // 3 columns × 2 rows. Which sides get marks, by side of sheet, cell and Inner.
  struct Case { bool back, inner; int col, row; bool left, right, bottom, top; };
  const Case cases[] = {
      {false, false, 1, 1, true, false, true, false},
      {false, false, 2, 1, false, false, true, false},
      {false, false, 3, 2, false, true, false, true},
      {true, false, 3, 1, true, false, true, false},   // back: column 3 is the leftmost
      {true, false, 1, 2, false, true, false, true},
      {false, true, 2, 1, true, true, true, true},
  };
  for (const auto& c : cases) {
    CellMarks s = one_cell();
    s.ocol = 3; s.orow = 2; s.back = c.back; s.inner = c.inner;
    const ContentPaint p = paint_sheet(900, 900, [&](PdfLib& pdf) { draw_cut_marks(pdf, s, 0, 0, c.col, c.row); });
    EXPECT_EQ(has_segment(p, -3, 5, -13, 5), c.left) << c.col << "," << c.row;
    EXPECT_EQ(has_segment(p, 203, 5, 213, 5), c.right) << c.col << "," << c.row;
    EXPECT_EQ(has_segment(p, 5, -3, 5, -13), c.bottom) << c.col << "," << c.row;
    EXPECT_EQ(has_segment(p, 5, 303, 5, 313), c.top) << c.col << "," << c.row;
    const int sides = c.left + c.right + c.bottom + c.top;
    EXPECT_EQ(p.strokes.size(), static_cast<size_t>(2 * sides));
  }
}

TEST(SheetMarks, FoldMarksFollowThePage) {
  CellMarks s = one_cell();
  s.fold_v = 2;
  // Upright: two folds on the left and right sides, at thirds of the trimmed height.
  ContentPaint p = paint_sheet(600, 600, [&](PdfLib& pdf) { draw_cut_marks(pdf, s, 0, 0, 1, 1); });
  EXPECT_EQ(p.strokes.size(), 12u);
  EXPECT_TRUE(has_segment(p, -3, 5 + 290.0 / 3, -13, 5 + 290.0 / 3));
  EXPECT_TRUE(has_segment(p, 203, 5 + 2 * 290.0 / 3, 213, 5 + 2 * 290.0 / 3));
  // Turned: the same folds divide the width, on the bottom and top sides.
  s.upright = false;
  p = paint_sheet(600, 600, [&](PdfLib& pdf) { draw_cut_marks(pdf, s, 0, 0, 1, 1); });
  EXPECT_TRUE(has_segment(p, 5 + 190.0 / 3, -3, 5 + 190.0 / 3, -13));
  EXPECT_FALSE(has_segment(p, -3, 5 + 290.0 / 3, -13, 5 + 290.0 / 3));
  // Extra cells swap the counts again and are ch wide, cw high.
  s.upright = true;
  s.aocol = 2; s.aorow = 1;
  p = paint_sheet(900, 900, [&](PdfLib& pdf) { draw_ac_cut_marks(pdf, s, 0, 0, 2, 1); });
  EXPECT_TRUE(has_segment(p, 303, 5, 313, 5));               // right side of the last extra column
  EXPECT_FALSE(has_segment(p, -3, 5, -13, 5));               // facing the block: Inner only
  EXPECT_TRUE(has_segment(p, 5 + 290.0 / 3, -3, 5 + 290.0 / 3, -13));  // folds across the width
}

TEST(SheetMarks, ExtraCellSides) {
  struct Case { bool ac, back; int col, row; bool left, right, bottom, top; };
  const Case cases[] = {
      {true, false, 1, 1, false, false, true, false},
      {true, true, 1, 2, true, false, false, true},
      {false, false, 1, 1, true, false, false, true},   // extra rows: bottom with Inner only
      {false, true, 4, 1, true, false, false, true},    // back: column 4 is the leftmost
      {false, true, 1, 1, false, true, false, true},
  };
  for (const auto& c : cases) {
    CellMarks s = one_cell();
    s.aocol = 4; s.aorow = c.ac ? 2 : 1; s.back = c.back;
    const ContentPaint p = paint_sheet(900, 900, [&](PdfLib& pdf) {
      if (c.ac) draw_ac_cut_marks(pdf, s, 0, 0, c.col, c.row);
      else draw_ar_cut_marks(pdf, s, 0, 0, c.col, c.row);
    });
    // Extra cells are 300 wide and 200 high.
    EXPECT_EQ(has_segment(p, -3, 5, -13, 5), c.left);
    EXPECT_EQ(has_segment(p, 303, 5, 313, 5), c.right);
    EXPECT_EQ(has_segment(p, 5, -3, 5, -13), c.bottom);
    EXPECT_EQ(has_segment(p, 5, 203, 5, 213), c.top);
  }
}

TEST(SheetMarks, SheetFurnitureWorkedExample) {
  const double osx = 907.09, osy = 1346.46, plm = 49.375, R = 857.715;
  const ContentPaint p = paint_sheet(osx, osy, [&](PdfLib& pdf) {
    draw_job_colour_bar(pdf, osx, osy, parse_cmyk("0 0 1 0"));
    draw_sheet_outline(pdf, osx, osy, parse_cmyk("0 0 0 1"));
    draw_division_lines(pdf, osx, osy, 3, 4, parse_cmyk("0 0 0 1"));
    draw_register_marks(pdf, plm, R, osy, 8.5);
  });
  ASSERT_FALSE(p.fills.empty());
  EXPECT_NEAR(p.fills[0].x, 892.92, 0.01);
  EXPECT_NEAR(p.fills[0].w, 14.17, 0.01);
  EXPECT_NEAR(p.fills[0].h, osy, 0.01);
  EXPECT_EQ(p.fills[0].yy, 1);
  EXPECT_TRUE(has_segment(p, 0, 0, osx, 0));
  EXPECT_TRUE(has_segment(p, osx / 3, 0, osx / 3, osy));
  EXPECT_TRUE(has_segment(p, 2 * osx / 3, 0, 2 * osx / 3, osy));
  EXPECT_TRUE(has_segment(p, 0, 336.615, osx, 336.615));
  EXPECT_TRUE(has_segment(p, 0, 1009.845, osx, 1009.845));
  // Register crosses around (40.875, 673.23) and (866.215, 673.23), reaching 7.08 from the centres.
  EXPECT_TRUE(has_segment(p, 47.955, 673.23, 33.795, 673.23));
  EXPECT_TRUE(has_segment(p, 40.875, 666.15, 40.875, 680.31));
  EXPECT_TRUE(has_segment(p, 859.135, 673.23, 873.295, 673.23));
  EXPECT_EQ(p.stroked_curves, 2);
  const ContentSeg& cross = p.strokes.back();
  EXPECT_EQ(cross.width, 0.25);
  EXPECT_EQ(cross.c + cross.m + cross.y + cross.k, 4);

  // One column and one row: no division line.
  const ContentPaint none = paint_sheet(500, 500, [&](PdfLib& pdf) {
    draw_division_lines(pdf, 500, 500, 1, 1, parse_cmyk("0 0 0 1"));
  });
  EXPECT_TRUE(none.strokes.empty());
}

TEST(SheetMarks, SideLayGauges) {
  const double osx = 907.09, pbm = 51.975;
  const ContentPaint p = paint_sheet(osx, 1346.46, [&](PdfLib& pdf) {
    draw_side_lay(pdf, osx, pbm, parse_cmyk("1 0 0 0"), Module1::default_font);
  });
  // Left gauge: origin (11.34, 137.015); first upper tick long, second short; lower comb 1.42 left.
  EXPECT_TRUE(has_segment(p, 11.34, 137.015, 11.34, 207.885));
  EXPECT_TRUE(has_segment(p, 8.51, 137.015, 8.51, 193.705));
  EXPECT_TRUE(has_segment(p, 9.92, 137.015, 9.92, 66.145));
  EXPECT_TRUE(has_segment(p, 11.34 - 22.64, 137.015, 11.34 - 22.64, 207.885));  // ninth tick
  EXPECT_TRUE(has_segment(p, 11.34, 137.015, 11.34 - 24.09, 137.015));          // base line
  EXPECT_TRUE(has_segment(p, 11.34 - 22.68, 207.885, 11.34 - 1.42, 66.145));     // diagonal
  // Right gauge: origin at osx + 11.34.
  EXPECT_TRUE(has_segment(p, 918.43, 137.015, 918.43, 207.885));
  EXPECT_EQ(p.strokes.size(), 2u * (18 + 2));
  for (const auto& s : p.strokes) {
    EXPECT_EQ(s.width, 0.5);
    EXPECT_EQ(s.c, 1);
  }
}

TEST(SheetMarks, OpaTargetsAndLMarks) {
  Opa o;
  o.w = 907.09; o.h = 1346.46; o.side = 8.5; o.top = 35.43; o.r = 5.67; o.white = 5.67;
  ContentPaint p = paint_sheet(o.w, o.h, [&](PdfLib& pdf) { draw_opa(pdf, o); });
  EXPECT_TRUE(p.strokes.empty());
  EXPECT_TRUE(p.fills.empty());
  EXPECT_EQ(p.filled_curves, 0);

  o.opa = true;
  p = paint_sheet(o.w, o.h, [&](PdfLib& pdf) { draw_opa(pdf, o); });
  EXPECT_EQ(p.filled_curves, 8);  // four white rings, then four black dots
  o.white = 0;
  p = paint_sheet(o.w, o.h, [&](PdfLib& pdf) { draw_opa(pdf, o); });
  EXPECT_EQ(p.filled_curves, 4);

  o.opa = false;
  o.lmark = true;
  p = paint_sheet(o.w, o.h, [&](PdfLib& pdf) { draw_opa(pdf, o); });
  ASSERT_EQ(p.strokes.size(), 8u);
  EXPECT_TRUE(has_segment(p, 8.5, 35.43, 19.84, 35.43));
  EXPECT_TRUE(has_segment(p, 8.5, 35.43, 8.5, 46.77));
  EXPECT_TRUE(has_segment(p, 898.59, 35.43, 887.25, 35.43));
  EXPECT_TRUE(has_segment(p, 8.5, 1311.03, 8.5, 1299.69));
  EXPECT_TRUE(has_segment(p, 898.59, 1311.03, 887.25, 1311.03));
  EXPECT_EQ(p.strokes[0].k, 1);
}

TEST(SheetMarks, PlateFrameAndPatches) {
  // A 1030 × 790 mm plate, 20 mm offset, 1000 × 700 mm sheet: the frame moves by (42.52, 56.69).
  QString path;
  const double osx = 2834.65, osy = 1984.25;
  const ContentPaint p = paint_sheet(osx, osy, [&](PdfLib& pdf) {
    draw_sheet_outline(pdf, osx, osy, parse_cmyk("0 0 0 1"));
    draw_plate_description(pdf, osx, "Plate 1", Module1::default_font, 36);
  }, true, 2919.69, 2239.37, 56.69, &path);
  const auto media = pdf_box(path, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 2919.69, 0.01);
  EXPECT_NEAR(media->height(), 2239.37, 0.01);
  EXPECT_TRUE(has_segment(p, 42.52, 56.69, 42.52 + osx, 56.69));
  // C, M, Y, K patches, 10 mm, edge to edge, straddling the sheet's lower edge.
  std::vector<ContentRect> patches;
  for (const auto& r : p.fills) if (std::fabs(r.w - 28.35) < 0.01) patches.push_back(r);
  ASSERT_EQ(patches.size(), 4u);
  EXPECT_NEAR(patches[0].x, 42.52 + osx / 2 - 56.69, 0.01);
  EXPECT_NEAR(patches[0].y, 56.69 - 14.17, 0.01);
  EXPECT_EQ(patches[0].c, 1);
  EXPECT_EQ(patches[1].m, 1);
  EXPECT_EQ(patches[2].yy, 1);
  EXPECT_EQ(patches[3].k, 1);
  EXPECT_NEAR(patches[3].x - patches[0].x, 3 * 28.35, 0.01);

  // A plate setting that gives no height: the page is not left at the library's default size.
  QString partial;
  paint_sheet(500, 700, [](PdfLib&) {}, true, 600, 0, 40, &partial);
  const auto partial_box = pdf_box(partial, 1, "/MediaBox");
  ASSERT_TRUE(partial_box);
  EXPECT_NEAR(partial_box->width(), 600, 0.01);
  EXPECT_NEAR(partial_box->height(), 740, 0.01);

  // An empty description: no patches.
  const ContentPaint none = paint_sheet(500, 500, [&](PdfLib& pdf) {
    draw_plate_description(pdf, 500, QString(), Module1::default_font, 36);
  });
  EXPECT_TRUE(none.fills.empty());
}

TEST(SheetMarks, DescriptionsWithoutSizeWriteNothing) {
  QString path;
  const ContentPaint p = paint_sheet(600, 600, [&](PdfLib& pdf) {
    pdf.SetFont(Module1::default_font, PdfLib::kStyleNormal, 5, true, 0x27);  // a font left set earlier
    draw_job_description(pdf, "JOBLINE", Module1::default_font, 0, 300, 100);
    draw_plate_description(pdf, 600, "PLATELINE", Module1::default_font, -3);
  }, false, 0, 0, 0, &path);
  const QString text = pdf_text(path, 1);
  EXPECT_FALSE(text.contains("JOBLINE"));
  EXPECT_FALSE(text.contains("PLATELINE"));
  EXPECT_EQ(p.fills.size(), 4u);  // the patches still stand

  // With a size the line is there.
  const ContentPaint q = paint_sheet(600, 600, [&](PdfLib& pdf) {
    draw_job_description(pdf, "JOBLINE", Module1::default_font, 10, 300, 100);
  }, false, 0, 0, 0, &path);
  EXPECT_TRUE(pdf_text(path, 1).contains("JOBLINE"));
}
