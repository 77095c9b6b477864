// The work-and-turn and work-and-tumble writers run end to end on generated pages: which page
// lands in which cell and which way up, as a printer sees it (render and sample), the refusals
// that leave no output behind, and where the marks stand.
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

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>

namespace {

enum class Writer { Turn, Tumble };

const char* name(Writer w) { return w == Writer::Turn ? "turn" : "tumble"; }

// The page's identity: a grey square at its centre, one grey level per page (pages 1 to 8).
int id_level(int page) { return 30 + 28 * (page - 1); }

QColor id_grey(int page) { return QColor(id_level(page), id_level(page), id_level(page)); }

FixturePage labelled_page(int page, double w, double h, int rotate = 0) {
  FixturePage p;
  p.w = w;
  p.h = h;
  if (rotate != 0) p.rotate = rotate;
  p.label = QStringLiteral("P%1").arg(page);
  p.marker_size = 20;
  const double g = id_level(page) / 255.0;
  p.content = QStringLiteral("%1 g %2 %3 40 40 re f")
                  .arg(g, 0, 'f', 4)
                  .arg(w / 2 - 20, 0, 'f', 2)
                  .arg(h / 2 - 20, 0, 'f', 2)
                  .toStdString();
  return p;
}

// Pages 200 x 300 as shown. Page 3 is a landscape box shown upright by /Rotate 90, page 4 the
// same by /Rotate -90 (which must turn, not stretch).
std::vector<FixturePage> four_pages() {
  return {labelled_page(1, 200, 300), labelled_page(2, 200, 300), labelled_page(3, 300, 200, 90),
          labelled_page(4, 300, 200, -90)};
}

class TurnWriterTest : public testing::Test {
protected:
  void SetUp() override {
    Module1::pdfo = &lib;
    Module1::pref_unit = "pt";
    Module1::size_tol = 1.0;
    Module1::default_font = "Helvetica";
    u = ups::instance();
    u->Event_Open();
    reset_controls();
  }
  void TearDown() override {
    delete u;
    Module1::pdfo = nullptr;
  }

  // Every option the writers read, set to a plain job on a 420 x 620 sheet.
  void reset_controls() {
    u->turn->setChecked(false);
    u->tumble->setChecked(false);
    u->auto_->setChecked(false);
    u->fit_page->setChecked(false);
    u->percent->setChecked(false);
    u->auto_rotate->setChecked(true);
    for (QLineEdit* f : {static_cast<QLineEdit*>(u->xg), static_cast<QLineEdit*>(u->yg)}) f->setText("0");
    u->sh_wd->setText("420");
    u->sh_ht->setText("620");
    u->prt_wd->setText("420");
    u->prt_ht->setText("620");
    for (QLineEdit* f : {u->columns, u->rows, u->scale_x, u->scale_y}) f->setText("");
    u->left_margin->setText("");
    u->bottom_margin->setText("");
    u->cut_marks->setChecked(false);
    u->bleed->setText("0");
    u->bleed_length->setText("10");
    u->bleed_offset->setText("3");
    u->fill_blanks->setChecked(false);
    u->head->setChecked(false);
    u->flip_back->setChecked(false);
    u->opa->setChecked(false);
    u->lmark->setChecked(false);
    u->plate_names->setCurrentIndex(0);
    u->job_color_picker->setCurrentIndex(0);
    u->sheet_outline->setChecked(false);
    u->sheet_centre->setChecked(false);
    u->r_mark->setChecked(false);
    u->r_offset->setText("10");
    u->top_strip->setChecked(false);
    u->side_lay->setChecked(false);
    u->job_desc->setText("");
    u->job_desc_size->setText("10");
    u->plate_desc->setText("");
    u->cut_mark_color->setText("0 0 0 1");
  }

  bool run(Writer w, const QString& input) {
    return w == Writer::Turn ? u->write_turn(input) : u->write_tumble(input);
  }

