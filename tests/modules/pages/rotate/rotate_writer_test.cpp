// The two writers: turning changes nothing but /Rotate on the chosen pages; mirroring redraws each
// page as a viewer shows it, mirrored where chosen. Failed files go no further.
#include "rotate_test_support.h"

#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Runs real jobs on small fixtures and reads the written files back, by their /Rotate values,
// their renders and their objects.
class RotateWriter : public RotateTest {
protected:
  // Chooses the pages and the angle as a user would, then runs the job on one file.
  void turn(rotate* w, const QString& file, int side, const QString& pages, int angle_index) {
    // The button goes first, because choosing it fills the page field and, for Landscape and
    // Portrait, sets the angle. The selection and the angle set afterwards then stand. Rotate or
    // Flip stays as the caller left it.
    w->sides(side)->setChecked(true);
    if (side == 3) w->ex_pages->setText(pages);
    w->rot->setCurrentIndex(angle_index);
    run(w, {file});
  }
  // Without a rotate value the fixture's field stays unset, which is not the same as an explicit
  // 0.
  static FixturePage page(double w, double h, std::optional<int> rotate = std::nullopt) {
    FixturePage p;
    p.w = w;
    p.h = h;
    p.rotate = rotate;
    return p;
  }
};

// A page without /Rotate counts as 0, so the tests cannot tell the two apart.
int rotation(const QString& path, int page) { return pdf_rotate(path, page).value_or(0); }

// Corner colours 10 pt in from the edges of a render: bottom left, bottom right, top left, top right.
QList<QColor> corners(const PageRender& r) {
  // The render's own size is used, so a page shown turned is sampled at the corners it shows.
  const double w = r.width_pt, h = r.height_pt;
  return {r.at(10, 10), r.at(w - 10, 10), r.at(10, h - 10), r.at(w - 10, h - 10)};
}

// Gives the colours as #rrggbb for the failure messages.
QString describe(const QList<QColor>& c) {
  QStringList s;
  for (const QColor& q : c) s << q.name();
  return s.join(' ');
}

bool same(const QList<QColor>& a, const QList<QColor>& b) {
  // value() returns an invalid colour when b is shorter, so no index runs out of range. The size
  // check at the end catches a longer b.
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!color_near(a[i], b.value(i))) return false;
  return a.size() == b.size();
}

} // namespace

TEST_F(RotateWriter, TurningAddsTheAngleToChosenPagesOnly) {
  std::vector<FixturePage> pages = {page(595, 842, 0), page(595, 842, 270), page(595, 842, 90),
                                    page(595, 842, 180), page(595, 842, -90), page(595, 842, 90)};
  // Page 6 takes its 90 by inheritance: chosen, it must end at 180, and otherwise still read 90.
  pages[5].inherit_rotate = true;
  const QString in = fixture("r.pdf", pages);
  const QString out = dir.file("r_rotated.pdf");
  const struct {
    const char* select;
    int angle_index;
    // Indexes 0, 1 and 2 stand for 90, 180 and 270. Page 2 goes from 270 by 180 to 450, written as
    // 90, while page 4 goes from 180 by 180 to 360, which is kept as 360. Page 5 goes from -90 by
    // 90 to 0, and a page not chosen keeps even its -90.
    QList<int> after;  // every page's /Rotate after the job
  } cases[] = {
      {"1,5,6", 0, {90, 270, 90, 180, 0, 180}},
      {"2,4", 1, {0, 90, 90, 360, -90, 90}},
      {"3", 2, {0, 270, 360, 180, -90, 90}},
  };
  for (const auto& c : cases) {
    rotate* w = open();
    turn(w, in, 3, c.select, c.angle_index);
    QList<int> got;
    for (int p = 1; p <= 6; ++p) got << rotation(out, p);
    EXPECT_EQ(got, c.after) << c.select;
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_EQ(prompts.messages().last(), "Rotated r_rotated.pdf file created.");
    delete w;
  }
  // A page at 360 shows unrotated.
  const PageRender r = render_pdf_page(out, 3);
  EXPECT_NEAR(r.width_pt, 595, 1);
  EXPECT_TRUE(color_near(r.at(10, 10), fixture_colors::kBottomLeft));

  // Odd pages of five; a selection beyond the page count.
  rotate* w = open();
  const QString five = fixture("five.pdf", std::vector<FixturePage>(5, page(595, 842)));
  turn(w, five, 0, "", 0);
  QList<int> got;
  for (int p = 1; p <= 5; ++p) got << rotation(dir.file("five_rotated.pdf"), p);
  EXPECT_EQ(got, QList<int>({90, 0, 90, 0, 90}));
  const QString three = fixture("three.pdf", std::vector<FixturePage>(3, page(595, 842)));
  // Pages 4 and 5 do not exist. That part of the selection is dropped without stopping the job,
  // and page 2 is turned.
  turn(w, three, 3, "2,4-5", 0);
  got.clear();
  for (int p = 1; p <= 3; ++p) got << rotation(dir.file("three_rotated.pdf"), p);
  EXPECT_EQ(got, QList<int>({0, 90, 0}));
}

