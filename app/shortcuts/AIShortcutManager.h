#pragma once

#include "app/shortcuts/AIShortcut.h"
#include "app/shortcuts/StoredList.h"

#include <QList>
#include <QObject>

// The user's AI shortcuts, kept as one JSON document under "aiShortcuts". Lives on the main
// thread; shortcuts() may be read from any thread. Callers add or delete by changing the list
// through setShortcuts and then calling saveShortcuts(); a change without a save is visible to
// observers but neither stored nor announced.
class AIShortcutManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("aiShortcuts");
    // Posted (no object, no user info) after every save.
    static inline const QString changedNotification = QStringLiteral("aiShortcutsChanged");

    // The process-wide store over UserDefaults::standard(), created on first use.
    static AIShortcutManager &shared();

    // Loads at once from defaults, which must outlive the store.
    explicit AIShortcutManager(UserDefaults &defaults, QObject *parent = nullptr);

    QList<AIShortcut> shortcuts() const { return stored.items(); }
    void setShortcuts(const QList<AIShortcut> &shortcuts);

    // The stored list; the built-in list when nothing readable is stored (and stored at once
    // when nothing was stored at all).
    void loadShortcuts();
    // Writes the list and posts "aiShortcutsChanged", also when the write failed.
    void saveShortcuts();
    // Replaces the first shortcut with the same id, in place, and saves; an unknown id does
    // nothing.
    void updateShortcut(const AIShortcut &shortcut);

    // The eleven built-in shortcuts, each with a new id.
    static QList<AIShortcut> defaultShortcuts();

signals:
    void shortcutsChanged();

private:
    UserDefaults &defaults;
    StoredListValue<AIShortcut> stored;
};
