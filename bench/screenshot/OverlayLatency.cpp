/*
 * Times how long a key press or command takes to bring a capture overlay onto each screen. Magenta
 * windows first cover the screens; then each trial builds a WindowProbe, which notes the windows
 * already there and polls the X server from its own thread and connection for new ones large
 * enough to cover a screen. The main thread meanwhile runs the Qt event loop and waits on the
 * probe's flags. A trial ends by closing the overlay and waiting until it is gone, because the
 * next probe would otherwise take a leftover window for part of the background.
 */
#include "OverlayLatency.h"

#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/SelectionOverlayView.h"
#include "app/services/HotkeyNames.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::vector<QRect> monitors()
{
    std::vector<QRect> rects;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Window rectangles reported by the X server are in native pixels, so the screens must be
        // too, or the containment tests would fail under a Qt scale factor.
        rects.push_back(X11ScreenCapture::nativeGeometry(screen));
    }
    return rects;
}

// Watches the root window's children from its own connection, like xwininfo -root -tree.
class WindowProbe
{
public:
    // dimmedCounts: a window counts as drawn once its pixels differ from the desktop's colour
    // (flameshot dims the screen); otherwise drawn is reported by the caller.
    WindowProbe(std::vector<QRect> screens, bool dimmedCounts)
        : screens(std::move(screens)), dimmed(dimmedCounts)
    {
        connection = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // Windows present now are ignored from here on, so the probe has to be built before the
        // trigger and after the background windows are up.
        for (xcb_window_t w : children()) {
            existing.insert(w);
        }
    }
    ~WindowProbe()
    {
        // The order matters: the flag lets the polling loop end, the join waits for its last
        // query, and then the connection it uses can be closed.
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
        xcb_disconnect(connection);
    }

    void start(Clock::time_point t0)
    {
        startTime = t0;
        thread = std::thread([this] { run(); });
    }

    bool waitMapped(int timeoutMs)
    {
        // qWaitFor keeps processing Qt events, so an overlay in this same process can be created
        // and painted during the wait.
        return QTest::qWaitFor([this] { return mapped.load(); }, timeoutMs);
    }
    bool waitDrawn(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return drawn.load(); }, timeoutMs);
    }
    // True once no new full-screen window is viewable any more.
    bool waitGone(int timeoutMs)
    {
        // Asks the server directly from the calling thread. With two screens, an overlay left on
        // either one keeps the list non-empty, so the wait lasts until both are gone.
        return QTest::qWaitFor([this] { return coveredRects(false).empty(); }, timeoutMs);
    }

    // Meaningful after waitMapped has returned true: the polling thread stores the time before it
    // sets the atomic flag, so a reader that saw the flag sees the time as well. The drawn time
    // follows the same rule.
    double mappedMs() const { return msSince(startTime, mappedAt); }
    double drawnMs() const { return msSince(startTime, drawnAt); }