TEST_F(RotateWriter, TurnsThatAreNoQuarterAreTakenAsViewersShowThem) {
  // Viewers show such pages unturned: the output always holds a multiple of 90.
  const QString in = fixture("odd.pdf", {page(595, 842, 45), page(595, 842, -45), page(842, 595, 100),
                                         page(595, 842, 2147483647)});
  rotate* w = open();
  turn(w, in, 2, "", 0);
  QList<int> got;
  for (int p = 1; p <= 4; ++p) got << rotation(dir.file("odd_rotated.pdf"), p);
  EXPECT_EQ(got, QList<int>({90, 90, 90, 90}));
  EXPECT_TRUE(qpdf_check(dir.file("odd_rotated.pdf")));
  // An orientation job reads them the same way: the portrait pages turn, the landscape one stays.
  w->sides(4)->setChecked(true);  // Landscape, by 270
  // Starts from the input again, not from the output of the first job, which it overwrites.
  run(w, {in});
  got.clear();
  for (int p = 1; p <= 4; ++p) got << rotation(dir.file("odd_rotated.pdf"), p);
  // Page 3 is 842 x 595 and counts as unturned, so it is landscape already and keeps its raw 100.
  // The others go from 0 to 270.
  EXPECT_EQ(got, QList<int>({270, 270, 100, 270}));
}

TEST_F(RotateWriter, TurningToAnOrientation) {
  // The crop box is 595 wide and 300 high, so the visible part is landscape although the media box
  // is portrait. Judging by the media box would turn this page in the wrong job.
  FixturePage crop_landscape = page(595, 842);
  crop_landscape.crop = FixtureRect{0, 100, 595, 400};  // shows landscape inside a portrait media box
  const std::vector<FixturePage> pages = {page(595, 842), page(842, 595),      page(595, 842, 90), page(842, 595, 180),
                                          page(500, 500), page(842, 595, 90), crop_landscape};
  const QString in = fixture("o.pdf", pages);
  const QString out = dir.file("o_rotated.pdf");
  const struct {
    int side;
    // In the Landscape job, page 3 already shows landscape through its 90 and stays, while page 6
    // shows portrait through its 90 and goes to 90 + 270 = 360. In the Portrait job, page 4 goes
    // from 180 to 450, written as 90. The square page 5 stays at 0 in both.
    QList<int> after;
  } cases[] = {{4, {270, 0, 90, 180, 0, 360, 0}}, {5, {0, 270, 360, 90, 0, 90, 270}}};
  for (const auto& c : cases) {
    rotate* w = open();
    w->sides(c.side)->setChecked(true);
    // The choice of orientation alone sets the angle; the test never touches it.
    EXPECT_EQ(w->rot->currentText(), "270");
    run(w, {in});
    QList<int> got;
    for (int p = 1; p <= 7; ++p) got << rotation(out, p);
    EXPECT_EQ(got, c.after) << c.side;
    delete w;
  }
}

