#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QStringList>

// org.freedesktop.portal.Desktop for what a real portal will not show on demand: each interface
// offered at a version, refusing the question, never answering it, or absent. The `version`
// property is served, and RemoteDesktop's keyboard sessions.
class FakeDesktopPortal final : public QDBusVirtualObject
{
    Q_OBJECT
public:
    enum class Behaviour { Offer, Refuse, NeverAnswer, Absent };
    struct Interface
    {
        Behaviour behaviour = Behaviour::Absent;
        uint version = 1;
    };

    // Takes the portal's name on the bus and serves its object there.
    explicit FakeDesktopPortal(const QString &busAddress);
    ~FakeDesktopPortal() override;

    bool isServing() const { return serving; }
    void set(const QString &interface, Interface how) { interfaces[interface] = how; }
    // The interfaces whose version was asked, in order.
    QStringList asked() const { return askedInterfaces; }

    // How RemoteDesktop sessions go: granted with a keyboard, declined by the user at Start,
    // refused by the portal at CreateSession (an error reply), Start never answered (a question
    // the user leaves open), or CreateSession never answered (a portal that hangs).
    enum class SessionAnswer { Grant, Decline, Refuse, NeverAnswer, Silent };
    void setRemoteDesktop(SessionAnswer answer) { remoteDesktopAnswer = answer; }
    int remoteDesktopSessions() const { return createdSessions; }
    // The keys NotifyKeyboardKeycode was given, in order: the kernel's code, 1 pressed, 0 not.
    struct Key
    {
        int keycode = 0;
        uint state = 0;
        bool operator==(const Key &other) const = default;
    };
    QList<Key> keys() const { return notifiedKeys; }
    // Ends every session as a desktop does when the user stops sharing.
    void closeRemoteDesktopSessions();
    // Answers the Starts left open (NeverAnswer) as a user allowing them late.
    void grantHeldStarts();

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QString connectionName;
    QDBusConnection bus;
    bool serving = false;
    QHash<QString, Interface> interfaces;
    QStringList askedInterfaces;
    bool remoteDesktop(const QDBusMessage &message, const QDBusConnection &connection);
    void respond(const QDBusMessage &message, const QDBusConnection &connection, uint code,
        const QVariantMap &results);
    // A portal that serves a version need not give a keyboard.
    SessionAnswer remoteDesktopAnswer = SessionAnswer::Decline;
    int createdSessions = 0;
    QStringList sessions;
    QList<Key> notifiedKeys;
    QList<QDBusMessage> heldStarts;
    // Questions never answered, kept so that the bus does not answer them either.
    QList<QDBusMessage> held;
};
