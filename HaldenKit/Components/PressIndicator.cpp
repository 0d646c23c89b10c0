/*
 * Watches a widget's events through an event filter and turns left-button presses into a pressed
 * state and an action. setPressed is the one place that changes the state and reports it; the
 * release clears it before running the action. Hiding or disabling the target ends a press without
 * the action, and activate runs the action without any press.
 */
#include "HaldenKit/Components/PressIndicator.h"

#include "HaldenKit/Components/LibraryLog.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace HUI {

const QString PressIndicator::changedLine
    = QStringLiteral("🟢 Gesture onChanged - isPressed = true");
const QString PressIndicator::endedLine
    = QStringLiteral("🟡 Gesture onEnded - calling action + reset");
const QString PressIndicator::completedLine = QStringLiteral("✅ Action completed");

PressIndicator::PressIndicator(QWidget *target, Action action, PressedChanged pressedChanged)
    : QObject(target)
    , target(target)
    , action(std::move(action))
    , pressedChanged(std::move(pressedChanged))
{
    // The indicator is also the target's child, so it is destroyed with it; target must not be
    // null.
    target->installEventFilter(this);
}

void PressIndicator::setPressed(bool value)
{
    // Repeated values stop here, so pressedChanged hears real changes alone.
    if (pressed == value) {
        return;
    }
    pressed = value;
    if (pressedChanged) {
        pressedChanged(value);
    }
}

bool PressIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != target) {
        return false;
    }
    // Filters see events before the widget drops input for being disabled.
    if (!target->isEnabled() && event->type() != QEvent::EnabledChange
        && event->type() != QEvent::Hide) {
        // Hide and EnabledChange do not return here, because they have to end a press on a widget
        // that was just disabled.
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double-click; handling both alike lets two
    // fast clicks run the action twice.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            logLine(changedLine);
            setPressed(true);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (pressed) {
            logLine(changedLine);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (pressed && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            logLine(endedLine);
            setPressed(false);
            if (action) {
                // A copy, because the action may call setAction and replace the function while it
                // runs.
                const Action run = action;
                run();
                logLine(completedLine);
            }
            return true;
        }
        break;
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // A press the window system abandons has no release; do not leave the control pressed.
        if (!target->isVisible() || !target->isEnabled()) {
            // The action is not run, and a release that still arrives finds pressed false and
            // passes on to the widget.
            setPressed(false);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace HUI

namespace HUI {

void PressIndicator::activate()
{
    if (!target->isEnabled() || !action) {
        return;
    }
    // Copied for the same reason as on release; the pressed state and the debug lines are left
    // alone.
    const Action run = action;
    run();
}

} // namespace HUI
