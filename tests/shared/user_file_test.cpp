// What the user picks to be read is read only when it is a regular file; nothing else is opened
// for reading, so a pipe or a device can never hold the program.
#include "shared/user_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

TEST(UserFile, OnlyRegularFilesAreRead) {
  TestDir dir;
  {
    QFile f(dir.file("data.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A\t1\n");
  }
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.txt")).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  ASSERT_TRUE(QFile::link(dir.file("data.txt"), dir.file("link.txt")));
  ASSERT_TRUE(QFile::link(dir.file("pipe.txt"), dir.file("pipe_link.txt")));
  const struct {
    QString path;
    bool ok;
    const char* reason;
  } cases[] = {
      {dir.file("data.txt"), true, ""},
      {dir.file("link.txt"), true, ""},  // a link to a file reads the file
      {dir.file("pipe.txt"), false, "It is not a file."},
      {dir.file("pipe_link.txt"), false, "It is not a file."},
      {"/dev/null", false, "It is not a file."},
      {dir.file("folder.txt"), false, "It is not a file."},
      {dir.file("missing.txt"), false, "The file does not exist."},
  };
  for (const auto& c : cases) {
    QByteArray bytes = "left over";
    QString reason;
    EXPECT_EQ(read_user_file(c.path, &bytes, &reason), c.ok) << c.path.toStdString();
    EXPECT_EQ(reason, QString(c.reason)) << c.path.toStdString();
    EXPECT_EQ(bytes, c.ok ? QByteArray("A\t1\n") : QByteArray()) << c.path.toStdString();
  }
}
