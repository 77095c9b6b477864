// The seven combining writers through the window's job: page order, sizes, boxes and rotation of
// whole-page copies, placement of template modes as a viewer shows the pages, refusals that leave
// the folder as it was, and links that stay within their own copy.
#include "combine_test_support.h"

#include "shared/frame/drop_button.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <qpdf/QPDF.hh>

namespace {

// Tests build small PDFs in dir, run one job through run() and then read the written file back
// from disk. The caller owns the window that run() returns and passes it to reset() before the
// next run, or the messages of both jobs would be compared together.
class CombineWriters : public CombineTest {
protected:
  // Opens the window, lists the files, ticks the box (if any) and runs the job.
  combine* run(const QStringList& files, QCheckBox* combine::*box = nullptr, const QString& field = {}) {
    combine* w = open();
    for (const QString& f : files) w->add_file_row(f);
    // The rows must be in the list before the tick: a box ticked with too few rows is refused and
    // clears itself, and the job would then run as a plain combine.
    if (box) (w->*box)->setChecked(true);
    // The text is set after the tick because ticking insert empties the replace field. Only
    // last_insert reads the after field, so other modes that pass a text mean a page range.
    if (!field.isEmpty()) (w->last_insert->isChecked() ? w->after : w->replace_page)->setText(field);
    w->do_action();
    return w;
  }
  void reset(combine* w) {
    w->close();
    delete w;
    // messages() and questions() are read back from this log, so clearing it lets the next run
    // compare whole lists rather than search in them.
    prompts.log.clear();
  }
  static FixturePage page(double w, double h, const QString& label = {}) {
    FixturePage p;
    p.w = w;
    p.h = h;
    p.label = label;
    return p;
  }
  // A page painted all over in one colour (no markers), to lie behind or over another.
  static FixturePage filled(double w, double h, const char* rgb) {
    FixturePage p = page(w, h);
    p.markers = false;
    // The fill is in whole points: 842 x 1191 with "1 1 0" gives "1 1 0 rg 0 0 842 1191 re f". A
    // fractional size is cut down, which would leave a strip under a point wide unpainted.
    p.content = std::string(rgb) + " rg 0 0 " + std::to_string(int(w)) + " " + std::to_string(int(h)) + " re f\n";
    return p;
  }
};

// The corners of a render 10 pt in from each edge: bottom left, bottom right, top left, top right.
QList<QColor> corners(const PageRender& r, double x0 = 0, double y0 = 0, double w = -1, double h = -1) {
  // A negative size stands for the whole render. With an origin and a size the corners are those
  // of one part of a larger page: 0, 0, 770, 500 samples (10, 10), (760, 10), (10, 490) and (760,
  // 490).
  if (w < 0) w = r.width_pt;
  if (h < 0) h = r.height_pt;
  return {r.at(x0 + 10, y0 + 10), r.at(x0 + w - 10, y0 + 10), r.at(x0 + 10, y0 + h - 10), r.at(x0 + w - 10, y0 + h - 10)};
}

bool same_colors(const QList<QColor>& a, const QList<QColor>& b) {
  // The sizes are compared first so that the loop can index both lists.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!color_near(a[i], b[i])) return false;
  return true;
}

} // namespace

