// The text writer as a printer sees its output: where the stamp lands on pages as a viewer shows
// them, gradients and opacity inside the glyphs, the page content untouched, text that reads back,
// the refusals, and the job's messages, step chain and replay.
#include "add_text_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/script_step.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <QTextStream>
#include <QTreeWidget>

#include <functional>

namespace {

// The bounds start inverted, so the first accepted pixel sets all four sides and a box that met no
// pixel still has right below left, which is what empty() tests. Coordinates are in points with y
// growing upwards, as on a PDF page.
struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  bool empty() const { return right < left; }
};

// The bounds, in points of the page as shown, of the pixels that `pick` accepts.
Box ink(const PageRender& r, const std::function<bool(const QColor&)>& pick) {
  Box b;
  const double s = r.dpi / 72;
  for (int y = 0; y < r.image.height(); ++y)
    for (int x = 0; x < r.image.width(); ++x)
      if (pick(QColor(r.image.pixel(x, y)))) {
        b.left = std::min(b.left, x / s);
        b.right = std::max(b.right, (x + 1) / s);
        b.top = std::max(b.top, r.height_pt - y / s);
        b.bottom = std::min(b.bottom, r.height_pt - (y + 1) / s);
      }
  return b;
}

// All three channels must be low, so coloured marks and the paler anti-aliased rim of black glyphs
// are left out of the measured box.
bool dark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

class AddTextWriter : public AddTextTest {
protected:
  // Takes the page by value, so clearing the label leaves the caller's copy alone. Without a label
  // the page adds no words of its own to what pdf_words and pdf_text read back.
  QString fixture(const QString& name, FixturePage p = {}, int pages = 1) {
    const QString path = dir.file(name);
    p.label.clear();
    EXPECT_TRUE(write_fixture(path, std::vector<FixturePage>(size_t(pages), p)));
    return path;
  }
  // Drops the four characters of ".pdf" before adding the suffix: "a.pdf" gives "a_text.pdf". An
  // input name must therefore end in a four-character extension.
  static QString out(const QString& in) { return in.chopped(4) + "_text.pdf"; }
  // Runs the job on `inputs` with the window set by `setup`.
  add_text* run(const QStringList& inputs, const std::function<void(add_text*)>& setup = {}) {
    // An open window is used again, so whatever an earlier run typed stays in force. A setup has
    // to set each field its test depends on, or the test deletes the window first to start from
    // the defaults.
    add_text* w = add_text::existing() ? add_text::existing() : open();
    if (setup) setup(w);
    // Set afresh for each run, because a job can leave the paths of its outputs in this list.
    Module1::files = inputs;
    w->do_action();
    return w;
  }
};

} // namespace

