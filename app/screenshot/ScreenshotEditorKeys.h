#pragma once

#include "app/screenshot/AnnotationTool.h"

#include <Qt>

#include <optional>

// What a key press does in the screenshot editor. Characters (Z, W) follow the layout; the tool
// keys and C follow the physical key, as X keycodes of the US positions.
namespace ScreenshotEditorKeys {

enum class Action {
    none,
    redo,
    undo,
    close,
    copy,
    removeSelected,
    chooseTool,
    cycleColorForward,
    cycleColorBackward,
    cycleStrokeWidthForward,
    cycleStrokeWidthBackward
};

struct Press
{
    int key = 0;
    // X keycode (evdev + 8); 0 when unknown (offscreen), then key decides.
    quint32 scanCode = 0;
    Qt::KeyboardModifiers modifiers;
    // The X modifier state: Caps Lock is 0x2; NumLock (0x10) is ignored.
    quint32 nativeModifiers = 0;
    // An inline text editor has the keyboard: only the Ctrl rules act.
    bool editingText = false;
};

struct Result
{
    Action action = Action::none;
    std::optional<AnnotationTool> tool = std::nullopt;

    bool operator==(const Result &) const = default;
};

Result classify(const Press &press);

} // namespace ScreenshotEditorKeys
