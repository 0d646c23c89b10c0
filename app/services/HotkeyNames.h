#pragma once

#include "platform/desktop/KeyboardShortcut.h"

#include <QString>

#include <vector>

class GlobalShortcutService;

// The five global shortcut names, each with its default keys.
namespace HotkeyNames {

extern const QString toggleRecording;
extern const QString cancelRecording;
extern const QString showOmnibar;
extern const QString takeScreenshot;
extern const QString openNotes;

struct Definition
{
    QString name;
    KeyboardShortcut defaultShortcut;
    // Whether the hot-key settings pane lets the user record another shortcut.
    bool changeable;
    // The action as the hot-keys pane names it ("Show Omnibar").
    QString title;
};

// In registration order.
const std::vector<Definition> &all();
const Definition *find(const QString &name);

// Defines every name with its default on the service (once per service; defining again is
// harmless).
void define(GlobalShortcutService &service);

} // namespace HotkeyNames
