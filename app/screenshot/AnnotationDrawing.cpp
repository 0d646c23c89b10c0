/*
 * Draws each kind of annotation with the painter it is given, in that painter's coordinates.
 * Freehand and highlighter strokes share one polyline helper, while text and marker numbers go
 * through AnnotationText, which turns the glyphs upright in the y-up image space. Methods that
 * change the pen or brush here save and restore the painter, so annotations can be drawn one after
 * another without affecting each other.
 */
#include "app/screenshot/Annotation.h"
#include "app/screenshot/AnnotationText.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
QColor withAlpha(QColor color, qreal alpha)
{
    // Replaces the colour's own alpha instead of multiplying it: a half-transparent colour passed
    // with 0.4 comes out at 0.4, not 0.2.
    color.setAlphaF(float(alpha));
    return color;
}

QPen strokePen(const QColor &color, qreal width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(color, width, Qt::SolidLine, cap, join);
    return pen;
}

void strokePolyline(
    QPainter &painter, const std::vector<QPointF> &points, const QColor &color, qreal width)
{
    // A single point has no segment to stroke, so a click without movement leaves no mark.
    if (points.size() < 2) {
        return;
    }
    // One path, stroked once, keeps a translucent highlighter even where it crosses itself;
    // separate segments would darken at each joint.
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    painter.save();
    painter.setPen(strokePen(color, width, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
} // namespace

void ArrowAnnotation::draw(QPainter &painter) const
{
    painter.save();
    painter.setPen(strokePen(color, strokeWidth, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(startPoint, endPoint);
    // The two head strokes run back from the tip, 15 units long and 30° to either side of the
    // shaft, whatever the stroke width. From (0, 0) to (100, 0) the angle is 0 and they end near
    // (87, 7.5) and (87, -7.5).
    const qreal angle = std::atan2(endPoint.y() - startPoint.y(), endPoint.x() - startPoint.x());
    const qreal head = 15;
    QPainterPath heads(endPoint);
    heads.lineTo(
        endPoint - QPointF(head * std::cos(angle - M_PI / 6), head * std::sin(angle - M_PI / 6)));
    heads.moveTo(endPoint);
    heads.lineTo(
        endPoint - QPointF(head * std::cos(angle + M_PI / 6), head * std::sin(angle + M_PI / 6)));
    painter.drawPath(heads);
    painter.restore();
}

void LineAnnotation::draw(QPainter &painter) const
{
    painter.save();
    painter.setPen(strokePen(color, strokeWidth, Qt::RoundCap, Qt::MiterJoin));
    painter.drawLine(startPoint, endPoint);
    painter.restore();
}

void RectangleAnnotation::draw(QPainter &painter) const
{
    painter.save();
    if (filled) {
        // Filled before the outline so the tint stays under it. Normalizing allows for a rectangle
        // dragged leftward or against the y axis, whose width or height is negative.
        painter.fillRect(rect.normalized(), withAlpha(color, 0.3));
    }
    painter.setPen(strokePen(color, strokeWidth, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.normalized());
    painter.restore();
}

void BlurAnnotation::draw(QPainter &painter) const
{
    painter.save();
    // Only a faint grey tint marks the area; no pixels are blurred here.
    painter.fillRect(rect.normalized(), withAlpha(QColor::fromRgbF(0.557f, 0.557f, 0.576f), 0.2));
    painter.restore();
}

void DrawPathAnnotation::draw(QPainter &painter) const
{
    strokePolyline(painter, points, color, strokeWidth);
}

void HighlighterAnnotation::draw(QPainter &painter) const
{
    strokePolyline(painter, points, withAlpha(color, 0.4), strokeWidth);
}

QSizeF TextAnnotation::textSize() const
{
    return AnnotationText::measure(text, AnnotationText::textFont(), fontSize);
}

void TextAnnotation::draw(QPainter &painter) const
{
    AnnotationText::drawUpright(
        painter, text, AnnotationText::textFont(), fontSize, color, bounds());
}

void NumberedMarkerAnnotation::draw(QPainter &painter) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(bounds());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(bounds());
    const QString label = QString::number(number);
    const qreal labelSize = 18;
    const QSizeF size = AnnotationText::measure(label, AnnotationText::markerFont(), labelSize);
    // The text is laid out from the box's top left corner, so the box must be exactly the measured
    // size to centre the number. A 10 × 22 label centred on (50, 50) gets a box starting at (45,
    // 39).
    const QRectF box(center.x() - size.width() * 0.5, center.y() - size.height() * 0.5,
        size.width(), size.height());
    AnnotationText::drawUpright(
        painter, label, AnnotationText::markerFont(), labelSize, Qt::white, box);
    painter.restore();
}