// A file with an odd page count gets one blank after it. Here 3 + 1 blank, 4, and 5 + 1 blank make
// 14 pages, with the blanks at 4 and 14.
TEST_F(CombineWriters, ConcatenationAddsBlanksSizedAsTheLastPageShows) {
  std::vector<FixturePage> a{page(595.28, 841.89, "A1"), page(595.28, 841.89, "A2"), page(595.28, 841.89, "A3")};
  a[2].crop = FixtureRect{10, 10, 210, 310};  // page 3 shows 200 x 300
  std::vector<FixturePage> c;
  for (int i = 1; i <= 5; ++i) c.push_back(page(300, 500, "C" + QString::number(i)));
  // -270 shows the same as 90, so width and height change places for the blank that follows.
  c[4].rotate = -270;  // shown turned: 500 x 300
  FixturePage narrow = page(400, 600, "D1");
  narrow.crop = FixtureRect{0, 0, 0.5, 600};  // under a point wide: the media box counts
  const QString fa = fixture("a.pdf", a), fb = labelled("b.pdf", "B", 4), fc = fixture("c.pdf", c);
  combine* w = open();
  w->add_blank->setChecked(true);
  for (const QString& f : {fa, fb, fc}) w->add_file_row(f);
  w->do_action();
  const QString out = dir.file("a_Combined.pdf");
  EXPECT_EQ(prompts.messages(), QStringList({"3 PDFs combined in a_Combined.pdf"}));
  ASSERT_EQ(pdf_page_count(out), 14);
  // The empty texts are the blanks. None follows B4, as four pages are already even.
  EXPECT_EQ(page_labels(out), QStringList({"A1", "A2", "A3", "", "B1", "B2", "B3", "B4", "C1", "C2", "C3", "C4", "C5", ""}));
  auto media = [&](int p) { return *pdf_box(out, p, "/MediaBox"); };
  EXPECT_NEAR(media(4).width(), 200, 0.01);
  EXPECT_NEAR(media(4).height(), 300, 0.01);
  EXPECT_NEAR(media(14).width(), 500, 0.01);
  EXPECT_NEAR(media(14).height(), 300, 0.01);
  // The value stays -270 and is not rewritten as 90, while blank page 14 gets the turned size
  // directly in its media box.
  EXPECT_EQ(pdf_rotate(out, 13), -270);  // the copied page keeps its own rotation
  EXPECT_TRUE(qpdf_check(out));
  // A finished job leaves its output in Module1::files, the same list a replayed step takes its
  // input from.
  EXPECT_EQ(Module1::files, QStringList({out}));
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_EQ(w->action_button->text(), "Combine PDF");
  reset(w);

  // A new window starts with add_blank unticked.
  w = run({fixture("d.pdf", {narrow}), fb});
  // One page and four pages give five: without the tick the odd first file gets no blank.
  EXPECT_EQ(pdf_page_count(dir.file("d_Combined.pdf")), 5);
  reset(w);
  // A last page whose crop box is under a point wide: the blank takes the media box.
  w = open();
  w->add_blank->setChecked(true);
  w->add_file_row(dir.file("d.pdf"));
  w->do_action();
  // The same output name is written again. Page 2 was B1, 595.28 wide, after the run before, so a
  // width of 400 can only come from the new blank.
  EXPECT_NEAR(pdf_box(dir.file("d_Combined.pdf"), 2, "/MediaBox")->width(), 400, 0.01);
}

TEST_F(CombineWriters, InterleaveAsksAboutUnevenCountsAndStopsOnNo) {
  const QString a = labelled("a.pdf", "A", 5), b = labelled("b.pdf", "B", 2);
  prompts.yes_no_answers << true;
  combine* w = run({a, b}, &combine::odd_even);
  const QString out = dir.file("a_Combined.pdf");
  EXPECT_EQ(prompts.questions(), QStringList({"Uneven page count. Repeat pages ?"}));
  // The longer file sets the number of rounds. In round r the shorter one gives page (r - 1) % 2 +
  // 1, so b runs 1, 2, 1, 2, 1 beside A1 to A5.
  EXPECT_EQ(page_labels(out), QString("A1 B1 A2 B2 A3 B1 A4 B2 A5 B1").split(' '));
  EXPECT_EQ(prompts.messages(), QStringList({"Interleaved PDF named a_Combined.pdf created."}));
  EXPECT_TRUE(qpdf_check(out));
  reset(w);
  // The output must go before the second run, or the check that answering no writes nothing would
  // find the old file.
  QFile::remove(out);

  prompts.yes_no_answers << false;
  w = run({a, b}, &combine::odd_even);
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to interleave PDFs"}));
  // A refused job hands no file on to a following step.
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_EQ(w->action_button->text(), "Combine PDF");
}

