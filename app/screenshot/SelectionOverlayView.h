#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <optional>

class ScreenshotCaptureOverlay;

// The overlay window of one screen: the frozen image of the screen, the selection being dragged
// and its "W × H" label. A frameless, override-redirect window above everything; it never takes
// the focus (the overlay grabs keyboard and mouse instead). View coordinates are the screen's
// points, y down.
class SelectionOverlayView : public QWidget
{
    Q_OBJECT
public:
    // nativeBackground: the frozen picture as an X pixmap (or 0). The X server then shows it
    // the moment the window maps, and the app's own first full paint of the picture can come
    // a moment later, once updatesEnabled is switched back on.
    SelectionOverlayView(QScreen *screen, ScreenshotCaptureOverlay *overlay,
        std::function<void(QRectF)> completion, const QImage &frozenImage,
        quint32 nativeBackground = 0);

    QScreen *overlayScreen() const { return screen; }
    const QImage &frozenImage() const { return frozen; }
    void setFrozenImage(const QImage &image);
    std::optional<QRectF> selectionRect() const { return selection; }
    bool showsNativeBackground() const { return nativeBackground; }

    // The drag, in view coordinates (the overlay routes the pointer to the view under it).
    void pressAt(QPointF point);
    void dragTo(QPointF point);
    void releaseAt();

    // The size label's text and its background, for a selection.
    static QString sizeLabel(const QRectF &selection);
    QRectF labelBackground(const QRectF &selection) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRegion dirtyArea(const std::optional<QRectF> &rect) const;
    void setSelection(std::optional<QRectF> rect);

    QPointer<QScreen> screen;
    QPointer<ScreenshotCaptureOverlay> overlay;
    std::function<void(QRectF)> completion;
    QImage frozen;
    std::optional<QPointF> startPoint;
    std::optional<QRectF> selection;
    bool nativeBackground = false;
};
