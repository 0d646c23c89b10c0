/*
 * Times pointer moves against the repaints they cause, once in our editor and once in ksnip. Both
 * runs load the same size of picture, put shapes on it, press the button to begin an arrow, then
 * for each move send the motion, mark the probe with the send time and record the delay to the
 * next damage. Our editor lives in this process, so its wait has to run the event loop; ksnip
 * paints in a process of its own and is driven wholly through XTest. An empty failure text at the
 * end is what makes a result ok, and moves timed before a failure stay in the list.
 */
#include "EditorRepaint.h"

#include "BenchScene.h"
#include "KsnipPeer.h"

#include "bench/support/DamageProbe.h"
#include "bench/support/X11Windows.h"
#include "bench/support/XTestInput.h"

#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
// Turns the event loop until the probe saw damage after its mark; false on timeout.
bool pumpUntilDamage(const bench::DamageProbe &probe, int timeoutMs)
{
    // The editor paints on this thread, so sleeping here would hold up the very repaint being
    // waited for. Short turns of at most about 1 ms of events keep the check for damage and the
    // timeout frequent.
    QElapsedTimer timer;
    timer.start();
    while (!probe.damageAfterMark()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double msSince(bench::DamageProbe::Clock::time_point from, bench::DamageProbe::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The peer's main window: its tray icon shares the class, so the largest viewable one; its
// client area in root coordinates.
struct PeerWindow
{
    // Stays XCB_WINDOW_NONE, with an empty area, when no window matched; callers test the width or
    // the id.
    xcb_window_t id = XCB_WINDOW_NONE;
    QRect area;
};

PeerWindow largestWindow(const bench::x11::WindowMatch &match)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    PeerWindow best;
    for (xcb_window_t top : bench::x11::children(connection, root)) {
        const xcb_window_t window = bench::x11::findWindow(connection, top, match, true, 3);
        if (window == XCB_WINDOW_NONE) {
            continue;
        }
        auto *geometry
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        // A window's own x and y are relative to its parent, which may be a window manager's
        // frame, so the origin is translated to the root, where XTest moves the pointer.
        auto *origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        // A window that vanished since the listing gives a null reply and is passed over. Only
        // widths are compared, starting from 0, and on a tie the first found stays.
        if (geometry && origin && geometry->width > best.area.width()) {
            best = {window, QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)};
        }
        std::free(geometry);
        std::free(origin);
    }
    xcb_disconnect(connection);
    return best;
}

// ksnip's tool column, from its main window's top-left corner at the default layout.
namespace ksnipTool {
constexpr QPoint arrow {27, 197};
constexpr QPoint pen {27, 228};
constexpr QPoint marker {27, 262};
constexpr QPoint number {27, 328};
constexpr QPoint blur {27, 362};
constexpr QPoint rectangle {27, 394};
} // namespace ksnipTool

// One drag through the points. Each step is paced: the peer takes a press sent right after a
// motion as starting where the pointer was before.
void drag(bench::XTestInput &input, const std::vector<QPoint> &points)
{
    // Sends what is queued, then gives the peer 8 ms before the next event.
    const auto step = [&input] {
        input.sync();
        QTest::qWait(8);
    };
    input.moveTo(points.front().x(), points.front().y());
    step();
    input.buttonDown();
    step();
    // The first point was used for the press, so a list of one point makes a plain click, which is
    // how numbers are placed. The list must not be empty.
    for (size_t i = 1; i < points.size(); ++i) {
        input.moveTo(points[i].x(), points[i].y());
        step();
    }
    input.buttonUp();
    step();
}

// The same mix of kinds as BenchScene::annotations: blurs first in the rectangles' turn, lines
// as arrows and texts as numbered markers (the peer's text needs typing into a box).
void drawShapes(bench::XTestInput &input, QRect window, int count, int blurs)
{
    // The picture starts below the tool bars and right of the tool column.
    const QRect canvas = window.adjusted(140, 160, 0, 0);
    // The limits passed to bounded() below must be positive, so the window has to be wider than
    // 640 and taller than 560.
    QRandomGenerator random(11);
    QPoint tool;
    const auto use = [&](QPoint wanted) {
        // Clicks the tool column only on a change. The initial (0, 0) matches no tool, so the
        // first call clicks; after that a round of seven shapes needs five clicks, as the two
        // arrows and the two numbers follow each other.
        if (wanted != tool) {
            tool = wanted;
            const QPoint at = window.topLeft() + wanted;
            input.moveTo(at.x(), at.y());
            input.click();
            input.sync();
            QTest::qWait(100);
        }
    };
    int blursMade = 0;
    for (int i = 0; i < count; ++i) {
        const QPoint p(canvas.left() + 100 + random.bounded(canvas.width() - 500),
            canvas.top() + 100 + random.bounded(canvas.height() - 400));
        std::vector<QPoint> points {p};
        switch (i % 7) {
        case 0:
            // The counter goes up on rectangle turns too, which does no harm: once it reaches
            // blurs, the comparison stays false.
            use(blursMade++ < blurs ? ksnipTool::blur : ksnipTool::rectangle);
            points.push_back(p + QPoint(150, 100));
            points.push_back(p + QPoint(220, 140));
            break;
        case 1:
        case 2:
            use(ksnipTool::arrow);
            points.push_back(p + QPoint(90, -45));
            points.push_back(p + QPoint(180, -90));
            break;
        case 3:
        case 4:
            use(i % 7 == 3 ? ksnipTool::pen : ksnipTool::marker);
            // Starts at 1 because p is already the first point; the wave ends 19 * 12 = 228 pixels
            // to the right.
            for (int k = 1; k < 20; ++k) {
                points.push_back(p + QPoint(k * 12, int(30 * std::sin(k / 2.5))));
            }
            break;
        default:
            use(ksnipTool::number);
            break;
        }
        drag(input, points);
    }
    // The timed drag that follows must draw an arrow, whatever tool the last shape left selected.
    use(ksnipTool::arrow);
}
} // namespace

