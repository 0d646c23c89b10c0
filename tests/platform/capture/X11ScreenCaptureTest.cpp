/*
 * Compares captured pixels with the colours ScreenColors paints, and checks which capture source
 * the environment selects. The first test captures all screens through a callback that has to run
 * before the call returns, then grabs one screen by its rectangle and expects identical pixels; it
 * needs the xcb platform and two screens. The second test sets two environment variables for each
 * row, creates a source from them, and writes the saved values back at the end.
 */
#include "platform/capture/X11ScreenCapture.h"
#include "ScreenColors.h"
#include "tests/support/lib/SessionFacility.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
bool twoScreens()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && QGuiApplication::screens().size() >= 2;
}
} // namespace

TEST(X11ScreenCapture, GrabsEachScreenAtItsOwnPixelRatio)
{
    if (!twoScreens()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the two-screen X11 session";
    }
    // The windows stay up until the end of the test, so the later grab by rectangle sees the same
    // picture as the first capture.
    ScreenColors colors;
    ASSERT_TRUE(colors.waitUntilShown());
    X11ScreenCapture capture;
    ASSERT_TRUE(capture.isAvailable());
    EXPECT_TRUE(capture.usesSharedMemory()) << "a local X server shares memory";
    ScreenCaptureResult result;
    bool called = false;
    capture.captureAllScreens(QGuiApplication::screens(), [&](ScreenCaptureResult r) {
        result = std::move(r);
        called = true;
    });
    // This is checked before result is read, because result says nothing until the callback has
    // filled it.
    ASSERT_TRUE(called) << "the X11 grab completes before it returns";
    ASSERT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
    ASSERT_EQ(result.images.size(), 2u);

    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < 2; ++i) {
        const ScreenImage &shot = result.images[size_t(i)];
        const qreal ratio = screens[i]->devicePixelRatio();
        SCOPED_TRACE(qPrintable(screens[i]->name()));
        EXPECT_EQ(shot.screen, screens[i]);
        EXPECT_EQ(shot.image.devicePixelRatio(), ratio);
        // Screen geometry is in device-independent points and the image in pixels: a screen of 800
        // × 600 points at ratio 2 must give 1600 × 1200 pixels.
        EXPECT_EQ(shot.image.size(), screens[i]->geometry().size() * ratio);
        EXPECT_EQ(shot.image.deviceIndependentSize(), QSizeF(screens[i]->geometry().size()));
        const QImage &image = shot.image;
        EXPECT_EQ(
            image.pixelColor(image.width() / 2, image.height() / 2), ScreenColors::colorOf(i));
        // The 20-point square covers 20 × ratio pixels.
        EXPECT_EQ(image.pixelColor(int(19 * ratio), int(19 * ratio)), QColor(Qt::green));
        EXPECT_EQ(image.pixelColor(int(21 * ratio), int(21 * ratio)), ScreenColors::colorOf(i));
    }
    EXPECT_EQ(screens[1]->devicePixelRatio(), 2) << "the session gives its second screen scale 2";

    // A grab of the first screen's rectangle gives the pixels of that screen's capture.
    QString error;
    // grab takes a rectangle in the X server's pixels, not in Qt's points, so the screen is
    // translated first.
    const QRect firstScreen = X11ScreenCapture::nativeGeometry(screens[0]);
    const QImage single = capture.grab(firstScreen, &error);
    ASSERT_FALSE(single.isNull()) << qPrintable(error);
    const QImage &captured = result.images[0].image;
    // The loop below takes its bounds from one image and reads both, so the sizes have to match
    // first.
    ASSERT_EQ(single.size(), captured.size());
    // Both images are brought to the same 32-bit format so that their rows can be read as QRgb,
    // whatever format each arrived in.
    const QImage a = single.convertToFormat(QImage::Format_RGB32);
    const QImage b = captured.convertToFormat(QImage::Format_RGB32);
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The comparison adds 1 for each pixel that differs.
            differing += rowA[x] != rowB[x];
        }
    }
    EXPECT_EQ(differing, 0);

    // Outside the root window the server refuses: no image, a reason.
    const QImage outside = capture.grab(QRect(20000, 0, 10, 10), &error);
    EXPECT_TRUE(outside.isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScreenCaptureSourceChoice, ForcedAndWaylandSessions)
{
    // The reason is compared as a whole text and must be empty for an available source. The last
    // row also claims a Wayland session, so it passes only if the forced backend wins over the
    // session type.
    struct Row
    {
        const char *name;
        const char *backend;
        const char *sessionType;
        bool available;
        const char *reason;
    } rows[] = {
        {"forced off", "none", "x11", false, "screen capture switched off"},
        {"a Wayland session has no root window to read", "", "wayland", false, "Wayland session"},
        {"forced X11 on this display", "x11", "wayland", true, ""},
    };
    const QByteArray savedBackend = qgetenv("TAVRIN_CAPTURE_BACKEND");
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    for (const Row &row : rows) {
        // A row that expects a working source needs a real X11 display; the rows that expect a
        // refusal run on other platforms too.
        if (row.available && QGuiApplication::platformName() != QLatin1String("xcb")) {
            continue;
        }
        qputenv("TAVRIN_CAPTURE_BACKEND", row.backend);
        qputenv("XDG_SESSION_TYPE", row.sessionType);
        // A new source is created for each row after both variables are set, so the choice
        // reflects that row.
        const std::unique_ptr<ScreenCaptureSource> source = ScreenCaptureSource::create();
        EXPECT_EQ(source->isAvailable(), row.available) << row.name;
        EXPECT_EQ(source->unavailableReason(), QString::fromLatin1(row.reason)) << row.name;
        if (!row.available) {
            bool denied = false;
            // An unavailable source must still call back, and before the call returns: denied
            // starts as false, so a callback that never comes fails the check as well.
            source->captureAllScreens({}, [&denied](ScreenCaptureResult r) { denied = r.denied; });
            EXPECT_TRUE(denied) << row.name;
        }
    }
    qputenv("TAVRIN_CAPTURE_BACKEND", savedBackend);
    qputenv("XDG_SESSION_TYPE", savedType);
}