// Each page shape is stamped at four anchors, and the rendered ink is compared with the page as
// displayed, after cropping and rotation, not with the raw page coordinates.
TEST_F(AddTextWriter, StampsLandWhereAViewerShowsThem) {
  struct Page {
    const char* name;
    FixturePage p;
  };
  FixturePage upright;
  FixturePage r90;
  r90.rotate = 90;
  FixturePage rm90;
  rm90.rotate = -90;
  FixturePage r180;
  r180.rotate = 180;
  FixturePage offset;
  // Neither box starts at the origin, so a position that forgets the crop offset shows up. The
  // crop is 480 by 650 points, which the 270 degree turn displays as 650 by 480.
  offset.media = FixtureRect{-40, -30, 560, 800};
  offset.crop = FixtureRect{20, 50, 500, 700};
  offset.rotate = 270;
  FixturePage sliver;  // a crop box under a point wide: the media box counts
  sliver.w = 400;
  sliver.h = 300;
  sliver.crop = FixtureRect{10, 10, 10.5, 200};
  FixturePage overhang;  // a crop box reaching past the media box: a viewer shows where both agree
  overhang.w = 400;
  overhang.h = 300;
  // The overlap with the 400 by 300 media box runs from 0,0 to 350,250. Turned by 90 degrees it
  // shows as 250 wide and 350 high, the size expected further down.
  overhang.crop = FixtureRect{-50, -40, 350, 250};
  overhang.rotate = 90;
  const Page pages[] = {{"upright", upright}, {"r90", r90},       {"rm90", rm90},        {"r180", r180},
                        {"offset", offset},   {"sliver", sliver}, {"overhang", overhang}};
  struct Stamp {
    const char* x;
    const char* y;
    const char* align;
  };
  // A positive distance counts from the left or bottom edge, a negative one from the right or top,
  // and a blank one means the middle of the page.
  const Stamp stamps[] = {{"10", "10", "Left"}, {"-10", "10", "Right"}, {"", "", "Centre"}, {"10", "-10", "Left"}};
  for (const Page& pg : pages) {
    const QString in = fixture(QString(pg.name) + ".pdf", pg.p);
    for (const Stamp& s : stamps) {
      run({in}, [&](add_text* w) {
        // Capital H has a flat foot and no descender, so the lowest ink is the baseline itself.
        // The blank start number keeps a page number from following the text.
        w->prefix_text->setText("HHH");
        w->num_start->setText("");
        w->text_size->setText("20");
        w->p_x->setText(s.x);
        w->p_y->setText(s.y);
        w->text_align->setCurrentText(s.align);
      });
      const PageRender r = render_pdf_page(out(in), 1, 144);
      ASSERT_TRUE(r.ok()) << pg.name;
      const Box b = ink(r, dark);
      ASSERT_FALSE(b.empty()) << pg.name << " " << s.x;
      // The anchors are typed in millimetres: 10 / 25.4 * 72 is 28.35 points.
      const double W = r.width_pt, H = r.height_pt, mm10 = 28.35;
      const QString where = QString("%1 %2,%3 %4: ink %5..%6 x %7..%8 on %9x%10")
                                .arg(pg.name, s.x, s.y, s.align)
                                .arg(b.left).arg(b.right).arg(b.bottom).arg(b.top).arg(W).arg(H);
      // Glyph side bearings and anti-aliasing: within 2 points.
      if (QString(s.align) == "Left") { EXPECT_NEAR(b.left, mm10, 2.5) << where.toStdString(); }
      if (QString(s.align) == "Right") { EXPECT_NEAR(b.right, W - mm10, 2.5) << where.toStdString(); }
      if (QString(s.align) == "Centre") {
        // Across the page the middle of the text meets the centre, but upwards it is the baseline
        // that sits at half the height, so the bottom of the ink is compared and not its middle.
        EXPECT_NEAR((b.left + b.right) / 2, W / 2, 1.0) << where.toStdString();
        EXPECT_NEAR(b.bottom, H / 2, 1.0) << where.toStdString();
      } else if (QString(s.y) == "10") {
        EXPECT_NEAR(b.bottom, mm10, 1.0) << where.toStdString();
      } else {
        EXPECT_NEAR(b.bottom, H - mm10, 1.0) << where.toStdString();
      }
      // The copy shows the page as the input does: the same size and the same corner markers.
      if (QString(pg.name) == "overhang") { EXPECT_EQ(QString("%1x%2").arg(W).arg(H), "250x350"); }
      if (QString(pg.name) == "sliver") {
        // The sliver of a crop box showed nothing: the copy shows the media box it was measured by.
        EXPECT_EQ(QString("%1x%2").arg(W).arg(H), "400x300");
        // The input shows just the sliver and the copy the whole media box, so comparing the two
        // renders below would fail by design.
        continue;
      }
      const PageRender original = render_pdf_page(in, 1, 144);
      EXPECT_NEAR(original.width_pt, W, 0.01);
      EXPECT_NEAR(original.height_pt, H, 0.01);
      // Sampled 2 points in from each corner, clear of the stamp, whose ink keeps about 28 points
      // from the side edges. A copy that was shifted or turned would bring other colours to these
      // points.
      for (auto [cx, cy] : {std::pair{2.0, 2.0}, {W - 2, 2.0}, {2.0, H - 2}, {W - 2, H - 2}})
        EXPECT_EQ(r.at(cx, cy), original.at(cx, cy)) << where.toStdString();
    }
    QString check;
    EXPECT_TRUE(qpdf_check(out(in), &check)) << check.toStdString();
  }
  // Seven page shapes times four stamps, with one message for each single-file job; the log is not
  // cleared in between.
  EXPECT_EQ(prompts.messages().size(), 28);
}

TEST_F(AddTextWriter, RightAndCentreLinesMeetTheirAnchorExactly) {
  FixturePage r90;
  r90.rotate = 90;
  const QString in = fixture("a.pdf", r90);
  for (const char* align : {"Right", "Centre"}) {
    run({in}, [&](add_text* w) {
      w->prefix_text->setText("Anchor");
      w->num_start->setText("");
      w->p_x->setText("100pt");  // converted into millimetres: 35.28
      w->p_y->setText("50");
      w->text_align->setCurrentText(align);
    });
    const QList<TextWord> words = pdf_words(out(in), 1);
    ASSERT_EQ(words.size(), 1);
    // The expected anchor follows the same rounding: 100 points become 35.28 mm after rounding,
    // which is 100.006 points again, and 100.01 at two decimals. Comparing with a plain 100 would
    // sit on the edge of the tolerance.
    const double anchor = 35.28 / 25.4 * 72;
    const double at = QString(align) == "Right" ? words[0].xmax : (words[0].xmin + words[0].xmax) / 2;
    EXPECT_NEAR(at, Module1::round_decimal(anchor, 2), 0.01) << align;
  }
}

