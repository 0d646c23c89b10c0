#include "app/dictation/RecordingViewModel.h"
#include "app/omnibar/OmnibarWindow.h"
#include "app/recorder/FloatingPanel.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ShellNotifications.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/NotesWindowController.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/NotificationServiceStandIn.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Full allocation stacks, so leaks inside Qt's D-Bus thread at exit are told apart from ours.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

class AppDelegateHotkeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        ASSERT_TRUE(notifications.start()) << "the session bus has no other notification server";
        defaults.set(AppDelegate::onboardingCompletedKey, true);
        if (omnibarKeyTakenFirst) {
            other = std::make_unique<X11DesktopBackend>();
            ASSERT_EQ(
                other->grabHotKey(1, HotkeyNames::find(HotkeyNames::showOmnibar)->defaultShortcut),
                GrabResult::Grabbed);
        }
        backend = std::make_unique<X11DesktopBackend>();
        shortcuts = std::make_unique<GlobalShortcutService>(*backend, defaults);
        AppDelegate::Environment env;
        env.defaults = &defaults;
        env.shortcuts = shortcuts.get();
        env.accessibilityTrusted = [] { return true; };
        env.microphoneAuthorized = [] { return true; };
        env.trayAvailable = [] { return false; };
        env.startScreenshotCapture = [this] { ++screenshots; };
        env.startServices = false;
        env.createRecordingViewModel = createViewModel;
        delegate = std::make_unique<AppDelegate>(env);
        delegate->applicationDidFinishLaunching();
        // Without a tray the launch opens the settings window. Until the window manager has
        // focused it, it could take the focus from a window a test opens, which hides the omnibar.
        if (SettingsWindow *settings = delegate->settingsWindow()) {
            ASSERT_TRUE(waitUntil([&] { return settings->isActiveWindow(); }, 10000))
                << "the window manager never focused the settings window";
        }
        for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
            const bool taken = omnibarKeyTakenFirst && definition.name == HotkeyNames::showOmnibar;
            const GlobalShortcutService::Status wanted = taken
                ? GlobalShortcutService::Status::Taken
                : GlobalShortcutService::Status::Active;
            ASSERT_TRUE(
                waitUntil([&] { return shortcuts->status(definition.name) == wanted; }, 5000))
                << definition.name.toStdString();
        }
    }

    // The screenshot key as a marker: keys reach the delegate in the order they were typed, so
    // once it has counted, the keys typed before have had every effect they will have.
    void typeMarker()
    {
        const int before = screenshots;
        ASSERT_TRUE(press("ctrl+shift+2"));
        ASSERT_TRUE(waitUntil([&] { return screenshots > before; }, 5000))
            << "the marker key never arrived";
    }
    void TearDown() override
    {
        delegate.reset();
        shortcuts.reset();
        if (QWidget *notes = NotesWindowController::shared().window()) {
            delete notes;
        }
    }

    QString omnibarRow() const { return delegate->statusMenu()->actions().at(0)->text(); }
    // Built at the first request: none until the key was pressed once.
    bool omnibarVisible() const
    {
        OmnibarWindow *omnibar = delegate->omnibarWindow();
        return omnibar && omnibar->isVisible();
    }

    bool createViewModel = false;
    bool omnibarKeyTakenFirst = false;
    NotificationServiceStandIn notifications;
    std::unique_ptr<X11DesktopBackend> other;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<GlobalShortcutService> shortcuts;
    std::unique_ptr<AppDelegate> delegate;
    int screenshots = 0;
};