  PdfLib lib;
  ups* u = nullptr;
  TestDir dir;
  ScriptedPrompter prompts;
};

// Corners of a cell counter-clockwise from the lower left, and the markers of a page's corners in
// the same order.
const std::array<QColor, 4> kMarkers = {fixture_colors::kBottomLeft, fixture_colors::kBottomRight,
                                        fixture_colors::kTopRight, fixture_colors::kTopLeft};

// The /Rotate of each page of four_pages(): its markers are drawn before the viewer's turn.
int page_rotate_of(int page) { return page == 3 ? 90 : page == 4 ? 270 : 0; }

// Which page each cell shows and its net counter-clockwise turn, checked on the render: the
// centre grey names the page; the four corner markers give the turn. `rotate` is the page's own
// clockwise /Rotate, which the writer shows as a viewer does.
void expect_cell(const PageRender& r, double x, double y, double cw, double ch, int page, int turn,
                 int rotate = 0) {
  SCOPED_TRACE(testing::Message() << "cell at " << x << "," << y << " page " << page << " turn " << turn);
  EXPECT_TRUE(color_near(r.at(x + cw / 2, y + ch / 2), id_grey(page), 12)) << r.at(x + cw / 2, y + ch / 2).name().toStdString();
  const double in = 6;
  const std::array<std::pair<double, double>, 4> corners = {
      std::pair{x + in, y + in}, {x + cw - in, y + in}, {x + cw - in, y + ch - in}, {x + in, y + ch - in}};
  for (int i = 0; i < 4; ++i) {
    const int lands = ((i + (turn - rotate) / 90) % 4 + 4) % 4;
    const QColor seen = r.at(corners[lands].first, corners[lands].second);
    EXPECT_TRUE(color_near(seen, kMarkers[i], 40)) << "marker " << i << " at corner " << lands << " is "
                                                  << seen.name().toStdString();
  }
}

bool blank_cell(const PageRender& r, double x, double y, double cw, double ch) {
  return color_near(r.at(x + cw / 2, y + ch / 2), Qt::white, 8) && color_near(r.at(x + 6, y + 6), Qt::white, 8);
}

} // namespace

// Writer x layout x Head-Head x Flip Back: fronts and backs of 4 pages on one 2 x 2 sheet.
TEST_F(TurnWriterTest, FrontsAndBacksLandTheRightWayUp) {
  struct Case {
    Writer writer;
    bool turned;  // landscape sheet: the turned layout holds more cells
    bool head, flip;
    int front, back;  // net turns from the writers' turn table
  } cases[] = {
      {Writer::Turn, false, false, false, 0, 0},     {Writer::Turn, false, false, true, 0, 180},
      {Writer::Turn, false, true, false, 0, 0},      {Writer::Turn, false, true, true, 0, 180},
      {Writer::Turn, true, false, false, 90, 270},   {Writer::Turn, true, false, true, 90, 90},
      {Writer::Turn, true, true, false, 270, 90},    {Writer::Turn, true, true, true, 270, 270},
      {Writer::Tumble, false, false, false, 0, 180}, {Writer::Tumble, false, false, true, 0, 0},
      {Writer::Tumble, false, true, false, 0, 180},  {Writer::Tumble, false, true, true, 0, 0},
      {Writer::Tumble, true, false, false, 90, 90},  {Writer::Tumble, true, false, true, 90, 270},
      {Writer::Tumble, true, true, false, 90, 90},   {Writer::Tumble, true, true, true, 90, 270},
  };
  const QString input = dir.file("Leaflet.pdf");
  ASSERT_TRUE(write_fixture(input, four_pages()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << name(c.writer) << (c.turned ? " turned" : " upright") << " head " << c.head
                                    << " flip " << c.flip);
    reset_controls();
    if (c.turned) {
      u->sh_wd->setText("620");
      u->sh_ht->setText("420");
      u->prt_wd->setText("620");
      u->prt_ht->setText("420");
    }
    u->head->setChecked(c.head);
    u->flip_back->setChecked(c.flip);
    ASSERT_TRUE(run(c.writer, input)) << prompts.messages().join("|").toStdString();
    EXPECT_EQ(u->pdf_out, dir.file("Leaflet_ups.pdf"));
    EXPECT_EQ(u->ocol, 2);
    EXPECT_EQ(u->orow, 2);
    EXPECT_EQ(u->pmode, c.turned ? "L" : "P");
    EXPECT_EQ(u->action_button->text(), c.writer == Writer::Turn ? "Writing PDF." : "Writing PDF");
    EXPECT_TRUE(u->progress->isHidden());
    ASSERT_EQ(pdf_page_count(u->pdf_out), 1);
    EXPECT_TRUE(qpdf_check(u->pdf_out));

    const PageRender r = render_pdf_page(u->pdf_out, 1, 72);
    ASSERT_TRUE(r.ok());
    const double cw = c.turned ? 300 : 200, ch = c.turned ? 200 : 300;
    // Pages per cell (column, row from the lower left): turn pairs along rows, tumble along columns.
    const int page_at[2][2] = {{1, c.writer == Writer::Turn ? 3 : 2}, {c.writer == Writer::Turn ? 2 : 3, 4}};
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) {
        const bool back = c.writer == Writer::Turn ? col == 1 : row == 1;
        const int page = page_at[col][row];
        // The block is centred with 10 points to spare on every side.
        expect_cell(r, 10 + col * cw, 10 + row * ch, cw, ch, page, back ? c.back : c.front, page_rotate_of(page));
      }
  }
  EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("|").toStdString();
}

