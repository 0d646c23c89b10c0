/*
 * Drives the screenshot feature on a real two-screen X11 desktop, from the hot key through the
 * overlays and the selection to the editor, the clipboard and a drop into another program. Real
 * input comes from xdotool and clipboard reads from xclip, both separate programs, so the event
 * loop must keep turning while they work. Tests about timing use a capture source that holds its
 * pictures back until the test delivers them. The tests share one pointer, keyboard and clipboard
 * on the X server. Checks that something did not happen are therefore made only after a later
 * event has been seen or some time has passed.
 */
#include "../../platform/capture/ScreenColors.h"
#include "HaldenKit/Components/Button.h"
#include "app/screenshot/DragOverlayView.h"
#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/SelectionOverlayView.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/core/Log.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The tests index the second screen and the second overlay directly, so fewer than two screens
// would put them out of range.
bool twoScreenDesktop()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && QGuiApplication::screens().size() >= 2;
}

// Runs a program while the event loop keeps turning (clipboard owners and drags must answer).
struct ProcessRun
{
    // Stays -1 when the program does not start, runs out of time or crashes, so a test for 0
    // covers all of these.
    int exitCode = -1;
    QByteArray out;
};
// Waits by polling the state while events are processed. A blocking wait for the end would hang
// with xclip, which needs this very process to hand over the clipboard data. Output is returned
// only from a program that ended in time.
ProcessRun run(const QString &program, const QStringList &args, int timeoutMs = 15000)
{
    QProcess process;
    process.start(program, args);
    ProcessRun result;
    if (!process.waitForStarted(5000)) {
        return result;
    }
    if (!QTest::qWaitFor(
            [&process] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        // A QProcess must not be destroyed while its program runs, so the killed one is waited
        // for.
        process.waitForFinished(5000);
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Success means that xdotool has sent the input, not that a window has handled it; callers still
// have to wait for the effect.
bool xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args).exitCode == 0;
}

// A point in a screen's points, as the X server's pixels.
QPoint nativePoint(const QScreen *screen, QPointF point)
{
    // Only the distance from the screen's corner is scaled, the corner itself is not. On a scale-2
    // screen starting at (1920, 0), the point (2020, 100) becomes (1920 + 100 * 2, 200) = (2120,
    // 200).
    const QPointF origin = screen->geometry().topLeft();
    return (origin + (point - origin) * screen->devicePixelRatio()).toPoint();
}

// Leaves the button pressed at the end, so a test can look at the drag half-way. The caller sends
// or appends the mouseup. The stop in the middle makes the drag arrive as more than one move.
QStringList dragArgs(QPoint from, QPoint to)
{
    const QPoint middle = (from + to) / 2;
    return {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
        QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
        QString::number(middle.x()), QString::number(middle.y()), QStringLiteral("mousemove"),
        QString::number(to.x()), QString::number(to.y())};
}

// Moves the pointer to at through the X server and waits until one of this process's windows
// sees it there. The server hands a client its input in order, so what was sent before (a
// release, a key) has been handled by then: the marker that shows nothing more came of it.
bool pointerMarker(QPoint at)
{
    // Watches every object of the application, because the pointer may land on any of its windows.
    // It returns false so that the events still reach their receivers.
    class Watch : public QObject
    {
    public:
        explicit Watch(QPoint at) : at(at) { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            // A jump into another window can show up as an Enter with no move after it, so both
            // count. In Qt 6 both event classes derive from QSinglePointEvent, which makes the
            // cast valid.
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
                const auto *pointer = static_cast<QSinglePointEvent *>(event);
                // Once true it stays true, even if further events report other positions. The
                // point goes to xdotool as pixels and is compared here with Qt's points, so it
                // must lie where the two agree.
                seen = seen || pointer->globalPosition().toPoint() == at;
            }
            return false;
        }
        QPoint at;
        bool seen = false;
    } watch(at);
    // Installed before the pointer moves, otherwise the event could pass unnoticed.
    qApp->installEventFilter(&watch);
    const bool moved
        = xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    const bool seen = moved && waitUntil([&watch] { return watch.seen; });
    qApp->removeEventFilter(&watch);
    return seen;
}

// Reads what the X server shows on the screen, in pixels, and not what a view believes it has
// drawn. The error text is dropped; a failure shows only in the checks on the picture.
QImage grabRoot(const QRect &nativeRect)
{
    X11ScreenCapture capture;
    QString error;
    return capture.grab(nativeRect, &error);
}

