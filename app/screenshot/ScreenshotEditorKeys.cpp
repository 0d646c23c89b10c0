#include "app/screenshot/ScreenshotEditorKeys.h"

namespace ScreenshotEditorKeys {
namespace {
constexpr quint32 capsLockMask = 0x2;

struct Position
{
    quint32 keycode;
    int key;
};

// US positions: A S D H B R T L N C W.
constexpr Position keyA {38, Qt::Key_A};
constexpr Position keyC {54, Qt::Key_C};
constexpr Position keyW {25, Qt::Key_W};

bool at(const Press &press, Position position)
{
    return press.scanCode ? press.scanCode == position.keycode : press.key == position.key;
}

// Ctrl is the only one held of Shift, Ctrl, Alt, Super, Keypad and Caps Lock.
bool exactlyCtrl(const Press &press)
{
    const Qt::KeyboardModifiers counted = press.modifiers
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier
            | Qt::KeypadModifier);
    return counted == Qt::ControlModifier && !(press.nativeModifiers & capsLockMask);
}

std::optional<AnnotationTool> toolAt(const Press &press)
{
    static constexpr std::pair<Position, AnnotationTool> tools[] = {
        {keyA, AnnotationTool::arrow},
        {{39, Qt::Key_S}, AnnotationTool::hand},
        {{40, Qt::Key_D}, AnnotationTool::draw},
        {{43, Qt::Key_H}, AnnotationTool::highlighter},
        {{56, Qt::Key_B}, AnnotationTool::blur},
        {{27, Qt::Key_R}, AnnotationTool::rectangle},
        {{28, Qt::Key_T}, AnnotationTool::text},
        {{46, Qt::Key_L}, AnnotationTool::line},
        {{57, Qt::Key_N}, AnnotationTool::numberedMarker},
    };
    for (const auto &[position, tool] : tools) {
        if (at(press, position)) {
            return tool;
        }
    }
    return std::nullopt;
}
} // namespace

Result classify(const Press &press)
{
    const bool ctrl = press.modifiers & Qt::ControlModifier;
    const bool shift = press.modifiers & Qt::ShiftModifier;
    if (ctrl && press.key == Qt::Key_Z) {
        return {shift ? Action::redo : Action::undo, {}};
    }
    if (exactlyCtrl(press) && press.key == Qt::Key_W) {
        return {Action::close, {}};
    }
    if (ctrl && at(press, keyC) && (shift || exactlyCtrl(press))) {
        return {Action::copy, {}};
    }
    if (press.editingText) {
        return {};
    }
    if (press.key == Qt::Key_Escape) {
        return {Action::close, {}};
    }
    if (press.key == Qt::Key_Backspace || press.key == Qt::Key_Delete) {
        return {Action::removeSelected, {}};
    }
    if (press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    if (const auto tool = toolAt(press)) {
        return {Action::chooseTool, tool};
    }
    if (at(press, keyC)) {
        return {shift ? Action::cycleColorBackward : Action::cycleColorForward, {}};
    }
    if (at(press, keyW)) {
        return {shift ? Action::cycleStrokeWidthBackward : Action::cycleStrokeWidthForward, {}};
    }
    return {};
}

} // namespace ScreenshotEditorKeys
