/*
 * Drives the screenshot editor on a live X11 desktop, sending pointer and key input through the X
 * server and checking both Qt's state and what the server shows. The fixture starts a capture,
 * drags out a region and hands the test an editor window, leaving the matching session in a member
 * that stays null until then. A test then acts on the editor, saves pictures along the way, and
 * ends by discarding, copying or closing. Input and window changes arrive asynchronously, so steps
 * wait on a condition before going on. A session can be deleted during such a wait, which is why
 * it is watched through a QPointer.
 */
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Theme/Theme.h"
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/AnnotationTextView.h"
#include "app/screenshot/ScreenshotCaptureOverlay.h"
#include "app/screenshot/ScreenshotEditorWindow.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/SelectionOverlayView.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ThemeManager.h"
#include "platform/capture/X11ScreenCapture.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {
// Waits by spinning the event loop instead of blocking in waitForFinished. When xclip asks for a
// clipboard this process owns, the answer has to come from this same event loop, so a blocking
// wait would stall both sides.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForStarted(5000);
    const bool ended
        = QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 15000);
    // A child that outlives the 15 seconds is killed and reaped here, so the QProcess is not
    // destroyed while its program still runs.
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A timeout or a crash is reported as -1, so a caller comparing with 0 sees either as a
    // failure.
    if (exitCode) {
        *exitCode = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return process.readAllStandardOutput();
}

