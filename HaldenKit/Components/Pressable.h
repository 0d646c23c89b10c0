#pragma once

#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/PressIndicator.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

namespace HUI {

// Base of the button family: follows the pointer (hovered), presses through a PressIndicator
// and the enabled flag (setEnabled on it or an ancestor), and restyles itself on every change.
class Pressable
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Pressable(std::function<void()> action, QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    bool isHovered() const { return hovered; }
    bool isPressed() const { return indicator->isPressed(); }
    InteractionState state() const;

signals:
    void stateChanged();

protected:
    // Called after the hover, press, enabled or theme state changed; restyle and repaint here.
    virtual void refreshStyle() { update(); }

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void notify();

    PressIndicator *indicator;
    bool hovered = false;
};

} // namespace HUI
