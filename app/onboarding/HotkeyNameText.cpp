#include "app/onboarding/HotkeyNameText.h"

#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"

QString HotkeyNameText::condensed(const QString &displayText)
{
    QString out = displayText;
    out.replace(QStringLiteral(" + "), QStringLiteral("+"));
    return out;
}

QString HotkeyNameText::forShortcut(const UserDefaults &defaults, const QString &storedKey,
    const GlobalShortcutService &service, const QString &name)
{
    if (const std::optional<QString> stored = defaults.stringValue(storedKey);
        stored && !stored->isEmpty()) {
        return *stored;
    }
    const std::optional<KeyboardShortcut> shortcut = service.shortcut(name);
    const QString text = shortcut ? condensed(shortcut->displayText()) : QString();
    return text.isEmpty() ? noneSet : text;
}
