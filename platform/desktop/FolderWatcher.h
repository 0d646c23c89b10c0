#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;

// Watches folder trees for entries being created, removed or moved, through inotify.
// Every folder below a root is watched (new subfolders as they appear); a root that does not
// exist yet is waited for through its nearest existing ancestor and watched once it appears.
class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    enum Flag : quint32 {
        Created = 0x1,
        Removed = 0x2,
        // Moved into or out of a watched folder.
        Renamed = 0x4,
        IsDirectory = 0x8,
        // The kernel dropped events: anything may have changed.
        Overflow = 0x10,
    };

    struct Event
    {
        QString path;
        quint32 flags = 0;
    };
    using Handler = std::function<void(const Event &)>;

    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching; events reach the handler on this object's thread. Returns false when
    // inotify is unavailable or not a single folder (nor an ancestor of one) could be watched.
    bool start(const QStringList &roots, Handler handler);
    void stop();
    bool isActive() const { return fd >= 0; }
    // The folders watched now (roots, their subfolders and ancestors waited through).
    QStringList watchedFolders() const { return pathToWatch.keys(); }

private:
    void readEvents();
    // Brings the set of watches in line with what exists on disk now; a root that has come into
    // being since the last look is reported as created (its own creation event may have
    // happened before its parent was watched).
    void refresh(QList<Event> *appeared);
    bool isUnderRoot(const QString &path) const;

    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QStringList roots;
    Handler handler;
    QHash<int, QString> watchToPath;
    QHash<QString, int> pathToWatch;
    QStringList presentRoots;
};
