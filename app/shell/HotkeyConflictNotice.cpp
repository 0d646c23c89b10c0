/*
 * Collects hot keys reported as taken and shows them in one desktop notification. A Taken status
 * leads to noteTaken(), which appends to pending and posts a single flush(); that one empties the
 * list and has text() word it. The set told lives as long as the object and holds name and keys
 * together, so an action that gets other keys can be reported again. text() works from its
 * arguments and the home directory alone and touches no member.
 */
#include "app/shell/HotkeyConflictNotice.h"

#include "app/services/HotkeyNames.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QDir>
#include <QStringList>
#include <algorithm>

namespace {
// Gives "A", "A and B" or "A, B and C". An empty list gives an empty string, because value(0)
// tolerates a missing index where last() would not.
QString joined(const QStringList &items)
{
    if (items.size() <= 1) {
        return items.value(0);
    }
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", "))
        + QStringLiteral(" and ") + items.last();
}

// The slash is part of the comparison so that a home of /home/ann does not match /home/anna/file.
// Cutting at home.size() keeps that slash, which gives "~/file".
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    return path.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + path.mid(home.size())
                                                    : path;
}
} // namespace

HotkeyConflictNotice::HotkeyConflictNotice(
    GlobalShortcutService &service, QString settingsPath, QObject *parent)
    : QObject(parent), service(service), settingsPath(std::move(settingsPath))
{
    connect(&service, &GlobalShortcutService::statusChanged, this,
        [this](const QString &name, GlobalShortcutService::Status status) {
            if (status == GlobalShortcutService::Status::Taken) {
                noteTaken(name);
            }
        });
}

void HotkeyConflictNotice::noteTaken(const QString &name)
{
    const std::optional<KeyboardShortcut> keys = service.shortcut(name);
    // Without keys there is nothing to name. The return comes before told is touched, so a later
    // report for this name can still get through.
    if (!keys) {
        return;
    }
    // The id covers name and keys: the same pair is dropped the second time, a changed shortcut
    // under the same name makes a new id.
    const QString id = name + QLatin1Char('=') + QString::fromUtf8(keys->toJson());
    if (told.contains(id)) {
        return;
    }
    told.insert(id);
    const HotkeyNames::Definition *definition = HotkeyNames::find(name);
    // A name without a definition is shown as it is and counts as not changeable, so the text does
    // not send the user to Settings for it.
    pending.push_back({name, keys->displayText(), definition ? definition->title : name,
        definition ? definition->changeable : false});
    // Only the first conflict of a batch posts a flush; those that arrive before it runs just join
    // pending.
    if (!flushQueued) {
        flushQueued = true;
        MainThread::post([this] { flush(); }, this);
    }
}

void HotkeyConflictNotice::flush()
{
    // Cleared before the early return, otherwise no later conflict could queue a flush again.
    flushQueued = false;
    if (pending.empty()) {
        return;
    }
    const Text shown = text(pending, settingsPath);
    pending.clear();
    // Logs the first line of the body only; the second one, with storage keys and file path, goes
    // to the notification alone.
    Log::line(
        QStringLiteral("⚠️ Telling the user: ") + shown.body.section(QLatin1Char('\n'), 0, 0));
    DesktopNotifications::show(shown.summary, shown.body);
}

HotkeyConflictNotice::Text HotkeyConflictNotice::text(
    const std::vector<Conflict> &conflicts, const QString &settingsPath)
{
    Text out;
    QStringList storageKeys;
    for (const Conflict &conflict : conflicts) {
        storageKeys.append(
            QLatin1Char('"') + GlobalShortcutService::storageKey(conflict.name) + QLatin1Char('"'));
    }
    // Used for the plural text: one changeable key among several is enough to mention Settings.
    const bool anyChangeable = std::any_of(
        conflicts.begin(), conflicts.end(), [](const Conflict &c) { return c.changeable; });
    if (conflicts.size() == 1) {
        const Conflict &only = conflicts.front();
        out.summary = QStringLiteral("Hot key in use");
        // A changeable key gives "Alt + Space is used by another program. Choose another hot key
        // for <title> in Settings."; a fixed one says instead that the title has no hot key until
        // it is free.
        out.body = only.keys + QStringLiteral(" is used by another program. ")
            + (only.changeable ? QStringLiteral("Choose another hot key for ") + only.title
                        + QStringLiteral(" in Settings.")
                               : only.title + QStringLiteral(" has no hot key until it is free."));
    } else {
        QStringList pairs;
        for (const Conflict &conflict : conflicts) {
            pairs.append(conflict.keys + QStringLiteral(" (") + conflict.title + QLatin1Char(')'));
        }
        out.summary = QStringLiteral("Hot keys in use");
        out.body = joined(pairs) + QStringLiteral(" are used by other programs.")
            + (anyChangeable ? QStringLiteral(" Choose other hot keys in Settings.") : QString());
    }
    // Until the settings window records keys, the file is the one place to change them.
    out.body += QLatin1Char('\n')
        + (conflicts.size() == 1 ? QStringLiteral("It is stored as ")
                                 : QStringLiteral("They are stored as "))
        + joined(storageKeys) + QStringLiteral(" in ") + shownPath(settingsPath) + QLatin1Char('.');
    return out;
}
