/*
 * Checks what the Wayland backend can do, and what it tells the user, when the desktop portal and
 * the compositor answer, refuse, hang or are absent. The fixture hands the backend a connection to
 * a private D-Bus bus, and a fake portal on that bus plays the desktop. A test sets up the portal
 * or a small compositor where it needs one, calls open() to build the backend, waits until its
 * probe has got far enough, and then reads abilities and reasons. Answers arrive through the event
 * loop, so reading before the wait would see a half-finished probe.
 */
#include "platform/wayland/WaylandDesktopBackend.h"

#include "platform/desktop/ShortcutKeyTable.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/FakeDesktopPortal.h"
#include "tests/support/lib/PrivateBus.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QSocketNotifier>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

namespace {

using Behaviour = FakeDesktopPortal::Behaviour;

const QString &shortcutsPortal = DesktopPortalProbe::globalShortcutsInterface;
const QString &remotePortal = DesktopPortalProbe::remoteDesktopInterface;
const QString &screenshotPortal = DesktopPortalProbe::screenshotInterface;

// A compositor that only advertises globals: libwayland's own server on a socket of the test,
// run from the test's event loop. Nothing binds them, so their interfaces need no requests.
class GlobalsOnlyCompositor
{
public:
    // Builds the display, one global per name, and a listening socket, then ties libwayland's loop
    // to Qt's. If the socket cannot be set up, socketPath is left empty and no notifier exists, so
    // a caller has to check the path before using it.
    explicit GlobalsOnlyCompositor(const std::vector<const char *> &names)
    {
        display = wl_display_create();
        for (const char *name : names) {
            // Version 1 with no requests and no events: a client can see the name in the registry,
            // but the interface has nothing to call. The name pointer is stored as it is, so the
            // strings must outlive this object; the tests pass literals.
            interfaces.push_back(
                std::make_unique<wl_interface>(wl_interface {name, 1, 0, nullptr, 0, nullptr}));
            // The bind handler creates no resource, so a client that binds one of these globals
            // has no working object behind its id. That is how a facility can be listed and still
            // fail when it is used.
            wl_global_create(display, interfaces.back().get(), 1, nullptr,
                [](wl_client *, void *, uint32_t, uint32_t) {});
        }
        socketPath = folder.filePath(QStringLiteral("wayland-test"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed so that the path copied in below, without its terminator, still ends in a null
        // byte.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = socketPath.toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // The steps run in order and stop at the first failure. The display takes over the
        // descriptor once it has been added, so only a failed attempt closes it here; closing it
        // after success would cut off the server's listening socket.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(fd, 4) != 0 || wl_display_add_socket_fd(display, fd) != 0) {
            ::close(fd);
            socketPath.clear();
            return;
        }
        wl_event_loop *loop = wl_display_get_event_loop(display);
        // The loop's descriptor turns readable when one of its sources has work, such as a new
        // client or a request. Watching it from Qt lets server and backend share one thread: a
        // blocking server loop here would keep the backend from ever running.
        notifier
            = std::make_unique<QSocketNotifier>(wl_event_loop_get_fd(loop), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, loop] {
            // A timeout of 0 handles what is ready and returns at once. Replies are only buffered
            // by the dispatch, so without the flush after it the client would wait for a list of
            // globals that never leaves the server.
            wl_event_loop_dispatch(loop, 0);
            wl_display_flush_clients(display);
        });
    }
    ~GlobalsOnlyCompositor()
    {
        // The notifier goes first, because destroying the display closes the descriptor it
        // watches. Clients are destroyed before the display, as libwayland expects, and the
        // interfaces outlive both since members are destroyed after this body.
        notifier.reset();
        wl_display_destroy_clients(display);
        wl_display_destroy(display);
    }