// An overlay without windows counts as not ready, which is its state while a source still owes its
// pictures.
bool waitForOverlay(ScreenshotCaptureOverlay *overlay)
{
    if (!overlay || overlay->windows().empty()) {
        return false;
    }
    for (SelectionOverlayView *view : overlay->windows()) {
        if (!QTest::qWaitForWindowExposed(view)) {
            return false;
        }
    }
    // Exposed means that the window is on the screen, not that its latest painting is, so a little
    // time is added.
    QTest::qWait(200);
    return true;
}

// Captures arrive only when the test says so, as a portal's would.
class DelayedCaptureSource : public ScreenCaptureSource
{
public:
    QString name() const override { return QStringLiteral("delayed"); }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    bool overlayAfterPictures() const override { return afterPictures; }
    void captureAllScreens(const QList<QScreen *> &screens,
        std::function<void(ScreenCaptureResult)> completion) override
    {
        ++asked;
        requested = screens;
        // Kept until deliver() calls it, which lets a test select, cancel or press the hot key
        // again in between.
        pending = std::move(completion);
    }

    // Answers the last request from inside this call, so the effects can be checked right after
    // it. A refusal carries an error text and no images. Otherwise each requested screen gets one
    // image, filled with the colour that belongs to its index, which later tells from which screen
    // a crop came.
    void deliver(bool denied = false)
    {
        ScreenCaptureResult result;
        if (denied) {
            result.denied = true;
            result.error = QStringLiteral("refused");
        }
        for (int i = 0; !denied && i < requested.size(); ++i) {
            QScreen *screen = requested[i];
            // The image is sized in pixels and then told its ratio: a screen of 960 × 540 points
            // at scale 2 gets 1920 × 1080 pixels.
            QImage image(
                screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
            image.fill(ScreenColors::colorOf(i));
            image.setDevicePixelRatio(screen->devicePixelRatio());
            result.images.push_back({screen, screen->name(), screen->geometry(), image, 0, {}});
        }
        // Taken out of the member before the call, so that a completion which asks for a new
        // capture can store its own callback. A second deliver() without a new request calls
        // nothing.
        auto completion = std::move(pending);
        pending = nullptr;
        if (completion) {
            completion(std::move(result));
        }
    }

    // Set this before the capture starts; the overlay then opens on the finished pictures and not
    // ahead of them.
    bool afterPictures = false;
    // Counts the requests, to show that a repeated hot key does not ask again.
    int asked = 0;
    QList<QScreen *> requested;
    std::function<void(ScreenCaptureResult)> pending;
};

class ScreenshotOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!twoScreenDesktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the two-screen X11 session";
        }
    }

    // Known colours on every screen, through windows above all others (they would cover the
    // editor and drop targets, so only capture tests paint them).
    void paintScreens()
    {
        colors = std::make_unique<ScreenColors>();
        ASSERT_TRUE(colors->waitUntilShown());
    }

    // Belongs to the fixture, so the painted windows outlive the local objects of a test unless it
    // hides them earlier.
    std::unique_ptr<ScreenColors> colors;
};
} // namespace