TEST_F(RotateWriter, TurningKeepsContentBoxesAndAnnotationsAsTheyWere) {
  // Each page carries something else that could get lost: a trim box, a crop box with a link, a
  // turn of its own, and a media box that does not start at zero.
  std::vector<FixturePage> pages(4, page(595.28, 841.89));
  pages[0].trim = FixtureRect{20, 20, 575, 821};
  pages[1].crop = FixtureRect{10, 10, 500, 700};
  pages[1].link_to_page = 3;
  pages[2].rotate = 90;
  pages[3].media = FixtureRect{-20, -30, 600, 800};
  for (size_t i = 0; i < pages.size(); ++i) pages[i].label = "P" + QString::number(i + 1);
  // Compressed streams make the size check below meaningful, as writing them out unpacked would
  // make the file grow.
  const QString in = fixture("k.pdf", pages, true);
  rotate* w = open();
  run(w, {in});  // All Pages, 90
  const QString out = dir.file("k_rotated.pdf");
  EXPECT_TRUE(qpdf_check(out));
  // At most a tenth larger than the input, computed in whole bytes.
  EXPECT_LE(QFileInfo(out).size(), QFileInfo(in).size() * 11 / 10);
  // Both documents stay alive to the end of the test, because the object handles taken from them
  // refer back to them.
  QPDF a, b;
  a.processFile(QFile::encodeName(in).constData());
  b.processFile(QFile::encodeName(out).constData());
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(pdf_page_content(out, p), pdf_page_content(in, p)) << p;
    for (const char* key : {"/MediaBox", "/CropBox", "/TrimBox"})
      EXPECT_EQ(pdf_page_key(out, p, key), pdf_page_key(in, p, key)) << p << key;
    // getAllPages counts from 0, the probe functions from 1.
    QPDFObjectHandle pa = a.getAllPages()[size_t(p - 1)];
    QPDFObjectHandle pb = b.getAllPages()[size_t(p - 1)];
    // unparseResolved compares what the dictionary holds, even if it is an object of its own whose
    // number differs between the files.
    EXPECT_EQ(pb.getKey("/Resources").unparseResolved(), pa.getKey("/Resources").unparseResolved()) << p;
    EXPECT_EQ(pb.getKey("/Annots").isArray(), pa.getKey("/Annots").isArray()) << p;
  }
  // The link on page 2 still leads to page 3.
  std::vector<QPDFObjectHandle> out_pages = b.getAllPages();
  QPDFObjectHandle dest = out_pages[1].getKey("/Annots").getArrayItem(0).getKey("/Dest");
  ASSERT_TRUE(dest.isArray());
  // The first item of a destination is the page itself. Comparing object ids shows that the link
  // leads to the page in the output's page tree and not to a copy of it.
  EXPECT_EQ(dest.getArrayItem(0).getObjGen(), out_pages[2].getObjGen());
  // Page 3 came with 90 and the default job added 90.
  EXPECT_EQ(rotation(out, 3), 180);
}

