#include "tests/support/lib/FakeDesktopPortal.h"

#include <QDBusVariant>
#include <QUuid>

FakeDesktopPortal::FakeDesktopPortal(const QString &busAddress)
    : connectionName(QStringLiteral("fake-portal-") + QUuid::createUuid().toString(QUuid::Id128))
    , bus(QDBusConnection::connectToBus(busAddress, connectionName))
{
    serving = bus.isConnected()
        && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this)
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeDesktopPortal::~FakeDesktopPortal()
{
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(connectionName);
}

bool FakeDesktopPortal::handleMessage(
    const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")
        || message.member() != QLatin1String("Get") || message.arguments().size() != 2) {
        return false;
    }
    const QString interface = message.arguments().at(0).toString();
    const QString property = message.arguments().at(1).toString();
    askedInterfaces.append(interface);
    const Interface how = interfaces.value(interface);
    switch (how.behaviour) {
    case Behaviour::Offer:
        if (property == QLatin1String("version")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(how.version))));
        } else {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                    QStringLiteral("No such property")));
        }
        return true;
    case Behaviour::Refuse:
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("Not allowed")));
        return true;
    case Behaviour::NeverAnswer:
        held.append(message);
        return true;
    case Behaviour::Absent:
        // What GDBus answers for an interface the object does not have.
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("No such interface “%1”").arg(interface)));
        return true;
    }
    return false;
}

QString FakeDesktopPortal::introspect(const QString &) const
{
    return {};
}
