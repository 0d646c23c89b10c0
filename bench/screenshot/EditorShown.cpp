#include "EditorShown.h"

#include "KsnipPeer.h"

#include "bench/support/X11Windows.h"
#include "bench/support/XTestInput.h"

#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/SelectionOverlayView.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int cellSize = 160;

// Sets of cell colours: the first two in turn, the next trial's being the other one than the
// editor last showed, so a picture left over from an earlier trial (the peer keeps its window)
// never counts as the new one; the third only while a peer selects, so a live picture is told
// from a frozen one.
constexpr int livePalette = 2;
const std::array<std::array<QRgb, 6>, 3> palettes {{
    {qRgb(230, 25, 75), qRgb(60, 180, 75), qRgb(0, 130, 200), qRgb(245, 130, 48),
        qRgb(145, 30, 180), qRgb(70, 240, 240)},
    {qRgb(255, 225, 25), qRgb(240, 50, 230), qRgb(210, 245, 60), qRgb(0, 128, 128),
        qRgb(170, 110, 40), qRgb(128, 0, 0)},
    {qRgb(0, 0, 128), qRgb(128, 128, 0), qRgb(255, 215, 180), qRgb(170, 255, 195),
        qRgb(220, 190, 255), qRgb(255, 160, 160)},
}};

// Colour cells over a whole screen, under every other window.
class CellDesktop : public QWidget
{
public:
    explicit CellDesktop(QScreen *screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    int palette = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += cellSize) {
            for (int x = 0; x < width(); x += cellSize) {
                const int index = (x / cellSize + 2 * (y / cellSize)) % 6;
                painter.fillRect(x, y, cellSize, cellSize, QColor(palettes[palette][index]));
            }
        }
    }
};

struct CellDesktops
{
    CellDesktops()
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            windows.push_back(std::make_unique<CellDesktop>(screen));
            windows.back()->show();
            windows.back()->lower();
            exposed = QTest::qWaitForWindowExposed(windows.back().get()) && exposed;
        }
    }
    void show(int palette)
    {
        for (auto &window : windows) {
            window->palette = palette;
            window->repaint();
            window->lower();
        }
        QTest::qWait(300);
    }
    std::vector<std::unique_ptr<CellDesktop>> windows;
    // False when some screen's picture never showed: nothing timed over it would mean anything.
    bool exposed = true;
};

// The region, 3600 × 2000 on a 3840 × 2160 screen: the first screen less 120 and 80 a side.
QRect selection()
{
    const QRect screen = QGuiApplication::screens().front()->geometry();
    return screen.adjusted(120, 80, -120, -80);
}

