/*
 * Computes the geometry of screenshot annotations: the bounding box, hit test, move and resize of
 * each shape, with shared helpers for lines and point paths. Shapes made of points resize by
 * mapping every point linearly from the current bounds to the requested rectangle, so those bounds
 * must be taken before a point changes. Annotation, at the end, forwards each call through
 * std::visit to the shape its variant holds and reaches the id, colour and stroke width through
 * the common base.
 */
#include "app/screenshot/Annotation.h"

#include <QtMath>

#include <algorithm>

namespace {
QPointF shifted(QPointF point, QSizeF offset)
{
    return {point.x() + offset.width(), point.y() + offset.height()};
}

QRectF lineBounds(QPointF start, QPointF end, qreal w)
{
    // Pads the box by w on every side: from (10, 10) to (30, 20) with w of 2 it starts at (8, 8)
    // and measures 24 by 14.
    const qreal x = std::min(start.x(), end.x()) - w;
    const qreal y = std::min(start.y(), end.y()) - w;
    return {x, y, std::abs(end.x() - start.x()) + 2 * w, std::abs(end.y() - start.y()) + 2 * w};
}

QRectF pathBounds(const std::vector<QPointF> &points, qreal w)
{
    // An empty path has no first point to start from, so its bounds are a null rectangle.
    if (points.empty()) {
        return {};
    }
    qreal minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return {minX - w, minY - w, maxX - minX + 2 * w, maxY - minY + 2 * w};
}

bool pathContains(const std::vector<QPointF> &points, qreal w, QPointF point)
{
    // Writing i + 1 on the left avoids size() - 1, which would wrap around for an empty path. With
    // fewer than two points there is no segment, so nothing is hit.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (AnnotationGeometry::segmentDistance(point, points[i], points[i + 1]) < w + 5) {
            return true;
        }
    }
    return false;
}

void resizePath(std::vector<QPointF> &points, const QRectF &from, const QRectF &to)
{
    // mapLinearly divides by both sides, so a flat or empty source leaves the points as they are.
    // The negated form also catches NaN.
    if (!(from.width() > 0 && from.height() > 0)) {
        return;
    }
    for (QPointF &p : points) {
        p = AnnotationGeometry::mapLinearly(p, from, to);
    }
}

// Grows (or, with a negative amount, shrinks) a standardised rectangle on every side; a
// rectangle shrunk past nothing is null and contains no point.
QRectF insetBy(const QRectF &rect, qreal amount)
{
    const QRectF r = rect.normalized();
    // Without this check the rectangle would turn inside out, and rectContains, which normalises
    // its input, would take it for a real area.
    if (r.width() - 2 * amount < 0 || r.height() - 2 * amount < 0) {
        return {};
    }
    return r.adjusted(amount, amount, -amount, -amount);
}
} // namespace

qreal AnnotationGeometry::segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const qreal lengthSquared = QPointF::dotProduct(ab, ab);
    // Both ends coincide, so the distance to that point is the answer and the division below is
    // avoided.
    if (lengthSquared == 0) {
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    }
    // The clamp keeps the nearest point on the segment. From (0, 0) to (10, 0), the point (13, 4)
    // gives 1.3, clamped to 1, so it is measured from (10, 0) and lies 5 away.
    const qreal t = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

QPointF AnnotationGeometry::mapLinearly(QPointF point, const QRectF &from, const QRectF &to)
{
    // Needs a source with nonzero width and height. Mapping x from 0..10 to 100..120 takes 5 to
    // 110.
    return {to.x() + (to.width() / from.width()) * (point.x() - from.x()),
        to.y() + (to.height() / from.height()) * (point.y() - from.y())};
}

bool AnnotationGeometry::rectContains(const QRectF &rect, QPointF point)
{
    if (rect.isNull()) {
        return false;
    }
    const QRectF r = rect.normalized();
    // The left and top edges belong to the rectangle, the right and bottom ones do not: in 0..10,
    // 0 is inside and 10 is outside.
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
        && point.y() < r.bottom();
}

// --- arrow -------------------------------------------------------------------------------------