// The insert field is the page to insert after, and 25 in a ten-page file means after the last
// page. The replace field is a range that includes both ends: 3-6 drops four pages and puts in all
// three of the second file, so the counts need not match.
TEST_F(CombineWriters, InsertAndReplaceWithTheSecondFile) {
  const QString f = labelled("f.pdf", "F", 10), s = labelled("s.pdf", "S", 3);
  const struct {
    QCheckBox* combine::*box;
    const char *field, *out, *pages, *message;
  } cases[] = {
      {&combine::last_insert, "4", "f_Inserted.pdf", "F1 F2 F3 F4 S1 S2 S3 F5 F6 F7 F8 F9 F10",
       "Inserted PDF named f_Inserted.pdf created."},
      {&combine::last_insert, "25", "f_Inserted.pdf", "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 S1 S2 S3",
       "Inserted PDF named f_Inserted.pdf created."},
      {&combine::last_replace, "3-6", "f_Replaced.pdf", "F1 F2 S1 S2 S3 F7 F8 F9 F10",
       "Replaced PDF named f_Replaced.pdf created."},
      {&combine::last_replace, "1-10", "f_Replaced.pdf", "S1 S2 S3", "Replaced PDF named f_Replaced.pdf created."},
  };
  for (const auto& c : cases) {
    combine* w = run({f, s}, c.box, c.field);
    EXPECT_EQ(page_labels(dir.file(c.out)), QString(c.pages).split(' ')) << c.field;
    EXPECT_EQ(prompts.messages(), QStringList({c.message}));
    EXPECT_TRUE(qpdf_check(dir.file(c.out)));
    reset(w);
  }
}

TEST_F(CombineWriters, EachFileWithTheLast) {
  const QString a = labelled("a.pdf", "A", 2), b = labelled("b.pdf", "B", 3), l = labelled("l.pdf", "L", 1);
  // The last row is only appended to the others and gets no output of its own, so three rows give
  // two files.
  combine* w = run({a, b, l}, &combine::last_pdf);
  EXPECT_EQ(page_labels(dir.file("a_Combined.pdf")), QStringList({"A1", "A2", "L1"}));
  EXPECT_EQ(page_labels(dir.file("b_Combined.pdf")), QStringList({"B1", "B2", "B3", "L1"}));
  EXPECT_EQ(prompts.messages(), QStringList({"2 combined PDFs created."}));
  // Only the last file written is kept here and in pdf_out, although the job made two.
  EXPECT_EQ(Module1::files, QStringList({dir.file("b_Combined.pdf")}));
  EXPECT_EQ(w->pdf_out, dir.file("b_Combined.pdf"));
}

// The merge file's pages are used in turn: page 1 gets yellow, page 2 green and page 3 yellow
// again. Its pages are larger than the receiving ones, so the media box shows which of the two
// sets the output size.
TEST_F(CombineWriters, MergeBehindAndInFrontAlternatingATwoPageMergeFile) {
  const QString a = labelled("a.pdf", "A", 3), m = fixture("m.pdf", {filled(842, 1191, "1 1 0"), filled(842, 1191, "0 1 0")});
  const QColor yellow(255, 255, 0), green(0, 255, 0);
  for (bool front : {false, true}) {
    combine* w = run({a, m}, front ? &combine::fore_ground : &combine::back_ground);
    const QString out = dir.file("a_Merged.pdf");
    ASSERT_EQ(pdf_page_count(out), 3);
    EXPECT_NEAR(pdf_box(out, 1, "/MediaBox")->width(), 595.28, 0.01);  // the merge page is stretched to it
    for (int p = 1; p <= 3; ++p) {
      const PageRender r = render_pdf_page(out, p);
      // Odd output pages take merge page 1, even ones page 2.
      const QColor merge = p % 2 ? yellow : green;
      EXPECT_TRUE(color_near(r.at(300, 600), merge)) << p;  // away from markers and label
      // Behind: the page's own red marker shows; in front the merge page covers it.
      EXPECT_TRUE(color_near(r.at(10, 10), front ? merge : fixture_colors::kBottomLeft)) << p << front;
    }
    EXPECT_EQ(prompts.messages(), QStringList({"Merged PDF named a_Merged.pdf created."}));
    EXPECT_TRUE(qpdf_check(out));
    reset(w);
  }
}