// Follows one capture all the way: native background, frozen image, drag with label, crop, editor,
// and the removal of the overlays.
TEST_F(ScreenshotOnDesktop, OverlaysFreezeEachScreenAndCropTheSelection)
{
    // The colours must be on the screens before the capture starts, since the frozen pictures are
    // taken from them.
    paintScreens();
    ScreenshotManager manager;
    Log::Capture log;
    manager.startCapture();
    ASSERT_EQ(manager.activeSessions().size(), 1);
    ScreenshotSession *session = manager.activeSessions().front();
    ScreenshotCaptureOverlay *overlay = session->captureOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->windows().size(), 2u);
    // Before the app has drawn anything, the X server shows its own copy of each screen.
    for (SelectionOverlayView *view : overlay->windows()) {
        EXPECT_TRUE(view->showsNativeBackground());
        EXPECT_NE(overlay->nativeBackground(view->overlayScreen()), 0u);
        EXPECT_FALSE(view->updatesEnabled()) << "the app's pixels are not there yet";
    }
    ASSERT_TRUE(waitForOverlay(overlay));
    const QList<QScreen *> screens = QGuiApplication::screens();
    EXPECT_TRUE(overlay->captureComplete());
    for (SelectionOverlayView *view : overlay->windows()) {
        EXPECT_TRUE(view->updatesEnabled());
        EXPECT_FALSE(view->frozenImage().isNull());
    }

    // The live screens change; the overlays keep showing what was there.
    colors->hide();
    for (int i = 0; i < 2; ++i) {
        SelectionOverlayView *view = overlay->windows()[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(view->overlayScreen(), screens[i]);
        EXPECT_EQ(view->geometry(), screens[i]->geometry());
        EXPECT_TRUE(view->windowFlags() & Qt::X11BypassWindowManagerHint);
        EXPECT_EQ(view->frozenImage().devicePixelRatio(), screens[i]->devicePixelRatio());
        // The coloured windows are hidden by now, so the colour in the middle of the screen can
        // only come from the overlay above it.
        const QImage live = grabRoot(X11ScreenCapture::nativeGeometry(screens[i]));
        EXPECT_EQ(live.pixelColor(live.width() / 2, live.height() / 2), ScreenColors::colorOf(i));
    }

    // Drag 6 × 6 points on the scale-2 screen; the label shows while dragging.
    QScreen *second = screens[1];
    const QPointF origin = second->geometry().topLeft();
    const QPoint from = nativePoint(second, origin + QPointF(100, 100));
    const QPoint to = nativePoint(second, origin + QPointF(106, 106));
    ASSERT_TRUE(xdotool(dragArgs(from, to)));
    SelectionOverlayView *view = overlay->windows()[1];
    // The stop in the middle of the drag gives a width of 3 first, so the wait is for the final
    // width of 6.
    ASSERT_TRUE(QTest::qWaitFor(
        [view] { return view->selectionRect() && view->selectionRect()->width() == 6; }));
    EXPECT_EQ(SelectionOverlayView::sizeLabel(*view->selectionRect()), QStringLiteral("6 × 6"));
    // The selection changes before its label is painted, and the grab below needs the painted one.
    QTest::qWait(150);
    const QRectF label = view->labelBackground(*view->selectionRect());
    const QImage shown = grabRoot(X11ScreenCapture::nativeGeometry(second));
    // One point inside the left edge lies on the label's background, beside its text. The factor 2
    // turns the view's points into pixels of the scale-2 screen.
    const QPointF inLabel = QPointF(label.left() + 1, label.center().y()) * 2;
    EXPECT_LT(
        shown.pixelColor(inLabel.toPoint()).lightness(), ScreenColors::colorOf(1).lightness() / 2)
        << "the label's dark background";
    // The release completes the selection, so it is sent only after the label has been checked.
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    ASSERT_TRUE(QTest::qWaitFor([session] { return !session->capturedImage().isNull(); }));
    const QImage image = session->capturedImage();
    EXPECT_EQ(image.size(), QSize(12, 12)) << "6 points at scale 2";
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(6, 6));
    EXPECT_EQ(image.pixelColor(6, 6), ScreenColors::colorOf(1));
    EXPECT_NE(session->editorWindow(), nullptr);
    EXPECT_EQ(session->captureOverlay(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Image received: (6, 6)")));
    // Overlays are hidden at once but deleted later, so they may still be in the list here, only
    // not visible. The wait below then expects them to be gone.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<SelectionOverlayView *>(widget)) {
            EXPECT_FALSE(widget->isVisible()) << "overlays are hidden";
        }
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::none_of(windows.begin(), windows.end(),
                [](QWidget *w) { return qobject_cast<SelectionOverlayView *>(w) != nullptr; });
        },
        5000))
        << "overlays are freed once the editor is up";
    session->closeEditorWindow(false);
    EXPECT_TRUE(manager.activeSessions().isEmpty());
}