private:
    std::vector<xcb_window_t> children()
    {
        std::vector<xcb_window_t> list;
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree) {
            return list;
        }
        const xcb_window_t *kids = xcb_query_tree_children(tree);
        // The child list lies inside the reply's memory, so it is copied before the reply is
        // freed.
        list.assign(kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
        return list;
    }

    // Viewable new windows that cover at least one screen whole (optionally also dimmed).
    std::vector<QRect> coveredRects(bool requireDimmed)
    {
        // The polling thread and waitGone can both get here; the lock keeps their queries on the
        // shared connection apart.
        std::lock_guard lock(connectionMutex);
        std::vector<QRect> covered;
        const std::vector<xcb_window_t> kids = children();
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        // All requests go out before the first reply is read, so the server's answers overlap
        // instead of costing two round trips per window. This keeps a poll short, and with it the
        // error in the measured times.
        for (xcb_window_t w : kids) {
            attributes.push_back(xcb_get_window_attributes(connection, w));
            geometries.push_back(xcb_get_geometry(connection, w));
        }
        for (size_t i = 0; i < kids.size(); ++i) {
            auto *a = xcb_get_window_attributes_reply(connection, attributes[i], nullptr);
            auto *g = xcb_get_geometry_reply(connection, geometries[i], nullptr);
            // A window may be destroyed between the tree query and these replies. Its reply is
            // then null, and it counts as not viewable with an empty rectangle.
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            const QRect rect = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
            std::free(a);
            std::free(g);
            if (!viewable || existing.count(kids[i])) {
                continue;
            }
            bool coversScreen = false;
            for (const QRect &screen : screens) {
                // Either overlay layout passes: one 7680 × 2160 window contains both 3840 × 2160
                // screens, while separate windows contain one each.
                coversScreen = coversScreen || rect.contains(screen);
            }
            if (!coversScreen) {
                continue;
            }
            // The pixel read needs its own round trip, so it comes last, for windows that passed
            // the other tests.
            if (requireDimmed && !isDimmed(kids[i], rect)) {
                continue;
            }
            covered.push_back(rect);
        }
        return covered;
    }

    bool isDimmed(xcb_window_t window, const QRect &rect)
    {
        // Reads one pixel at 30% of the width and height, in window coordinates: (1152, 648) in a
        // 3840 × 2160 window. A failed read counts as not dimmed, and the next poll tries again.
        auto *image = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                int16_t(rect.width() * 3 / 10), int16_t(rect.height() * 3 / 10), 1, 1, ~0u),
            nullptr);
        if (!image) {
            return false;
        }
        const uint32_t pixel = *reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
        std::free(image);
        // Splits the pixel as 0xRRGGBB. For example, 0x800080 gives 128, 0, 128 and counts as
        // dimmed; the bare desktop's 0xff00ff fails on red below 235, and a black window fails on
        // red above 20.
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        // The desktop is pure magenta; a dimmed picture of it is darker magenta.
        return g < 40 && r > 20 && b > 20 && r < 235;
    }

    // Each screen needs some rectangle that contains it whole, so an overlay that is up on one of
    // two screens doesn't count yet. One wide rectangle may serve several screens.
    bool coversAll(const std::vector<QRect> &rects) const
    {
        for (const QRect &screen : screens) {
            bool found = false;
            for (const QRect &r : rects) {
                found = found || r.contains(screen);
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }

    void run()
    {
        while (!stop) {
            // Taken before the queries, so the mapped time leaves out their round trips. The drawn
            // time is taken after its pixel check, so it can't come before the mapped time.
            const Clock::time_point now = Clock::now();
            if (!mapped && coversAll(coveredRects(false))) {
                mappedAt = now;
                mapped = true;
            }
            if (mapped && dimmed && !drawn && coversAll(coveredRects(true))) {
                drawnAt = Clock::now();
                drawn = true;
            }
            // Without the dimming test the thread's work ends at mapping, and the caller works out
            // the drawn time itself. With it, polling goes on until the dimmed picture is seen on
            // all screens.
            if (mapped && (!dimmed || drawn)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    // Root children at construction, which later polls skip.
    std::set<xcb_window_t> existing;
    std::vector<QRect> screens;
    bool dimmed = false;
    std::mutex connectionMutex;
    std::thread thread;
    // Set by the destructor to end the polling loop, also when the overlay never appeared.
    std::atomic<bool> stop {false};
    std::atomic<bool> mapped {false};
    std::atomic<bool> drawn {false};
    Clock::time_point startTime;
    Clock::time_point mappedAt;
    Clock::time_point drawnAt;
};

// A pure magenta desktop under everything, so that drawn pictures of it can be told apart.
class Desktop : public QWidget
{
public:
    // Bypassing the window manager keeps it from decorating, moving or resizing the background,
    // which has to fill its screen exactly.
    explicit Desktop(QScreen *screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setScreen(screen);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(255, 0, 255));
    }
};

// Owns the background windows, so it must outlive the trials: they close when it goes out of
// scope.
struct DesktopScope
{
    DesktopScope()
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            windows.push_back(std::make_unique<Desktop>(screen));
            windows.back()->show();
            // The wait stands left of the &&, so each window is still waited for after an earlier
            // one has failed.
            exposed = QTest::qWaitForWindowExposed(windows.back().get()) && exposed;
        }
        QTest::qWait(300);
    }
    std::vector<std::unique_ptr<Desktop>> windows;
    // False when some screen's background never showed: nothing timed over it would mean anything.
    bool exposed = true;
};

// Ours is drawn once the X server shows each window's background picture (at its mapping), or,
// without one, once every overlay has painted and the X server has taken the pixels.
bool waitOursDrawn(ScreenshotManager &manager, Clock::time_point &drawnAt, int timeoutMs)
{
    struct PaintWatch : QObject
    {
        int painted = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Counts paints without consuming them; returning false lets the view go on to paint
            // itself.
            if (event->type() == QEvent::Paint) {
                ++painted;
            }
            return false;
        }
    } watch;
    ScreenshotCaptureOverlay *overlay = nullptr;
    // The session and its windows appear some time after the key press, so the overlay is looked
    // up anew on each check. The pointer is set for the code below once this succeeds.
    if (!QTest::qWaitFor(
            [&] {
                overlay = manager.activeSessions().isEmpty()
                    ? nullptr
                    : manager.activeSessions().front()->captureOverlay();
                return overlay && !overlay->windows().empty();
            },
            timeoutMs)) {
        return false;
    }
    // A single view without a native background sends the whole overlay down the paint-counting
    // path.
    bool native = true;
    for (SelectionOverlayView *view : overlay->windows()) {
        native = native && view->showsNativeBackground();
    }
    // A default time point is the marker for "drawn when mapped"; the caller replaces it with the
    // probe's mapped time.
    if (native) {
        // The X server draws each window's background picture as the window maps.
        drawnAt = Clock::time_point();
        return true;
    }
    for (SelectionOverlayView *view : overlay->windows()) {
        view->installEventFilter(&watch);
    }
    const int needed = int(overlay->windows().size());
    const bool painted = QTest::qWaitFor([&] { return watch.painted >= needed; }, timeoutMs);
    // The filters come off before the result is checked, so a timeout leaves none behind on the
    // views.
    for (SelectionOverlayView *view : overlay->windows()) {
        view->removeEventFilter(&watch);
    }
    if (!painted) {
        return false;
    }
    // The paint's backing store was flushed in the same turn; a round trip makes sure the
    // server has drawn it.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    std::free(xcb_get_input_focus_reply(
        x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    drawnAt = Clock::now();
    return true;
}
} // namespace

