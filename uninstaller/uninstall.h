// Removal of the support files: the known files by name, the scripts folder with its entries, then
// the support folder when it is empty. Nothing is removed recursively and no symbolic link is
// followed: a link is removed as a link, its target stays.
#pragma once

#include <QString>
#include <QStringList>

namespace uninstaller {

inline constexpr const char* product_name = "VORANTE";

// The support folder, found by the main program's rule: <user data folder>/VORANTE.
QString support_folder();

// The support files known by name, in the order they are deleted.
const QStringList& support_file_names();

// Deletes what the uninstaller knows in `folder`. Returns the entries that are still there afterwards
// (names relative to the folder; "scripts/x" for an entry of the scripts folder); empty when the
// folder is gone.
QStringList remove_support_files(const QString& folder);

// The YES action: removes the support files of `folder` and tells the user the outcome through
// Module1::msgbox ("not found", "Uninstalled.", or what remains and where). True when nothing is left.
bool uninstall_support(const QString& folder);

} // namespace uninstaller
