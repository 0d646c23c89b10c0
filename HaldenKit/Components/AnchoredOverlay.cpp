#include "HaldenKit/Components/AnchoredOverlay.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/PressIndicator.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace HUI {

AnchoredOverlay::AnchoredOverlay(
    Binding<bool> open, QWidget *anchor, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , openFlag(std::move(open))
    , anchorWidget(anchor)
    , panel(new Overlay(content, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(anchorWidget);
    // Not in the layout: a shown zero-size portal would cap the anchor's width at zero.
    anchorWidget->installEventFilter(this);
    panel->onClickOutside([this] { report(false, Gesture::clickOutside); });
    panel->onEscape([this] { report(false, Gesture::escape); });
    connect(panel, &Portal::unmounted, this, [this](bool cleared) {
        if (cleared && openFlag.get()) {
            report(false, Gesture::close);
        }
    });
    configurePanel();
    openFlag.observe(this, [this] { sync(); });
    sync();
    // A screen reader's press is the click: the gesture it reports, then the anchor's own
    // action. It opens as a key does, with the focus inside, since the user is not at the
    // pointer to move it there.
    setAccessiblePressAction(anchorWidget, [this] {
        if (!anchorWidget->isEnabled()) {
            return;
        }
        const bool open = openFlag.get();
        report(!open, open ? Gesture::anchorClick : Gesture::anchorKeyPress);
        if (auto *press
            = anchorWidget->findChild<PressIndicator *>(QString(), Qt::FindDirectChildrenOnly)) {
            press->activate();
        }
    });
}

AnchoredOverlay::~AnchoredOverlay()
{
    anchorWidget->removeEventFilter(this);
    setAccessiblePressAction(anchorWidget, {});
}

AnchoredOverlay &AnchoredOverlay::onOpen(GestureHandler handler)
{
    openHandler = std::move(handler);
    return *this;
}

AnchoredOverlay &AnchoredOverlay::onClose(GestureHandler handler)
{
    closeHandler = std::move(handler);
    return *this;
}

AnchoredOverlay &AnchoredOverlay::side(AnchoredOverlaySide side)
{
    sideCase = side;
    configurePanel();
    return *this;
}

AnchoredOverlay &AnchoredOverlay::align(AnchoredOverlayAlign align)
{
    alignCase = align;
    configurePanel();
    return *this;
}

AnchoredOverlay &AnchoredOverlay::anchorOffset(std::optional<double> value)
{
    offset = value;
    configurePanel();
    return *this;
}

AnchoredOverlay &AnchoredOverlay::alignmentOffset(double value)
{
    shift = value;
    configurePanel();
    return *this;
}

AnchoredOverlay &AnchoredOverlay::width(OverlayWidth width)
{
    panel->width(width);
    return *this;
}

AnchoredOverlay &AnchoredOverlay::height(OverlayHeight height)
{
    panel->height(height);
    return *this;
}

AnchoredOverlay &AnchoredOverlay::preventOverflow(bool prevent)
{
    panel->preventOverflow(prevent);
    return *this;
}

double AnchoredOverlay::effectiveAnchorOffset() const
{
    return offset.value_or(themeFor(this).size().overlay.offset);
}

void AnchoredOverlay::configurePanel()
{
    panel->anchor(anchorWidget, sideCase, alignCase, effectiveAnchorOffset(), shift);
    panel->anchorSide(HUI::anchorSide(sideCase));
}

void AnchoredOverlay::sync()
{
    const bool open = openFlag.get();
    anchorWidget->setAccessibleDescription(open ? tr("Expanded") : tr("Collapsed"));
    if (open == !panel->isHidden()) {
        return;
    }
    if (open) {
        configurePanel();
        panel->setOpenedFromKeyboard(std::exchange(keyboardOpening, false));
    }
    panel->setVisible(open);
}

void AnchoredOverlay::report(bool opening, Gesture gesture)
{
    keyboardOpening = opening && gesture == Gesture::anchorKeyPress;
    const GestureHandler &handler = opening ? openHandler : closeHandler;
    if (handler) {
        handler(gesture);
    }
}

bool AnchoredOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != anchorWidget) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A second click soon after the first comes as a double click: it is a click all the same.
    case QEvent::MouseButtonDblClick:
        anchorPressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool click = std::exchange(anchorPressed, false) && mouse->button() == Qt::LeftButton
            && anchorWidget->rect().contains(mouse->position().toPoint());
        // A disabled trigger opens nothing.
        if (click && anchorWidget->isEnabled()) {
            report(!openFlag.get(), Gesture::anchorClick);
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier
            || !anchorWidget->isEnabled()) {
            break;
        }
        const bool open = openFlag.get();
        switch (key->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!open && !key->isAutoRepeat()) {
                report(true, Gesture::anchorKeyPress);
            }
            return true;
        case Qt::Key_Down:
            if (!open) {
                report(true, Gesture::anchorKeyPress);
                return true;
            }
            break;
        case Qt::Key_Up:
            if (!open) {
                report(true, Gesture::anchorKeyPress);
            }
            break;
        default:
            break;
        }
        break;
    }
    case QEvent::KeyRelease: {
        // Pressable activates on the press; its release must not act either.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter) {
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool AnchoredOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        configurePanel();
    }
    return QWidget::event(event);
}

} // namespace HUI
