#include "shared/output_file.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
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

  EXPECT_TRUE(remove_output(dir.file("never_there.pdf")));

  touch(dir.file("target.pdf"));
  ASSERT_TRUE(QFile::link(dir.file("target.pdf"), dir.file("link_ups.pdf")));
  EXPECT_TRUE(remove_output(dir.file("link_ups.pdf")));
  EXPECT_FALSE(QFileInfo(dir.file("link_ups.pdf")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(dir.file("target.pdf")));

  ASSERT_TRUE(QDir(dir.path()).mkdir("folder_ups.pdf"));
  int code = 0;
  EXPECT_FALSE(remove_output(dir.file("folder_ups.pdf"), &code));
  EXPECT_EQ(code, EISDIR);
  EXPECT_TRUE(QFileInfo(dir.file("folder_ups.pdf")).isDir());
}

TEST(OutputFile, RefusalIsReportedWithNameAndCode) {
  TestDir dir;
  ScriptedPrompter prompts;
  ASSERT_TRUE(QDir(dir.path()).mkdir("job_ups.pdf"));
  EXPECT_FALSE(delete_existing_output(dir.file("job_ups.pdf")));
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_EQ(prompts.messages()[0], QString("Unable to delete existing job_ups.pdf\rI/O Error Code : %1").arg(EISDIR));
}

TEST(OutputPath, BeforeFirstPdfAnyCaseBesideInput) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"/jobs/report.pdf", "/jobs/report_ups.pdf"},
      {"/jobs/a.pdf.pdf", "/jobs/a_ups.pdf"},
      {"/jobs/x.pdfs.pdf", "/jobs/x_ups.pdf"},
      {"/jobs/noext", "/jobs/noext_ups.pdf"},
      {"/jobs/LOUD.PDF", "/jobs/LOUD_ups.pdf"},
      {"/jobs/Mixed.Pdf", "/jobs/Mixed_ups.pdf"},
      {"/jobs/dir.pdf/inner.txt", "/jobs/dir.pdf/inner.txt_ups.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(output_path(c.in, QStringLiteral("_ups.pdf")), QString(c.out)) << c.in;
}
