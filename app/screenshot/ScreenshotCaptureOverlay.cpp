#include "app/screenshot/ScreenshotCaptureOverlay.h"

#include "app/screenshot/SelectionOverlayView.h"
#include "platform/capture/ScreenCaptureSource.h"
#include "platform/core/Log.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {
QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
            QString::number(r.height()));
}
} // namespace

ScreenshotCaptureOverlay::ScreenshotCaptureOverlay(ScreenCaptureSource &source, QObject *parent)
    : QObject(parent), source(source)
{
}

ScreenshotCaptureOverlay::~ScreenshotCaptureOverlay()
{
    close();
}

void ScreenshotCaptureOverlay::show(std::function<void(const QImage &)> done)
{
    completion = std::move(done);
    QElapsedTimer timer;
    timer.start();
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The screens are grabbed before any overlay shows, so the overlays are opaque pictures of
    // the screens and need no compositor. A late (asynchronous) capture lands in open windows.
    QPointer<ScreenshotCaptureOverlay> self(this);
    windowsAfterPictures = source.overlayAfterPictures();
    source.captureAllScreensFrozenFirst(
        screens,
        [self](const std::vector<ScreenImage> &copies) {
            if (self) {
                self->serverCopies = copies;
            }
        },
        [self](ScreenCaptureResult result) {
            if (self) {
                self->handleCaptureComplete(result);
            }
        });
    if (finished || windowsAfterPictures) {
        return;
    }
    openWindows(screens, timer.elapsed());
}

void ScreenshotCaptureOverlay::openWindows(const QList<QScreen *> &screens, qint64 grabbed)
{
    QElapsedTimer timer;
    timer.start();
    for (QScreen *screen : screens) {
        SelectionOverlayView *view = makeOverlayWindow(screen);
        views.push_back(view);
        view->show();
        view->raise();
    }
    // The server shows the pictures already; the app's own paint of them follows.
    for (SelectionOverlayView *view : views) {
        if (view->showsNativeBackground() && !view->frozenImage().isNull()) {
            QPointer<SelectionOverlayView> guarded(view);
            QTimer::singleShot(0, view, [guarded] {
                if (guarded) {
                    guarded->setUpdatesEnabled(true);
                }
            });
        }
    }
    Log::line(QStringLiteral("📸 Capture overlay up on %1 screens (grab %2 ms, windows %3 ms)")
                  .arg(views.size())
                  .arg(grabbed)
                  .arg(timer.elapsed()));
    grabInput();
}

SelectionOverlayView *ScreenshotCaptureOverlay::makeOverlayWindow(QScreen *screen)
{
    QPointer<ScreenshotCaptureOverlay> self(this);
    QPointer<QScreen> target(screen);
    auto view = std::make_unique<SelectionOverlayView>(
        screen, this,
        [self, target](QRectF rect) {
            if (self && target) {
                self->captureScreen(target, rect);
            }
        },
        frozenImage(screen), nativeBackground(screen));
    SelectionOverlayView *raw = view.get();
    ownedViews.push_back(std::move(view));
    return raw;
}

void ScreenshotCaptureOverlay::grabInput()
{
    if (finished || views.empty()) {
        return;
    }
    // Override-redirect windows get no focus from the window manager: the keyboard and the
    // pointer are grabbed by the first overlay, which routes the pointer by screen.
    SelectionOverlayView *first = views.front();
    QWindow *window = first->windowHandle();
    const bool keyboard = window && window->setKeyboardGrabEnabled(true);
    const bool mouse = window && window->setMouseGrabEnabled(true);
    if (keyboard && mouse) {
        first->grabKeyboard();
        first->grabMouse();
        grabber = first;
        return;
    }
    if (window) {
        window->setKeyboardGrabEnabled(false);
        window->setMouseGrabEnabled(false);
    }
    // Another client may hold a grab for a moment (a menu closing): try again shortly.
    if (++grabAttempts <= 50) {
        QPointer<ScreenshotCaptureOverlay> self(this);
        QTimer::singleShot(10, this, [self] {
            if (self) {
                self->grabInput();
            }
        });
    } else {
        Log::line(
            QStringLiteral("⚠️ Could not grab keyboard and mouse for the capture overlay"));
    }
}

QImage ScreenshotCaptureOverlay::frozenImage(const QScreen *screen) const
{
    for (const ScreenImage &captured : screenCaptures) {
        if (captured.screen == screen) {
            return captured.image;
        }
    }
    return {};
}

quint32 ScreenshotCaptureOverlay::nativeBackground(const QScreen *screen) const
{
    for (const std::vector<ScreenImage> *list : {&screenCaptures, &serverCopies}) {
        for (const ScreenImage &captured : *list) {
            if (captured.screen == screen && captured.nativePixmap) {
                return captured.nativePixmap;
            }
        }
    }
    return 0;
}

void ScreenshotCaptureOverlay::handleCaptureComplete(const ScreenCaptureResult &result)
{
    complete = true;
    if (!result.error.isEmpty()) {
        Log::line(QStringLiteral("⚠️ Failed to capture screens: ") + result.error);
    }
    for (const ScreenImage &captured : result.images) {
        if (!captured.screen) {
            Log::line(
                QStringLiteral("⚠️ Could not find screen for display: ") + captured.screenName);
            continue;
        }
        screenCaptures.push_back(captured);
    }
    if (result.denied) {
        denied = true;
        close();
        finish({});
        return;
    }
    for (const ScreenImage &captured : screenCaptures) {
        for (SelectionOverlayView *view : views) {
            if (view->overlayScreen() == captured.screen) {
                view->setFrozenImage(captured.image);
                break;
            }
        }
    }
    if (windowsAfterPictures && views.empty() && !finished) {
        if (screenCaptures.empty()) {
            finish({});
            return;
        }
        QList<QScreen *> screens;
        for (const ScreenImage &captured : screenCaptures) {
            screens.append(captured.screen);
        }
        openWindows(screens, 0);
        return;
    }
    if (pending) {
        Log::line(QStringLiteral("📸 Processing pending selection that was waiting for capture"));
        const PendingSelection selection = *pending;
        performCapture(selection.screen, selection.rect);
    }
}