// Covers the ways in which an overlay yields no picture: a selection that is too thin, a second
// hot key, and Escape.
TEST_F(ScreenshotOnDesktop, ThinSelectionsAreDiscardedAndEscapeDeliversNothingOnce)
{
    paintScreens();
    ScreenshotManager manager;
    Log::Capture log;
    manager.startCapture();
    ASSERT_EQ(manager.activeSessions().size(), 1);
    // The session is deleted during the test; a QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<ScreenshotSession> session = manager.activeSessions().front();
    ScreenshotCaptureOverlay *overlay = session->captureOverlay();
    ASSERT_TRUE(waitForOverlay(overlay));

    // 5 × 100 points on the first screen: dropped, the overlay stays up.
    ASSERT_TRUE(xdotool(dragArgs({200, 100}, {205, 200})
        + QStringList {QStringLiteral("mouseup"), QStringLiteral("1")}));
    // Once the pointer is seen here, the release before it has been handled, so an overlay that is
    // still up has really refused the selection. One side of 5 is enough for that although the
    // other is 100; the test above shows that 6 × 6 is accepted.
    ASSERT_TRUE(pointerMarker({400, 260}));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->captureOverlay(), overlay);
    EXPECT_FALSE(overlay->windows()[0]->selectionRect());
    EXPECT_TRUE(overlay->windows()[0]->isVisible());

    // Hot key again while the overlay is up: only logged.
    manager.startCapture();
    EXPECT_EQ(manager.activeSessions().size(), 1);
    EXPECT_EQ(
        log.count(QStringLiteral("⚠️ Screenshot overlay already active, ignoring hotkey")), 1);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.activeSessions().isEmpty(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("🔵 OVERLAY: Local ESC detected - canceling")));
    // With the session gone, a second Escape must not report a missing image again; the count
    // below stays at 1.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // A different point from the first marker, so that the pointer really moves.
    ASSERT_TRUE(pointerMarker({420, 280}));
    ASSERT_TRUE(handleWhatIsQueued());
    EXPECT_EQ(log.count(QStringLiteral("⚠️ No image received")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("✅ Image received")));
    EXPECT_TRUE(QTest::qWaitFor([&session] { return session.isNull(); })) << "the session ended";
}

// Uses a session without a manager and hands it the picture directly, as nothing here depends on
// the overlays.
TEST_F(ScreenshotOnDesktop, CopyPutsTheFileAndTheSamePngOnTheX11Clipboard)
{
    ScreenshotSession session;
    QImage capture(400, 300, QImage::Format_RGB32);
    capture.fill(QColor(10, 120, 200));
    capture.setDevicePixelRatio(2);
    session.handleCapturedImage(capture);
    NumberedMarkerAnnotation marker;
    marker.color = Qt::red;
    marker.center = {50, 50};
    session.addNumberedMarker(marker);
    ASSERT_TRUE(session.copyToClipboard());

    // The list of offered types comes first; xclip asks for one type in each run, hence the three
    // runs.
    const ProcessRun targets = run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("TARGETS"), QStringLiteral("-o")});
    ASSERT_EQ(targets.exitCode, 0);
    for (const char *type : {"text/uri-list", "x-special/gnome-copied-files", "image/png"}) {
        EXPECT_TRUE(targets.out.contains(type)) << type << " in " << targets.out.constData();
    }
    const ProcessRun uris = run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list"), QStringLiteral("-o")});
    // Entries of a URI list end with a line break, which would otherwise become part of the path.
    const QString path = QUrl(QString::fromUtf8(uris.out.trimmed())).toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ProcessRun png = run(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png"), QStringLiteral("-o")});
    ASSERT_EQ(png.exitCode, 0);
    EXPECT_EQ(png.out, file.readAll()) << "byte for byte";
    // The export keeps all pixels: 400 × 300 and not the 200 × 150 points that the ratio of 2
    // makes of them.
    EXPECT_EQ(QImage::fromData(png.out).size(), QSize(400, 300));
}

