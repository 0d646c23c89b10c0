#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager through org.freedesktop.FileManager1;
// where no file manager answers on the session bus, opens the folder instead.
namespace FileManagerReveal {
// Returns at once; the bus call finishes on its own. folder is opened when the call fails.
void showItem(const QString &path, const QString &folder);
} // namespace FileManagerReveal
