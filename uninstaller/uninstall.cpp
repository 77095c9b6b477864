/*
 * Deletes the support files by a fixed list of names, then the direct entries of the scripts
 * folder, then the folder itself if nothing else is in it. uninstall_support checks that there is
 * a folder, lets remove_support_files do the deleting, and chooses its message by whether the
 * folder is still present. Contents must go before their folder, because rmdir removes only empty
 * ones.
 */
#include "uninstaller/uninstall.h"
#include "shared/module1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace uninstaller {

namespace {

// Hidden brings in dot files and System broken links, either of which would otherwise stay unseen
// and block rmdir. The . and .. entries are left out.
const QDir::Filters kAll = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool present(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();  // a dangling link is still an entry
}

// Removes one entry: a link or a file is unlinked, a folder removed only when empty.
void remove_entry(const QString& path) {
  // The link test comes first because isDir() and exists() follow links and would answer for the
  // target.
  const QFileInfo fi(path);
  if (fi.isSymLink()) {
    QFile::remove(path);
  } else if (fi.isDir()) {
    QDir().rmdir(path);
  } else if (fi.exists()) {
    QFile::remove(path);
  }
}

QStringList entries_of(const QString& folder) {
  QStringList names = QDir(folder).entryList(kAll, QDir::Name);
  return names;
}

} // namespace

QString support_folder() {
  // GenericDataLocation does not include the application's name, so the name set in main does not
  // change this path.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
         QLatin1String(product_name);
}

const QStringList& support_file_names() {
  static const QStringList names = {
      QStringLiteral("defaults.txt"), QStringLiteral("pref.txt"),         QStringLiteral("album_desc.txt"),
      QStringLiteral("plate_desc.txt"), QStringLiteral("crop.txt"),       QStringLiteral("album_format.txt"),
      QStringLiteral("start_pdfo.pdf")};
  return names;
}

QStringList remove_support_files(const QString& folder) {
  const QFileInfo root(folder);
  // A support folder that is itself a link leads elsewhere: nothing is removed through it.
  if (root.isSymLink()) return {QString()};
  if (!root.isDir()) return {};

  const QDir dir(folder);
  for (const QString& name : support_file_names()) remove_entry(dir.filePath(name));

  const QString scripts = dir.filePath(QStringLiteral("scripts"));
  const QFileInfo scripts_info(scripts);
  if (scripts_info.isDir() && !scripts_info.isSymLink()) {
    // The names are read in full before the first deletion, so removing entries cannot disturb the
    // listing.
    const QStringList listed = entries_of(scripts);
    for (const QString& name : listed) remove_entry(QDir(scripts).filePath(name));
  }
  // Also handles scripts being a link or a plain file, which the block above skips, and does
  // nothing when it is absent.
  remove_entry(scripts);

  QDir().rmdir(folder);
  if (!present(folder)) return {};

  QStringList remaining;
  for (const QString& name : entries_of(folder)) {
    const QString path = dir.filePath(name);
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink() && name == QLatin1String("scripts")) {
      // What is left in scripts is named one level deep, as in "scripts/sub"; scripts itself is
      // named only if it is empty and yet still there.
      for (const QString& inner : entries_of(path)) remaining << name + u'/' + inner;
      if (entries_of(path).isEmpty()) remaining << name;
    } else {
      remaining << name;
    }
  }
  return remaining;
}

bool uninstall_support(const QString& folder) {
  const QString product = QLatin1String(product_name);
  const QFileInfo root(folder);
  // A dangling link is not a directory but is still an entry, so it goes on to the link message
  // instead of "not found".
  if (!root.isDir() && !root.isSymLink()) {
    Module1::msgbox(product + QStringLiteral(" installation files not found."));
    return false;
  }
  const QStringList remaining = remove_support_files(folder);
  if (!present(folder)) {
    Module1::msgbox(product + QStringLiteral(" Uninstalled."));
    return true;
  }
  QString text = product + QStringLiteral(" was not completely uninstalled.\nThe folder ") +
                 QDir::toNativeSeparators(folder);
  if (root.isSymLink()) {
    text += QStringLiteral(" is a link to another folder and was left as it is.");
  } else {
    text += QStringLiteral(" remains, holding:");
    for (const QString& name : remaining) text += QStringLiteral("\n") + (name.isEmpty() ? folder : name);
  }
  Module1::msgbox(text);
  return false;
}

} // namespace uninstaller
