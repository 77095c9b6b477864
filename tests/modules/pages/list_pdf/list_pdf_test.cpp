// The PDF list window: adding files (by name, by dialog), the row buttons, pages per side and the
// totals, unreadable files, open files after counting, and the printed report's layout.
#include "modules/pages/list_pdf/list_pdf.h"
#include "modules/pages/list_pdf/list_pdf_report.h"

#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

int open_descriptors() { return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size()); }

class ListPdf : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    Module1::default_font = "Helvetica";
    Module1::pdfo = &pdf;
  }
  void TearDown() override {
    if (list_pdf* w = list_pdf::existing()) delete w;
    Module1::pdfo = nullptr;
  }
  QString pdf_of(const QString& name, int pages) {
    const QString path = dir.file(name);
    FixturePage p;
    p.markers = false;
    EXPECT_TRUE(write_fixture_repeated(path, p, pages));
    return path;
  }
  list_pdf* open() {
    list_pdf* w = list_pdf::instance();
    w->show();
    return w;
  }
  QStringList row(list_pdf* w, int r) {
    return {w->cell(r, 0), w->cell(r, 1), w->cell(r, 2), w->cell(r, 3)};
  }
  QStringList totals(list_pdf* w) {
    return {w->total_pdfs->text(), w->total_sides->text(), w->total_pages->text()};
  }
  TestDir dir;
  PdfLib pdf;
  ScriptedPrompter prompts;
};

TEST_F(ListPdf, DropsButtonsAndTotals) {
  list_pdf* w = open();
  EXPECT_EQ(w->pages_per_side->text(), "2");
  w->file_list_DropObject({pdf_of("a.pdf", 10)});
  EXPECT_EQ(row(w, 0), (QStringList{"1", "a.pdf", "10", "10"}));
  EXPECT_EQ(totals(w), (QStringList{"1", "10", "10"}));
  w->file_list_DropObject({pdf_of("b_imposed.pdf", 8)});
  EXPECT_EQ(w->pages_per_side->text(), "2");
  EXPECT_EQ(row(w, 0)[3], "20");
  EXPECT_EQ(row(w, 1), (QStringList{"2", "b_imposed.pdf", "8", "16"}));
  EXPECT_EQ(totals(w), (QStringList{"2", "18", "36"}));
  EXPECT_EQ(w->crow, 1);

  // Upper case counts as imposed; "imposed.pdf" and "x_imposed.pdf.pdf" do not.
  w->file_list_DropObject({pdf_of("C_IMPOSED.PDF", 1)});
  EXPECT_EQ(w->pages_per_side->text(), "2");
  w->file_list_DropObject({pdf_of("imposed.pdf", 1), pdf_of("x_imposed.pdf.pdf", 1)});
  EXPECT_EQ(w->pages_per_side->text(), "1");
  EXPECT_EQ(w->row_count(), 5);

  // "^" on the third row exchanges everything but the serial number.
  w->crow = 2;
  w->PushButton2_Action();
  EXPECT_EQ(row(w, 1), (QStringList{"2", "C_IMPOSED.PDF", "1", "1"}));
  EXPECT_EQ(row(w, 2), (QStringList{"3", "b_imposed.pdf", "8", "8"}));
  EXPECT_EQ(w->crow, 1);
  w->crow = 0;
  w->PushButton2_Action();  // on the first row: nothing
  EXPECT_EQ(w->crow, 0);
  w->crow = 4;
  w->PushButton3_Action();  // on the last row: nothing
  EXPECT_EQ(w->crow, 4);

  // "-" on the second row renumbers the rows after it.
  w->crow = 1;
  w->PushButton1_Action();
  EXPECT_EQ(w->row_count(), 4);
  EXPECT_EQ(row(w, 1)[0], "2");
  EXPECT_EQ(row(w, 1)[1], "b_imposed.pdf");
  EXPECT_EQ(totals(w), (QStringList{"4", "20", "20"}));
  w->crow = 40;  // outside the list: touches nothing
  w->PushButton1_Action();
  w->PushButton2_Action();
  w->PushButton3_Action();
  EXPECT_EQ(w->row_count(), 4);

  // 1.5 pages per side: 4.5 per row of 3 sides; two rows total 8 (cut after each row).
  w->PushButton5_Action();
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_EQ(totals(w), (QStringList{"", "", ""}));
  w->pages_per_side->setText("5");
  EXPECT_EQ(totals(w), (QStringList{"", "", "0"}));
  prompts.open_answers << QStringList{pdf_of("c.pdf", 3), pdf_of("d_imposed.pdf", 3)};
  w->PushButton4_Action();  // the dialog does not look at names
  EXPECT_EQ(w->pages_per_side->text(), "5");
  w->pages_per_side->setText("1.5");
  EXPECT_EQ(row(w, 0), (QStringList{"1", "c.pdf", "3", "4.5"}));
  EXPECT_EQ(totals(w), (QStringList{"2", "6", "8"}));
  w->pages_per_side->setText("none");
  EXPECT_EQ(row(w, 1)[3], "0");
  EXPECT_EQ(totals(w)[2], "0");
}

