#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScreen>

#include "platform/capture/ScreenCaptureSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ScreenCaptureSource;
struct ScreenCaptureResult;
class SelectionOverlayView;

// Region capture: every screen is grabbed first, then covered by an opaque overlay window showing
// its frozen image; the user drags a region on any screen and gets it back at that screen's
// native pixels. Escape cancels. The completion runs once, on the main thread, after the overlay
// has closed: with the cropped image, or a null image.
class ScreenshotCaptureOverlay : public QObject
{
    Q_OBJECT
public:
    struct PendingSelection
    {
        QRectF rect;
        QPointer<QScreen> screen;
    };

    explicit ScreenshotCaptureOverlay(ScreenCaptureSource &source, QObject *parent = nullptr);
    ~ScreenshotCaptureOverlay() override;

    void show(std::function<void(const QImage &)> completion);
    // Releases the grabs and hides every window; any number of calls.
    void close();

    // True once the capture has finished, with or without images.
    bool captureComplete() const { return complete; }
    // True when the capture was refused (no access to the screen).
    bool captureDenied() const { return denied; }
    std::optional<PendingSelection> pendingSelection() const { return pending; }
    const std::vector<SelectionOverlayView *> &windows() const { return views; }
    // The screen the selection was made on, once it is made; else null.
    QScreen *selectedScreen() const { return selected; }
    QImage frozenImage(const QScreen *screen) const;
    // The server-side copy of the screen's frozen picture, or 0.
    quint32 nativeBackground(const QScreen *screen) const;

    // A finished selection on a screen, in its points (y down).
    void captureScreen(QScreen *screen, const QRectF &rect);
    // The pointer, wherever it is, goes to the view of the screen under the press.
    void routeMouse(int type, QPointF globalPosition, SelectionOverlayView *receiver);
    void cancelFromKey();

    // Crops a rectangle in the image's points (y down) at its pixels: the origin is rounded
    // down and the size up, so the pixels always cover the selection. Null when the rectangle
    // misses the image.
    static QImage cropImage(const QImage &image, const QRectF &rect);

private:
    void handleCaptureComplete(const ScreenCaptureResult &result);
    void performCapture(QScreen *screen, const QRectF &rect);
    void openWindows(const QList<QScreen *> &screens, qint64 grabbed);
    SelectionOverlayView *makeOverlayWindow(QScreen *screen);
    void grabInput();
    void finish(const QImage &image);

    ScreenCaptureSource &source;
    std::function<void(const QImage &)> completion;
    std::vector<ScreenImage> screenCaptures;
    // The screens' copies kept in the X server, before their images arrive.
    std::vector<ScreenImage> serverCopies;
    std::vector<std::unique_ptr<SelectionOverlayView>> ownedViews;
    std::vector<SelectionOverlayView *> views;
    QPointer<SelectionOverlayView> activeView;
    QPointer<SelectionOverlayView> grabber;
    QPointer<QScreen> selected;
    std::optional<PendingSelection> pending;
    bool complete = false;
    bool denied = false;
    bool finished = false;
    // The windows wait for the pictures (overlayAfterPictures).
    bool windowsAfterPictures = false;
    int grabAttempts = 0;
};
