#include "app/shell/AppDelegate.h"
#include "app/shell/SettingsSaveNotice.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/ModelCatalogueRefresher.h"
#include "app/omnibar/ApplicationIndexer.h"
#include "app/omnibar/ApplicationsMonitor.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/omnibar/OmnibarWindow.h"
#include "app/onboarding/OnboardingStep.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/recorder/FloatingPanel.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/AppearancePortal.h"
#include "app/services/HttpAnalyticsSink.h"
#include "app/services/PermissionManager.h"
#include "app/services/ReduceMotionSetting.h"
#include "app/services/ShellNotifications.h"
#include "app/services/ThemeManager.h"
#include "app/services/UpdaterManager.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/SettingsKeyMonitor.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/x11/ActivationMend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11KeyLookup.h"

#include "HaldenKit/Components/ThemedHotkeyField.h"

#include <QApplication>
#include <QAudioDevice>
#include <QKeyEvent>
#include <QLayout>
#include <QMediaDevices>
#include <QMenu>
#include <QSystemTrayIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The widget a window shows as its content: the only child of its layout, else its first
// child widget.
QWidget *contentOf(QWidget *window)
{
    if (QLayout *layout = window->layout(); layout && layout->count() > 0) {
        if (QWidget *widget = layout->itemAt(0)->widget()) {
            return widget;
        }
    }
    return window->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Every hot-key field records the physical key as the grabs see it, and releases the app's own
// grabs while it records.
void AppDelegate::installHotkeyRecording()
{
    HUI::setKeyResolver([](const QKeyEvent &event) -> std::optional<HUI::ResolvedKey> {
        const std::optional<X11KeyLookup::Key> key
            = X11KeyLookup::keyForKeycode(event.nativeScanCode());
        if (!key) {
            return std::nullopt;
        }
        return HUI::ResolvedKey {quint16(key->code), key->name, key->modifierFlag};
    });
    GlobalShortcutService *service = env.shortcuts;
    HUI::ThemedHotkeyField::setRecordingGuardProvider([service] { return service->suspend(); });
}

AppDelegate::AppDelegate() : AppDelegate(Environment {})
{
}

AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), env(std::move(environment))
{
    if (!env.defaults) {
        env.defaults = &UserDefaults::standard();
    }
    // Before anything sets a value: the first write that fails is the one told.
    new SettingsSaveNotice(*env.defaults, this);
    if (!env.shortcuts) {
        env.shortcuts = &GlobalShortcutService::shared();
    }
    if (!env.accessibilityTrusted) {
        env.accessibilityTrusted = [] { return PermissionManager::isAccessibilityTrusted(); };
    }
    if (!env.pasteLeftToUser) {
        env.pasteLeftToUser = [] { return DesktopBackend::shared().pasteLeftToUser(); };
    }
    if (!env.microphoneAuthorized) {
        env.microphoneAuthorized = [] { return PermissionManager::isMicrophoneAvailable(); };
    }
    if (!env.trayAvailable) {
        env.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
}

AppDelegate::~AppDelegate()
{
    HUI::ThemedHotkeyField::setRecordingGuardProvider({});
    if (timerClock) {
        timerClock->cancel(sweepTimer);
        timerClock->cancel(onboardingTimer);
        timerClock->cancel(permissionCheckTimer);
    }
    delete omnibar;
    delete menu;
    delete panel;
    if (settings) {
        ActivationPolicyManager::shared().unregisterRegularWindow(settings);
        delete settings;
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    ThemeManager::shared();
    ActivationMend::install();
    installReduceMotionSetting(AppearancePortal::shared());

    closeUnwantedWindows();
    timerClock = &Clock::shared();
    sweepTimer = timerClock->after(sweepDelayMs, this, [this] { closeUnwantedWindows(); });

    if (env.startServices) {
        AnalyticsManager::shared().setSink(std::make_unique<HttpAnalyticsSink>());
        AnalyticsManager::shared().start();
        UpdaterManager::shared();
        new ModelCatalogueRefresher(AIConfig::shared(), AIModelService::shared(), this);
        ScreenshotManager::announceKeptOnQuit(*env.defaults);
    }

    installHotkeyRecording();

    qApp->installEventFilter(new SettingsKeyMonitor(
        this, [this] { showSettingsWindow(); }, this));

    NotificationCenter &center = NotificationCenter::shared();
    center.observe(ShellNotifications::openSettingsWindow, this,
        [this](const Notification &) { openSettings(); });
    center.observe(ShellNotifications::recordingBarVisibilityDidChange, this,
        [this](const Notification &) { handleRecordingBarVisibilityChange(); });

    setupHotkeys();

    createStatusItem();
    updateStatusIcon();
    setupMenu();
    if (env.startServices) {
        // A Wayland session's virtual keyboard is bound a moment after start: the icon and the
        // menu follow it at once, not at the next periodic check.
        connect(&DesktopBackend::shared(), &DesktopBackend::facilitiesChanged, this, [this] {
            updateStatusIcon();
            setupMenu();
        });
    }

    if (env.createRecordingViewModel) {
        // After this handler returns, as the hot keys expect: until then they find no view model.
        MainThread::post([this] { createRecorder(); }, this);
    }

    if (env.startServices) {
        // The index is built now, so that the first search finds every application at once;
        // the window itself waits for the first request.
        // Once the first scan is in, the launch's scratch (the scan, the parsed settings and
        // sounds) is freed, but glibc keeps the pages: handed back to the system once, they
        // were 0.4 MiB of an idle Tavrin's resident memory.
        connect(
            &ApplicationIndexer::shared(), &ApplicationIndexer::applicationsChanged, this,
            [] { returnFreedMemory(); }, Qt::SingleShotConnection);
        ApplicationsMonitor::shared().onApplicationsChanged
            = [] { ApplicationIndexer::shared().reindex(); };
        ApplicationsMonitor::shared().startMonitoring();
        connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    }

    schedulePermissionCheck();

    if (needsOnboarding()) {
        onboardingTimer = timerClock->after(
            onboardingDelayMs, this, [] { OnboardingWindowController::show(); });
    }

    if (!tray) {
        Log::line(
            QStringLiteral("⚠️ No system tray on this desktop: opening the settings window so "
                           "Settings and Quit stay reachable"));
        showSettingsWindow();
    }
}

void AppDelegate::applicationWillTerminate()
{
    if (terminated) {
        return;
    }
    terminated = true;
    if (recordingViewModel) {
        recordingViewModel->saveRecordingBeforeQuit();
    }
    if (timerClock) {
        timerClock->cancel(permissionCheckTimer);
        permissionCheckTimer = 0;
    }
    // Written whole and atomically: a failure leaves the previous file as it was.
    ApplicationIndexer::shared().saveMetadata();
}

void AppDelegate::schedulePermissionCheck()
{
    timerClock = &Clock::shared();
    permissionCheckTimer = timerClock->after(permissionCheckIntervalMs, this, [this] {
        updateStatusIcon();
        setupMenu();
        schedulePermissionCheck();
    });
}

void AppDelegate::closeUnwantedWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<OmnibarWindow *>(window) || qobject_cast<OnboardingWindow *>(window)
            || window->inherits("FloatingPanel")) {
            continue;
        }
        if (qobject_cast<ScreenshotEditorWindow *>(window)) {
            continue;
        }
        if (window->minimumWidth() >= SettingsWindow::minimumWidth
            && !window->testAttribute(Qt::WA_DeleteOnClose)) {
            continue;
        }
        if (window->metaObject() != &QWidget::staticMetaObject) {
            continue;
        }
        QWidget *content = contentOf(window);
        if (!content || !content->inherits("ThemedView")) {
            continue;
        }
        Log::line(
            QStringLiteral("🧹 Closing unwanted window: %1 (content: %2)")
                .arg(window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle(),
                    QString::fromLatin1(content->metaObject()->className())));
        window->hide();
        window->close();
    }
}

