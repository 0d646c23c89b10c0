#include "HaldenKit/Components/Pressable.h"

#include <QEvent>

namespace HUI {

Pressable::Pressable(std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , indicator(new PressIndicator(this, std::move(action), [this](bool) { notify(); }))
{
    setAttribute(Qt::WA_Hover);
}

void Pressable::setAction(std::function<void()> action)
{
    indicator->setAction(std::move(action));
}

InteractionState Pressable::state() const
{
    return interactionState(isEnabled(), isPressed(), hovered);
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