TEST_F(RotateWriter, MirroringShowsThePageMirroredAsAViewerShowsIt) {
  std::vector<FixturePage> pages;
  for (int r : {0, 90, 180, 270, -90}) {
    FixturePage p = page(595, 842, r);
    // The media box starts below zero and the crop box cuts it unevenly, so mirroring about the
    // origin or about the media box would shift the visible part.
    p.media = FixtureRect{-30, -20, 565, 822};
    p.crop = FixtureRect{10, 20, 400, 700};
    pages.push_back(p);
  }
  pages.push_back(page(595, 842));  // not chosen in the selection below
  const QString in = fixture("m.pdf", pages);
  for (bool horizontal : {true, false}) {
    rotate* w = open();
    w->rotate_flip(1)->setChecked(true);
    // Horizontal is the direction chosen on opening, so only the vertical pass needs a click.
    if (!horizontal) w->hor_ver(1)->setChecked(true);
    w->sides(3)->setChecked(true);
    // Set after the button, which puts "1" into the field.
    w->ex_pages->setText("1-5");
    run(w, {in});
    const QString out = dir.file("m_flipped.pdf");
    EXPECT_EQ(prompts.messages().last(), "Flipped m_flipped.pdf file created.");
    // Stops here if a page is missing, since the loop below renders all six.
    ASSERT_EQ(pdf_page_count(out), 6);
    EXPECT_TRUE(qpdf_check(out));
    for (int p = 1; p <= 6; ++p) {
      // The expected picture comes from rendering the input, so the check holds for each rotation
      // without a table of colours.
      const PageRender shown = render_pdf_page(in, p), got = render_pdf_page(out, p);
      EXPECT_NEAR(got.width_pt, shown.width_pt, 0.5) << p;
      EXPECT_NEAR(got.height_pt, shown.height_pt, 0.5) << p;
      // The turn is drawn into the content, so no /Rotate may remain; with it the page would be
      // turned twice.
      EXPECT_EQ(rotation(out, p), 0) << p;
      const QList<QColor> c = corners(shown);
      // Left-right: bottom left <-> bottom right, top left <-> top right; top-bottom: bottom <-> top.
      const QList<QColor> want = p == 6        ? c
                                 : horizontal ? QList<QColor>{c[1], c[0], c[3], c[2]}
                                              : QList<QColor>{c[2], c[3], c[0], c[1]};
      EXPECT_TRUE(same(corners(got), want)) << p << (horizontal ? " H " : " V ") << describe(corners(got)).toStdString()
                                            << " / " << describe(want).toStdString();
    }
    delete w;
  }
  // A turned page without a crop box takes the media box, sides swapped.
  rotate* w = open();
  w->rotate_flip(1)->setChecked(true);
  // Shown at 90 degrees, 595.28 x 841.89 becomes 841.89 x 595.28.
  run(w, {fixture("a4.pdf", {page(595.28, 841.89, 90)})});
  const auto media = pdf_box(dir.file("a4_flipped.pdf"), 1, "/MediaBox");
  ASSERT_TRUE(media);
  EXPECT_NEAR(media->width(), 841.89, 0.01);
  EXPECT_NEAR(media->height(), 595.28, 0.01);
}

TEST_F(RotateWriter, FailedFilesGoNoFurther) {
  const QString good1 = fixture("g1.pdf", {page(595, 842)}), good2 = fixture("g2.pdf", {page(595, 842)});
  ASSERT_TRUE(write_damaged_pdf(dir.file("bad.pdf")));
  ASSERT_TRUE(write_encrypted_pdf(dir.file("locked.pdf"), "user", "owner"));
  {
    // A document without pages. The block ends the writer's life before the job opens the file.
    QPDF empty;
    empty.emptyPDF();
    const QByteArray wr_name = QFile::encodeName(dir.file("empty.pdf"));  // QPDFWriter keeps the pointer
    QPDFWriter wr(empty, wr_name.constData());
    wr.write();
  }
  // Asks for the result to be opened after the job, which the check on opened() relies on.
  Module1::view_imposed = true;
  for (bool flip : {false, true}) {
    // Each pass records again, because the recording is closed at its end.
    start_recording();
    rotate* w = open();
    if (flip) w->rotate_flip(1)->setChecked(true);
    // The log outlives the window, so the first pass's messages would be counted in the second.
    prompts.log.clear();
    // The good files stand between and after the failing ones, so the job has to carry on after
    // each failure.
    run(w, {dir.file("bad.pdf"), good1, dir.file("locked.pdf"), dir.file("empty.pdf"), good2});
    const QString suffix = flip ? "_flipped.pdf" : "_rotated.pdf";
    const QStringList msgs = prompts.messages();
    // Three failures and one closing message. The assertion also guards the indexing below.
    ASSERT_EQ(msgs.size(), 4);
    EXPECT_TRUE(msgs[0].startsWith("Unable to open bad.pdf\r"));
    EXPECT_TRUE(msgs[1].startsWith("Unable to open locked.pdf\r"));
    EXPECT_TRUE(msgs[2].startsWith("Unable to open empty.pdf\r"));
    EXPECT_EQ(msgs[3], flip ? "2 Flipped files created." : "2 Rotated files created.");
    // Only the written outputs are handed on; the last one is opened.
    EXPECT_EQ(Module1::files, QStringList({dir.file("g1" + suffix), dir.file("g2" + suffix)}));
    EXPECT_EQ(prompts.opened(), QStringList({dir.file("g2" + suffix)}));
    // A failed input must not leave a partly written output behind.
    for (const char* stem : {"bad", "locked", "empty"}) EXPECT_FALSE(QFileInfo::exists(dir.file(stem + suffix)));
    delete w;
    // Undoes start_recording() so that the next pass, or the next test, starts without an open
    // file or a set mode.
    Module1::script_file_out.close();
    Module1::run_mode.clear();
  }
}