// 6 pages on 2 x 2: the second sheet carries pages 5 and 6 in its first pair group and leaves
// the other blank, or repeats pages 1 and 2 with Fill Blanks.
TEST_F(TurnWriterTest, LastSheetBlankOrFilled) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 6; ++k) pages.push_back(labelled_page(k, 200, 300));
  const QString input = dir.file("six.pdf");
  ASSERT_TRUE(write_fixture(input, pages));
  for (Writer w : {Writer::Turn, Writer::Tumble})
    for (bool fill : {false, true}) {
      SCOPED_TRACE(testing::Message() << name(w) << " fill " << fill);
      reset_controls();
      u->fill_blanks->setChecked(fill);
      ASSERT_TRUE(run(w, input));
      ASSERT_EQ(pdf_page_count(u->pdf_out), 2);
      EXPECT_EQ(u->ipage, (QStringList{"1 2 3 4", "5 6 7 8"}));
      const PageRender r = render_pdf_page(u->pdf_out, 2, 72);
      // Second pair group: the top row (turn) or the right column (tumble).
      const double gx = w == Writer::Turn ? 10 : 210, gy = w == Writer::Turn ? 310 : 10;
      const double bx = w == Writer::Turn ? 210 : 10, by = w == Writer::Turn ? 10 : 310;
      if (fill) {
        expect_cell(r, gx, gy, 200, 300, 1, 0);
      } else {
        EXPECT_TRUE(blank_cell(r, gx, gy, 200, 300));
        EXPECT_TRUE(blank_cell(r, 210, 310, 200, 300));
      }
      expect_cell(r, 10, 10, 200, 300, 5, 0);
      expect_cell(r, bx, by, 200, 300, 6, w == Writer::Tumble ? 180 : 0);
    }
}