// Runs a complete drag between two processes, once for each answer of the target. A move must
// close the editor just as a copy does, and the file must still be there afterwards.
TEST_F(ScreenshotOnDesktop, DragOutIntoAnXdndTargetClosesTheEditor)
{
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "target answers move" : "target answers copy");
        QProcess target;
        target.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args {QStringLiteral("700"), QStringLiteral("80")};
        if (move) {
            // Goes in front because the target reads its position from the last two arguments.
            args.prepend(QStringLiteral("--move"));
        }
        target.start(QStringLiteral(TAVRIN_DROP_TARGET), args);
        // The target reports its centre only after it has been shown; dragging earlier could miss
        // its window.
        ASSERT_TRUE(QTest::qWaitFor([&target] { return target.canReadLine(); }, 10000));
        const QList<QByteArray> ready = target.readLine().trimmed().split(' ');
        ASSERT_EQ(ready.size(), 3);
        // Taken from the target's own report, since a window manager may place the window
        // elsewhere. At (700, 80) with a size of 300 the centre would be (849, 229).
        const QPoint drop(ready[1].toInt(), ready[2].toInt());

        ScreenshotSession session;
        QImage capture(300, 200, QImage::Format_RGB32);
        capture.fill(Qt::darkGreen);
        session.handleCapturedImage(capture);
        auto *editor = static_cast<ScreenshotEditorWindow *>(session.editorWindow()->widget());
        // Small and below the target, which it would otherwise cover.
        editor->resize(editor->minimumSize());
        editor->move(20, editor->screen()->geometry().bottom() - editor->height() - 20);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        // The button's position is mapped to the screen below, so the window must have come to
        // rest first.
        QTest::qWait(300);
        bool closed = false;
        // Connected before the mouse starts, so the signal cannot be missed.
        QObject::connect(&session, &ScreenshotSession::editorClosed, [&closed] { closed = true; });
        const QPoint button
            = editor->dragButton()->mapToGlobal(editor->dragButton()->rect().center());

        Log::Capture log;
        QProcess mouse;
        // Presses, moves 8 pixels to begin the drag, comes close to the target, enters its centre
        // and releases. The pauses let both programs exchange their drag messages between the
        // steps; a release too early could come before the target has accepted.
        mouse.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                QStringLiteral("0.2"), QStringLiteral("mousemove"), QString::number(button.x() + 8),
                QString::number(button.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("mousemove"), QString::number(drop.x() - 20),
                QString::number(drop.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("mousemove"), QString::number(drop.x()), QString::number(drop.y()),
                QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("mouseup"),
                QStringLiteral("1")});
        // Waits for the editor and not for xdotool, while the loop serves the drag.
        ASSERT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 15000));
        EXPECT_TRUE(log.contains(QStringLiteral("Screenshot dragged successfully")));
        ASSERT_TRUE(QTest::qWaitFor([&target] { return target.canReadLine(); }, 5000));
        const QList<QByteArray> dropped = target.readLine().trimmed().split(' ');
        // The word drop, the action and the URL. A URL holds no plain spaces here, so a different
        // count means an unexpected line.
        ASSERT_EQ(dropped.size(), 3) << dropped.join(" ").constData();
        EXPECT_EQ(dropped[1], move ? QByteArray("move") : QByteArray("copy"));
        const QString path = QUrl(QString::fromUtf8(dropped[2])).toLocalFile();
        EXPECT_EQ(QFileInfo(path).absolutePath(), ScreenshotFiles::directory());
        // Reading the file back after the drop proves that the receiver was given a complete
        // picture.
        EXPECT_EQ(QImage(path).size(), QSize(300, 200));
        mouse.waitForFinished(5000);
        // The target runs until it is stopped, and each round starts a new one.
        target.kill();
        target.waitForFinished(5000);
    }
}

// The counterpart of the drag above: the drag ends over a spot where nothing accepts it.
TEST_F(ScreenshotOnDesktop, ADropNobodyTakesLeavesTheEditorOpen)
{
    ScreenshotSession session;
    QImage capture(300, 200, QImage::Format_RGB32);
    capture.fill(Qt::darkYellow);
    session.handleCapturedImage(capture);
    auto *editor = static_cast<ScreenshotEditorWindow *>(session.editorWindow()->widget());
    editor->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QTest::qWait(300);
    // Empty until the drag has finished, which keeps "not finished yet" apart from a finished drag
    // with IgnoreAction.
    std::optional<Qt::DropAction> outcome;
    QObject::connect(editor->dragOverlay(), &DragOverlayView::dragFinished,
        [&outcome](Qt::DropAction action) { outcome = action; });
    const QPoint button = editor->dragButton()->mapToGlobal(editor->dragButton()->rect().center());
    QProcess mouse;
    mouse.start(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
            QStringLiteral("0.2"), QStringLiteral("mousemove"), QString::number(button.x() + 8),
            QString::number(button.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
            QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("600"),
            QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("mouseup"),
            QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 15000));
    EXPECT_EQ(*outcome, Qt::IgnoreAction);
    // Gives a mistaken close the time to happen before the editor is checked.
    QTest::qWait(100);
    EXPECT_NE(session.editorWindow(), nullptr);
    EXPECT_FALSE(editor->dragOverlay()->isDragging());
    mouse.waitForFinished(5000);
}

