/*
 * Checks what the Hotkeys pane shows when the desktop owns the key bindings: the command for each
 * row, the notice, and the keys the desktop reports. A HotkeysView is built over a
 * GlobalShortcutService, which sits on a desktop backend, so what the backend learns travels up
 * through the service to the rows. The backends differ by test: a Wayland one that reaches
 * nothing, one that talks to a fake portal on a private bus, and the null one of the base fixture.
 * Wayland backends answer after the pane is built, so the tests wait for probed() before they read
 * the final notice.
 */
#include "app/settings/AttentionNotice.h"
#include "app/settings/HotkeysView.h"
#include "app/shell/CommandLine.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class HotkeysCommandsTest : public SettingsFixture
{
protected:
    // A Wayland session whose portal and compositor cannot be reached: the desktop owns the
    // bindings whatever they would have said.
    std::unique_ptr<WaylandDesktopBackend> wayland()
    {
        // The desktop name passed here comes back in the notice, which is how the first test can
        // expect the words "on GNOME".
        return std::make_unique<WaylandDesktopBackend>(
            unreachableWayland(folder, QStringLiteral("GNOME")));
    }
    // A member, so it outlives the backends that the test bodies build from it.
    QTemporaryDir folder;
};

} // namespace

TEST_F(HotkeysCommandsTest, OnADesktopThatOwnsTheBindingsEachRowShowsTheCommandToBind)
{
    // Declared in the order of use: the locals go in reverse, so the pane is destroyed before the
    // service and the service before the backend.
    const std::unique_ptr<WaylandDesktopBackend> backend = wayland();
    GlobalShortcutService service {*backend, defaults};
    // SetUp defined the names on the fixture's own service only; this second service needs them
    // before the pane is built over it.
    HotkeyNames::define(service);
    HotkeysView pane {service};
    pane.resize(640, 760);

    ASSERT_NE(pane.desktopNotice(), nullptr);
    // Compared by its start, because the rest of the message may still change when the probe
    // answers.
    EXPECT_TRUE(pane.desktopNotice()->message().startsWith(
        QLatin1String("Tavrin cannot listen for hot keys on GNOME.")));
    // The probe answers after the pane is built; the notice follows.
    ASSERT_TRUE(waitUntil([&] { return backend->probed(); }));
    EXPECT_TRUE(pane.desktopNotice()->message().contains(QLatin1String("No desktop portal runs")))
        << pane.desktopNotice()->message().toStdString();
    // Equality with the backend's current reason shows that the pane took over the new text and
    // did not keep the one from before the probe.
    EXPECT_EQ(pane.desktopNotice()->message(), backend->facilityReason(DesktopFacility::HotKeys));

    // In this run it is the full path of the test binary, so a row is expected to show that path,
    // a space and the option.
    const QString program = HotkeysView::programName();
    const struct
    {
        const QString &name;
        // Written with its dashes, because it is compared as it stands with
        // CommandLine::Action::option.
        const char *option;
    } rows[] = {
        {HotkeyNames::toggleRecording, "--toggle-recording"},
        {HotkeyNames::cancelRecording, "--cancel-recording"},
        {HotkeyNames::showOmnibar, "--show-omnibar"},
        {HotkeyNames::takeScreenshot, "--take-screenshot"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        ASSERT_NE(pane.row(row.name), nullptr);
        EXPECT_EQ(
            pane.shownCommand(row.name), program + QLatin1Char(' ') + QLatin1String(row.option));
        // The shown command is one the program really takes.
        bool known = false;
        for (const CommandLine::Action &action : CommandLine::actions()) {
            // The "known ||" keeps an earlier match; without it the actions after the matching one
            // would set it back to false.
            known = known || action.option == QLatin1String(row.option);
        }
        EXPECT_TRUE(known);
    }

    // Saving a picture does not create folders, so the folder has to exist first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    // grab() renders the widget without a shown window, so this works offscreen.
    EXPECT_TRUE(
        pane.grab().save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/settings-hotkeys-wayland.png")));
}

TEST_F(HotkeysCommandsTest, ProgramNameIsTheBareNameOnlyWhenPathFindsThisProgram)
{
    // The test program is not on PATH as "tavrin": its full path is what a desktop must run.
    EXPECT_EQ(HotkeysView::programName(), QCoreApplication::applicationFilePath());
    // The program is an argument, so the bare name can be tested although this run is not found
    // under it.
    EXPECT_EQ(HotkeysView::commandFor(HotkeyNames::showOmnibar, QStringLiteral("tavrin")),
        QStringLiteral("tavrin --show-omnibar"));
    // An unknown name gives an empty string and not the program alone, which would be a command
    // without an action.
    EXPECT_EQ(HotkeysView::commandFor(QStringLiteral("noSuchHotkey"), QStringLiteral("tavrin")),
        QString());
}

TEST_F(HotkeysCommandsTest, WhereTavrinGrabsTheKeysItselfNoCommandIsShown)
{
    // This service runs on the null backend. The pane then has no notice object at all, not one
    // with an empty message.
    HotkeysView pane {shortcuts};
    EXPECT_EQ(pane.desktopNotice(), nullptr);
    EXPECT_EQ(pane.shownCommand(HotkeyNames::toggleRecording), QString());
}

// The pane over a Wayland session whose portal is the fake on a private bus, in each way the
// global shortcuts can go: the commands are shown exactly where the desktop did not bind the keys.
TEST_F(HotkeysCommandsTest, TheCommandsAreShownWhereTheDesktopDidNotBindTheKeys)
{
    using Behaviour = FakeDesktopPortal::Behaviour;
    // One bus serves all the rows; each row puts its own fake portal on it and removes it again.
    PrivateBus bus;
    // An empty address means that no bus was started, and no row can run without one.
    if (bus.address().isEmpty()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs dbus-daemon: " << bus.failure().toStdString();
    }
    const struct
    {
        // Used for the trace, the connection name and the picture's file name, so it must be
        // unique in the table.
        const char *name;
        FakeDesktopPortal::ShortcutsSessions how;
        // Decides both sides of the rule: true expects a desktop binding and no command, false a
        // command and no binding.
        bool bound;
        const char *notice;
    } rows[] = {
        {"bound", {Behaviour::Offer, Behaviour::Offer, true}, true,
            "Tavrin's hot keys are bound through the global shortcuts of KDE, whose keyboard "
            "settings show them and can change them."},
        {"refused", {Behaviour::Refuse}, false, "KDE refused Tavrin's global shortcuts"},
        {"not answering", {Behaviour::NeverAnswer}, false,
            "The desktop portal did not answer Tavrin's global shortcuts"},
        {"missing", {Behaviour::Absent}, false, "The desktop portal offers no global shortcuts"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Qt keeps connections by name for the whole process, so each row needs its own name to
        // get a fresh one.
        const QString connection = QStringLiteral("hotkeys-pane-") + QLatin1String(row.name);
        {
            // What talks over the connection lives in this inner block and is gone before the
            // connection is closed after it.
            FakeDesktopPortal portal(bus.address());
            ASSERT_TRUE(portal.isServing());
            // The fake is set up completely before the backend exists, so the probe cannot meet it
            // half configured.
            portal.set(DesktopPortalProbe::globalShortcutsInterface, {Behaviour::Offer, 1});
            portal.setShortcutsSessions(row.how);
            // Starts from options that reach nothing and replaces the bus, so the portal can
            // answer while the compositor stays out of reach.
            WaylandDesktopBackend::Options options
                = unreachableWayland(folder, QStringLiteral("KDE"));
            options.bus = QDBusConnection::connectToBus(bus.address(), connection);
            // The "not answering" row settles only when this time runs out. It must stay shorter
            // than waitUntil's own limit.
            options.portalTimeoutMs = 300;
            options.installCapture = false;
            WaylandDesktopBackend backend(options);
            GlobalShortcutService service {backend, defaults};
            HotkeyNames::define(service);
            // No key is pressed in this test, so the handlers can be empty.
            for (const auto &definition : HotkeyNames::all()) {
                service.onKeyUp(definition.name, [] {});
            }
            HotkeysView pane {service};
            pane.resize(640, 860);
            ASSERT_NE(pane.desktopNotice(), nullptr);
            // A finished probe is not enough, because binding the keys is a further exchange. Any
            // state other than Idle and Binding counts as settled, so a refusal, a timeout and a
            // missing interface end the wait as well as a success.
            ASSERT_TRUE(waitUntil([&] {
                return backend.probed()
                    && backend.globalShortcuts().state() != GlobalShortcutsPortal::State::Idle
                    && backend.globalShortcuts().state() != GlobalShortcutsPortal::State::Binding;
            }));
            EXPECT_TRUE(pane.desktopNotice()->message().contains(QLatin1String(row.notice)))
                << pane.desktopNotice()->message().toStdString();
            const QString program = HotkeysView::programName();
            for (const QString &name : {HotkeyNames::toggleRecording, HotkeyNames::showOmnibar}) {
                // The three unbound rows fail for different reasons, yet all must show the same
                // command.
                EXPECT_EQ(pane.shownCommand(name),
                    row.bound ? QString() : HotkeysView::commandFor(name, program))
                    << name.toStdString();
            }
            EXPECT_EQ(pane.shownDesktopBinding(HotkeyNames::toggleRecording),
                row.bound ? QStringLiteral("The desktop binds it to CTRL+ALT+space") : QString());
            if (row.bound) {
                // Changed in the desktop's own settings, the row follows.
                ASSERT_TRUE(
                    portal.rebindInDesktop(HotkeyNames::toggleRecording, QStringLiteral("Meta+D")));
                // The change comes back over the bus, so the row is polled and not read at once.
                EXPECT_TRUE(waitUntil([&] {
                    return pane.shownDesktopBinding(HotkeyNames::toggleRecording)
                        == QLatin1String("The desktop binds it to Meta+D");
                })) << pane.shownDesktopBinding(HotkeyNames::toggleRecording).toStdString();
            }
            QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
            // Spaces become dashes: "not answering" is saved as
            // settings-hotkeys-portal-not-answering.png.
            EXPECT_TRUE(pane.grab().save(QStringLiteral(TAVRIN_SCREENSHOT_DIR)
                + QStringLiteral("/settings-hotkeys-portal-")
                + QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-'))
                + QStringLiteral(".png")));
        }
        // Destroying the QDBusConnection objects does not close a named connection; it stays open
        // until it is disconnected by name.
        QDBusConnection::disconnectFromBus(connection);
    }
}
