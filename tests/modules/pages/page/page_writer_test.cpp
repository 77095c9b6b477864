// The extraction operations through the window: page orders read back by label with their content
// untouched, refusals that leave earlier outputs alone, the split into a folder, the separation of
// grey and colour pages, and the job's messages, step chain and script step.
#include "page_test_support.h"

#include "shared/frame/drop_button.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

namespace {

// A file that cannot be opened reads as empty, so a comparison with known content also fails when
// the file has gone.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Grey: black K text. Colour: the same with a small cyan dot.
FixturePage grey_page(const QString& label) {
  FixturePage p;
  p.w = 300;
  p.h = 300;
  p.markers = false;
  p.label = label;
  // The ink is set as CMYK with K alone, so the text has no colour component for the separation to
  // find.
  p.content = "0 0 0 1 k BT /FL 12 Tf 20 20 Td (K text) Tj ET";
  return p;
}

// It differs from the grey page by one 3 by 3 point square, 9 of the page's 90000 square points,
// so the separation has to notice very small colour areas.
FixturePage colour_page(const QString& label) {
  FixturePage p = grey_page(label);
  p.content += "\n1 0 0 0 k 250 250 3 3 re f";
  return p;
}

}  // namespace

// Runs each order through the window as a dropped file and reads the output's labels, which proves
// the order in the written PDF and not just in the plan.
TEST_F(PageTest, OrdersReadBackByLabel) {
  struct Case {
    // Number of the operation's button, as taken by even_odd; the suffix further down has to
    // belong to the same operation.
    int index;
    const char *ex_pages, *inter;
    bool back, last;
    int n;
    const char *suffix, *expected;
  } cases[] = {
      {0, "3,1,3", "", false, false, 5, "_Selected.pdf", "P3,P1,P3"},
      {0, "5,2", "", true, false, 8, "_Selected.pdf", "P5,P6,P1,P2"},
      {0, "4,3", "", true, false, 8, "_Selected.pdf", "P3,P4"},
      {0, "2-3", "", true, false, 8, "_Selected.pdf", "P1,P2,P3,P4"},
      {4, "", "2", false, false, 10, "_Interleave.pdf", "P1,P6,P2,P7,P3,P8,P4,P9,P5,P10"},
      {4, "", "3", false, false, 12, "_Interleave.pdf", "P1,P5,P9,P2,P6,P10,P3,P7,P11,P4,P8,P12"},
      {4, "", "2", false, true, 4, "_Interleave.pdf", "P1,P4,P2,P4,P3,P4"},
      {7, "", "1", false, false, 8, "_Calendar.pdf", "P1,P8,P2,P7,P3,P6,P4,P5"},
      {7, "", "2", false, false, 10, "_Calendar.pdf", "P1,P2,P9,P10,P3,P4,P7,P8,P5,P6"},
      {5, "5,2,5", "", false, false, 6, "_Deleted.pdf", "P1,P3,P4,P6"},
      {1, "", "", false, false, 5, "_Even.pdf", "P2,P4"},
      {3, "", "", false, false, 3, "_Reverse.pdf", "P3,P2,P1"},
  };
  // One window serves all the rows, so settings carry over from row to row and each row has to set
  // what it depends on.
  page* w = open();
  int k = 0;
  for (const Case& c : cases) {
    const QString in = labelled(QString("in%1.pdf").arg(k++), c.n);
    // The operation comes before the fields because switching changes them: it can reset the
    // section count, tick Include Back or untick Last Page, which would undo values set earlier.
    w->even_odd(c.index)->setChecked(true);
    w->ex_pages->setText(c.ex_pages);
    w->back->setChecked(c.back);
    // Only Interleave and Calendar use the section count; for the other operations the value set
    // by the switch is left alone.
    if (c.index == 4 || c.index == 7) w->inter_pages->setText(c.inter);
    w->last_page->setChecked(c.last);
    prompts.log.clear();
    w->action_button_DropObject({in});
    // Dropping the four characters of ".pdf" leaves the stem, so in0.pdf leads to in0_Selected.pdf
    // in the same folder.
    const QString out = in.chopped(4) + c.suffix;
    // Stops here if there is no output, and prints the logged prompts, which usually tell why the
    // job refused.
    ASSERT_TRUE(QFile::exists(out)) << c.suffix << " " << prompts.log.join("|").toStdString();
    EXPECT_EQ(labels(out).toStdString(), c.expected) << c.index << " " << c.ex_pages;
    EXPECT_EQ(w->pdf_out, out);
    EXPECT_EQ(Module1::files, QStringList({out}));  // the page-order writer hands its output on
    EXPECT_EQ(w->action_button->text(), "Extract PDF");
  }
  // Pages are copied whole: the content streams are byte for byte the input's.
  const QString in = labelled("bytes.pdf", 3);
  // Reversing three pages swaps the first and the last, so output page 1 is compared with input
  // page 3 and the other way round.
  w->even_odd(3)->setChecked(true);
  prompts.log.clear();
  w->action_button_DropObject({in});
  const QString out = dir.file("bytes_Reverse.pdf");
  EXPECT_EQ(pdf_page_content(out, 1), pdf_page_content(in, 3));
  EXPECT_EQ(pdf_page_content(out, 3), pdf_page_content(in, 1));
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(prompts.messages(), QStringList({"bytes.pdf created with pages in reverse order."}));
}

