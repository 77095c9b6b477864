// The single-copy writer and job driver end to end: the window's controls set as a user would,
// generated inputs imposed, and the output looked at as a printer would.
#include "single_copy_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/frame/drop_button.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"
#include "support/content_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointF>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <set>

namespace {

const double kA5w = 419.53, kA5h = 595.28;

class SingleCopyWriter : public SingleCopyTest {
protected:
  void SetUp() override {
    SingleCopyTest::SetUp();
    if (single_copy* old = single_copy::existing()) delete old;
    Module1::pref_unit = "pt";
    w = open();
    w->cut_marks->setChecked(false);
    w->duplex->setChecked(false);
  }
  void sheet(double sw, double sh) {
    for (measure* f : {w->sh_wd, w->prt_wd}) f->setText(QString::number(sw));
    for (measure* f : {w->sh_ht, w->prt_ht}) f->setText(QString::number(sh));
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
  bool impose(const QString& in) {
    w->pdf_in = in;
    return w->write_pdf();
  }

  single_copy* w = nullptr;
};

struct Corners {
  QColor bl, br, tl, tr;
};

// The corners of a shown page after Module1::page_rotate turns it by `turn` degrees (anticlockwise).
Corners turned(const Corners& c, int turn) {
  switch (((-turn % 360) + 360) % 360) {
    case 90: return {c.br, c.tr, c.bl, c.tl};
    case 180: return {c.tr, c.tl, c.br, c.bl};
    case 270: return {c.tl, c.bl, c.tr, c.br};
    default: return c;
  }
}

Corners corners_at(const PageRender& r, double x, double y, double cw, double ch, double m) {
  return {r.at(x + m, y + m), r.at(x + cw - m, y + m), r.at(x + m, y + ch - m), r.at(x + cw - m, y + ch - m)};
}

QString corner_text(const Corners& c) {
  return QStringList{c.bl.name(), c.br.name(), c.tl.name(), c.tr.name()}.join(' ');
}

bool near_all(const Corners& a, const Corners& b) {
  return color_near(a.bl, b.bl) && color_near(a.br, b.br) && color_near(a.tl, b.tl) && color_near(a.tr, b.tr);
}

}  // namespace

TEST_F(SingleCopyWriter, EveryCellShowsItsPageAsAViewerDoesTurnedByTheTable) {
  using namespace fixture_colors;
  enum Mode { Upright, Turned, Forced };
  struct Case {
    const char* what;
    FixturePage page;
    Mode mode;
    bool duplex, flip;
  };
  FixturePage cropped = a5();
  cropped.w = kA5w + 60;
  cropped.h = kA5h + 80;
  cropped.crop = FixtureRect{30, 40, 30 + kA5w, 40 + kA5h};
  const Case cases[] = {
      {"upright /Rotate 0", a5(), Upright, false, false},
      {"upright /Rotate 90", a5(90), Upright, false, false},
      {"upright /Rotate -90", a5(-90), Upright, false, false},
      {"upright /Rotate 180", a5(180), Upright, false, false},
      {"upright crop box inside media box", cropped, Upright, false, false},
      {"turned", a5(), Turned, false, false},
      {"turned /Rotate -90", a5(-90), Turned, false, false},
      {"turned cropped", cropped, Turned, false, false},
      {"turned flip back", a5(), Turned, false, true},
      {"turned duplex", a5(), Turned, true, false},
      {"turned duplex flip back", a5(90), Turned, true, true},
      {"forced turn", a5(), Forced, false, false},
      {"forced turn /Rotate 90", a5(90), Forced, false, false},
      {"upright duplex", a5(), Upright, true, false},
      {"upright duplex flip back", a5(-90), Upright, true, true},
      {"forced duplex flip back", cropped, Forced, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool quarter = c.page.rotate && (*c.page.rotate == 90 || *c.page.rotate == -90);
    const double sw = quarter ? kA5h : kA5w, sh = quarter ? kA5w : kA5h;
    const int cells = c.mode == Turned ? 2 : 1;
    const int pages = cells * (c.duplex ? 2 : 1);
    const QString in = fixture(QStringLiteral("f%1.pdf").arg(&c - cases), std::vector<FixturePage>(pages, c.page));
    const Corners shown = corners_at(render_pdf_page(in, 1, 72), 0, 0, sw, sh, 0.06 * std::min(sw, sh));

    w->rows->setText(QString());
    w->columns->setText(QString());
    if (c.mode == Turned) {
      sheet(2 * sh + 20, sw + 40);
    } else {
      w->rows->setText("1");
      w->columns->setText("1");
      if (c.mode == Forced) {
        sheet(sh + 40, sw + 40);
        w->auto_rotate->setChecked(true);  // caption "Rotate": a forced turn
      } else {
        sheet(sw + 40, sh + 40);
      }
    }
    w->duplex->setChecked(c.duplex);
    w->flip_back->setChecked(c.flip);
    ASSERT_TRUE(impose(in)) << prompts.messages().join(" / ").toStdString();
    EXPECT_EQ(w->pmode, c.mode == Turned ? "l" : "p");
    ASSERT_EQ(pdf_page_count(w->pdf_out), c.duplex ? 2 : 1);
    EXPECT_TRUE(qpdf_check(w->pdf_out));

    for (int i = 1; i <= pdf_page_count(w->pdf_out); ++i) {
      int turn = c.mode == Forced ? 90 : 0;
      if (c.mode != Turned) {
        if (i % 2 == 0 && c.flip) turn += 180;
      } else if (i % 2 == 1 && c.duplex) {
        turn += 270;
      } else {
        turn += (c.duplex ? 90 : 270) + (c.flip ? 180 : 0);
      }
      const PageRender r = render_pdf_page(w->pdf_out, i, 72);
      ASSERT_TRUE(r.ok());
      // A template that leaked its media box would show cyan around the cell (the margins of the
      // cropped page are 30 and 40 pt); sampled 3 pt out, clear of the renderer's edge pixels.
      const double x0 = (c.duplex && i % 2 == 0) ? w->plmb : w->plm;
      for (int k = 0; k < cells; ++k) {
        const Corners got = corners_at(r, x0 + k * (w->cw + w->ogx), w->pbm, w->cw, w->ch, 0.06 * std::min(sw, sh));
        const Corners want = turned(shown, turn);
        const double cx = x0 + k * (w->cw + w->ogx), cy = w->pbm;
        for (const QPointF& at : {QPointF(cx - 3, cy + w->ch / 2), QPointF(cx + w->cw + 3, cy + w->ch / 2),
                                  QPointF(cx + w->cw / 2, cy - 3), QPointF(cx + w->cw / 2, cy + w->ch + 3),
                                  QPointF(cx - 3, cy - 3), QPointF(cx + w->cw + 3, cy + w->ch + 3)})
          EXPECT_FALSE(color_near(r.at(at.x(), at.y()), kOutside)) << "page " << i << " cell " << k;
        EXPECT_TRUE(near_all(got, want)) << "page " << i << " cell " << k << ": got " << corner_text(got).toStdString()
                                         << " want " << corner_text(want).toStdString();
      }
    }
  }
}

TEST_F(SingleCopyWriter, NamingReplacingAndRefusals) {
  // Output named without the final ".pdf" of any case, beside the input; an old output is replaced.
  const QString in = fixture("Cards.PDF.v2.pdf", {a5()});
  sheet(kA5w + 20, kA5h + 20);
  QFile old(dir.file("Cards.PDF.v2_single.pdf"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  ASSERT_TRUE(impose(in));
  EXPECT_EQ(w->pdf_out, dir.file("Cards.PDF.v2_single.pdf"));
  EXPECT_EQ(pdf_page_count(w->pdf_out), 1);

  // An output that cannot be deleted stops the pass before anything.
  const QString in2 = fixture("stuck.pdf", {a5()});
  ASSERT_TRUE(QDir(dir.path()).mkpath("stuck_single.pdf/inside"));
  EXPECT_FALSE(impose(in2));
  EXPECT_TRUE(prompts.messages().last().startsWith("Unable to delete existing stuck_single.pdf\rI/O Error Code : "));

  struct Case {
    const char* what;
    std::function<QString()> input;
    std::function<void()> set;
    const char* message;  // nullptr: none (a declined question)
  };
  const Case cases[] = {
      {"damaged", [&] { const QString p = dir.file("damaged.pdf"); write_damaged_pdf(p); return p; }, [] {}, "Unable to open damaged.pdf\r"},
      {"encrypted", [&] { const QString p = dir.file("locked.pdf"); write_encrypted_pdf(p, "u", "o"); return p; }, [] {}, "Unable to open locked.pdf\r"},
      {"no pages", [&] { const QString p = dir.file("empty.pdf"); write_fixture(p, {}); return p; }, [] {}, "Unable to open empty.pdf\rThe file has no pages."},
      {"sizes 1.01 apart", [&] { FixturePage b = a5(); b.w += 1.01; return fixture("diff.pdf", {a5(), b}); }, [] {},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"0.6 then 1.2 apart", [&] { FixturePage b = a5(), c = a5(); b.w += 0.6; c.w += 1.2; return fixture("chain.pdf", {a5(), b, c}); }, [] {},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"small sheet", [&] { return fixture("small.pdf", {a5()}); }, [this] { sheet(100, 100); }, "Sheet size is small."},
      {"fit to page without counts", [&] { return fixture("fit.pdf", {a5()}); }, [this] { w->fit_to_page->setChecked(true); },
       "Please enter the number of rows and/or columns"},
      {"page wise over a sheet", [&] { return fixture("pw.pdf", std::vector<FixturePage>(3, a5())); },
       [this] { sheet(2 * kA5w + 10, kA5h + 10); w->repeat->setCurrentIndex(2); }, "Invalid Repeat option"},
      {"repeat off declined", [&] { return fixture("off.pdf", std::vector<FixturePage>(3, a5())); },
       [this] { sheet(2 * kA5w + 10, kA5h + 10); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const QString input = c.input();
    sheet(2 * kA5w + 10, kA5h + 10);
    c.set();
    prompts.log.clear();
    EXPECT_FALSE(impose(input));
    if (c.message) {
      ASSERT_EQ(prompts.messages().size(), 1);
      EXPECT_TRUE(prompts.messages()[0].startsWith(c.message)) << prompts.messages()[0].toStdString();
    } else {
      EXPECT_EQ(prompts.questions(), QStringList{"Add 1 pages at end and proceed ?"});
      EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(w->pdf_out)) << w->pdf_out.toStdString();
  }

  // Exactly the tolerance passes.
  SetUp();
  FixturePage b = a5();
  b.w += 1.0;
  sheet(kA5w + 30, kA5h + 30);
  EXPECT_TRUE(impose(fixture("tol.pdf", {a5(), b})));
}

TEST_F(SingleCopyWriter, CutStackCardsShareOnePageContent) {
  // 21 distinct pages on 3 x 7 cards, cut and stack, 2 sheets: every page content stored once.
  sheet(907.09, 1275.59);
  w->rows->setText("7");
  w->columns->setText("3");
  w->auto_rotate->setChecked(false);
  w->cut_marks->setChecked(true);
  w->bleed_length->setText("8");
  w->bleed_offset->setText("4");
  w->cut_stack->setChecked(true);
  FixturePage card;
  card.w = 240.94;
  card.h = 155.91;
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 42; ++i) {
    card.label = QString::number(i);
    pages.push_back(card);
  }
  ASSERT_TRUE(impose(fixture("cards.pdf", pages)));
  ASSERT_EQ(pdf_page_count(w->pdf_out), 2);
  EXPECT_TRUE(qpdf_check(w->pdf_out));
  // Bottom-left card of sheet 1 is page 1, of sheet 2 page 2; its right neighbour page 3.
  EXPECT_EQ(w->p_p.size(), 43);
  const QList<TextWord> words = pdf_words(w->pdf_out, 2);
  QStringList seen;
  for (const TextWord& t : words) seen << t.text;
  EXPECT_TRUE(seen.contains("2"));
  EXPECT_TRUE(seen.contains("42"));
  EXPECT_FALSE(seen.contains("41"));
  // One form per card, each page's content stored once.
  const ContentPaint paint = read_content(pdf_page_content(w->pdf_out, 1));
  EXPECT_EQ(paint.forms, 21);
  EXPECT_EQ(std::set<std::string>(paint.form_names.begin(), paint.form_names.end()).size(), 21u);
}

TEST_F(SingleCopyWriter, MarksWhereThePartsPutThem) {
  // 200 x 300 cells, bleed 10, two folds: left-edge marks at 10, 290, 103.33, 196.67.
  FixturePage p;
  p.w = 200;
  p.h = 300;
  p.markers = false;
  sheet(500, 600);
  w->rows->setText("1");
  w->columns->setText("2");
  w->auto_rotate->setChecked(false);
  w->xg->setText("10");
  w->left_margin->setText("50");
  w->cut_marks->setChecked(true);
  w->bleed->setText("10");
  w->bleed_length->setText("5");
  w->bleed_offset->setText("3");
  w->fold_v->setText("2");
  w->r_mark->setChecked(true);
  w->r_offset->setText("14.17");
  w->repeat->setCurrentIndex(1);
  ASSERT_TRUE(impose(fixture("m.pdf", {p})));
  const ContentPaint paint = read_content(pdf_page_content(w->pdf_out, 1));
  QList<double> left_marks;
  bool inner_edge = false;
  QList<double> register_x;
  double ry = 0;
  for (const ContentSeg& s : paint.strokes) {
    if (std::abs(s.y1 - s.y2) < 1e-6 && std::abs(s.x1 - (50 - 3)) < 1e-6 && std::abs(s.x2 - (50 - 8)) < 1e-6)
      left_marks << s.y1 - w->pbm;
    if (std::abs(s.x1 - 253) < 1e-6 || std::abs(s.x1 - 257) < 1e-6) inner_edge = true;  // between the cells
    if (s.k == 1 && s.c == 1 && std::abs(s.y1 - s.y2) < 1e-6 && std::abs(s.x2 - s.x1) > 14) {
      register_x << (s.x1 + s.x2) / 2;
      ry = s.y1;
    }
  }
  std::sort(left_marks.begin(), left_marks.end());
  ASSERT_EQ(left_marks.size(), 4);
  EXPECT_NEAR(left_marks[0], 10, 0.01);
  EXPECT_NEAR(left_marks[1], 103.33, 0.01);
  EXPECT_NEAR(left_marks[2], 196.67, 0.01);
  EXPECT_NEAR(left_marks[3], 290, 0.01);
  EXPECT_FALSE(inner_edge);  // "Inner" unticked: only the grid's outer edges
  std::sort(register_x.begin(), register_x.end());
  ASSERT_EQ(register_x.size(), 2);
  EXPECT_NEAR(register_x[0], 35.83, 0.01);  // register targets o outside the block, at half the sheet's height
  EXPECT_NEAR(register_x[1], 474.17, 0.01);
  EXPECT_NEAR(ry, 300, 0.01);

  // Inner ticked: the edge between the cells is marked too.
  w->inner->setChecked(true);
  ASSERT_TRUE(impose(fixture("m2.pdf", {p})));
  inner_edge = false;
  for (const ContentSeg& s : read_content(pdf_page_content(w->pdf_out, 1)).strokes)
    if (std::abs(s.x1 - 253) < 1e-6 || std::abs(s.x1 - 257) < 1e-6) inner_edge = true;
  EXPECT_TRUE(inner_edge);
}

TEST_F(SingleCopyWriter, PlateSheetAndCornerMarks) {
  Module1::pref_unit = "mm";
  add_plate("Plate", {"pref_unit:mm", "pl_wd:1000", "pl_ht:700", "pl_o:10", "pl_g:15"});
  w->init_defaults();
  w->plate_names->setCurrentIndex(1);
  w->sh_wd->setText("640");
  w->sh_ht->setText("450");
  w->prt_wd->setText("600");
  w->prt_ht->setText("420");
  w->side_lay->setChecked(false);
  w->rows->setText("1");
  w->columns->setText("1");
  w->auto_rotate->setChecked(false);
  w->opa->setChecked(true);
  w->s_margin->setText("3");  // the window opened under "pt"
  w->t_margin->setText("12.5");
  w->opa_dia->setText("4");
  FixturePage p = a5();
  p.markers = false;
  ASSERT_TRUE(impose(fixture("plate.pdf", {p}))) << prompts.messages().join(" / ").toStdString();
  const auto media = pdf_box(w->pdf_out, 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 2834.65, 0.01);
  EXPECT_NEAR(media->height(), 1984.25, 0.01);
  // The sheet outline stands at the sheet's corner on the plate.
  bool outline = false;
  for (const ContentSeg& s : read_content(pdf_page_content(w->pdf_out, 1)).strokes)
    if (std::abs(s.x1 - 510.24) < 0.01 && std::abs(s.y1 - 28.35) < 0.01) outline = true;
  EXPECT_TRUE(outline);
  // OPA dots: black at the first centre (14.17, 41.10) of the sheet, white ring around it.
  const PageRender r = render_pdf_page(w->pdf_out, 1, 144);
  EXPECT_TRUE(color_near(r.at(510.24 + 14.17, 28.35 + 41.10), QColor(0, 0, 0), 60));
  EXPECT_TRUE(qpdf_check(w->pdf_out));
}

TEST_F(SingleCopyWriter, JobTextTokensAndPlaces) {
  sheet(2 * kA5w + 60, kA5h + 120);
  w->rows->setText("1");
  w->columns->setText("2");
  w->auto_rotate->setChecked(false);
  w->repeat->setCurrentIndex(1);
  w->job_desc->setText("[FILENAME] [Page]/[pageof] [stack]/[stackpage]");
  FixturePage p = a5();
  p.markers = false;
  ASSERT_TRUE(impose(fixture("job.pdf", {p, p, p})));
  ASSERT_EQ(pdf_page_count(w->pdf_out), 2);
  EXPECT_TRUE(pdf_text(w->pdf_out, 2).simplified().contains("job.pdf 2/2 of 2 1/")) << pdf_text(w->pdf_out, 2).toStdString();
  for (const FontInfo& f : pdf_fonts(w->pdf_out))
    if (f.type.startsWith("CID")) { EXPECT_TRUE(f.embedded) << f.name.toStdString(); }  // ours, not the input's

  // "Bottom Right": the line ends at the block's right edge less offset and length, below the block.
  w->job_location->setCurrentIndex(1);
  ASSERT_TRUE(impose(fixture("job2.pdf", {p, p})));
  const QList<TextWord> words = pdf_words(w->pdf_out, 1);
  ASSERT_FALSE(words.isEmpty());
  const double right = words.last().xmax;
  EXPECT_NEAR(right, w->plm + 2 * w->cw + w->ogx, 1.0);
  EXPECT_GT(words.last().ymin, (kA5h + 120) - w->pbm);  // below the block (pdftotext measures from the top)
}

TEST_F(SingleCopyWriter, DriverGoesOnAfterAFailedFile) {
  sheet(kA5w + 20, kA5h + 20);
  const QString good1 = fixture("one.pdf", {a5()});
  const QString bad = dir.file("bad.pdf");
  write_damaged_pdf(bad);
  const QString good2 = fixture("two.pdf", {a5()});

  Module1::files = {good1, bad, good2};
  w->do_action();
  EXPECT_EQ(prompts.messages().size(), 2);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open bad.pdf\r"));
  EXPECT_EQ(prompts.messages()[1], "2 files imposed for single copy.");
  EXPECT_TRUE(QFileInfo::exists(dir.file("one_single.pdf")));
  EXPECT_TRUE(QFileInfo::exists(dir.file("two_single.pdf")));
  EXPECT_EQ(w->action_button->text(), "Impose Single Copy");

  // Replay: no end message, outputs replace inputs, the failed entry leaves the chain.
  prompts.log.clear();
  Module1::run_mode = "r";
  Module1::view_imposed = true;
  Module1::files = {good1, bad, good2};
  w->do_action();
  EXPECT_EQ(prompts.messages().size(), 1);
  EXPECT_EQ(Module1::files, QStringList({dir.file("one_single.pdf"), dir.file("two_single.pdf")}));
  EXPECT_EQ(prompts.opened(), QStringList{dir.file("two_single.pdf")});
  Module1::run_mode.clear();

  // One file: "Imposed PDF ... created."; a last file failing shows no end message.
  prompts.log.clear();
  Module1::view_imposed = false;
  Module1::files = {good1};
  w->do_action();
  EXPECT_EQ(prompts.messages(), QStringList{"Imposed PDF one_single.pdf created."});
  prompts.log.clear();
  Module1::files = {good1, bad};
  w->do_action();
  EXPECT_EQ(prompts.messages().size(), 1);

  // The checks.
  struct Check {
    std::function<void()> set;
    const char* message;
  };
  const Check checks[] = {
      {[this] { w->prt_wd->setText(QString::number(kA5w + 30)); }, "Improper Print area"},
      {[this] { w->sh_ht->setText("x"); }, "Please specify Sheet size and Print area"},
      {[this] { w->rows->setText("2"); w->columns->setText("1"); w->auto_->setChecked(true); w->columns->setText(""); w->auto_->setEnabled(true); w->auto_->blockSignals(true); w->auto_->setChecked(true); w->auto_->blockSignals(false); },
       "Auto Page Size requires both rows and columns to be specified."},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.message);
    SetUp();
    sheet(kA5w + 20, kA5h + 20);
    c.set();
    prompts.log.clear();
    Module1::files = {good1};
    w->do_action();
    EXPECT_EQ(prompts.messages(), QStringList{c.message});
  }
  // Equal print area and sheet pass.
  SetUp();
  sheet(kA5w + 20, kA5h + 20);
  prompts.log.clear();
  Module1::files = {good1};
  w->do_action();
  EXPECT_EQ(prompts.messages(), QStringList{"Imposed PDF one_single.pdf created."});
}

TEST_F(SingleCopyWriter, UnwritableOutputIsReported) {
  // The input's name fits the file system; with "_single.pdf" in place of ".pdf" it no longer does.
  const QString stem(248, QLatin1Char('a'));
  const QString in = fixture(stem + ".pdf", {a5()});
  ASSERT_TRUE(QFileInfo::exists(in));
  sheet(kA5w + 20, kA5h + 20);
  EXPECT_FALSE(impose(in));
  ASSERT_EQ(prompts.messages().size(), 1);
  const QStringList lines = prompts.messages()[0].split('\r');
  EXPECT_EQ(lines[0], "Unable to write " + stem + "_single.pdf");
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // only the input
}

TEST_F(SingleCopyWriter, SheetCountFitLeavesItsScaleInTheWindow) {
  // 16 A4 pages, duplex, onto 1 sheet of 320 x 475 mm: 49 % and 3 x 3 cells.
  Module1::pref_unit = "mm";
  w->sh_wd->setText("320");
  w->sh_ht->setText("475");
  w->prt_wd->setText("315");
  w->prt_ht->setText("450");
  w->cut_marks->setChecked(true);
  w->bleed->setText("0");
  w->bleed_length->setText("1");
  w->bleed_offset->setText("1");
  w->duplex->setChecked(true);
  w->fit_page->setChecked(true);
  w->no_pg->setText("1");
  w->duplex->setChecked(true);  // an odd sheet count cleared it
  w->repeat->setCurrentIndex(1);
  FixturePage a4;
  a4.w = 595;
  a4.h = 842;
  a4.markers = false;
  ASSERT_TRUE(impose(fixture("fit.pdf", std::vector<FixturePage>(16, a4)))) << prompts.messages().join("/").toStdString();
  EXPECT_EQ(w->scale_x->text(), "49");
  EXPECT_TRUE(w->percent->isChecked());
  EXPECT_EQ(w->ocol, 3);
  EXPECT_EQ(w->orow, 3);
  EXPECT_EQ(pdf_page_count(w->pdf_out), 2);
}

TEST_F(SingleCopyWriter, GutterListsAndBlankCells) {
  // Four cells across with gaps 5, 8, 12; the back reads the list backwards from its own left margin.
  FixturePage p;
  p.w = 100;
  p.h = 100;
  p.markers = false;
  sheet(600, 200);
  w->rows->setText("1");
  w->columns->setText("4");
  w->auto_rotate->setChecked(false);
  w->xg->setText("5,8,12");
  w->duplex->setChecked(true);
  w->cut_stack->setChecked(false);
  prompts.yes_no_answers = {true};
  ASSERT_TRUE(impose(fixture("g.pdf", std::vector<FixturePage>(7, p))));  // 7 of 8 positions: one blank
  EXPECT_EQ(prompts.questions(), QStringList{"Add 1 pages at end and proceed ?"});
  auto placed_x = [this](int page) {
    QList<double> xs;
    const QString content = QString::fromLatin1(pdf_page_content(w->pdf_out, page));
    const QRegularExpression placed(QStringLiteral("1 0 0 1 (\\S+) (\\S+) cm\\s+q [^\\n]* Do Q"));
    for (auto it = placed.globalMatch(content); it.hasNext();) xs << it.next().captured(1).toDouble();
    return xs;
  };
  const double plm = (600 - 400 - 25) / 2.0;
  const QList<double> front = placed_x(1), back = placed_x(2);
  ASSERT_EQ(front.size(), 4);
  EXPECT_NEAR(front[1] - front[0], 105, 0.01);
  EXPECT_NEAR(front[2] - front[1], 108, 0.01);
  EXPECT_NEAR(front[3] - front[2], 112, 0.01);
  EXPECT_NEAR(front[0], plm, 0.01);
  // The back reads 0 6 4 2 (mirrored): its leftmost cell, behind the front's last, stays blank.
  ASSERT_EQ(back.size(), 3);
  EXPECT_NEAR(back[0], (600 - 400 - 25 - plm) + 100 + 12, 0.01);
  EXPECT_NEAR(back[1] - back[0], 108, 0.01);
  EXPECT_NEAR(back[2] - back[1], 105, 0.01);
}
