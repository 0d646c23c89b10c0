/*
 * Draws one screen's part of the capture overlay and turns a drag into a selection rectangle.
 * Mouse events aren't handled where they arrive: they go to the overlay in global coordinates, and
 * the drag comes back through pressAt(), dragTo() and releaseAt() in view coordinates. These
 * change the selection through setSelection(), which works out the smallest useful repaint for
 * paintEvent(). The picture comes from the frozen image, from an X background pixmap until that
 * image is set, or from the live screen showing through.
 */
#include "app/screenshot/SelectionOverlayView.h"

#include "app/screenshot/ScreenshotCaptureOverlay.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <xcb/xcb.h>

namespace {
QFont labelFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

const QColor systemBlue(0, 122, 255);
} // namespace

SelectionOverlayView::SelectionOverlayView(QScreen *screen, ScreenshotCaptureOverlay *overlay,
    std::function<void(QRectF)> completion, const QImage &frozenImage, quint32 background)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , screen(screen)
    , overlay(overlay)
    , completion(std::move(completion))
    , frozen(frozenImage)
{
    setObjectName(QStringLiteral("ScreenshotCaptureOverlayWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt doesn't clear the window before painting, so paintEvent() has to fill each exposed area
    // itself.
    setAttribute(Qt::WA_NoSystemBackground);
    if (frozen.isNull() && !background) {
        // Until a late capture arrives, the live screen shows through (needs a compositor).
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
    setScreen(screen);
    setGeometry(screen->geometry());
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (background && x11) {
        // winId() creates the native window if there is none yet, so the window flags and the
        // translucency choice above must already be in place.
        const xcb_window_t window = xcb_window_t(winId());
        xcb_change_window_attributes(x11->connection(), window, XCB_CW_BACK_PIXMAP, &background);
        // Sends the buffered request now, so the server has the pixmap before the window is
        // mapped.
        xcb_flush(x11->connection());
        // Keeps Qt from painting over the server's picture; setFrozenImage() switches updates back
        // on.
        setUpdatesEnabled(false);
        nativeBackground = true;
    }
}

void SelectionOverlayView::setFrozenImage(const QImage &image)
{
    frozen = image;
    if (!updatesEnabled()) {
        // The server showed the picture until now; from here the app paints it too.
        setUpdatesEnabled(true);
    }
    update();
}

QString SelectionOverlayView::sizeLabel(const QRectF &selection)
{
    return QStringLiteral("%1 × %2").arg(
        QString::number(selection.width(), 'f', 0), QString::number(selection.height(), 'f', 0));
}

QRectF SelectionOverlayView::labelBackground(const QRectF &rect) const
{
    // Must measure with the font paintEvent() draws with. For a selection ending at (300, 200) and
    // a 60 × 15 text, the box starts at (232, 204) and measures 64 × 19, which leaves 2 points of
    // padding around the text.
    const QSizeF text = QFontMetricsF(labelFont()).size(Qt::TextSingleLine, sizeLabel(rect));
    // Below the selection's lower edge, its right edge 4 points in from the selection's.
    return {
        rect.right() - text.width() - 8, rect.bottom() + 4, text.width() + 4, text.height() + 4};
}

QRegion SelectionOverlayView::dirtyArea(const std::optional<QRectF> &rect) const
{
    if (!rect) {
        return {};
    }
    // The frame and the label; the tinted inside is the same wherever two selections overlap.
    const QRect outer = rect->adjusted(-3, -3, 3, 3).toAlignedRect();
    // The hollow middle is left out of the repaint. For a selection of 100 × 50 at (10, 20), outer
    // is 106 × 56 at (7, 17) and inner is 94 × 44 at (13, 23). For a tiny one, such as the 0 × 0
    // of a fresh press, inner is invalid and the whole outer area is painted.
    const QRect inner = rect->adjusted(3, 3, -3, -3).toAlignedRect();
    return QRegion(outer).subtracted(inner.isValid() ? QRegion(inner) : QRegion())
        + labelBackground(*rect).adjusted(-2, -2, 2, 2).toAlignedRect();
}

void SelectionOverlayView::setSelection(std::optional<QRectF> rect)
{
    // Only what changes is painted again: a full 4K selection redrawn on every pointer move
    // kept the event loop busy past the mouse-up.
    const QRegion frames = dirtyArea(selection) + dirtyArea(rect);
    const QRegion before = selection ? QRegion(selection->toAlignedRect()) : QRegion();
    const QRegion after = rect ? QRegion(rect->toAlignedRect()) : QRegion();
    selection = rect;
    // The xor adds the tint that appears or disappears: widening from 100 to 120 points repaints
    // the new 20-point strip besides the frames and labels. The old frame is included so that it
    // gets erased.
    update(frames + before.xored(after));
}

void SelectionOverlayView::pressAt(QPointF point)
{
    startPoint = point;
    setSelection(QRectF(point, QSizeF(0, 0)));
}

void SelectionOverlayView::dragTo(QPointF point)
{
    if (!startPoint) {
        return;
    }
    const QPointF start = *startPoint;
    // The start point stays fixed and the rectangle is normalised, so dragging up or left works
    // too: from (100, 80) to (40, 120) gives 60 × 40 at (40, 80).
    setSelection(QRectF(QPointF(std::min(start.x(), point.x()), std::min(start.y(), point.y())),
        QSizeF(std::abs(point.x() - start.x()), std::abs(point.y() - start.y()))));
}

void SelectionOverlayView::releaseAt()
{
    // Both sides must exceed 5 points, so 5 × 40 counts as a stray click and is dropped, while 6 ×
    // 6 is accepted.
    if (selection && selection->width() > 5 && selection->height() > 5) {
        // The selection stays drawn while the overlay crops it.
        if (completion) {
            completion(*selection);
        }
        return;
    }
    startPoint.reset();
    setSelection(std::nullopt);
}

void SelectionOverlayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!frozen.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image has this screen's pixel ratio: the blit is one to one.
        const qreal sx = frozen.width() / qreal(width());
        const qreal sy = frozen.height() / qreal(height());
        for (const QRect &area : event->region()) {
            painter.drawImage(QRectF(area), frozen,
                QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Source mode overwrites the old pixels with transparency; with SourceOver a transparent
        // fill would change nothing and old frames would remain.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &area : event->region()) {
            painter.fillRect(area, Qt::transparent);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!selection) {
        return;
    }
    const QRectF rect = *selection;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.setPen(QPen(systemBlue, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);

    const QRectF background = labelBackground(rect);
    QPainterPath rounded;
    rounded.addRoundedRect(background, 3, 3);
    painter.fillPath(rounded, QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(
        background.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, sizeLabel(rect));
}

void SelectionOverlayView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && overlay) {
        overlay->routeMouse(QEvent::MouseButtonPress, event->globalPosition(), this);
    }
}

void SelectionOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event's button() is Qt::NoButton, so the held buttons are tested instead.
    if ((event->buttons() & Qt::LeftButton) && overlay) {
        overlay->routeMouse(QEvent::MouseMove, event->globalPosition(), this);
    }
}

void SelectionOverlayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && overlay) {
        overlay->routeMouse(QEvent::MouseButtonRelease, event->globalPosition(), this);
    }
}

void SelectionOverlayView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && overlay) {
        overlay->cancelFromKey();
        return;
    }
    QWidget::keyPressEvent(event);
}
