#include "app/services/Updater.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QVersionNumber>

namespace {

constexpr qint64 maxFeedBytes = qint64(1) << 20;
constexpr qint64 feedDeadlineMs = 30000;

// Shown and left to itself: the call returns at once. A modal loop here would run under the
// status menu's row that asked, and a menu rebuilt meanwhile would be freed beneath it.
void showOutcome(FeedUpdater::Outcome outcome, const UpdateItem &item, const QString &error)
{
    // One answer on the screen: a second check's replaces the first's.
    static QPointer<QMessageBox> current;
    if (current) {
        current->close();
    }
    auto *box = new QMessageBox;
    current = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Software Update"));
    switch (outcome) {
    case FeedUpdater::Outcome::available: {
        box->setText(QStringLiteral("Tavrin %1 is available.").arg(item.displayVersion));
        box->setInformativeText(
            QStringLiteral("You have Tavrin %1.").arg(QCoreApplication::applicationVersion()));
        if (item.infoURL.scheme() == QLatin1String("https")) {
            QPushButton *open
                = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
            QObject::connect(open, &QPushButton::clicked, box,
                [url = item.infoURL] { QDesktopServices::openUrl(url); });
        }
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        break;
    }
    case FeedUpdater::Outcome::upToDate:
        box->setText(QStringLiteral("You’re up to date!"));
        box->setInformativeText(QStringLiteral("Tavrin %1 is the newest version available.")
                                    .arg(QCoreApplication::applicationVersion()));
        break;
    case FeedUpdater::Outcome::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Update check failed"));
        box->setInformativeText(error);
        break;
    case FeedUpdater::Outcome::noFeed:
        box->setText(QStringLiteral("No update feed is configured for this build."));
        box->setInformativeText(QStringLiteral("Updates come with your distribution's packages."));
        break;
    }
    box->show();
}

} // namespace

FeedUpdater::FeedUpdater(QUrl feed, QString currentVersion, QObject *parent)
    : Updater(parent)
    , feed(std::move(feed))
    , currentVersion(std::move(currentVersion))
    , presenter(showOutcome)
{
}

std::optional<QUrl> FeedUpdater::feedURL() const
{
    if (feed.isEmpty() || !feed.isValid()) {
        return std::nullopt;
    }
    return feed;
}

bool FeedUpdater::canCheckForUpdates() const
{
    return feedURL().has_value() && !checking;
}

void FeedUpdater::setPresenter(Presenter newPresenter)
{
    presenter = std::move(newPresenter);
}

void FeedUpdater::checkForUpdatesInBackground()
{
    runCheck(false);
}

void FeedUpdater::checkForUpdates()
{
    if (!feedURL()) {
        presenter(Outcome::noFeed, {}, {});
        return;
    }
    runCheck(true);
}

bool FeedUpdater::isNewer(const QString &candidate, const QString &current)
{
    return QVersionNumber::compare(
               QVersionNumber::fromString(candidate), QVersionNumber::fromString(current))
        > 0;
}

void FeedUpdater::runCheck(bool userVisible)
{
    if (!feedURL() || checking) {
        return;
    }
    checking = true;
    // Made at the first check: a build without a feed, or a check not yet due, loads no network
    // stack.
    if (!network) {
        network = new QNetworkAccessManager(this);
    }
    QNetworkRequest request(feed);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network->get(request);
    // A feed is a few hundred bytes: a reply that keeps growing or never ends is stopped.
    auto stopped = std::make_shared<QString>();
    auto stop = [reply, stopped](const QString &why) {
        if (stopped->isEmpty()) {
            *stopped = why;
        }
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [stop](qint64 received, qint64 total) {
        if (received > maxFeedBytes || total > maxFeedBytes) {
            stop(QStringLiteral("The update feed is larger than 1 MiB."));
        }
    });
    const Clock::TimerId deadline = Clock::shared().after(feedDeadlineMs, reply,
        [stop] { stop(QStringLiteral("The update feed took longer than 30 s.")); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userVisible, stopped, deadline] {
        Clock::shared().cancel(deadline);
        reply->deleteLater();
        checking = false;
        QString error;
        std::optional<UpdateItem> item;
        bool upToDate = false;
        if (!stopped->isEmpty()) {
            error = *stopped;
        } else if (reply->error() != QNetworkReply::NoError) {
            error = reply->errorString();
        } else {
            const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
            const QString version = object.value(QStringLiteral("version")).toString();
            if (version.isEmpty()) {
                error = QStringLiteral("The update feed is not readable.");
            } else if (isNewer(version, currentVersion)) {
                item = UpdateItem {version, object.value(QStringLiteral("build")).toString(),
                    QUrl(object.value(QStringLiteral("url")).toString())};
            } else {
                upToDate = true;
            }
        }
        if (item) {
            emit updateFound(*item);
        } else if (upToDate) {
            emit noUpdateFound();
        } else {
            emit updateAborted(error);
        }
        if (userVisible) {
            presenter(item     ? Outcome::available
                    : upToDate ? Outcome::upToDate
                               : Outcome::failed,
                item.value_or(UpdateItem {}), error);
        }
        emit cycleFinished();
    });
}
