/*
 * Fills a shape and strokes its outline within the same rectangle, then restores the painter's
 * state; an invalid rectangle yields an empty path, so nothing is drawn.
 */
#include "HaldenKit/Components/Surface.h"

#include <QPainter>
#include <QPainterPath>

namespace HUI {

namespace {

QPainterPath shapeFor(const QRectF &rect, double radius, bool ellipse)
{
    QPainterPath path;
    if (!rect.isValid()) {
        // Nothing to fill, and a corner radius has no room to fit.
        return path;
    }
    if (ellipse) {
        path.addEllipse(rect);
    } else {
        // The lower bound matters for outlines: radius 0 with a border of 2 arrives here as -1.
        const double r = qBound(0.0, radius, qMin(rect.width(), rect.height()) / 2);
        path.addRoundedRect(rect, r, r);
    }
    return path;
}

} // namespace

void Surface::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!fill.isClear() && fill.alpha() > 0) {
        painter.fillPath(shapeFor(rect, radius, ellipse), fill.toQColor());
    }
    if (borderWidth > 0 && !border.isClear() && border.alpha() > 0) {
        const double inset = borderWidth / 2;
        const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(border.toQColor(), borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The stroke's centre line lies inset from the edge, so its radius shrinks equally: 6
        // becomes 5 for a border of 2.
        painter.drawPath(shapeFor(inner, radius - inset, ellipse));
    }
    painter.restore();
}

} // namespace HUI
