/*
 * Checks how the place for an output file is cleared and how its path and name are formed.
 * remove_output reports failure through its result and an optional error code, while
 * delete_existing_output also puts a refusal into a message, which the tests read from
 * ScriptedPrompter. Removal runs on real files in a test folder; the paths under /jobs are handled
 * as text.
 */
#include "shared/output_file.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
// An ASSERT that fails in here leaves only this helper, and the calling test runs on. The file is
// closed when f goes out of scope, before the caller looks at it.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}
}  // namespace

TEST(OutputFile, RemovesFilesAndLinksNeverFoldersOrLinkTargets) {
  TestDir dir;
  touch(dir.file("old_ups.pdf"));
  EXPECT_TRUE(remove_output(dir.file("old_ups.pdf")));
  EXPECT_FALSE(QFileInfo::exists(dir.file("old_ups.pdf")));

  // A missing file counts as success, since nothing stands in the way of the output.
  EXPECT_TRUE(remove_output(dir.file("never_there.pdf")));

  touch(dir.file("target.pdf"));
  ASSERT_TRUE(QFile::link(dir.file("target.pdf"), dir.file("link_ups.pdf")));
  EXPECT_TRUE(remove_output(dir.file("link_ups.pdf")));
  // The link itself has to be asked for: exists() follows links and would also be false for one
  // left dangling.
  EXPECT_FALSE(QFileInfo(dir.file("link_ups.pdf")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(dir.file("target.pdf")));

  // A folder bearing the output's name must be refused and left in place, even though it is empty.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder_ups.pdf"));
  int code = 0;
  EXPECT_FALSE(remove_output(dir.file("folder_ups.pdf"), &code));
  EXPECT_EQ(code, EISDIR);
  EXPECT_TRUE(QFileInfo(dir.file("folder_ups.pdf")).isDir());
}

TEST(OutputFile, RefusalIsReportedWithNameAndCode) {
  TestDir dir;
  // The prompter is not passed to the call, yet collects its message, so it has to exist
  // beforehand.
  ScriptedPrompter prompts;
  ASSERT_TRUE(QDir(dir.path()).mkdir("job_ups.pdf"));
  EXPECT_FALSE(delete_existing_output(dir.file("job_ups.pdf")));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_EQ(prompts.messages()[0], QString("Unable to delete existing job_ups.pdf\rI/O Error Code : %1").arg(EISDIR));
}

TEST(OutputPath, WithoutTheFinalPdfAnyCaseBesideInput) {
  struct Case { const char* in; const char* out; };
  // One final ".pdf", in any case, is cut before the suffix is added: "a.pdf.pdf" becomes
  // "a.pdf_ups.pdf". A ".pdf" in the middle of the name or in a folder's name stays.
  const Case cases[] = {
      {"/jobs/report.pdf", "/jobs/report_ups.pdf"},
      {"/jobs/a.pdf.pdf", "/jobs/a.pdf_ups.pdf"},
      {"/jobs/x.pdfs.pdf", "/jobs/x.pdfs_ups.pdf"},
      {"/jobs/r.pdf.v2.pdf", "/jobs/r.pdf.v2_ups.pdf"},
      {"/jobs/r.pdf.v2", "/jobs/r.pdf.v2_ups.pdf"},
      {"/jobs/.pdf", "/jobs/_ups.pdf"},
      {"/jobs/noext", "/jobs/noext_ups.pdf"},
      {"/jobs/LOUD.PDF", "/jobs/LOUD_ups.pdf"},
      {"/jobs/Mixed.Pdf", "/jobs/Mixed_ups.pdf"},
      {"/jobs/dir.pdf/inner.txt", "/jobs/dir.pdf/inner.txt_ups.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(output_path(c.in, QStringLiteral("_ups.pdf")), QString(c.out)) << c.in;
}

TEST(OutputName, NamesLongerThanAFileNameCanBeAreRefusedByTheirOwnName) {
  const QString folder = QStringLiteral("/jobs/deep/folder");
  // The limit counts encoded bytes, not letters: 0xE9 takes two in UTF-8, so 127 of them and an
  // "a" make 255 and fit, while 128 make 256 and do not.
  const struct {
    QString name;
    bool fits;
  } cases[] = {
      {QString(255, QLatin1Char('a')), true},
      {QString(256, QLatin1Char('a')), false},
      {QString(127, QChar(0xE9)) + "a", true},  // 255 bytes in 128 letters
      {QString(128, QChar(0xE9)), false},       // 256 bytes in 128 letters
      {QStringLiteral("job_ups.pdf"), true},
  };
  for (const auto& c : cases) {
    const QString path = folder + "/" + c.name;
    const QString refusal = output_name_refusal(path);
    // An empty refusal means that the name fits.
    EXPECT_EQ(refusal.isEmpty(), c.fits) << c.name.size();
    if (!c.fits) {
      EXPECT_EQ(refusal, "Unable to write " + c.name + "\rThe name is longer than the 255 bytes a file name can have.");
      EXPECT_FALSE(refusal.contains(folder));
    }
  }
  // Clearing the way refuses the name first and deletes nothing.
  ScriptedPrompter prompts;
  TestDir dir;
  EXPECT_FALSE(delete_existing_output(dir.file(QString(256, QLatin1Char('b')))));
  EXPECT_EQ(prompts.messages().size(), 1);
}
