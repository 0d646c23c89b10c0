#pragma once

#include "platform/capture/ScreenCaptureSource.h"

#include <cstdint>

struct xcb_connection_t;

// Grabs the root window's pixels under each screen, through shared memory where the X server
// offers it (no copy through the socket), else with a plain GetImage.
class X11ScreenCapture : public ScreenCaptureSource
{
public:
    X11ScreenCapture();

    QString name() const override { return QStringLiteral("x11"); }
    bool isAvailable() const override { return connection != nullptr; }
    QString unavailableReason() const override;
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override;
    void captureAllScreensFrozenFirst(const QList<QScreen *> &screens,
        std::function<void(const std::vector<ScreenImage> &)> frozen,
        std::function<void(ScreenCaptureResult)> completion) override;

    // The screen's rectangle on the root window, in native pixels.
    static QRect nativeGeometry(const QScreen *screen);
    // The root window's pixels in the rectangle; null with the reason in error on failure.
    QImage grab(const QRect &nativeRect, QString *error);
    // The same, first copied into a pixmap inside the X server, which the screen image keeps.
    ScreenImage grabScreen(QScreen *screen, QString *error);
    // Only that copy (no image yet); nativePixmap stays 0 where the server cannot keep one.
    ScreenImage copyScreen(QScreen *screen);
    // Reads the copy's pixels into shot.image.
    bool readCopy(ScreenImage &shot, QString *error);

    bool usesSharedMemory() const { return sharedMemory; }

private:
    QImage grabFrom(uint32_t drawable, const QRect &rect, QString *error);
    QImage grabShared(uint32_t drawable, const QRect &rect, QString *error);
    QImage grabPlain(uint32_t drawable, const QRect &rect, QString *error);

    xcb_connection_t *connection = nullptr;
    uint32_t root = 0;
    uint8_t depth = 0;
    bool sharedMemory = false;
    bool formatSupported = false;
};