// The output is as wide as both pages together, 300 + 595 = 895, but keeps the receiving page's
// height of 842. Joining on the left moves the receiving page 300 to the right.
TEST_F(CombineWriters, JoinTheLastPageOnASide) {
  const QString a = labelled("a.pdf", "A", 2, 595, 842), j = labelled("j.pdf", "J", 1, 300, 900);
  combine* w = run({a, j}, &combine::left_side);
  const QString out = dir.file("a_Join_left.pdf");
  ASSERT_EQ(pdf_page_count(out), 2);
  EXPECT_NEAR(pdf_box(out, 1, "/MediaBox")->width(), 895, 0.01);
  EXPECT_NEAR(pdf_box(out, 1, "/MediaBox")->height(), 842, 0.01);
  const PageRender r = render_pdf_page(out, 2);
  EXPECT_TRUE(color_near(r.at(10, 10), fixture_colors::kBottomLeft));         // joined page at (0, 0)
  EXPECT_TRUE(color_near(r.at(310, 10), fixture_colors::kBottomLeft));        // receiving page at (300, 0)
  // The receiving page ends at x = 895 and y = 842, so this point lies 10 in from its top right
  // corner.
  EXPECT_TRUE(color_near(r.at(885, 832), fixture_colors::kTopRight));
  // The joined page is 58 pt taller than the page: its top corner markers are cut off.
  EXPECT_TRUE(color_near(r.at(10, 837), Qt::white));
  EXPECT_TRUE(color_near(r.at(310, 837), fixture_colors::kTopLeft));
  EXPECT_EQ(prompts.messages(), QStringList({"Joined PDF named a_Join_left.pdf created."}));
  EXPECT_TRUE(qpdf_check(out));
  reset(w);

  // A joined file of two pages is refused before any output.
  const QString two = labelled("two.pdf", "T", 2);
  w = run({a, two}, &combine::right_side);
  // The reason comes first, then the failure line of the mode.
  EXPECT_EQ(prompts.messages(), QStringList({"Last PDF should have only one page.", "Unable to join PDFs"}));
  EXPECT_FALSE(QFileInfo::exists(dir.file("a_Join_right.pdf")));
  EXPECT_TRUE(Module1::files.isEmpty());
}

TEST_F(CombineWriters, AttachCorrespondingPages) {
  const QString a = labelled("a.pdf", "A", 3, 595, 842), b = labelled("b.pdf", "B", 5, 842, 595);
  combine* w = run({a, b}, &combine::join_hor);
  const QString out = dir.file("a_Join_Hor.pdf");
  // The longer file decides the page count, so all five pages of b appear though a has three.
  ASSERT_EQ(pdf_page_count(out), 5);
  // Page 5 holds only b's page, yet it is as wide as both cells, 595 + 842 = 1437, and as high as
  // the taller one.
  EXPECT_NEAR(pdf_box(out, 5, "/MediaBox")->width(), 1437, 0.01);
  EXPECT_NEAR(pdf_box(out, 5, "/MediaBox")->height(), 842, 0.01);
  const PageRender p1 = render_pdf_page(out, 1), p4 = render_pdf_page(out, 4);
  EXPECT_TRUE(color_near(p1.at(10, 10), fixture_colors::kBottomLeft));
  // The second cell starts at x = 595, so 605 is 10 points into b's page.
  EXPECT_TRUE(color_near(p1.at(605, 10), fixture_colors::kBottomLeft));
  EXPECT_TRUE(color_near(p4.at(10, 10), Qt::white));  // a has no page 4: its cell stays empty
  EXPECT_TRUE(color_near(p4.at(605, 10), fixture_colors::kBottomLeft));
  EXPECT_EQ(pdf_text(out, 4).simplified(), "B4");
  EXPECT_TRUE(qpdf_check(out));
  reset(w);
  w = run({a, b}, &combine::join_ver);
  // Stacked, the heights add up, 842 + 595 = 1437, and the wider page sets the width.
  EXPECT_NEAR(pdf_box(dir.file("a_Join_Ver.pdf"), 1, "/MediaBox")->height(), 1437, 0.01);
  EXPECT_NEAR(pdf_box(dir.file("a_Join_Ver.pdf"), 1, "/MediaBox")->width(), 842, 0.01);
}