// Borrows the connection Qt itself uses, so callers must not close it. The native interface exists
// only on the xcb platform, which SetUp checks first.
xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Physical keys, as X keycodes, whatever the layout.
void pressKeycode(quint8 keycode, bool down)
{
    // The event enters at the server as if from a keyboard, so the active layout decides which
    // symbol the keycode yields.
    xcb_test_fake_input(connection(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // xcb buffers requests. Without the flush the key could sit in the buffer while the test waits
    // for its effect.
    xcb_flush(connection());
}
// Held keys go down before the main key and come up after it, so the main key's press carries
// their modifier state. With {37} and 25 the order is 37 down, 25 down, 25 up, 37 up.
void tapKeycodes(std::initializer_list<quint8> held, quint8 key)
{
    for (quint8 k : held) {
        pressKeycode(k, true);
    }
    pressKeycode(key, true);
    pressKeycode(key, false);
    for (quint8 k : held) {
        pressKeycode(k, false);
    }
}
constexpr quint8 controlL = 37;

// Creates the directory on first use. Names are fixed per test, so a later run writes over the
// same pictures.
QString shotPath(const QString &name)
{
    const QString dir = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/editor");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// What the X server shows of the window, frame and all.
QImage grabOnScreen(QWidget *window)
{
    X11ScreenCapture capture;
    QString error;
    // The 8 px margin shifts coordinates: the frame's top left is pixel (8, 8) of the result. A
    // 1200 × 795 frame at (100, 50) is grabbed as 1216 × 811 from (92, 42). Tests that read pixels
    // add the same 8, so the two must change together.
    const QRect frame = window->frameGeometry().adjusted(-8, -8, 8, 8);
    return capture.grab(frame, &error);
}

// Each test gets a new fixture and so a new manager, but the kept editor window, the window count
// and the theme are reached through static calls and carry over from one test to the next.
class EditorOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || !DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the X11 session";
        }
    }

    // Drags a 300 × 200 region through the real capture overlay and waits for the editor.
    ScreenshotEditorWindow *openEditor()
    {
        // Split from selectRegion so that a test can start the capture another way, as the hot key
        // test does, and still share the drag.
        manager.startCapture();
        return selectRegion();
    }

    // Needs a capture already running, and exactly one. It uses EXPECT and returns null on failure
    // because gtest's ASSERT macros cannot be used in a function that returns a value, so callers
    // assert on the result.
    ScreenshotEditorWindow *selectRegion()
    {
        EXPECT_EQ(manager.activeSessions().size(), 1);
        if (manager.activeSessions().empty()) {
            return nullptr;
        }
        session = manager.activeSessions().front();
        ScreenshotCaptureOverlay *overlay = session->captureOverlay();
        EXPECT_TRUE(overlay && QTest::qWaitFor([overlay] { return overlay->captureComplete(); }));
        // The drag is sent to screen coordinates, not to a window. An overlay not yet mapped would
        // let the press land on whatever lies beneath it.
        for (SelectionOverlayView *view : overlay->windows()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        }
        // Press at (200, 150) and release at (500, 350) give 500 - 200 = 300 by 350 - 150 = 200.
        // The stop halfway adds a motion event between them, so the overlay sees a drag and not
        // just a jump.
        EXPECT_TRUE(DesktopTools::xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove",
            "350", "250", "mousemove", "500", "350", "mouseup", "1"}));
        QPointer<ScreenshotSession> watched(session);
        // Waits for the window to be active, not merely present, because the tests type straight
        // away and xdotool's keys go to whichever window has the focus.
        EXPECT_TRUE(QTest::qWaitFor(
            [watched] {
                return watched && watched->editorWindow() && watched->editorWindow()->widget()
                    && watched->editorWindow()->widget()->isActiveWindow();
            },
            10000));
        // A failed EXPECT does not stop the function, so the pointers are tested again before use.
        if (!watched || !watched->editorWindow()) {
            return nullptr;
        }
        // The cast is unchecked: it relies on the session's editor widget being a
        // ScreenshotEditorWindow.
        auto *editor = static_cast<ScreenshotEditorWindow *>(watched->editorWindow()->widget());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        return editor;
    }

    // Asks the editor afresh on each poll, since the dialog may appear only some turns after the
    // request. On a timeout the failure is recorded and the last pointer seen is returned, which
    // can be null.
    static HUI::ConfirmationDialog *discardQuestion(ScreenshotEditorWindow *editor)
    {
        HUI::ConfirmationDialog *question = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                question = editor->discardQuestion();
                return question && question->dialog()->isVisible();
            },
            5000));
        return question;
    }

    // Closes through the same question a user gets and confirms it. The ASSERTs here leave only
    // this helper, not the calling test. Afterwards the session member may point to a deleted
    // object until selectRegion sets it again.
    void discard(ScreenshotEditorWindow *editor)
    {
        QPointer<ScreenshotSession> watched(session);
        session->closeEditor();
        HUI::ConfirmationDialog *question = discardQuestion(editor);
        ASSERT_NE(question, nullptr);
        question->closeWithGesture(HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm);
        // Either outcome counts as closed: the session is gone, or it lives on without an editor.
        ASSERT_TRUE(QTest::qWaitFor([watched] { return !watched || !watched->editorWindow(); }));
    }

    ScreenshotManager manager;
    // Not owned. Tests that close the editor copy it into a QPointer first, because this raw
    // pointer does not turn null on deletion.
    ScreenshotSession *session = nullptr;
};
} // namespace

