/*
 * Picks the key chords for paste and copy from the class of the target window. forApplication
 * hands both WM_CLASS parts to forWindowClass, which looks them up in a fixed table of terminals
 * and returns a value holding only the kind. pasteChord and copyChord then turn that kind into
 * keys without looking at the window again.
 */
#include "platform/x11/PasteKeystroke.h"

#include "platform/desktop/ShortcutKeyTable.h"

#include <X11/keysym.h>

#include <array>

namespace {

struct Entry
{
    const char *wmClass;
    PasteKeystroke::Kind kind;
};

// Matched against both WM_CLASS parts, case-insensitively; a trailing '*' matches a prefix
// (st names itself "st-256color").
constexpr std::array table {
    Entry {"gnome-terminal*", PasteKeystroke::Kind::Terminal},
    Entry {"konsole", PasteKeystroke::Kind::Terminal},
    Entry {"xfce4-terminal", PasteKeystroke::Kind::Terminal},
    Entry {"alacritty", PasteKeystroke::Kind::Terminal},
    Entry {"kitty", PasteKeystroke::Kind::Terminal},
    Entry {"foot", PasteKeystroke::Kind::Terminal},
    Entry {"footclient", PasteKeystroke::Kind::Terminal},
    Entry {"terminator", PasteKeystroke::Kind::Terminal},
    Entry {"tilix", PasteKeystroke::Kind::Terminal},
    Entry {"org.wezfurlong.wezterm", PasteKeystroke::Kind::Terminal},
    Entry {"wezterm*", PasteKeystroke::Kind::Terminal},
    Entry {"qterminal", PasteKeystroke::Kind::Terminal},
    Entry {"lxterminal", PasteKeystroke::Kind::Terminal},
    Entry {"xterm", PasteKeystroke::Kind::PrimaryTerminal},
    Entry {"urxvt*", PasteKeystroke::Kind::PrimaryTerminal},
    Entry {"rxvt*", PasteKeystroke::Kind::PrimaryTerminal},
    Entry {"st", PasteKeystroke::Kind::PrimaryTerminal},
    Entry {"st-*", PasteKeystroke::Kind::PrimaryTerminal},
};

// "st-*" loses its star and matches "st-256color" as a prefix, while "kitty" has to be equal to
// the whole value apart from case.
bool matches(const QString &value, const char *pattern)
{
    const QString p = QString::fromLatin1(pattern);
    if (p.endsWith(QLatin1Char('*'))) {
        return value.startsWith(p.chopped(1), Qt::CaseInsensitive);
    }
    return value.compare(p, Qt::CaseInsensitive) == 0;
}

} // namespace

PasteKeystroke PasteKeystroke::forWindowClass(const QString &instance, const QString &className)
{
    // The first entry that matches either part wins. Empty parts are skipped, so a window with no
    // class at all ends at the default below.
    for (const Entry &entry : table) {
        if ((!instance.isEmpty() && matches(instance, entry.wmClass))
            || (!className.isEmpty() && matches(className, entry.wmClass))) {
            return PasteKeystroke {entry.kind};
        }
    }
    return PasteKeystroke {};
}

PasteKeystroke PasteKeystroke::forApplication(
    const std::optional<FrontmostApplication> &application)
{
    // Without a known application the result is the same as for a class that is not in the table.
    if (!application) {
        return PasteKeystroke {};
    }
    return forWindowClass(application->wmClassInstance, application->wmClassClass);
}

KeyChord PasteKeystroke::pasteChord() const
{
    using namespace ShortcutKeyTable;
    switch (kind) {
    case Kind::Terminal:
        // Shift is added because terminals pass plain Ctrl+V on to the program running in them.
        return KeyChord {XK_v, quint16(xControl | xShift)};
    case Kind::PrimaryTerminal:
        return KeyChord {XK_Insert, xShift};
    case Kind::Standard:
        break;
    }
    return KeyChord {XK_v, xControl};
}

std::optional<KeyChord> PasteKeystroke::copyChord() const
{
    using namespace ShortcutKeyTable;
    switch (kind) {
    case Kind::Terminal:
        // Plain Ctrl+C would interrupt the program running in the terminal.
        return KeyChord {XK_c, quint16(xControl | xShift)};
    case Kind::PrimaryTerminal:
        // There is no chord to send for these terminals, so callers must handle the empty result.
        return std::nullopt;
    case Kind::Standard:
        break;
    }
    return KeyChord {XK_c, xControl};
}
