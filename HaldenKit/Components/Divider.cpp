/*
 * Draws a thin themed line that stretches along one axis and keeps a fixed size across it.
 */
#include "HaldenKit/Components/Divider.h"

#include <QPainter>

#include <cmath>

namespace HUI {

Divider::Divider(Orientation orientation, QWidget *parent)
    : QWidget(parent), ThemeClient(this), axis(orientation)
{
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyPolicy();
}

double Divider::thickness() const
{
    return theme().size().borderWidth.thin;
}

QSize Divider::sizeHint() const
{
    // Rounded up to whole pixels and at least 1, so a thickness of 1.5 reserves 2 and the line is
    // not cut off. The zero length leaves the extent to the Expanding policy.
    const int side = qMax(1, int(std::ceil(thickness())));
    return axis == Orientation::horizontal ? QSize(0, side) : QSize(side, 0);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double side = thickness();
    // Centred across the axis when the layout gives more room than the thickness.
    const QRectF line = axis == Orientation::horizontal
        ? QRectF(0, (height() - side) / 2, width(), side)
        : QRectF((width() - side) / 2, 0, side, height());
    painter.fillRect(line, theme().borderColor.default_.toQColor());
}

void Divider::themeChanged()
{
    // The thickness may have changed, and updateGeometry() in there makes the layout ask for the
    // size again.
    applyPolicy();
}

void Divider::applyPolicy()
{
    setSizePolicy(axis == Orientation::horizontal
            ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
            : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
    updateGeometry();
}

} // namespace HUI