TEST_F(ListPdf, UnreadableFilesAreLeftOutAndCountedFilesAreClosed) {
  list_pdf* w = open();
  const QString bad = dir.file("bad.pdf");
  ASSERT_TRUE(write_damaged_pdf(bad));
  w->file_list_DropObject({pdf_of("ok.pdf", 2), bad});
  EXPECT_EQ(w->row_count(), 1);
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].contains("bad.pdf")) << prompts.messages()[0].toStdString();

  QStringList many;
  FixturePage p;
  p.markers = false;
  const QString one = dir.file("one.pdf");
  ASSERT_TRUE(write_fixture(one, {p}));
  for (int i = 0; i < 300; ++i) {
    const QString copy = dir.file(QString("f%1.pdf").arg(i));
    QFile::copy(one, copy);
    many << copy;
  }
  const int before = open_descriptors();
  w->file_list_DropObject(many);
  EXPECT_EQ(w->row_count(), 301);
  EXPECT_EQ(w->total_sides->text(), "302");
  // The toolkit may open a few descriptors of its own; 300 files left open would show.
  EXPECT_LT(open_descriptors(), before + 30);
  EXPECT_EQ(w->action_button->text(), "List PDF");
  EXPECT_TRUE(w->isEnabled());
}

TEST_F(ListPdf, ReportLayout) {
  QList<list_row> rows;
  for (int i = 1; i <= 33; ++i) rows << list_row{QString::number(i), QString("file%1.pdf").arg(i), QString::number(i * 10)};
  rows[4].name = QString("a_very_long_file_name_").repeated(4) + ".pdf";
  const QString out = dir.file("report.pdf");
  QString error;
  ASSERT_TRUE(write_list_report(pdf, out, "SET OF TEST", rows, "5610", "Helvetica", {}, &error)) << error.toStdString();
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(pdf_page_count(out), 2);
  const auto box = pdf_box(out, 1, "/MediaBox");
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->urx, 420.94, 0.001);
  EXPECT_NEAR(box->ury, 595.28, 0.001);
  for (const FontInfo& f : pdf_fonts(out)) EXPECT_TRUE(f.embedded) << f.name.toStdString();

  auto word = [](const QList<TextWord>& words, const QString& text) -> std::optional<TextWord> {
    for (const TextWord& w : words)
      if (w.text == text) return w;
    return std::nullopt;
  };
  const QList<TextWord> p1 = pdf_words(out, 1);
  const QList<TextWord> p2 = pdf_words(out, 2);
  EXPECT_TRUE(word(p1, "1"));
  EXPECT_TRUE(word(p1, "32"));
  EXPECT_FALSE(word(p1, "file33.pdf"));
  ASSERT_TRUE(word(p2, "file33.pdf"));
  EXPECT_TRUE(word(p2, "2") || pdf_text(out, 2).contains("Page : 2"));
  EXPECT_TRUE(pdf_text(out, 2).contains("SET OF TEST"));
  EXPECT_TRUE(pdf_text(out, 2).contains("FILE NAME"));
  // Right edges of serial and pages, left edge of names.
  const auto serial = word(p1, "12"), pages = word(p1, "120"), name = word(p1, "file12.pdf");
  ASSERT_TRUE(serial && pages && name);
  EXPECT_NEAR(serial->xmax, 45.36, 0.3);
  EXPECT_NEAR(pages->xmax, 396.85, 0.3);
  EXPECT_NEAR(name->xmin, 70.87, 0.3);
  // The long name is shrunk to exactly 100 mm.
  const auto longname = word(p1, rows[4].name);
  ASSERT_TRUE(longname);
  EXPECT_NEAR(longname->xmax - longname->xmin, 283.46, 0.3);
  // The total two pitches below the last row on the last row's page.
  const auto total = word(p2, "5610"), last = word(p2, "330");
  ASSERT_TRUE(total && last);
  EXPECT_NEAR(total->ymin - last->ymin, 2 * 14.17, 0.3);
  EXPECT_NEAR(total->xmax, 396.85, 0.3);
}

