#include "app/services/HotkeyNames.h"

#include "platform/x11/GlobalShortcutService.h"

namespace HotkeyNames {

const QString toggleRecording = QStringLiteral("toggleRecording");
const QString cancelRecording = QStringLiteral("cancelRecording");
const QString showOmnibar = QStringLiteral("showOmnibar");
const QString takeScreenshot = QStringLiteral("takeScreenshot");
const QString openNotes = QStringLiteral("openNotes");

const std::vector<Definition> &all()
{
    // Virtual key codes and modifier flags: Ctrl+Alt+Space, Ctrl+Alt+C, Ctrl+Alt+O, Ctrl+Shift+2,
    // Ctrl+Alt+H. Chosen to be free on every common Linux desktop and in common applications:
    // the literal keys (Alt+Space, Ctrl+Esc, Alt+D) are the window menu or launcher, a system
    // monitor or menu, and the browsers' address bar (tests/app/services/data holds the table).
    // Only defaults: a stored choice is never rewritten.
    static const std::vector<Definition> definitions {
        {toggleRecording, KeyboardShortcut::fromFlags(49, 0x180000), true,
            QStringLiteral("Toggle Recording")},
        {cancelRecording, KeyboardShortcut::fromFlags(8, 0x180000), true,
            QStringLiteral("Cancel Recording")},
        {showOmnibar, KeyboardShortcut::fromFlags(31, 0x180000), true,
            QStringLiteral("Show Omnibar")},
        {takeScreenshot, KeyboardShortcut::fromFlags(19, 0x120000), true,
            QStringLiteral("Take Screenshot")},
        {openNotes, KeyboardShortcut::fromFlags(4, 0x180000), false, QStringLiteral("Open Notes")},
    };
    return definitions;
}

const Definition *find(const QString &name)
{
    for (const Definition &definition : all()) {
        if (definition.name == name) {
            return &definition;
        }
    }
    return nullptr;
}

void define(GlobalShortcutService &service)
{
    for (const Definition &definition : all()) {
        service.define(definition.name, definition.defaultShortcut, definition.title);
    }
}

} // namespace HotkeyNames
