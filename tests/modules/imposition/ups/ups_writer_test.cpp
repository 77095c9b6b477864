// The step-and-repeat writer end to end: the window's controls set as a user would, write_pdf on
// generated inputs, and the output looked at as a printer would.
#include "modules/imposition/ups/ups.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/content_reader.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <memory>
#include <set>

namespace {

const double kA5w = 419.53, kA5h = 595.28;
const double kSra3w = 907.09, kSra3h = 1275.59;

class UpsWriter : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = "pt";
    Module1::size_tol = 1.0;
    Module1::default_font = "Helvetica";
    pdf_ = std::make_unique<PdfLib>();
    Module1::pdfo = pdf_.get();
    w = ups::instance();
    w->Event_Open();
    sheet(kSra3w, kSra3h);
    w->cut_marks->setChecked(false);
  }
  void TearDown() override {
    delete w;
    Module1::pdfo = nullptr;
  }

  void sheet(double sw, double sh) {
    w->sh_wd->setText(QString::number(sw));
    w->sh_ht->setText(QString::number(sh));
    w->prt_wd->setText(QString::number(sw));
    w->prt_ht->setText(QString::number(sh));
  }
  void cut_marks(double length, double offset, double bleed = 0) {
    w->cut_marks->setChecked(true);
    w->bleed->setText(QString::number(bleed));
    w->bleed_length->setText(QString::number(length));
    w->bleed_offset->setText(QString::number(offset));
  }
  QString fixture(const QString& name, const std::vector<FixturePage>& pages) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  static FixturePage a5(std::optional<int> rotate = std::nullopt) {
    FixturePage p;
    p.w = kA5w;
    p.h = kA5h;
    p.rotate = rotate;
    return p;
  }

  ScriptedPrompter prompts;
  TestDir dir;
  ups* w = nullptr;

private:
  std::unique_ptr<PdfLib> pdf_;
};

// The colour at the centre of each corner marker of a cell whose shown page is cw × ch, at (x, y).
struct Corners { QColor bl, br, tl, tr; };
Corners corners_at(const PageRender& r, double x, double y, double cw, double ch,
                   double m = 0.12 * std::min(kA5w, kA5h) / 2) {  // half a marker: inside it however turned
  return {r.at(x + m, y + m), r.at(x + cw - m, y + m), r.at(x + m, y + ch - m), r.at(x + cw - m, y + ch - m)};
}
void expect_corners(const Corners& c, const QColor& bl, const QColor& br, const QColor& tl, const QColor& tr,
                    const std::string& where) {
  EXPECT_TRUE(color_near(c.bl, bl)) << where << " bottom left " << c.bl.name().toStdString();
  EXPECT_TRUE(color_near(c.br, br)) << where << " bottom right " << c.br.name().toStdString();
  EXPECT_TRUE(color_near(c.tl, tl)) << where << " top left " << c.tl.name().toStdString();
  EXPECT_TRUE(color_near(c.tr, tr)) << where << " top right " << c.tr.name().toStdString();
}

}  // namespace

