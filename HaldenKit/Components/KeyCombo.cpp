/*
 * Turns Qt key events into the key codes, modifier flags and words that shortcuts are stored and
 * shown with. resolveKey asks the installed resolver first and drops to the US tables here when
 * that gives nothing. modifierFlags and modifierFlagForKey translate Qt's modifiers into flag
 * bits, and modifierWords turns the bits back into text for description(). The resolver is one
 * shared variable used without locking, so it must be set and called on the same thread.
 */
#include "HaldenKit/Components/KeyCombo.h"

#include <QKeyEvent>

#include <array>

namespace HUI {

namespace {

struct ModifierWord
{
    quint32 flag;
    const char *word;
};

// The order here is the order of the output: modifierWords walks it front to back, so moving a row
// changes every description and which word modifierToString picks.
constexpr std::array modifierOrder {
    ModifierWord {KeyCombo::command, "Ctrl"},
    ModifierWord {KeyCombo::option, "Alt"},
    ModifierWord {KeyCombo::shift, "Shift"},
    ModifierWord {KeyCombo::control, "Super"},
};

// What Qt reports for a digit or punctuation key with Shift held on a US keyboard.
struct ShiftedKey
{
    int qtKey;
    quint16 code;
};

// Each row leads to the unshifted key through its code: Key_Exclam gives 18, which
// fallbackKeyTable names "1". A code used here must also be in that table, or fallbackKey finds no
// name for the row. Key_Backtab is what Qt reports for Shift+Tab.
constexpr std::array shiftedKeys {
    ShiftedKey {Qt::Key_Exclam, 18},
    ShiftedKey {Qt::Key_At, 19},
    ShiftedKey {Qt::Key_NumberSign, 20},
    ShiftedKey {Qt::Key_Dollar, 21},
    ShiftedKey {Qt::Key_AsciiCircum, 22},
    ShiftedKey {Qt::Key_Percent, 23},
    ShiftedKey {Qt::Key_Plus, 24},
    ShiftedKey {Qt::Key_ParenLeft, 25},
    ShiftedKey {Qt::Key_Ampersand, 26},
    ShiftedKey {Qt::Key_Underscore, 27},
    ShiftedKey {Qt::Key_Asterisk, 28},
    ShiftedKey {Qt::Key_ParenRight, 29},
    ShiftedKey {Qt::Key_BraceRight, 30},
    ShiftedKey {Qt::Key_BraceLeft, 33},
    ShiftedKey {Qt::Key_QuoteDbl, 39},
    ShiftedKey {Qt::Key_Colon, 41},
    ShiftedKey {Qt::Key_Bar, 42},
    ShiftedKey {Qt::Key_Less, 43},
    ShiftedKey {Qt::Key_Question, 44},
    ShiftedKey {Qt::Key_Greater, 47},
    ShiftedKey {Qt::Key_Backtab, 48},
    ShiftedKey {Qt::Key_AsciiTilde, 50},
};

// Built on the first call, so it can be used at any point of static initialisation. It starts as
// an empty function, which resolveKey tests as false.
KeyResolver &installedResolver()
{
    static KeyResolver resolver;
    return resolver;
}

} // namespace

// Bits outside the four known flags are ignored, and 0 gives an empty list. For example 0x120000
// (command and shift) gives "Ctrl", "Shift".
QStringList modifierWords(quint32 flags)
{
    QStringList words;
    for (const ModifierWord &m : modifierOrder) {
        if (flags & m.flag) {
            words << QString::fromLatin1(m.word);
        }
    }
    return words;
}

QString modifierToString(quint32 flags)
{
    const QStringList words = modifierWords(flags);
    return words.isEmpty() ? QString() : words.first();
}

// Shift alone gives false, since with a plain key it only types another character.
bool hasCommandModifier(quint32 flags)
{
    return flags & (KeyCombo::command | KeyCombo::option | KeyCombo::control);
}

QString KeyCombo::description() const
{
    QStringList parts = modifierWords(modifiers);
    // A double tap leaves keyCharacter out and repeats the last modifier: command and shift give
    // "Ctrl + Shift + Shift". Without modifiers the text is empty.
    if (isDoubleTap) {
        if (!parts.isEmpty()) {
            parts << parts.last();
        }
    } else {
        parts << keyCharacter;
    }
    return parts.join(QStringLiteral(" + "));
}

// Qt's Control key gives command and its Meta and Super keys give control. modifierFlags must keep
// the same pairing, or pressing a modifier and holding it would yield different bits.
std::optional<quint32> modifierFlagForKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control:
        return KeyCombo::command;
    case Qt::Key_Alt:
        return KeyCombo::option;
    case Qt::Key_Shift:
        return KeyCombo::shift;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return KeyCombo::control;
    default:
        return std::nullopt;
    }
}

quint32 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ControlModifier) {
        flags |= KeyCombo::command;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= KeyCombo::option;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= KeyCombo::shift;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= KeyCombo::control;
    }
    return flags;
}

