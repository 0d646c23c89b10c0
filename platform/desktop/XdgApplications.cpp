/*
 * Finds the desktop entries to offer to the user by walking the XDG applications folders in
 * precedence order. The scan without arguments takes folders, locale and desktop names from the
 * environment and passes them to the other overload, which does the work. For each folder, collect
 * lists the files, then every file gets an ID, is loaded and is filtered by type, isShown and
 * NoDisplay. The set of taken IDs spans all folders and decides which file wins, so the order of
 * folders and files affects the result.
 */
#include "platform/desktop/XdgApplications.h"

#include "platform/core/Log.h"
#include "platform/desktop/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <optional>
#include <set>

#include <sys/stat.h>

namespace {
// Deep enough for any real layout; link cycles are caught by the folders already read.
constexpr int maxDepth = 5;

QString dataHome()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path counts as unset, because it would change meaning with the working directory.
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return home;
}

QStringList dataDirs()
{
    QStringList dirs;
    const QString value = qEnvironmentVariable("XDG_DATA_DIRS");
    for (const QString &dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) {
            dirs << dir;
        }
    }
    // Reached when the variable is unset or empty, and also when none of its parts is an absolute
    // path.
    if (dirs.isEmpty()) {
        dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    }
    return dirs;
}

// A folder by what it is, not by the path that reached it.
using FolderKey = std::pair<quint64, quint64>;

std::optional<FolderKey> folderKey(const QString &path)
{
    struct stat info;
    // stat follows links, so a link and its target give the same device and inode pair. A missing
    // path or a plain file gives no key, and collect then returns without adding anything.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FolderKey {quint64(info.st_dev), quint64(info.st_ino)};
}

// Files of one applications folder as (relative path, absolute path), sorted so that a scan's
// order does not depend on the file system's. A folder reached again through a link (a link to
// itself or to a folder above) is read once only: its first path is the one that counts.
void collect(const QString &root, const QString &relative, int depth, std::set<FolderKey> &visited,
    std::vector<std::pair<QString, QString>> &out)
{
    const QString path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    const std::optional<FolderKey> key = folderKey(path);
    // The folder is marked before its content is read; otherwise a link back to it from below
    // would be followed again.
    if (!key || !visited.insert(*key).second) {
        return;
    }
    // Hidden files and folders are not listed, since the filter does not ask for them.
    QDir dir(path);
    const QFileInfoList infos
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        const QString rel
            = relative.isEmpty() ? info.fileName() : relative + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            // The root has depth 0, so folders down to five levels below it are read and anything
            // deeper is ignored.
            if (depth < maxDepth) {
                collect(root, rel, depth + 1, visited, out);
            }
        } else if (info.fileName().endsWith(QLatin1String(".desktop"))) {
            out.emplace_back(rel, info.filePath());
        }
    }
}

bool tryExecFound(const QString &tryExec)
{
    // An entry without TryExec places no condition on being shown.
    if (tryExec.isEmpty()) {
        return true;
    }
    if (QDir::isAbsolutePath(tryExec)) {
        const QFileInfo info(tryExec);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}
} // namespace

QStringList XdgApplications::applicationFolders()
{
    QStringList folders;
    auto add = [&folders](const QString &base) {
        // Cleaning the path first lets "/usr/share/" and "/usr/share" compare equal, so the folder
        // is listed once, at its earliest position.
        const QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!folders.contains(folder)) {
            folders << folder;
        }
    };
    add(dataHome());
    for (const QString &dir : dataDirs()) {
        add(dir);
    }
    return folders;
}

QStringList XdgApplications::currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

bool XdgApplications::isSettingsPanel(const DesktopEntry &entry)
{
    const QStringList categories = entry.categories();
    for (const QString &category : categories) {
        if (category == QLatin1String("Settings")
            || category == QLatin1String("X-GNOME-Settings-Panel")
            || category.startsWith(QLatin1String("X-KDE-settings"))) {
            return true;
        }
    }
    return entry.contains(QStringLiteral("X-GNOME-Settings-Panel"))
        || entry.value(QStringLiteral("X-KDE-AliasFor")) == QLatin1String("systemsettings");
}

bool XdgApplications::isShown(const DesktopEntry &entry, const QStringList &desktops)
{
    if (entry.boolValue(QStringLiteral("Hidden"))) {
        return false;
    }
    const QStringList onlyShowIn = entry.listValue(QStringLiteral("OnlyShowIn"));
    // With the list present, one matching desktop is enough: for "ubuntu:GNOME", OnlyShowIn=GNOME
    // admits the entry. If no desktop is known, such an entry is not shown.
    if (!onlyShowIn.isEmpty()) {
        bool admitted = false;
        for (const QString &desktop : desktops) {
            admitted = admitted || onlyShowIn.contains(desktop, Qt::CaseInsensitive);
        }
        if (!admitted) {
            return false;
        }
    }
    const QStringList notShowIn = entry.listValue(QStringLiteral("NotShowIn"));
    // Here a single match rejects, even if OnlyShowIn has admitted the entry through another name.
    for (const QString &desktop : desktops) {
        if (notShowIn.contains(desktop, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return tryExecFound(entry.value(QStringLiteral("TryExec")));
}

std::vector<XdgApplication> XdgApplications::scan(
    const QStringList &folders, const QString &locale, const QStringList &desktops)
{
    std::vector<XdgApplication> result;
    QSet<QString> takenIds;
    for (const QString &folder : folders) {
        std::vector<std::pair<QString, QString>> files;
        // Per folder: a data folder may hold a link to another one, whose own turn still comes.
        std::set<FolderKey> visited;
        collect(folder, QString(), 0, visited, files);
        for (const auto &[relative, path] : files) {
            QString id = relative;
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // Two files can share an ID within one folder as well, such as "kde4/foo.desktop" and
            // "kde4-foo.desktop"; the one listed first is used.
            if (takenIds.contains(id)) {
                continue;
            }
            QString error;
            const auto entry = DesktopEntry::load(path, locale, &error);
            if (!entry) {
                Log::line(
                    QStringLiteral("⚠️ [XdgApplications] Skipping broken desktop entry %1: %2")
                        .arg(path, error));
                continue;
            }
            // The place of this line matters. It comes after loading, so a broken file leaves the
            // ID free for a later folder, and before the filters, so an entry that is filtered out
            // still blocks the ones it shadows.
            takenIds.insert(id);
            if (entry->type() != QLatin1String("Application") || !isShown(*entry, desktops)) {
                continue;
            }
            const bool pane = isSettingsPanel(*entry);
            // The pane test has to come first, because it decides whether NoDisplay counts.
            if (!pane && entry->boolValue(QStringLiteral("NoDisplay"))) {
                continue;
            }
            result.push_back(XdgApplication {id, path, entry->name(), entry->icon(),
                entry->value(QStringLiteral("Exec")), pane});
        }
    }
    return result;
}

std::vector<XdgApplication> XdgApplications::scan()
{
    return scan(applicationFolders(), DesktopEntry::messagesLocale(), currentDesktops());
}
