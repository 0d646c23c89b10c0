/*
 * Creates folders as 0700 and strips group and other permissions from what exists, through direct
 * POSIX calls so that the umask has no say. ensureDir and restrict serve new folders and files,
 * while tighten walks an existing tree and hands each entry to closeToOthers.
 */
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// Takes away whatever group and others may do; true when something was taken.
bool closeToOthers(const QByteArray &path)
{
    struct stat info;
    // lstat looks at the link itself; chmod would follow it and change a target that may lie
    // outside the folder.
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode)) {
        return false;
    }
    if ((info.st_mode & 077) == 0) {
        return false;
    }
    // The owner's bits and the special bits stay: 0755 becomes 0700, 0644 becomes 0600 and 0500 is
    // left alone.
    return ::chmod(path.constData(), info.st_mode & 07700) == 0;
}

} // namespace

bool PrivateFiles::ensureDir(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(clean).absolutePath();
    // Recurses upwards until a folder exists, then creates the missing ones from the top down.
    if (parent != clean && !ensureDir(parent)) {
        return false;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), folderMode) != 0) {
        // Another thread or process may have created it since the check above; a plain file of
        // that name is still a failure.
        return errno == EEXIST && QFileInfo(clean).isDir();
    }
    // The umask may have taken bits away, never added any; set it exactly all the same.
    ::chmod(native.constData(), folderMode);
    return true;
}

bool PrivateFiles::restrict(QFileDevice &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool PrivateFiles::restrict(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0) {
        return false;
    }
    return (info.st_mode & 07777) == fileMode || ::chmod(native.constData(), fileMode) == 0;
}

int PrivateFiles::tighten(const QString &folder)
{
    const QFileInfo root(folder);
    // isDir() follows links, so a linked root has to be turned away separately.
    if (!root.isDir() || root.isSymLink()) {
        return 0;
    }
    int changed = closeToOthers(QFile::encodeName(folder)) ? 1 : 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            continue;
        }
        changed += closeToOthers(QFile::encodeName(info.filePath())) ? 1 : 0;
    }
    return changed;
}
