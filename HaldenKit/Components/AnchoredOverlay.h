#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/OverlaySize.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace HUI {

class Overlay;

// An anchor (a trigger) with an overlay panel next to or inside it. The caller owns the open
// flag; the component reports the user's gestures (a click or opening key on the anchor, a
// click outside, Escape, the panel dropped because the window lost the focus) and the caller
// decides. The anchor tells assistive technology "Expanded" or "Collapsed".
//
//     auto *menu = new HUI::AnchoredOverlay(isOpen, trigger, list, this);
//     menu->onOpen([=](auto) { isOpen.set(true); }).onClose([=](auto) { isOpen.set(false); });
//
// Keys on the anchor: Space and Return open (and are used up, also while open); Down opens
// and is used up; Up opens and passes on.
class AnchoredOverlay : public QWidget
{
    Q_OBJECT
public:
    using Gesture = AnchoredOverlayGesture;
    using GestureHandler = std::function<void(Gesture)>;

    AnchoredOverlay(
        Binding<bool> open, QWidget *anchor, QWidget *content, QWidget *parent = nullptr);
    ~AnchoredOverlay() override;

    using QWidget::height;
    using QWidget::width;
    AnchoredOverlay &onOpen(GestureHandler handler);
    AnchoredOverlay &onClose(GestureHandler handler);
    AnchoredOverlay &side(AnchoredOverlaySide side);
    AnchoredOverlay &align(AnchoredOverlayAlign align);
    // None: the theme's overlay offset. 0 stays 0.
    AnchoredOverlay &anchorOffset(std::optional<double> offset);
    AnchoredOverlay &alignmentOffset(double offset);
    AnchoredOverlay &width(OverlayWidth width);
    AnchoredOverlay &height(OverlayHeight height);
    AnchoredOverlay &preventOverflow(bool prevent);

    QWidget *anchor() const { return anchorWidget; }
    Overlay *overlay() const { return panel; }
    bool isOpen() const { return openFlag.get(); }
    AnchoredOverlaySide overlaySide() const { return sideCase; }
    AnchoredOverlayAlign overlayAlign() const { return alignCase; }
    double effectiveAnchorOffset() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void sync();
    void configurePanel();
    void report(bool opening, Gesture gesture);

    Binding<bool> openFlag;
    QWidget *anchorWidget;
    Overlay *panel;
    GestureHandler openHandler;
    GestureHandler closeHandler;
    AnchoredOverlaySide sideCase = AnchoredOverlaySide::outsideBottom;
    AnchoredOverlayAlign alignCase = AnchoredOverlayAlign::start;
    std::optional<double> offset;
    double shift = 0;
    bool keyboardOpening = false;
    bool anchorPressed = false;
};

} // namespace HUI