    QString socketPath;

private:
    QTemporaryDir folder;
    wl_display *display = nullptr;
    // libwayland keeps a pointer to each interface, so their addresses must not move. Holding them
    // through unique_ptr lets the vector grow without invalidating the globals already created.
    std::vector<std::unique_ptr<wl_interface>> interfaces;
    std::unique_ptr<QSocketNotifier> notifier;
};

class WaylandDesktopBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (bus.address().isEmpty()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs dbus-daemon: " << bus.failure().toStdString();
        }
        // The connection is registered under a name so that TearDown() can close it by that name.
        // The backend gets this connection through its options, which keeps the test away from the
        // bus of the real session.
        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("tavrin-side")));
        ASSERT_TRUE(appBus->isConnected());
    }
    // Also runs when SetUp() skipped or failed, where both pointers are still null and reset()
    // does nothing. The backend goes before the connection it uses. Without the disconnect by
    // name, the next connectToBus() with that name would be handed the old connection, to a bus
    // that is gone.
    void TearDown() override
    {
        backend.reset();
        appBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tavrin-side"));
    }

    // Builds a backend and replaces the one before it, so a reference from an earlier call dangles
    // after the next one. The long default timeout keeps portal questions open for the length of a
    // test; tests about expiry pass 300 ms.
    WaylandDesktopBackend &open(const QString &socket, int portalTimeoutMs = 60000)
    {
        WaylandDesktopBackend::Options options;
        options.bus = *appBus;
        options.waylandSocket = socket;
        // This name appears in the texts the tests compare, such as "on sway" and "keyboard
        // settings of sway".
        options.desktop = QStringLiteral("sway");
        options.useXWayland = false;
        options.portalTimeoutMs = portalTimeoutMs;
        backend = std::make_unique<WaylandDesktopBackend>(options);
        return *backend;
    }
    // A path in the test's own empty folder where nothing listens, so connecting fails and the
    // reasons say that no compositor answers there.
    QString noCompositor() const { return folder.filePath(QStringLiteral("no-compositor")); }

    // Declared first and therefore destroyed last, after the connection and the backend that
    // depend on it.
    PrivateBus bus;
    QTemporaryDir folder;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<WaylandDesktopBackend> backend;
};

} // namespace

TEST_F(WaylandDesktopBackendTest, EachPortalAnswerLeadsToItsOwnReasonPerFacility)
{
    const struct
    {
        const char *name;
        // Whether a portal serves at all, and how each interface answers.
        bool portal;
        // An Interface left at its default is one the portal does not offer. With Offer, the
        // second value is the version reported: {Offer, 1} for shortcuts leads to "global
        // shortcuts (version 1)" in the reason.
        FakeDesktopPortal::Interface shortcuts, remote, screenshot;
        // Fragments searched for with contains(), not whole texts: the surrounding advice is the
        // same for each row and is checked separately in the loop.
        const char *hotKeys, *paste, *capture;
    } rows[] = {
        {"no portal runs", false, {}, {}, {}, "No desktop portal runs", "No desktop portal runs",
            "No desktop portal runs"},
        {"a portal without these interfaces", true, {}, {}, {},
            "The desktop portal offers no global shortcuts",
            "The desktop portal offers no remote-desktop keyboard",
            "The desktop portal offers no screenshots"},
        {"every question refused", true, {Behaviour::Refuse}, {Behaviour::Refuse},
            {Behaviour::Refuse}, "refused to tell the version of its GlobalShortcuts portal",
            "of its RemoteDesktop portal (org.freedesktop.DBus.Error.AccessDenied",
            "refused to tell the version of its Screenshot portal"},
        {"offered, the keyboard declined", true, {Behaviour::Offer, 1}, {Behaviour::Offer, 2}, {},
            "offers global shortcuts (version 1); no hot key was bound through them yet",
            "remote-desktop keyboard could not be used: the request was declined (Start)",
            "offers no screenshots"},
        {"mixed", true, {Behaviour::Offer, 1}, {Behaviour::Refuse}, {},
            "global shortcuts (version 1)", "refused to tell", "offers no screenshots"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Stays null for the row without a portal. It ends with its row, so one row's portal
        // cannot answer the questions of the next.
        std::unique_ptr<FakeDesktopPortal> portal;
        if (row.portal) {
            portal = std::make_unique<FakeDesktopPortal>(bus.address());
            ASSERT_TRUE(portal->isServing());
            portal->set(shortcutsPortal, row.shortcuts);
            // No row sets an answer for the remote-desktop session, so the row that offers the
            // keyboard meets the fake's default, which shows up as a request declined at Start.
            portal->set(remotePortal, row.remote);
            portal->set(screenshotPortal, row.screenshot);
        }
        // Opened after the portal has its answers, since the backend puts its questions to
        // whatever it finds on the bus.
        WaylandDesktopBackend &wayland = open(noCompositor());
        ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
        EXPECT_FALSE(wayland.isAvailable()) << "no XWayland here";
        EXPECT_FALSE(wayland.canSynthesizeKeys());
        EXPECT_TRUE(wayland.pasteLeftToUser());
        EXPECT_TRUE(wayland.desktopOwnsHotKeys());

        const std::vector<FacilityStatus> facilities = wayland.facilities();
        ASSERT_EQ(facilities.size(), 5u);
        for (const FacilityStatus &status : facilities) {
            EXPECT_FALSE(status.works) << facilityTitle(status.facility).toStdString();
            EXPECT_FALSE(status.text.isEmpty());
        }
        const QString hotKeys = wayland.facilityReason(DesktopFacility::HotKeys);
        const QString paste = wayland.facilityReason(DesktopFacility::Paste);
        const QString capture = wayland.facilityReason(DesktopFacility::Capture);
        EXPECT_TRUE(hotKeys.contains(QLatin1String(row.hotKeys))) << hotKeys.toStdString();
        EXPECT_TRUE(paste.contains(QLatin1String(row.paste))) << paste.toStdString();
        EXPECT_TRUE(capture.contains(QLatin1String(row.capture))) << capture.toStdString();
        // What the user can do is said whatever the portal answered.
        EXPECT_TRUE(hotKeys.contains(QLatin1String("bind the commands shown in Settings > Hotkeys "
                                                   "in the keyboard settings of sway")));
        EXPECT_TRUE(paste.contains(QLatin1String("Press Ctrl+V to paste")));
        EXPECT_TRUE(
            capture.startsWith(QLatin1String("Screen capture needs the desktop's permission")));
        EXPECT_TRUE(paste.contains(QLatin1String("The compositor could not be asked: no Wayland "
                                                 "compositor answers at ")));
        // One line per facility that does not work, each named.
        const QStringList lines = wayland.unavailableReason().split(QLatin1Char('\n'));
        // Fatal rather than expected, because the next lines index up to lines[4]. Hot keys come
        // first and screen capture last.
        ASSERT_EQ(lines.size(), 5);
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("Hot keys: ")));
        EXPECT_TRUE(lines[4].startsWith(QLatin1String("Screen capture: ")));
    }
}

