/*
 * Answers notification calls on the session bus and records them: calls to Notify arrive over the
 * named connection that start() opens and end up in received, which shown() gives the test.
 */
#include "tests/support/lib/NotificationServiceStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

NotificationServiceStandIn::NotificationServiceStandIn()
    : connectionName(QStringLiteral("tavrin-notification-stand-in"))
{
}

NotificationServiceStandIn::~NotificationServiceStandIn()
{
    // Looks the connection up by name; without an earlier start() it is simply not connected.
    QDBusConnection bus(connectionName);
    if (bus.isConnected()) {
        bus.unregisterService(service);
        bus.unregisterObject(path);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

bool NotificationServiceStandIn::start()
{
    QDBusConnection bus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    // The object is exported before the name is claimed, so a client that sees the name finds it
    // answering.
    if (!bus.isConnected() || !bus.registerObject(path, this, QDBusConnection::ExportAllSlots)) {
        return false;
    }
    return bus.registerService(service);
}

uint NotificationServiceStandIn::Notify(const QString &appName, uint, const QString &,
    const QString &summary, const QString &body, const QStringList &, const QVariantMap &, int)
{
    received.push_back({appName, summary, body});
    // Ids count from 1, as 0 is no valid notification id.
    return uint(received.size());
}

QStringList NotificationServiceStandIn::GetCapabilities()
{
    return {QStringLiteral("body")};
}

void NotificationServiceStandIn::CloseNotification(uint)
{
}