// Refusals: the message, false, and no output of the name left (an older one is gone as well).
TEST_F(TurnWriterTest, RefusalsLeaveNoOutput) {
  struct Case {
    const char* what;
    Writer writer;
    std::vector<FixturePage> pages;
    const char* sheet_w;  // nullptr: the default sheet
    QString message;
  };
  auto wide = [](int page, double extra) { return labelled_page(page, 200 + extra, 300); };
  const std::vector<Case> cases = {
      {"odd count", Writer::Turn, {wide(1, 0), wide(2, 0), wide(3, 0)}, nullptr, "Page count is not even."},
      {"size", Writer::Tumble, {wide(1, 0), wide(2, 0), wide(3, 1.01), wide(4, 0)}, nullptr,
       "Pages 1 and 3 are of different sizes."},
      {"turn sheet", Writer::Turn, {wide(1, 0), wide(2, 0)}, "300",
       "Cannot impose for Work and Turn on this sheet size."},
      {"tumble sheet", Writer::Tumble, {wide(1, 0), wide(2, 0)}, "100",
       "Cannot impose for Work and Tumble on this sheet size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_controls();
    u->auto_rotate->setChecked(false);
    if (c.sheet_w) {
      u->sh_wd->setText(c.sheet_w);
      u->prt_wd->setText(c.sheet_w);
    }
    const QString input = dir.file("job.pdf");
    ASSERT_TRUE(write_fixture(input, c.pages));
    QFile old(dir.file("job_ups.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older output");
    old.close();
    prompts.log.clear();
    EXPECT_FALSE(run(c.writer, input));
    EXPECT_EQ(prompts.messages(), QStringList{c.message});
    EXPECT_FALSE(QFile::exists(dir.file("job_ups.pdf")));
  }
}

TEST_F(TurnWriterTest, ToleranceBlockedOutputAndUnreadableInputs) {
  const QString input = dir.file("tol.pdf");
  ASSERT_TRUE(write_fixture(input, {labelled_page(1, 200, 300), labelled_page(2, 201, 299)}));
  EXPECT_TRUE(run(Writer::Turn, input)) << prompts.messages().join("|").toStdString();

  // An output name taken by a folder: refused with the file system's error code, folder kept.
  ASSERT_TRUE(QFile::remove(dir.file("tol_ups.pdf")));
  ASSERT_TRUE(QDir(dir.path()).mkpath("tol_ups.pdf/inside"));
  prompts.log.clear();
  EXPECT_FALSE(run(Writer::Turn, input));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to delete existing tol_ups.pdf\rI/O Error Code : "))
      << prompts.messages()[0].toStdString();
  EXPECT_NE(prompts.messages()[0].section(": ", 1).toInt(), 0);
  EXPECT_TRUE(QDir(dir.file("tol_ups.pdf/inside")).exists());

  const QString broken = dir.file("broken.pdf");
  ASSERT_TRUE(write_damaged_pdf(broken));
  prompts.log.clear();
  EXPECT_FALSE(run(Writer::Tumble, broken));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open broken.pdf\r")) << prompts.messages()[0].toStdString();
  EXPECT_FALSE(QFile::exists(dir.file("broken_ups.pdf")));

  // No pages: refused the same way, never laid out from an earlier file's sizes.
  const QString empty = dir.file("empty.pdf");
  ASSERT_TRUE(write_fixture(empty, {}));
  prompts.log.clear();
  EXPECT_FALSE(run(Writer::Turn, empty));
  EXPECT_EQ(prompts.messages(), QStringList{"Unable to open empty.pdf\rThe file has no pages."});
  EXPECT_FALSE(QFile::exists(dir.file("empty_ups.pdf")));
}

// Cut marks at the cell corners, register marks beside the block at half the sheet's height,
// and the job description in the writer's size.
TEST_F(TurnWriterTest, MarksWhereThePartsPutThem) {
  const QString input = dir.file("marks.pdf");
  ASSERT_TRUE(write_fixture(input, four_pages()));
  for (Writer w : {Writer::Turn, Writer::Tumble}) {
    SCOPED_TRACE(name(w));
    reset_controls();
    u->sh_wd->setText("520");
    u->sh_ht->setText("720");
    u->prt_wd->setText("520");
    u->prt_ht->setText("720");
    u->xg->setText("20");
    u->yg->setText("20");
    u->cut_marks->setChecked(true);  // bleed 0, length 10, offset 3: 13 points of room each side
    u->r_mark->setChecked(true);     // offset 10
    u->job_color_picker->setCurrentIndex(1);  // "Black"
    u->sheet_centre->setChecked(true);
    u->top_strip->setChecked(true);
    ASSERT_TRUE(run(w, input)) << prompts.messages().join("|").toStdString();
    ASSERT_EQ(u->ocol, 2);
    ASSERT_EQ(u->orow, 2);
    // Block 420 x 620 centred on 520 x 720: cells at x 50 / 270, y 50 / 370.
    EXPECT_DOUBLE_EQ(u->plm, 50);
    EXPECT_DOUBLE_EQ(u->pbm, 50);
    EXPECT_TRUE(qpdf_check(u->pdf_out));
    const PageRender r = render_pdf_page(u->pdf_out, 1, 288);
    auto dark = [&](double x, double y) { return r.at(x, y).lightness() < 200; };
    // Lower left cell: marks 3 to 13 points left of its left edge at its bottom and top, and
    // 3 to 13 below its bottom edge at its left and right.
    EXPECT_TRUE(dark(50 - 8, 50));
    EXPECT_TRUE(dark(50 - 8, 350));
    EXPECT_TRUE(dark(50, 50 - 8));
    EXPECT_TRUE(dark(250, 50 - 8));
    EXPECT_FALSE(dark(50 - 8, 200));   // no mark between the corners
    EXPECT_FALSE(dark(50 - 1.5, 50));  // the offset keeps the mark clear of the cell
    // Top right cell: marks right of its right edge and above its top edge.
    EXPECT_TRUE(dark(470 + 8, 670));
    EXPECT_TRUE(dark(470, 670 + 8));
    // Register marks: centres at (plm - 10, 360) and (right edge + 10, 360), crosses 14.16 long.
    for (double cx : {40.0, 480.0}) {
      EXPECT_TRUE(dark(cx, 360));
      EXPECT_TRUE(dark(cx + 6.5, 360));
      EXPECT_TRUE(dark(cx, 360 - 6.5));
      EXPECT_FALSE(dark(cx + 6.5, 360 + 6.5));
    }
    // Job colour bar 5 mm wide along the right edge, centre line in the middle gutter, colour
    // strip 5 mm above the block with its first square 5 mm right of the middle.
    EXPECT_TRUE(dark(520 - 7, 20));
    EXPECT_FALSE(dark(520 - 16, 20));
    EXPECT_TRUE(dark(260, 20));
    EXPECT_FALSE(dark(262, 20));
    EXPECT_TRUE(r.at(260 + 19.8, 670 + 14.17) != QColor(Qt::white));
    EXPECT_TRUE(r.at(260 + 19.8, 670 + 14.17 + 8) == QColor(Qt::white));
  }
}

TEST_F(TurnWriterTest, JobDescriptionSizeDiffersBetweenWriters) {
  const QString input = dir.file("Leaflet.pdf");
  ASSERT_TRUE(write_fixture(input, four_pages()));
  for (Writer w : {Writer::Turn, Writer::Tumble}) {
    SCOPED_TRACE(name(w));
    reset_controls();
    u->sh_wd->setText("520");
    u->prt_wd->setText("520");
    u->job_desc->setText("[filename] [pageof]");
    u->job_desc_size->setText("20");
    ASSERT_TRUE(run(w, input));
    // The input's labels use the unembedded standard Helvetica; the writer's own text is embedded.
    int own_fonts = 0;
    for (const FontInfo& f : pdf_fonts(u->pdf_out)) {
      if (f.name == "Helvetica") continue;
      ++own_fonts;
      EXPECT_TRUE(f.embedded) << f.name.toStdString();
    }
    EXPECT_GE(own_fonts, 1);
    const QString text = pdf_text(u->pdf_out, 1);
    EXPECT_TRUE(text.simplified().contains("Leaflet.pdf 1 of 1")) << text.toStdString();
    // Written up the sheet 5 mm right of the block (right edge 460): its width across the sheet
    // is the font's height, which follows the size.
    const QList<TextWord> words = pdf_words(u->pdf_out, 1);
    auto it = std::find_if(words.begin(), words.end(), [](const TextWord& t) { return t.text == "Leaflet.pdf"; });
    ASSERT_NE(it, words.end());
    EXPECT_GT(it->xmin, 460 + 14.17 - 20 - 1);
    EXPECT_LT(it->xmax, 460 + 14.17 + 8);
    const double across = it->xmax - it->xmin;
    if (w == Writer::Turn)
      EXPECT_GT(across, 16);
    else
      EXPECT_LT(across, 13);
  }
}

// On a plate the page is the plate, the sheet sits centred across it above the plate offset,
// and only work and turn keeps its bottom margin clear of the gripper.
TEST_F(TurnWriterTest, OnAPlateOnlyTurnClearsTheGripper) {
  const QString input = dir.file("plate.pdf");
  ASSERT_TRUE(write_fixture(input, four_pages()));
  u->plate_names->addItem("Test plate");
  for (Writer w : {Writer::Turn, Writer::Tumble}) {
    SCOPED_TRACE(name(w));
    reset_controls();
    u->plate_names->setCurrentIndex(1);
    u->pl_x = 600;
    u->pl_y = 800;
    u->pl_o = 80;  // room for the description 20 mm below the sheet
    u->pl_g = 100;
    u->plate_desc->setEnabled(true);
    u->plate_desc->setText("Plate [pageof]");
    ASSERT_TRUE(run(w, input)) << prompts.messages().join("|").toStdString();
    const auto media = pdf_box(u->pdf_out, 1, "/MediaBox");
    ASSERT_TRUE(media.has_value());
    EXPECT_DOUBLE_EQ(media->width(), 600);
    EXPECT_DOUBLE_EQ(media->height(), 800);
    EXPECT_DOUBLE_EQ(u->pbm, w == Writer::Turn ? 100 : 10);
    const PageRender r = render_pdf_page(u->pdf_out, 1, 72);
    expect_cell(r, 90 + 10, 80 + u->pbm, 200, 300, 1, 0);
    EXPECT_TRUE(pdf_text(u->pdf_out, 1).simplified().contains("Plate 1 of 1"));
    EXPECT_TRUE(qpdf_check(u->pdf_out));
  }
}

// A pair group longer than one pair: the fronts run from the outside in, each back in the mirror
// cell of its front (a row of 4 for work and turn, a column of 4 for work and tumble), 8 pages on
// two sheets.
TEST_F(TurnWriterTest, BacksStandInTheMirrorCellOfALongPairGroup) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 8; ++k) pages.push_back(labelled_page(k, 200, 300));
  const QString input = dir.file("long.pdf");
  ASSERT_TRUE(write_fixture(input, pages));
  for (Writer w : {Writer::Turn, Writer::Tumble})
    for (bool flip : {false, true}) {
      SCOPED_TRACE(testing::Message() << name(w) << " flip " << flip);
      reset_controls();
      u->auto_rotate->setChecked(false);
      const QString sw = w == Writer::Turn ? "820" : "220", sh = w == Writer::Turn ? "320" : "1220";
      u->sh_wd->setText(sw);
      u->prt_wd->setText(sw);
      u->sh_ht->setText(sh);
      u->prt_ht->setText(sh);
      u->flip_back->setChecked(flip);
      ASSERT_TRUE(run(w, input)) << prompts.messages().join("|").toStdString();
      ASSERT_EQ(u->ocol, w == Writer::Turn ? 4 : 1);
      ASSERT_EQ(u->orow, w == Writer::Turn ? 1 : 4);
      EXPECT_EQ(u->ipage, (QStringList{"1 3 4 2", "5 7 8 6"}));
      ASSERT_EQ(pdf_page_count(u->pdf_out), 2);
      const int order[2][4] = {{1, 3, 4, 2}, {5, 7, 8, 6}};
      for (int sheet = 0; sheet < 2; ++sheet) {
        const PageRender r = render_pdf_page(u->pdf_out, sheet + 1, 72);
        ASSERT_TRUE(r.ok());
        for (int i = 0; i < 4; ++i) {
          // Cells 3 and 4 of the group are the backs: upside down in work and tumble, and with
          // Flip Back Side turned half round from there.
          const bool back = i >= 2;
          const int turn = back ? ((w == Writer::Tumble ? 180 : 0) + (flip ? 180 : 0)) % 360 : 0;
          const double x = w == Writer::Turn ? 10 + 200 * i : 10, y = w == Writer::Turn ? 10 : 10 + 300 * i;
          expect_cell(r, x, y, 200, 300, order[sheet][i], turn);
        }
      }
    }
}