QRectF ArrowAnnotation::bounds() const
{
    const qreal w = strokeWidth;
    const qreal x = std::min(startPoint.x(), endPoint.x()) - w;
    const qreal y = std::min(startPoint.y(), endPoint.y()) - w;
    // Room for the head on the maximum sides only.
    return {x, y, std::max(startPoint.x(), endPoint.x()) + w + 20 - x,
        std::max(startPoint.y(), endPoint.y()) + w + 20 - y};
}

bool ArrowAnnotation::contains(QPointF point) const
{
    // Measures to the line between the two points, not to the head. With a stroke of 3, anything
    // closer than 8 hits.
    return AnnotationGeometry::segmentDistance(point, startPoint, endPoint) < strokeWidth + 5;
}

void ArrowAnnotation::move(QSizeF offset)
{
    startPoint = shifted(startPoint, offset);
    endPoint = shifted(endPoint, offset);
}

void ArrowAnnotation::resize(const QRectF &rect)
{
    // Taken once up front, because bounds() follows the points and would shift after the first
    // assignment.
    const QRectF from = bounds();
    startPoint = AnnotationGeometry::mapLinearly(startPoint, from, rect);
    endPoint = AnnotationGeometry::mapLinearly(endPoint, from, rect);
}

// --- line --------------------------------------------------------------------------------------

QRectF LineAnnotation::bounds() const
{
    return lineBounds(startPoint, endPoint, strokeWidth);
}

bool LineAnnotation::contains(QPointF point) const
{
    return AnnotationGeometry::segmentDistance(point, startPoint, endPoint) < strokeWidth + 5;
}

void LineAnnotation::move(QSizeF offset)
{
    startPoint = shifted(startPoint, offset);
    endPoint = shifted(endPoint, offset);
}

void LineAnnotation::resize(const QRectF &rect)
{
    // The padding in the bounds is scaled along with the points, but the stroke is not. With a
    // stroke of 2, a line from (2, 2) to (12, 12) resized from 14 by 14 to 28 by 28 at the origin
    // ends at (4, 4) and (24, 24), whose bounds measure 24 by 24.
    const QRectF from = bounds();
    startPoint = AnnotationGeometry::mapLinearly(startPoint, from, rect);
    endPoint = AnnotationGeometry::mapLinearly(endPoint, from, rect);
}

// --- rectangle ---------------------------------------------------------------------------------

QRectF RectangleAnnotation::bounds() const
{
    return insetBy(rect, -strokeWidth);
}

bool RectangleAnnotation::contains(QPointF point) const
{
    if (filled) {
        return AnnotationGeometry::rectContains(rect, point);
    }
    // An outline is hit within the band on either side of its edge. With a stroke of 2 the band is
    // 5, so a 100 by 100 rectangle reacts 3 inside its edge but not at its centre. If a side is
    // shorter than two bands, the inner rectangle is null and the whole inside hits.
    const qreal band = strokeWidth + 3;
    return AnnotationGeometry::rectContains(insetBy(rect, -band), point)
        && !AnnotationGeometry::rectContains(insetBy(rect, band), point);
}

void RectangleAnnotation::move(QSizeF offset)
{
    rect.translate(offset.width(), offset.height());
}

void RectangleAnnotation::resize(const QRectF &newRect)
{
    // Stored as given, even with negative sides; bounds and contains normalise it when they use
    // it.
    rect = newRect;
}

// --- blur --------------------------------------------------------------------------------------

QRectF BlurAnnotation::bounds() const
{
    return rect;
}

bool BlurAnnotation::contains(QPointF point) const
{
    return AnnotationGeometry::rectContains(rect, point);
}

void BlurAnnotation::move(QSizeF offset)
{
    rect.translate(offset.width(), offset.height());
}

void BlurAnnotation::resize(const QRectF &newRect)
{
    rect = newRect;
}

// --- freehand path and highlighter ---------------------------------------------------------------

QRectF DrawPathAnnotation::bounds() const
{
    return pathBounds(points, strokeWidth);
}