TEST_F(AppDelegateHotkeyTest, OmnibarNotesAndScreenshotKeysReachTheirTargets)
{
    EXPECT_EQ(delegate->omnibarWindow(), nullptr) << "built at the first request, not at launch";
    int willShow = 0;
    QObject context;
    NotificationCenter::shared().observe(
        QStringLiteral("omnibarWillShow"), &context, [&](const Notification &) { ++willShow; });

    EXPECT_EQ(omnibarRow(), QStringLiteral("Show Omnibar\tCtrl + Alt + O"));
    ASSERT_TRUE(press("ctrl+alt+o"));
    EXPECT_TRUE(waitUntil([&] { return omnibarVisible(); }, 5000));
    OmnibarWindow *omnibar = delegate->omnibarWindow();
    ASSERT_NE(omnibar, nullptr);
    EXPECT_EQ(omnibar->width(), 688);
    EXPECT_EQ(willShow, 1);
    ASSERT_TRUE(press("ctrl+alt+o"));
    EXPECT_TRUE(waitUntil([&] { return !omnibar->isVisible(); }, 5000));
    EXPECT_EQ(delegate->omnibarWindow(), omnibar) << "one window, shown again on the next press";

    ASSERT_TRUE(press("ctrl+shift+2"));
    EXPECT_TRUE(waitUntil([&] { return screenshots == 1; }, 5000));

    ASSERT_TRUE(press("ctrl+alt+h"));
    EXPECT_TRUE(waitUntil(
        [] {
            QWidget *notes = NotesWindowController::shared().window();
            return notes && notes->isVisible();
        },
        5000));
    typeMarker();
    EXPECT_EQ(screenshots, 2) << "one capture per press";
    EXPECT_EQ(willShow, 1);
}

TEST_F(AppDelegateHotkeyTest, ChangedSettingsApplyTheNewKeysWithoutDoublingHandlers)
{
    // Alt+O in place of Ctrl+Alt+O (key code 31 is O).
    shortcuts->setShortcut(
        HotkeyNames::showOmnibar, KeyboardShortcut::fromFlags(31, KeyboardShortcut::flagOption));
    NotificationCenter::shared().post(ShellNotifications::hotkeySettingsChanged);
    NotificationCenter::shared().post(ShellNotifications::hotkeySettingsChanged);
    // The keys are grabbed again on the main queue, behind these posts.
    bool regrabbed = false;
    QObject context;
    MainThread::post([&] { regrabbed = true; }, &context);
    ASSERT_TRUE(waitUntil([&] { return regrabbed; }, 5000));

    ASSERT_TRUE(press("ctrl+alt+o"));
    typeMarker();
    EXPECT_FALSE(omnibarVisible()) << "the old keys no longer open it";

    // One press, one toggle: a second set of handlers would close it again at once.
    ASSERT_TRUE(press("alt+o"));
    EXPECT_TRUE(waitUntil([&] { return omnibarVisible(); }, 5000));
    typeMarker();
    EXPECT_TRUE(omnibarVisible());
}

class AppDelegateTakenKey : public AppDelegateHotkeyTest
{
protected:
    void SetUp() override
    {
        omnibarKeyTakenFirst = true;
        AppDelegateHotkeyTest::SetUp();
    }
};