// The user may select before the pictures exist. Only the last such selection counts, and it is
// cut out once they arrive.
TEST_F(ScreenshotOnDesktop, ALateCaptureProcessesTheLastPendingSelection)
{
    // Declared before the manager, which is given its address, so that it is destroyed after it.
    DelayedCaptureSource source;
    ScreenshotManager manager;
    manager.setCaptureSource(&source);
    Log::Capture log;
    manager.startCapture();
    ASSERT_EQ(manager.activeSessions().size(), 1);
    ScreenshotSession *session = manager.activeSessions().front();
    ScreenshotCaptureOverlay *overlay = session->captureOverlay();
    ASSERT_TRUE(waitForOverlay(overlay));
    EXPECT_FALSE(overlay->captureComplete());

    // Two selections before the images: the second replaces the first.
    SelectionOverlayView *first = overlay->windows()[0];
    // Positions are relative to the view, so small numbers work on either screen. This selection
    // would be 50 × 30 on the first screen and must leave no trace.
    first->pressAt({10, 10});
    first->dragTo({60, 40});
    first->releaseAt();
    SelectionOverlayView *second = overlay->windows()[1];
    second->pressAt({20, 20});
    second->dragTo({10, 40});
    second->releaseAt();
    EXPECT_EQ(log.count(QStringLiteral(
                  "⏳ Screenshot capture still in progress, storing selection for later...")),
        2);
    // Stops the test if nothing is pending, as the next lines read the value.
    ASSERT_TRUE(overlay->pendingSelection());
    EXPECT_EQ(overlay->pendingSelection()->screen, QGuiApplication::screens()[1]);
    EXPECT_EQ(overlay->pendingSelection()->rect, QRectF(10, 20, 10, 20)) << "dragged up-left";

    source.deliver();
    EXPECT_TRUE(log.contains(
        QStringLiteral("📸 Processing pending selection that was waiting for capture")));
    ASSERT_FALSE(session->capturedImage().isNull());
    // The selection of 10 × 20 points at scale 2 gives 20 × 40 pixels; the colour below confirms
    // the second screen.
    EXPECT_EQ(session->capturedImage().size(), QSize(20, 40));
    EXPECT_EQ(session->capturedImage().pixelColor(5, 5), ScreenColors::colorOf(1));
    EXPECT_EQ(log.count(QStringLiteral("✅ Image received")), 1);
    session->closeEditorWindow(false);
}

// Combines a waiting selection with a cancel: the pictures arrive when the session that asked for
// them has already ended.
TEST_F(ScreenshotOnDesktop, EscapeBeforeALateCaptureDeliversNothingLater)
{
    DelayedCaptureSource source;
    ScreenshotManager manager;
    manager.setCaptureSource(&source);
    Log::Capture log;
    manager.startCapture();
    ScreenshotCaptureOverlay *overlay = manager.activeSessions().front()->captureOverlay();
    ASSERT_TRUE(waitForOverlay(overlay));
    overlay->windows()[0]->pressAt({10, 10});
    overlay->windows()[0]->dragTo({60, 40});
    overlay->windows()[0]->releaseAt();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.activeSessions().isEmpty(); }));
    // The source still holds the callback of the ended session. Calling it must neither revive the
    // selection nor report a second result.
    source.deliver();
    ASSERT_TRUE(handleWhatIsQueued());
    EXPECT_EQ(log.count(QStringLiteral("⚠️ No image received")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("✅ Image received")));
}

