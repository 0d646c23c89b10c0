#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The key a physical X key stands for in stored shortcuts, read from the level-0 keysym of the
// current keyboard layout (the way the grabs find keycodes again), so a key recorded is the
// key grabbed.
namespace X11KeyLookup {

struct Key
{
    // Virtual key code of ShortcutKeyTable; 0 for a modifier key.
    int code = 0;
    // ShortcutKeyTable's word ("R", "Page Up"), or the modifier's ("Ctrl").
    QString name;
    // The shortcut modifier flag of a modifier key (KeyboardShortcut::flag*), else 0.
    quint32 modifierFlag = 0;
};

// None outside an X11 session, for keycode 0, or for a key the table does not know.
std::optional<Key> keyForKeycode(quint32 keycode);

} // namespace X11KeyLookup
