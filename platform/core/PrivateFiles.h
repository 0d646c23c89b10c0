#pragma once

#include <QString>

class QFileDevice;

// The program's own folders (config, data, cache, recordings) and what it writes in them are
// the user's alone, whatever the umask: files 0600, folders it creates 0700. Files saved where
// the user chose (exports) are not written through here and follow the umask.
namespace PrivateFiles {

// Creates the folder and each missing parent as 0700; folders already there are left as they
// are (a parent such as ~/Documents is the user's). False when it cannot.
bool ensureDir(const QString &path);

// 0600 on an open file being written (a QSaveFile before its commit, or a plain file).
bool restrict(QFileDevice &file);
// 0600 on a file written by a library (a database and its journal files).
bool restrict(const QString &path);

// What older versions left open to others: the folder and everything below it lose every
// group and other permission (files end 0600, folders 0700). Links are not followed. Returns
// how many entries were changed.
int tighten(const QString &folder);

} // namespace PrivateFiles