TEST_F(EditorOnDesktop, TheHotKeyOpensItSizedFromTheCaptureCentredAndFocused)
{
    // The capture starts from its global key, grabbed on the X server as the app does.
    QTemporaryDir dir;
    // Settings live in a temporary directory, so the user's own shortcuts neither affect the test
    // nor get changed. The directory is declared first and is therefore removed last.
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    X11DesktopBackend backend;
    GlobalShortcutService shortcuts(backend, defaults);
    HotkeyNames::define(shortcuts);
    shortcuts.onKeyUp(HotkeyNames::takeScreenshot, [this] { manager.startCapture(); });
    // The key is grabbed asynchronously. Sent before the status turns active, it would go to
    // another window and no capture would start.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shortcuts.status(HotkeyNames::takeScreenshot)
                == GlobalShortcutService::Status::Active;
        },
        5000));
    ASSERT_TRUE(DesktopTools::xdotool({"key", "ctrl+shift+2"}));
    // selectRegion checks for a session at once without waiting, so the session has to exist
    // before it is called.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !manager.activeSessions().empty(); }, 5000));
    ScreenshotEditorWindow *editor = selectRegion();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(session->capturedImageSize(), QSizeF(300, 200));
    const QRect available = editor->screen()->availableGeometry();
    // This compares the window with the sizing function itself, so an error in that function would
    // pass. The literal size below pins the result for one known work area: 1440 × 875 must give
    // 1200 × 795.
    EXPECT_EQ(editor->size(),
        ScreenshotEditorWindow::preferredContentSize(QSizeF(300, 200), available.size()));
    if (available.size() == QSize(1440, 875)) {
        EXPECT_EQ(editor->size(), QSize(1200, 795));
    }
    // Integer centres of odd and even sizes can differ by a pixel on each axis. An offset of (1,
    // 1) passes, (2, 1) does not.
    EXPECT_LE((editor->geometry().center() - available.center()).manhattanLength(), 2);
    EXPECT_TRUE(editor->isActiveWindow());
    EXPECT_EQ(DesktopTools::activeWindow(), quint32(editor->winId()));

    // Keys act without a first click.
    ASSERT_TRUE(DesktopTools::xdotool({"key", "r"}));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return session->currentTool() == AnnotationTool::rectangle; }, 5000));
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("opened"))));

    // A rectangle drawn with the real pointer; the hand tool selects it.
    const QPoint canvas = editor->canvas()->mapToGlobal(editor->canvas()->rect().center());
    // The drag spans (-100, -60) to (80, 50) around the canvas centre, a rectangle 180 by 110
    // screen pixels.
    ASSERT_TRUE(DesktopTools::xdotool({"mousemove", QString::number(canvas.x() - 100),
        QString::number(canvas.y() - 60), "mousedown", "1", "mousemove",
        QString::number(canvas.x()), QString::number(canvas.y()), "mousemove",
        QString::number(canvas.x() + 80), QString::number(canvas.y() + 50), "mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return session->annotations().size() == 1; }, 5000));
    // The click at (-100, 0) from the centre falls on the rectangle's left edge, between its top
    // at -60 and its bottom at 50, so it hits the outline and not the interior.
    ASSERT_TRUE(DesktopTools::xdotool({"key", "s", "mousemove", QString::number(canvas.x() - 100),
        QString::number(canvas.y()), "click", "1"}));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return session->selectedAnnotationId().has_value(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("selected"))));
    discard(editor);
}