TEST_F(AddTextWriter, GradientsShowTheirEndColoursInsideTheGlyphs) {
  FixturePage r90;
  r90.rotate = 90;
  // The ink here is any pixel that is not white, so corner markers would stretch the box to the
  // whole page.
  r90.markers = false;
  FixturePage upright;
  upright.markers = false;
  for (const FixturePage& p : {upright, r90}) {
    const QString in = fixture("g.pdf", p);
    // Linear, along the baseline: cyan at its start, yellow at its end.
    run({in}, [](add_text* w) {
      // A solid block leaves no gaps, so a sample taken at mid height inside the box lands on the
      // gradient and not on paper between strokes.
      w->prefix_text->setText("\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88");  // full blocks
      w->num_start->setText("");
      w->text_size->setText("60");
      w->p_x->setText("");
      w->p_y->setText("");
      w->text_align->setCurrentText("Centre");
      w->font_name->setCurrentText("Courier");
      w->gradient_box->clear();
      // Each row holds a CMYK colour and its place along the gradient from 0 to 1. The tree given
      // as parent owns the row, so nothing here deletes it.
      new QTreeWidgetItem(w->gradient_box, {"1 0 0 0", "0"});
      new QTreeWidgetItem(w->gradient_box, {"0 0 1 0", "1"});
      w->linear->setChecked(true);
    });
    PageRender r = render_pdf_page(out(in), 1, 72);
    ASSERT_TRUE(r.ok());
    Box b = ink(r, [](const QColor& c) { return c != QColor(Qt::white); });
    ASSERT_FALSE(b.empty());
    const double mid_y = (b.bottom + b.top) / 2;
    // Three points inside the ends avoids the anti-aliased rim while staying close to the pure end
    // colours. The limits below are loose because the RGB shown for a CMYK colour depends on the
    // renderer.
    const QColor start = r.at(b.left + 3, mid_y), end = r.at(b.right - 3, mid_y);
    EXPECT_TRUE(start.red() < 80 && start.green() > 150 && start.blue() > 150) << start.name().toStdString();
    EXPECT_TRUE(end.red() > 150 && end.green() > 150 && end.blue() < 100) << end.name().toStdString();
    EXPECT_TRUE(r.at(b.left - 5, mid_y) == QColor(Qt::white)) << "nothing outside the glyphs";
    // Radial: yellow at the centre, cyan towards the ends.
    run({in}, [](add_text* w) {
      // Text, size, font and colour rows carry over from the linear run in the same window; just
      // the kind of gradient changes.
      w->linear->setChecked(false);
      w->Radial->setChecked(true);
    });
    r = render_pdf_page(out(in), 1, 72);
    b = ink(r, [](const QColor& c) { return c != QColor(Qt::white); });
    // The exact middle of four equal blocks is the seam between the second and third, so the
    // sample moves one point to the right. The row at place 1 is the centre of a radial gradient
    // and the row at place 0 its outside.
    const QColor centre = r.at((b.left + b.right) / 2 + 1, (b.bottom + b.top) / 2);
    const QColor edge = r.at(b.left + 2, (b.bottom + b.top) / 2);
    EXPECT_TRUE(centre.red() > 150 && centre.blue() < 100) << centre.name().toStdString();
    EXPECT_TRUE(edge.red() < 100 && edge.blue() > 150) << edge.name().toStdString();
    QString check;
    EXPECT_TRUE(qpdf_check(out(in), &check)) << check.toStdString();
    // The next page must start from a new window, or the radial choice would still be set when its
    // linear run begins.
    delete add_text::existing();
  }
}

