#include "HaldenKit/Theme/RoundedCorner.h"

#include <QPainter>

namespace {

// Qt measures arc angles counter-clockwise on screen; the corners run clockwise, so a quarter
// from `start` degrees (clockwise, y down) is Qt's -start with a sweep of -90.
void quarter(QPainterPath &path, QPointF centre, double r, double start)
{
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -start, -90);
}

} // namespace

QPainterPath RoundedCorner::path(const QRectF &rect) const
{
    const double r = radius;
    const double minX = rect.left(), minY = rect.top(), maxX = rect.right(), maxY = rect.bottom();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (corners.contains(RectCorner::topLeft)) {
        path.moveTo(minX + r, minY);
    } else {
        path.moveTo(minX, minY);
    }
    if (corners.contains(RectCorner::topRight)) {
        path.lineTo(maxX - r, minY);
        quarter(path, {maxX - r, minY + r}, r, -90);
    } else {
        path.lineTo(maxX, minY);
    }
    if (corners.contains(RectCorner::bottomRight)) {
        path.lineTo(maxX, maxY - r);
        quarter(path, {maxX - r, maxY - r}, r, 0);
    } else {
        path.lineTo(maxX, maxY);
    }
    if (corners.contains(RectCorner::bottomLeft)) {
        path.lineTo(minX + r, maxY);
        quarter(path, {minX + r, maxY - r}, r, 90);
    } else {
        path.lineTo(minX, maxY);
    }
    if (corners.contains(RectCorner::topLeft)) {
        path.lineTo(minX, minY + r);
        quarter(path, {minX + r, minY + r}, r, 180);
    } else {
        path.lineTo(minX, minY);
    }
    path.closeSubpath();
    return path;
}

void HUI::cornerRadius(QPainter &painter, const QRectF &rect, double radius, RectCorner corners)
{
    painter.setClipPath(RoundedCorner {radius, corners}.path(rect), Qt::IntersectClip);
}