EditorRepaint EditorRepaintProbe::measureOurs(int moves)
{
    EditorRepaint result;
    ScreenshotSession session;
    session.handleCapturedImage(BenchScene::capture(3600, 2000));
    // Null when there is no editor window or its widget is of another type; both end as the
    // failure below.
    auto *editor = session.editorWindow()
        ? qobject_cast<ScreenshotEditorWindow *>(session.editorWindow()->widget())
        : nullptr;
    if (!editor || !QTest::qWaitForWindowExposed(editor, 10000)) {
        result.failure = QStringLiteral("the editor did not show");
        return result;
    }
    session.setAnnotations(BenchScene::annotations(200, session.capturedImageSize(), 20));
    session.setCurrentTool(AnnotationTool::arrow);
    // Lets the painting of the new annotations finish before the probe exists, so it is not taken
    // for the answer to a move.
    QTest::qWait(500);

    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok() || !probe.watchWindow(xcb_window_t(editor->winId()))) {
        result.failure = QStringLiteral("no DAMAGE or XTest");
        return result;
    }
    AnnotationCanvasView *canvas = editor->canvas();
    // Starts up and left of the centre, so that with steps of (3, 2) the arrow's end reaches the
    // centre at move 100.
    const QPoint start = canvas->mapToGlobal(canvas->rect().center()) - QPoint(300, 200);
    input.moveTo(start.x(), start.y());
    input.buttonDown();
    input.sync();
    // The press may repaint as well; that has to be over before the first mark.
    QTest::qWait(200);
    for (int i = 1; i <= moves; ++i) {
        const auto sent = input.moveTo(start.x() + 3 * i, start.y() + 2 * i);
        // Marking with the send time, not the current one, keeps damage that arrives right after
        // the motion from being missed.
        probe.mark(sent);
        if (!pumpUntilDamage(probe, 2000)) {
            result.failure = QStringLiteral("no repaint after move %1").arg(i);
            break;
        }
        result.moveMs.push_back(msSince(sent, *probe.damageAfterMark()));
    }
    // Reached after a failed move too: the X server would otherwise go on holding the button down.
    input.buttonUp();
    QTest::qWait(100);
    editor->forceClose();
    result.ok = result.failure.isEmpty();
    return result;
}