TEST_F(AddTextWriter, OpacityAndSizes) {
  FixturePage p;
  p.markers = false;
  const QString in = fixture("o.pdf", p);
  // Returns a setup for run(). The inner lambda copies the three pointers, which stay valid
  // because they point to string literals.
  auto setup = [](const char* opacity, const char* size, const char* grow) {
    return [=](add_text* w) {
      w->prefix_text->setText("\xE2\x96\x88\xE2\x96\x88");
      w->num_start->setText("");
      w->font_name->setCurrentText("Courier");
      w->text_size->setText(size);
      w->increase_by->setText(grow);
      w->p_x->setText("");
      w->p_y->setText("");
      w->fill_opacity->setText(opacity);
    };
  };
  run({in}, setup("50", "60", "0"));
  PageRender r = render_pdf_page(out(in), 1, 72);
  // A half-opaque black is too pale for dark(), so anything visibly below white counts as ink.
  Box b = ink(r, [](const QColor& c) { return c.red() < 250; });
  ASSERT_FALSE(b.empty());
  const QColor half = r.at((b.left + b.right) / 2, (b.bottom + b.top) / 2);
  // Black at 50 % over white gives 255 * 0.5, about 128. The tolerance accepts 88 to 168, which
  // still tells it from opaque black and from bare paper.
  EXPECT_NEAR(half.red(), 128, 40) << half.name().toStdString();
  run({in}, setup("0", "60", "0"));
  EXPECT_TRUE(ink(render_pdf_page(out(in), 1, 72), [](const QColor& c) { return c.red() < 250; }).empty());
  // No size, or a size that growth takes below zero: nothing at that size, nothing at an older one.
  run({in}, setup("100", "", "0"));
  EXPECT_TRUE(ink(render_pdf_page(out(in), 1, 72), dark).empty());
  EXPECT_TRUE(qpdf_check(out(in)));
  // The first block is drawn at 30 and the second would be 30 - 40 = -10, so it is left out. At
  // Courier's advance of 0.6 of the size, one block is about 18 points wide and two would be about
  // 36, which the limit of 25 separates.
  run({in}, setup("100", "30", "-40"));
  r = render_pdf_page(out(in), 1, 72);
  b = ink(r, dark);
  ASSERT_FALSE(b.empty());
  EXPECT_LT(b.right - b.left, 25) << "only the first character, at size 30";
  EXPECT_TRUE(qpdf_check(out(in)));
  // A blank or negative size counts as nothing to draw, not as a reason to refuse the file.
  EXPECT_TRUE(prompts.messages().filter("Unable").isEmpty());
}

TEST_F(AddTextWriter, PageContentStaysAndQuantityCopiesShareIt) {
  FixturePage p;
  // The link gives the page an annotation, so the test can tell that the copies keep it.
  p.link_to_page = 2;
  p.content = "0 0 1 rg 100 100 50 50 re f\n";
  const QString in = fixture("c.pdf", p, 3);
  run({in}, [](add_text* w) {
    // This choice repeats one page: four copies of page 2, so the output has four pages although
    // the input has three. The text is left at its default, which numbers the copies 1 to 4.
    w->odd_even(3)->setChecked(true);
    w->pg_no->setText("2");
    w->pg_qty->setText("4");
  });
  ASSERT_EQ(pdf_page_count(out(in)), 4);
  const QByteArray original = pdf_page_content(in, 2);
  QStringList shared;
  for (int page = 1; page <= 4; ++page) {
    EXPECT_TRUE(pdf_page_content(out(in), page).contains(original)) << page;
    EXPECT_EQ(pdf_text(out(in), page).trimmed(), QString("Page %1").arg(page));
    EXPECT_FALSE(pdf_page_key(out(in), page, "/Annots").isEmpty()) << page;
    const QString contents = pdf_page_key(out(in), page, "/Contents");
    // The key reads as a run of references such as "[ 5 0 R 6 0 R 7 0 R ]". Cutting at each R
    // leaves the object numbers, and the second entry is the page's own stream, with an added
    // stream in front of it.
    const QStringList refs = contents.split(QRegularExpression("\\s+R\\b"), Qt::SkipEmptyParts);
    ASSERT_GE(refs.size(), 2) << contents.toStdString();
    shared << refs[1].trimmed();
  }
  // removeDuplicates returns how many entries it removed: four equal references leave one and
  // remove 3. Separate copies of the content would give 0.
  EXPECT_EQ(shared.removeDuplicates(), 3) << "one content stream for the four copies";
  EXPECT_TRUE(qpdf_check(out(in)));
}

