#pragma once

#include "platform/capture/ScreenCaptureSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

// Screenshots through org.freedesktop.portal.Screenshot, where neither the compositor's screen
// copying nor KWin's service serves (GNOME). Non-interactive: the portal writes one PNG of the
// whole desktop and answers with its file:// uri. The desktop may first ask the user, so the
// answer is awaited without blocking, within a generous deadline; captures asked for meanwhile
// wait for the same answer rather than open a second request.
class ScreenshotPortal
    : public QObject
    , public ScreenCaptureSource
{
    Q_OBJECT
public:
    // A desktop picture larger than this is taken for a fault, not read.
    static constexpr qint64 pictureCap = 256 * 1024 * 1024;

    explicit ScreenshotPortal(QDBusConnection bus, QObject *parent = nullptr);
    ~ScreenshotPortal() override;

    // The portal offers Screenshot: captures go to it.
    void setOffered(bool offered) { portalOffered = offered; }
    // How long the user has to answer the desktop's question.
    void setDeadline(int ms) { deadlineMs = ms; }
    // A capture is waiting on the portal.
    bool waiting() const { return !waiters.empty(); }
    // Why the last capture failed; empty after one that worked, or before any.
    QString lastFailure() const { return failure; }

    QString name() const override { return QStringLiteral("portal"); }
    bool isAvailable() const override { return portalOffered; }
    QString unavailableReason() const override;
    bool overlayAfterPictures() const override { return true; }
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override;

    // Cuts one picture of the desktop into each screen's part; the picture spans the screens'
    // bounding rectangle, at its own scale.
    static std::vector<ScreenImage> split(const QImage &desktop, const QList<QScreen *> &screens);

signals:
    // A capture failed or worked after failing: lastFailure() changed.
    void failureChanged();

private slots:
    void onResponse(const QDBusMessage &message);

private:
    void finish(ScreenCaptureResult result);
    void unsubscribe();

    QDBusConnection bus;
    bool portalOffered = false;
    int deadlineMs = 120000;
    QString failure;
    QString subscribedPath;
    QList<QPointer<QScreen>> wantedScreens;
    std::vector<std::function<void(ScreenCaptureResult)>> waiters;
    QTimer deadline;
    quint64 requests = 0;
};
