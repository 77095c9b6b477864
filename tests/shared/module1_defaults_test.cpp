/*
 * Checks three things that build on Module1's defaults: how defaults text is split into a font
 * line, sheet settings and plate settings, how a scan carries that result into Module1's static
 * fields, and whether the built-in start PDF is well formed. The parsing cases work on strings
 * alone, while the scan cases first put bytes in a temporary file, then scan it and read the
 * static fields back. Those fields are shared by the whole process, so the fixture sets them anew
 * before each scan case. Messages to the user are caught by a scripted prompter and compared too.
 */
#include "shared/defaults_file.h"
#include "shared/module1.h"
#include "module1_test_print.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>

namespace {

// One text and what parsing it must give. The name and value lists run in parallel: entry i of a
// value list holds the full text of the setting named at entry i, sheets in the group lists and
// everything else in the plate lists.
struct ParseCase {
  const char* name;
  QString text;
  bool has_font_line;
  QString font, style;
  qint64 size;
  QStringList group_name, group_val, plate_name, plate_val;
};

// A setting is a run of neighbouring lines with the same name, compared without case and joined by
// a carriage return, whichever line end stood between them. Skipped lines do not break a run: in
// the empty-name case A:type:sheet and A:bleed:3 still become one entry. A different name between
// them does, so A, B, A gives two entries for A.
TEST(Module1Defaults, ParseDefaults) {
  const QString sheet3 = "A3:type:sheet\rA3:pref_unit:mm\rA3:sh_wd:420.00";
  const ParseCase cases[] = {
      {"font line and one sheet setting of three lines", "default_font~Helvetica,Bold,12\n" + sheet3 + "\n",
       true, "Helvetica", "Bold", 12, {"A3"}, {sheet3}, {}, {}},
      {"font name only", "default_font~Times\n", true, "Times", "", 0, {}, {}, {}, {}},
      {"size with a fraction", "default_font~Arial,Normal,10.9", true, "Arial", "Normal", 10, {}, {}, {}, {}},
      {"size no number", "default_font~Arial,Normal,big~rest", true, "Arial", "Normal", 0, {}, {}, {}, {}},
      {"no font line: first line is a setting", "P:type:plate\nP:pl_wd:500", false, "", "", 0, {}, {},
       {"P"}, {"P:type:plate\rP:pl_wd:500"}},
      {"font line not first is a plate setting named by the whole line", "A:type:sheet\ndefault_font~X,Y,9",
       false, "", "", 0, {"A"}, {"A:type:sheet"}, {"default_font~X,Y,9"}, {"default_font~X,Y,9"}},
      {"names differing only in case are one setting", "a4:type:sheet\rA4:sh_wd:210", false, "", "", 0,
       {"a4"}, {"a4:type:sheet\rA4:sh_wd:210"}, {}, {}},
      {"same name twice apart gives two entries", "A:type:sheet\nB:type:plate\nA:type:sheet", false, "", "",
       0, {"A", "A"}, {"A:type:sheet", "A:type:sheet"}, {"B"}, {"B:type:plate"}},
      {"kind from field 3, any case; missing or other is plate", "S:type:SHEET\nT:pref_unit:mm\nU", false, "",
       "", 0, {"S"}, {"S:type:SHEET"}, {"T", "U"}, {"T:pref_unit:mm", "U"}},
      {"CR LF line ends read like LF and CR", "default_font~F,Normal,10\r\nA:type:sheet\r\nA:bleed:3\r\n", true,
       "F", "Normal", 10, {"A"}, {"A:type:sheet\rA:bleed:3"}, {}, {}},
      {"lines with an empty name are skipped", "\nA:type:sheet\n\n:x:y\nA:bleed:3\n:type:plate\nB:type:plate",
       false, "", "", 0, {"A"}, {"A:type:sheet\rA:bleed:3"}, {"B"}, {"B:type:plate"}},
      {"names keep blanks and non-ASCII letters", " Bögen :type:sheet", false, "", "", 0, {" Bögen "},
       {" Bögen :type:sheet"}, {}, {}},
      {"empty text", "", false, "", "", 0, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // The size is cut to a whole number, not rounded, so 10.9 gives 10; a missing or unreadable
    // size gives 0.
    const DefaultsFile d = parse_defaults(c.text);
    EXPECT_EQ(d.has_font_line, c.has_font_line) << c.name;
    EXPECT_EQ(d.font, c.font) << c.name;
    EXPECT_EQ(d.style, c.style) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
    EXPECT_EQ(d.group_name, c.group_name) << c.name;
    EXPECT_EQ(d.group_val, c.group_val) << c.name;
    EXPECT_EQ(d.plate_name, c.plate_name) << c.name;
    EXPECT_EQ(d.plate_val, c.plate_val) << c.name;
  }
}

// Starts with a stale sheet entry named old, so a scan that fails to replace or empty the sheet
// lists is noticed.
class Module1ScanDefaults : public ::testing::Test {
protected:
  void SetUp() override {
    // Despite its name this field holds the path of a file. Nothing is written here, so a test
    // that does not call write() scans a missing file.
    Module1::defaults_folder = dir.file("defaults.txt");
    Module1::default_font.clear();
    Module1::default_style.clear();
    Module1::default_size = 0;
    Module1::default_group_name = {"old"};
    Module1::default_group_val = {"old:type:sheet"};
    Module1::default_plate_name.clear();
    Module1::default_plate_val.clear();
  }
  // Opening for writing truncates, so a second call replaces the earlier content. A failed open
  // ends only this helper, not the test that called it.
  void write(const QByteArray& bytes) {
    QFile f(Module1::defaults_folder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TestDir dir;
  ScriptedPrompter prompts;
};

TEST_F(Module1ScanDefaults, ReadsTheFileIntoTheGlobals) {
  // The bytes c3 a4 are the UTF-8 form of ä, so the plate name checks that the file is decoded as
  // UTF-8.
  write("default_font~Liberation Sans,Italic,14\nA4:type:sheet\rA4:sh_wd:210.00\nPl\xc3\xa4te:type:plate\n");
  Module1::scan_defaults();
  EXPECT_EQ(Module1::default_font, "Liberation Sans");
  EXPECT_EQ(Module1::default_style, "Italic");
  EXPECT_EQ(Module1::default_size, 14);
  EXPECT_EQ(Module1::default_group_name, QStringList{"A4"});
  EXPECT_EQ(Module1::default_group_val, QStringList{"A4:type:sheet\rA4:sh_wd:210.00"});
  EXPECT_EQ(Module1::default_plate_name, QStringList{u"Pl\u00e4te"_qs});
  EXPECT_EQ(Module1::default_plate_val, QStringList{u"Pl\u00e4te:type:plate"_qs});
  EXPECT_TRUE(prompts.log.isEmpty());
}

// Without a font line the scan settles on size 10, although parse_defaults() itself reports 0 for
// such text.
TEST_F(Module1ScanDefaults, WithoutFontLineOrEmpty) {
  write("A4:type:sheet\n");
  Module1::scan_defaults();
  EXPECT_EQ(Module1::default_font, "");
  EXPECT_EQ(Module1::default_style, "");
  EXPECT_EQ(Module1::default_size, 10);
  EXPECT_EQ(Module1::default_group_name, QStringList{"A4"});

  write("");
  // A leftover value shows that even an empty file resets the font, unlike a missing one.
  Module1::default_font = "kept?";
  Module1::scan_defaults();
  EXPECT_EQ(Module1::default_font, "");
  EXPECT_EQ(Module1::default_size, 10);
  EXPECT_TRUE(Module1::default_group_name.isEmpty());
  EXPECT_TRUE(Module1::default_group_val.isEmpty());
}

// A missing file is no error: nothing is reported, and font, size and plate lists keep their
// values while the sheet lists are emptied.
TEST_F(Module1ScanDefaults, MissingFileOnlyEmptiesTheSheetLists) {
  Module1::default_font = "Courier";
  Module1::default_size = 0;
  Module1::default_plate_name = {"P"};
  Module1::default_plate_val = {"P:type:plate"};
  Module1::scan_defaults();
  EXPECT_EQ(Module1::default_font, "Courier");
  EXPECT_EQ(Module1::default_size, 0);
  EXPECT_TRUE(Module1::default_group_name.isEmpty());
  EXPECT_TRUE(Module1::default_group_val.isEmpty());
  EXPECT_EQ(Module1::default_plate_name, QStringList{"P"});
  EXPECT_TRUE(prompts.log.isEmpty());
}

// Unlike a missing file, one that exists but cannot be opened is reported; the font is still kept
// and the sheet lists are still emptied.
TEST_F(Module1ScanDefaults, UnreadableFileIsReported) {
  // A folder in the file's place exists but cannot be read as a file.
  ASSERT_TRUE(QDir().mkpath(Module1::defaults_folder));
  Module1::default_font = "Courier";
  Module1::scan_defaults();
  EXPECT_EQ(prompts.messages(), QStringList{"Unable to open defaults folder"});
  EXPECT_EQ(Module1::default_font, "Courier");
  EXPECT_TRUE(Module1::default_group_name.isEmpty());
}

TEST(Module1StartPdf, DecodesToTheOneBlankA4Page) {
  // Two hex digits make one byte, so 668 digits are the 334 bytes expected below.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{668}$").match(Module1::startpdf).hasMatch());
  const QByteArray pdf = QByteArray::fromHex(Module1::startpdf.toLatin1());
  ASSERT_EQ(pdf.size(), 334);
  EXPECT_TRUE(pdf.startsWith("%PDF-1.5\r"));
  // The offsets 9, 56 and 107 must match the entries of the xref table, and 194 the number after
  // startxref. Changing the length of any object moves all that follows, so table and offsets must
  // change with it.
  EXPECT_TRUE(pdf.mid(9).startsWith("1 0 obj\r"));
  EXPECT_TRUE(pdf.mid(56).startsWith("2 0 obj\r"));
  EXPECT_TRUE(pdf.mid(107).startsWith("3 0 obj\r"));
  EXPECT_TRUE(pdf.mid(194).startsWith("xref\r0 4\n0000000000 65535 f \r0000000009 00000 n \r"
                                      "0000000056 00000 n \r0000000107 00000 n \rtrailer\r"));
  EXPECT_TRUE(pdf.endsWith("startxref\r194\r%%EOF"));
  EXPECT_EQ(pdf.count('\n'), 1);  // only the subsection line ends in a line feed

  TestDir dir;
  const QString path = dir.file("start_pdfo.pdf");
  {
    // The inner block closes the file, and so flushes it, before qpdf opens it by path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
  }
  QProcess qpdf;
  // Needs the qpdf tool on the path; if it cannot start, the wait below fails the test.
  qpdf.start("qpdf", {"--check", path});
  ASSERT_TRUE(qpdf.waitForFinished(10000));
  const QString out = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
  EXPECT_EQ(qpdf.exitCode(), 0) << out.toStdString();
  EXPECT_FALSE(out.contains("WARNING", Qt::CaseInsensitive)) << out.toStdString();

  QPdfDocument doc;
  ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
  ASSERT_EQ(doc.pageCount(), 1);
  // A4 is 210 by 297 mm, and 210 / 25.4 * 72 gives 595.28 points.
  EXPECT_NEAR(doc.pagePointSize(0).width(), 595.28, 0.01);
  EXPECT_NEAR(doc.pagePointSize(0).height(), 841.89, 0.01);
}

} // namespace