void ScreenshotCaptureOverlay::captureScreen(QScreen *screen, const QRectF &rect)
{
    if (complete) {
        performCapture(screen, rect);
        return;
    }
    Log::line(
        QStringLiteral("⏳ Screenshot capture still in progress, storing selection for later..."));
    pending = PendingSelection {rect, screen};
}

void ScreenshotCaptureOverlay::performCapture(QScreen *screen, const QRectF &rect)
{
    selected = screen;
    const QImage image = screen ? frozenImage(screen) : QImage();
    if (image.isNull()) {
        Log::line(QStringLiteral("⚠️ No frozen image for screen"));
        close();
        finish({});
        return;
    }
    const QSizeF points = image.deviceIndependentSize();
    const QSizeF screenSize = screen->geometry().size();
    const qreal sx = points.width() / screenSize.width();
    const qreal sy = points.height() / screenSize.height();
    const QImage cropped = cropImage(
        image, QRectF(rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy));
    close();
    finish(cropped);
}

QImage ScreenshotCaptureOverlay::cropImage(const QImage &image, const QRectF &rect)
{
    const QSizeF points = image.deviceIndependentSize();
    const QRectF imageRect(QPointF(0, 0), points);
    const QRectF clamped = rect.normalized().intersected(imageRect);
    if (clamped.isEmpty()) {
        Log::line(QStringLiteral("⚠️ Crop rect is out of bounds: ") + describe(rect)
            + QStringLiteral(" vs image: ") + describe(imageRect));
        return {};
    }
    const qreal px = image.width() / points.width();
    const qreal py = image.height() / points.height();
    const QRect pixels = QRect(int(std::floor(clamped.x() * px)), int(std::floor(clamped.y() * py)),
        int(std::ceil(clamped.width() * px)), int(std::ceil(clamped.height() * py)))
                             .intersected(image.rect());
    if (pixels.isEmpty()) {
        Log::line(QStringLiteral("⚠️ Failed to crop the captured image"));
        return {};
    }
    QImage cropped;
    if (image.depth() % 8 == 0 && image.colorCount() == 0) {
        // A view into the screen's pixels: copying tens of megabytes of fresh memory was the
        // largest cost between the mouse-up and the editor's first frame. The view is read-only
        // (a write would copy) and keeps the screen's picture alive.
        auto *held = new QImage(image);
        const uchar *first = held->constBits() + qsizetype(pixels.y()) * held->bytesPerLine()
            + qsizetype(pixels.x()) * (held->depth() / 8);
        cropped = QImage(
            first, pixels.width(), pixels.height(), held->bytesPerLine(), held->format(),
            [](void *info) { delete static_cast<QImage *>(info); }, held);
    } else {
        cropped = image.copy(pixels);
    }
    cropped.setDevicePixelRatio(px);
    return cropped;
}

void ScreenshotCaptureOverlay::routeMouse(
    int type, QPointF globalPosition, SelectionOverlayView *receiver)
{
    if (finished) {
        return;
    }
    if (type == QEvent::MouseButtonPress) {
        activeView = receiver;
        for (SelectionOverlayView *view : views) {
            if (view->geometry().contains(globalPosition.toPoint())) {
                activeView = view;
                break;
            }
        }
        activeView->pressAt(activeView->mapFromGlobal(globalPosition));
        return;
    }
    if (!activeView) {
        return;
    }
    if (type == QEvent::MouseMove) {
        activeView->dragTo(activeView->mapFromGlobal(globalPosition));
    } else if (type == QEvent::MouseButtonRelease) {
        QPointer<SelectionOverlayView> view = activeView;
        view->dragTo(view->mapFromGlobal(globalPosition));
        activeView.clear();
        view->releaseAt();
    }
}

void ScreenshotCaptureOverlay::cancelFromKey()
{
    if (finished) {
        return;
    }
    Log::line(QStringLiteral("🔵 OVERLAY: Local ESC detected - canceling"));
    close();
    finish({});
}

void ScreenshotCaptureOverlay::finish(const QImage &image)
{
    if (finished) {
        return;
    }
    finished = true;
    if (completion) {
        // Copied: the completion may release this overlay.
        const auto done = completion;
        done(image);
    }
}

void ScreenshotCaptureOverlay::close()
{
    pending.reset();
    if (grabber) {
        grabber->releaseKeyboard();
        grabber->releaseMouse();
        if (QWindow *window = grabber->windowHandle()) {
            window->setKeyboardGrabEnabled(false);
            window->setMouseGrabEnabled(false);
        }
        grabber.clear();
    }
    const std::vector<SelectionOverlayView *> closing = std::move(views);
    views.clear();
    if (!closing.empty()) {
        Log::line(QStringLiteral("🧹 Closing %1 overlay windows").arg(closing.size()));
    }
    for (SelectionOverlayView *view : closing) {
        view->hide();
    }
}
