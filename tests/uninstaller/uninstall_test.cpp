/*
 * Runs the uninstaller against real files: folders are built on disk, uninstall_support or the
 * window's buttons are run on them, and then what is left on disk and the texts handed to
 * Module1::msgbox are compared with what is expected. Most tests work under a TestDir and pass the
 * folder themselves; the window test uses the folder that support_folder gives. The
 * ScriptedPrompter is declared before the uninstaller runs, and its messages() are read
 * afterwards.
 */
#include "shared/module1.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "uninstaller/uninstall.h"
#include "uninstaller/uninstall_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, since QFile::open makes the file but not its directories.
// ASSERT_TRUE needs a function returning void and leaves only this function, so a caller carries
// on after a failure here.
void touch(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A support folder as the main program leaves it after running.
QString make_support(const QString& root) {
  const QString folder = root + "/VORANTE";
  for (const QString& name : uninstaller::support_file_names()) touch(folder + "/" + name);
  touch(folder + "/scripts/one.sts");
  touch(folder + "/scripts/two.sts");
  // A dot file is listed only with QDir::Hidden; if the uninstaller missed it, the scripts folder
  // would not be empty and could not be removed.
  touch(folder + "/scripts/.hidden");
  return folder;
}

} // namespace

TEST(Uninstaller, FullSupportFolderLeavesNothing) {
  TestDir dir;
  ScriptedPrompter prompter;
  const QString folder = make_support(dir.path());
  EXPECT_TRUE(uninstaller::uninstall_support(folder));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(prompter.messages(), QStringList{"VORANTE Uninstalled."});
}

// Folder A has one known file and an empty scripts folder, folder B one known file and no scripts.
// Known names that are absent are passed over, so both count as complete removals.
TEST(Uninstaller, PartialFolderAndEmptyScriptsAndNoScripts) {
  TestDir dir;
  ScriptedPrompter prompter;
  touch(dir.path() + "/A/VORANTE/pref.txt");
  QDir().mkpath(dir.path() + "/A/VORANTE/scripts");
  touch(dir.path() + "/B/VORANTE/defaults.txt");
  EXPECT_TRUE(uninstaller::uninstall_support(dir.path() + "/A/VORANTE"));
  EXPECT_TRUE(uninstaller::uninstall_support(dir.path() + "/B/VORANTE"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/A/VORANTE"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/B/VORANTE"));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(prompter.messages(), (QStringList{"VORANTE Uninstalled.", "VORANTE Uninstalled."}));
}

// The known files still go when something unknown is present. scripts/sub holds deep.sts, so rmdir
// refuses it, which in turn keeps scripts and the support folder; the message names notes.txt and
// scripts/sub, not the file deeper down.
TEST(Uninstaller, UnknownEntriesKeepTheFolderAndAreNamed) {
  TestDir dir;
  ScriptedPrompter prompter;
  const QString folder = make_support(dir.path());
  touch(folder + "/notes.txt");
  touch(folder + "/scripts/sub/deep.sts");
  EXPECT_FALSE(uninstaller::uninstall_support(folder));
  EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/scripts/sub/deep.sts"));
  for (const QString& name : uninstaller::support_file_names()) EXPECT_FALSE(QFileInfo::exists(folder + "/" + name));
  EXPECT_FALSE(QFileInfo::exists(folder + "/scripts/one.sts"));
  // An ASSERT, because first() on an empty list is not allowed.
  ASSERT_EQ(prompter.messages().size(), 1);
  const QString message = prompter.messages().first();
  // The check is case-sensitive: the failure text contains "uninstalled." in lower case, and only
  // the success text has the capital.
  EXPECT_FALSE(message.contains("Uninstalled."));
  EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder)));
  EXPECT_TRUE(message.contains("notes.txt"));
  EXPECT_TRUE(message.contains("scripts/sub"));
}

TEST(Uninstaller, NoFolderIsReported) {
  TestDir dir;
  ScriptedPrompter prompter;
  EXPECT_FALSE(uninstaller::uninstall_support(dir.path() + "/VORANTE"));
  EXPECT_EQ(prompter.messages(), QStringList{"VORANTE installation files not found."});
}