// A file with known content is put in the output's place before each job. Had the writer opened
// its output before deciding on the refusal, that content would be lost.
TEST_F(PageTest, RefusalsWriteNothingAndKeepEarlierOutputs) {
  struct Case {
    int index;
    const char *ex_pages, *inter;
    int n;
    // A refusal gives two messages in this order: the reason, then the failed operation followed
    // by the input's file name.
    const char *suffix, *message, *failure;
  } cases[] = {
      {0, "9", "", 8, "_Selected.pdf", "Invalid page numbers.", "Unable to select pages in "},
      {0, "", "", 8, "_Selected.pdf", "Invalid page numbers.", "Unable to select pages in "},
      {1, "", "", 1, "_Even.pdf", "Insufficient number of pages.", "Unable to extract Even pages in "},
      {4, "", "2", 9, "_Interleave.pdf", "Insufficient number of pages.", "Unable to interleave pages in "},
      {4, "", "0", 4, "_Interleave.pdf", "Insufficient number of pages.", "Unable to interleave pages in "},
      {7, "", "1", 7, "_Calendar.pdf", "Insufficient number of pages.",
       "Unable to re-order pages in calendar format in "},
      {7, "", "3", 8, "_Calendar.pdf", "Sectons should be 1 or 2", "Unable to re-order pages in calendar format in "},
      {5, "1-6", "", 6, "_Deleted.pdf", "Insufficient number of pages.", "Unable to delete pages in "},
  };
  page* w = open();
  int k = 0;
  for (const Case& c : cases) {
    const QString name = QString("r%1.pdf").arg(k++);
    const QString in = labelled(name, c.n);
    const QString out = in.chopped(4) + c.suffix;
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    w->even_odd(c.index)->setChecked(true);
    w->ex_pages->setText(c.ex_pages);
    // Set after the operation was chosen, since choosing it puts its own default into the field.
    if (c.index == 4 || c.index == 7) w->inter_pages->setText(c.inter);
    prompts.log.clear();
    w->action_button_DropObject({in});
    EXPECT_EQ(prompts.messages(), QStringList({c.message, QString(c.failure) + name})) << c.suffix;
    EXPECT_EQ(read_all(out), QByteArray("earlier")) << c.suffix;
    EXPECT_TRUE(Module1::files.isEmpty());  // the failed file is not handed on
  }
}

