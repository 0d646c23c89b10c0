#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace HUI {

// A recorded keyboard shortcut: a virtual key code (keys numbered by position, 0 is the key
// labelled A on a US keyboard) and modifier flags, or a double tap of modifiers (key 0).
struct KeyCombo
{
    // The flag bits shortcuts are stored in; the desktop calls Command Ctrl, Option Alt and
    // Control Super.
    static constexpr quint32 control = 0x40000;
    static constexpr quint32 option = 0x80000;
    static constexpr quint32 shift = 0x20000;
    static constexpr quint32 command = 0x100000;
    static constexpr quint32 allModifiers = control | option | shift | command;

    quint16 key = 0;
    quint32 modifiers = 0;
    // The key's word ("K", "F5", "Left"); for a double tap the word of its first modifier.
    QString keyCharacter;
    bool isDoubleTap = false;

    // "Ctrl + Shift + K", "F5"; a double tap repeats its last word: "Ctrl + Ctrl".
    QString description() const;

    friend bool operator==(const KeyCombo &, const KeyCombo &) = default;
};

// The words of the modifiers in flags, in the desktop's order: Ctrl, Alt, Shift, Super.
QStringList modifierWords(quint32 flags);
// The first of modifierWords, or empty.
QString modifierToString(quint32 flags);
// Ctrl, Alt or Super among flags: what makes a key safe to grab system-wide.
bool hasCommandModifier(quint32 flags);

// The flag a modifier key sets (Qt::Key_Control → command …); none for other keys, also for
// AltGr, which picks a character level rather than modifying.
std::optional<quint32> modifierFlagForKey(int qtKey);
// Ctrl, Alt, Shift and Meta of a Qt modifier set as flags; keypad and group are dropped.
quint32 modifierFlags(Qt::KeyboardModifiers modifiers);

// The key an event's physical key stands for: its virtual key code and word.
struct ResolvedKey
{
    quint16 code = 0;
    QString name;
    // The flag of a modifier key (code 0); 0 for every other key.
    quint32 modifier = 0;
    friend bool operator==(const ResolvedKey &, const ResolvedKey &) = default;
};

// Finds the key under an event. The desktop installs one that reads the physical key
// (layout-dependent, the way global grabs are); without it the Qt key is looked up in a table
// of the US layout.
using KeyResolver = std::function<std::optional<ResolvedKey>(const QKeyEvent &)>;
void setKeyResolver(KeyResolver resolver);
std::optional<ResolvedKey> resolveKey(const QKeyEvent &event);
// The table used without a resolver: a Qt key (shifted US punctuation included) to its code;
// modifier keys give their flag.
std::optional<ResolvedKey> fallbackKey(int qtKey, Qt::KeyboardModifiers modifiers = {});
// Every code of that table with its word, in code order.
struct FallbackEntry
{
    quint16 code;
    int qtKey;
    const char *name;
};
const std::vector<FallbackEntry> &fallbackKeyTable();

// Key codes the recorder treats itself.
inline constexpr quint16 keyCodeEscape = 53;
inline constexpr quint16 keyCodeBackspace = 51;
inline constexpr quint16 keyCodeDelete = 117;
bool isFunctionKeyCode(quint16 code);

} // namespace HUI