TEST_F(EditorOnDesktop, TheNextCaptureReusesTheWindowWithNoneOfTheLastSessionInIt)
{
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Compared later to show that the X window itself survives, not just the widget object.
    const WId native = editor->winId();
    // Everything a session leaves in its window: annotations and their history, a selection,
    // a tool, a zoom, a pan, an open text editor with the keyboard, a message, another size.
    ArrowAnnotation arrow;
    arrow.color = Qt::red;
    arrow.strokeWidth = 3;
    arrow.startPoint = {20, 20};
    arrow.endPoint = {200, 150};
    session->addAnnotation(arrow);
    session->setSelectedAnnotationId(arrow.id);
    session->setZoomLevel(2);
    AnnotationCanvasView *canvas = editor->canvas();
    // A synthetic wheel event with a pixel delta of (30, 20) and no angle delta. sendEvent
    // delivers it before returning, so the pan can be checked on the next line.
    QWheelEvent pan(QPointF(10, 10), canvas->mapToGlobal(QPointF(10, 10)), QPoint(30, 20), QPoint(),
        Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(canvas, &pan);
    // Without a real pan here, the later check for a zero offset would prove nothing.
    ASSERT_NE(canvas->panOffset(), QPointF());
    session->setCurrentTool(AnnotationTool::text);
    const QPoint middle = canvas->mapToGlobal(canvas->rect().center());
    ASSERT_TRUE(DesktopTools::xdotool(
        {"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([canvas] { return canvas->textField(); }, 5000));
    ASSERT_TRUE(DesktopTools::xdotool({"type", "--delay", "20", "Left"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [canvas] {
            return canvas->textField()
                && canvas->textField()->textView()->toPlainText() == QLatin1String("Left");
        },
        5000));
    editor->showErrorMessage(QStringLiteral("Could not write the file"));
    // Differs from the preferred size, so the size check on the second capture shows that the
    // window was resized again.
    editor->resize(900, 600);
    // Ended as a drag-out ends it: no question, nothing committed.
    QPointer<ScreenshotSession> first(session);
    session->closeEditorWindow(false);
    // Waits for the session object itself to be deleted. The session member is stale from here
    // until the next openEditor.
    ASSERT_TRUE(QTest::qWaitFor([first] { return !first; }));
    EXPECT_EQ(ActivationPolicyManager::shared().regularWindowCount(), 0);
    EXPECT_FALSE(editor->isVisible());
    // The hidden window is held for reuse and no longer counted as a regular window. Once the next
    // capture takes it, kept() is null and the count is 1.
    EXPECT_EQ(ScreenshotEditorWindow::kept(), editor);

    ScreenshotEditorWindow *second = openEditor();
    ASSERT_EQ(second, editor) << "the kept window shows the next capture";
    EXPECT_EQ(second->winId(), native);
    EXPECT_EQ(ScreenshotEditorWindow::kept(), nullptr);
    EXPECT_TRUE(session->annotations().empty());
    EXPECT_FALSE(session->canUndo());
    EXPECT_FALSE(session->selectedAnnotationId());
    EXPECT_EQ(session->currentTool(), AnnotationTool::arrow);
    EXPECT_EQ(session->zoomLevel(), 1.0);
    // The search is recursive, so a canvas left from the first session would make this two.
    ASSERT_EQ(second->findChildren<AnnotationCanvasView *>().size(), 1)
        << "the last views are gone";
    EXPECT_EQ(second->canvas()->manager(), session);
    EXPECT_EQ(second->canvas()->panOffset(), QPointF());
    EXPECT_EQ(second->canvas()->textField(), nullptr);
    EXPECT_FALSE(second->canvas()->currentAnnotation());
    EXPECT_EQ(second->discardQuestion(), nullptr);
    EXPECT_EQ(second->findChild<QWidget *>(QStringLiteral("ScreenshotErrorMessage")), nullptr);
    EXPECT_EQ(ActivationPolicyManager::shared().regularWindowCount(), 1);
    const QRect available = second->screen()->availableGeometry();
    EXPECT_EQ(second->size(),
        ScreenshotEditorWindow::preferredContentSize(QSizeF(300, 200), available.size()));
    // The window manager answers the move of a window mapped again on a later turn.
    EXPECT_TRUE(QTest::qWaitFor(
        [second, available] {
            return (second->geometry().center() - available.center()).manhattanLength() <= 2;
        },
        5000))
        << "centred, at " << second->geometry().x() << ", " << second->geometry().y();
    EXPECT_TRUE(second->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), second->canvas());
    QTest::qWait(100);
    EXPECT_TRUE(grabOnScreen(second).save(shotPath(QStringLiteral("reused"))));

    // It draws what a window made for this session draws.
    ScreenshotEditorWindow fresh(*session);
    ASSERT_EQ(fresh.size(), second->size());
    const QImage made = fresh.grab().toImage();
    const QImage reused = second->grab().toImage();
    // Saved before the comparison, so the expected picture is there when the check fails.
    made.save(shotPath(QStringLiteral("reused-expected")));
    EXPECT_EQ(reused, made);

    // Closing with the question asked keeps the window again, once.
    discard(second);
    EXPECT_EQ(ScreenshotEditorWindow::kept(), second);
    EXPECT_EQ(ActivationPolicyManager::shared().regularWindowCount(), 0);
}

// The text field is still open when the copy is made, so this checks that text being edited
// reaches the image without a separate step to commit it.
TEST_F(EditorOnDesktop, TypedTextIsInACopyMadeAtOnce)
{
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Pure red is easy to tell apart when the copied pixels are counted below.
    session->setCurrentColor(QColor::fromRgbF(1, 0, 0, 1));
    const QPoint canvas = editor->canvas()->mapToGlobal(editor->canvas()->rect().center());
    ASSERT_TRUE(DesktopTools::xdotool({"key", "t", "mousemove", QString::number(canvas.x() - 60),
        QString::number(canvas.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->canvas()->textField(); }, 5000));
    ASSERT_TRUE(DesktopTools::xdotool({"type", "--delay", "20", "Hello"}));
    // xdotool returning does not mean Qt has handled the keys. Copying before all five letters
    // arrive would test a shorter text.
    ASSERT_TRUE(QTest::qWaitFor(
        [editor] {
            return editor->canvas()->textField()
                && editor->canvas()->textField()->textView()->toPlainText()
                == QLatin1String("Hello");
        },
        5000));
    QTest::qWait(100);
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("text-editing"))));

    QPointer<ScreenshotSession> watched(session);
    ASSERT_TRUE(DesktopTools::xdotool({"key", "ctrl+c"}));
    ASSERT_TRUE(QTest::qWaitFor([watched] { return !watched || !watched->editorWindow(); }, 10000))
        << "a copy closes the editor";
    int exitCode = -1;
    // Reads the clipboard from another process, as a paste elsewhere would, instead of asking Qt
    // for its own data.
    const QByteArray png = run(
        QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QImage copied = QImage::fromData(png);
    ASSERT_FALSE(copied.isNull());
    copied.save(shotPath(QStringLiteral("copied")));
    int red = 0;
    for (int y = 0; y < copied.height(); ++y) {
        for (int x = 0; x < copied.width(); ++x) {
            const QColor c = copied.pixelColor(x, y);
            // The condition adds 1 for a strongly red pixel and 0 otherwise. (255, 0, 0) counts, a
            // softened edge such as (255, 128, 128) does not, so the limit of 40 is met by solid
            // strokes.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    EXPECT_GT(red, 40) << "the text's pixels";
}

// The editor follows the app's theme, dark ones included: its strips are the theme's default
// background, its canvas margin the muted one.
TEST_F(EditorOnDesktop, TheEditorShowsTheAppsThemeInEveryTheme)
{
    ThemeManager &themes = ThemeManager::shared();
    UserDefaults &defaults = UserDefaults::standard();
    for (const Theme &theme : Theme::all()) {
        // Adds the theme's name to any failure inside the loop, which would otherwise not say
        // which round it came from.
        SCOPED_TRACE(theme.name.toStdString());
        // The name is stored under the key for the theme's own mode, then that mode is made
        // current. Storing a dark theme under the light key would leave it unused in dark mode.
        defaults.set(
            theme.isDark ? ThemeManager::darkModeThemeKey : ThemeManager::lightModeThemeKey,
            theme.name);
        themes.setCurrentTheme(theme.isDark ? AppTheme::dark : AppTheme::light);
        themes.userDefaultsDidChange();
        // Stops here if the theme did not take effect, so that a wrong colour below can be blamed
        // on the editor.
        ASSERT_EQ(themes.resolvedTheme().name, theme.name);
        ScreenshotEditorWindow *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::qWait(100); // the compositor draws the new frame
        const QImage shot = grabOnScreen(editor);
        shot.save(shotPath(QStringLiteral("theme-") + theme.name));
        // Inside the frame grabbed with 8 px around it: the top strip, clear of its buttons.
        const QPoint strip(8 + editor->width() / 2, 8 + 4);
        EXPECT_EQ(shot.pixelColor(strip).rgb(), theme.bgColor.default_.toQColor().rgb())
            << shot.pixelColor(strip).name().toStdString();
        // Each round must end without a session, since selectRegion expects exactly one after the
        // next capture starts.
        discard(editor);
    }
    // The theme manager is shared by the whole process, so later tests would otherwise start in
    // the last theme's mode.
    themes.setCurrentTheme(AppTheme::light);
}

// A highlighter stroke in the copied image has the colour the editor showed for it.
TEST_F(EditorOnDesktop, TheCopiedHighlighterMatchesTheScreen)
{
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    session->setCurrentColor(QColor::fromRgbF(1, 0.8, 0, 1));
    AnnotationCanvasView *canvas = editor->canvas();
    const QPoint middle = canvas->mapToGlobal(canvas->rect().center());
    const QString y = QString::number(middle.y());
    // A level stroke 160 px long in steps of 40 px, passing through the canvas centre, so the
    // pixel sampled there lies on the stroke.
    ASSERT_TRUE(DesktopTools::xdotool({"key", "h", "mousemove", QString::number(middle.x() - 80), y,
        "mousedown", "1", "mousemove", QString::number(middle.x() - 40), y, "mousemove",
        QString::number(middle.x()), y, "mousemove", QString::number(middle.x() + 40), y,
        "mousemove", QString::number(middle.x() + 80), y, "mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return session->annotations().size() == 1; }, 5000))
        << "no stroke";
    QTest::qWait(100); // the compositor draws the new frame
    const QImage screen = grabOnScreen(editor);
    screen.save(shotPath(QStringLiteral("highlighter-on-screen")));
    // Turns a screen position into one in the grab. With the frame at (120, 40) and the middle at
    // (720, 440), the pixel is (720 - 120 + 8, 440 - 40 + 8) = (608, 408).
    const QPoint inGrab = middle - editor->frameGeometry().topLeft() + QPoint(8, 8);
    const QColor shown = screen.pixelColor(inGrab);
    // Where the middle of the canvas lies in the image.
    const QImage capture = session->capturedImage();
    const QPointF imageMiddle(capture.width() / 2.0, capture.height() / 2.0);

    QPointer<ScreenshotSession> watched(session);
    ASSERT_TRUE(DesktopTools::xdotool({"key", "ctrl+c"}));
    ASSERT_TRUE(QTest::qWaitFor([watched] { return !watched || !watched->editorWindow(); }, 10000))
        << "a copy closes the editor";
    int exitCode = -1;
    const QByteArray png = run(
        QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QImage copied = QImage::fromData(png);
    ASSERT_FALSE(copied.isNull());
    copied.save(shotPath(QStringLiteral("highlighter-copied")));
    const QColor inCopy = copied.pixelColor(imageMiddle.toPoint());
    // Allows 6 steps per channel between the screen and the copy: (255, 230, 120) against (250,
    // 226, 125) passes, a gap of 7 in one channel fails.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
            && std::abs(a.blue() - b.blue()) <= 6;
    };
    EXPECT_TRUE(near(shown, inCopy))
        << "on screen " << shown.name().toStdString() << ", copied " << inCopy.name().toStdString();
}

// Another program's text field is made active first, so there is a known window for the focus to
// return to at the end.
TEST_F(EditorOnDesktop, EscapeThenReturnDiscardsAndGivesTheFocusBack)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(field.activate());
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QPointer<ScreenshotSession> watched(session);
    ASSERT_TRUE(DesktopTools::xdotool({"key", "Escape"}));
    // Asked inside the editor, which keeps the keyboard.
    HUI::ConfirmationDialog *question = discardQuestion(editor);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(editor->isActiveWindow());
    // Focus inside the dialog means that the next Escape and Return reach the question and not the
    // canvas.
    EXPECT_TRUE(question->dialog()->isAncestorOf(QApplication::focusWidget()));
    QTest::qWait(100);
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("discard-question"))));
    // A second Escape is the question's: it cancels, and the editor stays.
    ASSERT_TRUE(DesktopTools::xdotool({"key", "Escape"}));
    // The pointer going null shows that the question was dismissed. The next Escape must wait for
    // that, or it could go to the old question instead of raising a new one.
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->discardQuestion(); }, 5000));
    EXPECT_NE(watched->editorWindow(), nullptr);
    ASSERT_TRUE(DesktopTools::xdotool({"key", "Escape"}));
    // Return is sent only once the new question is visible.
    ASSERT_NE(discardQuestion(editor), nullptr);
    ASSERT_TRUE(DesktopTools::xdotool({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([watched] { return !watched || !watched->editorWindow(); }, 5000));
    // The focus change goes through the window manager, so it is polled instead of read once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&field] { return DesktopTools::activeWindow() == field.windowId(); }, 5000));
}

TEST_F(EditorOnDesktop, ToolKeysFollowThePhysicalKeyOnAFrenchLayout)
{
    int exitCode = -1;
    // Changes the layout of the whole X server, not just of this process.
    run(QStringLiteral("setxkbmap"), {"fr"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    // The destructor puts the layout back however the test ends, including an ASSERT that returns
    // early. It sets the us layout by name and does not recall the previous one.
    struct Restore
    {
        ~Restore() { run(QStringLiteral("setxkbmap"), {"us"}); }
    } restore;
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // A new session starts with the arrow tool, so another tool is chosen first to make the switch
    // to arrow visible.
    session->setCurrentTool(AnnotationTool::hand);
    ArrowAnnotation arrow;
    arrow.color = Qt::red;
    arrow.strokeWidth = 3;
    arrow.endPoint = {100, 100};
    session->addAnnotation(arrow);

    // The tool key goes by position: the key types q on this layout, yet the arrow tool of
    // physical A is expected.
    tapKeycodes({}, 38); // US A, types q here
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return session->currentTool() == AnnotationTool::arrow; }, 5000));
    // With Ctrl the typed letter counts instead. Read by position this key would be W and close
    // the editor. Read as z it undoes the added arrow, which empties the list.
    tapKeycodes({controlL}, 25); // US W, types z here: Ctrl+Z
    EXPECT_TRUE(QTest::qWaitFor([this] { return session->annotations().empty(); }, 5000));
    EXPECT_TRUE(editor->isVisible()) << "not taken for Ctrl+W";
    // The undo left no annotations, yet the question is still expected on closing.
    discard(editor);
}

TEST_F(EditorOnDesktop, CornersAreCutWithoutACompositor)
{
    // The variable is set only while the editor opens. It is process-wide, so it is cleared before
    // the ASSERT, which could otherwise return with it still set for later tests.
    qputenv("TAVRIN_NO_COMPOSITOR", "1");
    ScreenshotEditorWindow *editor = openEditor();
    qunsetenv("TAVRIN_NO_COMPOSITOR");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isTranslucent());
    EXPECT_FALSE(editor->testAttribute(Qt::WA_TranslucentBackground));

    // The bounding shape read back from the X server leaves the corner pixel out.
    xcb_connection_t *c = connection();
    const xcb_window_t window = xcb_window_t(editor->winId());
    // xcb sends the request here and waits for the answer in the reply call. The reply is heap
    // memory that the caller must release with free.
    auto cookie = xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING);
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(c, cookie, nullptr);
    ASSERT_NE(reply, nullptr);
    QRegion shape;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    // The server describes the shape as a list of rectangles. Joining them into one region allows
    // single points to be tested.
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
        shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    free(reply);
    // Opposite corners must be outside the shape. The points at (12, 0) and in the middle must be
    // inside, which limits how far the cut runs along the top edge and keeps an empty shape from
    // passing.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(editor->width() - 1, editor->height() - 1)));
    EXPECT_TRUE(shape.contains(QPoint(12, 0)));
    EXPECT_TRUE(shape.contains(QPoint(editor->width() / 2, editor->height() / 2)));
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("no-compositor"))));
    discard(editor);
}

TEST_F(EditorOnDesktop, CornersAreSeeThroughWithACompositor)
{
    ScreenshotEditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Stops the test when no compositor is running, since the depth check below only makes sense
    // for a translucent window.
    ASSERT_TRUE(editor->isTranslucent()) << "the session runs a compositor";
    // An ARGB visual: the window's depth is 32.
    xcb_connection_t *c = connection();
    auto cookie = xcb_get_geometry(c, xcb_window_t(editor->winId()));
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, cookie, nullptr);
    ASSERT_NE(geometry, nullptr);
    // Depth 32 is 24 bits of colour plus 8 of alpha. It is read from the server, so it shows what
    // the window was created with, not just what Qt reports.
    EXPECT_EQ(geometry->depth, 32);
    free(geometry);
    EXPECT_TRUE(grabOnScreen(editor).save(shotPath(QStringLiteral("compositor"))));
    discard(editor);
}
