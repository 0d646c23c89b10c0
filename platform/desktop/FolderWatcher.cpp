/*
 * Keeps one inotify watch per folder, since inotify does not look into subfolders by itself. start
 * opens the descriptor and a socket notifier, and refresh compares the folders on disk with the
 * watches held and adds or removes the difference. readEvents turns kernel records into paths
 * through watchToPath, calls refresh when folders changed, and only then runs the handler.
 * pathToWatch is the reverse map, and the two must be changed together.
 */
#include "platform/desktop/FolderWatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {
// File contents are not watched, only entries coming and going. IN_ONLYDIR makes adding a watch
// fail if the path has stopped being a folder since it was listed.
constexpr quint32 watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR;
// Same guard against link cycles as the scan.
constexpr int maxDepth = 5;

void addTree(const QString &folder, int depth, QSet<QString> &out)
{
    out.insert(folder);
    // The root has depth 0, and folders at depth 5 are added but not entered.
    if (depth >= maxDepth) {
        return;
    }
    const QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &child : children) {
        addTree(folder + QLatin1Char('/') + child, depth + 1, out);
    }
}

// Steps up before testing, so the path itself is never returned: for "/a/b/c" where only "/a"
// exists, it tries "/a/b" and then returns "/a".
QString nearestExistingAncestor(QString path)
{
    while (!path.isEmpty() && path != QLatin1String("/")) {
        path = QFileInfo(path).path();
        if (QFileInfo(path).isDir()) {
            return path;
        }
    }
    return QFileInfo(QStringLiteral("/")).isDir() ? QStringLiteral("/") : QString();
}
} // namespace

FolderWatcher::FolderWatcher(QObject *parent) : QObject(parent)
{
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

bool FolderWatcher::start(const QStringList &rootFolders, Handler onEvent)
{
    stop();
    // Non-blocking because readEvents reads until nothing is left, and would hang on the last read
    // otherwise. Close-on-exec keeps the descriptor out of programs started from here.
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    roots.clear();
    for (const QString &root : rootFolders) {
        // Cleaning drops trailing slashes and dot parts, which the text comparisons in isUnderRoot
        // and readEvents rely on.
        roots << QDir::cleanPath(root);
    }
    handler = std::move(onEvent);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    presentRoots.clear();
    // With no list to fill, roots that exist already are only recorded as present and not reported
    // as created.
    refresh(nullptr);
    if (pathToWatch.isEmpty()) {
        stop();
        return false;
    }
    return true;
}

void FolderWatcher::stop()
{
    // The notifier goes before the descriptor is closed, as it must not watch a closed one.
    if (notifier) {
        notifier->setEnabled(false);
        delete notifier;
        notifier = nullptr;
    }
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    // Closing the descriptor ended the kernel's watches, so only the maps are left to clear.
    watchToPath.clear();
    pathToWatch.clear();
}

bool FolderWatcher::isUnderRoot(const QString &path) const
{
    for (const QString &root : roots) {
        // The added slash keeps "/a/bc" from counting as being under "/a/b".
        if (path == root || path.startsWith(root + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

void FolderWatcher::refresh(QList<Event> *appeared)
{
    if (fd < 0) {
        return;
    }
    QSet<QString> wanted;
    QStringList present;
    for (const QString &root : roots) {
        if (QFileInfo(root).isDir()) {
            present << root;
            if (appeared && !presentRoots.contains(root)) {
                appeared->append(Event {root, quint32(Created | IsDirectory)});
            }
            addTree(root, 0, wanted);
        } else if (const QString ancestor = nearestExistingAncestor(root); !ancestor.isEmpty()) {
            // As missing levels are created, each folder event leads to another refresh, and the
            // watch moves closer until the root itself exists.
            wanted.insert(ancestor);
        }
    }
    // Removing a watch makes the kernel queue an IN_IGNORED record; its descriptor is no longer in
    // watchToPath by then, so readEvents skips it.
    for (auto it = pathToWatch.begin(); it != pathToWatch.end();) {
        if (!wanted.contains(it.key())) {
            inotify_rm_watch(fd, it.value());
            watchToPath.remove(it.value());
            it = pathToWatch.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &folder : std::as_const(wanted)) {
        if (pathToWatch.contains(folder)) {
            continue;
        }
        const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), watchMask);
        // A folder that cannot be watched stays out of the maps, so the next refresh tries it
        // again.
        if (wd < 0) {
            continue;
        }
        // The kernel hands out one descriptor per inode: a folder reached twice keeps one name.
        if (const QString previous = watchToPath.value(wd); !previous.isEmpty()) {
            pathToWatch.remove(previous);
        }
        watchToPath.insert(wd, folder);
        pathToWatch.insert(folder, wd);
    }
    presentRoots = present;
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool structureChanged = false;
    QList<Event> out;
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Records vary in size: len counts the name with its padding and is 0 when there is no
            // name.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // Handled before the lookup, because an overflow record belongs to no watch and would
            // be skipped as unknown.
            if (event->mask & IN_Q_OVERFLOW) {
                structureChanged = true;
                out << Event {QString(), Overflow};
                continue;
            }
            const QString folder = watchToPath.value(event->wd);
            if (folder.isEmpty()) {
                continue;
            }
            if (event->mask & IN_IGNORED) {
                structureChanged = true;
                continue;
            }
            const bool isDir = event->mask & IN_ISDIR;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                structureChanged = true;
                // A removed subfolder was already reported by its parent; a removed root has
                // no watched parent to report it.
                if (roots.contains(folder)) {
                    out << Event {folder, quint32(Removed | IsDirectory)};
                }
                continue;
            }
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            const QString path = folder == QLatin1String("/") ? QLatin1Char('/') + name
                                                              : folder + QLatin1Char('/') + name;
            // A new subfolder gives Created | IsDirectory, 0x1 | 0x8 = 0x9; a file moved in or out
            // gives just Renamed, 0x4.
            quint32 flags = isDir ? quint32(IsDirectory) : 0;
            if (event->mask & IN_CREATE) {
                flags |= Created;
            }
            if (event->mask & IN_DELETE) {
                flags |= Removed;
            }
            if (event->mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
                flags |= Renamed;
            }
            if (isDir) {
                // Any folder that comes or goes changes the set of watches needed.
                structureChanged = true;
            }
            // Ancestors are watched only to see a root appear.
            if (isUnderRoot(path)) {
                out << Event {path, flags};
            }
        }
    }
    // Done once for the whole batch, because refresh walks every root's tree.
    if (structureChanged) {
        QList<Event> appeared;
        refresh(&appeared);
        for (const Event &event : std::as_const(appeared)) {
            // A root created inside a watched ancestor may already be in the batch through its own
            // event, and must not be reported as created twice.
            const bool reported = std::any_of(out.begin(), out.end(),
                [&](const Event &e) { return e.path == event.path && (e.flags & Created); });
            if (!reported) {
                out << event;
            }
        }
    }
    // The handler runs last, so it finds watchedFolders already up to date.
    for (const Event &event : std::as_const(out)) {
        if (handler) {
            handler(event);
        }
    }
}