EditorRepaint EditorRepaintProbe::measureKsnip(int shapes, int moves, const QString &shotPath)
{
    EditorRepaint result;
    const QString ksnip = KsnipPeer::program();
    if (ksnip.isEmpty()) {
        result.failure = QStringLiteral("ksnip is not installed");
        return result;
    }
    KsnipPeer::writeSettings();
    const QString picture = QDir(qEnvironmentVariable("TAVRIN_ROOT", QDir::tempPath()))
                                .filePath(QStringLiteral("ksnip-repaint.png"));
    // QImage::save does not create directories.
    QDir().mkpath(QFileInfo(picture).path());
    BenchScene::capture(3600, 2000).save(picture);

    QProcess instance;
    instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    instance.start(ksnip, {QStringLiteral("-e"), picture});
    const bench::x11::WindowMatch match {.wmClass = "ksnip"};
    // It opens small and then grows to fit the picture.
    PeerWindow window;
    // The width check below says whether it grew in time.
    (void)QTest::qWaitFor(
        [&] {
            // Looked up anew on each poll, because the main window may appear late and its size
            // changes as it grows.
            window = largestWindow(match);
            return window.area.width() >= 2400;
        },
        20000);
    bench::DamageProbe probe;
    bench::XTestInput input;
    // From here on failures are noted instead of returned, so every path still reaches the code at
    // the end that stops the process.
    if (window.area.width() < 2400) {
        result.failure = QStringLiteral("ksnip's editor did not show");
    } else if (!probe.ok() || !input.ok() || !probe.watchWindow(window.id)) {
        result.failure = QStringLiteral("no DAMAGE or XTest");
    }
    if (result.failure.isEmpty()) {
        probe.mark();
        probe.waitForSettled(500, 10000);
        // The window may have moved or grown since the first lookup, and both the tool clicks and
        // the drags are computed from its area.
        window = largestWindow(match);
        drawShapes(input, window.area, shapes, 20);
        probe.mark();
        // The paced drags may have let it finish drawing already: no damage at all is settled.
        if (probe.waitForDamage(500) && !probe.waitForSettled(500, 60000)) {
            result.failure = QStringLiteral("ksnip did not settle after drawing");
        }
    }
    if (result.failure.isEmpty()) {
        const QPoint start = window.area.center() - QPoint(300, 200);
        input.moveTo(start.x(), start.y());
        input.buttonDown();
        input.sync();
        // Waits out the painting caused by the press, so that the first move is not credited with
        // it.
        probe.mark();
        probe.waitForSettled(200, 5000);
        for (int i = 1; i <= moves; ++i) {
            const auto sent = input.moveTo(start.x() + 3 * i, start.y() + 2 * i);
            probe.mark(sent);
            // A busy machine can hold its software painting of 200 shapes up for seconds.
            const auto damage = probe.waitForDamage(10000);
            if (!damage) {
                result.failure = QStringLiteral("ksnip did not repaint after move %1").arg(i);
                break;
            }
            result.moveMs.push_back(msSince(sent, *damage));
        }
        input.buttonUp();
        input.sync();
        // Lets the finished arrow be painted before the window is grabbed below.
        probe.mark();
        probe.waitForSettled(300, 5000);
    }
    // Also taken after a failure if a window was found, and before the process ends, while there
    // is still something to grab.
    if (!shotPath.isEmpty() && window.id != XCB_WINDOW_NONE) {
        QGuiApplication::primaryScreen()->grabWindow(WId(window.id)).save(shotPath);
    }
    // Asks first and kills only after 3 seconds, then waits again so the process is gone before
    // the QProcess is destroyed.
    instance.terminate();
    if (!instance.waitForFinished(3000)) {
        instance.kill();
        instance.waitForFinished(3000);
    }
    result.ok = result.failure.isEmpty();
    return result;
}
