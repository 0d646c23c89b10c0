#pragma once

#include "app/onboarding/OnboardingStep.h"
#include "app/settings/SettingsWindow.h"
#include "platform/core/Clock.h"

#include <QMenu>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class FloatingPanel;
class GlobalShortcutService;
class OmnibarWindow;
class QSystemTrayIcon;
class QWidget;
class RecordingViewModel;
class UserDefaults;

// Joins the long-lived pieces at launch, answers the hot keys and the tray menu, owns the
// settings window and saves the application index's usage table at quit.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // What the delegate reaches outside itself; tests replace parts of it.
    struct Environment
    {
        UserDefaults *defaults = nullptr; // UserDefaults::standard()
        GlobalShortcutService *shortcuts = nullptr; // GlobalShortcutService::shared()
        std::function<bool()> accessibilityTrusted; // PermissionManager
        // Nothing on this session can paste for the user (DesktopBackend::pasteLeftToUser)
        std::function<bool()> pasteLeftToUser;
        std::function<bool()> microphoneAuthorized; // an audio input exists
        std::function<bool()> trayAvailable; // QSystemTrayIcon::isSystemTrayAvailable
        std::function<void()> startScreenshotCapture; // ScreenshotManager::startCapture
        // Analytics, updater, the applications watcher and the recording view model: off in
        // tests that only look at the shell's own behaviour.
        bool startServices = true;
        // The recording view model (and its panel), made just after the launch handler.
        bool createRecordingViewModel = true;
    };

    static constexpr qint64 sweepDelayMs = 100;
    static constexpr qint64 onboardingDelayMs = 500;
    static constexpr qint64 permissionCheckIntervalMs = 30000;

    static inline const QString &onboardingCompletedKey = OnboardingSteps::completedKey;
    static inline const QString &onboardingCurrentStepKey = OnboardingSteps::currentStepKey;

    AppDelegate();
    explicit AppDelegate(Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Launch pieces (public for tests).
    void closeUnwantedWindows();
    bool needsOnboarding();
    void setupHotkeys();
    void installHotkeyRecording();
    void updateStatusIcon();
    void setupMenu();
    void updateRecordingBarVisibility();

    // Actions.
    void openSettings() { showSettingsWindow(); }
    void showSettingsWindow();
    void showOmnibar();
    void showNotes();
    void takeScreenshot();
    void toggleRecording();
    void cancelRecording();
    void resetRecorderPosition();
    void handleRecordingStateChange();
    void handleRecordingBarVisibilityChange();
    void openAccessibilitySettings();
    void quitApp();
    void checkForUpdates();

    QSystemTrayIcon *statusItem() const { return tray; }
    QMenu *statusMenu() const { return menu; }
    // None until the first showOmnibar().
    OmnibarWindow *omnibarWindow() const { return omnibar; }
    SettingsWindow *settingsWindow() const { return settings; }
    RecordingViewModel *viewModel() const { return recordingViewModel; }
    FloatingPanel *floatingPanel() const { return panel; }
    bool isAccessibilityTrusted() const;
    // The tray icon's accessible description for the current trust.
    QString statusIconDescription() const;

signals:
    // After the tray icon was shown (the moment the app is ready in the tray).
    void statusItemShown();

private:
    void createStatusItem();
    void schedulePermissionCheck();
    void createRecorder();
    void registerHotkeyHandlers();

    Environment env;
    QSystemTrayIcon *tray = nullptr;
    QPointer<QMenu> menu;
    FloatingPanel *panel = nullptr;
    RecordingViewModel *recordingViewModel = nullptr;
    Clock::TimerId permissionCheckTimer = 0;
    Clock::TimerId sweepTimer = 0;
    Clock::TimerId onboardingTimer = 0;
    Clock *timerClock = nullptr;
    OmnibarWindow *omnibar = nullptr;
    QPointer<SettingsWindow> settings;
    bool hotkeysRegistered = false;
    bool terminated = false;
};
