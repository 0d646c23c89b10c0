#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Text of annotations at any size in image points. Fonts are laid out once at a reference pixel
// size and scaled, so measuring does not depend on the screen's or the image's dots per inch and
// sizes need not be whole numbers. Main thread only.
namespace AnnotationText {
// The medium-weight UI font of text annotations, at the reference size.
const QFont &textFont();
// The bold font of marker numbers, at the reference size.
const QFont &markerFont();
// Size of the text (lines break only at newlines) when set at `size` points.
QSizeF measure(const QString &text, const QFont &font, qreal size);
// Draws the text upright into box, given in the painter's y-up image space (box's minimum
// corner is its lower-left corner).
void drawUpright(QPainter &painter, const QString &text, const QFont &font, qreal size,
    const QColor &color, const QRectF &box);
} // namespace AnnotationText
