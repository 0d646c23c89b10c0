/*
 * Converts a shortcut between the event flags that definitions use, the stored modifier mask, its
 * JSON form and its display text. The two flag conversions mirror each other bit by bit, so a new
 * modifier has to be added to both, and to the table behind displayText, or it would be lost on
 * the way.
 */
#include "platform/desktop/KeyboardShortcut.h"

#include "platform/desktop/ShortcutKeyTable.h"

#include <QJsonDocument>
#include <QJsonObject>

// Flags outside the four known ones are dropped, so key code 2 with 0x80000 gives {2, 0x0800},
// which toJson writes as 2 and 2048.
KeyboardShortcut KeyboardShortcut::fromFlags(int keyCode, quint32 modifierFlags)
{
    int carbon = 0;
    if (modifierFlags & flagCommand) {
        carbon |= carbonCommand;
    }
    if (modifierFlags & flagShift) {
        carbon |= carbonShift;
    }
    if (modifierFlags & flagOption) {
        carbon |= carbonOption;
    }
    if (modifierFlags & flagControl) {
        carbon |= carbonControl;
    }
    return KeyboardShortcut {keyCode, carbon};
}

quint32 KeyboardShortcut::modifierFlags() const
{
    quint32 flags = 0;
    if (carbonModifiers & carbonCommand) {
        flags |= flagCommand;
    }
    if (carbonModifiers & carbonShift) {
        flags |= flagShift;
    }
    if (carbonModifiers & carbonOption) {
        flags |= flagOption;
    }
    if (carbonModifiers & carbonControl) {
        flags |= flagControl;
    }
    return flags;
}

QByteArray KeyboardShortcut::toJson() const
{
    QJsonObject object {{QStringLiteral("carbonKeyCode"), carbonKeyCode},
        {QStringLiteral("carbonModifiers"), carbonModifiers}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeyboardShortcut> KeyboardShortcut::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue keyCode = object.value(QStringLiteral("carbonKeyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("carbonModifiers"));
    // A missing member yields an undefined value, which fails isDouble as well, so both numbers
    // must be present.
    if (!keyCode.isDouble() || !modifiers.isDouble()) {
        return std::nullopt;
    }
    return KeyboardShortcut {keyCode.toInt(), modifiers.toInt()};
}

QString KeyboardShortcut::displayText() const
{
    const QString key = ShortcutKeyTable::keyName(carbonKeyCode);
    // Without this check an unknown key would show as a bare prefix such as "Alt + ".
    if (key.isEmpty()) {
        return {};
    }
    return ShortcutKeyTable::modifierText(carbonModifiers) + key;
}
