/*
 * Chooses the screen capture backend for the session and hands out one shared instance. An
 * installed replacement takes precedence; otherwise the choice is made on first use and then kept.
 * Where capture is not possible, the null source answers each request with its fixed reason.
 */
#include "platform/capture/ScreenCaptureSource.h"

#include "platform/capture/X11ScreenCapture.h"

#include <QGuiApplication>

namespace {
ScreenCaptureSource *installed = nullptr;
} // namespace

NullScreenCapture::NullScreenCapture(QString reason) : reason(std::move(reason))
{
}

void NullScreenCapture::captureAllScreens(
    const QList<QScreen *> &, std::function<void(ScreenCaptureResult)> completion)
{
    ScreenCaptureResult result;
    result.error = reason;
    result.denied = true;
    completion(std::move(result));
}

std::unique_ptr<ScreenCaptureSource> ScreenCaptureSource::create()
{
    const QString forced = qEnvironmentVariable("TAVRIN_CAPTURE_BACKEND");
    if (forced == QLatin1String("none")) {
        return std::make_unique<NullScreenCapture>(QStringLiteral("screen capture switched off"));
    }
    if (forced != QLatin1String("x11")) {
        // An X11 check alone passes under XWayland, where the root window shows nothing.
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
            return std::make_unique<NullScreenCapture>(QStringLiteral("Wayland session"));
        }
    }
    // Checked for a forced x11 too: forcing skips only the Wayland test above, not the need for Qt
    // to run on X11.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::make_unique<NullScreenCapture>(QStringLiteral("no X11 display"));
    }
    return std::make_unique<X11ScreenCapture>();
}

ScreenCaptureSource &ScreenCaptureSource::shared()
{
    if (installed) {
        return *installed;
    }
    // Runs create() once, so later changes to the environment have no effect.
    static std::unique_ptr<ScreenCaptureSource> chosen = create();
    return *chosen;
}

void ScreenCaptureSource::setShared(ScreenCaptureSource *source)
{
    // Not owned: the caller keeps the source alive while it is installed.
    installed = source;
}
