#include "app/omnibar/ApplicationIndexer.h"
#include "app/omnibar/OmnibarWindow.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/ShellNotifications.h"
#include "app/services/ThemeManager.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Full allocation stacks, so leaks inside Qt's D-Bus thread at exit are told apart from ours.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

QStringList rows(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        // The hot key after a tab is checked with the real keys in the private session.
        out << (action->isSeparator() ? QStringLiteral("---")
                                      : action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return out;
}

const QStringList fixedRows {QStringLiteral("Show Omnibar"),
    QStringLiteral("Reset Recorder Position"), QStringLiteral("Settings..."),
    QStringLiteral("Check for Updates..."), QStringLiteral("---"), QStringLiteral("Quit")};

// No desktop, or one whose facilities each say their own thing (a Wayland desktop's).
class ListedFacilitiesBackend : public NullDesktopBackend
{
public:
    using NullDesktopBackend::NullDesktopBackend;
    std::vector<FacilityStatus> facilities() const override
    {
        return listed.empty() ? NullDesktopBackend::facilities() : listed;
    }
    std::vector<FacilityStatus> listed;
};

class AppDelegateLaunchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delegate.reset();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->close();
        }
        if (QWidget *onboarding = OnboardingWindowController::shared().window()) {
            delete onboarding;
        }
        OnboardingWindowController::setEnvironment({});
        // A settings window given up by a later show goes now, while the clock its views
        // hold is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppDelegate &launch()
    {
        AppDelegate::Environment env;
        env.defaults = &defaults;
        env.shortcuts = &shortcuts;
        env.accessibilityTrusted = [this] { return trusted; };
        env.pasteLeftToUser = [this] { return pasteLeftToUser; };
        env.microphoneAuthorized = [this] { return microphone; };
        env.trayAvailable = [this] { return trayAvailable; };
        env.startScreenshotCapture = [] {};
        env.startServices = false;
        env.createRecordingViewModel = false;
        OnboardingEnvironment onboarding;
        onboarding.defaults = &defaults;
        onboarding.shortcuts = &shortcuts;
        onboarding.microphoneAvailable = [this] { return microphone; };
        onboarding.observeInputDevices = [](QObject *, std::function<void()>) {};
        onboarding.pasteTrusted = [this] { return trusted; };
        OnboardingWindowController::setEnvironment(onboarding);
        delegate = std::make_unique<AppDelegate>(env);
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    FakeClockScope clock;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
    ListedFacilitiesBackend backend {QStringLiteral("no desktop in this test")};
    GlobalShortcutService shortcuts {backend, defaults};
    bool trusted = true;
    bool pasteLeftToUser = false;
    bool microphone = true;
    bool trayAvailable = true;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateLaunchTest, MenuRowsFollowTheTrustAndAreRebuiltEvery30Seconds)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    trusted = false;
    AppDelegate &app = launch();
    ASSERT_NE(app.statusMenu(), nullptr);
    QStringList expected {QStringLiteral("⚠️ Accessibility Permission Required"),
        QStringLiteral("Open System Settings..."), QStringLiteral("---")};
    expected += fixedRows;
    EXPECT_EQ(rows(app.statusMenu()), expected);
    EXPECT_FALSE(app.statusMenu()->actions().at(0)->isEnabled());
    EXPECT_EQ(app.statusIconDescription(), QStringLiteral("Tavrin AI - Permission Required"));
    const QList<QAction *> actions = app.statusMenu()->actions();
    EXPECT_EQ(actions.at(5)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions.at(8)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Granted while running: nothing changes until the next tick, 30 s after launch.
    trusted = true;
    clock.clock.advance(29999);
    EXPECT_EQ(rows(app.statusMenu()).size(), expected.size());
    clock.clock.advance(1);
    EXPECT_EQ(rows(app.statusMenu()), fixedRows);
    EXPECT_EQ(app.statusIconDescription(), QStringLiteral("Tavrin AI"));

    // Revoked: back within the next 30 s, and the timer keeps repeating.
    trusted = false;
    clock.clock.advance(30000);
    EXPECT_EQ(rows(app.statusMenu()), expected);
}

TEST_F(AppDelegateLaunchTest, OnASessionThatCannotPasteTheMenuSaysPressCtrlV)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    trusted = false;
    pasteLeftToUser = true;
    AppDelegate &app = launch();
    ASSERT_NE(app.statusMenu(), nullptr);
    QStringList expected {QStringLiteral("⚠️ Paste with Ctrl+V on this desktop"),
        QStringLiteral("Open System Settings..."), QStringLiteral("---")};
    expected += fixedRows;
    EXPECT_EQ(rows(app.statusMenu()), expected);
}

