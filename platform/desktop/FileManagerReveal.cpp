/*
 * Asks the file manager over D-Bus to show an item, and opens the folder when there is no bus or
 * the call fails.
 */
#include "platform/desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace FileManagerReveal {

void showItem(const QString &path, const QString &folder)
{
    // Holds its own copy of folder, since the reply handler may run it long after showItem has
    // returned.
    const auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [openFolder](QDBusPendingCallWatcher *done) {
            // The reply carries no values, so only its error state counts; a missing service is
            // reported here as well.
            if (QDBusPendingReply<>(*done).isError()) {
                openFolder();
            }
            done->deleteLater();
        });
}

} // namespace FileManagerReveal
