// The data file: what a load leaves in the window, the encodings and line ends it reads, the
// files it refuses without losing the data loaded before, and "Clear Data".
#include "add_text_test_support.h"

#include "shared/controls/page_list.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Each test starts from a window made by fresh(), feeds it bytes that file() puts on disk, and
// compares the outcome through summary().
class AddTextData : public AddTextTest {
protected:
  // Replaces a window left by an earlier case, so its data and control states cannot leak into the
  // next one.
  add_text* fresh() {
    if (add_text* old = add_text::existing()) delete old;
    Module1::openwindows.clear();
    add_text* w = open();
    // "All Pages" chosen by the user, so the page field holds "All".
    w->odd_even(0)->setChecked(true);
    // Checking button 0 first makes this a real change: a radio button that is already checked
    // emits no toggled signal when checked again.
    w->odd_even(2)->setChecked(true);
    return w;
  }
  // The name is reused by default, and WriteOnly truncates, so each case overwrites the last. The
  // QFile closes on return, which flushes the bytes before a load opens the path.
  QString file(const QByteArray& bytes, const QString& name = "data.txt") {
    const QString path = dir.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

// The loaded data and the controls a load sets, in one line.
QString summary(add_text* w) {
  // Tabs show as ">" and lines are joined by "|", so "A\t3\nB\t4" reads data[A>3|B>4]. After a
  // field's text, e or d means enabled or disabled, and v or h visible or hidden. isVisibleTo(w)
  // gives the field's own state even if the window is not shown.
  QStringList pages;
  for (int p : w->filepage) pages << QString::number(p);
  QString choice;
  // One digit per radio button: 0010 means button 2 is checked, 0001 button 3.
  for (int i = 0; i < 4; ++i) choice += w->odd_even(i)->isChecked() ? "1" : "0";
  return QString("data[%1] pages[%2] count %3 pg_no[%4]%5 qty[%6]%7 field[%8]%9 %10")
      .arg(w->filedata.join('|').replace('\t', '>'), pages.join(','))
      .arg(w->datacount)
      .arg(w->pg_no->text(), w->pg_no->isEnabled() ? "e" : "d", w->pg_qty->text(), w->pg_qty->isEnabled() ? "e" : "d",
           w->field->text(), w->field->isVisibleTo(w) ? "v" : "h", choice);
}

} // namespace

TEST_F(AddTextData, WhatALoadLeaves) {
  struct Case {
    QByteArray bytes;
    const char* d_page;
    const char* expected;
  };
  // d_page is a column counted from 1. With "2", "a\t12.9" gives page 12 while pg_no keeps the
  // text 12.9; an empty or non-numeric cell gives page 0. With d_page empty, no pages are filled,
  // pg_no is 1 and qty is the line count. A final line end adds no line, so "\n\n" is two lines.
  // An empty file loads successfully but leaves the controls as fresh() set them. The UTF-16 row
  // passes its length, 8, because its NULs would otherwise cut the literal short.
  const Case cases[] = {
      {"A\t3\nB\t4\nC\t5\n", "2", "data[A>3|B>4|C>5] pages[3,4,5] count 3 pg_no[3,4,5]d qty[]e field[1]v 0001"},
      {"3\tA\n4\tB\n5\tC", "1", "data[3>A|4>B|5>C] pages[3,4,5] count 3 pg_no[3,4,5]d qty[]e field[2]v 0001"},
      {"A\t3\nB\t4\nC\t5\n", "", "data[A>3|B>4|C>5] pages[] count 3 pg_no[1]e qty[3]e field[1]v 0001"},
      {"A\t7", "2", "data[A>7] pages[7] count 1 pg_no[7]d qty[1]e field[1]v 0001"},
      {"a\t\nb\t7\nc\t\nd\t9", "2", "data[a>|b>7|c>|d>9] pages[0,7,0,9] count 4 pg_no[7,,9]d qty[]e field[1]v 0001"},
      {"a\t12.9\nb\t-3", "2", "data[a>12.9|b>-3] pages[12,-3] count 2 pg_no[12.9,-3]d qty[]e field[1]v 0001"},
      {"a\tb\tc\n4\t5\t6", "01", "data[a>b>c|4>5>6] pages[0,4] count 2 pg_no[a,4]d qty[]e field[1]v 0001"},
      {"only\nline", "1", "data[only|line] pages[0,0] count 2 pg_no[only,line]d qty[]e field[1]v 0001"},
      {"a\t1\nb\t2", "x", "data[a>1|b>2] pages[0,0] count 2 pg_no[]d qty[]e field[1]v 0001"},
      {"A\t3\r\nB\t4\r\n", "2", "data[A>3|B>4] pages[3,4] count 2 pg_no[3,4]d qty[]e field[1]v 0001"},
      {"A\t3\rB\t4", "2", "data[A>3|B>4] pages[3,4] count 2 pg_no[3,4]d qty[]e field[1]v 0001"},
      {"\xEF\xBB\xBF" "A\t3", "2", "data[A>3] pages[3] count 1 pg_no[3]d qty[1]e field[1]v 0001"},
      {"\n\n", "", "data[|] pages[] count 2 pg_no[1]e qty[2]e field[1]v 0001"},
      {"", "2", "data[] pages[] count 0 pg_no[All]d qty[]d field[]h 0010"},
      {QByteArray("\xFF\xFE" "A\0\t\0" "9\0", 8), "2", "data[A>9] pages[9] count 1 pg_no[9]d qty[1]e field[1]v 0001"},
      {"Caf\xE9\t\x80", "", "data[Caf\xC3\xA9>\xE2\x82\xAC] pages[] count 1 pg_no[1]e qty[1]e field[1]v 0001"},
  };
  for (const Case& c : cases) {
    add_text* w = fresh();
    w->d_page->setText(c.d_page);
    ASSERT_TRUE(w->load_data_file(file(c.bytes)));
    EXPECT_EQ(summary(w), QString::fromUtf8(c.expected)) << c.bytes.toStdString();
    // A successful load is silent, even for the empty file.
    EXPECT_TRUE(prompts.messages().isEmpty());
  }
}

TEST_F(AddTextData, AFileThatCannotBeReadKeepsTheEarlierLoad) {
  add_text* w = fresh();
  w->d_page->setText("2");
  ASSERT_TRUE(w->load_data_file(file("A\t3\nB\t4")));
  const QString loaded = summary(w);
  QDir(dir.path()).mkdir("folder.txt");
  // Opening a pipe for reading normally blocks until a writer appears, so the load has to refuse
  // it by its type first. /dev/zero never ends, so it too must be refused unread.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.txt")).constData(), 0600), 0);
  struct Case {
    QString path;
    const char* message;
  };
  // The entry for the missing file stops after the line break because its reason is not fixed
  // here; the loop only checks that some text follows.
  const Case cases[] = {
      {file(QByteArray("a\0b", 3), "nul.txt"), "Unable to read data file nul.txt\nThe file holds NUL bytes: it is not a text file."},
      {dir.file("missing.txt"), "Unable to read data file missing.txt\n"},
      {dir.file("folder.txt"), "Unable to read data file folder.txt\nIt is not a file."},
      {dir.file("pipe.txt"), "Unable to read data file pipe.txt\nIt is not a file."},
      {"/dev/zero", "Unable to read data file zero\nIt is not a file."},
  };
  for (const Case& c : cases) {
    // Without this, messages from earlier cases would break the count of one.
    prompts.log.clear();
    EXPECT_FALSE(w->load_data_file(c.path));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(c.message)) << prompts.messages()[0].toStdString();
    EXPECT_FALSE(prompts.messages()[0].section('\n', 1).isEmpty()) << "a reason follows";
    EXPECT_EQ(summary(w), loaded);
  }
  // A cancelled dialog changes nothing either.
  prompts.log.clear();
  // No answer is queued in open_answers, so the dialog counts as cancelled: one "open: " entry is
  // logged and no message follows.
  w->data_file_Action();
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].startsWith("open: "));
  EXPECT_TRUE(prompts.filters.last().contains("*.txt"));
  EXPECT_TRUE(prompts.filters.last().contains("(*)"));
  EXPECT_EQ(summary(w), loaded);
  // The dialog's file is loaded and replaces the data.
  prompts.open_answers << QStringList{file("C\t5", "second.txt")};
  w->data_file_Action();
  // The new line replaces the two earlier ones. d_page still holds "2", so pg_no becomes 5.
  EXPECT_EQ(w->filedata, QStringList{"C\t5"});
  EXPECT_EQ(w->pg_no->text(), "5");
}

TEST_F(AddTextData, ClearDataEmptiesWhatALoadFilled) {
  add_text* w = fresh();
  w->d_page->setText("2");
  ASSERT_TRUE(w->load_data_file(file("A\t3\nB\t4")));
  // The load left button 3 checked, so clearing moves the choice to button 2, and that change
  // writes "All" into pg_no.
  w->PushButton4->click();
  // Clearing empties the lines and pages, but datacount stays 2 and the field box stays visible,
  // only blank.
  EXPECT_EQ(summary(w), "data[] pages[] count 2 pg_no[All]d qty[]d field[]v 0010");
  EXPECT_EQ(w->d_page->text(), "");
  // With "All Pages" on already, nothing writes "All" again.
  w->PushButton4->click();
  EXPECT_EQ(w->pg_no->text(), "");
}
