#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

struct UpdateItem
{
    QString displayVersion;
    QString buildVersion;
    // Page where the user can get the new version; only https pages are ever opened.
    QUrl infoURL;
};

// The update checker behind UpdaterManager. It checks and tells; it never downloads or runs code.
class Updater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QUrl> feedURL() const = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
    // The check the user asked for: its outcome is shown to the user.
    virtual void checkForUpdates() = 0;

signals:
    void updateFound(const UpdateItem &item);
    void noUpdateFound();
    void updateAborted(const QString &error);
    void cycleFinished();
};

// Reads a small JSON feed: {"version": "1.2.0", "build": "120", "url": "https://…"}.
// A feed version newer than the running one is an update.
class FeedUpdater final : public Updater
{
    Q_OBJECT
public:
    enum class Outcome { available, upToDate, failed, noFeed };
    using Presenter = std::function<void(Outcome, const UpdateItem &, const QString &error)>;

    FeedUpdater(QUrl feed, QString currentVersion, QObject *parent = nullptr);

    std::optional<QUrl> feedURL() const override;
    bool canCheckForUpdates() const override;
    void checkForUpdatesInBackground() override;
    void checkForUpdates() override;

    // How the outcome of a user-visible check is shown; the default opens a message box.
    void setPresenter(Presenter presenter);

    static bool isNewer(const QString &candidate, const QString &current);

private:
    void runCheck(bool userVisible);

    QUrl feed;
    QString currentVersion;
    QNetworkAccessManager *network = nullptr;
    bool checking = false;
    Presenter presenter;
};
