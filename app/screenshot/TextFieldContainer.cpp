/*
 * Lays out the inline text editor's frame and resizes it by its handles. The stored frames are
 * y-up, and applyGeometry() is where they become y-down widget geometry. A press records which
 * handle was hit and the starting sizes, moves recompute the frames from those starting values,
 * and the release clears the drag state. Painting works in plain widget coordinates, so the same
 * corner has a different name there than in hit testing.
 */
#include "app/screenshot/TextFieldContainer.h"

#include "app/screenshot/AnnotationTextView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QRectF hitSquare(QPointF centre)
{
    return {centre.x() - 8, centre.y() - 8, 16, 16};
}

// A y-up rectangle inside a box of the given height, as widget geometry.
QRect downRect(const QRectF &up, qreal height)
{
    // In a box 600 high, a rectangle with y 100 and height 40 gets the top 600 - 100 - 40 = 460.
    return QRectF(up.x(), height - up.y() - up.height(), up.width(), up.height()).toRect();
}
} // namespace

TextFieldContainer::TextFieldContainer(AnnotationTextView *textView, const QColor &borderColor,
    std::optional<TextAnnotation> editingAnnotation, QWidget *canvas)
    : QWidget(canvas), view(textView), border(borderColor), editing(std::move(editingAnnotation))
{
    setObjectName(QStringLiteral("TextFieldContainer"));
    view->setParent(this);
    const QRectF textGeometry = view->geometry();
    // The text sits 4 points in from each side: a 200 × 30 view gives a 208 × 38 frame. That is
    // where the 8 subtracted while resizing comes from. Nothing is positioned until
    // applyGeometry() runs.
    textFrame = QRectF(4, 4, textGeometry.width(), textGeometry.height());
    frame = QRectF(0, 0, textGeometry.width() + 8, textGeometry.height() + 8);
}

void TextFieldContainer::setBorderColor(const QColor &color)
{
    border = color;
    update();
}

void TextFieldContainer::setFrameUp(const QRectF &value)
{
    frame = value;
    applyGeometry();
}

void TextFieldContainer::setTextFrameUp(const QRectF &value)
{
    textFrame = value;
    applyGeometry();
}

void TextFieldContainer::applyGeometry()
{
    if (parentWidget()) {
        setGeometry(downRect(frame, parentWidget()->height()));
    }
    // The text frame is flipped within this editor's own height, so frame must be up to date
    // first.
    view->setGeometry(downRect(textFrame, frame.height()));
    update();
}

QPointF TextFieldContainer::upPoint(QPointF widgetPoint) const
{
    return {widgetPoint.x(), frame.height() - widgetPoint.y()};
}

void TextFieldContainer::setTextWidth(qreal width)
{
    // Stores the width without applying it; the caller follows with applyGeometry().
    textFrame.setWidth(width);
}

void TextFieldContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF f = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(border, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(f, 4, 4);
    painter.setPen(Qt::NoPen);
    for (const QPointF centre :
        {QPointF(f.left(), f.center().y()), QPointF(f.right(), f.center().y())}) {
        painter.setBrush(border);
        painter.drawEllipse(centre, 6, 6);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 5, 5);
    }
    // Widget coordinates run downward, so bottomRight() is the visible lower-right corner.
    const QPointF corner = f.bottomRight();
    painter.fillRect(QRectF(corner.x() - 6, corner.y() - 6, 12, 12), border);
    painter.fillRect(QRectF(corner.x() - 5, corner.y() - 5, 10, 10), Qt::white);
}

void TextFieldContainer::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = upPoint(event->position());
    dragStartPoint = p;
    const QRectF f = QRectF(0, 0, frame.width(), frame.height()).adjusted(4, 4, -4, -4);
    // The 16-point hit squares are larger than the drawn handles and can overlap in a low editor,
    // so the order decides. At height 38, the right handle covers y 11 to 27 and the corner -4 to
    // 12; a press at y 11.5 takes the right handle.
    if (hitSquare(QPointF(f.left(), f.center().y())).contains(p)) {
        isDraggingLeftHandle = true;
        initialWidth = frame.width();
    } else if (hitSquare(QPointF(f.right(), f.center().y())).contains(p)) {
        isDraggingRightHandle = true;
        // f is y-up here, so its top(), the smallest y, is the visible lower edge.
        initialWidth = frame.width();
    } else if (hitSquare(QPointF(f.right(), f.top())).contains(p)) {
        isDraggingBottomHandle = true;
        const QPointF global = event->globalPosition();
        // Global coordinates, with y negated to point up: this drag changes the editor's height,
        // which upPoint() depends on, so local points would shift under the pointer.
        dragStartPointInWindow = QPointF(global.x(), -global.y());
        initialWidth = frame.width();
        initialHeight = frame.height();
        initialOriginY = frame.y();
        initialFontSize = view->fontPixelSize();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void TextFieldContainer::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragStartPoint) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const qreal dx = upPoint(event->position()).x() - dragStartPoint->x();
    if (isDraggingLeftHandle || isDraggingRightHandle) {
        // The origin stays: the left handle too widens the editor on its right side.
        const qreal g = std::max(initialWidth + (isDraggingLeftHandle ? -dx : dx), 100.0);
        setTextWidth(g - 8);
        frame.setWidth(g);
        applyGeometry();
    } else if (isDraggingBottomHandle && dragStartPointInWindow) {
        const QPointF global = event->globalPosition();
        const QPointF travel = QPointF(global.x(), -global.y()) - *dragStartPointInWindow;
        const qreal g = std::max(initialWidth + travel.x(), 100.0);
        const qreal m = std::max(initialHeight - travel.y(), 40.0);
        // Font size follows the mean of the two growth factors. From 200 × 40 at size 16, pulling
        // 100 right and 20 down gives 300 × 60, a factor of 1.5 and size 24. With an origin y of
        // 300 the new one is 280, so the top stays at 340.
        const qreal size = std::clamp(
            initialFontSize * ((g / initialWidth + m / initialHeight) * 0.5), 12.0, 200.0);
        view->setFontPixelSize(size);
        textFrame.setSize(QSizeF(g - 8, m - 8));
        // The top edge stays put while the editor grows downward.
        frame = QRectF(frame.x(), initialOriginY - (m - initialHeight), g, m);
        applyGeometry();
    } else {
        QWidget::mouseMoveEvent(event);
    }
}

void TextFieldContainer::mouseReleaseEvent(QMouseEvent *event)
{
    isDraggingLeftHandle = isDraggingRightHandle = isDraggingBottomHandle = false;
    dragStartPoint.reset();
    dragStartPointInWindow.reset();
    QWidget::mouseReleaseEvent(event);
}
