#pragma once

#include "HaldenKit/Components/OverlayPlacement.h"
#include "HaldenKit/Components/StablePortal.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace HUI {

class FocusTrap;

// A themed floating panel over a backdrop that covers the window, drawn through the nearest
// PortalContainerView. The overlay is shown while the caller keeps it shown: show() opens it,
// hide() or deleting it closes it. It never closes itself; it reports a click on the backdrop
// and Escape inside the panel through the two callbacks.
//
//     auto *overlay = new HUI::Overlay(list, this);
//     overlay->onClickOutside([=] { overlay->hide(); }).onEscape([=] { overlay->hide(); });
//     overlay->width(HUI::OverlayWidth::small).show();
//
// The panel is placed by its edges (OverlayPosition), centred on an axis without one, or next
// to an anchor; it flips, is clamped and capped so it stays inside the window and the screen's
// available area, and its content scrolls when capped. A backdrop click never reaches what
// lies beneath it. While open, the keyboard stays in the panel (FocusTrap).
//
// The layer goes to the container as a stable portal: under an id drawn here, or the owner's
// (the selects name theirs and replace it at every close).
class Overlay : public StablePortal
{
    Q_OBJECT
public:
    explicit Overlay(QWidget *content = nullptr, QWidget *parent = nullptr);
    ~Overlay() override;

    using QWidget::height;
    using QWidget::width;
    Overlay &onClickOutside(std::function<void()> action);
    Overlay &onEscape(std::function<void()> action);
    Overlay &initialFocusRef(QWidget *widget);
    Overlay &preventFocusOnOpen(bool prevent = true);
    Overlay &width(OverlayWidth width);
    Overlay &height(OverlayHeight height);
    Overlay &maxWidth(OverlayWidth width);
    Overlay &maxHeight(OverlayHeight height);
    Overlay &position(const OverlayPosition &position);
    Overlay &anchorSide(OverlayAnchorSide side);
    Overlay &visibility(bool visible);
    Overlay &preventOverflow(bool prevent);
    // A menu's look: no dimming, the inset fill with a border and the medium radius.
    Overlay &menuLook(bool menu = true);
    // Dims with this colour instead of the overlay backdrop token (a modal chooser's black).
    Overlay &backdropColor(std::optional<QColor> colour);
    // A width in pixels instead of the width class (a select's menu is as wide as its trigger).
    Overlay &panelWidth(std::optional<double> width);
    // Places the panel next to anchor instead of by position.
    Overlay &anchor(QWidget *anchor, AnchoredOverlaySide side, AnchoredOverlayAlign align,
        double anchorOffset, double alignmentOffset);

    // Replaces the panel's content (owned by the overlay).
    void setPanelContent(QWidget *content);
    QWidget *panelContent() const { return body; }
    // Hands the content back to the caller (parentless) without deleting it.
    QWidget *takePanelContent();
    // The next opening came from the keyboard: the first Tab stop takes the focus.
    void setOpenedFromKeyboard(bool keyboard) { fromKeyboard = keyboard; }

    QWidget *backdrop() const { return backdropWidget; }
    QWidget *panel() const { return panelWidget; }
    FocusTrap *focusTrap() const { return trap; }
    // Where the panel rests, in the container's coordinates (the slide aside).
    Placement placement() const { return placed; }
    // The panel's size before it is fitted into the window.
    QSizeF wantedSize() const;
    // Places the panel again (the anchor moved, the content changed size).
    void place();
    // Ends the entrance slide at once.
    void finishEntrance();

    OverlayWidth overlayWidth() const { return config.width; }
    OverlayHeight overlayHeight() const { return config.height; }
    OverlayPosition overlayPosition() const { return config.position; }
    bool hasMenuLook() const { return config.menuLook; }

protected:
    void contentMounted() override;
    void contentUnmounted(bool cleared) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void holdFocusOnContent();

    friend class OverlayBackdrop;
    friend class OverlayPanel;
    struct Config
    {
        OverlayWidth width = OverlayWidth::auto_;
        OverlayHeight height = OverlayHeight::auto_;
        std::optional<OverlayWidth> maxWidth;
        std::optional<OverlayHeight> maxHeight;
        OverlayPosition position;
        std::optional<OverlayAnchorSide> anchorSide;
        bool visibility = true;
        bool preventOverflow = true;
        bool preventFocusOnOpen = false;
        bool menuLook = false;
        std::optional<double> fixedWidth;
        std::optional<QColor> backdrop;
    };
    struct Anchor
    {
        QPointer<QWidget> widget;
        AnchoredOverlaySide side = AnchoredOverlaySide::outsideBottom;
        AnchoredOverlayAlign align = AnchoredOverlayAlign::start;
        double offset = 4;
        double alignmentOffset = 0;
    };

    void applyGeometry();

    Config config;
    std::optional<Anchor> anchored;
    std::function<void()> clickOutside;
    std::function<void()> escape;
    QPointer<QWidget> initialFocus;
    QWidget *backdropWidget;
    QWidget *panelWidget;
    QScrollArea *scroller;
    QPointer<QWidget> body;
    FocusTrap *trap;
    QVariantAnimation *slide;
    QPointF slideOffset;
    Placement placed;
    bool fromKeyboard = false;
};

} // namespace HUI
