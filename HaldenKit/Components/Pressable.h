#pragma once

#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/PressIndicator.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QPainter;

#include <functional>

namespace HUI {

// Base of every clickable: follows the pointer (hovered), presses through a PressIndicator
// and the enabled flag (setEnabled on it or an ancestor), and restyles itself on every change.
// It is a Tab stop (never focused by a click, so clicks leave the focus where it was) that
// Space, Enter and Return activate; while focused from the keyboard it draws a focus ring.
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
    // Focused by the keyboard or the program (not by the pointer): the ring is shown.
    bool showsFocusRing() const { return focusRing; }

signals:
    void stateChanged();

protected:
    // Called after the hover, press, enabled or theme state changed; restyle and repaint here.
    virtual void refreshStyle() { update(); }

    // The 2 px focus ring in borderColor.accent.emphasis, inside shape; nothing unless shown.
    void paintFocusRing(
        QPainter &painter, const QRectF &shape, double radius, bool ellipse = false) const;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void notify();

    PressIndicator *indicator;
    bool hovered = false;
    bool focusRing = false;
    bool ringBeforeDeactivation = false;
};

} // namespace HUI