TEST_F(AddTextWriter, DataFieldsReadBackUnchangedInEmbeddedSubsetFonts) {
  FixturePage p;
  const QString in = fixture("u.pdf", p, 2);
  // The literal is split before "d" and before "5" because a hex escape takes in every hex digit
  // that follows it; joined up, those letters would become part of the escape.
  const QString text = QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x80\x93 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
                                         "\xE2\x80\x93 \xD0\x96\xD1\x83\xD0\xBA \xE2\x84\x96" "5");
  QFile data(dir.file("d.txt"));
  ASSERT_TRUE(data.open(QIODevice::WriteOnly));
  // One record of three columns parted by tabs: a filler, the text and the page number. Below,
  // d_page points at column 3 for the page and field at column 2 for the text.
  data.write(("x\t" + text + "\t2\n").toUtf8());
  data.close();
  run({in}, [&](add_text* w) {
    // A symbol font: Greek only, so the other letters come from a fallback font.
    w->font_name->addItem("Standard Symbols PS");
    w->font_name->setCurrentText("Standard Symbols PS");
    w->d_page->setText("3");
    ASSERT_TRUE(w->load_data_file(dir.file("d.txt")));
    w->field->setText("2");
    w->num_start->setText("");
    w->prefix_text->setText("");
    w->odd_even(2)->setChecked(true);  // every page; the record names page 2
  });
  // The record names page 2, so page 1 stays without text even though every page is chosen.
  EXPECT_EQ(pdf_text(out(in), 1).trimmed(), "");
  EXPECT_EQ(pdf_text(out(in), 2).trimmed(), text);
  const QList<FontInfo> fonts = pdf_fonts(out(in));
  ASSERT_GE(fonts.size(), 3);  // the input's own Helvetica, the symbol font and a fallback
  for (const FontInfo& f : fonts) {
    if (f.name == "Helvetica") continue;  // the input's, not embedded there either
    EXPECT_TRUE(f.embedded) << f.name.toStdString() << " " << f.type.toStdString();
    EXPECT_TRUE(f.subset) << f.name.toStdString();
  }
  EXPECT_TRUE(qpdf_check(out(in)));
}

// Each case must give exactly one message and leave no output file, whether the input cannot be
// opened or a setting is out of range.
TEST_F(AddTextWriter, RefusalsGiveTheirMessageAndNoOutput) {
  const QString good = fixture("good.pdf", {}, 5);
  struct Case {
    QString input;
    std::function<void(add_text*)> setup;
    // Only the start of the message, since an open failure goes on after the line break with a
    // reason that is not compared here.
    const char* message;
  };
  const QString damaged = dir.file("damaged.pdf"), notpdf = dir.file("notpdf.pdf"), locked = dir.file("locked.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  ASSERT_TRUE(write_not_pdf(notpdf));
  // The job is given no password, so this file fails at opening like the damaged ones.
  ASSERT_TRUE(write_encrypted_pdf(locked, "secret", "owner"));
  auto quantity = [](const char* page, const char* qty) {
    return [=](add_text* w) {
      w->odd_even(3)->setChecked(true);
      w->pg_no->setText(page);
      w->pg_qty->setText(qty);
    };
  };
  // The inputs lie just outside or far beyond the accepted range: a quantity runs from 1 to
  // 100000, the page must be one of the five, and digits stop at 100. An empty setup is skipped by
  // run().
  const Case cases[] = {
      {damaged, {}, "Unable to open damaged.pdf\n"},
      {notpdf, {}, "Unable to open notpdf.pdf\n"},
      {locked, {}, "Unable to open locked.pdf\n"},
      {good, quantity("3", "0"), "Unable to add text to good.pdf\nThe quantity must be at least 1."},
      {good, quantity("3", "1e9"), "Unable to add text to good.pdf\nThe quantity cannot be more than 100000."},
      {good, quantity("9", "2"), "Unable to add text to good.pdf\nPage 9 is not in the file: it has 5 pages."},
      {good, [](add_text* w) { w->digits->setText("1e9"); }, "Unable to add text to good.pdf\nMin. Digits cannot be more than 100."},
      {good, [](add_text* w) { w->font_name->setCurrentIndex(-1); }, "Unable to add text to good.pdf\nNo font is chosen."},
  };
  for (const Case& c : cases) {
    // A refused setting would stay in the window and refuse the next case too, so each case gets a
    // new one.
    if (add_text* old = add_text::existing()) delete old;
    prompts.log.clear();
    run({c.input}, c.setup);
    ASSERT_EQ(prompts.messages().size(), 1) << c.message;
    EXPECT_TRUE(prompts.messages()[0].startsWith(c.message)) << prompts.messages()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(out(c.input))) << c.message;
  }
  // An output that cannot be written.
  if (add_text* old = add_text::existing()) delete old;
  prompts.log.clear();
  // A directory already holding the output's name makes the write fail without relying on file
  // permissions. The cases above left no file there, so the name is still free.
  QDir(dir.path()).mkdir("good_text.pdf");
  run({good});
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to write good_text.pdf\n")) << prompts.messages()[0].toStdString();
}