// Covers links to a folder, to a file and to nothing inside scripts, a link under a known name and
// one under an unknown name. The files outside must survive in each case.
TEST(Uninstaller, LinksAreRemovedNeverFollowed) {
  TestDir dir;
  ScriptedPrompter prompter;
  const QString folder = make_support(dir.path());
  touch(dir.path() + "/outside/keep.txt", "keep");
  touch(dir.path() + "/outside_file.sts", "mine");
  ASSERT_TRUE(QFile::link(dir.path() + "/outside", folder + "/scripts/linked_dir"));
  ASSERT_TRUE(QFile::link(dir.path() + "/outside_file.sts", folder + "/scripts/linked_file.sts"));
  ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", folder + "/scripts/dangling"));
  ASSERT_TRUE(QFile::link(dir.path() + "/outside_file.sts", folder + "/pref.txt.bak"));
  // QFile::link does not overwrite, so the real defaults.txt makes room for a link of the same
  // name.
  QFile::remove(folder + "/defaults.txt");
  ASSERT_TRUE(QFile::link(dir.path() + "/outside_file.sts", folder + "/defaults.txt"));

  uninstaller::uninstall_support(folder);
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/outside/keep.txt"));
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/outside_file.sts"));
  EXPECT_FALSE(QFileInfo(folder + "/scripts").exists());
  // isSymLink looks at the link itself, whereas exists() would answer for its target.
  EXPECT_FALSE(QFileInfo(folder + "/defaults.txt").isSymLink());
  // The unknown link keeps the folder; its target is untouched.
  EXPECT_TRUE(QFileInfo(folder + "/pref.txt.bak").isSymLink());

  // A scripts entry that is itself a link to a folder outside: the link goes, the folder stays whole.
  const QString second = dir.path() + "/S/VORANTE";
  // Only the support folder is made, leaving the name scripts free for the link. Once that link is
  // unlinked the folder is empty, so the removal succeeds.
  QDir().mkpath(second);
  ASSERT_TRUE(QFile::link(dir.path() + "/outside", second + "/scripts"));
  EXPECT_TRUE(uninstaller::uninstall_support(second));
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/outside/keep.txt"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/S/VORANTE"));
}

// Goes through the window twice: QUIT must leave the files and show no message, then YES on a new
// window must remove the same folder.
TEST(Uninstaller, WindowAsksAndQuitDeletesNothing) {
  ScriptedPrompter prompter;
  const QString folder = uninstaller::support_folder();
  ASSERT_TRUE(folder.endsWith("/VORANTE"));
  // Qt's generic data location follows XDG_DATA_HOME on Linux, so the folder is expected beneath
  // it.
  ASSERT_TRUE(folder.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
  // make_support appends /VORANTE itself, so it is given the parent of the support folder.
  make_support(QFileInfo(folder).path());

  uninstall* w = uninstall::instance();
  EXPECT_EQ(w->windowTitle(), "VORANTE Unistaller");
  EXPECT_EQ(w->Label1->text(), "Are you sure you wish to delete");
  EXPECT_EQ(w->Label2->text(), "VORANTE installation files ?");
  EXPECT_FALSE(w->Canvas1->pixmap().isNull());  // the product's small logo
  EXPECT_EQ(w->folder, folder);
  w->PushButton2->click();  // QUIT
  // Closing only posts the deletion of the window, and no event loop runs here to carry it out.
  // Delivering it now clears the instance; w must not be used again until it is reassigned.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(uninstall::existing(), nullptr);
  EXPECT_TRUE(prompter.messages().isEmpty());
  for (const QString& name : uninstaller::support_file_names()) EXPECT_TRUE(QFileInfo::exists(folder + "/" + name));

  w = uninstall::instance();
  w->PushButton1->click();  // YES
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(uninstall::existing(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(prompter.messages(), QStringList{"VORANTE Uninstalled."});
}
