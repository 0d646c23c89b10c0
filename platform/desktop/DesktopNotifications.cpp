/*
 * Sends one notification over the session bus and returns without waiting; failures end up in the
 * log, with the summary to tell which message was lost.
 */
#include "platform/desktop/DesktopNotifications.h"

#include "platform/core/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

void DesktopNotifications::show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log::line(QStringLiteral("⚠️ No session bus: notification not shown: ") + summary);
        return;
    }
    // The argument types must match the Notify signature: 0u goes out as an unsigned id that
    // replaces nothing, -1 as a signed timeout that leaves the expiry to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, objectPath, serviceName, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Tavrin") << 0u << QStringLiteral("tavrin") << summary << body
         << QStringList() << QVariantMap() << -1;
    // The watcher has no parent and deletes itself once the call has finished, with or without an
    // error.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [summary](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
                Log::line(QStringLiteral("⚠️ Notification not shown (")
                    + reply.error().message() + QStringLiteral("): ") + summary);
            }
            finished->deleteLater();
        });
}