// A single file is reported by its output name, several by a count. The last part records a step
// while one of three inputs fails.
TEST_F(AddTextWriter, JobMessagesAndTheStepChain) {
  const QStringList ins = {fixture("a.pdf"), fixture("b.pdf"), fixture("c.pdf")};
  add_text* w = run({ins[0]});
  EXPECT_EQ(prompts.messages(), QStringList{"a_text.pdf file created."});
  EXPECT_TRUE(QFileInfo::exists(out(ins[0])));
  // The job empties the file box once it is done.
  EXPECT_EQ(w->pdf_file->text(), "");
  prompts.log.clear();
  run(ins);
  EXPECT_EQ(prompts.messages(), QStringList{"Text added to 3 files."});
  // A failed file is reported on its own, goes no further and is not counted.
  const QString bad = dir.file("bad.pdf");
  ASSERT_TRUE(write_damaged_pdf(bad));
  prompts.log.clear();
  // With this mode and an open output script, the job writes its settings down as a step. Both
  // must be in place before run().
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  // The stream works on a bare pointer to the file, so the file has to be opened first and must
  // outlive it.
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  run({ins[0], bad, ins[1]});
  ASSERT_EQ(prompts.messages().size(), 2);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open bad.pdf"));
  EXPECT_EQ(prompts.messages()[1], "Text added to 2 files.");
  // The list now holds the outputs in order, ready as input for the next step; the failed file is
  // missing from it.
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  // Closing comes before reading back, so that text still held by the stream reaches the disk.
  Module1::script_file_out.close();
  QFile rec(dir.file("rec.sts"));
  ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
  // A step is its name on one line, then name~value pairs parted by a bar. The field box was
  // empty, hence nothing between the tilde and the bar.
  EXPECT_TRUE(rec.readAll().startsWith("add_text\nfield~|"));
}

