#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// org.freedesktop.portal.Desktop for what a real portal will not show on demand: each interface
// offered at a version, refusing the question, never answering it, or absent, through its
// `version` property; RemoteDesktop's keyboard sessions; and GlobalShortcuts sessions, answered,
// refused, never answered or absent, with Activated and Deactivated sent on demand.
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

    // How GlobalShortcuts sessions go. Offer answers; Refuse answers the request with response 2;
    // NeverAnswer returns the request yet never answers it; Absent has no such method.
    struct ShortcutsSessions
    {
        Behaviour createSession = Behaviour::Absent;
        Behaviour bindShortcuts = Behaviour::Offer;
        // As KWin 5.27: the shortcuts given to CreateSession are bound and listed at once; else,
        // as the portal's documentation has it, only those given to BindShortcuts.
        bool bindsCreated = true;
    };
    // One call of the GlobalShortcuts interface, or a session's Close.
    struct ShortcutsCall
    {
        QString method;
        QString sessionToken;
        // Each shortcut's id with its description and preferred_trigger, as sent.
        QList<QPair<QString, QVariantMap>> shortcuts;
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

    void setShortcutsSessions(ShortcutsSessions how) { shortcutsHow = how; }
    QList<ShortcutsCall> shortcutsCalls() const { return calls; }
    // The session open now (its object path); empty when none.
    QString shortcutsSession() const { return openSession; }
    // Sends Activated or Deactivated for the open session; false without one.
    bool activate(const QString &shortcutId) { return sendShortcutSignal("Activated", shortcutId); }
    bool deactivate(const QString &shortcutId)
    {
        return sendShortcutSignal("Deactivated", shortcutId);
    }
    // The user gave the shortcut other keys in the desktop's settings: ShortcutsChanged with
    // every bound shortcut, that one described as trigger says. False without a session.
    bool rebindInDesktop(const QString &shortcutId, const QString &trigger);

    // How Screenshot requests go: answered with the picture written as a PNG of the fake's own,
    // refused (response 1, as GNOME when the user says no), or never answered (a question the
    // user leaves open).
    enum class ScreenshotAnswer { Picture, Refuse, NeverAnswer };
    void setScreenshot(ScreenshotAnswer answer, QImage picture = {})
    {
        screenshotAnswer = answer;
        screenshotPicture = std::move(picture);
    }
    // The options of each Screenshot call, in order.
    QList<QVariantMap> screenshotCalls() const { return screenshots; }
    // The files the answered requests named.
    QStringList screenshotFiles() const { return writtenShots; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    bool handleShortcuts(const QDBusMessage &message, const QDBusConnection &connection);
    bool sendShortcutSignal(const char *name, const QString &shortcutId);
    void respond(const QString &requestPath, uint response, const QVariantMap &results);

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
    ShortcutsSessions shortcutsHow;
    QList<ShortcutsCall> calls;
    QString openSession;
    // What the open session binds, as sent.
    QList<QPair<QString, QVariantMap>> bound;
    bool screenshot(const QDBusMessage &message, const QDBusConnection &connection);
    ScreenshotAnswer screenshotAnswer = ScreenshotAnswer::Refuse;
    QImage screenshotPicture;
    QList<QVariantMap> screenshots;
    QStringList writtenShots;
    QTemporaryDir shotFolder;
};
