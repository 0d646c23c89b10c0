#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The still image of one screen, at its native pixels; image.devicePixelRatio() is the
// screen's, so the image's size in points equals the screen's geometry.
struct ScreenImage
{
    QPointer<QScreen> screen;
    QString screenName;
    QRect geometry;
    QImage image;
    // A copy of the same pixels kept in the X server (a pixmap id), or 0. A window can show it
    // as its background at once, without the app drawing the picture itself. `nativeKeeper`
    // frees it when the last copy of this value goes.
    quint32 nativePixmap = 0;
    std::shared_ptr<void> nativeKeeper;
};

struct ScreenCaptureResult
{
    std::vector<ScreenImage> images;
    // Why the capture failed; empty on success.
    QString error;
    // The session refused the capture (no access to the screen's contents).
    bool denied = false;
};

// Where screen images come from. One backend per kind of session, chosen at run time;
// TAVRIN_CAPTURE_BACKEND=x11|none forces one.
class ScreenCaptureSource
{
public:
    virtual ~ScreenCaptureSource() = default;

    static ScreenCaptureSource &shared();
    // Tests, and a desktop backend that finds the session's own way to capture (Wayland's
    // screencopy); nullptr goes back to the backend chosen for the session.
    static void setShared(ScreenCaptureSource *source);
    static std::unique_ptr<ScreenCaptureSource> create();

    virtual QString name() const = 0;
    // False where this session cannot capture at all (a Wayland session, no X server).
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;

    // Captures the screens. The completion runs on the main thread: before this returns for
    // sources that grab at once (X11), later for asynchronous ones.
    virtual void captureAllScreens(
        const QList<QScreen *> &screens, std::function<void(ScreenCaptureResult)> completion)
        = 0;
    // The same, for callers that can show a server-side copy of the screens (nativePixmap)
    // before the images reach the app: `frozen` runs first, at once, with those copies (and no
    // images); the completion follows on a later turn of the event loop. Sources without such
    // copies only capture.
    // The overlay opens only once the pictures came: a source whose desktop may ask the user
    // first, whose question the overlay would cover, and whose picture would show the overlay.
    virtual bool overlayAfterPictures() const { return false; }
    virtual void captureAllScreensFrozenFirst(const QList<QScreen *> &screens,
        std::function<void(const std::vector<ScreenImage> &)> frozen,
        std::function<void(ScreenCaptureResult)> completion)
    {
        Q_UNUSED(frozen);
        captureAllScreens(screens, std::move(completion));
    }
};

// A source that never captures: sessions where capture is not possible.
class NullScreenCapture : public ScreenCaptureSource
{
public:
    explicit NullScreenCapture(QString reason);
    QString name() const override { return QStringLiteral("none"); }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return reason; }
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override;

private:
    QString reason;
};