// A drag with the pointer through XTest on a connection of its own; the moment the release left.
class Pointer
{
public:
    Pointer()
    {
        connection = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~Pointer() { xcb_disconnect(connection); }

    Clock::time_point drag(const QRect &region)
    {
        fake(XCB_MOTION_NOTIFY, 0, region.topLeft());
        QTest::qWait(50);
        fake(XCB_BUTTON_PRESS, 1, region.topLeft());
        QTest::qWait(50);
        for (int step = 1; step <= 8; ++step) {
            fake(XCB_MOTION_NOTIFY, 0,
                region.topLeft() + (region.bottomRight() - region.topLeft()) * step / 8);
            QTest::qWait(20);
        }
        QTest::qWait(100);
        return fake(XCB_BUTTON_RELEASE, 1, region.bottomRight());
    }

private:
    Clock::time_point fake(uint8_t type, uint8_t detail, QPoint at)
    {
        xcb_test_fake_input(
            connection, type, detail, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(connection);
        return Clock::now();
    }
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// The program's viewable windows, each the program's own inside any window-manager frame.
std::vector<xcb_window_t> viewableWindows(
    xcb_connection_t *connection, xcb_window_t root, const bench::x11::WindowMatch &match)
{
    std::vector<xcb_window_t> found;
    for (xcb_window_t top : bench::x11::children(connection, root)) {
        if (const xcb_window_t window = bench::x11::findWindow(connection, top, match, true, 3)) {
            found.push_back(window);
        }
    }
    return found;
}

// Looks, from a connection and a thread of its own, for a window of one process that was not
// viewable when the watch began (a new window mapped), is not a full-screen overlay, shows at
// least three of the palette's cells and has been drawn by the program (a twentieth of the
// sampled pixels are of no cell colour).
class ShownWatch
{
public:
    ShownWatch(bench::x11::WindowMatch match, int palette)
        : match(std::move(match)), palette(palette)
    {
        connection = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        for (QScreen *screen : QGuiApplication::screens()) {
            screenSizes.push_back(screen->geometry().size() * screen->devicePixelRatio());
        }
        for (xcb_window_t window : viewableWindows(connection, root, this->match)) {
            mappedBefore.insert(window);
        }
    }
    ~ShownWatch()
    {
        stop = true;
        if (reader.joinable()) {
            reader.join();
        }
        xcb_disconnect(connection);
    }

    void start(Clock::time_point at)
    {
        mark = at;
        reader = std::thread([this] { run(); });
    }
    bool seen() const { return found.load(); }
    // Waits in an event loop of the kind the application runs, which wakes for each X event as
    // it comes: QTest::qWaitFor sleeps 10 ms between its turns, and the release, the expose and
    // the turn after the editor's frame each waited out the rest of a sleep.
    bool wait(int timeoutMs)
    {
        QEventLoop loop;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, &loop, [this, &loop] {
            if (found) {
                loop.quit();
            }
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        look.start();
        if (!found) {
            loop.exec();
        }
        return found.load();
    }
    double ms() const { return std::chrono::duration<double, std::milli>(foundAt - mark).count(); }

private:
    void run()
    {
        while (!stop) {
            if (look()) {
                foundAt = Clock::now();
                found = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    bool look()
    {
        const std::vector<xcb_window_t> tops = bench::x11::children(connection, root);
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (xcb_window_t top : tops) {
            cookies.push_back(xcb_get_window_attributes(connection, top));
        }
        std::vector<xcb_window_t> viewable;
        for (size_t i = 0; i < tops.size(); ++i) {
            auto *reply = xcb_get_window_attributes_reply(connection, cookies[i], nullptr);
            if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE) {
                viewable.push_back(tops[i]);
            }
            std::free(reply);
        }
        for (xcb_window_t top : viewable) {
            auto known = clients.find(top);
            if (known == clients.end()) {
                // A window manager's frame holds the program's window a level or two down.
                known
                    = clients.emplace(top, bench::x11::findWindow(connection, top, match, true, 3))
                          .first;
            }
            if (known->second != XCB_WINDOW_NONE && !mappedBefore.contains(known->second)
                && showsCells(known->second)) {
                return true;
            }
        }
        return false;
    }

    bool showsCells(xcb_window_t window)
    {
        auto *geometry
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry) {
            return false;
        }
        const QSize size(geometry->width, geometry->height);
        std::free(geometry);
        if (size.width() < 400 || size.height() < 300) {
            return false;
        }
        // Overlays cover a screen or the whole desktop.
        for (const QSize &screen : screenSizes) {
            if (size.width() >= screen.width() && size.height() >= screen.height()) {
                return false;
            }
        }
        std::array<bool, 6> seen {};
        int sampled = 0;
        int foreign = 0;
        for (const double row : {0.35, 0.5, 0.65}) {
            auto *image = xcb_get_image_reply(connection,
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                    int16_t(size.height() * row), uint16_t(size.width()), 1, ~0u),
                nullptr);
            if (!image) {
                continue;
            }
            const int length = xcb_get_image_data_length(image) / 4;
            const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
            for (int x = 0; x < length; x += 4) {
                const uint32_t p = pixels[x];
                for (size_t i = 0; i < 6; ++i) {
                    seen[i] = seen[i] || near(p, palettes[palette][i]);
                }
                ++sampled;
                foreign += std::none_of(palettes.begin(), palettes.end(), [p](const auto &cells) {
                    return std::any_of(
                        cells.begin(), cells.end(), [p](QRgb c) { return near(p, c); });
                });
            }
            std::free(image);
        }
        // A window the program has not painted yet already shows cells: the X server fills a
        // new window with what lies under it. The program's own drawing (its frame, bars, the
        // margin around the picture) is what tells a drawn window from that.
        return std::count(seen.begin(), seen.end(), true) >= 3 && foreign * 20 >= sampled;
    }

    static bool near(uint32_t p, QRgb want)
    {
        return std::abs(int((p >> 16) & 0xff) - qRed(want)) <= 3
            && std::abs(int((p >> 8) & 0xff) - qGreen(want)) <= 3
            && std::abs(int(p & 0xff) - qBlue(want)) <= 3;
    }

    bench::x11::WindowMatch match;
    int palette;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::vector<QSize> screenSizes;
    std::map<xcb_window_t, xcb_window_t> clients;
    std::set<xcb_window_t> mappedBefore;
    Clock::time_point mark;
    Clock::time_point foundAt;
    std::atomic<bool> found {false};
    std::atomic<bool> stop {false};
    std::thread reader;
};

// Any full-screen window of the program is up (its selection overlay).
bool overlayShown(const bench::x11::WindowMatch &match)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QSize screen = QGuiApplication::screens().front()->geometry().size();
    bool shown = false;
    for (xcb_window_t window : viewableWindows(connection, root, match)) {
        auto *geometry
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        shown = shown
            || (geometry && geometry->width >= screen.width()
                && geometry->height >= screen.height());
        std::free(geometry);
    }
    xcb_disconnect(connection);
    return shown;
}

// Closes the program's windows larger than a tray icon as their close button would, through the
// window manager, until none is viewable: ksnip, set to close to the tray, withdraws its main
// window and keeps running. Its first window can ignore the first request.
bool closeToTray(const bench::x11::WindowMatch &match)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t close = bench::x11::atom(connection, "_NET_CLOSE_WINDOW");
    const auto open = [&] {
        std::vector<xcb_window_t> windows;
        for (xcb_window_t window : viewableWindows(connection, root, match)) {
            auto *geometry
                = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
            if (geometry && geometry->width >= 100) {
                windows.push_back(window);
            }
            std::free(geometry);
        }
        return windows;
    };
    bool closed = false;
    for (int attempt = 0; attempt < 20 && !closed; ++attempt) {
        for (xcb_window_t window : open()) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = close;
            event.data.data32[0] = XCB_CURRENT_TIME;
            event.data.data32[1] = 2; // from a pager, as a taskbar's close does
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&event));
        }
        xcb_flush(connection);
        closed = QTest::qWaitFor([&] { return open().empty(); }, 500);
    }
    xcb_disconnect(connection);
    return closed;
}

