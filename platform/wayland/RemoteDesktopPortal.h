#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

// Keys typed into the focused program through the desktop portal's remote-desktop keyboard
// (org.freedesktop.portal.RemoteDesktop, as KDE and GNOME serve it). One session for the app's
// life: where the desktop asks the user to allow it, the user is asked once per start, and a
// refusal holds for the rest of the run.
class RemoteDesktopPortal : public QObject
{
    Q_OBJECT
public:
    enum class State {
        // Not asked for.
        Idle,
        // The session is being set up: the desktop may be asking the user.
        Starting,
        Ready,
        // The user or the desktop declined; not asked again this run.
        Refused,
        // The desktop took the request to start and has not answered within the deadline: it
        // is asking the user (GNOME's dialog, say). A late answer is still taken.
        Asking,
        // The portal did not answer within the deadline; a late answer is still taken.
        NotAnswering,
        // The portal failed, or ended the session.
        Failed,
    };

    explicit RemoteDesktopPortal(QDBusConnection bus, QObject *parent = nullptr);
    ~RemoteDesktopPortal() override;

    // Creates the session, selects a keyboard and starts it; once only.
    void start(int timeoutMs = 5000);
    State state() const { return current; }
    bool isReady() const { return current == State::Ready; }
    // Started and answered (or given up on, or left with the user), or never started.
    bool settled() const { return current != State::Starting; }
    // Why no keys can be typed; empty when ready or idle.
    QString failure() const { return reason; }

    // Presses and releases the chord; answers once the portal has taken every key.
    QCoro::Task<KeySendResult> send(KeyChord chord);

signals:
    void changed();

private slots:
    void response(const QDBusMessage &message);
    void sessionClosed(const QDBusMessage &message);

private:
    using Answer = std::function<void(uint code, const QVariantMap &results)>;
    void request(const QString &method, QList<QVariant> arguments, Answer answer);
    void selectDevices();
    void startSession();
    void fail(State state, const QString &why);
    QString requestPath(const QString &token) const;

    QDBusConnection bus;
    State current = State::Idle;
    QString reason;
    QString session;
    QHash<QString, Answer> pending;
    QTimer deadline;
    int tokens = 0;
    bool startAsked = false;
};
