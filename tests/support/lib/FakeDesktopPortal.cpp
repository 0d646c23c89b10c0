#include "tests/support/lib/FakeDesktopPortal.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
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
    if (message.interface() == QLatin1String("org.freedesktop.portal.RemoteDesktop")) {
        return remoteDesktop(message, connection);
    }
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

void FakeDesktopPortal::respond(const QDBusMessage &message, const QDBusConnection &connection,
    uint code, const QVariantMap &results)
{
    // The request's path, as a portal makes it from the caller's name and token.
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request
        = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
              .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    if (code == uint(-1)) {
        return;
    }
    QDBusMessage response = QDBusMessage::createTargetedSignal(message.service(), request,
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    connection.send(response);
}

bool FakeDesktopPortal::remoteDesktop(
    const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString method = message.member();
    if (method == QLatin1String("CreateSession")) {
        if (remoteDesktopAnswer == SessionAnswer::Refuse) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                    QStringLiteral("Remote desktop is not allowed")));
            return true;
        }
        ++createdSessions;
        if (remoteDesktopAnswer == SessionAnswer::Silent) {
            respond(message, connection, uint(-1), {});
            return true;
        }
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/fake/s%1")
                                    .arg(createdSessions);
        sessions.append(session);
        respond(message, connection, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    if (method == QLatin1String("SelectDevices")) {
        respond(message, connection, 0, {});
        return true;
    }
    if (method == QLatin1String("Start")) {
        switch (remoteDesktopAnswer) {
        case SessionAnswer::Grant:
            respond(message, connection, 0, {{QStringLiteral("devices"), 1u}});
            break;
        case SessionAnswer::Decline:
            respond(message, connection, 1, {});
            break;
        case SessionAnswer::NeverAnswer:
            heldStarts.append(message);
            respond(message, connection, uint(-1), {});
            break;
        case SessionAnswer::Refuse:
        case SessionAnswer::Silent:
            respond(message, connection, uint(-1), {});
            break;
        }
        return true;
    }
    if (method == QLatin1String("NotifyKeyboardKeycode") && message.arguments().size() == 4) {
        notifiedKeys.append(
            {message.arguments().at(2).toInt(), message.arguments().at(3).toUInt()});
        connection.send(message.createReply());
        return true;
    }
    return false;
}

void FakeDesktopPortal::grantHeldStarts()
{
    for (const QDBusMessage &start : std::as_const(heldStarts)) {
        const QVariantMap options = qdbus_cast<QVariantMap>(start.arguments().last());
        QString sender = start.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QDBusMessage response = QDBusMessage::createTargetedSignal(start.service(),
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString()),
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0u << QVariantMap {{QStringLiteral("devices"), 1u}};
        bus.send(response);
    }
    heldStarts.clear();
}

void FakeDesktopPortal::closeRemoteDesktopSessions()
{
    for (const QString &session : std::as_const(sessions)) {
        bus.send(QDBusMessage::createSignal(
            session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed")));
    }
    sessions.clear();
}

QString FakeDesktopPortal::introspect(const QString &) const
{
    return {};
}