// Where the compositor has no keyboard for clients (KWin, GNOME), the portal's remote-desktop
// session types the paste keys; each way it can fail leaves the text for the user's Ctrl+V.
TEST_F(WaylandDesktopBackendTest, ThePortalsRemoteDesktopKeyboardTypesOrTheUserPastes)
{
    using Answer = FakeDesktopPortal::SessionAnswer;
    const struct
    {
        const char *name;
        Answer answer;
        // The rows without an answer use 300 ms, so the probe ends by timeout; the others keep a
        // limit long enough for the real answer to decide.
        int timeoutMs;
        // Empty where the keyboard types.
        const char *paste;
    } rows[] = {
        {"granted", Answer::Grant, 60000, ""},
        {"declined by the user", Answer::Decline, 60000,
            "could not be used: the request was declined (Start). Quit and start Tavrin again"},
        {"refused by the portal", Answer::Refuse, 60000,
            "could not be used: the desktop portal refused CreateSession: Remote desktop is not "
            "allowed."},
        {"left with the user", Answer::NeverAnswer, 300,
            "Tavrin has asked sway for a remote-desktop keyboard: allow it if the desktop asks "
            "you."},
        {"a portal that hangs", Answer::Silent, 300,
            "could not be used: the desktop portal did not answer."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeDesktopPortal portal(bus.address());
        ASSERT_TRUE(portal.isServing());
        portal.set(remotePortal, {Behaviour::Offer, 1});
        portal.setRemoteDesktop(row.answer);
        WaylandDesktopBackend &wayland = open(noCompositor(), row.timeoutMs);
        ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
        // A refusal hits CreateSession itself, so no session is counted. In the other rows the
        // session is counted and the outcome is decided later, even for the portal that hangs.
        EXPECT_EQ(portal.remoteDesktopSessions(), row.answer == Answer::Refuse ? 0 : 1);
        const QString paste = wayland.facilityReason(DesktopFacility::Paste);
        // The chord is sent in the failing rows too: the task must still finish there and report
        // that nothing was sent. The chord is Ctrl+V; where typing works, 0x76 reaches the portal
        // as kernel key 47 and Control as 29.
        const std::optional<KeySendResult> answered
            = awaitTask(wayland.sendKeyChord(KeyChord {0x76, ShortcutKeyTable::xControl}));
        ASSERT_TRUE(answered.has_value());
        const KeySendResult &sent = *answered;
        if (*row.paste == '\0') {
            EXPECT_TRUE(wayland.canSynthesizeKeys()) << paste.toStdString();
            EXPECT_FALSE(wayland.pasteLeftToUser());
            EXPECT_EQ(paste, QString());
            EXPECT_TRUE(sent.sent) << sent.failure.toStdString();
            // Ctrl down, V down, V up, Ctrl up, as the kernel numbers the keys.
            EXPECT_EQ(portal.keys(),
                (QList<FakeDesktopPortal::Key> {{29, 1}, {47, 1}, {47, 0}, {29, 0}}));
            SCOPED_TRACE("the desktop ends the session");
            portal.closeRemoteDesktopSessions();
            // The close travels over the bus, so the backend learns of it later. From then on
            // pasting has to fall back to the user, with a reason that tells how to get the
            // keyboard back.
            ASSERT_TRUE(waitUntil([&] { return !wayland.canSynthesizeKeys(); }));
            EXPECT_TRUE(wayland.facilityReason(DesktopFacility::Paste)
                            .contains(QLatin1String("the desktop ended the remote-desktop "
                                                    "session. Quit and start Tavrin again")))
                << wayland.facilityReason(DesktopFacility::Paste).toStdString();
            EXPECT_TRUE(wayland.pasteLeftToUser());
        } else {
            EXPECT_FALSE(wayland.canSynthesizeKeys());
            EXPECT_TRUE(wayland.pasteLeftToUser());
            EXPECT_TRUE(paste.startsWith(QLatin1String("Tavrin cannot type into other programs "
                                                       "on sway: dictated text stays on the "
                                                       "clipboard. Press Ctrl+V to paste it.")))
                << paste.toStdString();
            EXPECT_TRUE(paste.contains(QLatin1String(row.paste))) << paste.toStdString();
            EXPECT_FALSE(sent.sent);
            // An unsent chord must leave no trace: a lone Ctrl press without its release would be
            // as wrong as a typed V.
            EXPECT_TRUE(portal.keys().isEmpty());
        }
        // The timeout ends the probe but not the request. Granting the held Start afterwards must
        // turn the keyboard on and clear the reason, in the same backend and without a restart.
        if (row.answer == Answer::NeverAnswer) {
            SCOPED_TRACE("the user allows it late");
            portal.grantHeldStarts();
            ASSERT_TRUE(waitUntil([&] { return wayland.canSynthesizeKeys(); }));
            EXPECT_EQ(wayland.facilityReason(DesktopFacility::Paste), QString());
        }
    }
}

TEST_F(WaylandDesktopBackendTest, ARemoteDesktopKeyboardAskedForIsSaidToWaitOnTheDesktop)
{
    FakeDesktopPortal portal(bus.address());
    ASSERT_TRUE(portal.isServing());
    portal.set(remotePortal, {Behaviour::Offer, 1});
    portal.setRemoteDesktop(FakeDesktopPortal::SessionAnswer::NeverAnswer);
    WaylandDesktopBackend &wayland = open(noCompositor());
    ASSERT_TRUE(waitUntil([&] { return portal.remoteDesktopSessions() == 1; }));
    ASSERT_TRUE(handleWhatIsQueued());
    // The 60-second limit has not run out, so the unanswered session keeps the probe unfinished.
    // With 300 ms, the same answer in the test above lets probed() become true.
    EXPECT_FALSE(wayland.probed());
    EXPECT_TRUE(wayland.pasteLeftToUser());
    EXPECT_TRUE(wayland.facilityReason(DesktopFacility::Paste)
                    .contains(QLatin1String("Press Ctrl+V to paste it. Tavrin has asked sway for "
                                            "a remote-desktop keyboard: allow it if the desktop "
                                            "asks you.")))
        << wayland.facilityReason(DesktopFacility::Paste).toStdString();
}

TEST_F(WaylandDesktopBackendTest, APortalThatNeverAnswersIsToldAsSuchOnceTheQuestionTimesOut)
{
    FakeDesktopPortal portal(bus.address());
    ASSERT_TRUE(portal.isServing());
    portal.set(shortcutsPortal, {Behaviour::NeverAnswer});
    portal.set(remotePortal, {Behaviour::NeverAnswer});
    portal.set(screenshotPortal, {Behaviour::Offer, 3});
    {
        SCOPED_TRACE("while the portal holds the questions");
        WaylandDesktopBackend &wayland = open(noCompositor());
        // Waits until the three questions have reached the portal and the screenshot version is
        // back. Otherwise "has not answered yet" could be read before anything had been asked.
        ASSERT_TRUE(waitUntil(
            [&] { return portal.asked().size() == 3 && wayland.probe().screenshot.version == 3; }));
        EXPECT_FALSE(wayland.probed());
        EXPECT_TRUE(wayland.facilityReason(DesktopFacility::HotKeys)
                        .contains(QLatin1String("The desktop portal has not answered yet.")));
        // Neither the compositor nor KWin copies the screens: the portal's screenshots serve,
        // without waiting on the questions held.
        ASSERT_TRUE(waitUntil([&] { return wayland.canCaptureScreen(); }));
        // Capture is the last facility, the same order as the lines of unavailableReason().
        const FacilityStatus capture = wayland.facilities().back();
        EXPECT_TRUE(capture.works);
        EXPECT_TRUE(capture.text.contains(QLatin1String("through the desktop portal")))
            << capture.text.toStdString();
    }
    {
        SCOPED_TRACE("after the questions time out");
        // Replaces the first backend while the portal still holds its questions, so the short
        // timeout is what ends this probe.
        WaylandDesktopBackend &wayland = open(noCompositor(), 300);
        ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
        for (DesktopFacility facility : {DesktopFacility::HotKeys, DesktopFacility::Paste}) {
            EXPECT_TRUE(wayland.facilityReason(facility).contains(
                QLatin1String("The desktop portal does not answer; restart it or log in again.")))
                << wayland.facilityReason(facility).toStdString();
        }
    }
}

TEST_F(WaylandDesktopBackendTest, TheCompositorsGlobalsAreListedOnAConnectionOfItsOwn)
{
    // Serves with no interface set, so the portal offers neither a keyboard nor screenshots and
    // the compositor's part in the reasons can be told apart.
    FakeDesktopPortal portal(bus.address());
    ASSERT_TRUE(portal.isServing());
    const struct
    {
        const char *name;
        std::vector<const char *> globals;
        bool dataControl, virtualKeyboard, screencopy;
    } rows[] = {
        {"wlroots",
            {"wl_compositor", "wl_seat", "zwlr_data_control_manager_v1",
                "zwp_virtual_keyboard_manager_v1", "zwlr_screencopy_manager_v1"},
            true, true, true},
        {"none of them", {"wl_compositor", "wl_seat", "xdg_wm_base"}, false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Must exist before open(), which gets its socket path, and is built anew for each row so
        // that globals do not carry over.
        GlobalsOnlyCompositor compositor(row.globals);
        ASSERT_FALSE(compositor.socketPath.isEmpty());
        WaylandDesktopBackend &wayland = open(compositor.socketPath);
        ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
        const WaylandSessionProbe &probe = wayland.probe();
        ASSERT_TRUE(probe.globalsListed) << probe.globals.failure.toStdString();
        // Counts the unrelated globals as well: 5 for the first row and 3 for the second. The
        // server adds none of its own.
        EXPECT_EQ(probe.globals.interfaces.size(), qsizetype(row.globals.size()));
        EXPECT_EQ(probe.globals.has(WaylandFacilities::dataControl), row.dataControl);
        EXPECT_EQ(probe.globals.has(WaylandFacilities::virtualKeyboard), row.virtualKeyboard);
        EXPECT_EQ(probe.globals.has(WaylandFacilities::screencopy), row.screencopy);
        // These globals serve no requests: binding the keyboard fails, and says so.
        EXPECT_EQ(wayland.facilityReason(DesktopFacility::Paste)
                      .contains(QLatin1String("virtual keyboard could not be used")),
            row.virtualKeyboard);
        EXPECT_EQ(wayland.facilityReason(DesktopFacility::Capture)
                      .contains(QLatin1String("screen copying could not be used")),
            row.screencopy);
        // The compositor did answer here, so the text used for a missing one must not appear, even
        // when its keyboard fails.
        EXPECT_FALSE(wayland.facilityReason(DesktopFacility::Paste)
                         .contains(QLatin1String("could not be asked")));
    }
}

TEST_F(WaylandDesktopBackendTest, NothingIsTypedAndNothingIsClaimedWithoutXWayland)
{
    WaylandDesktopBackend &wayland = open(noCompositor());
    ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
    // The desktop owns the hot keys here, so a grab is reported as unavailable, not as taken by
    // someone else.
    EXPECT_EQ(wayland.grabHotKey(1, KeyboardShortcut {}), GrabResult::Unavailable);
    bool finished = false;
    KeySendResult sent;
    auto task = [&]() -> QCoro::Task<> {
        sent = co_await wayland.sendKeyChord(KeyChord {0x76, 0});
        finished = true;
    }();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(sent.sent);
    EXPECT_FALSE(sent.failure.isEmpty());
    EXPECT_FALSE(wayland.frontmostApplication());
    for (const FacilityStatus &status : wayland.facilities()) {
        EXPECT_FALSE(status.works) << facilityTitle(status.facility).toStdString();
    }
    EXPECT_TRUE(wayland.facilityReason(DesktopFacility::Clipboard)
                    .startsWith(QLatin1String("Without XWayland")));
    EXPECT_TRUE(wayland.facilityReason(DesktopFacility::HotKeys)
                    .startsWith(QLatin1String("Tavrin cannot listen for hot keys on sway.")));
}
