/*
 * Checks the deletion of whole folder trees on a real temporary disk folder, and where the support
 * and desktop folders lie. A deletion leaves the folders and files it found in the static lists md
 * and mf, which the tests compare after the call along with what is left on disk. Refusals and
 * failures show up as a false result and a message caught by the scripted prompter.
 */
#include "shared/module1.h"
#include "module1_test_print.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Creates the parent folders as needed, so a test can build a tree just by naming its files.
void write_file(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Makes one file impossible to delete for the length of a test: a read-only folder for ordinary users,
// the immutable attribute for root (who ignores permissions). Undone on destruction.
class Undeletable {
public:
  // Deleting an entry needs write permission on its folder, not on the file, so for ordinary users
  // the parent folder is made read-only. That locks every entry in it, whereas the root branch
  // locks this one file.
  explicit Undeletable(const QString& file) : file_(file) {
    if (geteuid() == 0) {
      // A missing chattr or a file system without the attribute gives a non-zero result, which
      // leaves ok() false.
      immutable_ = QProcess::execute("chattr", {"+i", file_}) == 0;
      ok_ = immutable_;
    } else {
      ok_ = QFile::setPermissions(QFileInfo(file_).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
  }
  // The lock has to be declared after the TestDir: locals are destroyed in reverse order, so the
  // file is freed before the folder is cleaned up.
  ~Undeletable() {
    if (immutable_) QProcess::execute("chattr", {"-i", file_});
    else QFile::setPermissions(QFileInfo(file_).path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
  }
  bool ok() const { return ok_; }
private:
  QString file_;
  bool immutable_ = false;
  bool ok_ = false;
};

TEST(Module1Folders, EmptyFolder) {
  TestDir t;
  ScriptedPrompter p;
  const QString top = t.file("Pages from a");
  QDir().mkpath(top);
  EXPECT_TRUE(Module1::del_folder(top));
  EXPECT_EQ(Module1::md, QStringList{top});
  EXPECT_TRUE(Module1::mf.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_TRUE(p.log.isEmpty());
}

// md lists a folder before its sub-folders, so removal has to run the other way, as a folder must
// be empty to go. The hidden file must be found as well, or it would keep top from being removed.
TEST(Module1Folders, TreeWithSubFolders) {
  TestDir t;
  ScriptedPrompter p;
  const QString top = t.file("top");
  write_file(top + "/a.pdf");
  write_file(top + "/.hidden");
  write_file(top + "/sub/b.pdf");
  write_file(top + "/sub/deeper/c.pdf");
  ASSERT_TRUE(Module1::del_folder(top));
  EXPECT_EQ(Module1::md, (QStringList{top, top + "/sub", top + "/sub/deeper"}));
  // Sorted in a copy, because the order of files within one folder is not fixed.
  QStringList files = Module1::mf;
  files.sort();
  EXPECT_EQ(files, (QStringList{top + "/.hidden", top + "/a.pdf", top + "/sub/b.pdf", top + "/sub/deeper/c.pdf"}));
  // Pre-order walk: a sub-folder's files follow each other where the sub-folder stands.
  EXPECT_EQ(Module1::mf.indexOf(top + "/sub/deeper/c.pdf"), Module1::mf.indexOf(top + "/sub/b.pdf") + 1);
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_TRUE(p.log.isEmpty());
}

TEST(Module1Folders, LinksAreRemovedNeverFollowed) {
  TestDir t;
  ScriptedPrompter p;
  const QString outside = t.file("outside");
  write_file(outside + "/keep.pdf", "keep");
  write_file(t.file("single.pdf"), "single");
  const QString top = t.file("top");
  write_file(top + "/own.pdf");
  ASSERT_TRUE(QFile::link(outside, top + "/to_folder"));
  ASSERT_TRUE(QFile::link(t.file("single.pdf"), top + "/to_file"));
  // This link's target does not exist, so QFileInfo::exists() is false for it although the link
  // itself is an entry to delete.
  ASSERT_TRUE(QFile::link(t.file("nowhere"), top + "/broken"));

  ASSERT_TRUE(Module1::del_folder(top));
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_EQ(Module1::md, QStringList{top});
  // own.pdf and the three links make four: a link counts as a file even when it points to a
  // folder, which is why md holds only top.
  EXPECT_EQ(Module1::mf.size(), 4);
  EXPECT_TRUE(QFileInfo::exists(outside + "/keep.pdf"));
  EXPECT_TRUE(QFileInfo::exists(t.file("single.pdf")));

  // The folder named is itself a link: the link goes, its target stays.
  ASSERT_TRUE(QFile::link(outside, t.file("linked")));
  EXPECT_TRUE(Module1::del_folder(t.file("linked")));
  // isSymLink() looks at the link itself; exists() would follow it and also be false for a
  // leftover link whose target had gone.
  EXPECT_FALSE(QFileInfo(t.file("linked")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outside + "/keep.pdf"));
  EXPECT_TRUE(p.log.isEmpty());
}

TEST(Module1Folders, PlainFileIsRefusedAndKept) {
  TestDir t;
  ScriptedPrompter p;
  write_file(t.file("file.pdf"));
  EXPECT_FALSE(Module1::del_folder(t.file("file.pdf")));
  EXPECT_TRUE(QFileInfo::exists(t.file("file.pdf")));
  EXPECT_EQ(p.messages(), QStringList{"Not a Directory"});

  ScriptedPrompter q;
  // Emptied first so that the check below sees only what this call adds.
  Module1::md.clear();
  Module1::get_folder_list(t.file("missing"));
  EXPECT_TRUE(Module1::md.isEmpty());
  EXPECT_EQ(q.messages(), QStringList{"Not a Directory"});
}

// The message gives the bare name of the entry that stopped the deletion, not its path. The folder
// around that entry has to survive too.
TEST(Module1Folders, UndeletableEntryStopsAndIsNamed) {
  TestDir t;
  ScriptedPrompter p;
  const QString top = t.file("top");
  write_file(top + "/sub/locked.pdf");
  write_file(top + "/sub/z.pdf");
  Undeletable lock(top + "/sub/locked.pdf");
  if (!lock.ok()) GTEST_SKIP() << "cannot make a file undeletable here";
  EXPECT_FALSE(Module1::del_folder(top));
  EXPECT_EQ(p.messages(), QStringList{"Aborting process. Unable to delete locked.pdf"});
  EXPECT_TRUE(QFileInfo::exists(top + "/sub/locked.pdf"));
  EXPECT_TRUE(QFileInfo(top + "/sub").isDir());
}

TEST(Module1Folders, SupportAndDesktopLocations) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  EXPECT_EQ(Module1::support_folder(), data + "/VORANTE");
  // This holds only when XDG_DATA_HOME is set for the test run; Qt otherwise falls back to a
  // folder under the home folder.
  EXPECT_EQ(Module1::support_folder(), QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + "/VORANTE");
  const QString desktop = Module1::desktop_folder();
  EXPECT_FALSE(desktop.isEmpty());
  EXPECT_TRUE(QFileInfo(desktop).isDir());
}

} // namespace
