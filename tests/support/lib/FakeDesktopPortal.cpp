#include "tests/support/lib/FakeDesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QUrl>
#include <QUuid>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of a(sa{sv}), for the answers.
struct ListedShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ListedShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ListedShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

QVariantMap mapOf(const QVariant &value)
{
    return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>())
                                             : value.toMap();
}

QList<QPair<QString, QVariantMap>> shortcutsOf(const QVariant &value)
{
    QList<QPair<QString, QVariantMap>> list;
    if (!value.canConvert<QDBusArgument>()) {
        return list;
    }
    for (const ListedShortcut &shortcut :
        qdbus_cast<QList<ListedShortcut>>(value.value<QDBusArgument>())) {
        list.append({shortcut.id, shortcut.properties});
    }
    return list;
}

QString senderPart(const QDBusMessage &message)
{
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

} // namespace

Q_DECLARE_METATYPE(ListedShortcut)

FakeDesktopPortal::FakeDesktopPortal(const QString &busAddress)
    : connectionName(QStringLiteral("fake-portal-") + QUuid::createUuid().toString(QUuid::Id128))
    , bus(QDBusConnection::connectToBus(busAddress, connectionName))
{
    qDBusRegisterMetaType<ListedShortcut>();
    qDBusRegisterMetaType<QList<ListedShortcut>>();
    // Sub-paths too: a session's Close goes to the session's own path.
    serving = bus.isConnected()
        && bus.registerVirtualObject(portalPath, this, QDBusConnection::SubPath)
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeDesktopPortal::~FakeDesktopPortal()
{
    bus.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(connectionName);
}

bool FakeDesktopPortal::handleMessage(
    const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() == QLatin1String("org.freedesktop.portal.RemoteDesktop")) {
        return remoteDesktop(message, connection);
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Screenshot")) {
        return screenshot(message, connection);
    }
    if (message.interface() == shortcutsInterface
        || (message.interface() == QLatin1String("org.freedesktop.portal.Session")
            && message.path() == openSession)) {
        return handleShortcuts(message, connection);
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

bool FakeDesktopPortal::screenshot(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.member() != QLatin1String("Screenshot") || message.arguments().size() != 2) {
        return false;
    }
    screenshots.append(qdbus_cast<QVariantMap>(message.arguments().last()));
    switch (screenshotAnswer) {
    case ScreenshotAnswer::Picture: {
        const QString file
            = shotFolder.filePath(QStringLiteral("Screenshot-%1.png").arg(screenshots.size()));
        if (!screenshotPicture.save(file, "PNG")) {
            respond(message, connection, 2, {});
            return true;
        }
        writtenShots.append(file);
        respond(message, connection, 0,
            {{QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}});
        return true;
    }
    case ScreenshotAnswer::Refuse:
        respond(message, connection, 1, {});
        return true;
    case ScreenshotAnswer::NeverAnswer:
        respond(message, connection, uint(-1), {});
        return true;
    }
    return false;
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

void FakeDesktopPortal::respond(
    const QString &requestPath, uint response, const QVariantMap &results)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    bus.send(signal);
}

bool FakeDesktopPortal::handleShortcuts(
    const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString method = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (method == QLatin1String("Close")) {
        calls.append({method, message.path().section(QLatin1Char('/'), -1), {}});
        if (message.path() == openSession) {
            openSession.clear();
            bound.clear();
        }
        connection.send(message.createReply());
        return true;
    }
    // Listing is no question to the user: it is answered whenever sessions are.
    const Behaviour how = method == QLatin1String("CreateSession") ? shortcutsHow.createSession
        : method == QLatin1String("BindShortcuts")                 ? shortcutsHow.bindShortcuts
                                                                   : Behaviour::Offer;
    if (how == Behaviour::Absent || shortcutsHow.createSession == Behaviour::Absent) {
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                QStringLiteral("No such method “%1”").arg(method)));
        return true;
    }
    QVariantMap options;
    ShortcutsCall call {method, {}, {}};
    QString session;
    if (method == QLatin1String("CreateSession") && arguments.size() == 1) {
        options = mapOf(arguments.at(0));
        call.sessionToken = options.value(QStringLiteral("session_handle_token")).toString();
        call.shortcuts = shortcutsOf(options.value(QStringLiteral("shortcuts")));
    } else if (method == QLatin1String("BindShortcuts") && arguments.size() == 4) {
        session = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
        call.shortcuts = shortcutsOf(arguments.at(1));
        options = mapOf(arguments.at(3));
    } else if (method == QLatin1String("ListShortcuts") && arguments.size() == 2) {
        session = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
        options = mapOf(arguments.at(1));
    } else {
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("Unexpected arguments for %1").arg(method)));
        return true;
    }
    calls.append(call);
    const QString requestPath = portalPath + QStringLiteral("/request/") + senderPart(message)
        + QLatin1Char('/') + options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
    if (how == Behaviour::NeverAnswer) {
        return true;
    }
    if (how == Behaviour::Refuse) {
        respond(requestPath, 2, {});
        return true;
    }
    const auto listed = [this] {
        QList<ListedShortcut> list;
        for (const auto &[id, properties] : std::as_const(bound)) {
            list.append({id,
                {{QStringLiteral("description"), properties.value(QStringLiteral("description"))},
                    {QStringLiteral("trigger_description"),
                        properties.value(QStringLiteral("preferred_trigger"))}}});
        }
        return QVariant::fromValue(list);
    };
    if (method == QLatin1String("CreateSession")) {
        openSession = portalPath + QStringLiteral("/session/") + senderPart(message)
            + QLatin1Char('/') + call.sessionToken;
        bound = shortcutsHow.bindsCreated ? call.shortcuts : QList<QPair<QString, QVariantMap>> {};
        respond(requestPath, 0, {{QStringLiteral("session_handle"), openSession}});
    } else if (session != openSession) {
        respond(requestPath, 2, {});
    } else if (method == QLatin1String("ListShortcuts")) {
        respond(requestPath, 0, {{QStringLiteral("shortcuts"), listed()}});
    } else {
        bound = call.shortcuts;
        respond(requestPath, 0, {{QStringLiteral("shortcuts"), listed()}});
    }
    return true;
}

bool FakeDesktopPortal::sendShortcutSignal(const char *name, const QString &shortcutId)
{
    if (openSession.isEmpty()) {
        return false;
    }
    QDBusMessage signal
        = QDBusMessage::createSignal(portalPath, shortcutsInterface, QString::fromLatin1(name));
    signal << QVariant::fromValue(QDBusObjectPath(openSession)) << shortcutId
           << quint64(QDateTime::currentMSecsSinceEpoch()) << QVariantMap {};
    return bus.send(signal);
}

bool FakeDesktopPortal::rebindInDesktop(const QString &shortcutId, const QString &trigger)
{
    if (openSession.isEmpty()) {
        return false;
    }
    QList<ListedShortcut> list;
    for (auto &[id, properties] : bound) {
        if (id == shortcutId) {
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        }
        list.append({id,
            {{QStringLiteral("description"), properties.value(QStringLiteral("description"))},
                {QStringLiteral("trigger_description"),
                    properties.value(QStringLiteral("preferred_trigger"))}}});
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(openSession)) << QVariant::fromValue(list);
    return bus.send(signal);
}
