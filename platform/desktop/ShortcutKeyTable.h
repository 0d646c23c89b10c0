#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The one table between stored shortcuts (stored virtual key codes and modifier bits) and the
// desktop: keysyms for keys (X11's, which xkbcommon shares), core modifier masks for the stored
// Ctrl, Alt and Super bits.
namespace ShortcutKeyTable {

struct Key
{
    int carbonKeyCode;
    quint32 keysym;
    const char *name;
};

// X core modifier masks (ShiftMask, ControlMask, Mod1Mask = Alt, Mod4Mask = Super).
constexpr quint16 xShift = 0x0001;
constexpr quint16 xControl = 0x0004;
constexpr quint16 xAlt = 0x0008;
constexpr quint16 xSuper = 0x0040;

std::optional<quint32> keysymForKeyCode(int carbonKeyCode);
std::optional<int> keyCodeForKeysym(quint32 keysym);
QString keyName(int carbonKeyCode);
// The key's word for a keysym ("Ctrl" for Control_L, "V" …), else its hex value.
QString keysymName(quint32 keysym);

quint16 xModifiers(int carbonModifiers);
int carbonModifiers(quint16 xModifiers);
// "Ctrl + Alt + " style prefix in the desktop's order.
QString modifierText(int carbonModifiers);

} // namespace ShortcutKeyTable
