#include "platform/desktop/KeyboardShortcut.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/e2e/AppWindows.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/NotificationServiceStandIn.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The real tavrin binary under openbox with the rc.xml its Debian package ships, as a user of
// stock openbox has it (this program runs in a session started with TAVRIN_SESSION_OPENBOX=stock):
// the default hot keys are free there and each does its action; a stored choice the window
// manager holds is told to the user and kept as it was.

namespace {

const QString unusedService = QStringLiteral("http://127.0.0.1:9");

bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

class StockOpenbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
        }
        // The stock configuration binds Alt+Space to its window menu: a grab of it is refused.
        // Under the tests' own configuration (which binds nothing) this would succeed.
        X11DesktopBackend probe;
        const KeyboardShortcut altSpace
            = KeyboardShortcut::fromFlags(49, KeyboardShortcut::flagOption);
        ASSERT_EQ(probe.grabHotKey(1, altSpace), GrabResult::Taken)
            << "the window manager does not hold Alt+Space: not openbox's stock rc.xml "
               "(run this in scripts/desktop-session with TAVRIN_SESSION_OPENBOX=stock)";
    }
    QTemporaryDir root;
};

TEST_F(StockOpenbox, TheFiveDefaultKeysAreGrabbedAndEachDoesItsAction)
{
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), unusedService)) << app.output.toStdString();
    // The keys are grabbed before the status item is made, so by its line every refusal would
    // have been logged.
    EXPECT_EQ(app.count("is taken by another application"), 0) << app.output.toStdString();
    EXPECT_EQ(app.count("Global hot keys are not available"), 0) << app.output.toStdString();
    const qint64 pid = app.pid();

    ASSERT_EQ(AppWindows::recordingStreams(app.pid()), 0);
    ASSERT_TRUE(press("ctrl+alt+space"));
    EXPECT_TRUE(app.waitFor("Engine started successfully", 20000)) << app.output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return AppWindows::recordingStreams(app.pid()) > 0; }, 20000))
        << "toggleRecording: no recording stream";
    ASSERT_TRUE(press("ctrl+alt+c"));
    EXPECT_TRUE(waitUntil([&] { return AppWindows::recordingStreams(app.pid()) == 0; }, 20000))
        << "cancelRecording: the recording goes on";

    ASSERT_TRUE(press("ctrl+alt+o"));
    EXPECT_TRUE(AppWindows::waitForTitle(pid, QStringLiteral("Omnibar"), 20000))
        << "showOmnibar\n"
        << AppWindows::describe(pid).toStdString();
    ASSERT_TRUE(press("ctrl+alt+o"));
    EXPECT_TRUE(AppWindows::waitForNoTitle(pid, QStringLiteral("Omnibar"), 20000))
        << "showOmnibar again hides it";

    ASSERT_TRUE(press("ctrl+shift+2"));
    EXPECT_TRUE(AppWindows::waitForOverlay(pid, 20000)) << "takeScreenshot\n"
                                                        << AppWindows::describe(pid).toStdString();
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(AppWindows::waitForNoOverlay(pid, 20000));

    ASSERT_TRUE(press("ctrl+alt+h"));
    EXPECT_TRUE(AppWindows::waitForNotes(pid, 20000)) << "openNotes\n"
                                                      << AppWindows::describe(pid).toStdString();
    EXPECT_TRUE(app.quit());
}

TEST_F(StockOpenbox, AStoredChoiceTheWindowManagerHoldsIsToldAndKept)
{
    NotificationServiceStandIn notifications;
    ASSERT_TRUE(notifications.start()) << "the session bus has another notification server";
    // A user's own choice from before: Alt+Space for the omnibar.
    const QString config = root.filePath(QStringLiteral("config/Zundra"));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString settingsPath = QDir(config).filePath(QStringLiteral("settings.json"));
    const QString choice = QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":2048})");
    {
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject {{QStringLiteral("onboardingCompleted"), true},
                                         {QStringLiteral("KeyboardShortcuts_showOmnibar"), choice}})
                           .toJson());
    }
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), unusedService)) << app.output.toStdString();
    EXPECT_EQ(app.count("Hot key Alt + Space for showOmnibar is taken by another application"), 1)
        << app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown().empty(); }, 20000))
        << "the user was not told";
    const NotificationServiceStandIn::Shown told = notifications.shown().front();
    EXPECT_EQ(told.summary, QStringLiteral("Hot key in use"));
    EXPECT_TRUE(told.body.startsWith(QStringLiteral("Alt + Space is used by another program.")))
        << told.body.toStdString();

    // The other keys work beside the refused one.
    ASSERT_TRUE(press("ctrl+alt+h"));
    EXPECT_TRUE(AppWindows::waitForNotes(app.pid(), 20000));
    EXPECT_TRUE(app.quit());

    QFile settings(settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll())
                  .object()
                  .value(QStringLiteral("KeyboardShortcuts_showOmnibar"))
                  .toString(),
        choice)
        << "the stored choice was rewritten";
}

} // namespace