TEST_F(AppDelegateTakenKey, IsToldOnceWhileTheOtherKeysKeepWorking)
{
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown().empty(); }, 5000));
    const NotificationServiceStandIn::Shown told = notifications.shown().front();
    EXPECT_EQ(told.appName, QStringLiteral("Tavrin"));
    EXPECT_EQ(told.summary, QStringLiteral("Hot key in use"));
    EXPECT_EQ(told.body.section(QLatin1Char('\n'), 0, 0),
        QStringLiteral("Ctrl + Alt + O is used by another program. Choose another hot key for Show "
                       "Omnibar in Settings."));
    EXPECT_TRUE(told.body.contains(QStringLiteral("\"KeyboardShortcuts_showOmnibar\"")));
    EXPECT_TRUE(told.body.contains(QStringLiteral("settings.json")));
    EXPECT_EQ(omnibarRow(), QStringLiteral("Show Omnibar")) << "no hint for a key that is not ours";

    ASSERT_TRUE(press("ctrl+shift+2"));
    EXPECT_TRUE(waitUntil([&] { return screenshots == 1; }, 5000));
    ASSERT_TRUE(press("ctrl+alt+h"));
    EXPECT_TRUE(waitUntil(
        [] {
            QWidget *notes = NotesWindowController::shared().window();
            return notes && notes->isVisible();
        },
        5000));

    // Trying the same keys again tells nothing new: the marker sent after it is the next thing
    // the server shows.
    delegate->setupHotkeys();
    EXPECT_EQ(shortcuts->status(HotkeyNames::showOmnibar), GlobalShortcutService::Status::Taken);
    // Queued behind anything the new attempt queued.
    MainThread::post([] { DesktopNotifications::show(QStringLiteral("marker"), QString()); });
    ASSERT_TRUE(waitUntil([&] { return notifications.shown().size() >= 2; }, 5000));
    EXPECT_EQ(notifications.shown().size(), 2u);
    EXPECT_EQ(notifications.shown().back().summary, QStringLiteral("marker"));
    other->ungrabHotKey(1);
}

class AppDelegateDictationKeys : public AppDelegateHotkeyTest
{
protected:
    void SetUp() override
    {
        createViewModel = true;
        defaults.set(FloatingPanel::hideWhenInactiveKey, true);
        AppDelegateHotkeyTest::SetUp();
    }
};

TEST_F(AppDelegateDictationKeys, ToggleStartsRecordingAndCancelReturnsToIdle)
{
    ASSERT_TRUE(waitUntil([&] { return delegate->viewModel() != nullptr; }, 5000));
    RecordingViewModel *model = delegate->viewModel();
    using Case = RecordingViewModel::State::Case;
    ASSERT_EQ(model->state().value, Case::idle);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return model->state().value == Case::recording; }, 10000))
        << model->state().name().toStdString();
    ASSERT_TRUE(press("ctrl+alt+c"));
    EXPECT_TRUE(waitUntil([&] { return model->state().value == Case::idle; }, 10000));
    EXPECT_FALSE(model->lastRecordedAudioURL().has_value());
}

} // namespace

namespace {

// The session's tray host (an XEmbed tray): the icon docks there with its menu, which has fewer
// entries once paste is possible.
TEST(AppDelegateTray, TheIconDocksInTheSessionsTrayWithItsMenu)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    X11DesktopBackend backend;
    GlobalShortcutService shortcuts(backend, defaults);
    bool trusted = false;
    AppDelegate::Environment env;
    env.defaults = &defaults;
    env.shortcuts = &shortcuts;
    env.accessibilityTrusted = [&] { return trusted; };
    env.microphoneAuthorized = [] { return true; };
    env.startScreenshotCapture = [] {};
    env.startServices = false;
    env.createRecordingViewModel = false;
    AppDelegate delegate(env);
    int shown = 0;
    QObject::connect(&delegate, &AppDelegate::statusItemShown, [&] { ++shown; });
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.statusItem(), nullptr) << "the session runs a tray host";
    EXPECT_TRUE(delegate.statusItem()->isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(delegate.settingsWindow(), nullptr) << "with a tray, no window opens at launch";
    EXPECT_EQ(delegate.statusItem()->toolTip(), QStringLiteral("Tavrin AI - Permission Required"));
    EXPECT_EQ(delegate.statusItem()->contextMenu(), delegate.statusMenu());
    EXPECT_EQ(delegate.statusMenu()->actions().size(), 9);

    trusted = true;
    delegate.updateStatusIcon();
    delegate.setupMenu();
    EXPECT_EQ(delegate.statusItem()->toolTip(), QStringLiteral("Tavrin AI"));
    EXPECT_EQ(delegate.statusItem()->contextMenu(), delegate.statusMenu());
    EXPECT_EQ(delegate.statusMenu()->actions().size(), 6);
    EXPECT_EQ(shown, 1);
}

} // namespace