TEST_F(CombineWriters, TemplateModesShowATurnedPageAsAViewerDoes) {
  FixturePage turned = page(595, 842, "R1");
  turned.rotate = 90;
  turned.crop = FixtureRect{20, 30, 520, 800};  // shown 770 x 500
  const QString r = fixture("r.pdf", {turned});
  // A render of the source already has its crop and turn applied, so its corners serve as the
  // reference for all three modes.
  const QList<QColor> shown = corners(render_pdf_page(r, 1));
  const QString small = fixture("s.pdf", {filled(50, 50, "1 1 0")});
  const struct {
    QCheckBox* combine::*box;
    const char* out;
  } cases[] = {{&combine::back_ground, "r_Merged.pdf"}, {&combine::right_side, "r_Join_right.pdf"},
               {&combine::join_hor, "r_Join_Hor.pdf"}};
  for (const auto& c : cases) {
    // A merge page lies behind; the joined page and the other cell sit to the right.
    combine* w = run({r, c.box == &combine::back_ground ? fixture("white.pdf", {filled(10, 10, "1 1 1")}) : small},
                     c.box);
    const QString out = dir.file(c.out);
    const PageRender got = render_pdf_page(out, 1);
    // In each mode the turned page fills the 770 x 500 area at the origin; whatever is joined to
    // it starts at x = 770 and stays out of the samples.
    EXPECT_TRUE(same_colors(corners(got, 0, 0, 770, 500), shown)) << c.out;
    // These modes draw the turn into the new page, so a rotation left on it would turn the content
    // twice. A missing entry counts as 0.
    EXPECT_FALSE(pdf_rotate(out, 1).value_or(0)) << c.out;
    EXPECT_TRUE(qpdf_check(out)) << c.out;
    reset(w);
  }
}

TEST_F(CombineWriters, WholePageModesKeepSizesBoxesAndRotation) {
  FixturePage a4 = page(595.28, 841.89, "P1"), letter = page(612, 792, "P2"), land = page(841.89, 595.28, "P3");
  a4.trim = FixtureRect{10, 10, 585.28, 831.89};
  a4.bleed = FixtureRect{5, 5, 590.28, 836.89};
  letter.rotate = 90;
  letter.crop = FixtureRect{6, 6, 606, 786};
  // The media box starts at (-20, -10), so a copy that moved its origin to zero would fail on llx.
  land.media = FixtureRect{-20, -10, 821.89, 585.28};
  const QString p = fixture("p.pdf", {a4, letter, land}), q = fixture("q.pdf", {a4, letter, land});
  const struct {
    QCheckBox* combine::*box;
    const char *field, *out;
    int first;  // the output page that holds p's page 1
  } cases[] = {{nullptr, "", "p_Combined.pdf", 1},       {&combine::odd_even, "", "p_Combined.pdf", 1},
               {&combine::last_pdf, "", "p_Combined.pdf", 1}, {&combine::last_insert, "1", "p_Inserted.pdf", 1},
               {&combine::last_replace, "3", "p_Replaced.pdf", 1}};
  for (const auto& c : cases) {
    combine* w = run({p, q}, c.box, c.field);
    const QString out = dir.file(c.out);
    ASSERT_GE(pdf_page_count(out), 3) << c.out;
    for (const QString& key : QStringList{"/MediaBox", "/CropBox", "/TrimBox", "/BleedBox"}) {
      for (int k = 1; k <= 3; ++k) {
        // Page k of q in every mode: find it by its label.
        const QStringList labels = page_labels(out);
        // Interleaving puts q's page k at 2k. Elsewhere the last match is taken: P1 P2 P3 P1 P2 P3
        // gives index 4 for P2, so page 5. Both files hold the same three pages, so the comparison
        // with q holds whichever of them a copy came from.
        const int at = c.box == &combine::odd_even ? 2 * k : int(labels.lastIndexOf("P" + QString::number(k))) + 1;
        const auto want = pdf_box(q, k, key), got = pdf_box(out, at, key);
        // A box missing in the source must stay missing in the copy. Stopping here on a mismatch
        // also keeps got from being read when it is empty.
        ASSERT_EQ(want.has_value(), got.has_value()) << c.out << " " << key.toStdString() << k;
        if (want) {
          EXPECT_NEAR(got->llx, want->llx, 0.01);
          EXPECT_NEAR(got->ury, want->ury, 0.01);
        }
        EXPECT_EQ(pdf_rotate(out, at), pdf_rotate(q, k)) << c.out << k;
      }
    }
    EXPECT_TRUE(qpdf_check(out)) << c.out;
    reset(w);
  }
}