TEST_F(UpsWriter, A5TwoByTwoWithCutMarks) {
  const QString in = fixture("job.pdf", {a5()});
  cut_marks(8.5, 8.5);
  ASSERT_TRUE(w->write_pdf(in)) << prompts.log.join(" | ").toStdString();
  EXPECT_TRUE(prompts.messages().isEmpty());
  const QString out = dir.file("job_ups.pdf");
  EXPECT_EQ(w->pdf_out, out);
  EXPECT_EQ(w->action_button->text(), "Writing PDF.");
  ASSERT_EQ(pdf_page_count(out), 1);
  EXPECT_TRUE(qpdf_check(out));
  const auto media = pdf_box(out, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), kSra3w, 0.01);
  EXPECT_NEAR(media->height(), kSra3h, 0.01);

  EXPECT_EQ(w->ocol, 2);
  EXPECT_EQ(w->orow, 2);
  EXPECT_EQ(w->pmode, "p");
  const double plm = (kSra3w - 2 * kA5w) / 2, pbm = (kSra3h - 2 * kA5h) / 2;
  EXPECT_NEAR(w->plm, plm, 1e-9);
  EXPECT_NEAR(w->pbm, pbm, 1e-9);

  const PageRender r = render_pdf_page(out, 1, 72);
  ASSERT_TRUE(r.ok());
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      expect_corners(corners_at(r, plm + col * kA5w, pbm + row * kA5h, kA5w, kA5h), fixture_colors::kBottomLeft,
                     fixture_colors::kBottomRight, fixture_colors::kTopLeft, fixture_colors::kTopRight,
                     "cell " + std::to_string(col) + "," + std::to_string(row));

  // Cut marks on the block's outer sides only, starting 8.5 outside the cell edges, 8.5 long.
  const ContentPaint p = read_content(pdf_page_content(out, 1));
  EXPECT_TRUE(has_segment(p, plm - 8.5, pbm, plm - 17, pbm));
  EXPECT_TRUE(has_segment(p, plm, pbm - 8.5, plm, pbm - 17));
  EXPECT_TRUE(has_segment(p, plm + 2 * kA5w + 8.5, pbm + 2 * kA5h, plm + 2 * kA5w + 17, pbm + 2 * kA5h));
  EXPECT_TRUE(has_segment(p, plm + kA5w, pbm + 2 * kA5h + 8.5, plm + kA5w, pbm + 2 * kA5h + 17));
  EXPECT_FALSE(has_segment(p, plm + kA5w + 8.5, pbm, plm + kA5w + 17, pbm));  // inner side
  EXPECT_EQ(p.strokes.size(), 16u);
  // A mark is visible on the render: dark pixels just outside the lower-left corner.
  const PageRender fine = render_pdf_page(out, 1, 288);
  EXPECT_LT(fine.at(plm - 12.75, pbm).lightness(), 128);
  // Four copies of one page object.
  ASSERT_EQ(p.forms, 4);
  EXPECT_EQ(std::set<std::string>(p.form_names.begin(), p.form_names.end()).size(), 1u);
}

TEST_F(UpsWriter, HeadToHeadTurnsEvenRows) {
  const QString in = fixture("h.pdf", {a5()});
  w->head->setChecked(true);
  ASSERT_TRUE(w->write_pdf(in));
  const PageRender r = render_pdf_page(dir.file("h_ups.pdf"), 1, 72);
  const double plm = w->plm, pbm = w->pbm;
  using namespace fixture_colors;
  expect_corners(corners_at(r, plm, pbm, kA5w, kA5h), kBottomLeft, kBottomRight, kTopLeft, kTopRight, "row 1");
  // Row 2 turned by 180 degrees within its cell.
  expect_corners(corners_at(r, plm + kA5w, pbm + kA5h, kA5w, kA5h), kTopRight, kTopLeft, kBottomRight, kBottomLeft,
                 "row 2");
}

TEST_F(UpsWriter, RotatedPagesLandAsAViewerShowsThem) {
  using namespace fixture_colors;
  for (int rot : {90, -90, 270, 180}) {
    SCOPED_TRACE(rot);
    const QString in = fixture(QStringLiteral("r%1.pdf").arg(rot < 0 ? 1000 - rot : rot), {a5(rot)});
    w->auto_rotate->setChecked(false);
    ASSERT_TRUE(w->write_pdf(in));
    // What a viewer shows of the input: its corner colours as displayed.
    const PageRender view = render_pdf_page(in, 1, 72);
    ASSERT_TRUE(view.ok());
    const bool quarter = (rot == 90 || rot == -90 || rot == 270);
    const double sw = quarter ? kA5h : kA5w, sh = quarter ? kA5w : kA5h;
    EXPECT_NEAR(view.width_pt, sw, 0.5);
    const Corners shown = corners_at(view, 0, 0, sw, sh);
    EXPECT_NEAR(w->cw, sw, 1e-9);
    EXPECT_NEAR(w->ch, sh, 1e-9);
    const PageRender r = render_pdf_page(w->pdf_out, 1, 72);
    for (int row = 0; row < w->orow; ++row)
      for (int col = 0; col < w->ocol; ++col)
        expect_corners(corners_at(r, w->plm + col * (w->cw + w->ogx), w->pbm + row * (w->ch + w->ogy), sw, sh),
                       shown.bl, shown.br, shown.tl, shown.tr, "cell");
    EXPECT_TRUE(qpdf_check(w->pdf_out));
  }
}

