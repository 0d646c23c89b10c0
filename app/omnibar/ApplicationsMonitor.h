#pragma once

#include "platform/core/Clock.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FolderWatcher;

// Watches the XDG applications folders (and their subfolders) and reports once changes to
// desktop entries have settled. It knows nothing of the index: the shell gives it the callback.
class ApplicationsMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 debounceIntervalMs = 2000;

    static ApplicationsMonitor &shared();

    // Empty folders: XdgApplications::applicationFolders() at start.
    explicit ApplicationsMonitor(QStringList folders = {}, QObject *parent = nullptr);
    ~ApplicationsMonitor() override;

    // Called on the main thread once relevant changes have settled; set before starting.
    std::function<void()> onApplicationsChanged;

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;
    QStringList watchedFolders() const;

    // One file-system event: a ".desktop" file or a folder created, removed or moved, or the
    // kernel's queue overflowing, restarts the settle timer; anything else is passed over.
    void handleEvent(const QString &path, quint32 flags);

private:
    void settled();

    QStringList folders;
    FolderWatcher *watcher = nullptr;
    Clock::TimerId debounceTimer = 0;
    bool timerPending = false;
    Clock *timerClock = nullptr;
};
