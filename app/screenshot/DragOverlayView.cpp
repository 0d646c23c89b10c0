/*
 * Lets the user drag the finished screenshot out of the editor as a PNG file. The view itself
 * ignores the mouse and watches the window's events through an application-wide filter, so widgets
 * beneath it keep working. A left press inside it arms downLocation, enough movement starts the
 * drag, and draggingEnded resets the state and closes the editor if the drop was accepted.
 */
#include "app/screenshot/DragOverlayView.h"

#include "app/screenshot/ScreenshotEditorHost.h"
#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotSession.h"
#include "platform/core/Log.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWindow>

DragOverlayView::DragOverlayView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DragOverlayView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    qApp->installEventFilter(this);
}

DragOverlayView::~DragOverlayView()
{
    qApp->removeEventFilter(this);
}

bool DragOverlayView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == parentWidget()) {
        // Fills the strip it is laid over.
        setGeometry(parentWidget()->rect());
        return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseMove) {
        // Mouse events reach the window before its widgets: look at them once, there.
        if (window()->windowHandle() && watched == window()->windowHandle()) {
            handleMonitoredEvent(event);
        }
    }
    // Nothing is consumed, so every event continues to its usual target.
    return false;
}

void DragOverlayView::handleMonitoredEvent(QEvent *event)
{
    // The cast holds because eventFilter passes on only press, release and move events.
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF location = mouse->position();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton
            && rect().contains(mapFrom(window(), location.toPoint()))) {
            dragging = false;
            downLocation = location;
        }
        break;
    case QEvent::MouseMove:
        if ((mouse->buttons() & Qt::LeftButton) && downLocation && !dragging) {
            const QPointF travel = location - *downLocation;
            // Keeps a slightly shaky click from becoming a drag: travel of (3, 4) is exactly 5 and
            // does nothing, while (4, 4) is about 5.7 and starts one.
            if (std::hypot(travel.x(), travel.y()) > 5) {
                startDrag(location);
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            downLocation.reset();
            dragging = false;
        }
        break;
    default:
        break;
    }
}

void DragOverlayView::startDrag(QPointF windowLocation)
{
    // Set before anything can fail, so an attempt that gives up below is not repeated on every
    // further move of the same press.
    dragging = true;
    if (!manager) {
        return;
    }
    if (ScreenshotEditorHost *host = manager->editorWindow()) {
        // Commits text still open in the inline editor before rendering, so that it appears in the
        // dragged image.
        host->finishTextEditing();
    }
    const QImage image = manager->renderAnnotatedImage();
    if (image.isNull()) {
        return;
    }
    const QByteArray png = ScreenshotFiles::encodePng(image);
    if (png.isEmpty()) {
        return;
    }
    QString error;
    const std::optional<QString> path = ScreenshotFiles::writeNewFile(
        ScreenshotFiles::dragFileName(QDateTime::currentSecsSinceEpoch()), png, &error);
    if (!path) {
        Log::line(QStringLiteral("Failed to create temp file for drag: ") + error);
        return;
    }
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(*path)});

    // The whole screenshot squeezed into 80 × 80 points, at 0.8 opacity.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 2 the pixmap is 160 × 160 but is still painted in 80 ×
    // 80 coordinates.
    QPixmap preview(QSize(80, 80) * ratio);
    preview.setDevicePixelRatio(ratio);
    preview.fill(Qt::transparent);
    {
        QPainter painter(&preview);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(0.8);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 80, 80), image);
    }
    // The receiver asks for the data after the drop, when the editor may already be gone: the
    // drag belongs to the application, and Qt drops it once the receiver has finished.
    auto *drag = new QDrag(qApp);
    drag->setMimeData(data);
    drag->setPixmap(preview);
    const QPoint inView = mapFrom(window(), windowLocation.toPoint());
    // Keeps the hot spot inside the preview: a drag begun at (200, 30) in the view holds it at
    // (79, 30).
    drag->setHotSpot(QPoint(std::clamp(inView.x(), 0, 79), std::clamp(inView.y(), 0, 79)));
    // exec runs an event loop until the drag ends, and the view may be destroyed meanwhile.
    QPointer<DragOverlayView> self(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (self) {
        draggingEnded(action);
    }
}

void DragOverlayView::draggingEnded(Qt::DropAction action)
{
    // Resets here as well as on release, since the release that ends a drag may go to the drag and
    // not to this window.
    dragging = false;
    downLocation.reset();
    emit dragFinished(action);
    // No target took the drop, so the editor stays open for another try.
    if (action == Qt::IgnoreAction) {
        return;
    }
    Log::line(QStringLiteral("Screenshot dragged successfully"));
    QPointer<DragOverlayView> self(this);
    // Closing waits for the next event loop pass, after startDrag and the mouse handling that led
    // to it have returned. The view is checked again because it may be gone by then.
    QTimer::singleShot(0, qApp, [self] {
        if (self && self->manager) {
            self->manager->closeEditorWindow(true);
        }
    });
}
