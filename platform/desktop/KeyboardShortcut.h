#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A global shortcut as stored: the stored virtual key code and modifier mask (the JSON keys keep
// their historical names, carbonKeyCode and carbonModifiers, as a data format).
struct KeyboardShortcut
{
    // Stored modifier mask bits, as kept under "carbonModifiers": Ctrl, Shift, Alt, Super.
    static constexpr int carbonCommand = 0x0100;
    static constexpr int carbonShift = 0x0200;
    static constexpr int carbonOption = 0x0800;
    static constexpr int carbonControl = 0x1000;

    // The event modifier flags that shortcut definitions are written in.
    static constexpr quint32 flagShift = 0x20000;
    static constexpr quint32 flagControl = 0x40000;
    static constexpr quint32 flagOption = 0x80000;
    static constexpr quint32 flagCommand = 0x100000;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    static KeyboardShortcut fromFlags(int keyCode, quint32 modifierFlags);
    quint32 modifierFlags() const;

    // {"carbonKeyCode":2,"carbonModifiers":2048}
    QByteArray toJson() const;
    static std::optional<KeyboardShortcut> fromJson(const QByteArray &json);

    // "Alt + D"; empty when the key has no name.
    QString displayText() const;

    friend bool operator==(const KeyboardShortcut &, const KeyboardShortcut &) = default;
};
