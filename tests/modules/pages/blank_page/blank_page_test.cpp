// The blank-page window: the count-field rules, the job end to end (blank sizes, refusals that
// leave an earlier output alone, failed files), and the script step.
#include "modules/pages/blank_page/blank_page.h"

#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/module_test.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>

namespace {

class BlankPage : public ModuleTest<blank_page> {
protected:
  void SetUp() override {
    ModuleTest<blank_page>::SetUp();
    Module1::pdfo = &pdf;
  }
  // A replayed step: the parameter line stands next in the script stream.
  void replay_line(const QString& line) { prepare_replay(QStringLiteral("blank_page"), line); }
  // Pages labelled "P1" .. "Pn".
  QString labelled(const QString& name, int n, std::optional<int> rotate = std::nullopt) {
    std::vector<FixturePage> pages;
    for (int i = 1; i <= n; ++i) {
      FixturePage p;
      p.w = 300;
      p.h = 400;
      p.markers = false;
      p.label = QString("P%1").arg(i);
      if (i == 1) p.rotate = rotate;
      pages.push_back(p);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  static QStringList page_texts(const QString& path) {
    QStringList out;
    for (int i = 1; i <= pdf_page_count(path); ++i) out << pdf_text(path, i).trimmed();
    return out;
  }
  PdfLib pdf;
};

TEST_F(BlankPage, CountFieldRules) {
  blank_page* w = open();
  EXPECT_EQ(w->windowTitle(), "Blank Pages");
  EXPECT_EQ(w->vlabel1->text(), "pages after every");
  EXPECT_EQ(w->vlabel2->text(), "pages");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_FALSE(w->pdf_file->isEnabled());
  // Each row: the field typed into, its text, then the fields' texts and labels that follow.
  struct Row {
    const char* field;
    const char* text;
    const char* expect;  // fblanks|lblanks|ablanks|pg_after|vblanks|vpage|vlabel1|vlabel2
  };
  auto field = [w](const std::string& name) -> QLineEdit* {
    if (name == "fblanks") return w->fblanks;
    if (name == "lblanks") return w->lblanks;
    if (name == "ablanks") return w->ablanks;
    if (name == "pg_after") return w->pg_after;
    if (name == "vblanks") return w->vblanks;
    return w->vpage;
  };
  auto state = [w] {
    return QStringList{w->fblanks->text(), w->lblanks->text(), w->ablanks->text(), w->pg_after->text(),
                       w->vblanks->text(), w->vpage->text(),   w->vlabel1->text(), w->vlabel2->text()}
        .join('|');
  };
  const Row rows[] = {
      {"vblanks", "2", "||||2|1|pages after every|page"},
      {"vpage", "4", "||||2|4|pages after every|pages"},
      {"vblanks", "3", "||||3|1|pages after every|page"},   // the count puts "1" back
      {"vpage", "01", "||||3|01|pages after every|page"},
      {"fblanks", "0", "0||||3|01|pages after every|page"},  // not positive: nothing emptied
      {"fblanks", "x", "x||||3|01|pages after every|page"},
      {"fblanks", "3", "3|||||01|pages after every|page"},
      {"vpage", "", "3||||||pages after every|pages"},
      {"pg_after", "2,4", "3|||2,4|||pages after every|pages"},
      {"ablanks", "0", "3||0||||pages after every|pages"},   // 0 empties the selection
      {"pg_after", "5", "3||0|5|||pages after every|pages"},
      {"ablanks", "2", "3||2|5|||pages after every|pages"},
      {"vblanks", "1", "||||1|1|page after every|page"},    // empties the fixed places
      {"vblanks", "", "|||||1|page after every|page"},         // emptied: wording and interval kept
      {"vblanks", "0.5", "||||0.5|1|page after every|page"},
      {"lblanks", "4", "|4||||1|page after every|page"},
  };
  for (const Row& r : rows) {
    field(r.field)->setText(r.text);
    EXPECT_EQ(state(), r.expect) << r.field << "=" << r.text;
  }
}

TEST_F(BlankPage, WritesBlankPagesOfPageOnesShownSize) {
  blank_page* w = open();
  const QString in = labelled("report.pdf", 5);
  w->fblanks->setText("1");
  w->lblanks->setText("2");
  Module1::files = {in};
  w->do_action();
  const QString out = dir.file("report_blank.pdf");
  EXPECT_EQ(page_texts(out), (QStringList{"", "P1", "P2", "P3", "P4", "P5", "", ""}));
  EXPECT_EQ(prompts.messages(), QStringList{"report_blank.pdf file created with blank pages."});
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(w->action_button->text(), "Add Blank Pages");

  // After listed pages, on a file whose page 1 is a 612 x 792 crop box turned by 90.
  std::vector<FixturePage> pages(3);
  for (FixturePage& p : pages) {
    p.w = 700;
    p.h = 900;
    p.crop = FixtureRect{10, 20, 622, 812};
  }
  pages[0].rotate = 90;
  const QString turned = dir.file("turned.pdf");
  ASSERT_TRUE(write_fixture(turned, pages));
  w->fblanks->clear();
  w->lblanks->clear();
  w->ablanks->setText("1");
  w->pg_after->setText("1,3");
  prompts.log.clear();
  Module1::files = {turned, in};
  w->do_action();
  const QString out2 = dir.file("turned_blank.pdf");
  ASSERT_EQ(pdf_page_count(out2), 5);
  for (int blank : {2, 5}) {
    const auto media = pdf_box(out2, blank, "/MediaBox"), crop = pdf_box(out2, blank, "/CropBox");
    ASSERT_TRUE(media && crop);
    EXPECT_NEAR(media->width(), 792, 0.01);
    EXPECT_NEAR(media->height(), 612, 0.01);
    EXPECT_NEAR(crop->width(), 792, 0.01);
    EXPECT_NEAR(crop->height(), 612, 0.01);
    EXPECT_EQ(pdf_rotate(out2, blank).value_or(0), 0);
  }
  EXPECT_EQ(pdf_rotate(out2, 1).value_or(0), 90);  // input pages copied whole
  EXPECT_TRUE(qpdf_check(out2));
  EXPECT_EQ(page_texts(dir.file("report_blank.pdf")), (QStringList{"P1", "", "P2", "P3", "", "P4", "P5"}));
  EXPECT_EQ(prompts.messages(), QStringList{"2 files created with blank pages."});
  // Copies share the input's content: the output is barely larger.
  EXPECT_LT(QFileInfo(dir.file("report_blank.pdf")).size(), QFileInfo(in).size() + 4000);
}

TEST_F(BlankPage, RefusalsComeBeforeAnyOutputAndFailedFilesLeaveTheList) {
  blank_page* w = open();
  const QString six = labelled("six.pdf", 6);
  const QString five = labelled("five.pdf", 5);
  // An earlier output stays as it was when the interval refuses the file.
  QFile earlier(dir.file("six_blank.pdf"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier");
  earlier.close();
  w->vblanks->setText("1");
  w->vpage->setText("4");
  Module1::run_mode = "n";
  Module1::files = {six, five};
  w->do_action();
  EXPECT_EQ(prompts.messages(), QStringList{"Number of pages not multiples of 4"});
  QFile check(dir.file("six_blank.pdf"));
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("earlier"));
  EXPECT_FALSE(QFile::exists(dir.file("five_blank.pdf")));  // the job ended
  EXPECT_EQ(Module1::files, QStringList{five});

  // A group size below 1 with blanks asked for: refused before any file is touched.
  w->vpage->setText("0");
  prompts.log.clear();
  Module1::files = {five};
  w->do_action();
  EXPECT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages().value(0).startsWith("Cannot add blank pages after every 0"));
  EXPECT_FALSE(QFile::exists(dir.file("five_blank.pdf")));

  // A damaged file: its message, no output, and it is not handed on nor counted.
  const QString damaged = dir.file("damaged.pdf");
  ASSERT_TRUE(write_damaged_pdf(damaged));
  w->vblanks->clear();
  w->vpage->clear();
  w->fblanks->setText("1");
  prompts.log.clear();
  Module1::files = {damaged, five};
  w->do_action();
  ASSERT_EQ(prompts.messages().size(), 2);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to open damaged.pdf\r"));
  EXPECT_EQ(prompts.messages()[1], "five_blank.pdf file created with blank pages.");
  EXPECT_EQ(Module1::files, QStringList{dir.file("five_blank.pdf")});
  EXPECT_FALSE(QFile::exists(dir.file("damaged_blank.pdf")));
}

TEST_F(BlankPage, ScriptStepRoundTrips) {
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  blank_page* w = open();
  w->lblanks->setText("2");
  w->ablanks->setText("1");
  w->pg_after->setText("1-3|L-1");
  w->write_script();
  Module1::script_file_out.close();
  QFile f(dir.file("rec.sts"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  EXPECT_EQ(lines[0], "blank_page");
  EXPECT_TRUE(lines[1].startsWith("fblanks~|lblanks~2|ablanks~1|pg_after~"));
  EXPECT_TRUE(lines[1].endsWith("|vblanks~|vpage~"));
  delete w;

  replay_line(lines[1]);
  w = open();
  EXPECT_EQ(w->lblanks->text(), "2");
  EXPECT_EQ(w->ablanks->text(), "1");
  EXPECT_EQ(w->pg_after->text(), "1-3|L-1");
  delete w;

  // The stored interval replaces the "1" the count put in; a count with fixed places empties them.
  replay_line("FBLANKS~2|lblanks~|ablanks~|pg_after~|vblanks~3|vpage~5");
  w = open();
  EXPECT_TRUE(w->fblanks->text().isEmpty());
  EXPECT_EQ(w->vblanks->text(), "3");
  EXPECT_EQ(w->vpage->text(), "5");
  EXPECT_EQ(w->vlabel2->text(), "pages");
  delete w;

  // A waiting replay: "RESUME", then the button runs the job on the chain's files and closes.
  const QString in = labelled("chain.pdf", 2);
  replay_line("fblanks~1|lblanks~|ablanks~|pg_after~|vblanks~|vpage~");
  Module1::wait = true;
  Module1::files = {in};
  w = open();
  w->Timer1_Action();
  EXPECT_EQ(w->action_button->text(), "RESUME");
  w->action_button->click();
  EXPECT_FALSE(prompts.log.join('|').contains("open: "));
  EXPECT_FALSE(Module1::wait);
  EXPECT_TRUE(w->is_closed());
  EXPECT_EQ(Module1::files, QStringList{dir.file("chain_blank.pdf")});
  EXPECT_EQ(pdf_page_count(dir.file("chain_blank.pdf")), 3);
}

}  // namespace

// The refusal is the plan's, made from the counts before any page is planned (see BlankPagePlan):
// a trillion blank pages are never laid out one by one.
TEST_F(BlankPage, RunawayCountsAreRefusedBeforeAnyOutput) {
  const QString in = labelled("few.pdf", 3);
  for (const std::string name : {"fblanks", "lblanks", "vblanks"}) {
    blank_page* w = open();
    prompts.log.clear();
    QLineEdit* f = name == "fblanks" ? w->fblanks : name == "lblanks" ? w->lblanks : w->vblanks;
    f->setText("1e12");
    if (f == w->vblanks) w->vpage->setText("1");
    Module1::files = {in};
    w->do_action();
    EXPECT_EQ(prompts.messages(),
              QStringList({"Please enter numbers of blank pages that keep the file to 100000 pages or fewer."}))
        << name;
    EXPECT_FALSE(QFile::exists(dir.file("few_blank.pdf")));
    w->close();
  }
}