TEST_F(CombineWriters, RefusalsLeaveTheFolderAsItWas) {
  const QString a = labelled("a.pdf", "A", 2), b = labelled("b.pdf", "B", 2), c = labelled("c.pdf", "C", 2);
  ASSERT_TRUE(write_damaged_pdf(dir.file("bad.pdf")));
  ASSERT_TRUE(write_not_pdf(dir.file("text.pdf")));
  ASSERT_TRUE(write_encrypted_pdf(dir.file("locked.pdf"), "user", "owner"));
  // An output named like a listed file.
  ASSERT_TRUE(QFile::copy(b, dir.file("a_Combined.pdf")));
  // Taken once all the input files exist, since it records sizes and modification times.
  const QString before = folder_state(dir.path());

  // The output name comes from the first row, so a.pdf leads to a_Combined.pdf, which is also the
  // second row and would be overwritten while it is an input.
  combine* w = run({a, dir.file("a_Combined.pdf")});
  EXPECT_EQ(prompts.messages(),
            QStringList({"The output a_Combined.pdf is one of the files to combine.", "Unable to combine PDFs"}));
  EXPECT_EQ(folder_state(dir.path()), before);
  reset(w);

  // Insert and replace are left out because they take two rows and every run here lists three.
  const struct {
    QCheckBox* combine::*box;
    const char* failure;
  } modes[] = {{nullptr, "Unable to combine PDFs"},        {&combine::odd_even, "Unable to interleave PDFs"},
               {&combine::last_pdf, "Unable to interleave last PDF"}, {&combine::back_ground, "Unable to merge PDFs"},
               {&combine::bottom_side, "Unable to join PDFs"},     {&combine::join_ver, "Unable to join PDFs"}};
  for (const char* broken : {"bad.pdf", "text.pdf", "locked.pdf"}) {
    // The broken file stands first, in the middle and last in turn, so a mode that wrote output
    // before opening its later inputs would be caught.
    for (int at = 0; at < 3; ++at) {
      for (const auto& m : modes) {
        QStringList files{a, b, c};
        files[at] = dir.file(broken);
        // The join needs a one-page last file.
        if (m.box == &combine::bottom_side && at != 2) files[2] = labelled("one.pdf", "O", 1);
        // This has to follow the call that writes one.pdf, as rewriting that file changes its
        // modification time.
        const QString now = folder_state(dir.path());
        w = run(files, m.box);
        const QStringList msgs = prompts.messages();
        // The size is asserted because both entries are indexed below: the file that could not be
        // opened, then the mode's failure line.
        ASSERT_EQ(msgs.size(), 2) << broken << at << m.failure;
        EXPECT_TRUE(msgs[0].startsWith(QString("Unable to open ") + broken + "\r")) << msgs[0].toStdString();
        EXPECT_EQ(msgs[1], m.failure);
        // a_Combined.pdf is already in the folder, so this also shows that a failing job leaves an
        // earlier output of the same name untouched.
        EXPECT_EQ(folder_state(dir.path()), now) << broken << at << m.failure;
        EXPECT_TRUE(Module1::files.isEmpty());
        reset(w);
      }
    }
  }

  // Too few rows for the mode (the list shortened after the tick, or a replay).
  const struct {
    QCheckBox* combine::*box;
    const char *message, *failure;
  } few[] = {{&combine::last_pdf, "Atlease two files should be selected.", "Unable to interleave last PDF"},
             {&combine::last_insert, "Two files should be selected.", "Unable to insert pages PDF"},
             {&combine::last_replace, "Two files should be selected.", "Unable to replace pages in PDF"},
             {&combine::fore_ground, "Atleast two files should be selected.", "Unable to merge PDFs"},
             {&combine::top_side, "Atleast two files should be selected.", "Unable to join PDFs"}};
  for (const auto& f : few) {
    const QString now = folder_state(dir.path());
    w = open();
    w->add_file_row(a);
    // Two rows are needed for the tick to be accepted. Removing one afterwards leaves the box
    // ticked, so it is the job itself that has to count the rows again.
    w->add_file_row(b);
    (w->*f.box)->setChecked(true);
    w->PushButton1_Action();  // crow 0: the first row goes
    w->do_action();
    EXPECT_EQ(prompts.messages(), QStringList({f.message, f.failure}));
    EXPECT_EQ(folder_state(dir.path()), now);
    reset(w);
  }
  // No row at all.
  w = run({});
  // An empty list gives just the failure line, with no reason before it.
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to combine PDFs"}));
}

