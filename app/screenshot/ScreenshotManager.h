#pragma once

#include <QList>
#include <QObject>

class QMessageBox;
class ScreenCaptureSource;
class ScreenshotSession;

// Turns the takeScreenshot hot key into a capture, and keeps the running sessions alive: several
// editors may be open at once, but only one capture overlay is up at a time.
class ScreenshotManager : public QObject
{
    Q_OBJECT
public:
    static ScreenshotManager &shared();
    explicit ScreenshotManager(QObject *parent = nullptr);
    ~ScreenshotManager() override;

    // The shell's takeScreenshot handler; the same as startCapture().
    void takeScreenshot() { startCapture(); }
    void startCapture();
    // "Screen Recording Permission Required", application-modal, answered asynchronously.
    QMessageBox *showPermissionAlert();
    void removeSession(ScreenshotSession *session);

    const QList<ScreenshotSession *> &activeSessions() const { return sessions; }
    // Tests give their own source; nullptr goes back to the shared one.
    void setCaptureSource(ScreenCaptureSource *source) { captureSource = source; }

signals:
    void sessionsChanged();

private:
    ScreenCaptureSource &source() const;
    void reportMissingPermission();

    QList<ScreenshotSession *> sessions;
    ScreenCaptureSource *captureSource = nullptr;
};
