#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <optional>

// Which keys paste (and copy) in the application in front, by its WM_CLASS.
struct PasteKeystroke
{
    enum class Kind {
        // Ctrl+V, Ctrl+C: ordinary applications.
        Standard,
        // Ctrl+Shift+V, Ctrl+Shift+C: terminals where Ctrl+C interrupts the running program.
        Terminal,
        // Shift+Insert pastes PRIMARY; copying is selecting (xterm, urxvt, st).
        PrimaryTerminal,
    };

    Kind kind = Kind::Standard;

    static PasteKeystroke forApplication(const std::optional<FrontmostApplication> &application);
    static PasteKeystroke forWindowClass(const QString &instance, const QString &className);

    KeyChord pasteChord() const;
    // None where no key copies: the selection is already PRIMARY.
    std::optional<KeyChord> copyChord() const;
    bool pastesPrimary() const { return kind == Kind::PrimaryTerminal; }
};