TEST_F(ListPdf, ActionWritesTheReportOnlyForAList) {
  list_pdf* w = open();
  // An empty list asks for no file.
  w->action_button->click();
  EXPECT_FALSE(prompts.log.join("|").contains("save: "));
  w->file_list_DropObject({pdf_of("a.pdf", 3)});
  Module1::files = {"x"};
  prompts.log.clear();
  const QString out = dir.file("list.pdf");
  prompts.save_answers << out;
  w->action_button->click();
  EXPECT_TRUE(Module1::files.isEmpty());
  EXPECT_EQ(prompts.messages(), QStringList{"List completed."});
  ASSERT_EQ(prompts.suggested.size(), 1);
  EXPECT_TRUE(prompts.suggested[0].endsWith(QString("/SET OF %1  (1 PDFs).pdf").arg(Module1::current_date_string())));
  EXPECT_TRUE(pdf_text(out, 1).contains("list"));
  // A report that cannot be written says so.
  prompts.log.clear();
  prompts.save_answers << dir.file("missing/folder/list.pdf");
  w->action_button->click();
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Unable to write list.pdf"));
  // A file name with a character that no installed font has (one of the last private use plane):
  // the report is written, and the user is told which character it lacks.
  const QString odd = QString::fromUcs4(U"\U0010FFFD");
  w->file_list_DropObject({pdf_of("b" + odd + ".pdf", 1)});
  prompts.log.clear();
  prompts.save_answers << dir.file("list2.pdf");
  w->action_button->click();
  EXPECT_EQ(prompts.messages(),
            QStringList({"Some characters could not be shown in list2.pdf\rNo installed font has " + odd + " (U+10FFFD).",
                         "List completed."}));
  EXPECT_TRUE(QFile::exists(dir.file("list2.pdf")));
  // HELP has none.
  prompts.log.clear();
  w->help_button->click();
  EXPECT_EQ(prompts.messages(), QStringList{"No Help available"});
}

TEST(ListPdfReport, PagesFiguresAndTotals) {
  EXPECT_EQ(pages_text(10, 2), "20");
  EXPECT_EQ(pages_text(5, 1.5), "7.5");
  EXPECT_EQ(pages_total({4.5, 4.5}), 8);
  EXPECT_EQ(pages_total({10, 16}), 26);
  EXPECT_EQ(list_report_name("17-12-2026", "12"), "SET OF 17-12-2026  (12 PDFs).pdf");
}

}  // namespace