bool AppDelegate::needsOnboarding()
{
    UserDefaults &defaults = *env.defaults;
    if (!defaults.boolValue(onboardingCompletedKey).value_or(false)) {
        return true;
    }
    if (!env.microphoneAuthorized()) {
        Log::line(QStringLiteral(
            "⚠️ Microphone permission missing - opening onboarding at microphone step"));
        defaults.set(
            onboardingCurrentStepKey, OnboardingSteps::rawValue(OnboardingStep::microphone));
        defaults.set(onboardingCompletedKey, false);
        return true;
    }
    // Paste trust is the session's (X11 with XTest), not something the user can grant from the
    // onboarding: reopening it for that would repeat at every start on Wayland.
    if (!isAccessibilityTrusted()) {
        Log::line(QStringLiteral("⚠️ Automatic paste is not available in this session - "
                                 "dictated text stays on the clipboard"));
    }
    return false;
}

void AppDelegate::showSettingsWindow()
{
    NotificationCenter::shared().post(OmnibarNotifications::hideOmnibar);
    ActivationPolicyManager &policy = ActivationPolicyManager::shared();
    if (settings && settings->isVisible()) {
        policy.registerRegularWindow(settings);
        settings->raise();
        settings->activateWindow();
        return;
    }
    // A closed settings window is never shown again: the next request builds a fresh one.
    if (settings) {
        settings->deleteLater();
    }
    settings = new SettingsWindow({!env.trayAvailable(), SettingsStores::shared(),
        [] { OnboardingWindowController::show(); }});
    connect(settings, &SettingsWindow::willClose, this, [](SettingsWindow *window) {
        ActivationPolicyManager::shared().unregisterRegularWindow(window);
    });
    policy.registerRegularWindow(settings);
    settings->show();
    settings->raise();
    settings->activateWindow();
}

void AppDelegate::showOmnibar()
{
    // Built at the first request, not at launch: its text, fonts and shadows held 6.5 MiB of
    // the idle memory of a Tavrin whose omnibar was never opened.
    if (!omnibar) {
        omnibar = new OmnibarWindow;
    }
    omnibar->toggleWindow();
}

void AppDelegate::checkForUpdates()
{
    UpdaterManager::shared().checkForUpdatesFromMenu();
}

bool AppDelegate::isAccessibilityTrusted() const
{
    return env.accessibilityTrusted && env.accessibilityTrusted();
}