// A refusal ends the session and shows the permission alert, without any input by the user.
TEST_F(ScreenshotOnDesktop, ARefusedCaptureAsksForScreenAccess)
{
    DelayedCaptureSource source;
    ScreenshotManager manager;
    manager.setCaptureSource(&source);
    Log::Capture log;
    manager.startCapture();
    source.deliver(true);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Failed to capture screens: refused")));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Screen Recording permission not granted")));
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.activeSessions().isEmpty(); }));
    QMessageBox *alert = nullptr;
    // The alert is not handed out by the manager, so it is looked up among the top-level widgets
    // by its object name.
    ASSERT_TRUE(QTest::qWaitFor([&alert] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("ScreenRecordingPermissionAlert")
                && w->isVisible()) {
                alert = qobject_cast<QMessageBox *>(w);
            }
        }
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->text(), QStringLiteral("Screen Recording Permission Required"));
    QStringList buttons;
    for (QAbstractButton *button : alert->buttons()) {
        buttons << button->text();
    }
    EXPECT_TRUE(buttons.contains(QStringLiteral("Open Settings")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel")));
    // Closed here so that it does not stay on the desktop for the tests that follow.
    alert->close();

    // Without any way to capture, the hot key only asks, and starts nothing.
    NullScreenCapture none(QStringLiteral("Wayland session"));
    manager.setCaptureSource(&none);
    manager.startCapture();
    EXPECT_TRUE(manager.activeSessions().isEmpty());
    // One message from the refusal above and one from this hot key.
    EXPECT_EQ(log.count(QStringLiteral("⚠️ Screen Recording permission not granted")), 2);
}

// A desktop that asks the user first: nothing covers its question, the hot key again asks
// nothing more, and the overlay opens on the pictures once they come.
TEST_F(ScreenshotOnDesktop, ASourceThatMayAskFirstOpensTheOverlayOnItsPictures)
{
    DelayedCaptureSource source;
    source.afterPictures = true;
    ScreenshotManager manager;
    manager.setCaptureSource(&source);
    manager.startCapture();
    ASSERT_EQ(manager.activeSessions().size(), 1);
    ScreenshotCaptureOverlay *overlay = manager.activeSessions().front()->captureOverlay();
    ASSERT_NE(overlay, nullptr);
    // The hot key again, while the first request is still unanswered; it must neither open a
    // second session nor ask twice.
    manager.startCapture();
    ASSERT_TRUE(handleWhatIsQueued());
    EXPECT_TRUE(overlay->windows().empty());
    EXPECT_EQ(manager.activeSessions().size(), 1);
    EXPECT_EQ(source.asked, 1);

    source.deliver();
    // The windows exist only from here on, one for each screen.
    ASSERT_TRUE(waitForOverlay(overlay));
    ASSERT_EQ(overlay->windows().size(), size_t(QGuiApplication::screens().size()));
    SelectionOverlayView *first = overlay->windows()[0];
    EXPECT_EQ(first->frozenImage().pixelColor(0, 0), ScreenColors::colorOf(0));
    first->pressAt({10, 10});
    first->dragTo({60, 40});
    first->releaseAt();
    ScreenshotSession *session = manager.activeSessions().front();
    // With the pictures already there, the release itself delivers the crop, so no wait is needed.
    ASSERT_FALSE(session->capturedImage().isNull());
    EXPECT_EQ(session->capturedImage().pixelColor(5, 5), ScreenColors::colorOf(0));
    session->closeEditorWindow(false);
}

// The strip at the top moves the window, while the drag button starts a drag-out; this makes sure
// that the first is not taken for the second.
TEST_F(ScreenshotOnDesktop, DraggingTheTopStripMovesTheEditorByTheMousesTravel)
{
    ScreenshotSession session;
    QImage capture(300, 200, QImage::Format_RGB32);
    capture.fill(Qt::darkBlue);
    session.handleCapturedImage(capture);
    QWidget *editor = session.editorWindow()->widget();
    editor->move(60, 60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QTest::qWait(300);
    // The frame is compared before and after, so the decoration of a window manager cancels out in
    // the difference.
    const QPoint before = editor->frameGeometry().topLeft();
    const QPoint grip = editor->mapToGlobal(QPoint(editor->width() / 2, 10));
    // Two steps of (30, 20) make (60, 40) in all. A window that added each step to a stale
    // position would end somewhere else.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(grip.x()),
        QString::number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
        QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
        QString::number(grip.x() + 30), QString::number(grip.y() + 20), QStringLiteral("sleep"),
        QStringLiteral("0.2"), QStringLiteral("mousemove"), QString::number(grip.x() + 60),
        QString::number(grip.y() + 40), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("mouseup"), QStringLiteral("1")}));
    // The first change may be only half of the way, so the extra wait lets the second step arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry().topLeft() != before; }, 5000));
    QTest::qWait(200);
    const QPoint travel = editor->frameGeometry().topLeft() - before;
    // Two pixels of tolerance on each axis, as the window may settle slightly off the pointer's
    // exact travel.
    EXPECT_NEAR(travel.x(), 60, 2);
    EXPECT_NEAR(travel.y(), 40, 2);
    EXPECT_NE(session.editorWindow(), nullptr) << "a move is no drag-out";
}