// Picture files written under the home since a moment: ksnip is set to save nothing.
QStringList picturesSince(const QDateTime &since)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), {QStringLiteral("*.png"), QStringLiteral("*.jpg")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().lastModified() >= since) {
            found << it.fileName();
        }
    }
    return found;
}
} // namespace

EditorShown EditorShownProbe::measureOurs(ScreenshotManager &manager, int trials)
{
    EditorShown result;
    CellDesktops desktop;
    if (!desktop.exposed) {
        result.failure = QStringLiteral("the desktop picture did not show");
        return result;
    }
    bench::XTestInput keys;
    Pointer pointer;
    for (int i = 0; i < trials; ++i) {
        desktop.show(i % 2);
        keys.chord({XK_Control_L, XK_Shift_L, XK_2});
        ScreenshotCaptureOverlay *overlay = nullptr;
        const bool up = QTest::qWaitFor(
            [&] {
                overlay = manager.activeSessions().isEmpty()
                    ? nullptr
                    : manager.activeSessions().front()->captureOverlay();
                return overlay && overlay->captureComplete() && !overlay->windows().empty();
            },
            10000);
        if (!up) {
            result.failure = QStringLiteral("our capture overlay did not come up");
            return result;
        }
        for (SelectionOverlayView *view : overlay->windows()) {
            if (!QTest::qWaitForWindowExposed(view)) {
                result.failure = QStringLiteral("our capture overlay was not exposed");
                return result;
            }
        }
        QTest::qWait(200);
        ShownWatch watch({.pid = uint32_t(::getpid())}, i % 2);
        const Clock::time_point released = pointer.drag(selection());
        watch.start(released);
        if (!watch.wait(10000)) {
            result.failure = QStringLiteral("our editor did not show the capture");
            return result;
        }
        result.shownMs.push_back(watch.ms());
        if (!manager.activeSessions().isEmpty()) {
            manager.activeSessions().front()->closeEditorWindow(false);
        }
        if (!QTest::qWaitFor([&manager] { return manager.activeSessions().isEmpty(); }, 5000)) {
            result.failure = QStringLiteral("our editor did not close");
            return result;
        }
        QTest::qWait(300);
    }
    result.ok = true;
    return result;
}