// A desktop that lacks several facilities for reasons of their own: the menu names each one
// with what stands in for it; what works is not listed.
TEST_F(AppDelegateLaunchTest, OnAWaylandDesktopTheMenuNamesEachMissingFacility)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    trusted = false;
    pasteLeftToUser = true;
    backend.listed = {{DesktopFacility::HotKeys, false, QStringLiteral("no global shortcuts")},
        {DesktopFacility::Paste, false, QStringLiteral("nothing types")},
        {DesktopFacility::Clipboard, true, QStringLiteral("through XWayland")},
        {DesktopFacility::Selection, false, QStringLiteral("no primary selection")},
        {DesktopFacility::Capture, false, QStringLiteral("needs the desktop's permission")}};
    AppDelegate &app = launch();
    ASSERT_NE(app.statusMenu(), nullptr);
    QStringList expected {QStringLiteral("⚠️ Paste with Ctrl+V on this desktop"),
        QStringLiteral("Open System Settings..."), QStringLiteral("---"),
        QStringLiteral("⚠️ Hot keys: bind them in the desktop's keyboard settings"),
        QStringLiteral("⚠️ Selected text: AI shortcuts need an X11 session"),
        QStringLiteral("⚠️ Screen capture needs the desktop's permission"),
        QStringLiteral("---")};
    expected += fixedRows;
    EXPECT_EQ(rows(app.statusMenu()), expected);
    for (int row = 3; row < 6; ++row) {
        EXPECT_FALSE(app.statusMenu()->actions().at(row)->isEnabled()) << row;
    }
}

// "Check for Updates..." answers in a modal dialog shown from inside the menu's mouse handling.
// The 30 s rebuild while it is up must not free that menu (or its action) under anything still
// running, and the rows follow the trust once it is done.
TEST_F(AppDelegateLaunchTest, AMenuItemRunningADialogOutlivesTheRebuildOfTheMenu)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    trusted = false;
    AppDelegate &app = launch();
    QMenu *menu = app.statusMenu();
    ASSERT_NE(menu, nullptr);
    QAction *check = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Check for Updates...")) {
            check = action;
        }
    }
    ASSERT_NE(check, nullptr);
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

    bool dialogSeen = false;
    std::function<void()> whileTheDialogIsUp = [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            QTimer::singleShot(10, whileTheDialogIsUp);
            return;
        }
        dialogSeen = true;
        trusted = true;
        clock.clock.advance(AppDelegate::permissionCheckIntervalMs);
        // What a nested loop may do with objects given up meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog->close();
    };
    QTimer::singleShot(0, whileTheDialogIsUp);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(check).center());
    // The answer no longer runs an event loop of its own: it is up once the click is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogSeen; }, 5000));
    // The rows follow the trust once the item's work is done.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(app.statusMenu()), fixedRows);
}

TEST_F(AppDelegateLaunchTest, OnboardingDecision)
{
    struct Row
    {
        const char *name;
        std::optional<bool> completed;
        bool microphone;
        bool trusted;
        bool opens;
        std::optional<qint64> step; // stored after launch
    };
    const Row table[] {
        {"first launch", std::nullopt, true, true, true, std::nullopt},
        {"completed, both consents missing", true, false, false, true, 1},
        // Paste trust belongs to the session: no reopening for it.
        {"completed, microphone present, not trusted", true, true, false, false, std::nullopt},
        {"completed, both present", true, true, true, false, std::nullopt},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        defaults.remove(AppDelegate::onboardingCompletedKey);
        defaults.remove(AppDelegate::onboardingCurrentStepKey);
        if (row.completed) {
            defaults.set(AppDelegate::onboardingCompletedKey, *row.completed);
        }
        microphone = row.microphone;
        trusted = row.trusted;
        Log::Capture capture;
        launch();
        EXPECT_EQ(defaults.integerValue(AppDelegate::onboardingCurrentStepKey), row.step);
        if (row.step) {
            EXPECT_EQ(defaults.boolValue(AppDelegate::onboardingCompletedKey), false);
            EXPECT_EQ(capture.count(QStringLiteral("permission missing - opening onboarding")), 1);
        }
        EXPECT_EQ(capture.count(QStringLiteral("Automatic paste is not available in this session")),
            row.completed && row.microphone && !row.trusted ? 1 : 0);
        // The window comes 0.5 s after launch, not before.
        clock.clock.advance(499);
        EXPECT_EQ(OnboardingWindowController::shared().window(), nullptr);
        clock.clock.advance(1);
        OnboardingWindow *window = OnboardingWindowController::shared().window();
        EXPECT_EQ(window != nullptr, row.opens);
        delete window;
        delegate.reset();
        clock.clock.advance(60000);
    }
}

