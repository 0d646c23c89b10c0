/*
 * Translates keys and modifiers between their stored form, their X11 form and the words shown to
 * the user. Lookups walk two constant tables, one row per key and one row per modifier, so both
 * directions of a conversion read the same row and cannot drift apart. Single keys without a row
 * give an empty result, while unknown modifier bits are dropped. Nothing here changes at run time,
 * so the functions can be called in any order.
 */
#include "platform/desktop/ShortcutKeyTable.h"

#include "platform/desktop/KeyboardShortcut.h"

#include <X11/keysym.h>

#include <array>

namespace ShortcutKeyTable {
namespace {

// Virtual key codes of the ANSI layout and the keysym of the same physical key on X11.
constexpr std::array keys {
    Key {0, XK_a, "A"},
    Key {1, XK_s, "S"},
    Key {2, XK_d, "D"},
    Key {3, XK_f, "F"},
    Key {4, XK_h, "H"},
    Key {5, XK_g, "G"},
    Key {6, XK_z, "Z"},
    Key {7, XK_x, "X"},
    Key {8, XK_c, "C"},
    Key {9, XK_v, "V"},
    Key {11, XK_b, "B"},
    Key {12, XK_q, "Q"},
    Key {13, XK_w, "W"},
    Key {14, XK_e, "E"},
    Key {15, XK_r, "R"},
    Key {16, XK_y, "Y"},
    Key {17, XK_t, "T"},
    Key {18, XK_1, "1"},
    Key {19, XK_2, "2"},
    Key {20, XK_3, "3"},
    Key {21, XK_4, "4"},
    Key {22, XK_6, "6"},
    Key {23, XK_5, "5"},
    Key {24, XK_equal, "="},
    Key {25, XK_9, "9"},
    Key {26, XK_7, "7"},
    Key {27, XK_minus, "-"},
    Key {28, XK_8, "8"},
    Key {29, XK_0, "0"},
    Key {30, XK_bracketright, "]"},
    Key {31, XK_o, "O"},
    Key {32, XK_u, "U"},
    Key {33, XK_bracketleft, "["},
    Key {34, XK_i, "I"},
    Key {35, XK_p, "P"},
    Key {36, XK_Return, "Return"},
    Key {37, XK_l, "L"},
    Key {38, XK_j, "J"},
    Key {39, XK_apostrophe, "'"},
    Key {40, XK_k, "K"},
    Key {41, XK_semicolon, ";"},
    Key {42, XK_backslash, "\\"},
    Key {43, XK_comma, ","},
    Key {44, XK_slash, "/"},
    Key {45, XK_n, "N"},
    Key {46, XK_m, "M"},
    Key {47, XK_period, "."},
    Key {48, XK_Tab, "Tab"},
    Key {49, XK_space, "Space"},
    Key {50, XK_grave, "`"},
    Key {51, XK_BackSpace, "Backspace"},
    Key {53, XK_Escape, "Esc"},
    Key {65, XK_KP_Decimal, "Num ."},
    Key {67, XK_KP_Multiply, "Num *"},
    Key {69, XK_KP_Add, "Num +"},
    Key {71, XK_Clear, "Clear"},
    Key {75, XK_KP_Divide, "Num /"},
    Key {76, XK_KP_Enter, "Num Enter"},
    Key {78, XK_KP_Subtract, "Num -"},
    Key {81, XK_KP_Equal, "Num ="},
    Key {82, XK_KP_0, "Num 0"},
    Key {83, XK_KP_1, "Num 1"},
    Key {84, XK_KP_2, "Num 2"},
    Key {85, XK_KP_3, "Num 3"},
    Key {86, XK_KP_4, "Num 4"},
    Key {87, XK_KP_5, "Num 5"},
    Key {88, XK_KP_6, "Num 6"},
    Key {89, XK_KP_7, "Num 7"},
    Key {91, XK_KP_8, "Num 8"},
    Key {92, XK_KP_9, "Num 9"},
    Key {96, XK_F5, "F5"},
    Key {97, XK_F6, "F6"},
    Key {98, XK_F7, "F7"},
    Key {99, XK_F3, "F3"},
    Key {100, XK_F8, "F8"},
    Key {101, XK_F9, "F9"},
    Key {103, XK_F11, "F11"},
    Key {105, XK_F13, "F13"},
    Key {106, XK_F16, "F16"},
    Key {107, XK_F14, "F14"},
    Key {109, XK_F10, "F10"},
    Key {111, XK_F12, "F12"},
    Key {113, XK_F15, "F15"},
    Key {114, XK_Insert, "Insert"},
    Key {115, XK_Home, "Home"},
    Key {116, XK_Prior, "Page Up"},
    Key {117, XK_Delete, "Delete"},
    Key {118, XK_F4, "F4"},
    Key {119, XK_End, "End"},
    Key {120, XK_F2, "F2"},
    Key {121, XK_Next, "Page Down"},
    Key {122, XK_F1, "F1"},
    Key {123, XK_Left, "Left"},
    Key {124, XK_Right, "Right"},
    Key {125, XK_Down, "Down"},
    Key {126, XK_Up, "Up"},
};

// One modifier in its three forms. The row order matters only to modifierText, which writes the
// words in that order; the mask conversions give the same result in any order.
struct Modifier
{
    // A single bit of the stored mask. The stored command bit is paired with Ctrl and the stored
    // control bit with Super, so the constant's name does not tell which key is meant.
    int carbon;
    quint16 x;
    const char *name;
};

// In the order the desktop writes them: "Ctrl + Alt + Shift + Super + D".
constexpr std::array modifiers {
    Modifier {KeyboardShortcut::carbonCommand, xControl, "Ctrl"},
    Modifier {KeyboardShortcut::carbonOption, xAlt, "Alt"},
    Modifier {KeyboardShortcut::carbonShift, xShift, "Shift"},
    Modifier {KeyboardShortcut::carbonControl, xSuper, "Super"},
};

} // namespace

// The result is optional because 0 cannot mean "none": it is the code of the A key.
std::optional<quint32> keysymForKeyCode(int carbonKeyCode)
{
    for (const Key &key : keys) {
        if (key.carbonKeyCode == carbonKeyCode) {
            return key.keysym;
        }
    }
    return std::nullopt;
}

// Inverse of keysymForKeyCode. Each keysym stands in one row only, so the first match is the only
// one and a code survives the round trip.
std::optional<int> keyCodeForKeysym(quint32 keysym)
{
    // Upper-case letters name the same key as lower-case ones.
    if (keysym >= XK_A && keysym <= XK_Z) {
        // The table holds lower-case letters only: XK_V (0x56) plus 0x20 becomes XK_v (0x76),
        // which finds key code 9.
        keysym += XK_a - XK_A;
    }
    for (const Key &key : keys) {
        if (key.keysym == keysym) {
            return key.carbonKeyCode;
        }
    }
    return std::nullopt;
}

QString keyName(int carbonKeyCode)
{
    for (const Key &key : keys) {
        if (key.carbonKeyCode == carbonKeyCode) {
            // Latin-1 is enough because the names in the table are plain ASCII.
            return QString::fromLatin1(key.name);
        }
    }
    return {};
}

// Stored 0x0900 (command and option bits) gives 0x0004 | 0x0008 = 0x000C, that is Ctrl and Alt.
quint16 xModifiers(int carbonModifiers)
{
    quint16 mask = 0;
    for (const Modifier &modifier : modifiers) {
        if (carbonModifiers & modifier.carbon) {
            mask |= modifier.x;
        }
    }
    return mask;
}

// Bits without a row, such as those of the lock keys, are ignored, so an event state of 0x0012
// (Caps Lock and Mod2) gives 0.
int carbonModifiers(quint16 xModifiers)
{
    int mask = 0;
    for (const Modifier &modifier : modifiers) {
        if (xModifiers & modifier.x) {
            mask |= modifier.carbon;
        }
    }
    return mask;
}

QString modifierText(int carbonModifiers)
{
    QString text;
    for (const Modifier &modifier : modifiers) {
        if (carbonModifiers & modifier.carbon) {
            // The separator follows every word, the last one included, so that a key name can be
            // appended directly: 0x0900 gives "Ctrl + Alt + ".
            text += QString::fromLatin1(modifier.name) + QStringLiteral(" + ");
        }
    }
    return text;
}

QString keysymName(quint32 keysym)
{
    // Modifier keys have no row in the key table, so they are named here. Only the left-hand ones
    // are listed; Control_R ends up as "0xffe4".
    switch (keysym) {
    case XK_Control_L:
        return QStringLiteral("Ctrl");
    case XK_Shift_L:
        return QStringLiteral("Shift");
    case XK_Alt_L:
        return QStringLiteral("Alt");
    case XK_Super_L:
        return QStringLiteral("Super");
    default:
        break;
    }
    if (const std::optional<int> code = keyCodeForKeysym(keysym)) {
        // The code was just found in the table, so keyName finds the same row and its name.
        return keyName(*code);
    }
    return QStringLiteral("0x%1").arg(keysym, 0, 16);
}

} // namespace ShortcutKeyTable
