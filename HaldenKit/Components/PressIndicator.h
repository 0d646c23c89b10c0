#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace HUI {

// Turns a widget into a press target: pressed from the button-down until the release, and the
// action runs once on the release, wherever the pointer then is (Qt's implicit grab delivers it).
// Writes the press debug lines through HUI::logLine. A disabled widget never runs its action.
class PressIndicator : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using PressedChanged = std::function<void(bool)>;

    PressIndicator(QWidget *target, Action action, PressedChanged pressedChanged);

    void setAction(Action action) { this->action = std::move(action); }
    // Runs the action as a completed press would (keyboard activation); not while disabled.
    void activate();
    bool isPressed() const { return pressed; }

    static const QString changedLine;
    static const QString endedLine;
    static const QString completedLine;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPressed(bool value);

    QWidget *target;
    Action action;
    PressedChanged pressedChanged;
    bool pressed = false;
};

} // namespace HUI
