#include "HaldenKit/Components/Pressable.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Surface.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace HUI {

Pressable::Pressable(std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , indicator(new PressIndicator(this, std::move(action), [this](bool) { notify(); }))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // A screen reader announces it as a button unless the control says what else it is.
    setPressableAccessibleRole(this);
}

void Pressable::setAction(std::function<void()> action)
{
    indicator->setAction(std::move(action));
}

InteractionState Pressable::state() const
{
    return interactionState(isEnabled(), isPressed(), hovered);
}

void Pressable::paintFocusRing(
    QPainter &painter, const QRectF &shape, double radius, bool ellipse) const
{
    if (!focusRing) {
        return;
    }
    const auto &outline = theme().size().outline.focus;
    painter.save();
    Surface {Color::clear(), theme().borderColor.accent.emphasis, outline.width, radius, ellipse}
        .paint(painter, shape);
    painter.restore();
}

void Pressable::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat()
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        indicator->activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Pressable::focusInEvent(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        focusRing = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // The window came back: the ring returns only if the keyboard had put the focus here.
        focusRing = ringBeforeDeactivation;
        break;
    default:
        focusRing = false;
        break;
    }
    ringBeforeDeactivation = false;
    notify();
    QWidget::focusInEvent(event);
}

void Pressable::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    ringBeforeDeactivation
        = focusRing && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
    focusRing = false;
    notify();
    QWidget::focusOutEvent(event);
}

void Pressable::enterEvent(QEnterEvent *event)
{
    hovered = true;
    notify();
    QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent *event)
{
    hovered = false;
    notify();
    QWidget::leaveEvent(event);
}

void Pressable::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        notify();
    }
    QWidget::changeEvent(event);
}

void Pressable::themeChanged()
{
    notify();
}

void Pressable::notify()
{
    refreshStyle();
    emit stateChanged();
}

} // namespace HUI