// Three inputs that cannot be used come before a good one, so the job must report each of them and
// still reach the last.
TEST_F(PageTest, UnreadableInputsAreRefusedAndTheJobGoesOn) {
  const QString damaged = dir.file("damaged.pdf");
  const QString locked = dir.file("locked.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  ASSERT_TRUE(write_encrypted_pdf(locked, "user", "owner"));
  const QString empty = dir.file("empty.pdf");
  ASSERT_TRUE(write_fixture(empty, {}));
  const QString good = labelled("good.pdf", 2);
  // Asks for outputs to be opened after the job, which lets the test check below which files that
  // applies to.
  Module1::view_imposed = true;
  page* w = open();
  // Even, split and separation, the three operations whose outputs are looked for at the end.
  for (int index : {1, 6, 8}) {
    w->even_odd(index)->setChecked(true);
    // For the split this means one page per file; the other two operations do not show the field.
    w->ex_pages->setText("1");
    prompts.log.clear();
    w->action_button_DropObject({damaged, locked, empty, good});
    const QStringList m = prompts.messages();
    // Each unusable file accounts for two messages, which is why the checks below look at 0, 2 and
    // 4. The size must be right before the list is indexed.
    ASSERT_GE(m.size(), 6) << index;
    EXPECT_TRUE(m[0].startsWith("Unable to open damaged.pdf\r")) << m[0].toStdString();
    EXPECT_TRUE(m[2].startsWith("Unable to open locked.pdf\r")) << m[2].toStdString();
    EXPECT_EQ(m[4], "Unable to open empty.pdf\rThe file has no pages.");
    // The three failed files drop out of the list. The good one is replaced by its output for
    // Even, but stays as the input for the split and the separation.
    EXPECT_EQ(Module1::files, QStringList({index == 1 ? dir.file("good_Even.pdf") : good}));
    // Only an output this job wrote is opened: the separation and split jobs open nothing.
    EXPECT_EQ(prompts.opened(), index == 1 ? QStringList({dir.file("good_Even.pdf")}) : QStringList()) << index;
  }
  EXPECT_FALSE(QFile::exists(dir.file("damaged_Even.pdf")));
  EXPECT_FALSE(QDir(dir.file("Pages from damaged")).exists());
  EXPECT_FALSE(QFile::exists(dir.file("damaged_Black.pdf")));
}

TEST_F(PageTest, SplitIntoFiles) {
  page* w = open();
  w->even_odd(6)->setChecked(true);
  // The log is cleared for every run, so the checks after it see the questions and messages of
  // that run alone.
  auto run = [&](const QString& in, const QString& rule) {
    w->ex_pages->setText(rule);
    prompts.log.clear();
    w->action_button_DropObject({in});
  };
  // Gives each file as name=pages in name order, so one comparison shows missing files, leftovers
  // and wrong page counts. A folder that does not exist gives an empty string.
  auto listing = [&](const QString& folder) {
    QStringList out;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
      out << f + "=" + QString::number(pdf_page_count(QDir(folder).filePath(f)));
    return out.join(' ');
  };

  const QString seventy = labelled("report.pdf", 70);
  const QString folder = dir.file("Pages from report");
  // 70 pages in lots of 30 make files of 30, 30 and 10; the last one takes what is left.
  run(seventy, "30");
  EXPECT_EQ(listing(folder), "report_1-30.pdf=30 report_31-60.pdf=30 report_61-70.pdf=10");
  EXPECT_EQ(prompts.messages(),
            QStringList({"report.pdf split and saved as separated PDFs in a folder named 'Pages from report'"}));
  EXPECT_EQ(labels(folder + "/report_61-70.pdf").split(',').first(), "P61");
  EXPECT_EQ(Module1::files, QStringList({seventy}));  // the entry keeps its input
  EXPECT_TRUE(qpdf_check(folder + "/report_31-60.pdf"));

  // An existing folder: No keeps it, Yes replaces it.
  run(seventy, "1-20");
  // No answer was queued for this question and the three earlier files stay, so an unanswered
  // prompt counts as No here.
  EXPECT_EQ(prompts.questions(), QStringList({"Over write " + QDir::toNativeSeparators(folder) + " ?"}));
  EXPECT_EQ(prompts.messages(), QStringList({"Unable to split pages in report.pdf"}));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
  // Answers are queued before the run that asks for them.
  prompts.yes_no_answers << true;
  run(seventy, "1-20");
  // A lone range without a comma means one file per page, here 70. If the old folder had been
  // added to rather than replaced, its three files would make it 73.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 70);
  EXPECT_TRUE(QFile::exists(folder + "/report_70-70.pdf"));

  // A bad split rule is refused before the question: the old folder stays.
  for (const char* bad : {"1-90,1-2", "1-3/../x,4-5", "S3", "0"}) {
    // In turn: a range past page 70, a path inside an item, 70 pages that do not divide by 3, and
    // a count of zero.
    run(seventy, bad);
    // No question may appear, because a Yes to it would give up the old folder for a split that
    // cannot be made.
    EXPECT_TRUE(prompts.questions().isEmpty()) << bad;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 70) << bad;
  }
  EXPECT_FALSE(QFile::exists(dir.file("x.pdf")));

  // A plain file in the folder's place is not written into or over: after Yes it cannot be deleted
  // as a folder, and the job stops there.
  const QString four = labelled("plain.pdf", 4);
  QFile plain(dir.file("Pages from plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("keep");
  plain.close();
  prompts.yes_no_answers << true;
  run(four, "2");
  // The question is asked for a plain file of that name just as for a folder.
  EXPECT_EQ(prompts.questions().size(), 1);
  EXPECT_TRUE(prompts.messages().contains("Unable to delete " + QDir::toNativeSeparators(dir.file("Pages from plain"))))
      << prompts.messages().join('|').toStdString();
  EXPECT_TRUE(QFileInfo(dir.file("Pages from plain")).isFile());

  const QString eighty = labelled("big.pdf", 80);
  run(eighty, "1-20,35-60,70-80");
  // Both ends of a range count, so 35-60 holds 26 pages and 70-80 holds 11. Pages 21 to 34 and 61
  // to 69 are in no range and go into no file.
  EXPECT_EQ(listing(dir.file("Pages from big")), "big_1-20.pdf=20 big_35-60.pdf=26 big_70-80.pdf=11");

  const QString twelve = labelled("sec.pdf", 12);
  run(twelve, "S3");
  // Section 2 of 3 starts at page 2 and takes every third page from there: 2, 5, 8, 11.
  EXPECT_EQ(labels(dir.file("Pages from sec/sec_2.pdf")), "P2,P5,P8,P11");
  // The S3 run left a folder for this input, so the next run asks before replacing it.
  prompts.yes_no_answers << true;
  run(twelve, "s2");
  // With only two files listed, the third section of the earlier split has gone with its folder.
  EXPECT_EQ(listing(dir.file("Pages from sec")), "sec_1.pdf=6 sec_2.pdf=6");
  EXPECT_EQ(labels(dir.file("Pages from sec/sec_1.pdf")), "P1,P3,P5,P7,P9,P11");
}

TEST_F(PageTest, SplitByOrientationShowsPagesRightWayUp) {
  // A4 portrait pages: upright, turned 90, turned -90, and a landscape one.
  std::vector<FixturePage> pages(4);
  // Both turned pages keep their upright size and carry a rotation, so they are landscape only as
  // shown. Sorting by the stored width and height alone would put them with the portrait pages.
  pages[1].rotate = 90;
  pages[2].rotate = -90;
  pages[3].w = 841.89;
  pages[3].h = 595.28;
  const QString in = dir.file("mixed.pdf");
  ASSERT_TRUE(write_fixture(in, pages));
  page* w = open();
  w->even_odd(6)->setChecked(true);
  w->ex_pages->setText("PL");
  w->action_button_DropObject({in});
  const QString portrait = dir.file("Pages from mixed/mixed_Portrait.pdf");
  const QString landscape = dir.file("Pages from mixed/mixed_Landscape.pdf");
  ASSERT_EQ(pdf_page_count(portrait), 1);
  // The two turned pages and the one that is wide by itself, in input order.
  ASSERT_EQ(pdf_page_count(landscape), 3);
  EXPECT_TRUE(qpdf_check(landscape));
  for (int p = 1; p <= 3; ++p) {
    const QString out = p == 1 ? portrait : landscape;
    // Input page 1 is the portrait file's only page, and input pages 2 and 3 are pages 1 and 2 of
    // the landscape file. Page 4 is covered by the page count alone.
    const int at = p == 1 ? 1 : p - 1;
    const int src = p == 1 ? 1 : p;
    const PageRender got = render_pdf_page(out, at);
    const PageRender want = render_pdf_page(in, src);
    ASSERT_TRUE(got.ok() && want.ok());
    // The width shows a quarter turn but not a half turn, which leaves it unchanged; the corner
    // colours below are there for that.
    EXPECT_NEAR(got.width_pt, want.width_pt, 0.5) << src;
    // Each corner shows the colour the input shows there as a viewer turns it.
    for (auto [x, y] : {std::pair{0.03, 0.03}, {0.97, 0.03}, {0.03, 0.97}, {0.97, 0.97}}) {
      // The sample points are fractions of the page size, 3 percent in from the edges, so they
      // scale with each render's own width and height.
      const QColor a = got.at(x * got.width_pt, y * got.height_pt);
      const QColor b = want.at(x * want.width_pt, y * want.height_pt);
      EXPECT_TRUE(color_near(a, b)) << "page " << src << " at " << x << "," << y << " " << a.name().toStdString()
                                    << " vs " << b.name().toStdString();
    }
  }
}

TEST_F(PageTest, SeparatesGreyAndColourPages) {
  // Builds a file from a string with one letter per page, "g" for grey and anything else for
  // colour, labelled by position.
  auto file = [&](const QString& name, const QString& kinds) {
    std::vector<FixturePage> pages;
    for (int i = 0; i < kinds.size(); ++i) {
      const QString label = QString("P%1").arg(i + 1);
      pages.push_back(kinds[i] == 'g' ? grey_page(label) : colour_page(label));
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  };
  struct Case {
    const char* kinds;
    bool back;
    const char *black, *colour;  // labels, "-" for no file
  } cases[] = {
      {"gccg", false, "P1,P4", "P2,P3"},
      {"gccg", true, "-", "P1,P2,P3,P4"},
      {"ggcg", true, "P1,P2", "P3,P4"},
      {"ggcgc", true, "P1,P2", "P3,P4,P5"},
      {"ggcgg", true, "P1,P2,P5", "P3,P4"},
      {"ggcgg", false, "P1,P2,P4,P5", "P3"},
      {"ggg", false, "P1,P2,P3", "-"},
      {"cc", true, "-", "P1,P2"},
  };
  page* w = open();
  w->even_odd(8)->setChecked(true);
  int k = 0;
  for (const Case& c : cases) {
    const QString name = QString("sep%1.pdf").arg(k++);
    const QString in = file(name, c.kinds);
    // Both names come from the input's stem, so sep0.pdf leads to sep0_Black.pdf and
    // sep0_Color.pdf.
    const QString black = in.chopped(4) + "_Black.pdf", colour = in.chopped(4) + "_Color.pdf";
    // Earlier outputs: one without pages now must not stay behind.
    for (const QString& old : {black, colour}) {
      // The file object goes out of scope at the end of each pass, which closes it and writes its
      // content out before the job starts.
      QFile f(old);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("earlier");
    }
    // Choosing the separation ticked Include Back, so each row sets the box itself instead of
    // relying on that default.
    w->back->setChecked(c.back);
    prompts.log.clear();
    w->action_button_DropObject({in});
    EXPECT_EQ(prompts.messages(), QStringList({name + " separated into B&W and Color pages."}));
    // A missing file is read as "-". As both names existed before the job, "-" proves that the old
    // file was removed, and labels in the other case prove that it was replaced.
    EXPECT_EQ(QFile::exists(black) ? labels(black).toStdString() : "-", c.black) << c.kinds << c.back;
    EXPECT_EQ(QFile::exists(colour) ? labels(colour).toStdString() : "-", c.colour) << c.kinds << c.back;
    if (QFile::exists(colour)) { EXPECT_TRUE(qpdf_check(colour)); }
  }
  // Several files: one count message after the last; the entries keep their inputs.
  const QStringList ins = {file("a.pdf", "gc"), file("b.pdf", "cg"), file("c.pdf", "g")};
  prompts.log.clear();
  // Dropping the three files together makes one job, which reports a count instead of one message
  // per file.
  w->action_button_DropObject(ins);
  EXPECT_EQ(prompts.messages(), QStringList({"3 PDFs separated into B&W and Color pages."}));
  EXPECT_EQ(Module1::files, ins);
}

// Two inputs go through Odd while a script is recorded; the test checks the list passed to the
// next step as well as the recorded text.
TEST_F(PageTest, RecordingChainsOutputsAndWritesTheStep) {
  const QStringList ins = {labelled("a.pdf", 4), labelled("b.pdf", 4)};
  page* w = open();
  w->even_odd(2)->setChecked(true);
  // The box is hidden for Odd, but its state is still recorded, as the back~1 in the expected step
  // shows.
  w->back->setChecked(true);
  start_recording();
  w->action_button_DropObject(ins);
  EXPECT_EQ(prompts.messages(),
            QStringList({"a.pdf created with odd pages.", "b.pdf created with odd pages."}));
  // Each input is replaced by its own output in the same position, so a following step works on
  // the new files.
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_Odd.pdf"), dir.file("b_Odd.pdf")}));
  // The step is its name on one line and its fields on the next. even_odd has nine values, one per
  // operation, and the third is 1 because button 2 was chosen. The section count is 1 because
  // choosing Odd sets it so.
  EXPECT_EQ(recorded(), "page\neven_odd~0,0,1,0,0,0,0,0,0|ex_pages~|back~1|last_page~0|inter_pages~1|\n");
}

TEST_F(PageTest, ReplayRunsQuietlyAndClosesTheWindow) {
  const QString in = labelled("a.pdf", 6);
  // On replay nothing is dropped on the window; the inputs come from this list, which has to be
  // filled before the step runs.
  Module1::files = {in};
  // The parameter line must be ready before the window opens, because the window reads its fields
  // from it while opening. On six pages "6-" selects page 6 alone.
  replay("even_odd~1,0,0,0,0,0,0,0,0|ex_pages~6-|back~0|last_page~0|inter_pages~2|");
  QPointer<page> w = open();
  w->script_button_Action();  // what the timer does
  EXPECT_TRUE(prompts.messages().isEmpty());
  EXPECT_EQ(labels(dir.file("a_Selected.pdf")), "P6");
  EXPECT_EQ(Module1::files, QStringList({dir.file("a_Selected.pdf")}));
  // The guarded pointer turns null if the window has been destroyed, so both a deleted and a
  // merely closed window pass.
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_FALSE(Module1::openwindows.contains("page"));
}

// These selections are well formed but name no page of the file, so the refusal quotes the
// selection instead of calling the numbers invalid.
TEST_F(PageTest, SelectionsWithoutAPageAreRefusedAndLeaveNoFolderOrFile) {
  const struct {
    int index;
    const char* ex_pages;
    const char* failure;
    const char* left;  // what must not be there afterwards
  } cases[] = {
      {6, "O,E", "Unable to split pages in ", "Pages from twelve"},
      {6, "0-0,0", "Unable to split pages in ", "Pages from twelve"},
      {5, "0", "Unable to delete pages in ", "twelve_Deleted.pdf"},
      {5, "0-0,0", "Unable to delete pages in ", "twelve_Deleted.pdf"},
  };
  // One input can serve all the rows because a refused job leaves nothing behind that could affect
  // the next one.
  const QString in = labelled("twelve.pdf", 12);
  page* w = open();
  for (const auto& c : cases) {
    w->even_odd(c.index)->setChecked(true);
    w->ex_pages->setText(c.ex_pages);
    prompts.log.clear();
    w->action_button_DropObject({in});
    EXPECT_EQ(prompts.messages(), QStringList({QString("No page of the file is selected by \"%1\".").arg(c.ex_pages),
                                               QString(c.failure) + "twelve.pdf"}))
        << c.ex_pages;
    // The check is true for a folder as well as a file, so it fits both the split and the deletion
    // rows.
    EXPECT_FALSE(QFileInfo::exists(dir.file(c.left))) << c.ex_pages;
    EXPECT_TRUE(Module1::files.isEmpty());
  }
}

TEST_F(PageTest, OutputNamesTooLongForAFileAreRefusedBeforeAnythingIsWritten) {
  // A stem of 240 bytes: "_Selected.pdf" makes 253 (written), "_Interleave.pdf" 255 (written),
  // "_Calendar.pdf" 253; one more byte of stem and "_Interleave.pdf" needs 256 (refused).
  const QString stem(241, QLatin1Char('s'));
  // The input's own name is 241 + 4 = 245 bytes and can be created; the longer suffix is what
  // takes the output past the limit.
  const QString in = labelled(stem + ".pdf", 4);
  page* w = open();
  w->even_odd(4)->setChecked(true);
  w->inter_pages->setText("2");
  prompts.log.clear();
  w->action_button_DropObject({in});
  EXPECT_EQ(prompts.messages(),
            QStringList({"Unable to write " + stem + "_Interleave.pdf\rThe name is longer than the 255 bytes a file name can have.",
                         "Unable to interleave pages in " + stem + ".pdf"}));
  EXPECT_TRUE(Module1::files.isEmpty());

  // Split into files: the folder's and every file's name are checked before the folder is made.
  w->even_odd(6)->setChecked(true);
  // The padded number still means page 4, so the rule is valid for this file, but the zeros stay
  // in the name and push the second file past 255 bytes. The folder's name, 11 + 241 = 252 bytes,
  // and the first file's, 249, would fit.
  w->ex_pages->setText("1-2,3-0000000000004");
  prompts.log.clear();
  w->action_button_DropObject({in});
  // Asking by value gives an empty string if there was no message, so the check fails without
  // reading past the list.
  EXPECT_EQ(prompts.messages().value(0), "Unable to write " + stem +
                                             "_3-0000000000004.pdf\rThe name is longer than the 255 bytes a file name can have.");
  // The first file's name would have been accepted, so a missing folder proves that all names were
  // checked before anything was made.
  EXPECT_FALSE(QFileInfo::exists(dir.file("Pages from " + stem)));

  // One byte less of stem gives 240 + 15 = 255, the longest name that is still accepted.
  const QString shorter(240, QLatin1Char('s'));
  const QString in2 = labelled(shorter + ".pdf", 4);
  w->even_odd(4)->setChecked(true);
  prompts.log.clear();
  w->action_button_DropObject({in2});
  // The section count is 2 here, so four pages form the sections 1,2 and 3,4 and are taken in
  // turn.
  EXPECT_EQ(labels(dir.file(shorter + "_Interleave.pdf")), "P1,P3,P2,P4");
  EXPECT_TRUE(qpdf_check(dir.file(shorter + "_Interleave.pdf")));
}
