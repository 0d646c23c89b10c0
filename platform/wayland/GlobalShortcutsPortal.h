#pragma once

#include "platform/desktop/KeyboardShortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

// Global shortcuts through org.freedesktop.portal.GlobalShortcuts (version 1): one session for
// the app's life, opened again when the shortcuts change. KWin 5.27 binds only the shortcuts
// given in CreateSession's options (its BindShortcuts opens the system settings instead), so they
// go there, and BindShortcuts follows only where the session does not list them afterwards, as on
// desktops that ask the user. The session token is fixed, so the desktop finds the user's
// bindings again at the next start. Nothing here blocks: each answer comes as a signal, and a
// step that gets none within the deadline is given up.
class GlobalShortcutsPortal : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Binding,
        Bound,
        // No desktop portal on the bus, or one without global shortcuts.
        NoPortal,
        Missing,
        // The portal (or the user, in its dialog) said no.
        Refused,
        NotAnswering,
    };
    Q_ENUM(State)

    struct Shortcut
    {
        // Stable across starts: the desktop keeps its binding under it.
        QString id;
        QString description;
        KeyboardShortcut keys;
    };

    static const QString sessionToken;

    explicit GlobalShortcutsPortal(QDBusConnection bus, QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Each step of the portal's that takes longer is given up as NotAnswering.
    void setDeadline(int ms) { deadlineMs = ms; }
    // Closes the session open (if any) and binds these in a new one.
    void bind(const QList<Shortcut> &shortcuts);

    State state() const { return current; }
    // The bus's or the portal's words for NoPortal, Missing, Refused and NotAnswering.
    QString failure() const { return failureText; }
    // What the desktop says each bound shortcut's keys are ("Alt+D"), by id, as bound or as
    // changed in the desktop's settings since; may be empty for an id bound without saying how.
    QHash<QString, QString> triggers() const { return boundTriggers; }
    // The shortcuts of the last bind(), as sent.
    const QList<Shortcut> &shortcuts() const { return wanted; }

    // The portal's trigger syntax: "ALT+D", "CTRL+ALT+space"; empty for a key it cannot name.
    static QString trigger(const KeyboardShortcut &keys);

signals:
    void stateChanged();
    // The desktop changed what keys its bindings have.
    void triggersChanged();
    void activated(const QString &id);
    void deactivated(const QString &id);

private slots:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onDeactivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    enum class Step { None, CreateSession, ListShortcuts, BindShortcuts };

    void closeSession();
    void request(
        Step step, const QString &method, const QList<QVariant> &arguments, const QString &token);
    QString requestPath(const QString &token) const;
    void unsubscribe();
    void takeShortcuts(const QVariant &listed);
    void fail(State state, const QString &why);
    void setState(State state);
    QVariant shortcutList() const;

    QDBusConnection bus;
    int deadlineMs = 5000;
    QList<Shortcut> wanted;
    State current = State::Idle;
    QString failureText;
    Step step = Step::None;
    QString subscribedPath;
    QString session;
    QHash<QString, QString> boundTriggers;
    QTimer deadline;
    quint64 requests = 0;
};