bool DrawPathAnnotation::contains(QPointF point) const
{
    return pathContains(points, strokeWidth, point);
}

void DrawPathAnnotation::move(QSizeF offset)
{
    for (QPointF &p : points) {
        p = shifted(p, offset);
    }
}

void DrawPathAnnotation::resize(const QRectF &rect)
{
    // The bounds are computed before the call, so they stay fixed while the points change.
    resizePath(points, bounds(), rect);
}

QRectF HighlighterAnnotation::bounds() const
{
    return pathBounds(points, strokeWidth);
}

bool HighlighterAnnotation::contains(QPointF point) const
{
    return pathContains(points, strokeWidth, point);
}

void HighlighterAnnotation::move(QSizeF offset)
{
    for (QPointF &p : points) {
        p = shifted(p, offset);
    }
}

void HighlighterAnnotation::resize(const QRectF &rect)
{
    resizePath(points, bounds(), rect);
}

// --- text --------------------------------------------------------------------------------------

QRectF TextAnnotation::bounds() const
{
    return {position, textSize()};
}

bool TextAnnotation::contains(QPointF point) const
{
    return AnnotationGeometry::rectContains(bounds(), point);
}

void TextAnnotation::move(QSizeF offset)
{
    position = shifted(position, offset);
}

void TextAnnotation::resize(const QRectF &rect)
{
    // Only the height sets the new font size; the rectangle's width is ignored. Going from a
    // height of 20 to 30 turns size 16 into 24. With no height the size stays and only the
    // position changes.
    const qreal height = bounds().height();
    if (height > 0) {
        fontSize *= rect.height() / height;
    }
    position = rect.topLeft();
}

// --- numbered marker ---------------------------------------------------------------------------

QRectF NumberedMarkerAnnotation::bounds() const
{
    return {center.x() - radius, center.y() - radius, 2 * radius, 2 * radius};
}

bool NumberedMarkerAnnotation::contains(QPointF point) const
{
    return std::hypot(point.x() - center.x(), point.y() - center.y()) <= radius;
}

void NumberedMarkerAnnotation::move(QSizeF offset)
{
    center = shifted(center, offset);
}

void NumberedMarkerAnnotation::resize(const QRectF &rect)
{
    const QRectF r = rect.normalized();
    center = r.center();
    // The shorter side decides, so the marker stays a circle: 40 by 20 gives a radius of 10 around
    // the centre. Normalising first keeps the radius from going negative.
    radius = std::min(r.width(), r.height()) / 2;
}

// --- any annotation ----------------------------------------------------------------------------

const AnnotationBase &Annotation::base() const
{
    // The explicit return type gives all alternatives the same result type, as std::visit
    // requires, and returns a reference to the stored shape instead of a copy.
    return std::visit([](const auto &a) -> const AnnotationBase & { return a; }, value);
}

AnnotationBase &Annotation::base()
{
    return std::visit([](auto &a) -> AnnotationBase & { return a; }, value);
}

QUuid Annotation::id() const
{
    return base().id;
}

QColor Annotation::color() const
{
    return base().color;
}

void Annotation::setColor(const QColor &color)
{
    base().color = color;
}

qreal Annotation::strokeWidth() const
{
    return base().strokeWidth;
}

void Annotation::setStrokeWidth(qreal width)
{
    base().strokeWidth = width;
}

QRectF Annotation::bounds() const
{
    // Here and in the calls below, the concrete shape's own function runs, so a type added to the
    // variant must offer bounds, contains, move, resize and draw or the code will not compile.
    return std::visit([](const auto &a) { return a.bounds(); }, value);
}

bool Annotation::contains(QPointF point) const
{
    return std::visit([point](const auto &a) { return a.contains(point); }, value);
}

void Annotation::move(QSizeF offset)
{
    std::visit([offset](auto &a) { a.move(offset); }, value);
}

void Annotation::resize(const QRectF &rect)
{
    std::visit([&rect](auto &a) { a.resize(rect); }, value);
}

void Annotation::draw(QPainter &painter) const
{
    std::visit([&painter](const auto &a) { a.draw(painter); }, value);
}