TEST_F(UpsWriter, TurnedLayoutPutsShownTopLeftAtCellBottomLeft) {
  using namespace fixture_colors;
  // Two turned copies fit where one upright does: the layout turns them a quarter anticlockwise.
  FixturePage p = a5();
  sheet(2 * kA5h + 20, kA5w + 40);
  const QString in = fixture("t.pdf", {p});
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_EQ(w->pmode, "l");
  const PageRender r = render_pdf_page(w->pdf_out, 1, 72);
  expect_corners(corners_at(r, w->plm, w->pbm, kA5h, kA5w), kTopLeft, kBottomLeft, kTopRight, kBottomRight, "turned");
}

TEST_F(UpsWriter, DuplexBackSheetsMirrorAndFlip) {
  using namespace fixture_colors;
  sheet(2 * kA5w + 100, kA5h + 40);
  w->columns->setText("1");
  w->rows->setText("1");
  w->left_margin->setText("10");
  w->flip_back->setChecked(true);
  const QString in = fixture("d.pdf", {a5(), a5()});
  ASSERT_TRUE(w->write_pdf(in));
  ASSERT_EQ(pdf_page_count(w->pdf_out), 2);
  EXPECT_EQ(w->fb, "b");
  // The back sheet mirrors the block about the sheet's centre line and turns the copy.
  const PageRender back = render_pdf_page(w->pdf_out, 2, 72);
  const double x = 2 * kA5w + 100 - 10 - kA5w;
  expect_corners(corners_at(back, x, w->pbm, kA5w, kA5h), kTopRight, kTopLeft, kBottomRight, kBottomLeft, "back");
}