// The first failure ends the run with ok still false, though samples from earlier trials stay in
// the vectors. The caller must therefore check ok before using them.
OverlayLatency OverlayLatencyProbe::measureOurs(ScreenshotManager &manager, int trials)
{
    OverlayLatency result;
    DesktopScope desktop;
    if (!desktop.exposed) {
        result.failure = QStringLiteral("the desktop background did not show");
        return result;
    }
    GlobalShortcutService &shortcuts = GlobalShortcutService::shared();
    // Without the grab the key press would start nothing, and the trial would run into its timeout
    // with a less telling message.
    if (shortcuts.status(HotkeyNames::takeScreenshot) != GlobalShortcutService::Status::Active) {
        result.failure = QStringLiteral("the takeScreenshot hot key could not be grabbed");
        return result;
    }
    for (int i = 0; i < trials; ++i) {
        WindowProbe probe(monitors(), false);
        QProcess key;
        // The clock starts before xdotool does, so the figures include the time to launch it and
        // deliver the key.
        const Clock::time_point t0 = Clock::now();
        probe.start(t0);
        key.start(
            QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+2")});
        Clock::time_point drawnAt;
        if (!waitOursDrawn(manager, drawnAt, 5000) || !probe.waitMapped(5000)) {
            result.failure = QStringLiteral("our overlay did not show");
            return result;
        }
        result.mappedMs.push_back(probe.mappedMs());
        const double drawn
            = drawnAt == Clock::time_point() ? probe.mappedMs() : msSince(t0, drawnAt);
        // A picture can't be seen before its window is mapped, so the later time counts: painted
        // at 38 ms and mapped at 40 ms gives 40. With native backgrounds both figures are the
        // mapped time.
        result.drawnMs.push_back(std::max(drawn, probe.mappedMs()));
        key.waitForFinished(2000);
        manager.activeSessions().front()->captureOverlay()->cancelFromKey();
        // The session ending and the windows leaving the screen are checked separately, since the
        // server may still show a window after the manager has dropped its session.
        if (!QTest::qWaitFor([&manager] { return manager.activeSessions().isEmpty(); }, 3000)) {
            result.failure = QStringLiteral("our overlay did not close");
            return result;
        }
        if (!probe.waitGone(3000)) {
            result.failure = QStringLiteral("our overlay stayed mapped");
            return result;
        }
        QTest::qWait(200);
    }
    result.ok = true;
    return result;
}

// Runs flameshot as an outside program, so both times come from the probe: mapped from the
// window's state, drawn from the dimmed pixel.
OverlayLatency OverlayLatencyProbe::measureFlameshot(int trials)
{
    OverlayLatency result;
    const QString flameshot = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    if (flameshot.isEmpty()) {
        result.failure = QStringLiteral("flameshot is not installed");
        return result;
    }
    // Its own quiet settings in the session's private home.
    const QString config = QDir::homePath() + QStringLiteral("/.config/flameshot");
    QDir().mkpath(config);
    QFile ini(config + QStringLiteral("/flameshot.ini"));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(
            "[General]\nshowStartupLaunchMessage=false\nshowHelp=false\ncheckForUpdates=false\n"
            "showDesktopNotification=false\nstartupLaunch=false\nshowSidePanelButton=false\n");
        ini.close();
    }
    DesktopScope desktop;
    if (!desktop.exposed) {
        result.failure = QStringLiteral("the desktop background did not show");
        return result;
    }
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(flameshot, {});
    if (!daemon.waitForStarted(5000)) {
        result.failure = QStringLiteral("the flameshot daemon did not start");
        return result;
    }
    // `flameshot gui` hands the capture to the daemon over the session bus: a call made before
    // the daemon owns its name would start a capture of its own.
    const auto daemonListens = [] {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                QStringLiteral("string:org.flameshot.Flameshot")});
        // Each query starts a short-lived dbus-send and looks for its printed answer. A missing
        // tool or a timeout counts as "not yet", so the outer wait repeats it for up to 30
        // seconds.
        return ask.waitForFinished(3000) && ask.readAllStandardOutput().contains("boolean true");
    };
    if (!QTest::qWaitFor(daemonListens, 30000)) {
        result.failure = QStringLiteral("the flameshot daemon did not take its bus name");
        return result;
    }
    QTest::qWait(1000);
    for (int i = 0; i < trials; ++i) {
        WindowProbe probe(monitors(), true);
        QProcess gui;
        const Clock::time_point t0 = Clock::now();
        probe.start(t0);
        gui.start(flameshot, {QStringLiteral("gui")});
        // Its daemon grabs and shows the overlay; on a busy machine that has taken from under
        // a second to over fifteen.
        if (!probe.waitMapped(30000)) {
            // Failures in this loop break instead of returning, so that the daemon is still
            // stopped below.
            result.failure = QStringLiteral("flameshot's overlay was not mapped within 30 s");
            break;
        }
        if (!probe.waitDrawn(10000)) {
            result.failure = QStringLiteral("flameshot's overlay was mapped but not drawn dimmed");
            break;
        }
        // Both times are stored after both waits succeed, which keeps the two vectors the same
        // length.
        result.mappedMs.push_back(probe.mappedMs());
        result.drawnMs.push_back(probe.drawnMs());
        QTest::qWait(300);
        // Blocks until xdotool has exited, so the wait for the overlay to go starts after the key
        // was sent.
        QProcess::execute(
            QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        if (!probe.waitGone(3000)) {
            result.failure = QStringLiteral("flameshot's overlay did not close");
            break;
        }
        gui.waitForFinished(3000);
        QTest::qWait(300);
    }
    // Asks the daemon to quit first and kills it if it is still running after 3 seconds.
    daemon.terminate();
    if (!daemon.waitForFinished(3000)) {
        daemon.kill();
        daemon.waitForFinished(3000);
    }
    // One complete trial is enough here. If 3 of 5 succeed before a break, ok is true with three
    // samples, and failure still holds the reason for stopping.
    result.ok = !result.drawnMs.empty();
    return result;
}
