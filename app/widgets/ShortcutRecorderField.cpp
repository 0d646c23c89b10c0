/*
 * Connects a hotkey recording field to the named entry in the shortcut service, keeping no copy of
 * the keys. A recorded combination is first judged by refusalFor; store then writes it to the
 * service and checks whether the grab succeeded, undoing the change if not. The display is
 * refreshed from the service's change signal, so edits made elsewhere show up too.
 */
#include "app/widgets/ShortcutRecorderField.h"

#include "app/services/HotkeyNames.h"
#include "platform/x11/GlobalShortcutService.h"

const QString ShortcutRecorderField::doubleTapRefusal
    = QStringLiteral("A double tap can't be a global hot key");
const QString ShortcutRecorderField::unknownKeyRefusal
    = QStringLiteral("This key can't be a global hot key");
const QString ShortcutRecorderField::usedRefusal
    = QStringLiteral("Already used by another Tavrin hot key");

ShortcutRecorderField::ShortcutRecorderField(
    const QString &shortcutName, GlobalShortcutService &service, QWidget *parent)
    : HUI::ThemedHotkeyField(QStringLiteral("Click to record"), parent)
    , name(shortcutName)
    , service(service)
{
    connect(
        &service, &GlobalShortcutService::shortcutChanged, this, [this](const QString &changed) {
            if (changed == name) {
                updateDisplay();
            }
        });
    updateDisplay();
}

// Codes in the gaps, such as 10, 51 or 117, and negative codes are refused.
bool ShortcutRecorderField::acceptsKeyCode(int code)
{
    // Letters, digits, main-block punctuation, Return, Tab, Space, F1–F12, Home, Page Up, End,
    // Page Down and the arrows.
    return (code >= 0 && code <= 9) || (code >= 11 && code <= 50) || (code >= 96 && code <= 101)
        || code == 103 || code == 109 || code == 111 || code == 115 || code == 116
        || (code >= 118 && code <= 126);
}

QString ShortcutRecorderField::refusalFor(const HUI::KeyCombo &combo) const
{
    if (combo.isDoubleTap) {
        return doubleTapRefusal;
    }
    if (!acceptsKeyCode(combo.key)) {
        return unknownKeyRefusal;
    }
    if (QString why = HUI::ThemedHotkeyField::refusalFor(combo); !why.isEmpty()) {
        return why;
    }
    // Two names on one key would both be grabbed, and ungrabbing one silences the other.
    const KeyboardShortcut wanted = KeyboardShortcut::fromFlags(combo.key, combo.modifiers);
    // The field's own name is skipped, so recording the keys it already has is accepted.
    for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
        if (definition.name != name && service.shortcut(definition.name) == wanted) {
            return usedRefusal;
        }
    }
    return {};
}

void ShortcutRecorderField::store(const std::optional<HUI::KeyCombo> &combo)
{
    if (!combo) {
        service.setShortcut(name, std::nullopt);
        return;
    }
    // Both the choice and the keys must be read before setShortcut replaces them, or there would
    // be nothing to go back to.
    const bool hadChoice = service.hasUserChoice(name);
    const std::optional<KeyboardShortcut> previous = service.shortcut(name);
    const KeyboardShortcut wanted = KeyboardShortcut::fromFlags(combo->key, combo->modifiers);
    service.setShortcut(name, wanted);
    if (service.status(name) == GlobalShortcutService::Status::Taken) {
        // Putting back a default as if chosen would pin it past a later change of defaults.
        if (hadChoice) {
            // The previous value may be empty, when the user had removed the hot key; putting it
            // back removes it again.
            service.setShortcut(name, previous);
        } else {
            service.reset(name);
        }
        // Emitted after the restore, so a slot that asks the service finds the earlier keys, while
        // the argument carries the refused ones.
        emit takenByAnotherProgram(wanted);
    }
}

QString ShortcutRecorderField::shortcutText() const
{
    const std::optional<KeyboardShortcut> stored = service.shortcut(name);
    return stored ? stored->displayText() : QString();
}

bool ShortcutRecorderField::hasShortcut() const
{
    return service.shortcut(name).has_value();
}

HUI::RecordingGuard ShortcutRecorderField::makeRecordingGuard()
{
    // The caller receives the suspension as a guard and decides how long to hold it.
    return service.suspend();
}
