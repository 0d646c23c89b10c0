#pragma once

#include "app/screenshot/Annotation.h"
#include "app/screenshot/AnnotationTool.h"
#include "app/screenshot/TextFieldContainer.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AnnotationTextView;
class QNativeGestureEvent;
class ScreenshotSession;

// The drawing surface of the editor: the capture at the session's zoom, shifted by the pan
// offset, with every annotation over it; turns mouse, wheel and pinch input into annotations,
// selections, moves, resizes and zooms. Geometry is worked out in a y-up view space
// (vy = height − y), the same orientation as image coordinates. State that outlives a gesture
// lives in the session; the canvas keeps only gesture state, the pan and the open text editor.
class AnnotationCanvasView : public QWidget
{
    Q_OBJECT
public:
    explicit AnnotationCanvasView(ScreenshotSession *session, QWidget *parent = nullptr);
    ~AnnotationCanvasView() override;

    ScreenshotSession *manager() const;
    // Filled under the capture; clear by default.
    void setBackgroundColor(const QColor &color);

    // --- coordinates, y-up view space ---------------------------------------------------------
    QRectF imageRect() const;
    QPointF imagePoint(QPointF viewPoint) const;
    QPointF viewPoint(QPointF imagePoint) const;
    // Between widget coordinates (y down) and the y-up view space.
    QPointF viewFromWidget(QPointF widgetPoint) const;
    QRectF widgetRect(const QRectF &viewRect) const;
    QPointF panOffset() const { return pan; }

    const std::optional<Annotation> &currentAnnotation() const { return current; }

    // --- inline text --------------------------------------------------------------------------
    void handleTextToolClick(QPointF viewPoint);
    void showTextField(const std::optional<TextAnnotation> &annotation, QPointF viewPoint);
    // Commits the open editor's text (a new text or an edit, both undoable) and closes it.
    void finishTextEditing();
    void updateTextFieldColor(const QColor &color);
    TextFieldContainer *textField() const { return editor; }

    // The whole canvas as a full repaint draws it, for comparing with what partial updates
    // left on screen.
    QImage renderFull();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    qreal zoom() const;
    void sessionChanged();
    void invalidate();
    void setZoom(qreal value);

    void paintScene(QPainter &painter, bool withCurrent);
    void paintImage(QPainter &painter);
    // The widget pixels the capture paints over whole, whatever lies under them.
    QRect coveredByCapture() const;
    void paintBlur(QPainter &painter, const BlurAnnotation &blur);
    void paintSelection(QPainter &painter, const Annotation &annotation) const;
    void ensureLayer();
    std::optional<QUuid> editedId() const;
    // The widget area the current annotation covers, with room for its stroke and arrow head.
    QRect currentDirtyRect() const;

    void handleHandMouseDown(QPointF p);
    void beginAnnotation(AnnotationTool tool, QPointF p);
    void placeNumberedMarker(QPointF p);
    void updateCurrentAnnotation(QPointF p);
    void moveSelectedAnnotation(QPointF p);
    void resizeSelectedAnnotation(QPointF p);
    void commitCurrentAnnotation();
    void updateCursor(std::optional<QPointF> p);
    void textDidChange();
    void layoutTextField();

    QPointer<ScreenshotSession> session;
    std::optional<Annotation> current;
    std::optional<QPointF> dragStartPoint;
    bool isDraggingAnnotation = false;
    std::optional<ResizeHandle> resizeHandle;
    std::optional<QRectF> resizeInitialBounds;
    std::optional<QPointF> resizeMouseOffset;
    QPointer<TextFieldContainer> editor;
    std::optional<QColor> lastTextFieldColor;
    QPointF pan;
    QColor background = Qt::transparent;

    // Everything but the annotation being drawn; valid until the session, the size, the zoom
    // or the pan change.
    QPixmap layer;
    bool layerValid = false;
    // The capture scaled to the zoom, while that stays a sensible size.
    QPixmap scaledCapture;
    qint64 scaledKey = 0;
    qreal scaledZoom = 0;
    // Blurred pixels per annotation and pixel region of the capture.
    struct BlurEntry
    {
        QRect region;
        QImage pixels;
    };
    QHash<QUuid, BlurEntry> blurCache;
};
