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
    // Tests only; nullptr goes back to the backend chosen for the session.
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
