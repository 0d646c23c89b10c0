#include "HaldenKit/Components/IconButton.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Components/Surface.h"

#include <QPainter>

#include <cmath>

namespace HUI {

IconButton::IconButton(
    QWidget *icon, const QString &ariaLabel, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent)
{
    setAccessibleName(ariaLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    adopt(icon);
    refreshStyle();
}

IconButton::IconButton(const QString &symbolName, const QString &ariaLabel,
    std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent)
{
    setAccessibleName(ariaLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ownIcon = new Icon(symbolName);
    adopt(ownIcon);
    refreshStyle();
}

void IconButton::adopt(QWidget *icon)
{
    iconWidget = icon;
    if (iconWidget) {
        iconWidget->setParent(this);
        iconWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        iconWidget->show();
    }
}

IconButton &IconButton::variant(ButtonVariant variant)
{
    variantCase = variant;
    refreshStyle();
    return *this;
}

IconButton &IconButton::size(ButtonSize size)
{
    sizeCase = size;
    updateGeometry();
    refreshStyle();
    return *this;
}

IconButton &IconButton::circular(bool isCircular)
{
    circle = isCircular;
    update();
    return *this;
}

ButtonColors IconButton::colors() const
{
    return buttonColors(theme(), variantCase, state());
}

QSize IconButton::sizeHint() const
{
    const int side = int(std::ceil(buttonMetrics(theme(), sizeCase).controlHeight));
    return {side, side};
}

void IconButton::refreshStyle()
{
    const ButtonColors c = colors();
    if (ownIcon) {
        ownIcon->foregroundColor(c.foreground);
    }
    applyShadow(this, c.shadow);
    update();
}

void IconButton::resizeEvent(QResizeEvent *)
{
    if (iconWidget) {
        const QSize hint = iconWidget->sizeHint();
        iconWidget->setGeometry(
            QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    }
}

void IconButton::paintEvent(QPaintEvent *)
{
    const ButtonColors c = colors();
    QPainter painter(this);
    const double side = buttonMetrics(theme(), sizeCase).controlHeight;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Surface {c.background, c.border, theme().size().borderWidth.thin,
        theme().size().borderRadius.medium, circle}
        .paint(painter, box);
    paintFocusRing(painter, box, theme().size().borderRadius.medium, circle);
}

} // namespace HUI