// Built once and kept, so the returned reference stays valid. Codes rise but have gaps (10 and 52
// have no row), so look rows up by their code, not by index. Names are read as Latin-1.
const std::vector<FallbackEntry> &fallbackKeyTable()
{
    // Virtual key codes of the US layout in the desktop's key words.
    static const std::vector<FallbackEntry> table {
        {0, Qt::Key_A, "A"},
        {1, Qt::Key_S, "S"},
        {2, Qt::Key_D, "D"},
        {3, Qt::Key_F, "F"},
        {4, Qt::Key_H, "H"},
        {5, Qt::Key_G, "G"},
        {6, Qt::Key_Z, "Z"},
        {7, Qt::Key_X, "X"},
        {8, Qt::Key_C, "C"},
        {9, Qt::Key_V, "V"},
        {11, Qt::Key_B, "B"},
        {12, Qt::Key_Q, "Q"},
        {13, Qt::Key_W, "W"},
        {14, Qt::Key_E, "E"},
        {15, Qt::Key_R, "R"},
        {16, Qt::Key_Y, "Y"},
        {17, Qt::Key_T, "T"},
        {18, Qt::Key_1, "1"},
        {19, Qt::Key_2, "2"},
        {20, Qt::Key_3, "3"},
        {21, Qt::Key_4, "4"},
        {22, Qt::Key_6, "6"},
        {23, Qt::Key_5, "5"},
        {24, Qt::Key_Equal, "="},
        {25, Qt::Key_9, "9"},
        {26, Qt::Key_7, "7"},
        {27, Qt::Key_Minus, "-"},
        {28, Qt::Key_8, "8"},
        {29, Qt::Key_0, "0"},
        {30, Qt::Key_BracketRight, "]"},
        {31, Qt::Key_O, "O"},
        {32, Qt::Key_U, "U"},
        {33, Qt::Key_BracketLeft, "["},
        {34, Qt::Key_I, "I"},
        {35, Qt::Key_P, "P"},
        {36, Qt::Key_Return, "Return"},
        {37, Qt::Key_L, "L"},
        {38, Qt::Key_J, "J"},
        {39, Qt::Key_Apostrophe, "'"},
        {40, Qt::Key_K, "K"},
        {41, Qt::Key_Semicolon, ";"},
        {42, Qt::Key_Backslash, "\\"},
        {43, Qt::Key_Comma, ","},
        {44, Qt::Key_Slash, "/"},
        {45, Qt::Key_N, "N"},
        {46, Qt::Key_M, "M"},
        {47, Qt::Key_Period, "."},
        {48, Qt::Key_Tab, "Tab"},
        {49, Qt::Key_Space, "Space"},
        {50, Qt::Key_QuoteLeft, "`"},
        {51, Qt::Key_Backspace, "Backspace"},
        {53, Qt::Key_Escape, "Esc"},
        {96, Qt::Key_F5, "F5"},
        {97, Qt::Key_F6, "F6"},
        {98, Qt::Key_F7, "F7"},
        {99, Qt::Key_F3, "F3"},
        {100, Qt::Key_F8, "F8"},
        {101, Qt::Key_F9, "F9"},
        {103, Qt::Key_F11, "F11"},
        {105, Qt::Key_F13, "F13"},
        {107, Qt::Key_F14, "F14"},
        {109, Qt::Key_F10, "F10"},
        {111, Qt::Key_F12, "F12"},
        {113, Qt::Key_F15, "F15"},
        {115, Qt::Key_Home, "Home"},
        {116, Qt::Key_PageUp, "Page Up"},
        {117, Qt::Key_Delete, "Delete"},
        {118, Qt::Key_F4, "F4"},
        {119, Qt::Key_End, "End"},
        {120, Qt::Key_F2, "F2"},
        {121, Qt::Key_PageDown, "Page Down"},
        {122, Qt::Key_F1, "F1"},
        {123, Qt::Key_Left, "Left"},
        {124, Qt::Key_Right, "Right"},
        {125, Qt::Key_Down, "Down"},
        {126, Qt::Key_Up, "Up"},
    };
    return table;
}

std::optional<ResolvedKey> fallbackKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys share Qt keys with the main block but are other keys.
    if (modifiers & Qt::KeypadModifier) {
        return std::nullopt;
    }
    // Modifier keys come back with code 0, which is also the code of A, so a caller must check the
    // modifier field to tell them apart.
    if (const std::optional<quint32> flag = modifierFlagForKey(qtKey)) {
        return ResolvedKey {0, modifierToString(*flag), *flag};
    }
    // Maps a shifted character back to its key, so that Shift+/ is found as the same key as /:
    // Key_Question gives 44, whose row is named "/".
    for (const ShiftedKey &shifted : shiftedKeys) {
        if (shifted.qtKey == qtKey) {
            for (const FallbackEntry &entry : fallbackKeyTable()) {
                if (entry.code == shifted.code) {
                    return ResolvedKey {entry.code, QString::fromLatin1(entry.name)};
                }
            }
        }
    }
    for (const FallbackEntry &entry : fallbackKeyTable()) {
        if (entry.qtKey == qtKey) {
            return ResolvedKey {entry.code, QString::fromLatin1(entry.name)};
        }
    }
    return std::nullopt;
}

// Replaces the earlier resolver; passing an empty function brings back the table lookup alone.
void setKeyResolver(KeyResolver resolver)
{
    installedResolver() = std::move(resolver);
}

std::optional<ResolvedKey> resolveKey(const QKeyEvent &event)
{
    if (const KeyResolver &resolver = installedResolver()) {
        // An empty answer from the resolver is not final: the key is still tried in the US table.
        if (std::optional<ResolvedKey> key = resolver(event)) {
            return key;
        }
    }
    return fallbackKey(event.key(), event.modifiers());
}

// Decides by the row's Qt key because the codes of function keys are not one range: 118 is F4 but
// 116, between F15 and F4, is Page Up. A code without a row gives false.
bool isFunctionKeyCode(quint16 code)
{
    for (const FallbackEntry &entry : fallbackKeyTable()) {
        if (entry.code == code) {
            return entry.qtKey >= Qt::Key_F1 && entry.qtKey <= Qt::Key_F35;
        }
    }
    return false;
}

} // namespace HUI
