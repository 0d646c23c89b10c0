#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <variant>
#include <vector>

class QPainter;

// What can be drawn on a screenshot. Geometry is in points of the captured image, origin at its
// lower-left corner, y growing upward; draw() paints into a painter whose user space is already
// that image space (the caller flips once), and turns text upright itself.

struct AnnotationBase
{
    QUuid id = QUuid::createUuid();
    QColor color;
    qreal strokeWidth = 0;
};

struct NumberedMarkerAnnotation : AnnotationBase
{
    QPointF center;
    int number = 1;
    qreal radius = 20;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct TextAnnotation : AnnotationBase
{
    QString text;
    // Lower-left corner of the text's box.
    QPointF position;
    qreal fontSize = 24;

    // The measured size of the text in its font (lines break only at newlines).
    QSizeF textSize() const;
    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct ArrowAnnotation : AnnotationBase
{
    QPointF startPoint;
    QPointF endPoint;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct LineAnnotation : AnnotationBase
{
    QPointF startPoint;
    QPointF endPoint;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct RectangleAnnotation : AnnotationBase
{
    QRectF rect;
    bool filled = false;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct DrawPathAnnotation : AnnotationBase
{
    std::vector<QPointF> points;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct HighlighterAnnotation : AnnotationBase
{
    std::vector<QPointF> points;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;
};

struct BlurAnnotation : AnnotationBase
{
    QRectF rect;

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    // A placeholder only: the canvas and the export blur the capture instead.
    void draw(QPainter &painter) const;
};

// One annotation of any kind, held by value.
class Annotation
{
public:
    using Value
        = std::variant<NumberedMarkerAnnotation, TextAnnotation, ArrowAnnotation, LineAnnotation,
            RectangleAnnotation, DrawPathAnnotation, HighlighterAnnotation, BlurAnnotation>;

    template<class T>
    Annotation(T annotation) : value(std::move(annotation))
    {
    }

    QUuid id() const;
    QColor color() const;
    void setColor(const QColor &color);
    qreal strokeWidth() const;
    void setStrokeWidth(qreal width);

    QRectF bounds() const;
    bool contains(QPointF point) const;
    void move(QSizeF offset);
    void resize(const QRectF &rect);
    void draw(QPainter &painter) const;

    template<class T>
    T *as()
    {
        return std::get_if<T>(&value);
    }
    template<class T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }

    Value value;

private:
    const AnnotationBase &base() const;
    AnnotationBase &base();
};

namespace AnnotationGeometry {
// Distance from p to the segment a–b (to a when the segment has no length).
qreal segmentDistance(QPointF p, QPointF a, QPointF b);
// Maps a point of box `from` linearly into box `to`.
QPointF mapLinearly(QPointF point, const QRectF &from, const QRectF &to);
// Minimum edges inside, maximum edges outside; the rectangle is standardised first.
bool rectContains(const QRectF &rect, QPointF point);
} // namespace AnnotationGeometry
