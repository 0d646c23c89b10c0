#include "app/omnibar/ApplicationsMonitor.h"

#include "platform/core/Log.h"
#include "platform/desktop/FolderWatcher.h"
#include "platform/desktop/XdgApplications.h"

ApplicationsMonitor &ApplicationsMonitor::shared()
{
    static auto *instance = new ApplicationsMonitor();
    return *instance;
}

ApplicationsMonitor::ApplicationsMonitor(QStringList watchedFolders, QObject *parent)
    : QObject(parent), folders(std::move(watchedFolders))
{
}

ApplicationsMonitor::~ApplicationsMonitor()
{
    stopMonitoring();
}

bool ApplicationsMonitor::isMonitoring() const
{
    return watcher && watcher->isActive();
}

QStringList ApplicationsMonitor::watchedFolders() const
{
    return watcher ? watcher->watchedFolders() : QStringList();
}

void ApplicationsMonitor::startMonitoring()
{
    Log::line(QStringLiteral("👁️ Starting applications monitoring..."));
    const QStringList roots = folders.isEmpty() ? XdgApplications::applicationFolders() : folders;
    watcher = new FolderWatcher(this);
    if (!watcher->start(roots,
            [this](const FolderWatcher::Event &event) { handleEvent(event.path, event.flags); })) {
        delete watcher;
        watcher = nullptr;
        Log::line(QStringLiteral("❌ Failed to start inotify watches"));
        return;
    }
    Log::line(QStringLiteral("✅ Applications monitoring started"));
}

void ApplicationsMonitor::handleEvent(const QString &path, quint32 flags)
{
    const bool overflow = flags & FolderWatcher::Overflow;
    const bool changed
        = flags & (FolderWatcher::Created | FolderWatcher::Removed | FolderWatcher::Renamed);
    const bool entryOrFolder
        = path.endsWith(QLatin1String(".desktop")) || (flags & FolderWatcher::IsDirectory);
    if (!overflow && !(changed && entryOrFolder)) {
        return;
    }
    if (overflow) {
        Log::line(QStringLiteral("📂 File system change detected: event queue overflowed"));
    } else {
        Log::line(QStringLiteral("📂 File system change detected: ") + path);
        if (flags & FolderWatcher::Created) {
            Log::line(QStringLiteral("   ➕ Created"));
        }
        if (flags & FolderWatcher::Removed) {
            Log::line(QStringLiteral("   ➖ Removed"));
        }
        if (flags & FolderWatcher::Renamed) {
            Log::line(QStringLiteral("   ✏️ Renamed"));
        }
    }
    if (timerPending && timerClock == &Clock::shared()) {
        timerClock->cancel(debounceTimer);
    }
    timerPending = true;
    timerClock = &Clock::shared();
    debounceTimer = timerClock->after(debounceIntervalMs, this, [this] { settled(); });
}

void ApplicationsMonitor::settled()
{
    timerPending = false;
    Log::line(QStringLiteral("🔄 Triggering applications reindex after changes settled"));
    if (onApplicationsChanged) {
        onApplicationsChanged();
    }
}

void ApplicationsMonitor::stopMonitoring()
{
    // A test's fake clock may be gone by now; only the clock that holds the timer cancels it.
    if (timerPending && timerClock == &Clock::shared()) {
        timerClock->cancel(debounceTimer);
    }
    timerPending = false;
    if (!watcher) {
        return;
    }
    delete watcher;
    watcher = nullptr;
    Log::line(QStringLiteral("🛑 Applications monitoring stopped"));
}