TEST_F(RotateWriter, InputsDifferingBeforeTheirLastPdfKeepTheirOwnOutputs) {
  // Only the last extension may go, whatever its case. Cutting at the first ".pdf" would give all
  // three inputs the output r_rotated.pdf, and each would overwrite the one before.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"r.pdf", "r_rotated.pdf"}, {"r.pdf.v2.pdf", "r.pdf.v2_rotated.pdf"}, {"r.PDF.old.Pdf", "r.PDF.old_rotated.pdf"}};
  QStringList ins;
  for (const auto& c : cases) ins << fixture(c.in, {page(300, 400, 0)});
  rotate* w = open();
  w->sides(2)->setChecked(true);
  run(w, ins);
  // The names alone would not prove this: a count of 3 shows that each input was written in the
  // same job.
  EXPECT_EQ(prompts.messages().value(0), "3 Rotated files created.");
  for (const auto& c : cases) {
    EXPECT_EQ(rotation(dir.file(c.out), 1), 90) << c.out;
    EXPECT_TRUE(qpdf_check(dir.file(c.out))) << c.out;
  }
}

TEST_F(RotateWriter, ASelectionWithoutAPageIsRefusedAndWritesNothing) {
  const QString in = fixture("twelve.pdf", std::vector<FixturePage>(12, page(300, 400, 0)));
  // A backwards range, page 0 alone, page 0 in several forms, and a range that starts after the
  // last of the twelve pages.
  for (const char* selection : {"6-4", "0", "0-0,0", "13-20"}) {
    for (bool turning : {true, false}) {
      rotate* w = open();
      prompts.log.clear();
      // Set before turn(), which starts the job.
      w->rotate_flip(turning ? 0 : 1)->setChecked(true);
      turn(w, in, 3, selection, 0);
      // The message repeats the selection as typed, and it is the only one, so no "created"
      // message may follow.
      EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("No page of the file is selected by \"%1\".").arg(selection)}))
          << selection;
      EXPECT_FALSE(QFileInfo::exists(dir.file("twelve_rotated.pdf"))) << selection;
      EXPECT_FALSE(QFileInfo::exists(dir.file("twelve_flipped.pdf"))) << selection;
      // With nothing written, nothing may be handed on, not even the input.
      EXPECT_TRUE(Module1::files.isEmpty());
      w->close();
    }
  }
}

TEST_F(RotateWriter, AnOutputNameLongerThanAFileNameCanBeIsRefusedBeforeWriting) {
  // With "_rotated.pdf" (12 bytes) after the stem: 242 bytes fit, 255 fit exactly, and a stem of 244
  // bytes in 243 letters (one of two bytes) gives 256: refused.
  const QString fits = QString(230, QLatin1Char('a')) + ".pdf";
  const QString at_limit = QString(243, QLatin1Char('a')) + ".pdf";
  // Its own name takes 244 + 4 = 248 bytes, so the input can be created and only the output name
  // is too long.
  const QString over = QString(242, QLatin1Char('a')) + QChar(0xE9) + ".pdf";
  for (const QString& name : {fits, at_limit, over}) {
    const QString in = fixture(name, {page(300, 400, 0)});
    // Replaces ".pdf" by "_rotated.pdf", so the whole name grows by 8 bytes.
    const QString out = dir.file(name.chopped(4) + "_rotated.pdf");
    rotate* w = open();
    prompts.log.clear();
    w->sides(2)->setChecked(true);
    run(w, {in});
    if (name == over) {
      // The message gives the file name without its folder, as the limit applies to the name alone
      // and not to the path.
      EXPECT_EQ(prompts.messages(), QStringList({"Unable to write " + QFileInfo(out).fileName() +
                                                 "\rThe name is longer than the 255 bytes a file name can have."}));
      // A refused file is not handed on to a next step.
      EXPECT_TRUE(Module1::files.isEmpty());
    } else {
      EXPECT_EQ(prompts.messages(), QStringList({"Rotated " + QFileInfo(out).fileName() + " file created."}));
      EXPECT_TRUE(qpdf_check(out));
    }
    w->close();
  }
}
