#pragma once

#include "app/dictation/PrimaryFreshness.h"
#include "platform/desktop/DesktopBackend.h"

#include <QCoro/QCoroTask>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <optional>

// Reads the text the user had selected in the application that was in front when the omnibar
// opened: through the accessibility bus, else PRIMARY when that application owns it, else by
// sending it the copy keys and reading the clipboard (the user's clipboard is written back).
// Where the application in front is not known (Wayland): PRIMARY through the session's clipboard
// control when it is new since the previous capture, else the accessibility bus's focused
// element in any other application.
class DeferredTextCapture : public QObject
{
    Q_OBJECT
public:
    enum Source {
        AccessibilitySource = 0x1,
        PrimarySelectionSource = 0x2,
        SyntheticCopySource = 0x4,
        AllSources = 0x7,
    };

    static DeferredTextCapture &shared();
    explicit DeferredTextCapture(QObject *parent = nullptr);

    // Called each time the omnibar is shown.
    void storePreviousApp();
    // Never an empty text; none when nothing could be read.
    QCoro::Task<std::optional<QString>> captureText();

    std::optional<FrontmostApplication> previousApp() const;
    // Read without the lock by the omnibar window: set while the clipboard fallback runs.
    bool isCapturing() const { return capturing.load(); }

    // Tests only: which ways of reading are tried, and the backend.
    void setSources(int sources) { enabledSources = sources; }
    void setBackend(DesktopBackend *backend) { backendOverride = backend; }

private:
    DesktopBackend &backend() const;
    QCoro::Task<std::optional<QString>> accessibilityRead(FrontmostApplication app);
    std::optional<QString> primaryRead(const FrontmostApplication &app);
    QCoro::Task<std::optional<QString>> readWithoutApp();
    QCoro::Task<std::optional<QString>> freshPrimaryRead();
    QCoro::Task<std::optional<QString>> clipboardFallback();
    void logKeyWindow(const QString &when);

    mutable QMutex lock;
    std::optional<FrontmostApplication> storedApp;
    std::optional<QString> preCapturedText;
    std::atomic<bool> capturing {false};
    quint64 changeCount = 0;
    PrimaryFreshness primaryFreshness;
    int enabledSources = AllSources;
    DesktopBackend *backendOverride = nullptr;
};
