#pragma once

#include <QList>
#include <QObject>

class QMessageBox;
class UserDefaults;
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

    // Paths of annotated captures kept when the app last quit over their editors, told at the
    // next start.
    static inline const QString keptOnQuitKey = QStringLiteral("screenshotsKeptOnQuit");
    // For a quit nobody is there to answer for (a signal, the session ending): closes every
    // editor without asking, keeps each annotated capture as a PNG and notes where in defaults.
    // Returns the kept files.
    QStringList closeAllForQuit(UserDefaults &defaults);
    // At start: tells the user (a desktop notification and the log) where the captures kept at
    // the last quit are, once.
    static void announceKeptOnQuit(UserDefaults &defaults);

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