// Three sheets: the bar counts the sheet passes 0, 1 and 2 out of 2, then hides at 0.
TEST_F(TurnWriterTest, ProgressCountsTheSheets) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 12; ++k) pages.push_back(labelled_page(k % 8 + 1, 200, 300));
  const QString input = dir.file("twelve.pdf");
  ASSERT_TRUE(write_fixture(input, pages));
  for (Writer w : {Writer::Turn, Writer::Tumble}) {
    SCOPED_TRACE(name(w));
    reset_controls();
    u->progress->setRange(0, 100);
    u->progress->setValue(50);
    QList<std::pair<int, int>> seen;  // value and maximum at every change of the value
    const auto c = QObject::connect(u->progress, &QProgressBar::valueChanged,
                                    [&](int v) { seen.append({v, u->progress->maximum()}); });
    ASSERT_TRUE(run(w, input)) << prompts.messages().join("|").toStdString();
    QObject::disconnect(c);
    ASSERT_EQ(u->ipage.size(), 3);
    // While sizes are read the maximum is the page count; during the passes the highest sheet index.
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen[0], (std::pair<int, int>{0, 12}));
    EXPECT_TRUE(seen.contains(std::pair<int, int>{1, 2}));
    EXPECT_TRUE(seen.contains(std::pair<int, int>{2, 2}));
    EXPECT_EQ(seen.last().first, 0);
    for (const auto& v : seen) EXPECT_TRUE(v.second == 12 || v.second == 2 || v.first == 0) << v.first << "/" << v.second;
    EXPECT_EQ(u->progress->value(), 0);
    EXPECT_TRUE(u->progress->isHidden());
  }
}
