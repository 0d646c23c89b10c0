#pragma once

#include "app/services/Updater.h"

#include <QObject>
#include <QSet>

#include <optional>

// Runs one background update check after launch and, when it finds a new version, shows it to
// the user once per version. Without an update feed it does nothing by itself.
class UpdaterManager : public QObject
{
    Q_OBJECT
public:
    static UpdaterManager &shared();

    explicit UpdaterManager(Updater *updater, QObject *parent = nullptr);
    ~UpdaterManager() override;

    Updater *updaterController() const { return updater; }

    void checkForUpdatesOnLaunch();
    // The menu's "Check for Updates...": a check whose outcome is always shown.
    void checkForUpdatesFromMenu();

    std::optional<UpdateItem> pendingUpdateItem() const { return pending; }

private:
    void updateFound(const UpdateItem &item);
    void noUpdateFound();
    void updateAborted(const QString &error);
    void cycleFinished();

    Updater *updater;
    std::optional<UpdateItem> pending;
    bool isUserInitiatedCheck = false;
    QSet<QString> shownVersions;
    quint64 launchTimer = 0;
};
