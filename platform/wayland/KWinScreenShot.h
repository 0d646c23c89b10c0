#pragma once

#include "platform/capture/ScreenCaptureSource.h"

#include <QDBusConnection>
#include <QObject>

// The screens' pixels from KWin's own screenshot service (org.kde.KWin.ScreenShot2), which KWin
// serves only to programs whose installed desktop entry lists the interface in
// X-KDE-DBUS-Restricted-Interfaces; KWin finds the entry by the caller's executable, so Tavrin's
// installed entry carries it. The picture comes raw through a pipe.
class KWinScreenShot
    : public QObject
    , public ScreenCaptureSource
{
    Q_OBJECT
public:
    explicit KWinScreenShot(QDBusConnection bus, QObject *parent = nullptr);

    // Asks KWin for one pixel: whether it runs, and whether it lets Tavrin capture.
    void start(int timeoutMs = 5000);
    // Answered, or given up on.
    bool settled() const { return answered; }
    // KWin's screenshot service answered at all (allowing or not).
    bool kwinAnswered() const { return present; }

    QString name() const override { return QStringLiteral("kwin"); }
    bool isAvailable() const override { return allowed; }
    QString unavailableReason() const override { return reason; }
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override;

    struct Shot
    {
        QImage image;
        QString error;
        // KWin answered with an error that says Tavrin may not capture.
        bool denied = false;
    };
    // Captures the area (in KWin's logical coordinates) and calls back on the main thread.
    void captureArea(const QRect &area, int timeoutMs, std::function<void(Shot)> done);

signals:
    void changed();

private:
    QDBusConnection bus;
    bool answered = false;
    bool allowed = false;
    bool present = false;
    QString reason = QStringLiteral("KWin has not answered yet");
};