EditorShown EditorShownProbe::measureKsnip(int trials)
{
    EditorShown result;
    const QString ksnip = KsnipPeer::program();
    if (ksnip.isEmpty()) {
        result.failure = QStringLiteral("ksnip is not installed");
        return result;
    }
    // One background instance whose window is closed to the tray before each selection, so that
    // each capture maps a window anew, as ours does.
    KsnipPeer::writeSettings(KsnipPeer::MainWindow::closesToTray);
    const QDateTime started = QDateTime::currentDateTime();
    CellDesktops desktop;
    if (!desktop.exposed) {
        result.failure = QStringLiteral("the desktop picture did not show");
        return result;
    }
    QProcess instance;
    instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    instance.start(ksnip, {});
    if (!instance.waitForStarted(5000)) {
        result.failure = QStringLiteral("ksnip did not start");
        return result;
    }
    // Its windows go by class: a selection asked for before the instance listens would be
    // taken by a second one.
    const bench::x11::WindowMatch ksnipWindows {.wmClass = "ksnip"};
    const auto mainWindowUp = [&ksnipWindows] {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const bool up = bench::x11::findWindow(connection, root, ksnipWindows, true) != 0;
        xcb_disconnect(connection);
        return up;
    };
    if (!QTest::qWaitFor(mainWindowUp, 20000)) {
        result.failure = QStringLiteral("ksnip's window did not show");
        return result;
    }
    QTest::qWait(1000);
    Pointer pointer;
    // A trial ksnip misses is told, and the others still count.
    QStringList missed;
    int palette = 0;
    for (int i = 0; i < trials; ++i) {
        desktop.show(palette);
        if (!QTest::qWaitFor([&] { return !overlayShown(ksnipWindows); }, 5000)) {
            missed << QStringLiteral("%1: the last selection stayed up").arg(i + 1);
            continue;
        }
        if (!closeToTray(ksnipWindows)) {
            missed << QStringLiteral("%1: window not closed to the tray").arg(i + 1);
            continue;
        }
        // Without a tray to go to it would quit, and every capture would time its start.
        if (instance.state() != QProcess::Running) {
            missed << QStringLiteral("%1: ksnip quit as its window closed").arg(i + 1);
            break;
        }
        QProcess::startDetached(ksnip, {QStringLiteral("-r")});
        if (!QTest::qWaitFor([&] { return overlayShown(ksnipWindows); }, 10000)) {
            missed << QStringLiteral("%1: no selection").arg(i + 1);
            continue;
        }
        QTest::qWait(500);
        // The desktop changes under the selection: a frozen picture still shows the cells it
        // had when the selection began.
        desktop.show(livePalette);
        ShownWatch watch(ksnipWindows, palette);
        ShownWatch live(ksnipWindows, livePalette);
        const Clock::time_point released = pointer.drag(selection());
        watch.start(released);
        live.start(released);
        if (!QTest::qWaitFor([&] { return watch.seen() || live.seen(); }, 10000) || !watch.seen()) {
            missed << QStringLiteral("%1: %2").arg(QString::number(i + 1),
                live.seen() ? QStringLiteral("picture not frozen")
                            : QStringLiteral("no capture shown"));
            QProcess::execute(
                QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            continue;
        }
        result.shownMs.push_back(watch.ms());
        palette = 1 - palette;
        QTest::qWait(500);
    }
    if (const QStringList saved = picturesSince(started); !saved.isEmpty()) {
        missed << QStringLiteral("it saved %1").arg(saved.join(QStringLiteral(", ")));
    }
    instance.terminate();
    if (!instance.waitForFinished(3000)) {
        instance.kill();
        instance.waitForFinished(3000);
    }
    if (!missed.isEmpty()) {
        result.failure = QStringLiteral("ksnip missed trials ") + missed.join(QStringLiteral(", "));
    }
    result.ok = !result.shownMs.empty();
    return result;
}
