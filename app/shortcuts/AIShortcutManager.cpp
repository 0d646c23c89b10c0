/*
 * Holds the shortcut list in a StoredListValue and tells the rest of the app when it changes.
 * Loading happens in the constructor and falls back to the built-in list when the stored one is
 * absent or unreadable. Two announcements exist side by side: the shortcutsChanged signal follows
 * a change of the list in memory, and the notification follows a save. updateShortcut does both,
 * whereas setShortcuts leaves the save to its caller.
 */
#include "app/shortcuts/AIShortcutManager.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

namespace {

// Plain UTF-8 literals, turned into QString only when defaultShortcuts() builds a list.
struct BuiltIn
{
    const char *name;
    const char *emoji;
    const char *promptTemplate;
};

// The typos ("indetical", "summurise") are in the prompts users have always had; keep them.
const BuiltIn builtIns[] = {
    {"Fix Grammar", "\U0001F527",
        "Fix the grammar and spelling in the following text.\n\nAlways return results in the "
        "indetical language as it was before.\n\nReturn only the corrected text without any "
        "explanations.\n\nText to work on:\n\n{{selectedText}}"},
    {"Improve Writing", "\u2728",
        "Improve the writing quality of the following text.\n\nAlways return results in the "
        "indetical language as it was before.\n\nMake it more clear, concise, and professional. "
        "Return only the improved text.\n\nText to work on:\n\n{{selectedText}}"},
    {"Summarize", "\U0001F4DD",
        "Summarize the text below concisely.\n\nAlways return results in the indetical language "
        "as it was before.\n\nText to summurise:\n\n{{selectedText}}"},
    {"Explain Like I'm 5", "\U0001F476",
        "Explain the following text in very simple terms, as if explaining to a "
        "5-year-old.\n\nAlways return results in the indetical language as it was before.\n\nText "
        "to explain:\n\n{{selectedText}}"},
    {"Make Shorter", "\u2702\uFE0F",
        "Make the following text more concise while keeping the key points.\n\nAlways return "
        "results in the indetical language as it was before.\n\nText to work "
        "on:\n\n{{selectedText}}"},
    {"Translate to English", "\U0001F1FA\U0001F1F8",
        "Translate the following text to English. Return only the "
        "translation:\n\n{{selectedText}}"},
    {"Translate to Spanish", "\U0001F1EA\U0001F1F8",
        "Translate the following text to Spanish. Return only the "
        "translation:\n\n{{selectedText}}"},
    {"Translate to German", "\U0001F1E9\U0001F1EA",
        "Translate the following text to German. Return only the "
        "translation:\n\n{{selectedText}}"},
    {"Translate to Portuguese", "\U0001F1F5\U0001F1F9",
        "Translate the following text to Portuguese. Return only the "
        "translation:\n\n{{selectedText}}"},
    {"Translate to Chinese", "\U0001F1E8\U0001F1F3",
        "Translate the following text to Chinese. Return only the "
        "translation:\n\n{{selectedText}}"},
    {"Translate to Russian", "\U0001F1F7\U0001F1FA",
        "Translate the following text to Russian. Return only the "
        "translation:\n\n{{selectedText}}"},
};

} // namespace

// The instance is never deleted, so it stays usable while other static objects are destroyed at
// exit.
AIShortcutManager &AIShortcutManager::shared()
{
    static AIShortcutManager *instance = new AIShortcutManager(UserDefaults::standard());
    return *instance;
}

AIShortcutManager::AIShortcutManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , defaults(defaults)
    , stored(defaults, storageKey, &AIShortcut::decodeList, &AIShortcut::encodeList)
{
    // Nothing can be connected to this object yet, so the signal sent by this first load reaches
    // nobody; users read shortcuts() for the initial state.
    loadShortcuts();
}

void AIShortcutManager::setShortcuts(const QList<AIShortcut> &shortcuts)
{
    stored.set(shortcuts);
    emit shortcutsChanged();
}

// Ids are random on every call, so two calls give lists that match in content but not in id, and
// an id from one finds nothing in the other.
QList<AIShortcut> AIShortcutManager::defaultShortcuts()
{
    QList<AIShortcut> shortcuts;
    for (const BuiltIn &builtIn : builtIns) {
        shortcuts.append(AIShortcut {QUuid::createUuid(), QString::fromUtf8(builtIn.name),
            QString::fromUtf8(builtIn.promptTemplate), QString::fromUtf8(builtIn.emoji),
            std::nullopt});
    }
    return shortcuts;
}

void AIShortcutManager::loadShortcuts()
{
    using Outcome = StoredListValue<AIShortcut>::Loaded::Outcome;
    const auto loaded = stored.load();
    // A stored empty array also counts as read, so a user who deleted every shortcut does not get
    // the built-in ones back.
    if (loaded.outcome == Outcome::Read) {
        emit shortcutsChanged();
        return;
    }
    setShortcuts(defaultShortcuts());
    // Saved directly through stored, so the first start posts no notification. Saving also fixes
    // the new ids, which would otherwise differ at the next start. In the unreadable case nothing
    // is written here, and the old value stays under its own key until a later save.
    if (loaded.outcome == Outcome::Absent) {
        stored.save();
        return;
    }
    // The built-in list is shown instead; what the user had is kept aside.
    Log::line(
        QStringLiteral("⚠️ [AIShortcutManager] Stored AI shortcuts could not be read (%1); "
                       "kept them under \"%2\"")
            .arg(loaded.error, loaded.sideKey));
}

void AIShortcutManager::saveShortcuts()
{
    QString error;
    if (!stored.save(&error)) {
        Log::line(QStringLiteral("⚠️ [AIShortcutManager] Failed to encode AI shortcuts: %1")
                      .arg(error));
    }
    // Posted even after a failed write because the list in memory may have changed all the same.
    NotificationCenter::shared().post(changedNotification);
}

void AIShortcutManager::updateShortcut(const AIShortcut &shortcut)
{
    // The search and the replacement happen under one lock, so a reader on another thread sees the
    // list either before or after the change.
    const bool found = stored.modify([&](QList<AIShortcut> &list) {
        for (AIShortcut &existing : list) {
            if (existing.id == shortcut.id) {
                existing = shortcut;
                return true;
            }
        }
        return false;
    });
    // Signal and save wait until modify() has released the mutex. It is not recursive, so a slot
    // calling shortcuts(), or the save reading the list, would deadlock inside the lambda.
    if (found) {
        emit shortcutsChanged();
        saveShortcuts();
    }
}