TEST_F(CombineWriters, LinksLeadWithinTheirOwnCopy) {
  std::vector<FixturePage> pages(3);
  for (int i = 0; i < 3; ++i) {
    pages[size_t(i)].label = "L" + QString::number(i + 1);
    // The links form a ring: page 1 leads to 2, page 2 to 3, and for i = 2 the sum 4 exceeds 3, so
    // page 3 leads back to 1.
    pages[size_t(i)].link_to_page = i % 3 + 2 > 3 ? 1 : i + 2;
  }
  const QString l = fixture("l.pdf", pages);
  // Output page -> the output page its link leads to.
  auto targets = [](const QString& path) {
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<QPDFObjectHandle> all = pdf.getAllPages();
    QList<int> t;
    std::set<QPDFObjGen> annots;
    for (auto& pg : all) {
      QPDFObjectHandle a = pg.getKey("/Annots").getArrayItem(0);
      EXPECT_TRUE(annots.insert(a.getObjGen()).second);  // every copy has its own annotation
      QPDFObjectHandle dest = a.getKey("/Dest");
      // Stays 0 when the link leads to no page of this output, which no expected list contains.
      int found = 0;
      for (size_t k = 0; k < all.size(); ++k)
        if (dest.isArray() && dest.getArrayItem(0).getObjGen() == all[k].getObjGen()) found = int(k) + 1;
      t << found;
    }
    return t;
  };
  combine* w = run({l, l});
  // The second copy's links are the first's moved on by three pages.
  EXPECT_EQ(targets(dir.file("l_Combined.pdf")), QList<int>({2, 3, 1, 5, 6, 4}));
  EXPECT_TRUE(qpdf_check(dir.file("l_Combined.pdf")));
  reset(w);
  w = run({l, l}, &combine::odd_even);
  // L1 L1 L2 L2 L3 L3: each copy's L1 leads to its own L2.
  EXPECT_EQ(targets(dir.file("l_Combined.pdf")), QList<int>({3, 4, 5, 6, 1, 2}));
  reset(w);
  // Insert the file into itself after page 1: the first file's pages link among themselves.
  w = run({l, l}, &combine::last_insert, "1");
  // The output is F1 S1 S2 S3 F2 F3, with F for the receiving copy and S for the inserted one. F1
  // leads over the insert to page 5, S3 back to S1 on page 2, and F3 back to page 1.
  EXPECT_EQ(targets(dir.file("l_Inserted.pdf")), QList<int>({5, 3, 4, 2, 6, 1}));
}