// Plays the same two-line form that recording writes, with the settings coming from the script and
// not from a setup.
TEST_F(AddTextWriter, AReplayRunsQuietlyAndClosesTheWindow) {
  const QStringList ins = {fixture("a.pdf"), fixture("b.pdf")};
  QFile script(dir.file("s.sts"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("add_text\nprefix_text~No. |num_start~5\n");
  script.close();
  Module1::run_mode = "r";
  Module1::files = ins;
  Module1::script_file.file = std::make_unique<QFile>(dir.file("s.sts"));
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  // Takes the line with the step's name, leaving the stream at the settings line for the window to
  // read.
  script_step::read_line(*Module1::script_file.stream);
  // A QPointer turns null if the window is deleted, so the check after the replay can look at it
  // either way.
  QPointer<add_text> w = open();
  w->script_button_Action();  // what the timer does
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(Module1::files, QStringList({out(ins[0]), out(ins[1])}));
  // Numbering starts again with each file: carried on from the first one-page file, the second
  // would read "No. 6".
  EXPECT_EQ(pdf_text(out(ins[1]), 1).trimmed(), "No. 5");
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_FALSE(Module1::openwindows.contains("add_text"));
}

// Records a step in millimetres, then replays it under three other preferred units. Equal bytes
// also require that the writer puts nothing into the file that changes from run to run, such as
// the time.
TEST_F(AddTextWriter, AMillimetreStepReplayedUnderInchesWritesTheSameBytes) {
  const QString in = fixture("m.pdf", {}, 2);
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  run({in}, [](add_text* w) {
    // 12.7 mm is exactly half an inch, but 10 mm is 0.3937 inches with more decimals after it, so
    // a replay that took the values through rounded inches could move the stamp.
    w->p_x->setText("10");
    w->p_y->setText("-12.7");
    w->p_lead->setText("5");
    w->p_kern->setText("3.3");
    w->prefix_text->setText("Line$Two ");
  });
  Module1::script_file_out.close();
  // The replay must take its values from the script, not from fields still filled in by the
  // recording run.
  delete add_text::existing();
  QFile f(out(in));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray recorded = f.readAll();
  f.close();
  // With the old output gone, the bytes read after a replay can only be the ones that replay
  // wrote.
  ASSERT_TRUE(QFile::remove(out(in)));
  for (const char* unit : {"in", "pt", "cm"}) {
    // The unit changes before the window opens, so the window is built under the new preference
    // while the script still holds millimetres.
    Module1::pref_unit = unit;
    Module1::run_mode = "r";
    Module1::files = {in};
    Module1::openwindows.clear();
    Module1::script_file.file = std::make_unique<QFile>(dir.file("rec.sts"));
    ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
    Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
    ASSERT_EQ(script_step::read_line(*Module1::script_file.stream), "add_text");
    QPointer<add_text> w = open();
    w->script_button_Action();
    Module1::script_file.close();
    QFile g(out(in));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << unit;
    // Compared inside EXPECT_TRUE so that a mismatch names the unit instead of printing two whole
    // PDF files.
    EXPECT_TRUE(g.readAll() == recorded) << unit;
    EXPECT_TRUE(qpdf_check(out(in)));
    ASSERT_TRUE(QFile::remove(out(in)));
  }
}

TEST_F(AddTextWriter, RandomColoursComeInTenthsFromTheJobsOneSeed) {
  const QString in = fixture("r.pdf");
  // Sets the seed anew for each job and returns the bytes of the output, so two calls with equal
  // arguments can be compared directly.
  auto job = [&](quint32 seed, const char* fill, const char* stroke) {
    run({in}, [&](add_text* w) {
      w->random_seed = seed;
      w->prefix_text->setText("ABCDEF");
      w->num_start->setText("");
      w->text_color_picker->set_color(fill);
      w->stroke_color_picker->set_color(stroke);
    });
    QFile f(out(in));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  const QByteArray first = job(7, "Random", "Random");
  EXPECT_EQ(job(7, "Random", "Random"), first) << "one seed, one result";
  const QString content = QString::fromLatin1(pdf_page_content(out(in), 1));
  // Four numbers and a colour operator at the end of a line: k sets the CMYK fill colour and K the
  // stroke colour.
  const QRegularExpression op("([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([kK])\\n");
  int fills = 0, strokes = 0;
  QSet<QString> distinct;
  for (auto it = op.globalMatch(content); it.hasNext();) {
    const auto m = it.next();
    (m.captured(5) == "k" ? fills : strokes)++;
    // The match includes the operator, so the same mix used as fill and as outline counts as two
    // entries.
    distinct << m.captured(0);
    for (int c = 1; c <= 4; ++c) {
      const double v = m.captured(c).toDouble();
      EXPECT_NEAR(v * 10, std::round(v * 10), 1e-9) << m.captured(0).toStdString();
      // Cyan, magenta and yellow may reach 1, but black stops at 0.3.
      EXPECT_LE(v, c == 4 ? 0.3 : 1.0);
      EXPECT_GE(v, 0.0);
    }
  }
  // Six letters, each with its own fill and its own outline colour, give six of both operators.
  EXPECT_EQ(fills, 6);
  EXPECT_EQ(strokes, 6);
  EXPECT_GT(distinct.size(), 3);
  // Text mode 2 fills the glyphs and then strokes them.
  EXPECT_TRUE(content.contains("2 Tr"));
  // A colour word as the outline of a gradient stamp draws a colour, never invisible white.
  run({in}, [](add_text* w) {
    w->text_color_picker->set_color("Black");
    w->stroke_color_picker->set_color("Gradient");
    new QTreeWidgetItem(w->gradient_box, {"1 0 0 0", "0"});
    new QTreeWidgetItem(w->gradient_box, {"0 0 1 0", "1"});
    w->linear->setChecked(true);
  });
  const QString gradient = QString::fromLatin1(pdf_page_content(out(in), 1));
  // Mode 5 strokes the glyphs and adds them to the clipping path; the sh operator then paints the
  // gradient through that clip. An outline of 0 0 0 0 K would be white.
  EXPECT_TRUE(gradient.contains("5 Tr"));
  EXPECT_FALSE(gradient.contains("0 0 0 0 K"));
  EXPECT_TRUE(gradient.contains(" sh"));
  // "Gradient" as a plain fill draws black.
  run({in}, [](add_text* w) {
    w->linear->setChecked(false);
    w->text_color_picker->set_color("Gradient");
    w->stroke_color_picker->set_color("None");
  });
  EXPECT_TRUE(QString::fromLatin1(pdf_page_content(out(in), 1)).contains("0 0 0 1 k"));
  EXPECT_TRUE(qpdf_check(out(in)));
}

TEST_F(AddTextWriter, LinesLeadingKernStepsAndGrowth) {
  // Distances typed below are plain points, so they can be compared with page coordinates without
  // conversion.
  Module1::pref_unit = "pt";
  const QString in = fixture("k.pdf");
  // Two lines 20 points apart, straight down the page whatever the rotation.
  run({in}, [](add_text* w) {
    w->prefix_text->setText("First$Second");
    w->num_start->setText("");
    w->p_x->setText("100");
    w->p_y->setText("400");
    w->p_lead->setText("-20");  // a distance: down, not up
  });
  QList<TextWord> words = pdf_words(out(in), 1);
  ASSERT_EQ(words.size(), 2);
  // These word positions grow downwards, so the second line being lower gives a positive 20.
  EXPECT_NEAR(words[1].ymax - words[0].ymax, 20, 0.01);
  EXPECT_NEAR(words[0].xmin, words[1].xmin, 0.01);
  // Kern steps of 10 points: each character starts, centres or ends on its step.
  for (int where : {0, 1, 2}) {
    run({in}, [where](add_text* w) {
      w->prefix_text->setText("WiW");
      w->p_lead->setText("");
      w->p_kern->setText("10");
      w->kern_align->setCurrentIndex(where);
      w->text_size->setText("10");
    });
    const QString content = QString::fromLatin1(pdf_page_content(out(in), 1));
    QList<double> xs;
    // The positions are relative to the stamp's anchor, which is why they start near 0 although
    // the stamp sits at x 100.
    const QRegularExpression tm("1 0 0 1 ([-0-9.]+) 0 Tm");
    for (auto it = tm.globalMatch(content); it.hasNext();) xs << it.next().captured(1).toDouble();
    ASSERT_EQ(xs.size(), 3) << content.toStdString();
    PdfLib probe;
    probe.SetFont("Helvetica", PdfLib::kStyleNormal, 10);
    QList<double> expected;
    for (int i = 0; i < 3; ++i) {
      const QString c = QString("WiW").mid(i, 1);
      const double wdt = probe.GetTextWidth(c);
      // With Helvetica's usual widths at size 10, W is 9.44 and i is 2.22 points wide. On the
      // second step, at 10, the i then begins at 10, at 8.89 when centred and at 7.78 when ending
      // there.
      expected << 10 * i - (where == 1 ? wdt / 2 : where == 2 ? wdt : 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], expected[i], 0.001) << where << " " << i;
  }
  // Growth: each character a size larger, each after the previous one's advance.
  run({in}, [](add_text* w) {
    // The fixed steps are switched off so that the characters follow their own advances. Size 10
    // stays from the previous run, so growth by 2 gives 10, 12 and 14.
    w->p_kern->setText("");
    w->increase_by->setText("2");
    w->prefix_text->setText("abc");
    w->num_start->setText("");
  });
  const QString content = QString::fromLatin1(pdf_page_content(out(in), 1));
  for (const char* size : {" 10 Tf", " 12 Tf", " 14 Tf"}) EXPECT_TRUE(content.contains(size)) << size;
  EXPECT_TRUE(qpdf_check(out(in)));
}

TEST_F(AddTextWriter, AStampDrawsWithItsOwnFontWhereThePageNamesAnotherByTheSameName) {
  // A page stamped by an earlier run names its fonts as a stamp does (/Vf and a number): where a
  // name the stamp draws with stands for another font on the page, the stamp still draws with its
  // own, at half opacity and opaque, as it draws over a page that names none of them.
  std::string fonts;
  // All 400 names lead to object 5, the Courier font, so a stamp that picked up the page's entry
  // would show Courier shapes.
  for (int n = 1; n <= 400; ++n) fonts += "/Vf" + std::to_string(n) + " 5 0 R ";
  // Builds the same page around the given resources. The objects are numbered in the order listed,
  // so 4 is the content and 5 the font.
  auto page = [](const std::string& resources) {
    return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources " + resources +
                        " >>",
                    stream("BT /Vf1 12 Tf 20 150 Td (Earlier) Tj ET\n"),
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"});
  };
  const QString named = dir.file("named.pdf"), plain = dir.file("plain.pdf");
  ASSERT_TRUE(write_bytes(named, page("<< /Font << " + fonts + ">> >>")));
  // This page names just the one font its own text needs, so without a stamp both pages look alike
  // and a difference must come from the stamp's font.
  ASSERT_TRUE(write_bytes(plain, page("<< /Font << /Vf1 5 0 R >> >>")));
  for (const char* opacity : {"50", "100"}) {
    for (const QString& in : {named, plain})
      run({in}, [opacity](add_text* w) {
        w->prefix_text->setText("Stamped 123");
        w->num_start->setText("");
        w->text_size->setText("40");
        w->p_x->setText("20");
        w->p_y->setText("20");
        w->text_align->setCurrentText("Left");
        w->fill_opacity->setText(opacity);
      });
    EXPECT_TRUE(qpdf_check(out(named)));
    const PageRender a = render_pdf_page(out(named), 1, 72), b = render_pdf_page(out(plain), 1, 72);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(pixels_apart(a, b, 8), 0) << opacity << " %: the stamp over the page naming its fonts";
    EXPECT_TRUE(render_contains(a, QColor(0, 0, 0), 100)) << opacity << " %";
  }
}