TEST_F(UpsWriter, OutputNamingAndReplacing) {
  const QString in = fixture("Report.PDF", {a5()});
  QFile old(dir.file("Report_ups.pdf"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_EQ(w->pdf_out, dir.file("Report_ups.pdf"));
  EXPECT_EQ(pdf_page_count(w->pdf_out), 1);
}

TEST_F(UpsWriter, UndeletableOutputStopsBeforeAnything) {
  const QString in = fixture("report.pdf", {a5()});
  // A folder of the output's name cannot be deleted as a file.
  ASSERT_TRUE(QDir(dir.path()).mkpath("report_ups.pdf/inside"));
  EXPECT_FALSE(w->write_pdf(in));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to delete existing report_ups.pdf\rI/O Error Code : "))
      << prompts.messages()[0].toStdString();
  EXPECT_TRUE(QFileInfo(dir.file("report_ups.pdf")).isDir());
  EXPECT_EQ(w->action_button->text(), "Impose Pages");
}

TEST_F(UpsWriter, UnreadableInputsLeaveNoOutput) {
  struct Case { const char* name; std::function<bool(const QString&)> make; };
  const Case cases[] = {
      {"damaged.pdf", [](const QString& p) { return write_damaged_pdf(p); }},
      {"text.pdf", [](const QString& p) { return write_not_pdf(p); }},
      {"locked.pdf", [](const QString& p) { return write_encrypted_pdf(p, "user", "owner"); }},
      {"missing.pdf", [](const QString&) { return true; }},
      {"empty.pdf", [](const QString& p) { return write_fixture(p, {}); }},
  };
  for (const auto& c : cases) {
    prompts.log.clear();
    const QString in = dir.file(c.name);
    ASSERT_TRUE(c.make(in));
    EXPECT_FALSE(w->write_pdf(in)) << c.name;
    ASSERT_EQ(prompts.messages().size(), 1) << c.name;
    const QStringList lines = prompts.messages()[0].split('\r');
    EXPECT_EQ(lines[0], QStringLiteral("Unable to open ") + c.name);
    EXPECT_EQ(lines.size(), 2) << c.name;
    EXPECT_FALSE(QFileInfo::exists(w->pdf_out)) << c.name;
  }
}

TEST_F(UpsWriter, DuplexSizeCheck) {
  // w3: the third page's width (0: as page 2); an odd last page is compared with nothing.
  struct Case { double w2; bool duplex; bool ok; double w3 = 0; };
  const Case cases[] = {{595.9, true, true}, {596.0, true, true}, {596.5, true, false}, {700, false, true},
                        {595.9, true, true, 700}};
  for (const auto& c : cases) {
    prompts.log.clear();
    FixturePage p1, p2, p3;
    p1.w = 595; p1.h = 842;
    p2.w = c.w2; p2.h = 842;
    p3.w = c.w3 > 0 ? c.w3 : c.w2; p3.h = 842;
    w->duplex->setChecked(c.duplex);
    const QString in = fixture("pair.pdf", {p1, p2, p3});
    EXPECT_EQ(w->write_pdf(in), c.ok) << c.w2;
    if (c.ok) {
      EXPECT_EQ(pdf_page_count(w->pdf_out), 3);
    } else {
      EXPECT_EQ(prompts.messages(), QStringList{"Pages 1 and 2 are of different sizes."});
      EXPECT_FALSE(QFileInfo::exists(w->pdf_out));
    }
  }
}

TEST_F(UpsWriter, LayoutStopsLeaveNoOutput) {
  // Page 3 fits no copy: the sheets of pages 1 and 2 go with the file.
  FixturePage big;
  big.w = 2000; big.h = 2000;
  w->duplex->setChecked(false);
  const QString in = fixture("stop.pdf", {a5(), a5(), big});
  EXPECT_FALSE(w->write_pdf(in));
  EXPECT_EQ(prompts.messages(), QStringList{"Sheet size is small."});
  EXPECT_FALSE(QFileInfo::exists(dir.file("stop_ups.pdf")));
  EXPECT_EQ(w->action_button->text(), "Laying out pages.");

  prompts.log.clear();
  w->fit_page->setChecked(true);
  EXPECT_FALSE(w->write_pdf(fixture("fit.pdf", {a5()})));
  EXPECT_EQ(prompts.messages(), QStringList{"Please enter the number of rows and/or columns"});
  EXPECT_FALSE(QFileInfo::exists(dir.file("fit_ups.pdf")));
}

TEST_F(UpsWriter, AutoSheetSizeAndCornerMarks) {
  FixturePage a4;
  w->columns->setText("3");
  w->rows->setText("2");
  w->auto_->setChecked(true);
  ASSERT_EQ(w->sh_wd->text(), "Auto");
  w->xg->setText("14.17");
  w->yg->setText("14.17");
  cut_marks(2.83, 2.83);
  w->opa->setChecked(true);
  w->lmark->setChecked(true);  // unticks opa
  const QString in = fixture("auto.pdf", {a4});
  ASSERT_TRUE(w->write_pdf(in)) << prompts.log.join(" | ").toStdString();
  EXPECT_NEAR(w->osx, 1825.50, 1e-9);
  EXPECT_NEAR(w->osy, 1709.27, 1e-9);
  const auto media = pdf_box(w->pdf_out, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 1825.50, 0.01);
  EXPECT_NEAR(media->height(), 1709.27, 0.01);
  EXPECT_EQ(w->total, 6);
  // L marks at the corners of the sheet the writer built (the size fields read "Auto").
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  const double s = w->s_margin->text().toDouble(), t = w->t_margin->text().toDouble();
  const double d = 2 * (w->opa_dia->text().toDouble() / 2);
  EXPECT_TRUE(has_segment(p, 1825.50 - s, 1709.27 - t, 1825.50 - s - d, 1709.27 - t, 0.02));
}

TEST_F(UpsWriter, SheetMarksInOrder) {
  const QString in = fixture("marks.pdf", {a5()});
  w->top_strip->setChecked(true);
  w->r_mark->setChecked(true);
  w->side_lay->setChecked(true);
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_TRUE(qpdf_check(w->pdf_out));
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  const double top = w->pbm + w->orow * w->ch + (w->orow - 1) * w->ogy;
  // The strip's registration cross stands centred across the sheet, 5 mm above the top row.
  EXPECT_TRUE(has_segment(p, kSra3w / 2 - 5.67, top + 14.17, kSra3w / 2 + 5.67, top + 14.17));
  // Register crosses at half the sheet's height, 3 mm (8.5) outside the block.
  EXPECT_TRUE(has_segment(p, w->plm - 8.5 - 7.08, kSra3h / 2, w->plm - 8.5 + 7.08, kSra3h / 2));
  // Side-lay gauge above the block.
  EXPECT_TRUE(has_segment(p, 11.34, w->pbm + 85.04, 11.34, w->pbm + 85.04 + 70.87));
}

TEST_F(UpsWriter, TwentyFourUpSharesOnePage) {
  FixturePage small;
  small.w = 200; small.h = 150;
  small.label = "Card";
  const QString in = fixture("cards.pdf", {small});
  sheet(4 * 200 + 60, 6 * 150 + 60);
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_EQ(w->total, 24);
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  EXPECT_EQ(p.forms, 24);
  EXPECT_EQ(std::set<std::string>(p.form_names.begin(), p.form_names.end()).size(), 1u);
  const qint64 grown = QFileInfo(w->pdf_out).size() - QFileInfo(in).size();
  EXPECT_LT(grown, 4 * 1024) << QFileInfo(w->pdf_out).size();
  EXPECT_TRUE(qpdf_check(w->pdf_out));
}

TEST_F(UpsWriter, JobDescriptionWrittenUpTheSheet) {
  const QString in = fixture("job.pdf", {a5(), a5()});
  w->job_desc->setText("[filename] [pageof]");
  w->job_desc_size->setText("10");
  ASSERT_TRUE(w->write_pdf(in));
  // Rotated text comes back one word a line.
  EXPECT_TRUE(pdf_text(w->pdf_out, 1).simplified().contains("job.pdf 1 of 2"));
  EXPECT_TRUE(pdf_text(w->pdf_out, 2).simplified().contains("job.pdf 2 of 2"));
  // Our font is embedded (the input's own page brings a reference to a standard font).
  int ours = 0;
  for (const FontInfo& f : pdf_fonts(w->pdf_out))
    if (f.type.startsWith("CID")) {
      ++ours;
      EXPECT_TRUE(f.embedded) << f.name.toStdString();
    }
  EXPECT_EQ(ours, 1);
  // The line starts 5 mm right of the block and 5 mm above its bottom, and runs upwards.
  const double right = w->plm + w->ocol * w->cw + (w->ocol - 1) * w->ogx;
  const QList<TextWord> words = pdf_words(w->pdf_out, 2);
  ASSERT_FALSE(words.isEmpty());
  double xmin = 1e9, xmax = -1e9, ymax = -1e9, ymin = 1e9;
  for (const TextWord& t : words) {
    xmin = std::min(xmin, t.xmin); xmax = std::max(xmax, t.xmax);
    ymin = std::min(ymin, t.ymin); ymax = std::max(ymax, t.ymax);
  }
  EXPECT_GT(ymax - ymin, xmax - xmin);  // taller than wide: written up the sheet
  EXPECT_NEAR(kSra3h - ymax, w->pbm + 14.17, 1.5);
  EXPECT_LE(xmax, right + 14.17 + 3);  // descenders reach past the baseline
  EXPECT_GE(xmin, right + 14.17 - 10);
}

TEST_F(UpsWriter, PlateSheetWithFrameGripperAndDescription) {
  Module1::default_plate_name = QStringList{"Press"};
  Module1::default_plate_val = QStringList{
      "Press:type:plate\rPress:pref_unit:pt\rPress:pl_wd:1000\rPress:pl_ht:1400\rPress:pl_o:60\rPress:pl_g:200"};
  w->plate_names->addItem("Press");
  w->plate_names->setCurrentIndex(1);
  EXPECT_TRUE(w->side_lay->isChecked());
  w->plate_desc->setText("[filename] [page]");
  const QString in = fixture("plate.pdf", {a5()});
  const bool ok = w->write_pdf(in);
  Module1::default_plate_name.clear();
  Module1::default_plate_val.clear();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(qpdf_check(w->pdf_out));
  const auto media = pdf_box(w->pdf_out, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 1000, 0.01);
  EXPECT_NEAR(media->height(), 1400, 0.01);
  EXPECT_DOUBLE_EQ(w->pbm, 200);  // raised to clear the gripper
  const double dx = (1000 - kSra3w) / 2, dy = 60;
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  EXPECT_TRUE(has_segment(p, dx, dy, dx + kSra3w, dy));  // the sheet's outline on the plate
  std::vector<ContentRect> patches;
  for (const auto& r : p.fills) if (std::fabs(r.w - 28.35) < 0.01) patches.push_back(r);
  ASSERT_EQ(patches.size(), 4u);
  EXPECT_NEAR(patches[0].x, dx + kSra3w / 2 - 56.69, 0.01);
  EXPECT_NEAR(patches[0].y, dy - 14.17, 0.01);
  // Copies sit in the shifted frame.
  const PageRender r = render_pdf_page(w->pdf_out, 1, 72);
  using namespace fixture_colors;
  expect_corners(corners_at(r, dx + w->plm, dy + w->pbm, kA5w, kA5h), kBottomLeft, kBottomRight, kTopLeft, kTopRight,
                 "plate");
  // The description, centred across the sheet 20 mm below it.
  EXPECT_TRUE(pdf_text(w->pdf_out, 1).contains("plate.pdf 1"));
}

TEST_F(UpsWriter, UnwritableOutputIsReported) {
  // The input's name fits the file system; with "_ups.pdf" in place of ".pdf" it no longer does.
  const QString name = QString(250, QLatin1Char('a')) + ".pdf";
  const QString in = fixture(name, {a5()});
  ASSERT_TRUE(QFileInfo::exists(in));
  EXPECT_FALSE(w->write_pdf(in));
  ASSERT_EQ(prompts.messages().size(), 1);
  const QStringList lines = prompts.messages()[0].split('\r');
  EXPECT_EQ(lines[0], "Unable to write " + QString(250, QLatin1Char('a')) + "_ups.pdf");
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // only the input
}

TEST_F(UpsWriter, MixedLayoutAddsTurnedColumn) {
  using namespace fixture_colors;
  FixturePage card;
  card.w = 250; card.h = 160;
  w->sh_wd->setText("1000"); w->sh_ht->setText("1400");
  w->prt_wd->setText("960"); w->prt_ht->setText("1350");
  w->xg->setText("4"); w->yg->setText("6");
  w->mixed->setChecked(true);
  EXPECT_FALSE(w->auto_rotate->isChecked());
  cut_marks(5, 2);
  const QString in = fixture("mixed.pdf", {card});
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_EQ(w->total, 29);
  EXPECT_DOUBLE_EQ(w->plm, 38);  // block and extra column centred together
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  EXPECT_EQ(p.forms, 29);
  // The extra column: one gap after the block, centred on the sheet's height, copies turned.
  const double x = 38 + 3 * 250 + 2 * 4 + 6, y = (1400 - 5 * 250 - 4 * 4) / 2.0;
  const PageRender r = render_pdf_page(w->pdf_out, 1, 72);
  expect_corners(corners_at(r, x, y, 160, 250, 8), kTopLeft, kBottomLeft, kTopRight, kBottomRight, "extra");
  // Its outer side carries marks; the side facing the block does not.
  EXPECT_TRUE(has_segment(p, x + 160 + 2, y, x + 160 + 7, y));
  EXPECT_FALSE(has_segment(p, x - 2, y, x - 7, y));
  EXPECT_TRUE(qpdf_check(w->pdf_out));
}

TEST_F(UpsWriter, MixedBesideTurnedBlockKeepsExtraCopiesInTheirCells) {
  using namespace fixture_colors;
  // A script step may tick Auto Rotate after Mixed Layout: the block turns, and the row left over
  // above it holds upright cells, 400 wide and 260 high.
  FixturePage card;
  card.w = 400; card.h = 260;
  sheet(1100, 1550);
  w->mixed->setChecked(true);
  w->auto_rotate->setChecked(true);
  w->duplex->setChecked(true);
  w->flip_back->setChecked(true);
  const QString in = fixture("turnedmix.pdf", {card, card});
  ASSERT_TRUE(w->write_pdf(in));
  EXPECT_EQ(w->pmode, "l");
  EXPECT_EQ(w->aocol, 2);
  EXPECT_EQ(w->aorow, 1);
  EXPECT_EQ(w->total, 14);
  const double y = w->pbm + 3 * 400, left = (1100 - 2 * 400) / 2.0;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const PageRender r = render_pdf_page(w->pdf_out, page, 72);
    for (int k = 0; k < 2; ++k) {
      const Corners c = corners_at(r, left + k * 400, y, 400, 260, 8);
      if (page == 1)
        expect_corners(c, kBottomLeft, kBottomRight, kTopLeft, kTopRight, "extra upright");
      else  // an even page with Flip Back Side: half turned, as the upright copies of a block are
        expect_corners(c, kTopRight, kTopLeft, kBottomRight, kBottomLeft, "extra flipped");
    }
    // Nothing of a copy stands above the extra row.
    EXPECT_TRUE(color_near(r.at(left + 130, y + 260 + 40), QColor(255, 255, 255)));
  }
  EXPECT_TRUE(qpdf_check(w->pdf_out));
}

TEST_F(UpsWriter, PlateInMillimetresToTheHundredth) {
  // A 1030 × 790 mm plate, 20 mm offset, 400 mm gripper, and a 1000 × 700 mm sheet.
  Module1::pref_unit = "mm";
  Module1::default_plate_name = QStringList{"Big"};
  Module1::default_plate_val = QStringList{
      "Big:type:plate\rBig:pref_unit:mm\rBig:pl_wd:1030\rBig:pl_ht:790\rBig:pl_o:20\rBig:pl_g:400"};
  w->plate_names->addItem("Big");
  w->plate_names->setCurrentIndex(1);
  sheet(1000, 700);
  const QString in = fixture("bigplate.pdf", {a5()});
  const bool ok = w->write_pdf(in);
  Module1::default_plate_name.clear();
  Module1::default_plate_val.clear();
  ASSERT_TRUE(ok) << prompts.log.join(" | ").toStdString();
  const auto media = pdf_box(w->pdf_out, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 2919.69, 1e-6);
  EXPECT_NEAR(media->height(), 2239.37, 1e-6);
  EXPECT_DOUBLE_EQ(w->pbm, 1133.86);  // the gripper, in points to two decimals
  const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
  EXPECT_TRUE(has_segment(p, 42.52, 56.69, 42.52 + 2834.65, 56.69, 1e-6));  // the sheet's outline
}

TEST_F(UpsWriter, A5TwoByTwoOnA3ByTheTolerance) {
  // Two A5 heights (1190.56) exceed A3 (1190.55): the copies fit through the size tolerance. Cut
  // marks whose length and offset sum to 0 take no room, so the block stays 2 × 2.
  Module1::pref_unit = "mm";
  w->sh_wd->setText("297");
  w->sh_ht->setText("420");
  w->prt_wd->setText("297");
  w->prt_ht->setText("420");
  cut_marks(3, -3);
  // A copy turned a quarter anticlockwise shows the page's top left at the cell's bottom left.
  auto quarter = [](const Corners& c) { return Corners{c.tl, c.bl, c.tr, c.br}; };
  auto half = [](const Corners& c) { return Corners{c.tr, c.tl, c.br, c.bl}; };
  struct Case { std::optional<int> rotate; bool head; };
  const Case cases[] = {{std::nullopt, false}, {std::nullopt, true}, {90, false}, {90, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rotate " << c.rotate.value_or(0) << " head " << c.head);
    w->head->setChecked(c.head);
    const QString in = fixture(QStringLiteral("a3_%1.pdf").arg(++n), {a5(c.rotate)});
    ASSERT_TRUE(w->write_pdf(in)) << prompts.log.join(" | ").toStdString();
    ASSERT_EQ(w->ocol, 2);
    ASSERT_EQ(w->orow, 2);
    const bool turned = c.rotate.has_value();
    EXPECT_EQ(w->pmode, turned ? "l" : "p");
    const PageRender view = render_pdf_page(in, 1, 72);
    const double sw = turned ? kA5h : kA5w, sh = turned ? kA5w : kA5h;
    const Corners shown = corners_at(view, 0, 0, sw, sh);
    const PageRender r = render_pdf_page(w->pdf_out, 1, 72);
    for (int row = 1; row <= 2; ++row)
      for (int col = 1; col <= 2; ++col) {
        Corners want = turned ? quarter(shown) : shown;
        if (c.head && (turned ? col : row) == 2) want = half(want);
        const double x = w->plm + (col - 1) * w->cw, y = w->pbm + (row - 1) * w->ch;
        expect_corners(corners_at(r, x, y, w->cw, w->ch), want.bl, want.br, want.tl, want.tr,
                       "cell " + std::to_string(col) + "," + std::to_string(row));
      }
    // The lower-left mark: on the bottom trim line, from 3 mm inside the cell back to its edge.
    const ContentPaint p = read_content(pdf_page_content(w->pdf_out, 1));
    EXPECT_TRUE(has_segment(p, w->plm + 8.5, w->pbm, w->plm, w->pbm));
    EXPECT_TRUE(has_segment(p, w->plm, w->pbm + 8.5, w->plm, w->pbm));
    EXPECT_TRUE(qpdf_check(w->pdf_out));
  }
}

TEST_F(UpsWriter, LayoutFieldsReadInThePreferredUnitWithoutSign) {
  // Millimetres: a margin typed as −5 counts as 5 mm (14.17), a gutter of −2 as 2 mm (5.67).
  Module1::pref_unit = "mm";
  w->sh_wd->setText("320");
  w->sh_ht->setText("450");
  w->prt_wd->setText("310");
  w->prt_ht->setText("440");
  w->left_margin->setText("-5");
  w->bottom_margin->setText("10");
  w->xg->setText("-2");
  w->yg->setText("3");
  const QString in = fixture("fields.pdf", {a5()});
  ASSERT_TRUE(w->write_pdf(in)) << prompts.log.join(" | ").toStdString();
  EXPECT_EQ(w->pmode, "p");
  EXPECT_DOUBLE_EQ(w->plm, 14.17);
  EXPECT_DOUBLE_EQ(w->pbm, 28.35);
  EXPECT_DOUBLE_EQ(w->ogx, 5.67);
  EXPECT_DOUBLE_EQ(w->ogy, 8.5);
  EXPECT_DOUBLE_EQ(w->osx, 907.09);
  EXPECT_DOUBLE_EQ(w->opx, 878.74 + 1.0);
}

TEST_F(UpsWriter, SheetMarksBeforeCopiesCornerMarksAndPatchesAfter) {
  // The sheet's own marks lie under the copies; each cell's cut marks follow that cell; OPA
  // targets, patches and the plate description lie over the copies.
  const QString in = fixture("order.pdf", {a5()});
  w->job_color_picker->setCurrentIndex(w->job_color_picker->findText("Cyan"));
  w->sheet_outline->setChecked(true);
  w->sheet_centre->setChecked(true);
  w->r_mark->setChecked(true);
  w->top_strip->setChecked(true);
  w->side_lay->setChecked(true);
  w->job_desc->setText("Job");
  ASSERT_TRUE(w->write_pdf(in));
  QByteArray c = pdf_page_content(w->pdf_out, 1);
  const qsizetype first_copy = c.indexOf(" Do");
  ASSERT_GT(first_copy, 0);
  for (const char* op : {" re\n", "\nS\n", "\nf\n", "BT"}) {
    EXPECT_GE(c.indexOf(op), 0) << op;
    EXPECT_LT(c.lastIndexOf(op), first_copy) << op;
  }

  for (auto* box : {w->sheet_outline, w->sheet_centre, w->r_mark, w->top_strip, w->side_lay}) box->setChecked(false);
  w->job_color_picker->setCurrentIndex(0);
  w->job_desc->clear();
  cut_marks(8.5, 8.5);
  w->opa->setChecked(true);
  w->plate_desc->setText("Plate");
  ASSERT_TRUE(w->write_pdf(in));
  c = pdf_page_content(w->pdf_out, 1);
  const qsizetype last_copy = c.lastIndexOf(" Do");
  ASSERT_GT(last_copy, 0);
  EXPECT_GT(c.indexOf("BT"), last_copy);
  EXPECT_GT(c.indexOf(" re\n"), last_copy);
  EXPECT_GT(c.indexOf("0 0 0 0 k"), last_copy);
  // Between two copies stand the first copy's cut marks.
  for (qsizetype at = c.indexOf(" Do"), next; (next = c.indexOf(" Do", at + 1)) > 0; at = next) {
    const qsizetype marks = c.indexOf("\nS\n", at);
    EXPECT_GT(marks, at);
    EXPECT_LT(marks, next);
  }
}
