#pragma once

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/KeyboardShortcut.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UserDefaults;

// System-wide shortcuts by name. A name has a default shortcut; the user's choice is kept in
// the user defaults under "KeyboardShortcuts_<name>" as the JSON text
// {"carbonKeyCode":…,"carbonModifiers":…}, or the Bool false when the user removed it.
// Handlers run on the main thread when the shortcut's key is released.
class GlobalShortcutService : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        // No handler yet, or no shortcut (removed by the user, or no default).
        Inactive,
        Active,
        // Another client grabbed the keys first.
        Taken,
        UnknownKey,
        Unavailable,
    };
    Q_ENUM(Status)

    static GlobalShortcutService &shared();
    GlobalShortcutService(
        DesktopBackend &backend, UserDefaults &defaults, QObject *parent = nullptr);
    ~GlobalShortcutService() override;

    static QString storageKey(const QString &name);

    // The description is what a desktop that keeps the bindings lists for the name.
    void define(const QString &name, std::optional<KeyboardShortcut> defaultShortcut,
        const QString &description = {});
    std::optional<KeyboardShortcut> defaultShortcut(const QString &name) const;

    // Adds one handler (each call adds another) and makes sure the name's keys are grabbed.
    void onKeyUp(const QString &name, std::function<void()> handler);

    // The user's choice, else the default.
    std::optional<KeyboardShortcut> shortcut(const QString &name) const;
    // Stores the choice (none stores false) and applies it.
    void setShortcut(const QString &name, const std::optional<KeyboardShortcut> &shortcut);
    // Forgets the user's choice: the default applies again.
    void reset(const QString &name);
    // Whether the user chose the name's keys (or removed them), rather than living with the
    // default.
    bool hasUserChoice(const QString &name) const;
    // Grabs the name's current shortcut in place of the keys grabbed before; handlers stay.
    void apply(const QString &name);

    // While any returned token lives every grab is released, so a recorder receives the keys
    // itself; setShortcut and apply only store meanwhile and the statuses stay. Dropping the
    // last token grabs every name's keys again.
    std::shared_ptr<void> suspend();
    bool isSuspended() const { return suspensions > 0; }

    Status status(const QString &name) const;
    // The keys the desktop binds the name to, where the desktop keeps the bindings; else empty.
    QString desktopBinding(const QString &name) const;
    // The backend the keys are grabbed through.
    DesktopBackend &desktop() const { return backend; }
    QStringList takenNames() const;

signals:
    void shortcutChanged(const QString &name);
    void statusChanged(const QString &name, GlobalShortcutService::Status status);

private:
    struct Entry
    {
        int id = 0;
        std::optional<KeyboardShortcut> defaultShortcut;
        std::vector<std::function<void()>> handlers;
        std::optional<KeyboardShortcut> grabbed;
        Status status = Status::Inactive;
    };
    void fire(int id);
    void resume();
    void setStatus(const QString &name, Entry &entry, Status status);

    DesktopBackend &backend;
    UserDefaults &defaults;
    QHash<QString, Entry> entries;
    QHash<int, QString> namesById;
    int nextId = 1;
    int suspensions = 0;
    bool unavailableLogged = false;
};
