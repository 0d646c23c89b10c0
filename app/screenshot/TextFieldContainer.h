#pragma once

#include "app/screenshot/Annotation.h"

#include <QWidget>

#include <optional>

class AnnotationTextView;

// The inline text editor's frame on the canvas: a coloured border around the text view with
// three handles. The side handles change the width (only the wrapping), the lower-right corner
// changes width, height and font size together. Frames are kept y-up (origin at the lower-left
// corner) like the canvas, and applied to the widget geometry from there.
class TextFieldContainer : public QWidget
{
    Q_OBJECT
public:
    TextFieldContainer(AnnotationTextView *textView, const QColor &borderColor,
        std::optional<TextAnnotation> editingAnnotation, QWidget *canvas);

    AnnotationTextView *textView() const { return view; }
    const std::optional<TextAnnotation> &editingAnnotation() const { return editing; }
    QColor borderColor() const { return border; }
    void setBorderColor(const QColor &color);

    // Own frame in the canvas's y-up space.
    QRectF frameUp() const { return frame; }
    void setFrameUp(const QRectF &value);
    // The text view's frame in this editor's y-up space.
    QRectF textFrameUp() const { return textFrame; }
    void setTextFrameUp(const QRectF &value);
    // Re-applies both frames, e.g. after the canvas changed height.
    void applyGeometry();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF upPoint(QPointF widgetPoint) const;
    void setTextWidth(qreal width);

    AnnotationTextView *view;
    QColor border;
    std::optional<TextAnnotation> editing;
    QRectF frame;
    QRectF textFrame;

    bool isDraggingLeftHandle = false;
    bool isDraggingRightHandle = false;
    bool isDraggingBottomHandle = false;
    std::optional<QPointF> dragStartPoint;
    std::optional<QPointF> dragStartPointInWindow;
    qreal initialWidth = 0;
    qreal initialHeight = 0;
    qreal initialOriginY = 0;
    qreal initialFontSize = 0;
};
