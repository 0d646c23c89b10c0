#include "app/services/UpdaterManager.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QPointer>

UpdaterManager &UpdaterManager::shared()
{
    static auto *instance = new UpdaterManager(new FeedUpdater(
        QUrl(QStringLiteral(TAVRIN_UPDATE_FEED)), QCoreApplication::applicationVersion()));
    return *instance;
}

UpdaterManager::UpdaterManager(Updater *updater, QObject *parent)
    : QObject(parent), updater(updater)
{
    updater->setParent(this);
    connect(updater, &Updater::updateFound, this, &UpdaterManager::updateFound);
    connect(updater, &Updater::noUpdateFound, this, &UpdaterManager::noUpdateFound);
    connect(updater, &Updater::updateAborted, this, &UpdaterManager::updateAborted);
    connect(updater, &Updater::cycleFinished, this, &UpdaterManager::cycleFinished);
    Log::line(QStringLiteral("✅ UpdaterManager initialized"));
    const auto feed = updater->feedURL();
    if (!feed) {
        Log::line(QStringLiteral("📡 No update feed configured: update checks are off"));
        return;
    }
    Log::line(QStringLiteral("📡 Update feed URL: ") + feed->toString());
    QPointer<UpdaterManager> self(this);
    launchTimer = Clock::shared().schedule(3000, [self] {
        if (self) {
            self->checkForUpdatesOnLaunch();
        }
    });
}

UpdaterManager::~UpdaterManager()
{
    Clock::shared().cancel(launchTimer);
}

void UpdaterManager::checkForUpdatesOnLaunch()
{
    if (!updater || !updater->feedURL()) {
        return;
    }
    if (updater->canCheckForUpdates()) {
        Log::line(QStringLiteral("🔍 Checking for updates on launch (background)..."));
        updater->checkForUpdatesInBackground();
        return;
    }
    Log::line(QStringLiteral("⏳ Updater not ready yet; retrying the launch check in 2 s"));
    QPointer<UpdaterManager> self(this);
    launchTimer = Clock::shared().schedule(2000, [self] {
        if (self) {
            self->checkForUpdatesOnLaunch();
        }
    });
}

void UpdaterManager::checkForUpdatesFromMenu()
{
    isUserInitiatedCheck = true;
    updater->checkForUpdates();
    if (!updater->feedURL()) {
        isUserInitiatedCheck = false;
    }
}

void UpdaterManager::updateFound(const UpdateItem &item)
{
    Log::line(QStringLiteral("🎉 Update found: %1 (build %2)")
                  .arg(item.displayVersion, item.buildVersion));
    if (!isUserInitiatedCheck) {
        pending = item;
    }
}

void UpdaterManager::noUpdateFound()
{
    Log::line(QStringLiteral("✅ No updates available"));
    pending.reset();
    isUserInitiatedCheck = false;
}

void UpdaterManager::updateAborted(const QString &error)
{
    Log::line(QStringLiteral("❌ Update check failed: ") + error);
    pending.reset();
    isUserInitiatedCheck = false;
}

void UpdaterManager::cycleFinished()
{
    if (pending && !isUserInitiatedCheck) {
        const UpdateItem item = *pending;
        pending.reset();
        // A version the user has already been told about is not shown again on its own.
        if (!shownVersions.contains(item.displayVersion)) {
            shownVersions.insert(item.displayVersion);
            Log::line(QStringLiteral("📢 Background check complete, showing update UI for %1...")
                          .arg(item.displayVersion));
            QPointer<UpdaterManager> self(this);
            Clock::shared().schedule(500, [self] {
                if (self) {
                    self->checkForUpdatesFromMenu();
                }
            });
        }
    }
    isUserInitiatedCheck = false;
}