TEST_F(AppDelegateLaunchTest, TheSweepClosesStrayHostingWindowsOnly)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    // A plain window hosting themed content, shown before the sweep at 0.1 s.
    auto *stray = new QWidget;
    stray->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(stray);
    layout->addWidget(new ThemedView(ThemeManager::shared(), new QLabel(QStringLiteral("x"))));
    // A plain window without hosted content stays, as do the app's own windows.
    auto *plain = new QWidget;
    (new QVBoxLayout(plain))->addWidget(new QLabel(QStringLiteral("y")));
    QPointer<QWidget> strayWatch(stray);
    AppDelegate &app = launch();
    app.showSettingsWindow();
    stray->show();
    plain->show();
    app.showOmnibar();
    clock.clock.advance(AppDelegate::sweepDelayMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(strayWatch.isNull()) << "closed (and released)";
    EXPECT_TRUE(plain->isVisible());
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_TRUE(app.omnibarWindow()->isVisible());
    delete plain;
}

TEST_F(AppDelegateLaunchTest, SettingsWindowIsReusedWhileOpenAndBuiltAnewAfterClosing)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    AppDelegate &app = launch();
    int hides = 0;
    QObject context;
    NotificationCenter::shared().observe(
        QStringLiteral("hideOmnibar"), &context, [&](const Notification &) { ++hides; });

    // Through the notification, as "Settings..." commands reach it.
    NotificationCenter::shared().post(ShellNotifications::openSettingsWindow);
    SettingsWindow *first = app.settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Tavrin Settings"));
    EXPECT_EQ(first->view()->selectedTab(), QStringLiteral("Home"));
    EXPECT_EQ(first->size(), QSize(900, 800));
    EXPECT_EQ(first->minimumSize(), QSize(700, 500));
    EXPECT_EQ(ActivationPolicyManager::shared().policy(), ActivationPolicyManager::Policy::regular);
    app.showSettingsWindow();
    EXPECT_EQ(app.settingsWindow(), first);
    EXPECT_EQ(hides, 2);

    first->close();
    EXPECT_EQ(
        ActivationPolicyManager::shared().policy(), ActivationPolicyManager::Policy::accessory);
    app.showSettingsWindow();
    EXPECT_NE(app.settingsWindow(), first);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_EQ(app.settingsWindow()->view()->selectedTab(), QStringLiteral("Home"));
    EXPECT_EQ(app.settingsWindow()->size(), QSize(900, 800));
}

TEST_F(AppDelegateLaunchTest, CtrlCommaInTheAppsWindowsOpensSettingsAndIsSwallowed)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    AppDelegate &app = launch();
    QLineEdit field;
    field.show();
    QTest::keyClick(&field, Qt::Key_Comma);
    EXPECT_EQ(field.text(), QStringLiteral(","));
    EXPECT_EQ(app.settingsWindow(), nullptr);
    QTest::keyClick(&field, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field.text(), QStringLiteral(","));
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
}

TEST_F(AppDelegateLaunchTest, WithoutATrayTheSettingsWindowOpensAtLaunch)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    trayAvailable = false;
    Log::Capture capture;
    AppDelegate &app = launch();
    EXPECT_EQ(app.statusItem(), nullptr);
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_TRUE(capture.contains(QStringLiteral("No system tray on this desktop")));
    // The menu is still built (and kept for a tray that might come).
    EXPECT_EQ(rows(app.statusMenu()), fixedRows);
}

TEST_F(AppDelegateLaunchTest, QuitWritesTheUsageTable)
{
    defaults.set(AppDelegate::onboardingCompletedKey, true);
    AppDelegate &app = launch();
    ApplicationIndexer::shared().setAppMetadata(
        QStringLiteral("org.example.Editor"), AppMetadata {7});
    app.applicationWillTerminate();
    QFile file(ApplicationIndexer::shared().metadataURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(table.value("org.example.Editor").toObject().value("count").toInt(), 7);
    EXPECT_TRUE(Paths::isInside(file.fileName(), Paths::dataDir()));
}

} // namespace

namespace {

TEST(SingleInstance, ASecondStartHandsItsCommandToTheFirst)
{
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    QList<QByteArray> received;
    QObject::connect(&first, &SingleInstance::commandReceived,
        [&](const QByteArray &command) { received << command; });

    SingleInstance second;
    EXPECT_EQ(second.socketPath(), first.socketPath());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.tellRunningInstance(SingleInstance::openSettingsCommand));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QList<QByteArray> {SingleInstance::openSettingsCommand});

    // Anything else is not a command.
    EXPECT_TRUE(second.tellRunningInstance(QByteArrayLiteral("rm -rf /")));
    // A valid command sent after it is the marker: once it is in, the other has been handled.
    EXPECT_TRUE(second.tellRunningInstance(SingleInstance::openSettingsCommand));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2; }, 5000));
    const QByteArray open = SingleInstance::openSettingsCommand;
    EXPECT_EQ(received, (QList<QByteArray> {open, open}));
}

} // namespace
