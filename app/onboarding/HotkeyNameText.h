#pragma once

#include <QString>

class GlobalShortcutService;
class UserDefaults;

namespace HotkeyNameText {

inline const QString toggleRecordingKey = QStringLiteral("toggleRecordingHotkey");
inline const QString showOmnibarKey = QStringLiteral("showOmnibarHotkey");
inline const QString noneSet = QStringLiteral("the hot key you set in Settings");

// What the guides call a hot key: a text stored under storedKey (nothing here writes it),
// else the shortcut the service really has for name, condensed ("Alt+D"), else noneSet.
QString forShortcut(const UserDefaults &defaults, const QString &storedKey,
    const GlobalShortcutService &service, const QString &name);

// "Alt + D" → "Alt+D", as the key hints write combinations.
QString condensed(const QString &displayText);

} // namespace HotkeyNameText
